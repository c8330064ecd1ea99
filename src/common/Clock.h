#pragma once

#include <QDateTime>

// Today's date and time. Tests fix it; nothing else asks the machine.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }
};

// Setting the machine's date. The real one needs the right to do it and is
// silently refused otherwise; tests replace it and never touch the real clock.
class SystemClock {
public:
    virtual ~SystemClock() = default;
    // Sets the date, keeping the current time of day. False when refused.
    virtual bool setDate(const QDate& date);
};
