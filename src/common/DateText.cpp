#include "common/DateText.h"

#include <algorithm>
#include <cmath>

QDate DateText::daysBefore(const QDateTime& now, double days) {
    static const QDate first(1, 1, 1);
    static const QDate last(9999, 12, 31);
    if (std::isnan(days))
        days = 0;
    // More days than lie between those years changes nothing; clamped before
    // the conversion, the whole days always fit.
    constexpr double kMostDays = 4.0e6;
    days = std::clamp(days, -kMostDays, kMostDays);
    // Whole days by the calendar (a clock change does not move the day), then the fraction.
    const double whole = std::trunc(days);
    const auto fraction = static_cast<qint64>(std::llround((days - whole) * 86400000.0));
    const QDate day = now.addDays(-static_cast<qint64>(whole)).addMSecs(-fraction).date();
    if (!day.isValid())
        return days > 0 ? first : last;
    return std::clamp(day, first, last);
}

QString DateText::toStore(const QDate& date) { return date.isValid() ? date.toString(Qt::ISODate) : QString(); }

QDate DateText::fromStore(const QString& text) { return QDate::fromString(text.left(10), Qt::ISODate); }

QString DateText::display(const QDate& date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString DateText::displayStored(const QString& stored) { return display(fromStore(stored)); }
