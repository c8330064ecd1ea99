#include "reports/ProfitStatistics.h"

#include "store/AppContext.h"

#include <numeric>

Money ProfitFigures::total() const {
    return std::accumulate(amounts.begin(), amounts.end(), Money());
}

Outcome<ProfitFigures> ProfitStatistics::compute() {
    // Sums of integers in ten-thousandths of a yuan, exact however many rows
    // there are, kept by the database with every write (see KeptFigures),
    // then rounded once to the fen.
    const QString kept = QStringLiteral("SELECT n FROM kept_figure WHERE name='%1'");
    const QString queries[ProfitFigures::PartCount] = {
        QStringLiteral("SELECT %1 FROM kbt WHERE id=1").arg(Money::exactSumSql(QStringLiteral("ye"))),
        kept.arg(QStringLiteral("zjk.hjzj.qf=已清")),
        kept.arg(QStringLiteral("zjk.bsyj")),
        kept.arg(QStringLiteral("hyk.zfje")),
    };
    ProfitFigures figures;
    for (int part = 0; part < ProfitFigures::PartCount; ++part) {
        Statement st = m_ctx.db().prepare(queries[part]);
        if (st.next()) {
            figures.amounts[part] = Money::fromTenThousandths(st.integer(0)); // NULL (no rows) reads 0
        } else if (!st.error().isEmpty()) {
            return Outcome<ProfitFigures>::failure(std::nullopt, st.error());
        }
    }
    return Outcome<ProfitFigures>::success(figures);
}
