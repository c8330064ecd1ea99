#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// bookshop-bench: generated shops and the paired timing of the program's own work.
namespace Bench {

QTextStream& out();
QTextStream& err();

// Makes a program folder with a shop of 200,000 book copies, 20,000 members
// and the given number of rentals. Refuses a folder that already has kbt.db.
int generate(const QString& folder, qint64 rentals, quint64 seed);
// The member number of one of the members with many books out.
QString heavyMember();

struct RunOptions {
    QString folder;
    int runs = 5;
    QString writeTo;      // docs/PERFORMANCE.md, or empty
    QString note;         // a line for the written file
    bool noStart = false; // leave out the start rows (they need the program and a display)
    bool noCold = false;  // leave out the cold starts (they empty the machine's page cache)
    QString only;         // when set, only the rows whose operation contains it (or any of its '|'-separated texts)
};
int run(const RunOptions& options);

// The sqlcipher command line on one database file: runs the statements after
// opening it with the key (the key's derivation is not timed) and gives the
// sum of the statements' own times in milliseconds, or a negative number when
// the command failed.
double cliMilliseconds(const QString& database, const QString& key, const QStringList& statements, int repeat = 1);
// Wall time of a child process in milliseconds; negative when it failed.
double processMilliseconds(const QString& program, const QStringList& args, const QString& workingDir = {});

} // namespace Bench
