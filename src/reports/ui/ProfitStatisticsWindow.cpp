#include "reports/ui/ProfitStatisticsWindow.h"

#include "common/ui/Messages.h"
#include "common/ui/Modal.h"

#include "ui_ProfitStatisticsWindow.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QHeaderView>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>

namespace {

const char16_t* const kPartNames[ProfitFigures::PartCount] = {u"以前收入", u"本期收入", u"图书押金", u"客户帐户"};
const QColor kPartColours[ProfitFigures::PartCount] = {QColor(0x4f, 0x81, 0xbd), QColor(0xc0, 0x50, 0x4d),
                                                       QColor(0x9b, 0xbb, 0x59), QColor(0xf7, 0x96, 0x46)};
constexpr int kTotalRow = ProfitFigures::PartCount;

} // namespace

ProfitStatisticsWindow* ProfitStatisticsWindow::open(AppContext& ctx, QWidget* parent) {
    auto* w = new ProfitStatisticsWindow(ctx, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return Modal::show(w);
}

ProfitStatisticsWindow::ProfitStatisticsWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ProfitStatisticsWindow>()) {
    m_ui->setupUi(this);
    setFixedSize(size()); // the designed client area, 337 x 313
    m_ui->状态条1->setSizeGripEnabled(false);
    m_ui->状态条1->showMessage(QStringLiteral("欢迎使用墨禾书店管理系统！"));
    m_ui->超级列表框->header()->resizeSection(0, 150);
    m_ui->超级列表框->header()->resizeSection(1, 150);
    for (int row = 0; row <= kTotalRow; ++row)
        m_ui->超级列表框->topLevelItem(row)->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    buildChart();
    connect(m_ui->确定, &QPushButton::clicked, this, &QDialog::close);

    // A database that cannot be read shows nothing but zeros, as an empty shop would.
    if (Outcome<ProfitFigures> out = ProfitStatistics(ctx).compute())
        m_figures = *out;
    else
        Messages::report(this, out);
    showFigures();
}

ProfitStatisticsWindow::~ProfitStatisticsWindow() = default;

void ProfitStatisticsWindow::buildChart() {
    m_pie = new QPieSeries;
    m_pie->setPieSize(0.95);
    m_pie->setHorizontalPosition(0.17);
    for (int part = 0; part < ProfitFigures::PartCount; ++part) {
        auto* slice = m_pie->append(QString::fromUtf16(kPartNames[part]), 0);
        slice->setColor(kPartColours[part]);
        slice->setBorderColor(Qt::white);
    }
    auto* chart = new QChart;
    chart->addSeries(m_pie);
    chart->setTitle(QStringLiteral("书 店 利 润 统 计 图"));
    QFont titleFont = chart->titleFont();
    titleFont.setPointSize(9);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setMargins(QMargins(2, 0, 2, 2));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_ui->饼形图控件->setChart(chart);
    // The legend names each part with its amount, so small slices stay
    // readable; it takes the right of the chart, the pie the left.
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignRight);
    legend->detachFromChart();
    legend->setBackgroundVisible(false);
    QFont legendFont = legend->font();
    legendFont.setPointSize(7);
    legend->setFont(legendFont);
    const QSize area = m_ui->饼形图控件->size();
    legend->setGeometry(QRectF(area.width() * 0.36, 14, area.width() * 0.64, area.height() - 14));
    legend->update();
    m_ui->饼形图控件->setRenderHint(QPainter::Antialiasing);
}

void ProfitStatisticsWindow::showFigures() {
    for (int part = 0; part < ProfitFigures::PartCount; ++part) {
        const Money amount = m_figures.amounts[part];
        m_ui->超级列表框->topLevelItem(part)->setText(1, ProfitFigures::shown(amount));
        QPieSlice* slice = m_pie->slices().at(part);
        // A pie has no room for a negative part (members owing more than they hold).
        // A slice cannot be less than nothing: a negative part draws empty.
        slice->setValue(std::max(0.0f, amount.toChartValue()));
        slice->setLabel(QString::fromUtf16(kPartNames[part]) + u' ' + ProfitFigures::shown(amount) +
                        QStringLiteral("元"));
    }
    m_ui->超级列表框->topLevelItem(kTotalRow)->setText(1, ProfitFigures::shown(m_figures.total()));
}
