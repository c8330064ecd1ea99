#include "store/KeptFigures.h"

#include "store/Database.h"
#include "store/ShopWords.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Each figure and the full count that defines it. The sums add the rounded
// ten-thousandths of every row, as the statistics always summed them.
struct Figure {
    const char* name;
    const char* count;
};
const Figure kFigures[] = {
    {"zjk.hf=已还", "SELECT count(*) FROM zjk WHERE hf='已还'"},
    {"zjk.hf=未还", "SELECT count(*) FROM zjk WHERE hf='未还'"},
    {"zjk.qf=已清", "SELECT count(*) FROM zjk WHERE qf='已清'"},
    {"zjk.qf=未清", "SELECT count(*) FROM zjk WHERE qf='未清'"},
    {"zjk.qf.hf=未清已还", "SELECT count(*) FROM zjk WHERE qf='未清' AND hf='已还'"},
    {"zjk.hjzj.qf=已清", "SELECT coalesce(sum(CAST(round(hjzj*10000) AS BIGINT)),0) FROM zjk WHERE qf='已清'"},
    {"zjk.bsyj", "SELECT coalesce(sum(CAST(round(bsyj*10000) AS BIGINT)),0) FROM zjk"},
    {"tsk.cjh=出借", "SELECT count(*) FROM tsk WHERE cjh='出借'"},
    {"tsk.cjh=在库", "SELECT count(*) FROM tsk WHERE cjh='在库'"},
    {"tsk.cjh=丢失", "SELECT count(*) FROM tsk WHERE cjh='丢失'"},
    {"hyk", "SELECT count(*) FROM hyk"},
    {"hyk.hylx=初级会员", "SELECT count(*) FROM hyk WHERE hylx='初级会员'"},
    {"hyk.hylx=中级会员", "SELECT count(*) FROM hyk WHERE hylx='中级会员'"},
    {"hyk.hylx=高级会员", "SELECT count(*) FROM hyk WHERE hylx='高级会员'"},
    {"hyk.hylx=VIP会员", "SELECT count(*) FROM hyk WHERE hylx='VIP会员'"},
    {"hyk.zfje", "SELECT coalesce(sum(CAST(round(zfje*10000) AS BIGINT)),0) FROM hyk"},
    {"zjk.without_book_or_member",
     "SELECT count(*) FROM zjk WHERE NOT EXISTS (SELECT 1 FROM tsk WHERE tsk.tsid=zjk.tsid) "
     "OR NOT EXISTS (SELECT 1 FROM hyk WHERE hyk.hyid=zjk.hyid)"},
};

// Rentals whose book or member row is missing (old data only: the program
// never deletes a book or a member that has rentals). The lists join them
// away; while this count is 0 they need not look for such rentals at all.
// A rental row counts itself; a change to a book's or member's number takes
// the rentals of the old and the new number out of the count before it and
// puts them back after it, so duplicates and a number changed only in case
// come out right.
const char* const kWithoutBookOrMemberTriggers = R"SQL(
CREATE TRIGGER IF NOT EXISTS kept_zjk_orphan_insert AFTER INSERT ON zjk BEGIN
UPDATE kept_figure SET n = n + (NOT EXISTS (SELECT 1 FROM tsk WHERE tsk.tsid=NEW.tsid) OR NOT EXISTS (SELECT 1 FROM hyk WHERE hyk.hyid=NEW.hyid)) WHERE name = 'zjk.without_book_or_member';
END;
CREATE TRIGGER IF NOT EXISTS kept_zjk_orphan_delete AFTER DELETE ON zjk BEGIN
UPDATE kept_figure SET n = n - (NOT EXISTS (SELECT 1 FROM tsk WHERE tsk.tsid=OLD.tsid) OR NOT EXISTS (SELECT 1 FROM hyk WHERE hyk.hyid=OLD.hyid)) WHERE name = 'zjk.without_book_or_member';
END;
CREATE TRIGGER IF NOT EXISTS kept_zjk_orphan_update AFTER UPDATE OF tsid, hyid ON zjk BEGIN
UPDATE kept_figure SET n = n - (NOT EXISTS (SELECT 1 FROM tsk WHERE tsk.tsid=OLD.tsid) OR NOT EXISTS (SELECT 1 FROM hyk WHERE hyk.hyid=OLD.hyid))
                             + (NOT EXISTS (SELECT 1 FROM tsk WHERE tsk.tsid=NEW.tsid) OR NOT EXISTS (SELECT 1 FROM hyk WHERE hyk.hyid=NEW.hyid)) WHERE name = 'zjk.without_book_or_member';
END;
)SQL";

// The book and member sides: before and after each change, the rentals of
// the numbers it touches leave the count and come back to it.
// (Kept in step with the trigger names the tests drop: tests/support.)
QString keySideTriggers() {
    const auto pair = [](const QString& table, const QString& event, const QString& name, const QString& touched) {
        const QString unjoined =
            QStringLiteral("(SELECT count(*) FROM zjk WHERE (%1) AND (NOT EXISTS (SELECT 1 FROM tsk WHERE "
                           "tsk.tsid=zjk.tsid) OR NOT EXISTS (SELECT 1 FROM hyk WHERE hyk.hyid=zjk.hyid)))")
                .arg(touched);
        QString out;
        for (const bool before : {true, false}) {
            // Only a number some rental names can change the count: a new
            // book or member (the usual insert) writes nothing here.
            out += QStringLiteral("CREATE TRIGGER IF NOT EXISTS kept_%1_orphan_%2_%3 %4 %5 ON %1 "
                                  "WHEN EXISTS (SELECT 1 FROM zjk WHERE %8) BEGIN\n"
                                  "UPDATE kept_figure SET n = n %6 %7 WHERE name = 'zjk.without_book_or_member';\n"
                                  "END;\n")
                       .arg(table, name, before ? QStringLiteral("before") : QStringLiteral("after"),
                            before ? QStringLiteral("BEFORE") : QStringLiteral("AFTER"), event,
                            before ? QStringLiteral("-") : QStringLiteral("+"), unjoined, touched);
        }
        return out;
    };
    QString out;
    for (const auto& [table, column] : {std::pair{"tsk", "tsid"}, std::pair{"hyk", "hyid"}}) {
        const QString t = QString::fromLatin1(table);
        const QString c = QString::fromLatin1(column);
        const QString onNew = QStringLiteral("zjk.%1=NEW.%1").arg(c);
        const QString onOld = QStringLiteral("zjk.%1=OLD.%1").arg(c);
        out += pair(t, QStringLiteral("INSERT"), QStringLiteral("insert"), onNew);
        out += pair(t, QStringLiteral("DELETE"), QStringLiteral("delete"), onOld);
        out += pair(t, QStringLiteral("UPDATE OF %1").arg(c), QStringLiteral("update"),
                    onOld + QStringLiteral(" OR ") + onNew);
    }
    return out;
}

// The figures of the first step are all but the last, which came later (and
// which the server does not keep: its lists look for such rentals each time).
QString fillSql(bool firstStepOnly = false) {
    QStringList rows;
    for (const Figure& f : kFigures) {
        if (firstStepOnly && &f == &kFigures[std::size(kFigures) - 1])
            continue;
        rows << QStringLiteral("('%1', (%2))").arg(QString::fromUtf8(f.name), QString::fromUtf8(f.count));
    }
    return QStringLiteral("INSERT INTO kept_figure (name, n) VALUES %1;\n").arg(rows.join(QStringLiteral(",\n")));
}

} // namespace

QString KeptFigures::migrationScript(SqlDialect::Engine engine) {
    // Run again over a file that has the table, it counts afresh.
    return SqlDialect::keptFigureTable(engine) + QStringLiteral("DELETE FROM kept_figure;\n") + fillSql(true) +
           SqlDialect::keptFigureTriggers(engine);
}

QString KeptFigures::withoutBookOrMemberScript() {
    // Counts this one figure afresh and keeps it from then on. The files made
    // since have it too: the two steps run one after the other.
    return QStringLiteral("DELETE FROM kept_figure WHERE name='zjk.without_book_or_member';\n"
                          "INSERT INTO kept_figure (name, n) VALUES ('zjk.without_book_or_member', (%1));\n")
               .arg(QString::fromUtf8(kFigures[std::size(kFigures) - 1].count)) +
           QString::fromUtf8(kWithoutBookOrMemberTriggers) + keySideTriggers();
}

Outcome<QHash<QString, qint64>> KeptFigures::read(Database& db) {
    QHash<QString, qint64> figures;
    Statement st = db.prepare(QStringLiteral("SELECT name, n FROM kept_figure"));
    while (st.next())
        figures.insert(st.text(0), st.integer(1));
    if (!st.error().isEmpty())
        return Outcome<QHash<QString, qint64>>::failure(std::nullopt, st.error());
    return Outcome<QHash<QString, qint64>>::success(figures);
}

Outcome<QHash<QString, qint64>> KeptFigures::count(Database& db) {
    QHash<QString, qint64> figures;
    for (const Figure& f : kFigures) {
        if (db.isServer() && &f == &kFigures[std::size(kFigures) - 1])
            continue; // not kept there
        Statement st = db.prepare(QString::fromUtf8(f.count));
        if (!st.next())
            return Outcome<QHash<QString, qint64>>::failure(std::nullopt, st.error());
        figures.insert(QString::fromUtf8(f.name), st.integer(0));
    }
    return Outcome<QHash<QString, qint64>>::success(figures);
}

namespace {

Outcome<> compareKeptWithCounted(Database& db) {
    Outcome<QHash<QString, qint64>> kept = KeptFigures::read(db);
    if (!kept)
        return Outcome<>::failure(kept.diagnostic());
    Outcome<QHash<QString, qint64>> counted = KeptFigures::count(db);
    if (!counted)
        return Outcome<>::failure(counted.diagnostic());
    for (auto it = counted->cbegin(); it != counted->cend(); ++it) {
        if (!kept->contains(it.key()))
            return Outcome<>::failure(QStringLiteral("the kept figure %1 is missing").arg(it.key()));
        if (kept->value(it.key()) != it.value())
            return Outcome<>::failure(QStringLiteral("the kept figure %1 is %2, counted %3")
                                          .arg(it.key())
                                          .arg(kept->value(it.key()))
                                          .arg(it.value()));
    }
    if (kept->size() != counted->size())
        return Outcome<>::failure(QStringLiteral("kept_figure holds rows of no figure"));
    return Outcome<>::success();
}

} // namespace

Outcome<> KeptFigures::verify(Database& db) {
    // The figures and the rows as one state: counters at work meanwhile change both.
    // Inside a caller's transaction it joins that one, and ends without undoing it.
    Transaction snapshot(db, Transaction::Kind::Snapshot);
    Outcome<> compared = compareKeptWithCounted(db);
    if (Outcome<> ended = snapshot.commit(); !ended && compared)
        return ended;
    return compared;
}

Outcome<> KeptFigures::recount(Database& db) {
    Transaction tx(db);
    if (Outcome<> s = db.exec(QStringLiteral("DELETE FROM kept_figure")); !s)
        return s;
    if (Outcome<> s = db.execScript(fillSql(db.isServer())); !s)
        return s;
    return tx.commit();
}

Outcome<> KeptFigures::keepOnServer(Database& db, bool on) {
    if (!db.isServer())
        return Outcome<>::success();
    // Every row of the load would update the same few kept_figure rows, and on
    // the server each update of a row its own transaction already updated walks
    // every earlier version of it: a million rows would never end.
    const QString action = on ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE");
    QString script;
    for (const char* table : {"zjk", "tsk", "hyk"})
        script += QStringLiteral("ALTER TABLE %1 %2 TRIGGER kept_%1; ").arg(QLatin1String(table), action);
    return db.execScript(script);
}

Outcome<> KeptFigures::rentalDeletesKeptByCaller(Database& db) {
    if (!db.isServer())
        return Outcome<>::success();
    // Local to the transaction: it ends with the caller's commit or rollback.
    Statement st = db.prepare(QStringLiteral("SELECT set_config('shop.rental_deletes_kept_by_caller', 'on', true)"));
    if (!st.next())
        return Outcome<>::failure(st.error());
    return Outcome<>::success();
}

QString KeptFigures::rentalsTakenOut(const QString& condition) {
    // The figures the server's row trigger takes off for each deleted rental,
    // summed by name over the rentals at once.
    return QStringLiteral("UPDATE kept_figure AS k SET n = k.n - g.n FROM ("
                          "SELECT f.name, sum(f.n) AS n FROM zjk CROSS JOIN LATERAL (VALUES "
                          "('zjk.hf=' || hf, CAST(1 AS bigint)), ('zjk.qf=' || qf, 1), ('zjk.qf.hf=' || qf || hf, 1), "
                          "('zjk.hjzj.qf=' || qf, coalesce(CAST(round(hjzj*10000) AS BIGINT),0)), "
                          "('zjk.bsyj', coalesce(CAST(round(bsyj*10000) AS BIGINT),0))) AS f(name, n) "
                          "WHERE %1 GROUP BY f.name) AS g WHERE k.name = g.name")
        .arg(condition);
}

Outcome<std::optional<qint64>> KeptFigures::rentalCount(Database& db, const QString& returned, const QString& settled) {
    using Result = Outcome<std::optional<qint64>>;
    QStringList names;
    if (returned.isEmpty() && settled.isEmpty())
        names << QStringLiteral("zjk.hf=") + RentalFlags::Returned << QStringLiteral("zjk.hf=") + RentalFlags::Out;
    else if (settled.isEmpty())
        names << QStringLiteral("zjk.hf=") + returned;
    else if (returned.isEmpty())
        names << QStringLiteral("zjk.qf=") + settled;
    else
        names << QStringLiteral("zjk.qf.hf=") + settled + returned;
    qint64 total = 0;
    Statement kept = db.prepare(QStringLiteral("SELECT n FROM kept_figure WHERE name=?"));
    for (const QString& name : names) {
        kept.reset();
        kept.bind(1, name);
        if (!kept.next()) {
            if (!kept.error().isEmpty())
                return Result::failure(std::nullopt, kept.error());
            return Result::success(std::nullopt);
        }
        total += kept.integer(0);
    }
    if (returned.isEmpty() && settled.isEmpty()) {
        // Old data may hold other flags or none: a few rows, each range an index seek.
        const auto [low, high] = std::minmax(RentalFlags::Returned, RentalFlags::Out);
        Statement odd = db.prepare(QStringLiteral("SELECT COUNT(*) FROM zjk WHERE hf IS NULL OR hf%1<?1 OR "
                                                  "(hf%1>?1 AND hf%1<?2) OR hf%1>?2")
                                       .arg(SqlDialect::bytewiseOrder(SqlDialect::of(db))));
        odd.bindAll(low, high);
        if (!odd.next())
            return Result::failure(std::nullopt, odd.error());
        total += odd.integer(0);
    }
    return Result::success(total);
}
