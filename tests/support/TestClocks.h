#pragma once

#include "common/Clock.h"

// Clock doubles for tests: a fixed "now", and a system clock that records the
// date it was asked to set instead of touching the machine.

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }

private:
    QDateTime m_at;
};

class RecordingSystemClock : public SystemClock {
public:
    bool setDate(const QDate& date) override {
        m_last = date;
        return m_allow;
    }
    void allow(bool allowed) { m_allow = allowed; }
    QDate last() const { return m_last; }

private:
    QDate m_last;
    bool m_allow = true;
};
