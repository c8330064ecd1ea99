/*
 * Builds the overdue-rentals dialog. The constructor sets up the list's columns, its context menu
 * and its buttons, plays the optional sound, and then calls fill(), which reads OverdueRentals and
 * rebuilds every row. Each row keeps its rental id as data on the label column. markChosenRows
 * sends those ids to the store and then rewrites the mark column, and exportList writes the shown
 * rows to a CSV file. A double-click only emits settleRequested with the row's member number;
 * opening a rental window is left to whoever listens. open shows the dialog window-modal;
 * openIfOverdue first checks for any overdue rental and returns null when there is none.
 */
#include "reports/ui/ReminderWindow.h"

#include "ui_ReminderWindow.h"

#include "common/DateText.h"
#include "common/Numbers.h"
#include "common/ui/ColumnWidths.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ListViews.h"
#include "common/ui/Messages.h"
#include "common/ui/Pictures.h"
#include "reports/ListExport.h"
#include "reports/OverdueRentals.h"
#include "store/AppContext.h"

#include <QAction>
#include <QHeaderView>

namespace {

// Phone, days and mark come after the rental's own columns.
enum Column { Label, Number, Name, Title, LentOn, Deposit, Phone, DaysOverdue, Reminded, ColumnCount };

// markChosenRows reads the rental id from this role on the label column, not from the label's
// padded text.
constexpr int kRentalIdRole = Qt::UserRole;

// An invalid date means no reminder was ever recorded, so the column stays blank; otherwise the
// mark is the displayed date, one space, then the operator's name.
QString markText(const QDate& on, const QString& by) {
    return on.isValid() ? DateText::display(on) + QLatin1Char(' ') + by : QString();
}

} // namespace

ReminderWindow::ReminderWindow(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_ui(std::make_unique<Ui::ReminderWindow>()) {
    m_ui->setupUi(this);
    // Set here rather than in open, so every instance frees itself on close; a pointer returned by
    // open must not be used after the window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());

    QTreeWidget* list = m_ui->超级列表框1;
    ListViews::makeReportList(list);
    // Several rows can be marked at once.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One width per Column value, in enum order; this array and the enum must change together.
    const int widths[ColumnCount] = {25, 50, 70, 200, 100, 60, 100, 60, 190};
    for (int c = 0; c < ColumnCount; ++c) {
        list->setColumnWidth(c, widths[c]);
        // Only the label and mark headers are left-aligned; the others are right-aligned to match
        // the cells that fill() right-aligns.
        list->headerItem()->setTextAlignment(c, c == Label || c == Reminded ? Qt::AlignLeft : Qt::AlignRight);
    }
    list->header()->setStretchLastSection(false);
    (new ColumnWidths(list))->setWholeTextColumns({LentOn, Reminded});

    // The same two commands on the list's context menu.
    auto* mark = new QAction(m_ui->btnMarkReminded->text(), list);
    mark->setObjectName(QStringLiteral("标记已提醒"));
    auto* exportCsv = new QAction(QStringLiteral("导出为CSV文件..."), list);
    exportCsv->setObjectName(QStringLiteral("导出列表"));
    list->addActions({mark, exportCsv});
    // Right-clicking the list shows the actions added to it just above as its menu.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(mark, &QAction::triggered, this, &ReminderWindow::markChosenRows);
    connect(exportCsv, &QAction::triggered, this, &ReminderWindow::exportList);
    connect(m_ui->btnMarkReminded, &QPushButton::clicked, this, &ReminderWindow::markChosenRows);
    connect(m_ui->btnExportCsv, &QPushButton::clicked, this, &ReminderWindow::exportList);

    m_date = new QLabel(this);
    m_total = new QLabel(this);
    m_ui->状态条1->addWidget(m_date);
    m_ui->状态条1->addWidget(m_total, 1);

    connect(m_ui->按钮1, &QPushButton::clicked, this, &QDialog::accept);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &ReminderWindow::openCurrentRow);

    // A SoundPlayer may be an empty std::function, and calling one would throw
    // std::bad_function_call.
    if (playSound)
        playSound();
    // fill() comes last because it writes into m_date and m_total, which must already exist.
    fill();
}

ReminderWindow::~ReminderWindow() = default;

ReminderWindow* ReminderWindow::open(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent) {
    auto* w = new ReminderWindow(ctx, playSound, parent);
    // Modal over the main window only: the rental windows it opens must take
    // the clerk's clicks while it stays open behind them.
    w->setWindowModality(Qt::WindowModal);
    // show() returns at once, unlike exec(), so the caller gets the pointer while the dialog stays
    // up.
    w->show();
    return w;
}

ReminderWindow* ReminderWindow::openIfOverdue(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent) {
    // The overdue query runs here and again in fill(), so an overdue case reads the database
    // twice.
    if (!OverdueRentals(ctx).any())
        return nullptr;
    return open(ctx, playSound, parent);
}

void ReminderWindow::fill() {
    // The heading and the status-bar total both take the limit from daysText, so they always
    // agree.
    const OverdueRentals overdue(m_ctx);
    const QString days = overdue.daysText();
    m_ui->标签1->setText(QStringLiteral("出借时间超过") + days + QStringLiteral("天的图书"));

    QTreeWidget* list = m_ui->超级列表框1;
    // Old rows go first; the new ones are built into a list and added in one call.
    list->clear();
    const QIcon icon = Pictures::rowIcon(0);
    QList<QTreeWidgetItem*> items;
    for (const OverdueRental& r : overdue.list()) {
        auto* item = new QTreeWidgetItem;
        item->setIcon(Label, icon);
        // Two leading spaces keep the id clear of the icon, so id 42 shows as "  42"; exportList
        // trims them off.
        item->setText(Label, QStringLiteral("  ") + QString::number(r.id));
        item->setText(Number, r.memberNumber);
        item->setText(Name, r.memberName);
        item->setText(Title, r.title);
        item->setText(LentOn, DateText::display(r.lentOn));
        item->setText(Deposit, r.deposit.plain());
        item->setText(Phone, r.phone);
        item->setText(DaysOverdue, QString::number(r.daysOverdue));
        item->setText(Reminded, markText(r.remindedOn, r.remindedBy));
        item->setData(Label, kRentalIdRole, r.id);
        // This relies on the enum order: Number through DaysOverdue are adjacent and
        // right-aligned, while Label and Reminded keep the default alignment.
        for (int c = Number; c <= DaysOverdue; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    list->addTopLevelItems(items);
    // Runs once all rows are in, so the widths are measured against the new texts.
    ColumnWidths::of(list)->fitTexts();

    m_date->setText(DateText::display(m_ctx.clock().today()));
    // The count is the number of rows just added, read back from the list.
    m_total->setText(QStringLiteral("总共有 ") + QString::number(list->topLevelItemCount()) +
                     QStringLiteral(" 本超过 ") + days + QStringLiteral(" 天没还的图书！双击可看到相应信息！！"));
}

void ReminderWindow::openCurrentRow() {
    // Without a current row there is nobody to settle with.
    const QTreeWidgetItem* item = m_ui->超级列表框1->currentItem();
    if (!item)
        return;
    // The member number comes from the row's Number column text.
    emit settleRequested(item->text(Number));
}

void ReminderWindow::markChosenRows() {
    QTreeWidget* list = m_ui->超级列表框1;
    QList<QTreeWidgetItem*> chosen = list->selectedItems();
    // With no selection, the current row stands in. For example, after moving with the keyboard,
    // one id is marked.
    if (chosen.isEmpty() && list->currentItem())
        chosen.append(list->currentItem());
    if (chosen.isEmpty())
        return;
    QList<qint64> ids;
    for (const QTreeWidgetItem* item : chosen)
        ids.append(item->data(Label, kRentalIdRole).toLongLong());
    // The store is updated first; the rows change only on success, so a failure leaves the shown
    // marks as they were.
    const Outcome<> marked = OverdueRentals(m_ctx).markReminded(ids);
    if (!marked) {
        Messages::report(this, marked);
        return;
    }
    // The new mark is built from today's clock date and the current operator, not read back from
    // the store.
    const QString text = markText(m_ctx.clock().today(), m_ctx.operatorName());
    for (QTreeWidgetItem* item : chosen)
        item->setText(Reminded, text);
    ColumnWidths::of(list)->fitTexts();
}

void ReminderWindow::exportList() {
    // An empty path ends the export with nothing written.
    const QString path = FileDialogs::choose(this, m_ctx.folder(), FileDialogs::Purpose::SaveCsv);
    if (path.isEmpty())
        return;
    // The rows as shown, with a caption for the row-label column and its
    // leading spaces gone.
    const QTreeWidget* list = m_ui->超级列表框1;
    QStringList captions;
    for (int c = 0; c < ColumnCount; ++c)
        captions.append(c == Label ? QStringLiteral("序号") : list->headerItem()->text(c));
    QList<QStringList> rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        QStringList row;
        for (int c = 0; c < ColumnCount; ++c)
            row.append(c == Label ? item->text(c).trimmed() : item->text(c));
        rows.append(row);
    }
    // The write's outcome, success or failure, is passed to Messages::report.
    Messages::report(this, ListExport::writeCsv(path, captions, rows));
}
