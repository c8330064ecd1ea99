/*
 * Runs the label printing window. open() builds a Labels::Job from the config and the items, plans
 * it once and builds no window when that fails. The window keeps the job and describes the paper.
 * Preview, print and save-PDF each plan again from job(), which adds the start position from the
 * spin box, and hand the plan to LabelPainter. A planning failure is reported through Messages and
 * the action stops.
 */
#include "common/ui/LabelPrintDialog.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/FormKeys.h"
#include "common/ui/LabelPainter.h"
#include "common/ui/Messages.h"
#include "common/ui/Modal.h"
#include "common/ui/PrintDialogs.h"

#include "ui_LabelPrintDialog.h"

#include <QPrinter>

namespace {

// The one notice the clerk sees for any printer or PDF failure; the specific reason goes to the
// log as the diagnostic.
Notice printFailed() {
    return warning(QStringLiteral("出错信息："), QStringLiteral("标签打印出错，请检查打印机或文件位置！"));
}

// At most four significant digits and no trailing zeros: 38.1 stays 38.1, 50.0 shows as 50.
QString mm(double value) {
    return QString::number(value, 'g', 4);
}

} // namespace

LabelPrintDialog* LabelPrintDialog::open(QWidget* parent, const Config& config, const QString& folder,
                                         Labels::Kind kind, const QList<Labels::Content>& items) {
    Labels::Job job;
    job.kind = kind;
    job.shopName = Labels::shopName(config);
    job.items = items;
    job.settings = Labels::readSettings(config);
    // Asked now, not at the first button: settings that cannot work are told at once.
    if (const Outcome<Labels::Plan> plan = Labels::plan(job); !plan) {
        Messages::report(parent, plan);
        return nullptr;
    }
    // The trial plan is dropped here; each action plans again from the job moved into the window.
    auto* w = new LabelPrintDialog(parent, folder, std::move(job));
    // With WA_DeleteOnClose the pointer handed back is valid only until the window closes.
    w->setAttribute(Qt::WA_DeleteOnClose);
    return Modal::show(w);
}

LabelPrintDialog::LabelPrintDialog(QWidget* parent, const QString& folder, Labels::Job job)
    : QDialog(parent), m_ui(std::make_unique<Ui::LabelPrintDialog>()), m_folder(folder), m_job(std::move(job)) {
    m_ui->setupUi(this);
    // Fixed at the size the form was designed at.
    setFixedSize(size());
    const bool cards = m_job.kind == Labels::Kind::MemberCard;
    setWindowTitle(cards ? QStringLiteral("打印会员卡") : QStringLiteral("打印图书标签"));
    const int positions = Labels::positionsOnFirstPage(m_job);
    // The spin box offers positions 1 up to the count on the first page; with a single position it
    // has nothing to choose and is hidden with its two labels.
    m_ui->起始位置框->setRange(1, positions);
    // A roll or cards have no used places to skip.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->标签1), static_cast<QWidget*>(m_ui->起始位置框),
                       static_cast<QWidget*>(m_ui->标签2)})
        w->setVisible(positions > 1);
    describe();
    FormKeys::closeOnEscape(this);
    connect(m_ui->预览按钮, &QPushButton::clicked, this, &LabelPrintDialog::preview);
    connect(m_ui->打印按钮, &QPushButton::clicked, this, &LabelPrintDialog::print);
    connect(m_ui->保存PDF按钮, &QPushButton::clicked, this, &LabelPrintDialog::savePdf);
    connect(m_ui->关闭按钮, &QPushButton::clicked, this, &QDialog::close);
    m_ui->打印按钮->setDefault(true);
}

LabelPrintDialog::~LabelPrintDialog() = default;

Labels::Job LabelPrintDialog::job() const {
    Labels::Job job = m_job;
    // A hidden box means printing starts at position 1; isVisibleTo judges visibility relative to
    // the dialog, so this holds before the dialog is shown.
    job.startPosition = m_ui->起始位置框->isVisibleTo(this) ? m_ui->起始位置框->value() : 1;
    return job;
}

void LabelPrintDialog::describe() {
    const Labels::SheetSettings& s = m_job.settings;
    const qsizetype count = m_job.items.size();
    QString paper;
    // Cards describe only their paper and return early; the label grid concerns book labels alone.
    if (m_job.kind == Labels::Kind::MemberCard) {
        paper = s.cards == Labels::CardPaper::Sheet ? QStringLiteral("A4 纸，每张 10 张卡，沿灰线剪下")
                                                    : QStringLiteral("卡片打印机，每页一张卡");
        m_ui->标签说明->setText(QStringLiteral("共 %1 张会员卡（85.6×54 毫米），%2。").arg(count).arg(paper));
        return;
    }
    const Labels::GridOrNotice grid = Labels::labelGrid(s);
    const QSizeF cell = grid.grid ? grid.grid->cellMm : QSizeF();
    // A roll gives only the size of one label; a sheet also gives its columns and rows.
    if (s.medium == Labels::Medium::Roll)
        paper = QStringLiteral("卷筒标签（每张 %1×%2 毫米）").arg(mm(cell.width()), mm(cell.height()));
    else
        paper = QStringLiteral("A4 标签纸 %1 列×%2 行（每张 %3×%4 毫米）")
                    .arg(s.columns)
                    .arg(s.rows)
                    .arg(mm(cell.width()), mm(cell.height()));
    m_ui->标签说明->setText(QStringLiteral("共 %1 张图书标签，%2。").arg(count).arg(paper));
}

std::optional<Labels::Plan> LabelPrintDialog::planOrSay() {
    // Plans from job(), so the start position chosen now is included; a failed outcome is reported
    // with its notice and diagnostic.
    Outcome<Labels::Plan> plan = Labels::plan(job());
    if (!plan) {
        Messages::report(this, plan);
        return std::nullopt;
    }
    return std::move(*plan);
}

void LabelPrintDialog::withPlan(const std::function<void(const Labels::Plan&, QPrinter&)>& use) {
    const std::optional<Labels::Plan> plan = planOrSay();
    if (!plan)
        return;
    // A new high-resolution printer for each action; full-page mode puts the painting origin at
    // the paper's corner, matching the margin-free page that render sets.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    use(*plan, printer);
}

void LabelPrintDialog::preview() {
    withPlan([this](const Labels::Plan& plan, QPrinter& printer) {
        // The preview paints through render with the same plan that was just made.
        PrintDialogs::preview(this, printer, [&plan](QPrinter& p) { LabelPainter::render(plan, p); });
    });
}

void LabelPrintDialog::print() {
    withPlan([this](const Labels::Plan& plan, QPrinter& printer) {
        // The document name is set before the printer dialog, so it carries the window title.
        printer.setDocName(windowTitle());
        // Cancelling the printer choice ends the action quietly.
        if (!PrintDialogs::choosePrinter(this, printer))
            return;
        // A false result from render is shown as the common print-failure notice, with the reason
        // logged.
        if (!LabelPainter::render(plan, printer))
            Messages::report(this, printFailed(), QStringLiteral("painting on the printer did not start"));
    });
}

void LabelPrintDialog::savePdf() {
    const std::optional<Labels::Plan> plan = planOrSay();
    if (!plan)
        return;
    const QString file = FileDialogs::choose(this, m_folder, FileDialogs::Purpose::SaveLabels);
    // An empty file name means nothing is saved.
    if (file.isEmpty())
        return;
    // The PDF title is the window title; a failure shows the common notice and logs the writer's
    // reason.
    if (const Outcome<> written = LabelPainter::writePdf(*plan, file, windowTitle()); !written)
        Messages::report(this, printFailed(), written.diagnostic());
}
