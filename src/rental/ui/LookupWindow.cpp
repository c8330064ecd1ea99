/*
 * A modal search window over its opener. The mode shows either the book list or the member list.
 * search() asks Lookup, by pinyin or by name, for the typed text and refills that list. A
 * double-click closes the window and emits picked() with the row's number. memberFinder() builds
 * the same wiring for a member window, sending the pick to its loadMemberNumber.
 */
#include "rental/ui/LookupWindow.h"

#include "common/Numbers.h"
#include "common/ui/FormKeys.h"
#include "common/ui/ListViews.h"
#include "common/ui/Messages.h"
#include "common/ui/Modal.h"
#include "common/ui/OperatorStatusBar.h"
#include "members/ui/MemberWindow.h"
#include "store/AppContext.h"
#include "ui_LookupWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>

namespace {

constexpr int kClientWidth = 512; // designed outer size 520 x 368
constexpr int kClientHeight = 336;

// Widths go to columns 0, 1, 2 and on, in order; with the last section not stretched, every column
// keeps the width it is given.
void setWidths(QTreeWidget* list, std::initializer_list<int> widths) {
    ListViews::makeReportList(list);
    list->header()->setStretchLastSection(false);
    int column = 0;
    for (const int w : widths)
        list->setColumnWidth(column++, w);
}

// The first cell is the id behind two blanks, so column 1 holds the first text of rest, the number
// a double-click reads; the list takes the item as its child.
QTreeWidgetItem* row(QTreeWidget* list, qint64 id, const QStringList& rest) {
    auto* item = new QTreeWidgetItem(list, QStringList{QStringLiteral("  ") + QString::number(id)} + rest);
    return item;
}

// What a search found, one row each, in place of the list's rows; when the
// search failed the list stays and the reason is said.
template <typename Found, typename Cells>
void fill(QWidget* window, QTreeWidget* list, const Outcome<QList<Found>>& found, Cells cells) {
    if (!found) {
        Messages::report(window, found);
        return;
    }
    list->clear();
    for (const Found& f : *found)
        row(list, f.id, cells(f));
}

} // namespace

LookupWindow* LookupWindow::open(AppContext& ctx, QWidget* parent, Mode mode) {
    auto* w = Modal::show(new LookupWindow(ctx, mode, parent));
    w->m_ui->编辑框1->setFocus();
    return w;
}

MemberWindow::MemberFinder LookupWindow::memberFinder(AppContext& ctx) {
    // ctx is captured by reference, so the context must outlive every finder made here.
    return [&ctx](MemberWindow& memberWindow) {
        LookupWindow* lookup = open(ctx, &memberWindow, Mode::MemberAccount);
        QObject::connect(lookup, &LookupWindow::picked, &memberWindow, &MemberWindow::loadMemberNumber);
    };
}

LookupWindow::LookupWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_ctx(ctx), m_mode(mode), m_lookup(ctx.db()),
      m_ui(std::make_unique<Ui::LookupWindow>()) {
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("查找窗口"));
    setFixedSize(kClientWidth, kClientHeight);

    setWidths(m_ui->图书列表框, {22, 80, 220, 90, 80});
    setWidths(m_ui->会员列表框, {22, 80, 100, 90, 80, 120});
    // Only book mode shows books; both member modes share the member list.
    m_ui->图书列表框->setVisible(booksShown());
    m_ui->会员列表框->setVisible(!booksShown());

    auto* bar = OperatorStatusBar::create(this, kClientWidth, kClientHeight, m_ctx.operatorName());
    bar->addWidget(new QLabel(QStringLiteral("双击找到的一行即可选定"), bar), 1);

    connect(m_ui->查找, &QPushButton::clicked, this, &LookupWindow::search);
    // Enter in the search box searches, as the 查找 button does.
    connect(m_ui->编辑框1, &QLineEdit::returnPressed, this, &LookupWindow::search);
    connect(m_ui->退出, &QPushButton::clicked, this, &QWidget::close);
    FormKeys::closeOnEscape(this);
    const auto pick = [this](QTreeWidgetItem* item) {
        // The number goes back after the lookup has closed, so the caller's
        // message boxes do not stand over a window about to vanish.
        const QString number = item->text(1);
        // WA_DeleteOnClose defers the deletion, so the window still exists when picked() is
        // emitted right after.
        close();
        emit picked(number);
    };
    connect(m_ui->图书列表框, &QTreeWidget::itemDoubleClicked, this, pick);
    connect(m_ui->会员列表框, &QTreeWidget::itemDoubleClicked, this, pick);
}

LookupWindow::~LookupWindow() = default;

void LookupWindow::search() {
    const QString text = m_ui->编辑框1->text();
    // Combo index 0 searches pinyin initials; any other index searches the name.
    const Lookup::By by = m_ui->组合框1->currentIndex() == 0 ? Lookup::By::Pinyin : Lookup::By::Name;
    if (booksShown())
        fill(this, m_ui->图书列表框, m_lookup.books(by, text), [](const Lookup::Book& b) {
            return QStringList{b.number, b.title, b.type, b.shelf};
        });
    else
        fill(this, m_ui->会员列表框, m_lookup.members(by, text), [](const Lookup::Member& m) {
            return QStringList{m.number, m.name, m.type, m.balance.plain(), m.phone};
        });
}
