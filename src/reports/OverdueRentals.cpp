#include "reports/OverdueRentals.h"

#include "common/ConfigKeys.h"
#include "common/Numbers.h"
#include "store/AppContext.h"

#include <cmath>

namespace {

const QString kDefaultDays = QStringLiteral("15");

// Rentals, members and books joined by number; the rental's own index on
// (hf, jsrq) finds the candidates, oldest first.
const QString kOverdueSql = QStringLiteral("SELECT zjk.id, hyk.hyid, hyk.hyxm, tsk.sm, zjk.jsrq, zjk.bsyj FROM zjk "
                                           "CROSS JOIN hyk CROSS JOIN tsk "
                                           "WHERE zjk.hyid=hyk.hyid AND zjk.tsid=tsk.tsid AND zjk.hf=? AND zjk.jsrq<? "
                                           "ORDER BY zjk.jsrq, zjk.id");

} // namespace

QString OverdueRentals::daysText() const {
    return m_ctx.config().read(ConfigKeys::ReminderDays, kDefaultDays);
}

QDate OverdueRentals::cutOff() const {
    // Now minus the days, which may carry a fraction of a day, then its date.
    const double days = Numbers::toNumber(daysText());
    const auto msecs = static_cast<qint64>(std::llround(days * 86400000.0));
    return m_ctx.clock().now().addMSecs(-msecs).date();
}

QList<OverdueRental> OverdueRentals::list() const {
    QList<OverdueRental> rows;
    Statement st = m_ctx.db().prepare(kOverdueSql);
    st.bindAll(QStringLiteral("未还"), cutOff());
    while (st.next())
        rows.append({st.integer(0), st.text(1), st.text(2), st.text(3), st.date(4), st.number(5)});
    return rows;
}

bool OverdueRentals::any() const {
    Statement st = m_ctx.db().prepare(kOverdueSql + QStringLiteral(" LIMIT 1"));
    st.bindAll(QStringLiteral("未还"), cutOff());
    return st.next() && !st.text(1).isEmpty();
}
