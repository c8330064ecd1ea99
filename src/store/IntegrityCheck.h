#pragma once

#include "common/Outcome.h"

#include <QString>

class Database;

// The engine's own check of a shop file's pages, b-trees and indexes, and the
// measure of its values (SchemaCheck::verifyValueLengths).
namespace IntegrityCheck {

// PRAGMA quick_check: every page and b-tree, the free list, every page used
// once, NOT NULL and CHECK, and each index holding as many rows as its table;
// not whether the index's entries are its rows'. The first problem the engine
// reports; empty when it reports none. A failure when the check cannot run.
Outcome<QString> quick(Database& db);

struct Findings {
    QString damage;    // the engine's first problem; empty when none
    QString longValue; // the first table (by name) holding a value too long, as SchemaCheck words it; empty when none
};

// The whole PRAGMA integrity_check and the values' lengths, on both of the
// machine's cores: the open connection and a second one to the same file
// (opened with key) on a thread of its own take the tasks below as they
// become free. What they found is taken in the tasks' order, whichever
// connection ran them and whichever finished first. A failure when the
// integrity check could not run.
//
// The tasks cover what one PRAGMA integrity_check covers. It runs the b-tree
// check over every tree of the file (with the free list and the pages no tree
// uses), then per table its NOT NULL, type and CHECK tests, its indexes' row
// counts and, for every row, each index's entry (present, same values,
// unique where it must be; a WITHOUT ROWID table's key order). The tasks:
//  - PRAGMA quick_check: all of that except the entries of the indexes;
//  - PRAGMA integrity_check(<table>) for every table of the file: that
//    table's trees, tests and entries (no free list, no page accounting:
//    those are the quick check's);
//  - the values' lengths, per table.
// The table and column names are the program's at the file's version (or the
// engine's planner figures'). A file with a table the program does not make,
// which the schema check refuses anyway, gets one whole PRAGMA integrity_check
// instead, and the values of the tables that are not the program's are not
// measured.
Outcome<Findings> thorough(Database& db, const QString& key);

} // namespace IntegrityCheck
