#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A spreadsheet saved as CSV, as a shop's office program writes it: UTF-8
// with or without a BOM, or GBK (what a Chinese Excel saves), fields split by
// commas or tabs, quoted with double quotes where they hold those.
namespace CsvText {

enum class Encoding { Utf8, Gbk };

struct Table {
    Encoding encoding = Encoding::Utf8;
    QChar separator = QLatin1Char(',');
    QList<QStringList> rows; // the first row is usually the header; blank lines are left out
};

// Text that is valid UTF-8 (or starts with its BOM) is UTF-8; anything else GBK.
Encoding detect(const QByteArray& bytes);
// A tab when the first line holds more tabs than commas.
QChar detectSeparator(const QString& text);
Table parse(const QByteArray& bytes);

} // namespace CsvText
