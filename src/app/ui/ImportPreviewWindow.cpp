/*
 * Fills the preview dialog from an OldShopImport::Result. A three-column table pairs each figure
 * found in the old file with the same figure written to the new one, counts as whole numbers and
 * money to two decimals. A tree lists at most kShownProblems problems, with a label above giving
 * their full count. The 导入 and 取消 buttons accept and reject the dialog.
 */
#include "app/ui/ImportPreviewWindow.h"

#include "ui_ImportPreviewWindow.h"

#include <QHeaderView>
#include <QPushButton>

ImportPreviewWindow::ImportPreviewWindow(const OldShopImport::Result& result, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ImportPreviewWindow>()) {
    m_ui->setupUi(this);
    const OldShopImport::Figures& a = result.found;
    const OldShopImport::Figures& b = result.written;
    // Each tuple holds the caption, the found figure and the written figure; this order is the
    // order of the rows on screen.
    const QList<std::tuple<QString, QString, QString>> rows = {
        {QStringLiteral("图书（册）"), QString::number(a.books), QString::number(b.books)},
        {QStringLiteral("会员（位）"), QString::number(a.members), QString::number(b.members)},
        {QStringLiteral("租借记录（条）"), QString::number(a.rentals), QString::number(b.rentals)},
        {QStringLiteral("图书类型"), QString::number(a.types), QString::number(b.types)},
        {QStringLiteral("操作员"), QString::number(a.operators), QString::number(b.operators)},
        {QStringLiteral("列表设置"), QString::number(a.layouts), QString::number(b.layouts)},
        {QStringLiteral("会员帐户余额合计（元）"), a.balances.twoDecimals(), b.balances.twoDecimals()},
        {QStringLiteral("押金合计（元）"), a.deposits.twoDecimals(), b.deposits.twoDecimals()},
        {QStringLiteral("未还图书（册）"), QString::number(a.booksOut), QString::number(b.booksOut)},
        {QStringLiteral("赊帐租金（元）"), a.credit.twoDecimals(), b.credit.twoDecimals()},
        {QStringLiteral("以前收入（元）"), a.income.twoDecimals(), b.income.twoDecimals()},
    };
    QTableWidget* table = m_ui->数字表;
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const auto& [what, found, written] = rows[r];
        table->setItem(r, 0, new QTableWidgetItem(what));
        // Column 1 takes the found figure, column 2 the written one, both right-aligned.
        for (int c = 1; c <= 2; ++c) {
            auto* item = new QTableWidgetItem(c == 1 ? found : written);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->verticalHeader()->hide();
    // Every figure in sight without scrolling.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // The caption column takes the leftover width, and the figure columns fit their contents.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->resizeColumnsToContents();

    if (result.problems.isEmpty())
        m_ui->问题标签->setText(QStringLiteral("没有发现问题。"));
    else
        m_ui->问题标签->setText(QStringLiteral("发现 %1 处需要留意的地方（都照下面说的处理）；导入后完整的报告保存在“备份”文件夹里。")
                                    .arg(result.problems.size()));
    // With 2500 problems, for example, the label says 2500 and the list shows the first 2000.
    const int shown = std::min<int>(int(result.problems.size()), kShownProblems);
    QList<QTreeWidgetItem*> items;
    items.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        const OldShopImport::Problem& p = result.problems[i];
        // The value is cut to its first 100 characters, so one long cell cannot widen the list.
        items.append(new QTreeWidgetItem(QStringList{p.table, p.id, p.column, p.value.left(100), p.what, p.done}));
    }
    m_ui->问题列表->addTopLevelItems(items);
    // With no problems only the label stays, saying none were found.
    m_ui->问题列表->setVisible(!result.problems.isEmpty());
    connect(m_ui->导入按钮, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->取消按钮, &QPushButton::clicked, this, &QDialog::reject);
}

ImportPreviewWindow::~ImportPreviewWindow() = default;
