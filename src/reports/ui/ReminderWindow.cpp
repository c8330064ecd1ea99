#include "reports/ui/ReminderWindow.h"

#include "ui_ReminderWindow.h"

#include "common/DateText.h"
#include "common/Numbers.h"
#include "common/ui/ListViews.h"
#include "common/ui/Pictures.h"
#include "reports/OverdueRentals.h"
#include "store/AppContext.h"

#include <QHeaderView>

namespace {

enum Column { Label, Number, Name, Title, LentOn, Deposit };

} // namespace

ReminderWindow::ReminderWindow(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ReminderWindow>()) {
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());

    QTreeWidget* list = m_ui->超级列表框1;
    ListViews::makeReportList(list);
    const int widths[] = {25, 50, 70, 200, 100, 60};
    for (int c = 0; c < 6; ++c) {
        list->setColumnWidth(c, widths[c]);
        list->headerItem()->setTextAlignment(c, c == Label ? Qt::AlignLeft : Qt::AlignRight);
    }
    list->header()->setStretchLastSection(false);

    m_date = new QLabel(this);
    m_total = new QLabel(this);
    m_ui->状态条1->addWidget(m_date);
    m_ui->状态条1->addWidget(m_total, 1);

    connect(m_ui->按钮1, &QPushButton::clicked, this, &QDialog::accept);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &ReminderWindow::openCurrentRow);

    if (playSound)
        playSound();
    fill(ctx);
}

ReminderWindow::~ReminderWindow() = default;

ReminderWindow* ReminderWindow::open(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent) {
    auto* w = new ReminderWindow(ctx, playSound, parent);
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    return w;
}

ReminderWindow* ReminderWindow::openIfOverdue(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent) {
    if (!OverdueRentals(ctx).any())
        return nullptr;
    return open(ctx, playSound, parent);
}

void ReminderWindow::fill(AppContext& ctx) {
    const OverdueRentals overdue(ctx);
    const QString days = overdue.daysText();
    m_ui->标签1->setText(QStringLiteral("出借时间超过") + days + QStringLiteral("天的图书"));

    QTreeWidget* list = m_ui->超级列表框1;
    list->clear();
    const QIcon icon = Pictures::rowIcon(0);
    QList<QTreeWidgetItem*> items;
    for (const OverdueRental& r : overdue.list()) {
        auto* item = new QTreeWidgetItem;
        item->setIcon(Label, icon);
        item->setText(Label, QStringLiteral("  ") + QString::number(r.id));
        item->setText(Number, r.memberNumber);
        item->setText(Name, r.memberName);
        item->setText(Title, r.title);
        item->setText(LentOn, DateText::display(r.lentOn));
        item->setText(Deposit, Numbers::general(r.deposit));
        for (int c = Number; c <= Deposit; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    list->addTopLevelItems(items);

    m_date->setText(DateText::display(ctx.clock().today()));
    m_total->setText(QStringLiteral("总共有 ") + QString::number(list->topLevelItemCount()) +
                     QStringLiteral(" 本超过 ") + days + QStringLiteral(" 天没还的图书！双击可看到相应信息！！"));
}

void ReminderWindow::openCurrentRow() {
    // Without a current row there is nobody to settle with.
    const QTreeWidgetItem* item = m_ui->超级列表框1->currentItem();
    if (!item)
        return;
    emit settleRequested(item->text(Number));
}
