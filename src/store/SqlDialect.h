#pragma once

#include <QString>
#include <QStringList>

class Database;

// What the two engines say differently, written once for each: the schema's
// steps, the question whether a table exists, the kept figures' triggers.
// The program's other SQL is the same text on both (Database hands the
// server its `$n` placeholders and ILIKE, see PgText).
//
// On the server the shop's numbers (book, member) are citext, which compares
// and matches without regard to case as the file's NOCASE does, and are
// unique; amounts are numeric(12,2), exact to the fen; days are dates.
namespace SqlDialect {

enum class Engine { File, Server };

Engine of(const Database& db);

// A name (table, column, index, database) as SQL spells it on both engines:
// in double quotes, a double quote inside doubled. Names take no parameters.
QString quotedName(QString name);

// The schema step that brings a database to version (1 to the current one).
QString schemaStep(Engine engine, int version);

// SQL counting the tables of the name bound at position 1 (0 or 1).
QString tableCount(Engine engine);

// A query of the whole numbers in a JSON array bound at its one `?`, for
// `IN (...)`: a list of any length as one value.
QString numbersFromJson(const Database& db);

// What a SELECT ends with when it reads a row the transaction is about to
// decide on and change (a copy's state, a member's balance, a rental's
// flags): " FOR UPDATE" on the server, where another counter's transaction
// then waits for this one to end; nothing on the file, whose write
// transactions already follow one another.
QString forUpdate(const Database& db);

// Words after a text column that make it compare byte by byte (code point
// order), as the file's columns without a collation do: empty on the file.
QString bytewiseOrder(Engine engine);

// The channel on which the server names each of the shop's tables that a
// committed transaction wrote (NOTIFY, its payload the table's name; one
// notification per table and transaction). A statement-level trigger on
// every table the lists, the status panel and the counter show sends it, so
// a write from any program counts.
QString changesChannel();
// The tables named on the channel.
QStringList changedTables();

// The kept figures' table.
QString keptFigureTable(Engine engine);
// The kept figures' triggers: each row's old values leave their figures, its new ones join theirs.
QString keptFigureTriggers(Engine engine);

} // namespace SqlDialect
