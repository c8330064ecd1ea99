/*
 * Runs a box's action when the focus leaves it for another control, ignoring focus lost to window
 * activation or a popup.
 */
#include "common/ui/FocusLeft.h"

#include <QFocusEvent>
#include <QWidget>

void FocusLeft::watch(QWidget* box, std::function<void()> action) {
    // Watching a box again replaces its action.
    m_actions.insert(box, std::move(action));
    box->installEventFilter(this);
}

bool FocusLeft::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (const auto action = m_actions.constFind(watched); action != m_actions.constEnd())
                (*action)();
        }
    }
    // Never consumes the event, so the box still handles its own focus change.
    return false;
}
