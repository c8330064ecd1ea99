#pragma once

#include "common/Outcome.h"
#include "store/BackupArchive.h"

#include <QString>

// A database file nobody vouches for (a restore's unpacked file, the shop's
// file after the program died) is checked by a separate process: a file
// crafted to crash the engine then crashes the checker, and the program
// refuses the file instead of dying with it. The checker is bookshop-check,
// installed beside the program; it reads the key from its standard input
// (never from its arguments, which every user can list).
namespace IsolatedCheck {

// Where bookshop-check is: beside this program, or in the package's
// lib/bookshop folder; empty when it is not installed.
QString installedChecker();
// Where a helper program of the package is, found the same way.
QString installedHelper(const QString& name);

struct Verdict {
    Outcome<> status;
    bool inUse = false; // another program held the file locked: it was not checked, nor is it damaged
};

// Runs BackupArchive::checkShopFile in the checker. With no checker program
// (an empty path or one that does not exist) the check runs in this process
// and the log says so.
Verdict checkShopFile(const QString& checker, const QString& file, const QString& key, BackupArchive::CheckDepth depth);

// The checker's side: reads the key from standard input, checks, prints a
// failure's reason on standard output; exit code 0 when the file serves.
int runChecker(int argc, char* argv[]);

} // namespace IsolatedCheck
