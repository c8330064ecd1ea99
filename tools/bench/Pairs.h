#pragma once

// The pieces every measured row of `bookshop-bench run` is made of: a row
// pairs the program's own operation with the strongest reference for the same
// rows, and the runner alternates them and takes the medians.
#include <QString>
#include <QTextStream>

#include <functional>
#include <vector>

class AppContext;
class Database;

namespace Bench {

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

// The shop under measurement and where its rows go.
struct Bed {
    AppContext& ctx;
    Database& db;
    QString folder;
    QString dbFile;
    QString key;
    QString scratch; // a temporary folder for copies
    QString binDir;
    std::vector<Pair>& pairs;

    int add(Pair p) {
        pairs.push_back(std::move(p));
        return static_cast<int>(pairs.size()) - 1;
    }
    QString tmp(const QString& name) const;
};

// Milliseconds per call. A call shorter than 10 ms is timed by the processor
// time it took, as on the command line's side, so that neither side is
// charged for waiting on a busy machine.
double timed(int repeat, const std::function<bool()>& fn);
// Repeats enough for a row under a millisecond to come out the same on a
// rerun: every sub-millisecond row runs this many times per measurement.
constexpr int kShortRepeat = 200;

QString quoted(const QString& text);
qint64 scalar(Database& db, const QString& sql);
bool copyShop(const QString& from, const QString& to);
QString number(double v);

// The start rows (see StartRows.cpp); false when the empty shop cannot be made.
bool addStartRows(Bed& bed, bool withCold);

// The import row (see ImportRow.cpp).
void addImportRow(Bed& bed);

// Runs every row: ours and the reference alternating, `runs` times each.
// False when a run failed.
bool runPairs(std::vector<Pair>& pairs, int runs);
// The Markdown table, and how many goals hold and do not.
QString tableOf(const std::vector<Pair>& pairs, int& held, int& missed);
// docs/PERFORMANCE.md
bool writeReport(const QString& path, const QString& shopLine, int runs, const QString& note, const QString& table,
                 int held, int missed);

} // namespace Bench
