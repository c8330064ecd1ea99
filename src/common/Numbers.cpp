#include "common/Numbers.h"


#include <algorithm>
#include <cmath>

namespace Numbers {

double toNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isAsciiDigit = [&](qsizetype k) { return text[k] >= u'0' && text[k] <= u'9'; };
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    // start is taken before the sign, so the sign is part of the slice that is converted.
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
    // "", "+", "." and "abc" have no digits and give 0 before any conversion.
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    // An exponent counts only when it has digits: "1.5e3" gives 1500, while "12e" and "12e+" give
    // 12.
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

namespace {

// Fixed notation without trailing zeros.
QString trimmedFixed(QString text) {
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative value rounded to the shown decimals prints as "-0".
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

// Fixed notation with the given number of significant digits.
QString significant(double value, int digits) {
    // The power of ten of the leading digit: 1234.5 gives 3, 0.000001 gives −6.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
    if (magnitude >= digits) {
        // For 1.2345678901234567e20 the magnitude is 20 and the unit is 10^6, so the digits below
        // the fifteenth become zeros.
        const double unit = std::pow(10.0, magnitude - digits + 1);
        return QString::number(std::round(value / unit) * unit, 'f', 0);
    }
    // 12.5 gets 13 decimals and is then trimmed to "12.5"; 0.000001 gets 20 decimals and ends as
    // "0.000001".
    return trimmedFixed(QString::number(value, 'f', digits - 1 - magnitude));
}

} // namespace

QString general(double value) {
    // Zero and non-finite values stay out of significant(), where log10 would give no usable
    // magnitude.
    if (value == 0.0 || !std::isfinite(value)) // also -0
        return value == 0.0 ? QStringLiteral("0") : QString::number(value);
    return significant(value, 15);
}

} // namespace Numbers
