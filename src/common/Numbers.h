#pragma once

#include <QString>


// Numbers that are not money (settings, day counts, rates, stored numbers
// shown in the lists): reading them, showing them and the tolerance of
// comparisons. Money has its own type (common/Money.h).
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

// A stored number in its plain form: no trailing zeros and never an exponent
// (12.5, 100, -20, 0.000001). Fifteen significant digits, so 0.7 * 10 reads 7.
QString general(double value);

} // namespace Numbers
