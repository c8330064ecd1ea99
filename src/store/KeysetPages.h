#pragma once

#include "common/Outcome.h"
#include "common/Result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Database;

// A list query split into the parts keyset paging needs. Every value is bound.
struct ListQuery {
    QString columns;   // the select list
    QString from;      // the tables, in the order the joins should run (CROSS JOIN fixes it)
    QString where;     // conditions with ? for each value; may be empty
    QVariantList args; // the values of where's placeholders, in order
    QStringList keys;  // the ascending order; together unique (the last is the row id)

    // Optional, for a single integer key: the key map walks these tables and
    // conditions instead (fewer joins, a narrower index) and leaves out the
    // keys excluded() names, which must give exactly the keys of the full query.
    QString mapFrom;
    QString mapWhere;
    QVariantList mapArgs;
    std::function<Outcome<QSet<qint64>>(Database&)> excluded;
};

using ListRows = QList<QVariantList>;

// Reads one page of a list without walking to it: a sparse map from position
// to key (every kStride-th key, taken with one walk over the keys only) finds
// the page's first row by index, and at most kStride - 1 rows are skipped.
// A row written since the map was made (a delete, a return, a clearing, by
// any window) can move every later position, so the map is made again then.
class KeysetPages {
public:
    static constexpr int kStride = 128;

    KeysetPages(Database& db, ListQuery query);

    const ListQuery& query() const { return m_query; }

    // Rows first .. first + count - 1, counting from 1; fewer past the end.
    Outcome<ListRows> page(qint64 first, int count);
    // The number of rows the query gives (walks the keys once, then known).
    Outcome<qint64> rowCount();
    // Every row in order, streamed; the callback returns false to stop.
    Status forEachRow(const std::function<bool(const QVariantList& row)>& take);
    // For a single integer key: the rows whose key is in (after, upTo], in
    // order, at most limit of them. A scan in such steps leaves the caller
    // free between them.
    Outcome<ListRows> keyRange(qint64 after, qint64 upTo, int limit);
    // The largest key of the query's first table (0 when empty).
    Outcome<qint64> largestKey();

private:
    Status mapKeys();
    QString keyCondition() const;

    Database& m_db;
    ListQuery m_query;
    bool m_mapped = false;
    qint64 m_mappedAt = 0; // the database's change count the map was made at
    QList<QVariantList> m_anchors; // the keys at positions 1, 1 + kStride, 1 + 2 kStride, ...
    qint64 m_rows = 0;
};

namespace ListSql {

// A LIKE pattern that finds the text anywhere, the text taken literally:
// its %, _ and \ are escaped for "LIKE ? ESCAPE '\'".
QString containsPattern(const QString& text);

} // namespace ListSql
