/*
 * Flips the busy flag and emits busyChanged only when it actually changes.
 */
#include "common/JobGate.h"

bool JobGate::tryEnter() {
    if (m_busy)
        return false;
    m_busy = true;
    emit busyChanged(true);
    return true;
}

void JobGate::leave() {
    if (!m_busy)
        return;
    m_busy = false;
    emit busyChanged(false);
}
