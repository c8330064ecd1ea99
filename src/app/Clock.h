#pragma once

#include <QDateTime>

// Today's date and time. Tests fix it; nothing else asks the machine.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }

private:
    QDateTime m_at;
};

// Setting the machine's date. The real one needs the right to do it and is
// silently refused otherwise; tests replace it and never touch the real clock.
class SystemClock {
public:
    virtual ~SystemClock() = default;
    // Sets the date, keeping the current time of day. False when refused.
    virtual bool setDate(const QDate& date);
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
