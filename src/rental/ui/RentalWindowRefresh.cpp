// The rental window reading its member again after another counter's work,
// keeping what the clerk has ticked, chosen and typed.
#include "rental/ui/RentalWindow.h"

#include "members/ui/MemberFieldsView.h"
#include "ui_RentalWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace {

// What the clerk typed into a box (edited since the program last filled it,
// or being edited now) and where the cursor stood: put back after the box
// was filled again.
struct TypedText {
    QPointer<QLineEdit> box;
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    bool modified = false;

    static QList<TypedText> of(QWidget* window) {
        QList<TypedText> typed;
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            // A date box's own line is its date's business.
            if (qobject_cast<QAbstractSpinBox*>(box->parentWidget()) || (!box->isModified() && !box->hasFocus()))
                continue;
            typed.append({box, box->text(), box->cursorPosition(), box->selectionStart(),
                          static_cast<int>(box->selectedText().size()), box->isModified()});
        }
        return typed;
    }

    void putBack() const {
        if (!box || box->text() == text)
            return;
        box->setText(text);
        box->setModified(modified);
        if (selectionStart < 0) {
            box->setCursorPosition(cursor);
        } else if (cursor == selectionStart) {
            box->setSelection(selectionStart + selectionLength, -selectionLength);
        } else {
            box->setSelection(selectionStart, selectionLength);
        }
    }
};

} // namespace

void RentalWindow::showChangedElsewhere() {
    if (m_member.number.isEmpty())
        return;
    if (m_loadingMember || m_loadingBook || m_filling) {
        // In the middle of a load (a message it shows): once that is over.
        QTimer::singleShot(0, this, &RentalWindow::showChangedElsewhere);
        return;
    }
    const Outcome<LoadedMember> out = m_desk.loadMember(m_member.number);
    // A member gone or unreadable now shows as he was: the clerk's next step says why.
    if (!out)
        return;
    const QList<TypedText> typed = TypedText::of(this);
    QDateEdit* focusedDate = qobject_cast<QDateEdit*>(QApplication::focusWidget());
    const QDate typedDate = focusedDate ? focusedDate->date() : QDate();
    const QSet<qint64> ticked = m_ticked;
    const PaymentMode payment = chosenPayment();
    QTreeWidget* list = m_ui->超级列表框1;
    const qint64 current = list->currentItem() ? list->currentItem()->data(0, kRentalIdRole).toLongLong() : -1;
    const int scrolled = list->verticalScrollBar()->value();

    m_member = out->member;
    MemberFieldsView::show(*m_ui, m_member);
    m_rentals = out->rentals;
    showRentals();
    m_filling = true;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const qint64 id = item->data(0, kRentalIdRole).toLongLong();
        if (ticked.contains(id))
            item->setCheckState(0, Qt::Checked);
        if (id == current)
            list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    m_filling = false;
    list->verticalScrollBar()->setValue(scrolled);
    recomputeTotals();
    if (payment != PaymentMode::Credit || m_ui->欠帐单选框->isEnabled())
        choosePayment(payment);

    for (const TypedText& t : typed)
        t.putBack();
    if (focusedDate && focusedDate->date() != typedDate)
        focusedDate->setDate(typedDate);
}
