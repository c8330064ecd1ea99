// Running the rows of `bookshop-bench run` and writing their table.
#include "Pairs.h"

#include "Bench.h"

#include "store/Database.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>
#include <optional>

#include <time.h>

namespace {

// Takes the vector by value, so sorting leaves the caller's runs in their order. An empty vector
// gives -1, the failure mark. For example, {3,1,2} gives 2, and {4,1,3,2} sorts to 1,2,3,4 and
// gives (2+3)/2 = 2.5.
double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Processor time used by the whole process so far, in milliseconds. The return value of
// clock_gettime is not checked, so on error the zeroed timespec yields 0.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Builds the report's machine line from lscpu's "Model name:" and "CPU(s):" lines plus the
// system's product name. If lscpu does not finish within ten seconds, the model reads "unknown
// CPU" and the core count is left blank.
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
    return QStringLiteral("%1, %2 cores, %3")
        .arg(model.isEmpty() ? QStringLiteral("unknown CPU") : model, cpus, QSysInfo::prettyProductName());
}

// Returns nullopt when the row has no goal, or when a figure the goal needs is missing or failed.
// The table then shows "—" and the row counts as neither held nor missed. For TimesRowAtMost with
// limit 3 and a yardstick row at 0.4 ms, ours holds up to 1.2 ms.
std::optional<bool> holds(const std::vector<Bench::Pair>& pairs, const Bench::Pair& p, double ratio) {
    using Bench::Goal;
    switch (p.goal.kind) {
    case Goal::None:
        break;
    case Goal::RatioAtMost:
        // `ratio` comes from tableOf, which passes -1 when either side failed, the reference
        // median is zero, or there is no reference.
        if (ratio >= 0)
            return ratio <= p.goal.limit;
        break;
    case Goal::OursAtMost:
        if (p.oursMedian >= 0)
            return p.oursMedian <= p.goal.limit;
        break;
    case Goal::TimesRowAtMost:
        // goal.row indexes `pairs` directly, so it must be a valid index into this vector. A
        // yardstick median of zero or below leaves the goal unjudged.
        if (p.oursMedian >= 0 && pairs[p.goal.row].oursMedian > 0)
            return p.oursMedian <= p.goal.limit * pairs[p.goal.row].oursMedian;
        break;
    }
    return std::nullopt;
}

} // namespace

QString Bench::Bed::tmp(const QString& name) const {
    return QDir(scratch).filePath(name);
}

double Bench::timed(int repeat, const std::function<bool()>& fn) {
    QElapsedTimer t;
    const double cpuStart = processCpuMs();
    t.start();
    for (int i = 0; i < repeat; ++i)
        if (!fn())
            return -1;
    const double wall = static_cast<double>(t.nsecsElapsed()) / 1e6 / repeat;
    return wall >= 10 ? wall : (processCpuMs() - cpuStart) / repeat;
}

// Makes an SQL string literal: each single quote is doubled and the whole text is wrapped in
// quotes, so O'Neil becomes 'O''Neil'.
QString Bench::quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Returns the first column of the first result row as an integer, or -1 when the query returns no
// row.
qint64 Bench::scalar(Database& db, const QString& sql) {
    Statement st = db.prepare(sql);
    return st.next() ? st.integer(0) : -1;
}

// Replaces the target folder wholesale: it is removed, made again with its 备份 subfolder, and
// kbt.db is copied in. 配置.ini is copied only when the source has one; a missing ini is not a
// failure.
bool Bench::copyShop(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to) || !QDir().mkpath(QDir(to).filePath(QStringLiteral("备份"))))
        return false;
    if (!QFile::copy(QDir(from).filePath(QStringLiteral("kbt.db")), QDir(to).filePath(QStringLiteral("kbt.db"))))
        return false;
    const QString ini = QDir(from).filePath(QStringLiteral("配置.ini"));
    return !QFile::exists(ini) || QFile::copy(ini, QDir(to).filePath(QStringLiteral("配置.ini")));
}

// Negative values print as "failed". Decimals shrink as the value grows: 0.1234 gives "0.123",
// 5.678 gives "5.68", 123.46 gives "123.5" and 2500.4 gives "2500".
QString Bench::number(double v) {
    if (v < 0)
        return QStringLiteral("failed");
    return QString::number(v, 'f', v < 1 ? 3 : v < 10 ? 2 : v < 1000 ? 1 : 0);
}

// Run k alternates the order of the two sides. Even runs go ours first, odd runs reference first,
// so neither side always runs second on a warmed cache. Rows without a reference only run ours,
// and each row's medians are written to err() as soon as the row is done.
bool Bench::runPairs(std::vector<Pair>& pairs, int runs) {
    bool failed = false;
    for (Pair& p : pairs) {
        for (int k = 0; k < runs; ++k) {
            const bool oursFirst = k % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                // On even runs side 0 is ours and side 1 the reference; on odd runs the two are
                // swapped.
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
        // A single failed run fails the whole median instead of being dropped, so an unreliable
        // side shows as "failed" rather than as a flattering figure.
        p.oursMedian = anyFailed(p.oursRuns) ? -1 : median(p.oursRuns);
        p.refMedian = !p.ref || anyFailed(p.refRuns) ? -1 : median(p.refRuns);
        // A row without a reference can fail only on its own side.
        if (p.oursMedian < 0 || (p.ref && p.refMedian < 0))
            failed = true;
        err() << "  " << p.operation << " | " << p.reference << ": " << number(p.oursMedian) << " / "
              << number(p.refMedian) << "\n";
        err().flush();
    }
    return !failed;
}

// held and missed are reset here, then counted row by row from holds(). Rows whose goal cannot be
// judged add to neither count.
QString Bench::tableOf(const std::vector<Pair>& pairs, int& held, int& missed) {
    QString table;
    QTextStream t(&table);
    t << "| operation | ours | reference | reference's | ratio | goal | holds? |\n";
    t << "|---|---:|---|---:|---:|---|---|\n";
    held = missed = 0;
    for (const Pair& p : pairs) {
        const bool hasRef = static_cast<bool>(p.ref);
        // A reference median of zero or below gives -1 instead of dividing by it. The ratio then
        // prints as "—", and a RatioAtMost goal stays unjudged.
        const double ratio = hasRef && p.oursMedian >= 0 && p.refMedian > 0 ? p.oursMedian / p.refMedian : -1;
        const std::optional<bool> ok = holds(pairs, p, ratio);
        if (ok)
            (*ok ? held : missed)++;
        // The row's unit, "ms" unless the row sets another, is appended to both medians. A row
        // without a reference shows "—" without a unit.
        const QString u = QLatin1Char(' ') + p.unit;
        t << "| " << p.operation << " | " << number(p.oursMedian) << u << " | " << p.reference << " | "
          << (hasRef ? number(p.refMedian) + u : QStringLiteral("—")) << " | "
          << (ratio >= 0 ? QString::number(ratio, 'f', 2) + QStringLiteral("×") : QStringLiteral("—")) << " | "
          << (p.goal.text.isEmpty() ? QStringLiteral("—") : p.goal.text) << " | "
          << (ok ? (*ok ? QStringLiteral("yes") : QStringLiteral("**no**")) : QStringLiteral("—")) << " |\n";
    }
    t.flush();
    return table;
}

bool Bench::writeReport(const QString& path, const QString& shopLine, int runs, const QString& note,
                        const QString& table, int held, int missed) {
    // QSaveFile writes to a temporary file and replaces `path` only on commit(), so a failed write
    // leaves any earlier report in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream doc(&file);
    doc << "# Performance\n\n"
        << "Measured by `bookshop-bench run` (tools/bench) on "
        << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm")) << " UTC.\n\n"
        << "- Machine: " << machineLine() << "\n"
        << "- Shop: " << shopLine << " (made by `bookshop-bench generate`)\n"
        << "- Runs: median of " << runs << ", ours and the reference alternating (A/B, B/A, ...)\n";
    if (!note.isEmpty())
        doc << "- " << note << "\n";
    doc << "\n"
        << table << "\n"
        << held << " goals hold, " << missed << " do not.\n\n"
        << "## How to read it\n\n"
        << "- *ours* is the program's own code (the list source, the search as the main window steps it,\n"
           "  the status panel, the rental desk, the statistics, ledger clearing, the backup service) called\n"
           "  in-process on the open shop; *reference* reaches the same rows by the best SQL the command\n"
           "  line can run with the shop's indexes (or zip, unzip, cp, an empty Qt program). Ratio = ours /\n"
           "  reference.\n"
        << "- sqlcipher references run in one `sqlcipher` process per measurement; the key's derivation\n"
           "  and the schema read happen before the timer starts, and each statement's own time\n"
           "  (`.timer on`) is summed. A statement under 10 ms counts its processor time; our side follows\n"
           "  the same rule. Rows under a millisecond are repeated 200 times on both sides and averaged.\n"
        << "- zip, unzip, cp and mdb-export are timed as whole processes. Ledger clearing, restore and\n"
           "  compaction work on a fresh copy of the shop each run (the copy is not timed).\n"
        << "- The import is timed whole, as the program runs it: bookshop-readold reads the Access file\n"
           "  and writes the new shop file, bookshop-check checks it, the program counts it again. The\n"
           "  Access file (the shop's size, written once by the tests' Jet writer) is not timed.\n"
        << "- Settling runs inside a transaction that is rolled back afterwards; its reference runs the\n"
           "  same updates between BEGIN and ROLLBACK.\n"
        << "- Start times run from starting the process to the login window (`BOOKSHOP_EXIT_AT_LOGIN=1`),\n"
           "  less the splash's deliberate one-second wait. The cold rows drop the page cache first\n"
           "  (`echo 3 > /proc/sys/vm/drop_caches`, as root only; without root they are left out).\n\n"
        << "Run it again:\n\n"
        << "```\n"
        << "cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release\n"
        << "cmake --build build-rel --target bookshop bookshop-bench bookshop-emptydialog\n"
        << "build-rel/bookshop-bench generate /tmp/shop1m --rentals 1000000\n"
        << "build-rel/bookshop-bench run /tmp/shop1m --runs 3 --write docs/PERFORMANCE.md\n"
        << "```\n";
    doc.flush();
    // The report counts as written only if the commit succeeds; the result of every earlier write
    // is folded into this one call.
    return file.commit();
}
