#pragma once

#include <QString>

#include <optional>

namespace NumberText {

// A stored number in its plain form for the operator: no trailing zeros, no
// exponent for shop-sized amounts (12.5, 100, -20). Fifteen significant digits,
// so 0.7 * 10 reads 7 and a balance summed from tenths does not show 0.30000000000000004.
QString general(double value);

// An amount typed into a decimal box, when it is a whole decimal number
// ("50", "50.", ".5", "-3", "+2.50"). Empty or partial texts ("", "-", ".")
// and anything else give no value.
std::optional<double> parseAmount(const QString& text);

} // namespace NumberText
