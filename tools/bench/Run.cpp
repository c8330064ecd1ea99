// Times the program's own operations on a program folder, each paired in the
// same run with a reference doing the same work by the shortest route (the
// sqlcipher command line, zip, unzip, cp, an empty Qt program), A and B
// alternating, and prints the medians as a table.
#include "Bench.h"

#include "reports/LedgerClearing.h"
#include "reports/MainLists.h"
#include "reports/ProfitStatistics.h"
#include "reports/StatusFigures.h"
#include "rental/RentalDesk.h"
#include "store/AppContext.h"
#include "store/BackupService.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>

#include <time.h>

namespace {

using Bench::err;
using Bench::out;

constexpr int kPageRows = 20;
const QString kNothing = QStringLiteral("没有这样的记录");

// What a row's goal compares.
struct Goal {
    enum Kind { None, RatioAtMost, OursAtMost, TimesRowAtMost } kind = None;
    double limit = 0;
    int row = -1; // TimesRowAtMost: the row whose own figure is the yardstick
    QString text;
};

struct Pair {
    QString operation;
    QString reference;
    std::function<double()> ours; // milliseconds (or KiB), negative on failure
    std::function<double()> ref;  // empty when there is no reference
    Goal goal;
    QString unit = QStringLiteral("ms");
    std::vector<double> oursRuns{};
    std::vector<double> refRuns{};
    double oursMedian = -1, refMedian = -1;
};

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds per call. As on the command line's side, a call shorter than
// 10 ms is timed by the processor time it took, not the wall clock, so that
// neither side is charged for waiting on a busy machine.
template <typename Fn>
double timed(int repeat, Fn&& fn) {
    QElapsedTimer t;
    const double cpuStart = processCpuMs();
    t.start();
    for (int i = 0; i < repeat; ++i)
        if (!fn())
            return -1;
    const double wall = static_cast<double>(t.nsecsElapsed()) / 1e6 / repeat;
    return wall >= 10 ? wall : (processCpuMs() - cpuStart) / repeat;
}

QString quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

qint64 scalar(Database& db, const QString& sql) {
    Statement st = db.prepare(sql);
    return st.next() ? st.integer(0) : -1;
}

bool copyShop(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to) || !QDir().mkpath(QDir(to).filePath(QStringLiteral("备份"))))
        return false;
    if (!QFile::copy(QDir(from).filePath(QStringLiteral("kbt.db")), QDir(to).filePath(QStringLiteral("kbt.db"))))
        return false;
    const QString ini = QDir(from).filePath(QStringLiteral("配置.ini"));
    return !QFile::exists(ini) || QFile::copy(ini, QDir(to).filePath(QStringLiteral("配置.ini")));
}

// Runs a program to its login window (BOOKSHOP_EXIT_AT_LOGIN=1 ends it there)
// and gives its wall time and the peak memory it reports.
struct Start {
    double ms = -1;
    double peakKib = -1;
};
Start startToLogin(const QString& program, const QStringList& args) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BOOKSHOP_EXIT_AT_LOGIN"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    child.start(program, args);
    if (!child.waitForStarted(10000) || !child.waitForFinished(60000))
        return {};
    Start s;
    s.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("peak-kib "))
            s.peakKib = line.mid(9).trimmed().toDouble();
    if (child.exitCode() != 0 || s.peakKib < 0)
        return {};
    return s;
}

QString number(double v) {
    if (v < 0)
        return QStringLiteral("failed");
    return QString::number(v, 'f', v < 10 ? 2 : v < 1000 ? 1 : 0);
}

QString machineLine() {
    QProcess lscpu;
    lscpu.start(QStringLiteral("lscpu"), {});
    QString model, cpus;
    if (lscpu.waitForFinished(10000)) {
        for (const QString& line : QString::fromUtf8(lscpu.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Model name:")))
                model = line.section(QLatin1Char(':'), 1).trimmed();
            else if (line.startsWith(QLatin1String("CPU(s):")))
                cpus = line.section(QLatin1Char(':'), 1).trimmed();
        }
    }
    return QStringLiteral("%1, %2 cores, %3").arg(model.isEmpty() ? QStringLiteral("unknown CPU") : model, cpus,
                                                 QSysInfo::prettyProductName());
}

} // namespace

int Bench::run(const RunOptions& options) {
    const QString folder = QDir(options.folder).absolutePath();
    AppContext ctx(folder);
    if (Status s = ctx.openDatabase(); !s) {
        err() << "cannot open the shop in " << folder << ": " << s.error() << "\n";
        return 1;
    }
    ctx.setOperatorName(QStringLiteral("书店老板"));
    Database& db = ctx.db();
    const QString dbFile = ctx.databasePath();
    const QString key = ctx.databaseKey();
    QTemporaryDir scratch;
    const auto tmp = [&](const QString& name) { return QDir(scratch.path()).filePath(name); };
    const QString binDir = QCoreApplication::applicationDirPath();

    const qint64 books = scalar(db, QStringLiteral("SELECT count(*) FROM tsk"));
    const qint64 members = scalar(db, QStringLiteral("SELECT count(*) FROM hyk"));
    const qint64 rentals = scalar(db, QStringLiteral("SELECT count(*) FROM zjk"));
    const qint64 fileMiB = QFileInfo(dbFile).size() / (1024 * 1024);
    const QString shopLine = QStringLiteral("%1 book copies, %2 members, %3 rentals; kbt.db %4 MiB")
                                 .arg(books)
                                 .arg(members)
                                 .arg(rentals)
                                 .arg(fileMiB);
    out() << shopLine << "\n";
    out().flush();

    std::vector<Pair> pairs;
    const auto add = [&](Pair p) {
        pairs.push_back(std::move(p));
        return static_cast<int>(pairs.size()) - 1;
    };

    // ---- The three lists: pages at the first, middle and last positions.
    struct ListSql {
        ListKind kind;
        QString name;
        QString columns, from, join, order, key;
        int searchChoice;
        QString searchColumn;
    };
    const QString rentalJoin = QStringLiteral("zjk.tsid=tsk.tsid AND hyk.hyid=zjk.hyid");
    const QList<ListSql> lists = {
        {ListKind::Books, QStringLiteral("books"),
         QStringLiteral("tsk.id,tsk.tsid,tsk.sm,tsk.smpy,tsk.rkrq,tsk.bb,tsk.lx,tsk.zj,tsk.dj,tsk.bjcs,tsk.zz,tsk.wz,"
                        "tsk.bz,tsk.cjh"),
         QStringLiteral("tsk"), QString(), QStringLiteral("tsk.tsid,tsk.id"), QStringLiteral("tsk.tsid"), 3,
         QStringLiteral("tsk.sm")},
        {ListKind::Members, QStringLiteral("members"),
         QStringLiteral("hyk.id,hyk.hyid,hyk.hyxm,hyk.xmpy,hyk.hyxb,hyk.hylx,hyk.zfje,hyk.jsbs,hyk.djrq,hyk.lxhm,"
                        "hyk.yxzj,hyk.lxdz"),
         QStringLiteral("hyk"), QString(), QStringLiteral("hyk.id"), QStringLiteral("hyk.id"), 13,
         QStringLiteral("hyk.hyxm")},
        {ListKind::Rentals, QStringLiteral("rentals"),
         QStringLiteral("zjk.hyid,hyk.hyxm,hyk.hylx,zjk.tsid,tsk.sm,zjk.jsrq,zjk.hsrq,zjk.zjts,zjk.rzj,zjk.hjzj,"
                        "zjk.bsyj,zjk.hf,zjk.qf"),
         QStringLiteral("zjk CROSS JOIN tsk CROSS JOIN hyk"), rentalJoin, QStringLiteral("zjk.id"),
         QStringLiteral("zjk.id"), 24, QStringLiteral("tsk.sm")},
    };
    for (const ListSql& l : lists) {
        auto source = std::make_shared<MainListSource>(db, MainList::whole(l.kind));
        const Outcome<qint64> counted = source->pagerCount();
        const qint64 count = counted ? *counted : 0;
        if (count < kPageRows) {
            err() << "the " << l.name << " list is too short to page\n";
            return 1;
        }
        const qint64 table = count;
        const QString whereJoin = l.join.isEmpty() ? QString() : QStringLiteral(" WHERE ") + l.join;
        const QString andJoin = l.join.isEmpty() ? QString() : QStringLiteral(" AND ") + l.join;
        const QString select = QStringLiteral("SELECT %1 FROM %2").arg(l.columns, l.from);
        const auto keyAt = [&](qint64 position) {
            Statement st = db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1 OFFSET ?")
                                          .arg(l.key, l.from, whereJoin, l.order));
            st.bind(1, position - 1);
            return st.next() ? st.text(0) : QString();
        };
        // The best form: straight to the page's first key by index.
        const auto bestPage = [&, select](qint64 position) {
            const QString k = keyAt(position);
            const QString cond = l.kind == ListKind::Books ? QStringLiteral("%1>=%2").arg(l.key, quoted(k))
                                                            : QStringLiteral("%1>=%2").arg(l.key, k);
            return QStringLiteral("%1 WHERE %2%3 ORDER BY %4 LIMIT %5").arg(select, cond, andJoin, l.order).arg(kPageRows);
        };
        const auto walk = [&, select](qint64 position) {
            return QStringLiteral("%1%2 ORDER BY %3 LIMIT %4 OFFSET %5")
                .arg(select, whereJoin, l.order)
                .arg(kPageRows)
                .arg(position - 1);
        };
        const QString firstSql =
            QStringLiteral("%1%2 ORDER BY %3 LIMIT %4").arg(select, whereJoin, l.order).arg(kPageRows);
        const qint64 middle = table / 2;
        const qint64 last = table - kPageRows + 1;
        const QString walkMiddle = walk(middle);
        const QString walkLast = walk(last);

        const int first = add({l.name + QStringLiteral(": page 1"), QStringLiteral("sqlcipher: first page"),
                               [source] { return timed(20, [&] { return source->page(1, kPageRows).ok(); }); },
                               [=] { return cliMilliseconds(dbFile, key, {firstSql}, 20); },
                               {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
        add({l.name + QStringLiteral(": a new list and its page 1"), QStringLiteral("sqlcipher: first page"),
             [&db, l] {
                 return timed(20, [&] {
                     MainListSource s(db, MainList::whole(l.kind));
                     return s.page(1, kPageRows).ok();
                 });
             },
             [=] { return cliMilliseconds(dbFile, key, {firstSql}, 20); },
             {}});
        add({l.name + QStringLiteral(": row count (scroll bar)"), QStringLiteral("sqlcipher: count(*)"),
             [&db, l] {
                 return timed(5, [&] {
                     MainListSource s(db, MainList::whole(l.kind));
                     return s.pagerCount().ok();
                 });
             },
             [=] { return cliMilliseconds(dbFile, key, {QStringLiteral("SELECT count(*) FROM %1").arg(l.from.section(' ', 0, 0))}, 5); },
             {Goal::OursAtMost, 100, -1, QStringLiteral("≤ 100 ms")}});
        add({l.name + QStringLiteral(": first deep page (maps the keys)"),
             QStringLiteral("the walk: OFFSET to the middle"),
             [&db, l, middle] {
                 return timed(1, [&] {
                     MainListSource s(db, MainList::whole(l.kind));
                     return s.page(middle, kPageRows).ok();
                 });
             },
             [=] { return cliMilliseconds(dbFile, key, {walkMiddle}); },
             {Goal::RatioAtMost, 1.0, -1, QStringLiteral("< the walk")}});
        for (const auto& [where, position] : {std::pair{QStringLiteral("middle"), middle}, std::pair{QStringLiteral("last"), last}}) {
            const QString best = bestPage(position);
            add({l.name + QStringLiteral(": page at the ") + where, QStringLiteral("sqlcipher: page by key"),
                 [source, position] {
                     (void)source->page(position, kPageRows); // the key map, once per list command
                     return timed(20, [&] { return source->page(position, kPageRows).ok(); });
                 },
                 [=] { return cliMilliseconds(dbFile, key, {best}, 20); },
                 {Goal::TimesRowAtMost, 2.0, first, QStringLiteral("≤ 2× our page 1")}});
        }
        add({l.name + QStringLiteral(": page at the last, mapped"), QStringLiteral("the walk: OFFSET to the last"),
             [source, last] { return timed(5, [&] { return source->page(last, kPageRows).ok(); }); },
             [=] { return cliMilliseconds(dbFile, key, {walkLast}); },
             {Goal::RatioAtMost, 1.0, -1, QStringLiteral("< the walk")}});

        const QString likeSql = QStringLiteral("%1 WHERE %2 LIKE '%%3%'%4 ORDER BY %5 LIMIT %6")
                                    .arg(select, l.searchColumn, kNothing, andJoin, l.key)
                                    .arg(kPageRows);
        add({l.name + QStringLiteral(": search matching nothing"), QStringLiteral("sqlcipher: LIKE over the column"),
             [&db, l] {
                 return timed(1, [&] {
                     MainListSource s(db, MainList::search(l.kind, l.searchChoice, kNothing));
                     return s.page(1, kPageRows).ok();
                 });
             },
             [=] { return cliMilliseconds(dbFile, key, {likeSql}); },
             {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
        QStringList counts;
        if (l.kind == ListKind::Books) {
            for (const char* state : {"出借", "在库", "丢失"})
                counts << QStringLiteral("SELECT count(*) FROM tsk WHERE cjh='%1'").arg(QString::fromUtf8(state));
            counts << QStringLiteral("SELECT count(*) FROM tsk WHERE rkrq>'%1'")
                          .arg(newBookCutoff(ctx).toString(Qt::ISODate))
                   << QStringLiteral("SELECT id, sm FROM tsk ORDER BY bjcs DESC, id DESC LIMIT 10");
        } else if (l.kind == ListKind::Members) {
            counts << QStringLiteral("SELECT hylx, count(*) FROM hyk GROUP BY hylx")
                   << QStringLiteral("SELECT id, hyxm FROM hyk ORDER BY jsbs DESC, id DESC LIMIT 10");
        } else {
            counts << QStringLiteral("SELECT hf, count(*) FROM zjk GROUP BY hf")
                   << QStringLiteral("SELECT qf, count(*) FROM zjk GROUP BY qf")
                   << QStringLiteral("SELECT count(*) FROM zjk WHERE qf='未清' AND hf='已还'")
                   << QStringLiteral("SELECT zjk.id, tsk.sm FROM zjk CROSS JOIN tsk WHERE zjk.tsid=tsk.tsid AND "
                                     "zjk.hf='未还' ORDER BY zjk.jsrq, zjk.id LIMIT 10");
        }
        const QDate cutoff = newBookCutoff(ctx);
        add({l.name + QStringLiteral(": status counters and ranking"), QStringLiteral("sqlcipher: the counts"),
             [&db, l, cutoff] {
                 return timed(3, [&] { return StatusPanelQueries::figures(db, l.kind, cutoff).ok(); });
             },
             [=] { return cliMilliseconds(dbFile, key, counts, 3); },
             {Goal::OursAtMost, 100, -1, QStringLiteral("≤ 100 ms")}});
    }

    // ---- The rental desk with the member who has the most books out.
    Statement busiest = db.prepare(QStringLiteral(
        "SELECT hyid, count(*) AS n FROM zjk WHERE qf='未清' GROUP BY hyid ORDER BY n DESC LIMIT 1"));
    const QString member = busiest.next() ? busiest.text(0) : heavyMember();
    const qint64 outstanding = busiest.integer(1);
    busiest = Statement();
    RentalDesk desk(ctx);
    const Outcome<LoadedMember> loaded = desk.loadMember(member);
    if (!loaded) {
        err() << "cannot load member " << member << "\n";
        return 1;
    }
    QSet<qint64> ticked;
    for (const RentalRow& row : loaded->rentals)
        ticked.insert(row.id);
    const QString deskName = QStringLiteral("rental desk (%1 outstanding)").arg(outstanding);
    const QString m = quoted(member);
    add({deskName + QStringLiteral(": load member"), QStringLiteral("sqlcipher: its two queries"),
         [&desk, member] { return timed(3, [&] { return desk.loadMember(member).ok(); }); },
         [=] {
             return cliMilliseconds(
                 dbFile, key,
                 {QStringLiteral("SELECT xjs,jsrq,COUNT(*) FROM zjk WHERE hyid=%1 GROUP BY xjs,jsrq").arg(m),
                  QStringLiteral("SELECT zjk.id,zjk.tsid,tsk.sm,zjk.jsrq,zjk.rzj,zjk.bsyj,zjk.xjs,zjk.hf,zjk.zjts,zjk.hjzj "
                                 "FROM zjk CROSS JOIN tsk WHERE zjk.hyid=%1 AND zjk.qf='未清' AND zjk.tsid=tsk.tsid "
                                 "ORDER BY zjk.hf,zjk.jsrq,zjk.xjs DESC,zjk.id")
                      .arg(m)},
                 3);
         },
         {Goal::OursAtMost, 100, -1, QStringLiteral("≤ 100 ms")}});
    const QString memberType = loaded->member.type;
    const QList<RentalRow> rows = loaded->rentals;
    add({deskName + QStringLiteral(": totals of all ticked"), QStringLiteral("—"),
         [&desk, rows, ticked, memberType] {
             return timed(20, [&] { return !desk.totals(rows, ticked, memberType).empty(); });
         },
         {},
         {Goal::OursAtMost, 100, -1, QStringLiteral("≤ 100 ms")}});
    QStringList settleSql{QStringLiteral("BEGIN")};
    const QString today = ctx.clock().today().toString(Qt::ISODate);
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
    add({deskName + QStringLiteral(": settle all in cash"), QStringLiteral("sqlcipher: the same updates, one transaction"),
         [&ctx, &desk, member, rows, ticked] {
             // Inside a transaction of our own that is rolled back, so every
             // run settles the same rentals; the reference rolls back too.
             Transaction keep(ctx.db());
             const double ms = timed(1, [&] {
                 return desk.settle({member, rows, ticked, PaymentMode::Cash}).ok();
             });
             keep.rollback();
             return ms;
         },
         [=] { return cliMilliseconds(dbFile, key, settleSql); },
         {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});

    // ---- Statistics and ledger clearing.
    add({QStringLiteral("statistics"), QStringLiteral("sqlcipher: the four sums"),
         [&ctx] { return timed(3, [&] { return ProfitStatistics(ctx).compute().ok(); }); },
         [=] {
             return cliMilliseconds(
                 dbFile, key,
                 {QStringLiteral("SELECT CAST(round(ye*100) AS INTEGER) FROM kbt WHERE id=1"),
                  QStringLiteral("SELECT sum(CAST(round(hjzj*100) AS INTEGER)) FROM zjk WHERE qf='已清'"),
                  QStringLiteral("SELECT sum(CAST(round(bsyj*100) AS INTEGER)) FROM zjk"),
                  QStringLiteral("SELECT sum(CAST(round(zfje*100) AS INTEGER)) FROM hyk")},
                 3);
         },
         {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
    add({QStringLiteral("ledger clearing (archive included), on a copy"),
         QStringLiteral("sqlcipher: kept rows copied into a new table"),
         [=] {
             const QString copy = tmp(QStringLiteral("clearing"));
             if (!copyShop(folder, copy))
                 return -1.0;
             AppContext other(copy);
             if (!other.openDatabase())
                 return -1.0;
             other.setOperatorName(QStringLiteral("书店老板"));
             const double ms = timed(1, [&] { return LedgerClearing(other).clear().ok(); });
             other.closeDatabase();
             QDir(copy).removeRecursively();
             return ms;
         },
         [=] {
             const QString copy = tmp(QStringLiteral("clearing-ref"));
             if (!copyShop(folder, copy))
                 return -1.0;
             const double ms = cliMilliseconds(
                 QDir(copy).filePath(QStringLiteral("kbt.db")), key,
                 {QStringLiteral("CREATE TABLE zjk_kept AS SELECT * FROM zjk WHERE qf IS NOT '已清'")});
             QDir(copy).removeRecursively();
             return ms;
         },
         {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});

    // ---- Backup, restore, compaction.
    const QString archive = tmp(QStringLiteral("shop.bf"));
    const auto backupOnce = [&ctx, archive] {
        QFile::remove(archive);
        return timed(1, [&] { return BackupService(ctx).backup(archive).ok(); });
    };
    const auto zipWith = [=](const QString& level) {
        return [=] {
            const QString zipFile = tmp(QStringLiteral("ref.zip"));
            QFile::remove(zipFile);
            const double ms = processMilliseconds(QStringLiteral("zip"), {QStringLiteral("-q"), level, QStringLiteral("-j"), zipFile, dbFile});
            QFile::remove(zipFile);
            return ms;
        };
    };
    add({QStringLiteral("backup"), QStringLiteral("zip -0"), backupOnce, zipWith(QStringLiteral("-0")),
         {Goal::RatioAtMost, 1.2, -1, QStringLiteral("≤ 1.2× reference")}});
    add({QStringLiteral("backup"), QStringLiteral("zip -6"), backupOnce, zipWith(QStringLiteral("-6")), {}});
    add({QStringLiteral("restore, on a copy"), QStringLiteral("unzip"),
         [=] {
             if (!QFile::exists(archive))
                 backupOnce();
             const QString copy = tmp(QStringLiteral("restore"));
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
             const QString target = tmp(QStringLiteral("unzipped"));
             QDir(target).removeRecursively();
             const double ms = processMilliseconds(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), target});
             QDir(target).removeRecursively();
             return ms;
         },
         {}});
    const auto compactOnce = [=] {
        const QString copy = tmp(QStringLiteral("compact"));
        if (!copyShop(folder, copy))
            return -1.0;
        AppContext other(copy);
        if (!other.openDatabase())
            return -1.0;
        const double ms = timed(1, [&] { return BackupService(other).compact(); });
        other.closeDatabase();
        QDir(copy).removeRecursively();
        return ms;
    };
    add({QStringLiteral("compaction, on a copy"), QStringLiteral("sqlcipher_export into a new file"), compactOnce,
         [=] {
             const QString target = tmp(QStringLiteral("exported.db"));
             QFile::remove(target);
             const double ms = cliMilliseconds(
                 dbFile, key,
                 {QStringLiteral("ATTACH DATABASE %1 AS fresh KEY %2").arg(quoted(target), quoted(key)),
                  QStringLiteral("SELECT sqlcipher_export('fresh')"), QStringLiteral("DETACH DATABASE fresh")});
             QFile::remove(target);
             return ms;
         },
         {Goal::RatioAtMost, 1.2, -1, QStringLiteral("≤ 1.2× reference")}});
    add({QStringLiteral("compaction, on a copy"), QStringLiteral("cp of the file"), compactOnce,
         [=] {
             const QString target = tmp(QStringLiteral("copied.db"));
             const double ms = processMilliseconds(QStringLiteral("cp"), {dbFile, target});
             QFile::remove(target);
             return ms;
         },
         {}});

    // ---- Start to the login window and peak memory.
    const QString program = QDir(binDir).filePath(QStringLiteral("bookshop"));
    const QString yardstick = QDir(binDir).filePath(QStringLiteral("bookshop-emptydialog"));
    const QString empty = tmp(QStringLiteral("empty-shop"));
    QDir().mkpath(empty);
    if (!Schema::createDelivered(QDir(empty).filePath(QStringLiteral("kbt.db")), key)) {
        err() << "cannot create an empty shop\n";
        return 1;
    }
    // The program waits a second on its splash on purpose; that is left out.
    constexpr double kSplashWait = 1000;
    for (const auto& [shopName, shopFolder] :
         {std::pair{QStringLiteral("empty shop"), empty}, std::pair{QStringLiteral("this shop"), folder}}) {
        add({QStringLiteral("start to the login window, ") + shopName + QStringLiteral(" (less the 1 s splash wait)"),
             QStringLiteral("a Qt program showing one dialog"),
             [=] {
                 const Start s = startToLogin(program, {QStringLiteral("--folder"), shopFolder});
                 return s.ms < 0 ? -1 : s.ms - kSplashWait;
             },
             [=] { return startToLogin(yardstick, {}).ms; },
             {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
        Pair memory{QStringLiteral("peak memory at the login window, ") + shopName,
                    QStringLiteral("a Qt program showing one dialog"),
                    [=] { return startToLogin(program, {QStringLiteral("--folder"), shopFolder}).peakKib; },
                    [=] { return startToLogin(yardstick, {}).peakKib; },
                    {}};
        memory.unit = QStringLiteral("KiB");
        add(std::move(memory));
    }

    // ---- Run: A and B alternate, K times each.
    bool failed = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        Pair& p = pairs[i];
        for (int k = 0; k < options.runs; ++k) {
            const bool oursFirst = k % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                const bool doOurs = (side == 0) == oursFirst;
                if (doOurs)
                    p.oursRuns.push_back(p.ours());
                else if (p.ref)
                    p.refRuns.push_back(p.ref());
            }
        }
        const auto anyFailed = [](const std::vector<double>& v) {
            return std::any_of(v.begin(), v.end(), [](double x) { return x < 0; });
        };
        p.oursMedian = anyFailed(p.oursRuns) ? -1 : median(p.oursRuns);
        p.refMedian = !p.ref || anyFailed(p.refRuns) ? -1 : median(p.refRuns);
        if (p.oursMedian < 0 || (p.ref && p.refMedian < 0))
            failed = true;
        err() << "  " << p.operation << " | " << p.reference << ": " << number(p.oursMedian) << " / "
              << number(p.refMedian) << "\n";
        err().flush();
    }

    // ---- The table.
    QString table;
    QTextStream t(&table);
    t << "| operation | ours | reference | reference's | ratio | goal | holds? |\n";
    t << "|---|---:|---|---:|---:|---|---|\n";
    int held = 0, missed = 0;
    for (const Pair& p : pairs) {
        const bool hasRef = static_cast<bool>(p.ref);
        const double ratio = hasRef && p.oursMedian >= 0 && p.refMedian > 0 ? p.oursMedian / p.refMedian : -1;
        std::optional<bool> holds;
        switch (p.goal.kind) {
        case Goal::None:
            break;
        case Goal::RatioAtMost:
            if (ratio >= 0)
                holds = ratio <= p.goal.limit;
            break;
        case Goal::OursAtMost:
            if (p.oursMedian >= 0)
                holds = p.oursMedian <= p.goal.limit;
            break;
        case Goal::TimesRowAtMost:
            if (p.oursMedian >= 0 && pairs[p.goal.row].oursMedian > 0)
                holds = p.oursMedian <= p.goal.limit * pairs[p.goal.row].oursMedian;
            break;
        }
        if (holds)
            (*holds ? held : missed)++;
        const QString u = QLatin1Char(' ') + p.unit;
        t << "| " << p.operation << " | " << number(p.oursMedian) << u << " | " << p.reference << " | "
          << (hasRef ? number(p.refMedian) + u : QStringLiteral("—")) << " | "
          << (ratio >= 0 ? QString::number(ratio, 'f', 2) + QStringLiteral("×") : QStringLiteral("—")) << " | "
          << (p.goal.text.isEmpty() ? QStringLiteral("—") : p.goal.text) << " | "
          << (holds ? (*holds ? QStringLiteral("yes") : QStringLiteral("**no**")) : QStringLiteral("—")) << " |\n";
    }
    t.flush();
    out() << "\n" << table << "\n" << held << " goals hold, " << missed << " do not\n";
    out().flush();

    if (!options.writeTo.isEmpty()) {
        QSaveFile file(options.writeTo);
        if (!file.open(QIODevice::WriteOnly)) {
            err() << "cannot write " << options.writeTo << "\n";
            return 1;
        }
        QTextStream doc(&file);
        doc << "# Performance\n\n"
            << "Measured by `bookshop-bench run` (tools/bench) on "
            << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm")) << " UTC.\n\n"
            << "- Machine: " << machineLine() << "\n"
            << "- Shop: " << shopLine << " (made by `bookshop-bench generate`)\n"
            << "- Runs: median of " << options.runs << ", ours and the reference alternating (A/B, B/A, ...)\n";
        if (!options.note.isEmpty())
            doc << "- " << options.note << "\n";
        doc << "\n" << table << "\n" << held << " goals hold, " << missed << " do not.\n\n"
            << "## How to read it\n\n"
            << "- *ours* is the program's own code (the list source, the status panel, the rental desk, the\n"
               "  statistics, ledger clearing, the backup service) called in-process on the open shop;\n"
               "  *reference* does the same work by the shortest route. Ratio = ours / reference.\n"
            << "- sqlcipher references run in one `sqlcipher` process per measurement; the key's derivation\n"
               "  and the schema read happen before the timer starts, and each statement's own time\n"
               "  (`.timer on`) is summed. The shell gives wall time to the millisecond only, so a statement\n"
               "  under 10 ms counts its processor time (user + sys, to the microsecond); our side follows the\n"
               "  same rule (a call under 10 ms counts the process's processor time). Fast operations are\n"
               "  repeated on both sides (the same number of times) and averaged.\n"
            << "- zip, unzip and cp are timed as whole processes. Ledger clearing, restore and compaction\n"
               "  work on a fresh copy of the shop each run (the copy is not timed).\n"
            << "- Settling runs inside a transaction that is rolled back afterwards, so every run settles the\n"
               "  same rentals; its reference runs the same updates between BEGIN and ROLLBACK.\n"
            << "- Start times are from starting the process to the login window being shown (with\n"
               "  `BOOKSHOP_EXIT_AT_LOGIN=1` the program reports its peak memory there and ends), less the\n"
               "  splash's deliberate one-second wait; peak memory is VmHWM at that moment.\n"
            << "- \"page at the middle/last\" times the page alone, after the list command has mapped the keys\n"
               "  once (the \"first deep page\" row times that mapping).\n\n"
            << "Run it again:\n\n"
            << "```\n"
            << "cmake --build build --target bookshop bookshop-bench bookshop-emptydialog\n"
            << "build/bookshop-bench generate /tmp/shop1m --rentals 1000000\n"
            << "build/bookshop-bench run /tmp/shop1m --runs 3 --write docs/PERFORMANCE.md\n"
            << "```\n";
        doc.flush();
        if (!file.commit()) {
            err() << "cannot write " << options.writeTo << "\n";
            return 1;
        }
    }
    return failed ? 1 : 0;
}
