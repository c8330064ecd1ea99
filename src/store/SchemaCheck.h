#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class Database;

// A database file the program did not just make itself (a restore's archive,
// kbt.db at start) is only worked in when its schema is exactly the program's:
// a view in a table's place, a trigger of someone else's or a column changed
// would run its own code inside every rental, list or money change.
namespace SchemaCheck {

// The longest text (in characters) or blob (in bytes) a shop may hold in any
// column. Every box of the program holds less (line boxes 32,767 characters,
// the remarks box this much); a longer value can only come from a crafted file
// and would choke the lists that show it.
inline constexpr qint64 kMaxValueLength = qint64{1} << 20;

// Every table, index and trigger in the file is one the program made at the
// file's version (PRAGMA user_version), with the program's own definition,
// and every table and trigger of that version is there. Views and any other
// object are refused. An index of the program that is missing only costs
// speed and is accepted. The engine's planner statistics (sqlite_stat1) are
// accepted too.
Outcome<> verifyObjects(Database& db);

struct TableColumns {
    QString table;
    QStringList columns;
};

// The tables the program makes at that version (the engine's own among them),
// by name, with their columns; none for a version that is not the program's.
QList<TableColumns> programTables(int version);

// No value of the table's columns is longer than limit. Reads every row (for
// restores); the names are the program's (programTables) or the engine's.
Outcome<> verifyValueLengths(Database& db, const TableColumns& table, qint64 limit = kMaxValueLength);

} // namespace SchemaCheck
