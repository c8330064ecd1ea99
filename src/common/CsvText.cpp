/*
 * Splits CSV bytes into rows of fields. The encoding is settled first and the separator is taken
 * from the first line. A character-by-character state machine then reads quoted and unquoted
 * fields, and a quoted field may hold separators, line breaks and doubled quotes.
 */
#include "common/CsvText.h"

#include "common/GbkCodec.h"

#include <QStringDecoder>

namespace CsvText {

Encoding detect(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes); // the decoding happens at this conversion
    Q_UNUSED(text);
    // One invalid sequence anywhere sends the whole file to GBK; empty input stays UTF-8.
    return utf8.hasError() ? Encoding::Gbk : Encoding::Utf8;
}

QChar detectSeparator(const QString& text) {
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    // A tie, even a line holding neither, picks the comma.
    return first.count(QLatin1Char('\t')) > first.count(QLatin1Char(',')) ? QLatin1Char('\t') : QLatin1Char(',');
}

Table parse(const QByteArray& bytes) {
    Table table;
    table.encoding = detect(bytes);
    QString text;
    if (table.encoding == Encoding::Utf8)
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    else
        text = GbkCodec::decode(bytes);
    table.separator = detectSeparator(text);
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    // A row whose every field is only whitespace, such as a line of bare commas, is dropped.
    auto endRow = [&] {
        row.append(field);
        field.clear();
        fieldStarted = false;
        bool blank = true;
        for (const QString& f : std::as_const(row))
            blank = blank && f.trimmed().isEmpty();
        if (!blank)
            table.rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote: "x""y" gives x"y.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at a field's start; anywhere else it is kept as text.
        if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == table.separator) {
            row.append(field);
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\r')) {
            continue;
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Emits the last row when the text lacks a final line break.
    if (fieldStarted || !field.isEmpty() || !row.isEmpty())
        endRow();
    return table;
}

} // namespace CsvText
