// Times the program's own operations on a program folder, each paired in the
// same run with the strongest reference for the same rows (the best SQL on the
// sqlcipher command line with the shop's indexes, zip, unzip, cp, mdb-export,
// an empty Qt program), A and B alternating, and prints the medians as a table. One
// function per measured operation.
#include "Bench.h"
#include "Pairs.h"

#include "rental/RentalDesk.h"
#include "reports/LedgerClearing.h"
#include "reports/MainLists.h"
#include "reports/ProfitStatistics.h"
#include "reports/StatusFigures.h"
#include "store/AppContext.h"
#include "store/BackupService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace Bench;

namespace {

// The number of rows per page on both sides of every list measurement. It is also the number of
// rows a search must show before it counts as having its first page.
constexpr int kPageRows = 20;
// A search text that no row contains, used by the "matching nothing" search rows.
const QString kNothing = QStringLiteral("没有这样的记录");

// A list as the reference reads it.
struct ListShape {
    ListKind kind;
    QString name;
    // These fields are SQL fragments pasted into the reference's queries. `join` is empty when the
    // list reads a single table. bestPageSql walks only the first column of `order`. `key` is the
    // column a page starts from, and `table` is the table the key query walks.
    QString columns, from, join, order, key, table;
    // Passed unchanged to MainList::search by windowSearch for our side of the search rows.
    int searchChoice;
};

QList<ListShape> listShapes() {
    // The rentals list joins its book and member through this condition in the WHERE clause. Its
    // CROSS JOINs keep SQLite from reordering the tables, so zjk stays the outer loop.
    const QString rentalJoin = QStringLiteral("zjk.tsid=tsk.tsid AND hyk.hyid=zjk.hyid");
    return {
        {ListKind::Books, QStringLiteral("books"),
         QStringLiteral("tsk.id,tsk.tsid,tsk.sm,tsk.smpy,tsk.rkrq,tsk.bb,tsk.lx,tsk.zj,tsk.dj,tsk.bjcs,tsk.zz,tsk.wz,"
                        "tsk.bz,tsk.cjh"),
         QStringLiteral("tsk"), QString(), QStringLiteral("tsk.tsid,tsk.id"), QStringLiteral("tsk.tsid"),
         QStringLiteral("tsk"), 3},
        {ListKind::Members, QStringLiteral("members"),
         QStringLiteral("hyk.id,hyk.hyid,hyk.hyxm,hyk.xmpy,hyk.hyxb,hyk.hylx,hyk.zfje,hyk.jsbs,hyk.djrq,hyk.lxhm,"
                        "hyk.yxzj,hyk.lxdz"),
         QStringLiteral("hyk"), QString(), QStringLiteral("hyk.id"), QStringLiteral("hyk.id"), QStringLiteral("hyk"),
         13},
        {ListKind::Rentals, QStringLiteral("rentals"),
         QStringLiteral("zjk.hyid,hyk.hyxm,hyk.hylx,zjk.tsid,tsk.sm,zjk.jsrq,zjk.hsrq,zjk.zjts,zjk.rzj,zjk.hjzj,"
                        "zjk.bsyj,zjk.hf,zjk.qf"),
         QStringLiteral("zjk CROSS JOIN tsk CROSS JOIN hyk"), rentalJoin, QStringLiteral("zjk.id"),
         QStringLiteral("zjk.id"), QStringLiteral("zjk"), 24},
    };
}

// whereJoin opens a WHERE clause with the join condition, and andJoin extends an existing one.
// Both are empty for single-table lists.
QString whereJoin(const ListShape& l) {
    return l.join.isEmpty() ? QString() : QStringLiteral(" WHERE ") + l.join;
}
QString andJoin(const ListShape& l) {
    return l.join.isEmpty() ? QString() : QStringLiteral(" AND ") + l.join;
}

// The best form of a page at a position: one narrow query over the keys to
// the page's first key (an index walk), then the page from that key.
QStringList bestPageSql(const ListShape& l, qint64 position) {
    // Position is 1-based, hence the minus one. For books at position 41, this reads (SELECT
    // tsk.tsid FROM tsk ORDER BY tsk.tsid LIMIT 1 OFFSET 40), the 41st key.
    const QString narrowKey = QStringLiteral("(SELECT %1 FROM %2 ORDER BY %3 LIMIT 1 OFFSET %4)")
                                  .arg(l.key, l.table, l.order.section(QLatin1Char(','), 0, 0))
                                  .arg(position - 1);
    // The page then reads the first kPageRows rows whose key is at least that key, with the list's
    // join and full order.
    return {QStringLiteral("SELECT %1 FROM %2 WHERE %3>=%4%5 ORDER BY %6 LIMIT %7")
                .arg(l.columns, l.from, l.key, narrowKey, andJoin(l), l.order)
                .arg(kPageRows)};
}

// Adds five rows per list: page 1, the row count, a deep first page, and two follow-on pages. The
// follow-on rows' goal uses page 1's index in `pairs`, which bed.add returns.
void addPageRows(Bed& bed, const ListShape& l) {
    // One source is shared by the page-1 row and the follow-on rows across every run, so they
    // measure a source that is already in use. The count row and the deep-page row build a fresh
    // source on each call.
    auto source = std::make_shared<MainListSource>(bed.db, MainList::whole(l.kind));
    const Outcome<qint64> counted = source->pagerCount();
    // A failed count falls back to 0, which the clamps below turn into position 1.
    const qint64 count = counted ? *counted : 0;
    const QString firstSql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5")
                                 .arg(l.columns, l.from, whereJoin(l), l.order)
                                 .arg(kPageRows);
    const QString dbFile = bed.dbFile, key = bed.key;
    Database& db = bed.db;
    // This row's index in `pairs`, which the follow-on rows use as their yardstick.
    const int first =
        bed.add({l.name + QStringLiteral(": page 1"),
                 QStringLiteral("sqlcipher: first page"),
                 [source] { return timed(kShortRepeat, [&] { return source->page(1, kPageRows).ok(); }); },
                 [=] { return cliMilliseconds(dbFile, key, {firstSql}, kShortRepeat); },
                 {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
    // Each measurement counts five times with a new source each time, against five count(*)
    // queries on the command line.
    bed.add(
        {l.name + QStringLiteral(": row count (scroll bar)"),
         QStringLiteral("sqlcipher: count(*)"),
         [&db, l] { return timed(5, [&] { return MainListSource(db, MainList::whole(l.kind)).pagerCount().ok(); }); },
         [=] { return cliMilliseconds(dbFile, key, {QStringLiteral("SELECT count(*) FROM %1").arg(l.table)}, 5); },
         {Goal::OursAtMost, 50, -1, QStringLiteral("≤ 50 ms")}});
    // With 1,000,000 rows, middle is 500,000 and last is 999,981, the first row of the final
    // 20-row page. With fewer than 20 rows, both clamp to 1.
    const qint64 middle = std::max<qint64>(1, count / 2);
    const qint64 last = std::max<qint64>(1, count - kPageRows + 1);
    const QStringList bestMiddle = bestPageSql(l, middle);
    // Timed once with a fresh source, so the figure includes everything a new list must do before
    // it can show the middle.
    bed.add({l.name + QStringLiteral(": first deep page (a new list, the middle)"),
             QStringLiteral("sqlcipher: narrow key query + page by key"),
             [&db, l, middle] {
                 return timed(1,
                              [&] { return MainListSource(db, MainList::whole(l.kind)).page(middle, kPageRows).ok(); });
             },
             [=] { return cliMilliseconds(dbFile, key, bestMiddle); },
             {Goal::OursAtMost, 50, -1, QStringLiteral("≤ 50 ms")}});
    // Paging on from a position already looked up: the next page after the
    // middle, and the last page after the one before it.
    for (const auto& [what, from] :
         {std::pair{QStringLiteral("the next page after the middle"), middle},
          std::pair{QStringLiteral("the last page, after the one before it"), std::max<qint64>(1, last - kPageRows)}}) {
        const qint64 before = from;
        // After the middle, position is 500,000 + 20 = 500,020. For the last page, `from` is last
        // − 20 = 999,961 and position is capped at last, 999,981.
        const qint64 position = std::min(before + kPageRows, last);
        const QStringList best = bestPageSql(l, position);
        bed.add({l.name + QStringLiteral(": ") + what,
                 QStringLiteral("sqlcipher: narrow key query + page by key"),
                 [source, before, position] {
                     (void)source->page(before, kPageRows); // the page before, looked up once
                     return timed(20, [&] { return source->page(position, kPageRows).ok(); });
                 },
                 [=] { return cliMilliseconds(dbFile, key, best, 20); },
                 {Goal::TimesRowAtMost, 3.0, first, QStringLiteral("≤ 3× our page 1")}});
    }
}

// A counter click: the counter's list, its count for the scroll bar and its first page.
void addCounterClickRow(Bed& bed, const ListShape& l) {
    // Only the rentals list gets a counter-click row.
    if (l.kind != ListKind::Rentals)
        return;
    Database& db = bed.db;
    const QString dbFile = bed.dbFile, key = bed.key;
    // The reference counts the rentals with qf '未清' and hf '已还', then pages from the middle of
    // those rentals by the same narrow key query.
    bed.add({l.name + QStringLiteral(": counter click (还而未清), count and page at the middle"),
             QStringLiteral("sqlcipher: count by index + narrow key query + page"),
             [&db, l] {
                 return timed(1, [&] {
                     MainListSource s(db, MainList::counterList(l.kind, 5));
                     const Outcome<qint64> n = s.pagerCount();
                     // The page is read at half the count, at least 1. A failed count fails the
                     // run.
                     return n && s.page(std::max<qint64>(1, *n / 2), kPageRows).ok();
                 });
             },
             [=] {
                 return cliMilliseconds(
                     dbFile, key,
                     {QStringLiteral("SELECT count(*) FROM zjk WHERE qf='未清' AND hf='已还'"),
                      QStringLiteral("SELECT %1 FROM %2 WHERE zjk.id>=(SELECT id FROM zjk WHERE qf='未清' AND "
                                     "hf='已还' ORDER BY id LIMIT 1 OFFSET (SELECT count(*)/2 FROM zjk WHERE "
                                     "qf='未清' AND hf='已还'))%3 AND zjk.qf='未清' AND zjk.hf='已还' ORDER BY zjk.id "
                                     "LIMIT %4")
                          .arg(l.columns, l.from, andJoin(l))
                          .arg(kPageRows)});
             },
             {Goal::OursAtMost, 50, -1, QStringLiteral("≤ 50 ms")}});
}

// The search as the main window runs it, every step, until its first page is
// shown (or it is done): books go on listing every match behind it.
double windowSearch(Database& db, ListKind kind, int choice, const QString& text) {
    // Timed once. Each step asks only for the rows still missing from the first page. The loop
    // stops when the search says it is done or the page is full, and a failed step fails the run.
    return timed(1, [&] {
        MainListSource source(db, MainList::search(kind, choice, text));
        int shown = 0;
        for (;;) {
            Outcome<MainListSource::SearchStep> step = source.nextSearchStep(kPageRows - shown);
            if (!step)
                return false;
            shown += static_cast<int>(step->rows.size());
            if (step->done || shown >= kPageRows)
                return true;
        }
    });
}

void addSearchRows(Bed& bed, const ListShape& l) {
    Database& db = bed.db;
    const QString dbFile = bed.dbFile, key = bed.key;
    // The best form starts from the table searched: books by their titles,
    // then their rentals by the book-number index.
    const QString filter = l.kind == ListKind::Rentals
                               ? QStringLiteral("zjk.tsid IN (SELECT tsid FROM tsk WHERE sm LIKE '%%1%') AND tsk.sm "
                                                "LIKE '%%1%'")
                           : l.kind == ListKind::Books ? QStringLiteral("tsk.sm LIKE '%%1%'")
                                                       : QStringLiteral("hyk.hyxm LIKE '%%1%'");
    // A text that many generated titles or member names contain, used for the "matching many"
    // rows.
    const QString common = l.kind == ListKind::Members ? QStringLiteral("会员1") : QStringLiteral("书名1");
    for (const auto& [what, text] : {std::pair{QStringLiteral("matching nothing"), kNothing},
                                     std::pair{QStringLiteral("matching many"), common}}) {
        // The reference orders by the list's key and stops at one page.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 ORDER BY %5%6")
                                .arg(l.columns, l.from, filter.arg(text), andJoin(l), l.key,
                                     QStringLiteral(" LIMIT %1").arg(kPageRows));
        bed.add({l.name + QStringLiteral(": search ") + what + QStringLiteral(", as the window runs it, first page"),
                 QStringLiteral("sqlcipher: from the table searched"),
                 [&db, l, text = text] { return windowSearch(db, l.kind, l.searchChoice, text); },
                 [=] { return cliMilliseconds(dbFile, key, {sql}); },
                 {Goal::OursAtMost, 100, -1, QStringLiteral("≤ 100 ms")}});
    }
}

void addCounterRows(Bed& bed, const ListShape& l) {
    Database& db = bed.db;
    const QString dbFile = bed.dbFile, key = bed.key;
    // The new-book cutoff is computed once at setup, so both sides use the same date on every run.
    const QDate cutoff = newBookCutoff(bed.ctx);
    // The best form reads the counts kept with every write, and the ranking by its index.
    QStringList sql{QStringLiteral("SELECT name, n FROM kept_figure")};
    if (l.kind == ListKind::Books)
        sql << QStringLiteral("SELECT count(*) FROM tsk WHERE rkrq>'%1'").arg(cutoff.toString(Qt::ISODate))
            << QStringLiteral("SELECT id, sm FROM tsk ORDER BY bjcs DESC, id DESC LIMIT 10");
    else if (l.kind == ListKind::Members)
        sql << QStringLiteral("SELECT id, hyxm FROM hyk ORDER BY jsbs DESC, id DESC LIMIT 10");
    else
        sql << QStringLiteral("SELECT zjk.id, tsk.sm FROM zjk CROSS JOIN tsk WHERE zjk.tsid=tsk.tsid AND "
                              "zjk.hf='未还' ORDER BY zjk.jsrq, zjk.id LIMIT 10");
    bed.add({l.name + QStringLiteral(": status counters and ranking"),
             QStringLiteral("sqlcipher: kept counts + ranking"),
             [&db, l, cutoff] {
                 return timed(kShortRepeat, [&] { return StatusPanelQueries::figures(db, l.kind, cutoff).ok(); });
             },
             [=] { return cliMilliseconds(dbFile, key, sql, kShortRepeat); },
             {Goal::OursAtMost, 20, -1, QStringLiteral("≤ 20 ms")}});
}

QString loadMemberSql(const QString& member) {
    return QStringLiteral("SELECT zjk.id,zjk.tsid,tsk.sm,zjk.jsrq,zjk.rzj,zjk.bsyj,zjk.xjs,zjk.hf,zjk.zjts,zjk.hjzj,"
                          "(SELECT COUNT(*) FROM zjk AS d WHERE d.hyid=zjk.hyid AND d.jsrq IS zjk.jsrq AND d.xjs IS "
                          "zjk.xjs) FROM zjk INDEXED BY zjk_hyid CROSS JOIN tsk WHERE zjk.hyid=%1 AND zjk.qf='未清' "
                          "AND zjk.tsid=tsk.tsid ORDER BY zjk.hf,zjk.jsrq,zjk.xjs DESC,zjk.id")
        .arg(quoted(member));
}

// The member with the most books out, or a typical one (the median of those with any).
QString pickMember(Database& db, bool heavy, qint64& outstanding) {
    // The heavy case takes the member with the most uncleared rentals. The typical case sorts
    // members by that count and skips half of them, which gives the median member.
    Statement st = db.prepare(heavy ? QStringLiteral("SELECT hyid, count(*) AS n FROM zjk WHERE qf='未清' GROUP BY "
                                                     "hyid ORDER BY n DESC LIMIT 1")
                                    : QStringLiteral("SELECT hyid, count(*) AS n FROM zjk WHERE qf='未清' GROUP BY "
                                                     "hyid ORDER BY n LIMIT 1 OFFSET (SELECT count(DISTINCT hyid)/2 "
                                                     "FROM zjk WHERE qf='未清')"));
    // With no uncleared rentals at all, this falls back to heavyMember() and leaves `outstanding`
    // at the caller's 0.
    if (!st.next())
        return heavyMember();
    outstanding = st.integer(1);
    return st.text(0);
}

void addDeskRows(Bed& bed) {
    const QString dbFile = bed.dbFile, key = bed.key;
    // One desk is shared by every desk row and every run.
    auto desk = std::make_shared<RentalDesk>(bed.ctx);
    for (const bool heavy : {false, true}) {
        qint64 outstanding = 0;
        const QString member = pickMember(bed.db, heavy, outstanding);
        const QString name = QStringLiteral("rental desk, %1 member (%2 outstanding)")
                                 .arg(heavy ? QStringLiteral("busiest") : QStringLiteral("typical"))
                                 .arg(outstanding);
        const QString sql = loadMemberSql(member);
        bed.add({name + QStringLiteral(": load member"),
                 QStringLiteral("sqlcipher: one query by the member's index"),
                 [desk, member, heavy] {
                     // The busiest member repeats 20 times per measurement and the typical one
                     // kShortRepeat times, the same counts as the reference; the goals are 50 ms
                     // and 10 ms.
                     return timed(heavy ? 20 : kShortRepeat, [&] { return desk->loadMember(member).ok(); });
                 },
                 [=] { return cliMilliseconds(dbFile, key, {sql}, heavy ? 20 : kShortRepeat); },
                 {Goal::OursAtMost, heavy ? 50.0 : 10.0, -1,
                  heavy ? QStringLiteral("≤ 50 ms") : QStringLiteral("≤ 10 ms")}});
        if (!heavy)
            continue;
        // The member is loaded untimed at setup to get the rows to tick. If the load fails, the
        // totals and settle rows for that member are left out.
        const Outcome<LoadedMember> loaded = desk->loadMember(member);
        if (!loaded)
            continue;
        // Every loaded rental is ticked, so totals and settling cover all of them.
        QSet<qint64> ticked;
        for (const RentalRow& row : loaded->rentals)
            ticked.insert(row.id);
        const QList<RentalRow> rows = loaded->rentals;
        const QString memberType = loaded->member.type;
        bed.add({name + QStringLiteral(": totals of all ticked"),
                 QStringLiteral("—"),
                 [desk, rows, ticked, memberType] {
                     // The totals row has no reference, so only its own 100 ms goal is judged.
                     return timed(20, [&] { return !desk->totals(rows, ticked, memberType).empty(); });
                 },
                 {},
                 {Goal::OursAtMost, 100, -1, QStringLiteral("≤ 100 ms")}});
        // The reference's settle statements copy what settling in cash does. Rentals already
        // returned are only cleared. Rentals still out are returned today with the row's charge
        // and days, then cleared, and their book is marked back in stock. BEGIN…ROLLBACK leaves
        // the shop unchanged.
        QStringList settleSql{QStringLiteral("BEGIN")};
        // Today's date comes from the application's clock and is fixed when the row is set up.
        const QString today = bed.ctx.clock().today().toString(Qt::ISODate);
        for (const RentalRow& row : rows) {
            if (row.returned) {
                settleSql << QStringLiteral("UPDATE zjk SET qf='已清', bsyj=0 WHERE id=%1 AND hf='已还' AND qf='未清'")
                                 .arg(row.id);
            } else {
                settleSql << QStringLiteral("UPDATE zjk SET hf='已还', hsrq='%1', hjzj=%2, zjts=%3, qf='已清', bsyj=0 "
                                            "WHERE id=%4 AND hf='未还' AND qf='未清'")
                                 .arg(today)
                                 .arg(row.charge.twoDecimals())
                                 .arg(row.days)
                                 .arg(row.id)
                          << QStringLiteral("UPDATE tsk SET cjh='在库' WHERE tsid=%1").arg(quoted(row.book));
            }
        }
        settleSql << QStringLiteral("ROLLBACK");
        AppContext& ctx = bed.ctx;
        bed.add({name + QStringLiteral(": settle all in cash"),
                 QStringLiteral("sqlcipher: the same updates, one transaction"),
                 [&ctx, desk, member, rows, ticked] {
                     // Rolled back afterwards, so every run settles the same rentals.
                     Transaction keep(ctx.db());
                     // Only the settle call is timed. The rollback that follows is outside the
                     // timed span.
                     const double ms = timed(1, [&] {
                         return desk->settle({member, rows, ticked, PaymentMode::Cash}).ok();
                     });
                     keep.rollback();
                     return ms;
                 },
                 [=] { return cliMilliseconds(dbFile, key, settleSql); },
                 {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
    }
}

void addStatisticsRow(Bed& bed) {
    AppContext& ctx = bed.ctx;
    const QString dbFile = bed.dbFile, key = bed.key;
    // The reference reads the balance, scaled to an integer, plus three kept sums.
    bed.add({QStringLiteral("statistics (the four sums)"),
             QStringLiteral("sqlcipher: the balance + the kept sums"),
             [&ctx] { return timed(kShortRepeat, [&] { return ProfitStatistics(ctx).compute().ok(); }); },
             [=] {
                 return cliMilliseconds(dbFile, key,
                                        {QStringLiteral("SELECT CAST(round(ye*10000) AS INTEGER) FROM kbt WHERE id=1"),
                                         QStringLiteral("SELECT n FROM kept_figure WHERE name IN ('zjk.hjzj.qf=已清', "
                                                        "'zjk.bsyj', 'hyk.zfje')")},
                                        kShortRepeat);
             },
             {Goal::OursAtMost, 20, -1, QStringLiteral("≤ 20 ms")}});
}

void addClearingRow(Bed& bed) {
    const QString folder = bed.folder, key = bed.key;
    // A pointer to `bed` lets the lambdas call tmp() when they run. `bed` lives in run() until
    // every row has run.
    const Bed* b = &bed;
    // Like for like: the command line reaches the same end state (the settled
    // rentals archived and removed, the clearing logged, the balance booked).
    bed.add({QStringLiteral("ledger clearing (archive included), on a copy"),
             QStringLiteral("sqlcipher: the same end state, one transaction"),
             [=] {
                 // Each run clears a fresh copy of the shop, so every run archives the same
                 // rentals. The copy is made before and removed after the timed call.
                 const QString copy = b->tmp(QStringLiteral("clearing"));
                 if (!copyShop(folder, copy))
                     return -1.0;
                 AppContext other(copy);
                 if (!other.openDatabase())
                     return -1.0;
                 // The copy's context gets the same operator name that the reference's clearing
                 // row writes.
                 other.setOperatorName(QStringLiteral("书店老板"));
                 const double ms = timed(1, [&] { return LedgerClearing(other).clear().ok(); });
                 other.closeDatabase();
                 QDir(copy).removeRecursively();
                 return ms;
             },
             [=] {
                 const QString copy = b->tmp(QStringLiteral("clearing-ref"));
                 if (!copyShop(folder, copy))
                     return -1.0;
                 // Inside one transaction on its own copy, the reference logs the clearing,
                 // archives the settled rentals, books the amount into the balance and deletes the
                 // rentals. last_insert_rowid() gives each archived row the new clearing's id.
                 const double ms = cliMilliseconds(
                     QDir(copy).filePath(QStringLiteral("kbt.db")), key,
                     {QStringLiteral("BEGIN"),
                      QStringLiteral("INSERT INTO ledger_clearing (cleared_at, operator, amount, rentals) SELECT "
                                     "datetime('now'), '书店老板', sum(hjzj), count(*) FROM zjk WHERE qf='已清'"),
                      QStringLiteral("INSERT INTO zjk_archive SELECT *, last_insert_rowid() FROM zjk WHERE qf='已清'"),
                      QStringLiteral("UPDATE kbt SET ye=ye+(SELECT amount FROM ledger_clearing ORDER BY id DESC "
                                     "LIMIT 1) WHERE id=1"),
                      QStringLiteral("DELETE FROM zjk WHERE qf='已清'"), QStringLiteral("COMMIT")});
                 QDir(copy).removeRecursively();
                 return ms;
             },
             {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
}

void addBackupRows(Bed& bed) {
    AppContext& ctx = bed.ctx;
    const QString dbFile = bed.dbFile, key = bed.key, folder = bed.folder;
    const Bed* b = &bed;
    // The archive path shared by the backup row and the restore rows.
    const QString archive = bed.tmp(QStringLiteral("shop.bf"));
    // Removes any earlier archive so each backup writes a new file. The archive is left in place
    // afterwards for the restore rows.
    const auto backupOnce = [&ctx, archive] {
        QFile::remove(archive);
        return timed(1, [&] { return BackupService(ctx).backup(archive).ok(); });
    };
    // Builds a reference lambda for a given zip level. -j stores kbt.db without its folder path,
    // and the zip file is removed before and after each run.
    const auto zipWith = [=](const QString& level) {
        return [=] {
            const QString zipFile = b->tmp(QStringLiteral("ref.zip"));
            QFile::remove(zipFile);
            const double ms = processMilliseconds(QStringLiteral("zip"),
                                                  {QStringLiteral("-q"), level, QStringLiteral("-j"), zipFile, dbFile});
            QFile::remove(zipFile);
            return ms;
        };
    };
    bed.add({QStringLiteral("backup"),
             QStringLiteral("zip -0"),
             backupOnce,
             zipWith(QStringLiteral("-0")),
             {Goal::RatioAtMost, 1.2, -1, QStringLiteral("≤ 1.2× reference")}});
    bed.add({QStringLiteral("restore, on a copy (safety copy, check, recount)"),
             QStringLiteral("unzip + one integrity_check of the file"),
             [=] {
                 // The restore can run before any backup (for instance when rows are filtered), so
                 // it makes the archive first if it is missing. That backup is untimed.
                 if (!QFile::exists(archive))
                     backupOnce();
                 const QString copy = b->tmp(QStringLiteral("restore"));
                 if (!copyShop(folder, copy))
                     return -1.0;
                 AppContext other(copy);
                 if (!other.openDatabase())
                     return -1.0;
                 const double ms = timed(1, [&] { return BackupService(other).restore(archive).ok(); });
                 other.closeDatabase();
                 QDir(copy).removeRecursively();
                 return ms;
             },
             [=] {
                 if (!QFile::exists(archive))
                     backupOnce();
                 const QString target = b->tmp(QStringLiteral("unzipped"));
                 QDir(target).removeRecursively();
                 // -o overwrites without asking, into a target folder emptied first.
                 const double unzip =
                     processMilliseconds(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive,
                                                                   QStringLiteral("-d"), target});
                 const double check = cliMilliseconds(QDir(target).filePath(QStringLiteral("kbt.db")), key,
                                                      {QStringLiteral("PRAGMA integrity_check")});
                 QDir(target).removeRecursively();
                 // The reference's figure is the sum of the unzip and the integrity check; either
                 // one failing returns -1.
                 return unzip < 0 || check < 0 ? -1 : unzip + check;
             },
             {Goal::RatioAtMost, 3.0, -1, QStringLiteral("≤ 3× reference")}});
}

void addCompactionRow(Bed& bed) {
    const QString dbFile = bed.dbFile, key = bed.key, folder = bed.folder;
    const Bed* b = &bed;
    bed.add({QStringLiteral("compaction, on a copy"),
             QStringLiteral("sqlcipher_export into a new file"),
             [=] {
                 const QString copy = b->tmp(QStringLiteral("compact"));
                 if (!copyShop(folder, copy))
                     return -1.0;
                 AppContext other(copy);
                 if (!other.openDatabase())
                     return -1.0;
                 const double ms = timed(1, [&] { return BackupService(other).compact(); });
                 other.closeDatabase();
                 QDir(copy).removeRecursively();
                 return ms;
             },
             [=] {
                 // The reference exports the shop into a new file encrypted with the same key,
                 // through ATTACH … KEY and sqlcipher_export. The new file is removed before and
                 // after.
                 const QString target = b->tmp(QStringLiteral("exported.db"));
                 QFile::remove(target);
                 const double ms = cliMilliseconds(
                     dbFile, key,
                     {QStringLiteral("ATTACH DATABASE %1 AS fresh KEY %2").arg(quoted(target), quoted(key)),
                      QStringLiteral("SELECT sqlcipher_export('fresh')"), QStringLiteral("DETACH DATABASE fresh")});
                 QFile::remove(target);
                 return ms;
             },
             {Goal::RatioAtMost, 1.2, -1, QStringLiteral("≤ 1.2× reference")}});
}

} // namespace

int Bench::run(const RunOptions& options) {
    // The folder is made absolute before the context opens it.
    const QString folder = QDir(options.folder).absolutePath();
    AppContext ctx(folder);
    if (Outcome<> s = ctx.openDatabase(); !s) {
        err() << "cannot open the shop in " << folder << ": " << s.diagnostic() << "\n";
        return 1;
    }
    ctx.setOperatorName(QStringLiteral("书店老板"));
    // The scratch folder is removed when run() returns, after every row has run and the report has
    // been written.
    QTemporaryDir scratch;
    std::vector<Pair> pairs;
    Bed bed{ctx,
            ctx.db(),
            folder,
            ctx.databasePath(),
            ctx.databaseKey(),
            scratch.path(),
            QCoreApplication::applicationDirPath(),
            pairs};

    // The shop's sizes head the output and the report. MiB is integer division, so a 1.9 MiB file
    // shows as 1.
    const QString shopLine = QStringLiteral("%1 book copies, %2 members, %3 rentals; kbt.db %4 MiB")
                                 .arg(scalar(bed.db, QStringLiteral("SELECT count(*) FROM tsk")))
                                 .arg(scalar(bed.db, QStringLiteral("SELECT count(*) FROM hyk")))
                                 .arg(scalar(bed.db, QStringLiteral("SELECT count(*) FROM zjk")))
                                 .arg(QFileInfo(bed.dbFile).size() / (qint64(1024) * 1024));
    out() << shopLine << "\n";
    out().flush();

    // Rows are added in this order, which is also the table's order. TimesRowAtMost goals store
    // indexes that depend on it.
    for (const ListShape& l : listShapes()) {
        addPageRows(bed, l);
        addCounterClickRow(bed, l);
        addSearchRows(bed, l);
        addCounterRows(bed, l);
    }
    addDeskRows(bed);
    addStatisticsRow(bed);
    addClearingRow(bed);
    addBackupRows(bed);
    addCompactionRow(bed);
    addImportRow(bed);
    // Start rows are skipped with noStart. If addStartRows cannot make the empty shop, the bench
    // exits with 1 before anything runs.
    if (!options.noStart && !addStartRows(bed, !options.noCold))
        return 1;

    if (!options.only.isEmpty()) {
        // A kept row measured against a row left out loses that goal.
        std::vector<Pair> kept;
        // keptAt maps each original row index to its index among the kept rows, or -1 when the row
        // is dropped.
        std::vector<int> keptAt(pairs.size(), -1);
        // Several texts separated by '|': a row that contains any of them.
        const QStringList wanted = options.only.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        const auto isWanted = [&wanted](const QString& operation) {
            return std::any_of(wanted.cbegin(), wanted.cend(),
                               [&operation](const QString& w) { return operation.contains(w); });
        };
        for (size_t i = 0; i < pairs.size(); ++i)
            if (isWanted(pairs[i].operation)) {
                keptAt[i] = static_cast<int>(kept.size());
                kept.push_back(pairs[i]);
            }
        // Points each yardstick at its kept index. For example, if rows 2 and 5 are kept and row 5
        // measures against row 2, row 5's goal now points at 0. A yardstick that was dropped
        // clears the goal.
        for (Pair& p : kept)
            if (p.goal.kind == Goal::TimesRowAtMost && (p.goal.row = keptAt[p.goal.row]) < 0)
                p.goal = Goal{};
        pairs = std::move(kept);
    }
    // Every row runs only now, after all of them are added. A failed run still lets the table and
    // report be produced.
    const bool ran = runPairs(pairs, options.runs);
    int held = 0, missed = 0;
    const QString table = tableOf(pairs, held, missed);
    out() << "\n" << table << "\n" << held << " goals hold, " << missed << " do not\n";
    out().flush();
    // The report is written only when a path was given. Failing to write it exits with 1 even when
    // every run succeeded.
    if (!options.writeTo.isEmpty() &&
        !writeReport(options.writeTo, shopLine, options.runs, options.note, table, held, missed)) {
        err() << "cannot write " << options.writeTo << "\n";
        return 1;
    }
    // Exit status 1 when any run failed, 0 otherwise.
    return ran ? 0 : 1;
}
