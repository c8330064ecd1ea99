#include "common/Numbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Numbers {

double toNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isAsciiDigit = [&](qsizetype k) { return text[k] >= u'0' && text[k] <= u'9'; };
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < n && isAsciiDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && isAsciiDigit(j))
            ++j;
        if (j > expStart)
            end = j;
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<double> parseAmount(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok); // QString::toDouble is locale-independent
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double toFen(double yuan) {
    if (!std::isfinite(yuan))
        return yuan;
    // The typed amount 1.005 is 1.00499999... in binary: look at it with
    // fifteen significant digits first, as the operator wrote it.
    const double cents = std::stod(QString::number(yuan * 100.0, 'g', 15).toStdString());
    const double rounded = std::round(cents) / 100.0;
    return rounded == 0.0 ? 0.0 : rounded; // no -0
}

namespace {

// Fixed notation without trailing zeros.
QString trimmedFixed(QString text) {
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

// Fixed notation with the given number of significant digits.
QString significant(double value, int digits) {
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
    if (magnitude >= digits) {
        const double unit = std::pow(10.0, magnitude - digits + 1);
        return QString::number(std::round(value / unit) * unit, 'f', 0);
    }
    return trimmedFixed(QString::number(value, 'f', digits - 1 - magnitude));
}

} // namespace

QString general(double value) {
    if (value == 0.0 || !std::isfinite(value)) // also -0
        return value == 0.0 ? QStringLiteral("0") : QString::number(value);
    return significant(value, 15);
}

QString general(float value) {
    if (value == 0.0F || !std::isfinite(value))
        return value == 0.0F ? QStringLiteral("0") : QString::number(value);
    // The shortest text that reads back as the same float, written out in fixed notation.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    const int digits = static_cast<int>(std::count_if(buffer, result.ptr, [](char c) { return c >= '0' && c <= '9'; }));
    const QString shortest = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!shortest.contains(u'e'))
        return trimmedFixed(shortest);
    // Exponent form: its significant digits are the mantissa's (the exponent's digits are not).
    const qsizetype e = shortest.indexOf(u'e');
    const int exponentDigits = static_cast<int>(shortest.size() - e - 2);
    return significant(static_cast<double>(value), std::max(1, digits - exponentDigits));
}

QString twoDecimals(double value) {
    const QString text = QString::number(toFen(value), 'f', 2);
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
}

QString withThousands(double value) {
    QString text = twoDecimals(value);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    qsizetype point = text.indexOf(u'.');
    for (qsizetype i = point - 3; i > 0; i -= 3)
        text.insert(i, u',');
    return negative ? u'-' + text : text;
}

} // namespace Numbers
