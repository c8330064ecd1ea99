#pragma once

#include "common/Money.h"
#include "common/Outcome.h"

#include <QString>

#include <array>

class AppContext;

// The shop's money as a whole.
struct ProfitFigures {
    enum Part { PreviousIncome, CurrentIncome, Deposits, Accounts, PartCount };

    // kbt.ye, the settled rent since, the deposits held, the member accounts.
    std::array<Money, PartCount> amounts{};

    Money total() const;
    // Two decimals with thousands separators: 1,034.50.
    static QString shown(Money amount) { return amount.withThousands(); }
};

// 利润统计: the four sums behind the statistics window.
class ProfitStatistics {
public:
    explicit ProfitStatistics(AppContext& ctx) : m_ctx(ctx) {}

    // Each sum is taken exactly over the stored amounts (old data may hold
    // fractions of a fen) and rounded once; a sum over no rows is 0. Fails (no
    // notice) only when the database cannot be read.
    Outcome<ProfitFigures> compute();

private:
    AppContext& m_ctx;
};
