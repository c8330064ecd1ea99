#pragma once

#include <QValidator>

#include <algorithm>

// What the boxes of the windows accept as typed.
namespace Validators {

// Digits only: book and type numbers, copy numbers.
QValidator* digits(QObject* parent);
// Letters and digits only: member numbers, so no wildcard or quote gets in.
QValidator* lettersAndDigits(QObject* parent);
// A number that is not money (a discount rate): digits with at most one point.
QValidator* amount(QObject* parent);
// Money: digits with at most two decimals (to the fen); no sign, or a leading
// minus where a balance may be owed.
QValidator* money(QObject* parent);
QValidator* signedMoney(QObject* parent);

} // namespace Validators

// A pinyin box: typed letters become upper case and typing stops at 10
// characters, while a longer key set from a title is kept whole.
class PinyinBoxValidator : public QValidator {
public:
    using QValidator::QValidator;
    void allowLength(qsizetype length) { m_limit = std::max<qsizetype>(kTypedLimit, length); }
    State validate(QString& input, int& /*pos*/) const override {
        for (QChar& c : input) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        }
        return input.size() > m_limit ? Invalid : Acceptable;
    }

private:
    static constexpr qsizetype kTypedLimit = 10;
    qsizetype m_limit = kTypedLimit;
};
