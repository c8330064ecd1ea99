/*
 * Moves amounts between whole fen and the forms around them: stored yuan doubles, database sums in
 * ten-thousandths, typed text and display text. fromStored scales by 100 and rounds through
 * roundFen; fromTenThousandths rounds an exact integer sum once. parse checks the trimmed text
 * step by step and reports the first Problem it finds. The display forms split off the sign so
 * that it is printed only once.
 */
#include "common/Money.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Rounds a value in fen to whole fen, halves away from zero, after looking at
// it with fifteen significant digits (the digits a stored number was written
// with). Values beyond any shop's money are clamped, never undefined.
qint64 roundFen(double fen) {
    if (!std::isfinite(fen))
        return 0;
    // Clamping also keeps the cast to qint64 defined.
    constexpr double kLimit = 9.0e15; // beyond this a double has no fen digits left
    if (fen >= kLimit)
        return static_cast<qint64>(kLimit);
    if (fen <= -kLimit)
        return -static_cast<qint64>(kLimit);
    // 1.005 × 100 is 100.49999999999999 in binary; read with fifteen digits it is 100.5, which
    // rounds to 101 fen.
    const double asWritten = QByteArray::number(fen, 'g', 15).toDouble(); // locale-independent
    return static_cast<qint64>(std::round(asWritten));
}

QString grouped(QString digits) {
    // Commas go in from the right, every three digits: "1234567" gets one at 4, then at 1, giving
    // "1,234,567".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return digits;
}

} // namespace

Money Money::fromStored(double yuan) {
    return Money(roundFen(yuan * 100.0));
}

Money Money::fromTenThousandths(qint64 tenThousandths) {
    // Halves away from zero, in integers.
    const qint64 whole = tenThousandths / 100;
    const qint64 rest = tenThousandths % 100;
    if (rest >= 50)
        return Money(whole + 1);
    if (rest <= -50)
        return Money(whole - 1);
    return Money(whole);
}

QString Money::exactSumSql(const QString& column) {
    // Each value is made a whole number before summing, so the database adds integers and nothing
    // is lost before fromTenThousandths rounds.
    return QStringLiteral("sum(CAST(round(%1*10000) AS BIGINT))").arg(column);
}

Money::Parsed Money::parse(const QString& text, Sign sign) {
    static const QRegularExpression form(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?$)"));
    Parsed result;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        result.problem = Problem::Empty;
        return result;
    }
    const QRegularExpressionMatch m = form.match(t);
    const QString whole = m.captured(2);
    const QString decimals = m.captured(3);
    // A lone sign, ".", or text that does not match at all counts as not a number.
    if (!m.hasMatch() || (whole.isEmpty() && decimals.isEmpty())) {
        result.problem = Problem::NotANumber;
        return result;
    }
    if (decimals.size() > 2) {
        result.problem = Problem::TooManyDecimals;
        return result;
    }
    const bool negative = m.captured(1) == QStringLiteral("-");
    // Leading zeros carry nothing; more digits than that are too large anyway.
    QString digits = whole;
    // Stripping zeros first means "0000000000005" is not refused as too large.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // At most 12 digits keeps yuan × 100 within 64 bits before the kMaxTypedFen check.
    if (digits.size() > 12) {
        result.problem = Problem::TooLarge;
        return result;
    }
    const qint64 yuan = digits.isEmpty() ? 0 : digits.toLongLong();
    // The decimals are padded to two: ".5" gives 50 fen and "12.3" gives 1230.
    const qint64 fen = yuan * 100 + (decimals + QStringLiteral("00")).left(2).toLongLong();
    if (fen > kMaxTypedFen) {
        result.problem = Problem::TooLarge;
        return result;
    }
    // "-0" and "-0.00" pass even where a minus is not allowed, and become zero.
    if (negative && fen != 0 && sign == Sign::NonNegative) {
        result.problem = Problem::Negative;
        return result;
    }
    result.value = Money(negative ? -fen : fen);
    return result;
}

double Money::toStored() const {
    return static_cast<double>(m_fen) / 100.0;
}

QString Money::twoDecimals() const {
    // −305 fen is written as "3.05" and then given the sign, "-3.05".
    const qint64 magnitude = m_fen < 0 ? -m_fen : m_fen;
    QString text =
        QString::number(magnitude / 100) + u'.' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
    return m_fen < 0 ? u'-' + text : text;
}

QString Money::plain() const {
    QString text = twoDecimals();
    // Zeros are chopped from the two-decimal text, so "100.00" becomes "100." and then "100", and
    // "12.50" becomes "12.5".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString Money::withThousands() const {
    const qint64 magnitude = m_fen < 0 ? -m_fen : m_fen;
    QString text = grouped(QString::number(magnitude / 100)) + u'.' +
                   QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
    return m_fen < 0 ? u'-' + text : text;
}
