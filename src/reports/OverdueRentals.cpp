#include "reports/OverdueRentals.h"

#include "common/ConfigKeys.h"
#include "common/DateText.h"
#include "common/Numbers.h"
#include "store/AppContext.h"
#include "store/ShopWords.h"

namespace {

const QString kDefaultDays = QStringLiteral("15");

// Rentals, members and books joined by number; the rental's own index on
// (hf, jsrq) finds the candidates, oldest first. The mark, if any, comes by
// the rental's id and never adds or drops a row.
const QString kOverdueSql =
    QStringLiteral("SELECT zjk.id, hyk.hyid, hyk.hyxm, tsk.sm, zjk.jsrq, zjk.bsyj, hyk.lxhm, "
                   "reminder_mark.reminded_on, reminder_mark.operator FROM zjk "
                   "CROSS JOIN hyk CROSS JOIN tsk LEFT JOIN reminder_mark ON reminder_mark.rental_id=zjk.id "
                   "WHERE zjk.hyid=hyk.hyid AND zjk.tsid=tsk.tsid AND zjk.hf=? AND zjk.jsrq<? "
                   "ORDER BY zjk.jsrq, zjk.id");

// The row holds nothing but the mark, so replacing it loses nothing.
const QString kMarkSql = QStringLiteral(
    "INSERT INTO reminder_mark (rental_id, reminded_on, operator) VALUES (?, ?, ?) "
    "ON CONFLICT (rental_id) DO UPDATE SET reminded_on = excluded.reminded_on, operator = excluded.operator");

Notice markFailed() {
    return error(QStringLiteral("出错信息"), QStringLiteral("提醒标记保存失败！可能是数据库出问题，请退出重来！"));
}

} // namespace

QString OverdueRentals::daysText() const {
    return m_ctx.config().read(ConfigKeys::ReminderDays, kDefaultDays);
}

QDate OverdueRentals::cutOff() const {
    // Now minus the days, which may carry a fraction of a day, then its date.
    return DateText::daysBefore(m_ctx.clock().now(), Numbers::toNumber(daysText()));
}

QList<OverdueRental> OverdueRentals::list() const {
    QList<OverdueRental> rows;
    const QDate cut = cutOff();
    Statement st = m_ctx.db().prepare(kOverdueSql);
    st.bindAll(RentalFlags::Out, cut);
    while (st.next()) {
        const QDate lentOn = st.date(4);
        rows.append({st.integer(0), st.text(1), st.text(2), st.text(3), lentOn, st.money(5), st.text(6),
                     static_cast<int>(lentOn.daysTo(cut)), st.date(7), st.text(8)});
    }
    return rows;
}

bool OverdueRentals::any() const {
    Statement st = m_ctx.db().prepare(kOverdueSql + QStringLiteral(" LIMIT 1"));
    st.bindAll(RentalFlags::Out, cutOff());
    return st.next() && !st.text(1).isEmpty();
}

Outcome<> OverdueRentals::markReminded(const QList<qint64>& rentalIds) {
    Database& db = m_ctx.db();
    Transaction tx(db);
    Statement st = db.prepare(kMarkSql);
    const QDate today = m_ctx.clock().today();
    for (const qint64 id : rentalIds) {
        st.reset();
        st.bindAll(id, today, m_ctx.operatorName());
        if (Outcome<> s = st.exec(); !s)
            return Outcome<>::failure(markFailed(), s.diagnostic());
    }
    if (Outcome<> s = tx.commit(); !s)
        return Outcome<>::failure(markFailed(), s.diagnostic());
    return Outcome<>::success();
}
