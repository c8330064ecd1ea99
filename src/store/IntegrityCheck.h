#pragma once

#include "common/Outcome.h"

#include <QString>

class Database;

// The engine's own check of a shop file's pages, b-trees and indexes.
namespace IntegrityCheck {

// PRAGMA quick_check: every page and b-tree, the free list, every page used
// once, NOT NULL and CHECK, and each index holding as many rows as its table;
// not whether the index's entries are its rows'. The first problem the engine
// reports; empty when it reports none. A failure when the check cannot run.
Outcome<QString> quick(Database& db);

// The whole PRAGMA integrity_check, on both of the machine's cores: the open
// connection and a second one to the same file (opened with key) on a thread
// of its own share the parts below, and what they found is taken in the
// parts' order, whichever finished first. The first problem; empty when none.
//
// The parts cover what one PRAGMA integrity_check covers. It runs the b-tree
// check over every tree of the file (with the free list and the pages no tree
// uses), then per table its NOT NULL, type and CHECK tests, its indexes' row
// counts and, for every row, each index's entry (present, same values,
// unique where it must be; a WITHOUT ROWID table's key order). The parts:
//  - PRAGMA quick_check: all of that except the entries of the indexes;
//  - PRAGMA integrity_check(<table>) for every table of the file: that
//    table's trees, tests and entries (no free list, no page accounting:
//    those are the quick check's).
// The table names come from the program's schema at the file's version: a
// file with a table the program does not make (which the schema check then
// refuses anyway) is checked with one whole PRAGMA integrity_check instead.
Outcome<QString> thorough(Database& db, const QString& key);

} // namespace IntegrityCheck
