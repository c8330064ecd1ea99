#include "reports/LedgerClearing.h"

#include "common/CounterNotices.h"
#include "reports/ReportNotices.h"
#include "store/AppContext.h"
#include "store/KeptFigures.h"
#include "store/OperatorAccounts.h"
#include "store/ShopWords.h"
#include "store/SqlDialect.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// %1 is the condition naming a batch of rentals (see Batch).
const char* const kArchive = "INSERT INTO zjk_archive (id, hyid, tsid, rzj, jsrq, bsyj, xjs, hf, hsrq, zjts, hjzj, qf, "
                             "clearing_id) SELECT id, hyid, tsid, rzj, jsrq, bsyj, xjs, hf, hsrq, zjts, hjzj, qf, ? "
                             "FROM zjk WHERE qf=? AND %1";
const char* const kDelete = "DELETE FROM zjk WHERE qf=? AND %1";

// The settled rentals moved by one statement: on the file a range of ids,
// on a server the ids themselves (a JSON array).
struct Batch {
    qint64 from = 0;
    qint64 to = -1;
    QString ids;
};

QString batchCondition(const Database& db) {
    return db.isServer() ? QStringLiteral("id IN (%1)").arg(SqlDialect::numbersFromJson(db))
                         : QStringLiteral("id BETWEEN ? AND ?");
}

void bindBatch(const Database& db, Statement& st, int pos, const Batch& batch) {
    if (db.isServer()) {
        st.bind(pos, batch.ids);
    } else {
        st.bind(pos, batch.from);
        st.bind(pos + 1, batch.to);
    }
}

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
    return db.retryOnConflict([&] { return clearOnce(progress); }, CounterNotices::busy());
}

Outcome<ClearingResult> LedgerClearing::clearOnce(const ClearingProgress& progress) {
    Database& db = m_ctx.db();
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db.lastError());

    // The sum and the rows are taken inside the transaction: what is booked is
    // exactly what is archived and deleted.
    ClearingResult result;
    QList<Batch> batches;
    if (db.isServer()) {
        // Counters go on renting and settling meanwhile. The settled rentals
        // are locked first (FOR UPDATE) and named one by one: no counter can
        // change one of them until the clearing ends, and one settled after
        // this read is not among them; it stays for the next clearing.
        Statement settled =
            db.prepare(QStringLiteral("SELECT id FROM zjk WHERE qf=? ORDER BY id") + SqlDialect::forUpdate(db));
        settled.bindAll(RentalFlags::Paid);
        QJsonArray ids;
        const auto close = [&] {
            if (!ids.isEmpty())
                batches.append(
                    {.from = 0, .to = -1, .ids = QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))});
            ids = QJsonArray();
        };
        while (settled.next()) {
            ids.append(settled.integer(0));
            if (ids.size() == kBatchIds)
                close();
        }
        close();
        if (!settled.error().isEmpty())
            return failed(settled.error());
        Statement sum = db.prepare(QStringLiteral("SELECT count(*), %1 FROM zjk WHERE qf=? AND %2")
                                       .arg(Money::exactSumSql(QStringLiteral("hjzj")), batchCondition(db)));
        qint64 tenThousandths = 0;
        for (const Batch& batch : std::as_const(batches)) {
            sum.reset();
            sum.bind(1, RentalFlags::Paid);
            bindBatch(db, sum, 2, batch);
            if (!sum.next())
                return failed(sum.error());
            result.rentals += sum.integer(0);
            tenThousandths += sum.integer(1);
        }
        result.amount = Money::fromTenThousandths(tenThousandths);
    } else {
        // Summed exactly, then rounded once (old data may hold fractions of a fen).
        Statement st = db.prepare(QStringLiteral("SELECT count(*), %1, min(id), max(id) FROM zjk WHERE qf=?")
                                      .arg(Money::exactSumSql(QStringLiteral("hjzj"))));
        st.bindAll(RentalFlags::Paid);
        if (!st.next())
            return failed(st.error());
        result.rentals = st.integer(0);
        result.amount = Money::fromTenThousandths(st.integer(1));
        if (result.rentals > 0) {
            for (qint64 from = st.integer(2), last = st.integer(3); from <= last; from += kBatchIds)
                batches.append({.from = from, .to = std::min(last, from + kBatchIds - 1), .ids = {}});
        }
    }
    const Money amount = result.amount;

    // When most of zjk goes, taking every row out of each index one by one (in
    // member, book and date order, all over the file) costs far more than
    // building the indexes afresh over the rentals that stay. Dropping and
    // creating them again is part of the transaction, undone with it.
    QList<std::pair<QString, QString>> rebuilt;
    if (!db.isServer()) {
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
    // On a server the figures of each batch go in one statement, not once per rental at the commit.
    if (Outcome<> s = KeptFigures::rentalDeletesKeptByCaller(db); !s)
        return failed(s.diagnostic());
    Statement archive = db.prepare(QString::fromUtf8(kArchive).arg(batchCondition(db)));
    Statement takeOut;
    if (db.isServer())
        takeOut = db.prepare(KeptFigures::rentalsTakenOut(QStringLiteral("qf=? AND ") + batchCondition(db)));
    Statement remove = db.prepare(QString::fromUtf8(kDelete).arg(batchCondition(db)));
    qint64 done = 0;
    for (const Batch& batch : std::as_const(batches)) {
        archive.reset();
        archive.bindAll(result.clearingId, RentalFlags::Paid);
        bindBatch(db, archive, 3, batch);
        if (Outcome<> s = archive.exec(); !s)
            return failed(s.diagnostic());
        const qint64 archived = db.changes();
        if (db.isServer()) {
            takeOut.reset();
            takeOut.bindAll(RentalFlags::Paid);
            bindBatch(db, takeOut, 2, batch);
            if (Outcome<> s = takeOut.exec(); !s)
                return failed(s.diagnostic());
        }
        remove.reset();
        remove.bindAll(RentalFlags::Paid);
        bindBatch(db, remove, 2, batch);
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
