#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

// An amount of the shop's money in whole fen. Every amount the logic handles
// (rents, deposits, balances, charges, sums, receipts, statistics, the money
// log) is one of these: typed text and stored numbers become Money at once,
// and only Money is added, compared and multiplied, so no fen is ever lost to
// floating point. The database keeps yuan as numbers; toStored() and the
// from…() readers are the only crossings.
class Money {
public:
    // The largest amount a box takes: a shop's rent, deposit, price or top-up
    // never comes near it, and sums of many of them stay far inside 64 bits.
    static constexpr qint64 kMaxTypedFen = 100'000'000; // 1,000,000.00 元

    constexpr Money() = default;
    static constexpr Money fromFen(qint64 fen) { return Money(fen); }

    // A stored yuan number, rounded to the fen with halves away from zero. It
    // is looked at with fifteen significant digits first, as it was written:
    // 1.005 is 1.00499999… in binary and still rounds to 1.01. Not a finite
    // number reads as 0.
    static Money fromStored(double yuan);
    // A sum taken by the database in ten-thousandths of a yuan (see
    // exactSumSql), rounded once: old data with fractions of a fen adds up
    // exactly before it is rounded.
    static Money fromTenThousandths(qint64 tenThousandths);
    // SQL that sums a yuan column exactly, as whole ten-thousandths of a yuan
    // (the finest unit old shops' data was kept in); NULL over no rows.
    static QString exactSumSql(const QString& column);

    enum class Sign { NonNegative, MayBeNegative };
    enum class Problem { Empty, NotANumber, TooManyDecimals, Negative, TooLarge };
    struct Parsed;
    // Text typed into a money box: blanks around it, an optional sign (a minus
    // only where allowed), digits with at most one point and at most two
    // decimals ("50", "50.", ".5", "12.30"), at most kMaxTypedFen in size.
    static Parsed parse(const QString& text, Sign sign = Sign::NonNegative);

    constexpr qint64 fen() const { return m_fen; }
    // The yuan number written to the database; reads back as the same Money.
    double toStored() const;
    // The nearest single-precision value, for drawing a chart.
    float toChartValue() const { return static_cast<float>(toStored()); }

    // 12.50, -3.00, 0.00
    QString twoDecimals() const;
    // The shortest plain text: 12.5, 100, -3, 0.01, 0
    QString plain() const;
    // 1,234,567.80
    QString withThousands() const;

    constexpr bool isZero() const { return m_fen == 0; }
    constexpr bool isNegative() const { return m_fen < 0; }

    constexpr Money operator-() const { return Money(-m_fen); }
    constexpr Money operator+(Money other) const { return Money(m_fen + other.m_fen); }
    constexpr Money operator-(Money other) const { return Money(m_fen - other.m_fen); }
    constexpr Money operator*(qint64 times) const { return Money(m_fen * times); }
    constexpr Money& operator+=(Money other) {
        m_fen += other.m_fen;
        return *this;
    }
    constexpr Money& operator-=(Money other) {
        m_fen -= other.m_fen;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 fen) : m_fen(fen) {}
    qint64 m_fen = 0;
};

// What parse() made of a text: the amount, or why there is none.
struct Money::Parsed {
    std::optional<Money> value;
    Problem problem = Problem::Empty; // meaningful only without a value
    explicit operator bool() const { return value.has_value(); }
};
