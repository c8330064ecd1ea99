// bookshop-bench counters: N counters at once (each a child process running
// counter-worker, see CounterWorker.cpp) on one shop kept on a PostgreSQL
// server, for N = 1, 2, 4, 8, and the same mix at one counter on the file
// shop beside them. The server shop is the generated file shop moved onto an
// empty database by the program's own ShopMove; making it is timed and
// printed, but is no part of the figures. After every run the shop's kept
// figures must equal a full count and its balances must add up to what the
// counters booked; any other failure ends the run with exit code 1.
#include "Bench.h"
#include "Pairs.h"
#include "PrivateServer.h"

#include "common/ConfigKeys.h"
#include "store/AppContext.h"
#include "store/KeptFigures.h"
#include "store/ShopMove.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Bench;

namespace {

// Every time one operation took over a run's counters, and its refusals.
struct OpFigures {
    std::vector<double> ms;
    QMap<QString, int> refused;
    double percentile(double p) const {
        if (ms.empty())
            return -1;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size()))) - 1;
        return sorted[std::min(at, sorted.size() - 1)];
    }
};

struct RunFigures {
    QString where; // "file" or "server"
    int counters = 0;
    double seconds = 0;                                                    // the longest counter's working time
    qint64 firstStart = std::numeric_limits<qint64>::max(), lastStart = 0; // ms since the epoch
    qint64 steps = 0;
    Money moved;
    QMap<QString, OpFigures> ops;
};

// What the balances and the money log hold, to compare after a run.
struct MoneyMark {
    Money balances;
    qint64 lastLogId = 0;
};

Outcome<MoneyMark> moneyMark(Database& db) {
    Statement st = db.prepare(QStringLiteral("SELECT (SELECT %1 FROM hyk), (SELECT coalesce(max(id),0) FROM money_log)")
                                  .arg(Money::exactSumSql(QStringLiteral("zfje"))));
    if (!st.next())
        return Outcome<MoneyMark>::failure(st.error());
    return Outcome<MoneyMark>::success({Money::fromTenThousandths(st.integer(0)), st.integer(1)});
}

Money loggedSince(Database& db, qint64 lastLogId) {
    Statement st = db.prepare(QStringLiteral("SELECT coalesce(%1,0) FROM money_log WHERE id>?")
                                  .arg(Money::exactSumSql(QStringLiteral("amount"))));
    st.bindAll(lastLogId);
    return st.next() ? Money::fromTenThousandths(st.integer(0)) : Money();
}

// The shop after a run: the kept figures equal a full count, and the balances
// moved by exactly what the money log booked and the counters say they booked.
bool shopAddsUp(Database& db, const MoneyMark& before, const RunFigures& run) {
    if (Outcome<> kept = KeptFigures::verify(db); !kept) {
        err() << "the kept figures do not verify after the run: " << kept.diagnostic() << "\n";
        return false;
    }
    const Outcome<MoneyMark> after = moneyMark(db);
    if (!after) {
        err() << "cannot read the balances: " << after.diagnostic() << "\n";
        return false;
    }
    const Money balances = after->balances - before.balances;
    const Money logged = loggedSince(db, before.lastLogId);
    if (balances != logged || logged != run.moved) {
        err() << "the balances do not add up: they moved " << balances.twoDecimals() << ", the money log booked "
              << logged.twoDecimals() << ", the counters booked " << run.moved.twoDecimals() << "\n";
        return false;
    }
    out() << "kept figures verified; balances add up (" << balances.twoDecimals() << " booked)\n";
    return true;
}

// A program folder for one counter of a server shop: its settings name the
// server and the counter.
QString counterFolder(const QString& under, const ServerAddress& server, int slot) {
    const QString folder = QDir(under).filePath(QStringLiteral("counter%1").arg(slot + 1));
    QDir().mkpath(folder);
    Config config(QDir(folder).filePath(QStringLiteral("配置.ini")));
    const auto entry = [](const ConfigKey& key, const QString& value) {
        return ConfigEntry{key.sectionName(), key.keyName(), value};
    };
    const Outcome<> written =
        config.write({entry(ConfigKeys::DatabaseEngine, ConfigKeys::ServerEngine),
                      entry(ConfigKeys::DatabaseHost, server.host), entry(ConfigKeys::DatabasePort, server.port),
                      entry(ConfigKeys::DatabaseName, server.dbname), entry(ConfigKeys::DatabaseUser, server.user),
                      entry(ConfigKeys::CounterName, QStringLiteral("柜台%1").arg(slot + 1))});
    return written ? folder : QString();
}

std::unique_ptr<QProcess> startCounter(const QString& folder, int slot, const CountersOptions& options) {
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("counter-worker"), folder, QStringLiteral("--slot"), QString::number(slot),
                  QStringLiteral("--seconds"), QString::number(options.seconds), QStringLiteral("--pause"),
                  QString::number(options.pauseMs), QStringLiteral("--seed"), QStringLiteral("20261213")});
    return child;
}

// Reads a counter's report lines into the run's figures.
bool takeReport(QProcess& child, RunFigures& run) {
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    bool ended = false;
    for (const QByteArray& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("steps"))) {
            run.steps += o.value(QStringLiteral("steps")).toInteger();
            run.seconds = std::max(run.seconds, o.value(QStringLiteral("seconds")).toDouble());
            run.moved += Money::fromFen(o.value(QStringLiteral("moved_fen")).toInteger());
            const qint64 started = o.value(QStringLiteral("started")).toInteger();
            run.firstStart = std::min(run.firstStart, started);
            run.lastStart = std::max(run.lastStart, started);
            ended = true;
        } else if (o.contains(QStringLiteral("op"))) {
            OpFigures& op = run.ops[o.value(QStringLiteral("op")).toString()];
            for (const QJsonValue& ms : o.value(QStringLiteral("ms")).toArray())
                op.ms.push_back(ms.toDouble());
            const QJsonObject refused = o.value(QStringLiteral("refused")).toObject();
            for (auto it = refused.begin(); it != refused.end(); ++it)
                op.refused[it.key()] += it.value().toInt();
        }
    }
    return ended;
}

// Starts the counters, lets them go together once all have opened the shop,
// and gathers their reports.
bool runCounters(const QStringList& folders, const CountersOptions& options, RunFigures& run) {
    std::vector<std::unique_ptr<QProcess>> children;
    for (int slot = 0; slot < folders.size(); ++slot)
        children.push_back(startCounter(folders.at(slot), slot, options));
    for (auto& child : children) {
        while (!child->canReadLine() && child->state() != QProcess::NotRunning)
            child->waitForReadyRead(1000);
        if (child->readLine().trimmed() != "ready") {
            err() << "a counter did not start\n";
            return false;
        }
    }
    // Each is told at once: a child's input is written only while it is waited for.
    for (auto& child : children) {
        child->write("go\n");
        if (!child->waitForBytesWritten(10000)) {
            err() << "a counter was not told to go\n";
            return false;
        }
        child->closeWriteChannel();
    }
    bool ok = true;
    for (auto& child : children) {
        const int limit = static_cast<int>(options.seconds * 1000) + 600'000;
        if (!child->waitForFinished(limit) || child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0) {
            err() << "a counter failed (exit code " << child->exitCode() << ")\n";
            ok = false;
        } else if (!takeReport(*child, run)) {
            err() << "a counter gave no report\n";
            ok = false;
        }
    }
    // Counters that worked one after the other would pass for a quiet shop.
    if (ok && run.lastStart - run.firstStart > 1000) {
        err() << "the counters did not start together (" << run.lastStart - run.firstStart << " ms apart)\n";
        ok = false;
    }
    return ok;
}

QString ms(double v) {
    return v < 0 ? QStringLiteral("—") : number(v);
}

void printRun(const RunFigures& run) {
    out() << "\n"
          << run.where << ", " << run.counters << " counter(s), " << number(run.seconds) << " s, " << run.steps
          << " steps:\n"
          << "| operation | times | ops/s | p50 | p99 | refused |\n|---|---:|---:|---:|---:|---|\n";
    for (auto it = run.ops.begin(); it != run.ops.end(); ++it) {
        QStringList refused;
        for (auto r = it->refused.begin(); r != it->refused.end(); ++r)
            refused << QStringLiteral("%1 %2").arg(r.key()).arg(r.value());
        out() << "| " << it.key() << " | " << it->ms.size() << " | "
              << number(static_cast<double>(it->ms.size()) / std::max(run.seconds, 1e-9)) << " | "
              << ms(it->percentile(50)) << " ms | " << ms(it->percentile(99)) << " ms | " << refused.join(u", ")
              << " |\n";
    }
    out().flush();
}

// The summary: every operation's p50/p99 at each number of counters beside
// the file's one counter, and the goals at the largest number.
void printSummary(const QList<RunFigures>& runs) {
    const RunFigures* file = nullptr;
    QList<const RunFigures*> server;
    for (const RunFigures& r : runs) {
        if (r.where == QLatin1String("file"))
            file = &r;
        else
            server.append(&r);
    }
    if (server.isEmpty())
        return;
    QStringList ops;
    for (const RunFigures* r : server)
        for (const QString& op : r->ops.keys())
            if (!ops.contains(op))
                ops << op;
    out() << "\n| operation | file, 1 counter: p50 / p99 |";
    for (const RunFigures* r : server)
        out() << " server, " << r->counters << ": p50 / p99 |";
    out() << " goal at " << server.last()->counters << " | holds? |\n|---|---:|";
    for (qsizetype i = 0; i < server.size(); ++i)
        out() << "---:|";
    out() << "---|---|\n";
    for (const QString& op : ops) {
        const OpFigures none;
        const OpFigures& f = file ? file->ops.value(op, none) : none;
        out() << "| " << op << " | " << ms(f.percentile(50)) << " / " << ms(f.percentile(99)) << " ms |";
        for (const RunFigures* r : server) {
            const OpFigures o = r->ops.value(op);
            out() << " " << ms(o.percentile(50)) << " / " << ms(o.percentile(99)) << " ms |";
        }
        const OpFigures last = server.last()->ops.value(op);
        const bool desk = op == QLatin1String("rent") || op == QLatin1String("return and settle");
        bool holds = f.ms.empty() ||
                     (last.percentile(50) <= 2 * f.percentile(50) && last.percentile(99) <= 2 * f.percentile(99));
        QString goal = QStringLiteral("≤ 2× file");
        if (desk) {
            goal += QStringLiteral(", p99 ≤ 50 ms");
            holds = holds && last.percentile(99) <= 50;
        }
        out() << " " << goal << " | " << (holds ? "yes" : "**no**") << " |\n";
    }
    out() << "\n| counters | steps/s |\n|---:|---:|\n";
    for (const RunFigures& r : runs)
        out() << "| " << r.where << ", " << r.counters << " | "
              << number(static_cast<double>(r.steps) / std::max(r.seconds, 1e-9)) << " |\n";
    out().flush();
}

// One run: the counters work, then the shop must add up.
bool measure(Database& db, const QString& where, const QStringList& folders, const CountersOptions& options,
             QList<RunFigures>& runs) {
    const Outcome<MoneyMark> before = moneyMark(db);
    if (!before) {
        err() << "cannot read the balances: " << before.diagnostic() << "\n";
        return false;
    }
    RunFigures run;
    run.where = where;
    run.counters = static_cast<int>(folders.size());
    if (!runCounters(folders, options, run))
        return false;
    printRun(run);
    if (!shopAddsUp(db, *before, run))
        return false;
    runs.append(run);
    return true;
}

// The generated file shop, made when the folder has none.
bool fileShop(const CountersOptions& options) {
    if (QFile::exists(QDir(options.folder).filePath(QStringLiteral("kbt.db"))))
        return true;
    QElapsedTimer timer;
    timer.start();
    if (generate(options.folder, options.rentals, 20240601) != 0)
        return false;
    out() << "preparation: generated the file shop in " << number(static_cast<double>(timer.elapsed()) / 1000.0)
          << " s\n";
    return true;
}

// The database the bench made on a server it did not start, dropped at the end.
class MadeDatabase {
public:
    MadeDatabase() = default;
    MadeDatabase(const MadeDatabase&) = delete;
    MadeDatabase& operator=(const MadeDatabase&) = delete;
    ~MadeDatabase() {
        if (m_name.isEmpty())
            return;
        Database db;
        // The name is the bench's own; DROP DATABASE takes no parameters.
        if (Outcome<> s = db.openServer(m_admin); s)
            static_cast<void>(db.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)));
    }
    void note(const ServerAddress& admin, const QString& name) {
        m_admin = admin;
        m_name = name;
    }

private:
    ServerAddress m_admin;
    QString m_name;
};

// An empty database on the server, and the file shop moved into it.
bool serverShop(const CountersOptions& options, ServerAddress& server, MadeDatabase& made) {
    if (!options.dbname.isEmpty()) {
        server.dbname = options.dbname;
        out() << "using the shop in database " << server.dbname << " as it is\n";
        return true;
    }
    server.dbname = QStringLiteral("bookshop_counters_%1").arg(QCoreApplication::applicationPid());
    {
        ServerAddress admin = server;
        admin.dbname = QStringLiteral("postgres");
        Database db;
        // The name is the bench's own; CREATE DATABASE takes no parameters.
        if (Outcome<> s = db.openServer(admin);
            !s || !(s = db.execScript(QStringLiteral("CREATE DATABASE %1").arg(server.dbname)))) {
            err() << "cannot make the server's database: " << s.diagnostic() << "\n";
            return false;
        }
        if (!options.server.isEmpty() && !options.keepServer)
            made.note(admin, server.dbname);
    }
    AppContext ctx(options.folder);
    QElapsedTimer timer;
    timer.start();
    if (Outcome<> s = ctx.openDatabase(); !s) {
        err() << "cannot open the file shop: " << s.diagnostic() << "\n";
        return false;
    }
    const Outcome<ShopMove::Report> moved = ShopMove::toServer(ctx.db(), server);
    if (!moved) {
        err() << "the move failed: " << moved.diagnostic() << "\n";
        return false;
    }
    out() << "preparation: moved " << moved->rows() << " rows onto the server in "
          << number(static_cast<double>(timer.elapsed()) / 1000.0) << " s\n";
    out().flush();
    return true;
}

QStringList serverFolders(const QString& under, const ServerAddress& server, int n) {
    QStringList folders;
    for (int slot = 0; slot < n; ++slot)
        folders << counterFolder(under, server, slot);
    return folders.contains(QString()) ? QStringList() : folders;
}

bool runServer(const CountersOptions& options, const ServerAddress& server, QList<RunFigures>& runs) {
    Database db;
    if (Outcome<> s = db.openServer(server); !s) {
        err() << "cannot open the server's shop: " << s.diagnostic() << "\n";
        return false;
    }
    QTemporaryDir folders;
    for (const int n : options.counters) {
        const QStringList counters = serverFolders(folders.path(), server, n);
        if (counters.isEmpty() || !measure(db, QStringLiteral("server"), counters, options, runs))
            return false;
    }
    return true;
}

bool runFile(const CountersOptions& options, QList<RunFigures>& runs) {
    AppContext ctx(options.folder);
    if (Outcome<> s = ctx.openDatabase(); !s) {
        err() << "cannot open the file shop: " << s.diagnostic() << "\n";
        return false;
    }
    return measure(ctx.db(), QStringLiteral("file"), {options.folder}, options, runs);
}

} // namespace

int Bench::counters(const CountersOptions& given) {
    CountersOptions options = given;
    options.folder = QDir(given.folder).absolutePath();
    if (!fileShop(options))
        return 1;
    PrivateServer own;
    ServerAddress server{options.server, options.port, {}, options.user, {}, QStringLiteral("bookshop-bench")};
    if (server.host.isEmpty()) {
        if (!own.start()) {
            err() << "cannot start a server: " << own.error() << "\n";
            return 1;
        }
        if (options.keepServer) {
            own.keep();
            out() << "the server stays running in " << own.socketFolder() << "\n";
            out().flush();
        }
        server.host = own.socketFolder();
        server.user = PrivateServer::user();
    }
    MadeDatabase made;
    QElapsedTimer preparing;
    preparing.start();
    if (!serverShop(options, server, made))
        return 1;
    out() << "preparation took " << number(static_cast<double>(preparing.elapsed()) / 1000.0)
          << " s (not part of the figures); "
          << "server database " << server.dbname << " in " << server.host << "\n";
    QList<RunFigures> runs;
    if (!options.noFile && !runFile(options, runs))
        return 1;
    if (!runServer(options, server, runs))
        return 1;
    printSummary(runs);
    return 0;
}
