#pragma once

#include <QDate>
#include <QString>

// Dates are stored as ISO text (YYYY-MM-DD) so that they compare and sort as dates;
// no value is NULL.
namespace DateText {

QString toStore(const QDate& date); // empty for an invalid date
QDate fromStore(const QString& text);
// 2005年8月1日; an empty text for no value.
QString display(const QDate& date);
// The stored text in display form ("" stays "").
QString displayStored(const QString& stored);

} // namespace DateText
