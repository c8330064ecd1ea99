#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// A load of many rows into the shop file's large tables. A row at a time into
// tables with their indexes and the kept counts' triggers in place costs a
// walk of every index and every trigger per row: for the load they are set
// aside, then made again once, each index built in one sorted pass, and the
// kept counts counted once. Runs inside the caller's transaction (the file
// engine only), so a load that fails leaves the shop as it was.
class IndexesSetAside {
public:
    // Drops the indexes and triggers of these tables, keeping how they were made.
    static Outcome<IndexesSetAside> take(Database& db, const QStringList& tables);
    // Makes one table's again once its rows are in, while others still load.
    Outcome<> restore(const QString& table);
    // Makes the rest again and counts the kept figures afresh.
    Outcome<> restore();

private:
    struct Made {
        QString table;
        QString type; // index or trigger
        QString name;
        QString sql; // how it was made
    };
    explicit IndexesSetAside(Database& db) : m_db(&db) {}
    Database* m_db;
    QList<Made> m_setAside;
};
