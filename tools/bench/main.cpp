// bookshop-bench generate <folder> [--rentals N] [--seed S]
// bookshop-bench run <folder> [--runs K] [--write docs/PERFORMANCE.md] [--note TEXT] [--no-start] [--no-cold]
//                    [--only TEXT]   (only the rows whose operation contains TEXT; TEXT|TEXT for several)
// bookshop-bench counters <folder> [--rentals N] [--counters 1,2,4,8] [--seconds S] [--pause MS] [--no-file]
//                         [--server HOST [--port P] [--user U] [--dbname SHOP]] [--keep-server]
// A tool run by hand over generated shops; CTest runs it only at a tiny size.
#include "Bench.h"

#include <QCoreApplication>

namespace {

// Gives the argument right after the first occurrence of name, or fallback when the name is absent
// or is the last argument. With `run f --runs 3` it gives 3; with `--runs` at the very end it
// gives the fallback.
QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

// Prints every command's form to the error stream and returns 2, the exit code for each rejected
// command line.
int usage() {
    Bench::err()
        << "usage: bookshop-bench generate <folder> [--rentals N] [--seed S]\n"
           "       bookshop-bench run <folder> [--runs K] [--write FILE] [--note TEXT] [--no-start] [--no-cold]\n"
           "                          [--only TEXT]\n"
           "       bookshop-bench counters <folder> [--rentals N] [--counters 1,2,4,8] [--seconds S] [--pause MS]\n"
           "                          [--no-file] [--server HOST [--port P] [--user U] [--dbname SHOP]] "
           "[--keep-server]\n";
    return 2;
}

// Fills CountersOptions from the command line and hands them to Bench::counters. `args.at(2)` is
// in range because main has already required at least three arguments.
int countersCommand(const QStringList& args) {
    Bench::CountersOptions options;
    options.folder = args.at(2);
    bool ok = true;
    // Only this parse reports failure through ok, so a rentals value that is not a whole number is
    // rejected below.
    options.rentals = option(args, QStringLiteral("--rentals"), QStringLiteral("1000000")).toLongLong(&ok);
    // The list is cleared only when `--counters` is given, so otherwise whatever counters
    // CountersOptions starts with are kept.
    if (args.contains(QStringLiteral("--counters"))) {
        options.counters.clear();
        // Each comma-separated entry goes through toInt, which gives 0 for text it cannot read. So
        // `1,x` becomes 1 and 0, and the contains(0) check below rejects it.
        for (const QString& n : option(args, QStringLiteral("--counters")).split(QLatin1Char(',')))
            options.counters << n.toInt();
    }
    options.seconds = option(args, QStringLiteral("--seconds"), QStringLiteral("30")).toDouble();
    options.pauseMs = option(args, QStringLiteral("--pause"), QStringLiteral("0")).toInt();
    options.server = option(args, QStringLiteral("--server"));
    options.port = option(args, QStringLiteral("--port"));
    options.user = option(args, QStringLiteral("--user"));
    options.dbname = option(args, QStringLiteral("--dbname"));
    options.noFile = args.contains(QStringLiteral("--no-file"));
    options.keepServer = args.contains(QStringLiteral("--keep-server"));
    // Also rejects a run time that is not positive, and a `--dbname` given without `--server`.
    if (!ok || options.rentals < 0 || options.seconds <= 0 || options.counters.contains(0) ||
        (!options.dbname.isEmpty() && options.server.isEmpty()))
        return usage();
    return Bench::counters(options);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Every command needs at least the command word and the folder after the program name.
    if (args.size() < 3)
        return usage();
    const QString command = args.at(1);
    if (command == QLatin1String("generate")) {
        bool ok = false;
        const qint64 rentals = option(args, QStringLiteral("--rentals"), QStringLiteral("1000000")).toLongLong(&ok);
        const quint64 seed = option(args, QStringLiteral("--seed"), QStringLiteral("20240601")).toULongLong();
        if (!ok || rentals < 0)
            return usage();
        return Bench::generate(args.at(2), rentals, seed);
    }
    if (command == QLatin1String("run")) {
        Bench::RunOptions options;
        options.folder = args.at(2);
        // toInt gives 0 for a value it cannot read, so `--runs x` fails the `runs < 1` check just
        // as `--runs 0` does.
        options.runs = option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
        options.writeTo = option(args, QStringLiteral("--write"));
        options.note = option(args, QStringLiteral("--note"));
        options.noStart = args.contains(QStringLiteral("--no-start"));
        options.noCold = args.contains(QStringLiteral("--no-cold"));
        options.only = option(args, QStringLiteral("--only"));
        if (options.runs < 1)
            return usage();
        return Bench::run(options);
    }
    if (command == QLatin1String("counters"))
        return countersCommand(args);
    // counter-worker is not in the usage text; it receives the whole argument list as it stands.
    if (command == QLatin1String("counter-worker"))
        return Bench::counterWorker(args);
    return usage();
}
