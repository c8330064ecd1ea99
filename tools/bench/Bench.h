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
// A generated shop's book copies and members, and their numbers (from 0).
inline constexpr int kGeneratedBooks = 200'000;
inline constexpr int kGeneratedMembers = 20'000;
QString generatedBookNumber(int book);
QString generatedMemberNumber(int member);

// Several counters at once on one shop kept on a PostgreSQL server, each a
// process of its own running the counter's mix of work, against the same mix
// at one counter on the file shop.
struct CountersOptions {
    QString folder;                  // the generated file shop (made when it has none)
    qint64 rentals = 1'000'000;      // its size, when it is made
    QList<int> counters{1, 2, 4, 8}; // the runs on the server
    double seconds = 30;             // each run's length
    int pauseMs = 0;                 // a counter's pause between two operations
    QString server;                  // an existing server (host or socket folder); empty: a private one
    QString port;
    QString user;
    QString dbname;          // a shop already on that server, used as it is (no move)
    bool noFile = false;     // leave out the file shop's run
    bool keepServer = false; // keep the server shop: the private server left running, the database made left
                             // on a given server
};
int counters(const CountersOptions& options);
// One counter of such a run: the child process.
int counterWorker(const QStringList& args);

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
