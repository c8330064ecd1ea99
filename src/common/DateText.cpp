#include "common/DateText.h"

QString DateText::toStore(const QDate& date) { return date.isValid() ? date.toString(Qt::ISODate) : QString(); }

QDate DateText::fromStore(const QString& text) { return QDate::fromString(text.left(10), Qt::ISODate); }

QString DateText::display(const QDate& date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString DateText::displayStored(const QString& stored) { return display(fromStore(stored)); }
