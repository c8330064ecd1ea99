#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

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
    // Optional: the map's row count as the database keeps it (nothing when it
    // cannot say), used when nothing is excluded instead of counting the rows.
    std::function<Outcome<std::optional<qint64>>(Database&)> mapCount;
};

using ListRows = QList<QVariantList>;

// Reads one page of a list without walking it whole: the key at the page's
// position comes from one narrow query over the keys only (an index walk,
// from the nearest position already looked up), then the page is read from
// that key by index. A row written since (a delete, a return, a clearing, by
// any window) can move every later position, so what was looked up is
// forgotten then.
class KeysetPages {
public:
    // Lists longer than this have later pages that need a position looked up.
    static constexpr int kStride = 128;

    KeysetPages(Database& db, ListQuery query);

    const ListQuery& query() const { return m_query; }

    // Rows first .. first + count - 1, counting from 1; fewer past the end.
    Outcome<ListRows> page(qint64 first, int count);
    // The number of rows the query gives (one count over the keys, then known).
    Outcome<qint64> rowCount();
    // Every row in order, streamed; the callback returns false to stop.
    Outcome<> forEachRow(const std::function<bool(const QVariantList& row)>& take);
    // For a single integer key: the rows whose key is in (after, upTo], in
    // order, at most limit of them. A scan in such steps leaves the caller
    // free between them.
    Outcome<ListRows> keyRange(qint64 after, qint64 upTo, int limit);
    // The largest key of the query's first table (0 when empty).
    Outcome<qint64> largestKey();

private:
    Outcome<> forgetIfChanged();
    Outcome<> readExcluded();
    // The key of the row at offset (from 0) among the narrow walk's rows,
    // excluded ones counted; empty past the end.
    Outcome<QVariantList> keyAtWalkOffset(qint64 offset);
    // The key of the list's row at offset (from 0); empty past the end.
    Outcome<QVariantList> keyAtPosition(qint64 offset);
    QString keyCondition() const;

    Database& m_db;
    ListQuery m_query;
    qint64 m_readAt = -1; // the database's change count what follows was read at
    bool m_excludedRead = false;
    QList<qint64> m_excluded;          // ascending: keys of the walk that the list leaves out
    QMap<qint64, QVariantList> m_keys; // walk offset -> key, as looked up
    qint64 m_rows = -1;
};

namespace ListSql {

// A LIKE pattern that finds the text anywhere, the text taken literally:
// its %, _ and \ are escaped for "LIKE ? ESCAPE '\'".
QString containsPattern(const QString& text);

} // namespace ListSql
