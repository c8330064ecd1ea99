// bookshop-bench generate <folder> [--rentals N] [--seed S]
// bookshop-bench run <folder> [--runs K] [--write docs/PERFORMANCE.md] [--note TEXT] [--no-start] [--no-cold]
//                    [--only TEXT]   (only the rows whose operation contains TEXT; TEXT|TEXT for several)
// A tool run by hand over generated shops; CTest runs it only at a tiny size.
#include "Bench.h"

#include <QCoreApplication>

namespace {

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

int usage() {
    Bench::err()
        << "usage: bookshop-bench generate <folder> [--rentals N] [--seed S]\n"
           "       bookshop-bench run <folder> [--runs K] [--write FILE] [--note TEXT] [--no-start] [--no-cold]\n"
           "                          [--only TEXT]\n";
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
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
    return usage();
}
