#include "reports/ProfitStatistics.h"

#include "common/Numbers.h"
#include "store/AppContext.h"

#include <numeric>

qint64 ProfitFigures::totalFen() const {
    return std::accumulate(fen.begin(), fen.end(), qint64{0});
}

QString ProfitFigures::shown(qint64 fen) {
    return Numbers::withThousands(static_cast<double>(fen) / 100.0);
}

Outcome<ProfitFigures> ProfitStatistics::compute() {
    // Whole fen per row, summed as integers: exact however many rows there are.
    static const char* const kQueries[ProfitFigures::PartCount] = {
        "SELECT CAST(round(ye*100) AS INTEGER) FROM kbt WHERE id=1",
        "SELECT sum(CAST(round(hjzj*100) AS INTEGER)) FROM zjk WHERE qf='已清'",
        "SELECT sum(CAST(round(bsyj*100) AS INTEGER)) FROM zjk",
        "SELECT sum(CAST(round(zfje*100) AS INTEGER)) FROM hyk",
    };
    ProfitFigures figures;
    for (int part = 0; part < ProfitFigures::PartCount; ++part) {
        Statement st = m_ctx.db().prepare(QString::fromUtf8(kQueries[part]));
        if (st.next()) {
            figures.fen[part] = st.integer(0); // NULL (no rows) reads 0
        } else if (!st.error().isEmpty()) {
            return Outcome<ProfitFigures>::failure(std::nullopt, st.error());
        }
    }
    return Outcome<ProfitFigures>::success(figures);
}
