// Times the store's lookups on a generated shop (default one million rentals).
// Usage: bookshop-bench-store [rentals] [folder]. Not a test: nothing here asserts a time.
#include "reports/LedgerClearing.h"
#include "reports/ProfitStatistics.h"
#include "store/AppContext.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QTextStream out(stdout);

// Calls fn repeats times with the call index, keeps only the last result and prints the mean time
// per call in microseconds. For example, 200 calls taking 4,000,000 ns in all print 20.0.
template <typename Fn> void timeIt(const char* what, int repeats, Fn&& fn) {
    QElapsedTimer t;
    t.start();
    qint64 result = 0;
    for (int i = 0; i < repeats; ++i)
        result = fn(i);
    out << QStringLiteral("%1: %2 us per call (result %3)\n")
               .arg(QString::fromUtf8(what))
               .arg(double(t.nsecsElapsed()) / 1000.0 / repeats, 0, 'f', 1)
               .arg(result);
    out.flush();
}

// Binds arg as the first parameter unless it is a null QString, which is why the queries without a
// placeholder pass QString(). Gives column 0 of the first row, or -1 when there is no row.
qint64 scalar(Database& db, const QString& sql, const QString& arg) {
    Statement st = db.prepare(sql);
    if (!arg.isNull())
        st.bind(1, arg);
    return st.next() ? st.integer(0) : -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A rentals argument that toInt cannot read gives 0, which still leaves one book and one
    // member below.
    const int rentals = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1'000'000;
    QTemporaryDir tmp;
    // Without a folder argument, the shop lives in a temporary directory removed at exit, so it is
    // generated afresh each run. A given folder keeps its shop for later runs.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    QDir().mkpath(folder);
    AppContext ctx(folder);
    // One book per 20 rentals and one member per 100, with at least one of each. For example,
    // 1,000,000 rentals give 50,000 books and 10,000 members.
    const int books = std::max(1, rentals / 20);
    const int members = std::max(1, rentals / 100);
    // Generation happens only when the database file is missing; an existing shop is opened as it
    // is.
    if (!QFile::exists(ctx.databasePath())) {
        if (!Schema::createDelivered(ctx.databasePath(), ctx.databaseKey()) || !ctx.openDatabase())
            return 1;
        QElapsedTimer t;
        t.start();
        // All three tables are filled inside one transaction, committed once after the last
        // rental.
        Transaction tx(ctx.db());
        Statement book = ctx.db().prepare(
            QStringLiteral("INSERT INTO tsk (tsid, sm, smpy, rkrq, lx, zj, dj, cjh, bjcs) VALUES (?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < books; ++i) {
            book.reset();
            // Book numbers are the index zero-padded to six digits plus `-1`; for example, 42
            // gives 000042-1, the same form the rentals and lookups build. Every tenth book gets
            // the first status value, and the last field cycles from 0 to 49.
            book.bindAll(QStringLiteral("%1-1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i),
                         QStringLiteral("S%1").arg(i), QDate(2020, 1, 1).addDays(i % 2000), QStringLiteral("武侠类"),
                         0.5, 20.0, QString::fromUtf8(i % 10 == 0 ? "出借" : "在库"), i % 50);
            book.exec();
        }
        Statement member = ctx.db().prepare(
            QStringLiteral("INSERT INTO hyk (hyid, hyxm, xmpy, hylx, zfje, djrq) VALUES (?,?,?,?,?,?)"));
        for (int i = 0; i < members; ++i) {
            member.reset();
            member.bindAll(QStringLiteral("M%1").arg(i), QStringLiteral("会员%1").arg(i), QStringLiteral("HY%1").arg(i),
                           QStringLiteral("初级会员"), 100.0, QDate(2020, 1, 1));
            member.exec();
        }
        Statement rental = ctx.db().prepare(QStringLiteral(
            "INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs, hf, qf, hsrq) VALUES (?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < rentals; ++i) {
            // One rental in 100 is open and gets the first value of each status pair. Rental i
            // names member `i % members` and book `i % books`, and its second date is four days
            // after its first.
            const bool open = i % 100 == 0;
            rental.reset();
            rental.bindAll(QStringLiteral("M%1").arg(i % members),
                           QStringLiteral("%1-1").arg(i % books, 6, 10, QLatin1Char('0')), 0.5,
                           QDate(2020, 1, 1).addDays(i % 2500), 5.0, QStringLiteral("旧"),
                           QString::fromUtf8(open ? "未还" : "已还"), QString::fromUtf8(open ? "未清" : "已清"),
                           QDate(2020, 1, 5).addDays(i % 2500));
            rental.exec();
        }
        tx.commit();
        out << "generated " << books << " books, " << members << " members, " << rentals << " rentals in "
            << t.elapsed() << " ms\n";
    } else if (!ctx.openDatabase()) {
        return 1;
    }

    // Each call closes and reopens the database, returning 1 when the open succeeds.
    timeIt("open the database", 5, [&](int) {
        ctx.closeDatabase();
        return qint64(ctx.openDatabase().ok());
    });
    timeIt("member's unsettled rentals", 200, [&](int i) {
        return scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM zjk WHERE hyid=? AND qf='未清'"),
                      QStringLiteral("M%1").arg(i % members));
    });
    timeIt("rentals naming a member (delete check)", 200, [&](int i) {
        return scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM zjk WHERE hyid=?"),
                      QStringLiteral("m%1").arg(i % members));
    });
    // LIMIT 1 stops at the first matching row; a result of -1 means nothing matched.
    timeIt("first overdue rental (login check)", 50, [&](int) {
        return scalar(ctx.db(),
                      QStringLiteral("SELECT zjk.id FROM zjk, hyk, tsk WHERE zjk.hyid=hyk.hyid AND zjk.tsid=tsk.tsid "
                                     "AND hf='未还' AND zjk.jsrq < ? LIMIT 1"),
                      QStringLiteral("2026-01-01"));
    });
    timeIt("book by number", 500, [&](int i) {
        return scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM tsk WHERE tsid=?"),
                      QStringLiteral("%1-1").arg(i % books, 6, 10, QLatin1Char('0')));
    });
    timeIt("stock counters", 20, [&](int) {
        return scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM tsk WHERE cjh='出借'"), QString());
    });
    // OFFSET 9 after the descending sort gives the id of the tenth-ranked book.
    timeIt("book ranking top 10", 20, [&](int) {
        return scalar(ctx.db(), QStringLiteral("SELECT id FROM tsk ORDER BY bjcs DESC LIMIT 1 OFFSET 9"), QString());
    });
    timeIt("profit statistics", 5, [&](int) {
        const Outcome<ProfitFigures> figures = ProfitStatistics(ctx).compute();
        return figures ? figures->totalFen() : -1;
    });
    // Last: it takes every settled rental out of the shop (into the archive).
    ctx.setOperatorName(QStringLiteral("书店老板"));
    // Run only once, since afterwards the settled rentals are gone and a second call would time
    // different work.
    timeIt("ledger clearing", 1, [&](int) {
        const Outcome<ClearingResult> cleared = LedgerClearing(ctx).clear();
        return cleared ? cleared->rentals : -1;
    });
    return 0;
}
