#pragma once

#include "common/Money.h"
#include "common/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Moving in from the old program: its Access database (kbt.db or an .mdb, or
// the kbt.db inside one of its .bf backups) becomes a new shop file of this
// program with every row of the seven tables as it stands. The work is split
// so nothing of the shop's changes before the owner has seen the figures:
// convert() writes and checks a new file beside the shop, install() puts it
// in place, discard() throws it away.
namespace OldShopImport {

// The shop's figures, counted in the old file and again in the new one.
struct Figures {
    qint64 books = 0;     // tsk
    qint64 members = 0;   // hyk
    qint64 rentals = 0;   // zjk
    qint64 types = 0;     // tslx
    qint64 operators = 0; // yfk
    qint64 earnings = 0;  // kbt
    qint64 layouts = 0;   // 窗口设置
    Money balances;       // members' balances, sum of hyk.zfje
    Money deposits;       // deposits held, sum of zjk.bsyj
    qint64 booksOut = 0;  // rentals not returned (hf 未还)
    Money credit;         // rent on credit: hjzj of returned, unsettled rentals
    Money income;         // income booked, kbt.ye

    bool operator==(const Figures&) const = default;
};

// One row that breaks the program's rules, or a value that changed on the way.
struct Problem {
    QString table;
    QString id; // the row's id (or its position when it has none)
    QString column;
    QString value; // as it stood in the old file
    QString what;  // what is wrong
    QString done;  // what the import did about it
};

struct Result {
    Figures found;   // in the old file (money as imported, to the fen)
    Figures written; // counted in the new file
    QList<Problem> problems;
    QString newFile; // the converted, checked file, not yet in place
    bool jet3 = false;
};

struct Options {
    // Rows read so far of all; false stops the work (nothing is kept).
    std::function<bool(qint64 done, qint64 total)> progress;
    // Whether convert() checks and counts the new file itself (Result::written);
    // the reader program leaves that to the program that started it, which
    // trusts nothing it wrote.
    bool checkNewFile = true;
};

// Whether a file is an Access database (by its first page).
bool isAccessFile(const QString& path);

// Reads the old file (an Access file or a .bf backup holding one) and writes
// the shop into newFile (which must not exist) encrypted with key, then checks
// it: integrity, the program's schema, the same rows per table and the same
// totals to the fen. On failure newFile is gone and the reason is in the
// Outcome<> (a text for the operator, in Chinese). Nothing else is written.
Outcome<> convert(const QString& oldFile, const QString& newFile, const QString& key, Result* result,
                  const Options& options = {});

// Counts a shop file's figures as convert() does after writing it.
Outcome<> countShopFile(const QString& file, const QString& key, Figures* figures);

struct Installed {
    QString safetyCopy; // where the shop's previous kbt.db went
    QString report;     // the report of problems (CSV), empty when there were none
};
// Puts the converted file in place as folder/kbt.db (which must be closed).
// The previous kbt.db is kept in 备份/: an Access file moved there untouched
// as 旧数据-<when>.mdb, a shop of this program packed as 导入前-<when>.bf
// (restorable). The report goes beside it as 导入报告-<when>.csv. Any
// failure leaves every file as it was.
Outcome<> install(const QString& folder, const Result& result, const QDateTime& now, Installed* installed);

// Removes the converted file when the owner does not go on.
void discard(const Result& result);

// The report of problems: CSV, UTF-8 with a BOM, one line per problem.
QByteArray reportCsv(const QList<Problem>& problems);
// The figures and the problems in a few lines, for the screen and the tool.
QString summary(const Result& result);

} // namespace OldShopImport
