#pragma once

#include "reports/ProfitStatistics.h"

#include <QDialog>

#include <memory>

class AppContext;
class QPieSeries;

namespace Ui {
class ProfitStatisticsWindow;
}

// 利润统计窗口: the shop's four sums and their total, in a table and a pie
// chart, computed once when the window opens.
class ProfitStatisticsWindow : public QDialog {
    Q_OBJECT

public:
    // Modal; the window deletes itself when closed.
    static ProfitStatisticsWindow* open(AppContext& ctx, QWidget* parent);

    ProfitStatisticsWindow(AppContext& ctx, QWidget* parent);
    ~ProfitStatisticsWindow() override;

    const ProfitFigures& figures() const { return m_figures; }
    QPieSeries* pie() const { return m_pie; }

private:
    void buildChart();
    void showFigures();

    std::unique_ptr<Ui::ProfitStatisticsWindow> m_ui;
    ProfitFigures m_figures;
    QPieSeries* m_pie = nullptr;
};
