#include "reports/LedgerClearing.h"

#include "reports/ReportNotices.h"
#include "store/AppContext.h"
#include "store/OperatorAccounts.h"
#include "store/ShopWords.h"

namespace {

const char* const kArchive = "INSERT INTO zjk_archive (id, hyid, tsid, rzj, jsrq, bsyj, xjs, hf, hsrq, zjts, hjzj, qf, "
                             "clearing_id) SELECT id, hyid, tsid, rzj, jsrq, bsyj, xjs, hf, hsrq, zjts, hjzj, qf, ? "
                             "FROM zjk WHERE qf=? AND id BETWEEN ? AND ?";
const char* const kDelete = "DELETE FROM zjk WHERE qf=? AND id BETWEEN ? AND ?";

// The indexes of zjk, as (name, statement that creates it).
QList<std::pair<QString, QString>> rentalIndexes(Database& db) {
    QList<std::pair<QString, QString>> indexes;
    Statement st = db.prepare(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name='zjk' AND sql IS NOT NULL ORDER BY name"));
    while (st.next())
        indexes.append({st.text(0), st.text(1)});
    return indexes;
}

Outcome<ClearingResult> failed(const QString& diagnostic) {
    return Outcome<ClearingResult>::failure(ReportNotices::clearingFailed(), diagnostic);
}

} // namespace

Outcome<> LedgerClearing::checkRight() const {
    if (!OperatorAccounts::mayClearLedger(m_ctx.operatorName()))
        return Outcome<>::failure(ReportNotices::noRights(), QStringLiteral("operator %1").arg(m_ctx.operatorName()));
    return Outcome<>::success();
}

Outcome<ClearingResult> LedgerClearing::clear(const ClearingProgress& progress) {
    if (Outcome<> right = checkRight(); !right)
        return Outcome<ClearingResult>::failure(right.notice(), right.diagnostic());

    Database& db = m_ctx.db();
    // Moving many rentals touches pages all over the file; freed pages need no zeros.
    const BulkWork bulk(db);
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db.lastError());

    // The sum and the rows are taken inside the transaction: what is booked is
    // exactly what is archived and deleted.
    ClearingResult result;
    qint64 firstId = 0;
    qint64 lastId = -1;
    {
        // Summed exactly, then rounded once (old data may hold fractions of a fen).
        Statement st = db.prepare(QStringLiteral("SELECT count(*), %1, min(id), max(id) FROM zjk WHERE qf=?")
                                      .arg(Money::exactSumSql(QStringLiteral("hjzj"))));
        st.bindAll(RentalFlags::Paid);
        if (!st.next())
            return failed(st.error());
        result.rentals = st.integer(0);
        result.amount = Money::fromTenThousandths(st.integer(1));
        if (result.rentals > 0) {
            firstId = st.integer(2);
            lastId = st.integer(3);
        }
    }
    const Money amount = result.amount;

    // When most of zjk goes, taking every row out of each index one by one (in
    // member, book and date order, all over the file) costs far more than
    // building the indexes afresh over the rentals that stay. Dropping and
    // creating them again is part of the transaction, undone with it.
    QList<std::pair<QString, QString>> rebuilt;
    {
        Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM zjk"));
        const qint64 all = st.next() ? st.integer(0) : 0;
        if (result.rentals >= kRebuildAtLeast && result.rentals * 2 >= all)
            rebuilt = rentalIndexes(db);
    }
    for (const auto& [name, sql] : rebuilt) {
        // Our own index names, read from the schema; identifiers take no parameters.
        if (Outcome<> s = db.execScript(QStringLiteral("DROP INDEX \"%1\"").arg(name)); !s)
            return failed(s.diagnostic());
    }

    if (Outcome<> s = db.exec(QStringLiteral("INSERT INTO ledger_clearing (cleared_at, operator, amount, rentals) "
                                             "VALUES (?,?,?,?)"),
                              m_ctx.clock().now().toString(Qt::ISODate), m_ctx.operatorName(), amount, result.rentals);
        !s)
        return failed(s.diagnostic());
    result.clearingId = db.lastInsertId();

    if (Outcome<> s = db.exec(QStringLiteral("UPDATE kbt SET ye=? WHERE id=1"), amount); !s)
        return failed(s.diagnostic());

    if (progress)
        progress(0, result.rentals);
    Statement archive = db.prepare(QString::fromUtf8(kArchive));
    Statement remove = db.prepare(QString::fromUtf8(kDelete));
    qint64 done = 0;
    for (qint64 from = firstId; from <= lastId; from += kBatchIds) {
        const qint64 to = std::min(lastId, from + kBatchIds - 1);
        archive.reset();
        archive.bindAll(result.clearingId, RentalFlags::Paid, from, to);
        if (Outcome<> s = archive.exec(); !s)
            return failed(s.diagnostic());
        const qint64 archived = db.changes();
        remove.reset();
        remove.bindAll(RentalFlags::Paid, from, to);
        if (Outcome<> s = remove.exec(); !s)
            return failed(s.diagnostic());
        if (db.changes() != archived)
            return failed(QStringLiteral("archived %1 rentals but deleted %2").arg(archived).arg(db.changes()));
        done += archived;
        if (progress)
            progress(done, result.rentals);
    }
    if (done != result.rentals)
        return failed(QStringLiteral("moved %1 of %2 rentals").arg(done).arg(result.rentals));
    for (const auto& [name, sql] : rebuilt) {
        if (Outcome<> s = db.execScript(sql); !s)
            return failed(s.diagnostic());
    }

    if (Outcome<> s = tx.commit(); !s)
        return failed(s.diagnostic());
    return Outcome<ClearingResult>::success(result, ReportNotices::cleared(amount.plain()));
}
