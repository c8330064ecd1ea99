/*
 * Builds each box's validator from one regular expression through pattern, parented so the given
 * object owns it.
 */
#include "common/ui/Validators.h"

#include <QRegularExpressionValidator>

namespace Validators {

namespace {

QValidator* pattern(const QString& expression, QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(expression), parent);
}

} // namespace

QValidator* digits(QObject* parent) {
    return pattern(QStringLiteral("[0-9]*"), parent);
}

QValidator* lettersAndDigits(QObject* parent) {
    return pattern(QStringLiteral("[0-9A-Za-z]*"), parent);
}

QValidator* amount(QObject* parent) {
    // Both sides of the point may be empty, so "." and "5." are accepted.
    return pattern(QStringLiteral("[0-9]*\\.?[0-9]*"), parent);
}

QValidator* money(QObject* parent) {
    // The whole part is capped at seven digits: "1234567.89" passes, "12345678" does not.
    return pattern(QStringLiteral("[0-9]{0,7}(\\.[0-9]{0,2})?"), parent);
}

QValidator* signedMoney(QObject* parent) {
    return pattern(QStringLiteral("-?[0-9]{0,7}(\\.[0-9]{0,2})?"), parent);
}

} // namespace Validators
