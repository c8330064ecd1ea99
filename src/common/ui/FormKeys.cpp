/*
 * Puts the counter's keyboard habits onto existing widgets: an Escape shortcut that closes a
 * window, Enter in a line edit passed on as a button click, and an event filter that makes Tab in
 * a date box move focus at window level. The shortcut and the filter are parented to the widget
 * they serve, so they are deleted with it.
 */
#include "common/ui/FormKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>

namespace {

// Owned by the date box it watches through its QObject parent, so the box pointer is valid for as
// long as the filter exists.
class DateTabFilter : public QObject {
public:
    explicit DateTabFilter(QDateEdit* box) : QObject(box), m_box(box) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only key presses on its own box are taken; every other event goes on unchanged by
        // returning false.
        if (watched != m_box || e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        // Ctrl+Tab and Alt+Tab keep their usual meaning inside the box.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // The window moves the focus on as it does from any other box.
        QKeyEvent forward(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        // A copy goes to the top-level window, whose own key handling moves the focus on;
        // returning true keeps the date edit from stepping through its sections.
        QCoreApplication::sendEvent(m_box->window(), &forward);
        return true;
    }

private:
    QDateEdit* m_box;
};

} // namespace

void FormKeys::closeOnEscape(QWidget* window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

void FormKeys::enterClicks(QLineEdit* box, QAbstractButton* button) {
    // The button is the connection's context object, so the lambda is no longer called once the
    // button is destroyed.
    QObject::connect(box, &QLineEdit::returnPressed, button, [box, button] {
        if (!button->isVisible() || !button->isEnabled())
            return;
        // The click may close or delete the window; the guarded pointer tells whether the box
        // still exists before the focus is given back to it.
        const QPointer<QLineEdit> from(box);
        button->setFocus(Qt::OtherFocusReason);
        button->click();
        if (from && from->isVisible() && from->isEnabled())
            from->setFocus(Qt::OtherFocusReason);
    });
}

void FormKeys::oneTabStop(QDateEdit* box) {
    box->installEventFilter(new DateTabFilter(box));
}
