#pragma once

#include "common/Money.h"
#include "common/Outcome.h"
#include "store/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Moves a whole shop between its two homes: from a database file onto an
// empty database on a PostgreSQL server, and from a server into a new file.
// Every table goes along with its ids (rentals, the archive, the money log,
// the reminder marks, the window layouts, the operators), the server's
// counters are set past the ids, and the kept figures are counted afresh on
// the target and checked. All or nothing: the target is written in one
// transaction, and a new file is written aside and only renamed into place
// once it is whole. Before the commit both sides are read again and their
// rows and money compared table by table; any difference undoes the move.
namespace ShopMove {

// Every table of a shop, in the order they are copied (the kept figures are
// counted, not copied; the version is the schema's).
const QStringList& tables();
// The amount columns of a table, summed by the comparison.
QStringList moneyColumns(const QString& table);

struct ColumnSum {
    QString column;
    Money source;
    Money target;
};

struct TableFigures {
    QString table;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
    QList<ColumnSum> sums;
    bool matches() const;
};

struct Report {
    QList<TableFigures> tables;
    bool matches() const;
    qint64 rows() const;
    // One line per table: rows on either side, then every amount's sums.
    QString text() const;
};

// done of total rows copied; the move cannot be cancelled halfway.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Copies the shop open in source (a file) into the empty database at target.
// Refused when that database already holds a shop.
Outcome<Report> toServer(Database& source, const ServerAddress& target, const Progress& progress = {});
// Copies the shop open in source (a server) into a new file at target,
// encrypted with key. Refused when the file exists.
Outcome<Report> toFile(Database& source, const QString& target, const QString& key, const Progress& progress = {});

// The figures of one shop, read as the comparison reads them (the tests'
// independent check reads them its own way).
Outcome<Report> figuresOf(Database& db);

} // namespace ShopMove
