#pragma once

#include "common/Outcome.h"
#include "store/OldShopImport.h"

#include <QString>

// The old shop's Access file is read by libmdb, which was never meant for
// files nobody vouches for: a crafted file may crash it or make it loop. So
// the program reads it in a process of its own, bookshop-readold, installed
// beside the program. The reader writes the new shop file where it is told
// and reports on its standard output, one line at a time:
//   progress <done> <total>
//   problem <JSON array: table, id, column, value, what, done>
//   figures <JSON object: the figures found, money in fen; jet3>
//   refused <JSON string: the reason, for the operator>
//   done
// The program believes none of it: every line is checked, a crash, a silence
// longer than the limit, a line it cannot read or a non-zero exit is a
// refusal, and the file the reader wrote is checked (by the checker, in a
// process of its own too) and counted again before it is offered.
namespace OldShopReader {

// Where bookshop-readold is (beside this program or in the package's
// lib/bookshop folder); empty when it is not installed.
QString installedReader();

struct Programs {
    QString reader;              // empty: the old file is read in this process (the log says so)
    QString checker;             // for the new file; empty: checked in this process
    int silenceLimitMs = 180000; // a reader saying nothing for this long is stopped
};

// OldShopImport::convert() done by the reader program; the same contract:
// on failure newFile and everything the reader left beside it are gone.
Outcome<> convert(const Programs& programs, const QString& oldFile, const QString& newFile, const QString& key,
                  OldShopImport::Result* result, const OldShopImport::Options& options = {});

// The reader's side: bookshop-readold --to <new file> -- <old file>, the key
// on standard input. Exit code 0 when the new file is written.
int runReader(int argc, char* argv[]);

} // namespace OldShopReader
