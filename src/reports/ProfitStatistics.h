#pragma once

#include "common/Outcome.h"

#include <QString>

#include <array>

class AppContext;

// The shop's money as a whole, in fen so that no sum loses one.
struct ProfitFigures {
    enum Part { PreviousIncome, CurrentIncome, Deposits, Accounts, PartCount };

    // kbt.ye, the settled rent since, the deposits held, the member accounts.
    std::array<qint64, PartCount> fen{};

    qint64 totalFen() const;
    // Two decimals with thousands separators: 1,034.50.
    static QString shown(qint64 fen);
    // The single-precision value a chart is drawn with.
    static float single(qint64 fen) { return static_cast<float>(static_cast<double>(fen) / 100.0); }
};

// 利润统计: the four sums behind the statistics window.
class ProfitStatistics {
public:
    explicit ProfitStatistics(AppContext& ctx) : m_ctx(ctx) {}

    // Each amount is rounded to the fen before it is added, and a sum over no
    // rows is 0. Fails (no notice) only when the database cannot be read.
    Outcome<ProfitFigures> compute();

private:
    AppContext& m_ctx;
};
