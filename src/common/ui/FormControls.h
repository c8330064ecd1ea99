#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QRegularExpressionValidator>
#include <QString>
#include <QValidator>

#include <algorithm>

// Small helpers for windows laid out at fixed design positions: every control
// gets its name (the tests find it by it) and its place in one call.
namespace FormControls {

template <typename W>
W* place(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

inline QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* l = place<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

// An edit box; maxLength 0 leaves the length free, a pattern restricts what can be typed.
inline QLineEdit* edit(QWidget* parent, const QString& name, const QRect& geometry, int maxLength = 0,
                       const QString& pattern = QString()) {
    auto* e = place<QLineEdit>(parent, name, geometry);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (!pattern.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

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

} // namespace FormControls
