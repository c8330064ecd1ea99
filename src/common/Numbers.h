#pragma once

#include <QString>

#include <optional>

// Every rule about numbers in one place: reading what the operator typed,
// showing stored numbers, money to the fen and the tolerance of comparisons.
namespace Numbers {

// Boxes and settings are read as floating numbers; two readings this close are equal.
inline constexpr double kTolerance = 1e-7;

inline bool nearlyEqual(double a, double b) { return (a - b) <= kTolerance && (b - a) <= kTolerance; }
inline bool nearlyZero(double a) { return nearlyEqual(a, 0.0); }
// a < b by more than the tolerance.
inline bool clearlyLess(double a, double b) { return a - b < -kTolerance; }

// The general text-to-number conversion: leading blanks skipped, then the
// longest numeric prefix (sign, digits, one decimal point, exponent);
// empty or non-numeric text gives 0. "12abc" gives 12.
double toNumber(const QString& text);

// An amount typed into a decimal box, when it is a whole decimal number
// ("50", "50.", ".5", "-3", "+2.50", blanks around allowed). Empty or partial
// texts ("", "-", ".") and anything else give no value.
std::optional<double> parseAmount(const QString& text);

// Money as the database keeps it: rounded to the fen, halves away from zero,
// so 10.1 + 20.2 - 30.3 is stored as exactly 0.
double toFen(double yuan);

// A stored number in its plain form: no trailing zeros and never an exponent
// (12.5, 100, -20, 0.000001). Fifteen significant digits, so 0.7 * 10 reads 7.
QString general(double value);
// The same for single precision (seven significant digits): sums of the
// statistics and the running charge are kept in float.
QString general(float value);

// Two decimals: 12.50, -3.00.
QString twoDecimals(double value);
// Two decimals with thousands separators: 1,234,567.80.
QString withThousands(double value);

} // namespace Numbers
