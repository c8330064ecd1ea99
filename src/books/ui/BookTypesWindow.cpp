/*
 * Manages book types in a modal window. The tree lists every type BookTypes returns, and picking a
 * row copies its number and name into the edit boxes. The add, change and delete buttons pass the
 * boxes' text to BookTypes, report the outcome and refill the list. Change and delete send the id
 * hidden in each row under kIdRole, not the padded text shown in the first column.
 */
#include "books/ui/BookTypesWindow.h"

#include "books/BookNotices.h"
#include "common/ui/FormKeys.h"
#include "common/ui/Messages.h"
#include "common/ui/Modal.h"
#include "common/ui/Pictures.h"
#include "common/ui/Validators.h"
#include "store/AppContext.h"
#include "ui_BookTypesWindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>

namespace {

// The role under which each row keeps its type id as data, apart from the padded text in column 0.
constexpr int kIdRole = Qt::UserRole;

} // namespace

BookTypesWindow* BookTypesWindow::open(AppContext& ctx, QWidget* parent) {
    return Modal::show(new BookTypesWindow(ctx, parent));
}

BookTypesWindow::BookTypesWindow(AppContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_types(ctx), m_ui(std::make_unique<Ui::BookTypesWindow>()) {
    // The window frees itself once closed, so a caller's pointer is good only until closed() has
    // been emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    setUpControls(ctx.operatorName());
    fillList();
}

BookTypesWindow::~BookTypesWindow() = default;

void BookTypesWindow::setUpControls(const QString& operatorName) {
    m_ui->编号框->setValidator(Validators::digits(m_ui->编号框));

    // Column widths are fixed; a form cannot hold them.
    QHeaderView* header = m_ui->超级列表框1->header();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(0, 25);
    header->resizeSection(1, 60);
    header->resizeSection(2, 90);

    m_ui->状态条1->addWidget(new QLabel(QStringLiteral("操作员：") + operatorName, m_ui->状态条1));

    connect(m_ui->超级列表框1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showCurrent(item); });
    connect(m_ui->添加按钮, &QPushButton::clicked, this, &BookTypesWindow::addType);
    connect(m_ui->修改按钮, &QPushButton::clicked, this, &BookTypesWindow::changeType);
    connect(m_ui->删除按钮, &QPushButton::clicked, this, &BookTypesWindow::deleteType);
    connect(m_ui->退出按钮, &QPushButton::clicked, this, &QWidget::close);
    FormKeys::closeOnEscape(this);
}

void BookTypesWindow::closeEvent(QCloseEvent* e) {
    emit closed();
    QWidget::closeEvent(e);
}

void BookTypesWindow::fillList() {
    m_ui->超级列表框1->clear();
    // Every row carries the list's one small picture.
    const QIcon rowIcon = Pictures::rowIcon(0);
    for (const BookType& type : m_types.list()) {
        auto* item =
            new QTreeWidgetItem(m_ui->超级列表框1, {QStringLiteral("  %1").arg(type.id), type.number, type.name});
        item->setData(0, kIdRole, type.id);
        item->setIcon(0, rowIcon);
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    // After the refill the buttons follow whichever row is current; with none, change and delete
    // stay disabled and the boxes keep their text.
    showCurrent(m_ui->超级列表框1->currentItem());
}

// Change and delete act on the current row only; without one they are disabled.
void BookTypesWindow::showCurrent(QTreeWidgetItem* item) {
    m_ui->修改按钮->setEnabled(item != nullptr);
    m_ui->删除按钮->setEnabled(item != nullptr);
    if (!item)
        return;
    m_ui->编号框->setText(item->text(1));
    m_ui->类型框->setText(item->text(2));
}

void BookTypesWindow::addType() {
    // The missing field is worked out before the add so focus can go back to the empty box. The
    // add's outcome is reported either way, and the list is refilled only when neither field was
    // missing.
    const BookTypes::Field missing = BookTypes::missingField(m_ui->编号框->text(), m_ui->类型框->text());
    const Outcome<> out = m_types.add(m_ui->编号框->text(), m_ui->类型框->text());
    Messages::report(this, out);
    if (missing == BookTypes::Field::Number) {
        m_ui->编号框->setFocus();
        return;
    }
    if (missing == BookTypes::Field::Name) {
        m_ui->类型框->setFocus();
        return;
    }
    fillList();
}

void BookTypesWindow::changeType() {
    const QTreeWidgetItem* item = m_ui->超级列表框1->currentItem();
    if (!item)
        return;
    const Outcome<> out =
        m_types.change(item->data(0, kIdRole).toLongLong(), item->text(2), m_ui->编号框->text(), m_ui->类型框->text());
    Messages::report(this, out);
    if (out)
        fillList();
}

void BookTypesWindow::deleteType() {
    const QTreeWidgetItem* item = m_ui->超级列表框1->currentItem();
    if (!item)
        return;
    if (Messages::ask(this, BookNotices::confirmTypeDelete()))
        Messages::report(this, m_types.remove(item->data(0, kIdRole).toLongLong()));
    // The list is refilled whether or not the delete was confirmed or succeeded.
    fillList();
}
