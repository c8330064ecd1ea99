/*
 * Shows stored numbers with fifteen significant digits, and reads a typed amount only when the
 * whole trimmed text is a decimal number.
 */
#include "common/NumberText.h"

#include <QRegularExpression>

#include <cmath>

QString NumberText::general(double value) {
    if (value == 0.0) // also -0
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

std::optional<double> NumberText::parseAmount(const QString& text) {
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
