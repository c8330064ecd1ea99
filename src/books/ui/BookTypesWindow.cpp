#include "books/ui/BookTypesWindow.h"

#include "books/BookNotices.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

constexpr int kClientWidth = 261; // designed outer size 269 x 313
constexpr int kClientHeight = 281;
constexpr int kIdRole = Qt::UserRole;

template <typename W> W* place(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* b = place<QPushButton>(parent, name, geometry);
    b->setText(text);
    return b;
}

} // namespace

BookTypesWindow* BookTypesWindow::open(AppContext& ctx, QWidget* parent) {
    auto* w = new BookTypesWindow(ctx, parent);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    return w;
}

BookTypesWindow::BookTypesWindow(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Dialog), m_types(ctx) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("图书类型管理窗口"));
    setWindowTitle(QStringLiteral("图书类型管理窗口"));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls(ctx.operatorName());
    fillList();
}

void BookTypesWindow::buildControls(const QString& operatorName) {
    auto* boxes = place<QGroupBox>(this, QStringLiteral("分组框1"), QRect(6, 2, 249, 50));
    auto* numberLabel = place<QLabel>(boxes, QStringLiteral("标签1"), QRect(10, 17, 40, 22));
    numberLabel->setText(QStringLiteral("编号："));
    m_number = place<QLineEdit>(boxes, QStringLiteral("编号框"), QRect(48, 17, 62, 22));
    m_number->setMaxLength(5);
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_number));
    auto* nameLabel = place<QLabel>(boxes, QStringLiteral("标签2"), QRect(122, 17, 40, 22));
    nameLabel->setText(QStringLiteral("类型："));
    m_name = place<QLineEdit>(boxes, QStringLiteral("类型框"), QRect(160, 17, 80, 22));
    m_name->setMaxLength(10);

    auto* listBox = place<QGroupBox>(this, QStringLiteral("分组框2"), QRect(6, 54, 249, 202));
    m_list = place<QTreeWidget>(listBox, QStringLiteral("超级列表框1"), QRect(8, 10, 233, 152));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QString(), QStringLiteral("编号"), QStringLiteral("图书类型")});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    QHeaderView* header = m_list->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(20); // the label column is narrower than the style's minimum
    header->resizeSection(0, 25);
    header->resizeSection(1, 60);
    header->resizeSection(2, 90);

    m_add = button(listBox, QStringLiteral("添加按钮"), QStringLiteral("添 加"), QRect(8, 168, 53, 26));
    m_change = button(listBox, QStringLiteral("修改按钮"), QStringLiteral("修 改"), QRect(68, 168, 53, 26));
    m_delete = button(listBox, QStringLiteral("删除按钮"), QStringLiteral("删 除"), QRect(128, 168, 53, 26));
    m_quit = button(listBox, QStringLiteral("退出按钮"), QStringLiteral("退 出"), QRect(188, 168, 53, 26));

    m_statusBar = place<QStatusBar>(this, QStringLiteral("状态条1"), QRect(0, kClientHeight - 22, kClientWidth, 22));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->addWidget(new QLabel(QStringLiteral("操作员：") + operatorName, m_statusBar));

    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { showCurrent(item); });
    connect(m_add, &QPushButton::clicked, this, &BookTypesWindow::addType);
    connect(m_change, &QPushButton::clicked, this, &BookTypesWindow::changeType);
    connect(m_delete, &QPushButton::clicked, this, &BookTypesWindow::deleteType);
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
}

void BookTypesWindow::closeEvent(QCloseEvent* e) {
    emit closed();
    QWidget::closeEvent(e);
}

void BookTypesWindow::fillList() {
    m_list->clear();
    for (const BookType& type : m_types.list()) {
        auto* item = new QTreeWidgetItem(m_list, {QStringLiteral("  %1").arg(type.id), type.number, type.name});
        item->setData(0, kIdRole, type.id);
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    showCurrent(m_list->currentItem());
}

// Change and delete act on the current row only; without one they are disabled.
void BookTypesWindow::showCurrent(QTreeWidgetItem* item) {
    m_change->setEnabled(item != nullptr);
    m_delete->setEnabled(item != nullptr);
    if (!item)
        return;
    m_number->setText(item->text(1));
    m_name->setText(item->text(2));
}

void BookTypesWindow::addType() {
    const BookTypes::Field missing = BookTypes::missingField(m_number->text(), m_name->text());
    const Outcome<> out = m_types.add(m_number->text(), m_name->text());
    if (out.notice())
        Messages::show(this, *out.notice());
    if (missing == BookTypes::Field::Number) {
        m_number->setFocus();
        return;
    }
    if (missing == BookTypes::Field::Name) {
        m_name->setFocus();
        return;
    }
    fillList();
}

void BookTypesWindow::changeType() {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const Outcome<> out =
        m_types.change(item->data(0, kIdRole).toLongLong(), item->text(2), m_number->text(), m_name->text());
    Messages::show(this, *out.notice());
    if (out)
        fillList();
}

void BookTypesWindow::deleteType() {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    if (Messages::ask(this, BookNotices::confirmTypeDelete()))
        Messages::show(this, *m_types.remove(item->data(0, kIdRole).toLongLong()).notice());
    fillList();
}
