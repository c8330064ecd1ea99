#pragma once

#include <QDate>
#include <QDateTime>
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

// The day of `now` minus `days`, a number from the settings that may carry a
// fraction of a day (so the time of day can matter), held within the years
// 1 to 9999 that stored dates compare in: an absurd setting (20 digits, a
// huge negative) gives the first or last such day, never an overflow.
QDate daysBefore(const QDateTime& now, double days);

} // namespace DateText
