/*
 * Pages through a list query by key instead of by OFFSET over full rows. page() gets the key of
 * its first row from keyAtPosition, which walks the narrow map query (keyAtWalkOffset) and steps
 * past the keys readExcluded found, then reads the page from that key with keyCondition. Looked-up
 * keys, excluded keys and the row count are cached together, and forgetIfChanged drops them all
 * once the database's change count moves, so page() and rowCount() call it before using any of
 * them. forEachRow, keyRange and largestKey query the tables directly and touch no cache.
 */
#include "store/KeysetPages.h"

#include "store/Database.h"
#include "store/SqlDialect.h"

#include <algorithm>

namespace {

// Returns the next free position so binders chain: from 1 with three values binds 1..3 and returns
// 4.
int bindAll(Statement& st, const QVariantList& values, int from = 1) {
    for (const QVariant& v : values)
        st.bindVariant(from++, v);
    return from;
}

// An anchor key after the list's values, as keyCondition() takes it: two keys bind the first twice.
int bindKey(Statement& st, const QVariantList& key, int pos) {
    if (key.size() == 1)
        return bindAll(st, key, pos);
    if (key.size() == 2)
        return bindAll(st, {key[0], key[0], key[1]}, pos);
    // An empty key (the first page) binds nothing and leaves pos unchanged.
    return pos;
}

QVariantList readRow(const Statement& st, int columns) {
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row.append(st.value(i));
    return row;
}

// Every row the statement gives, or its error.
Outcome<ListRows> readRows(Statement& st) {
    ListRows rows;
    const int columns = st.columnCount();
    while (st.next())
        rows.append(readRow(st, columns));
    // next() is false both at the end and on failure, so the error text tells them apart.
    if (!st.error().isEmpty())
        return Outcome<ListRows>::failure(std::nullopt, st.error());
    return Outcome<ListRows>::success(rows);
}

} // namespace

KeysetPages::KeysetPages(Database& db, ListQuery query) : m_db(db), m_query(std::move(query)) {}

QString KeysetPages::keyCondition() const {
    // Rows at or after an anchor. For two keys the first one's range comes
    // first so that its index finds the anchor.
    const QStringList& k = m_query.keys;
    if (k.size() == 1)
        return QStringLiteral("%1 >= ?").arg(k[0]);
    // With keys (a,id) and anchor (5,12) this reads a >= 5 AND (a > 5 OR id >= 12), so bindKey
    // binds 5, 5, 12.
    return QStringLiteral("%1 >= ? AND (%1 > ? OR %2 >= ?)").arg(k[0], k[1]);
}

// Any write since the last read resets every cached figure; m_rows -1 marks the count as unknown,
// and clearing m_excludedRead makes readExcluded query again.
Outcome<> KeysetPages::forgetIfChanged() {
    const qint64 changeCount = m_db.changeCount();
    if (m_readAt == changeCount)
        return Outcome<>::success();
    m_readAt = changeCount;
    m_excludedRead = false;
    m_excluded.clear();
    m_keys.clear();
    m_rows = -1;
    return Outcome<>::success();
}

namespace {

// {3,7} becomes "[3,7]" in the set's own order; it is bound as one text value, so any number of
// ids needs a single placeholder.
QString jsonNumbers(const QSet<qint64>& ids) {
    QStringList texts;
    texts.reserve(ids.size());
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// Runs only when there is a map query and an excluded() callback, and keeps only the excluded keys
// the narrow walk contains, in ascending order, which keyAtPosition's binary search and rowCount's
// subtraction rely on.
Outcome<> KeysetPages::readExcluded() {
    if (m_excludedRead)
        return Outcome<>::success();
    m_excluded.clear();
    if (!m_query.mapFrom.isEmpty() && m_query.excluded) {
        Outcome<QSet<qint64>> gone = m_query.excluded(m_db);
        if (!gone)
            return Outcome<>::failure(gone.diagnostic());
        if (!gone->isEmpty()) {
            // Only those the walk meets move its positions.
            const QString& key = m_query.keys.constFirst();
            const QString condition =
                m_query.mapWhere.isEmpty() ? QString() : m_query.mapWhere + QStringLiteral(" AND ");
            Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3%1 IN (%4) ORDER BY %1")
                                            .arg(key, m_query.mapFrom, condition, SqlDialect::numbersFromJson(m_db)));
            // mapWhere's placeholders come before the IN list in the statement text, so mapArgs
            // are bound first and the JSON takes the next position.
            const int pos = bindAll(st, m_query.mapArgs);
            st.bind(pos, jsonNumbers(*gone));
            while (st.next())
                m_excluded.append(st.integer(0));
            if (!st.error().isEmpty())
                return Outcome<>::failure(st.error());
        }
    }
    m_excludedRead = true;
    return Outcome<>::success();
}

Outcome<QVariantList> KeysetPages::keyAtWalkOffset(qint64 offset) {
    if (const auto known = m_keys.constFind(offset); known != m_keys.cend())
        return Outcome<QVariantList>::success(*known);
    const bool narrow = !m_query.mapFrom.isEmpty();
    const QString& from = narrow ? m_query.mapFrom : m_query.from;
    QStringList conditions;
    const QString& where = narrow ? m_query.mapWhere : m_query.where;
    if (!where.isEmpty())
        conditions.append(QStringLiteral("(%1)").arg(where));
    // Walk on from the nearest offset already looked up before this one.
    auto before = m_keys.upperBound(offset);
    // With no earlier offset known the walk starts at the first row and skips the whole offset.
    const bool fromKnown = before != m_keys.begin();
    qint64 skip = offset;
    QVariantList start;
    if (fromKnown) {
        --before;
        // Offsets known at 128 and 256 and a request for 300: the walk starts at the key of 256,
        // which is row 0 of key >= anchor, so OFFSET 44 reaches row 300.
        skip = offset - before.key();
        start = before.value();
        conditions.append(keyCondition());
    }
    const QString order = m_query.keys.join(QLatin1Char(','));
    const QString whereText = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND ");
    Statement st =
        m_db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1 LIMIT 1 OFFSET ?").arg(order, from, whereText));
    int pos = bindAll(st, narrow ? m_query.mapArgs : m_query.args);
    if (fromKnown)
        pos = bindKey(st, start, pos);
    // OFFSET is the statement's last placeholder, so its value is bound after the args and the
    // anchor key.
    st.bind(pos, skip);
    if (!st.next()) {
        if (!st.error().isEmpty())
            return Outcome<QVariantList>::failure(std::nullopt, st.error());
        // Past the end the result is an empty key and nothing is cached.
        return Outcome<QVariantList>::success({});
    }
    const QVariantList key = readRow(st, static_cast<int>(m_query.keys.size()));
    // A bounded memory of positions: enough for a session of paging.
    if (m_keys.size() > 4096)
        m_keys.clear();
    m_keys.insert(offset, key);
    return Outcome<QVariantList>::success(key);
}

Outcome<QVariantList> KeysetPages::keyAtPosition(qint64 offset) {
    if (Outcome<> s = readExcluded(); !s)
        return Outcome<QVariantList>::failure(std::nullopt, s.diagnostic());
    // Every excluded key at or before the one found pushes the row one further.
    qint64 skipped = 0;
    // Keys 1..20 with 3 and 5 excluded, offset 3: walk offset 3 gives key 4 (one excluded at or
    // below), offset 4 gives 5 (two), offset 5 gives 6 (still two), so 6 is returned. The key's
    // first value is read as an integer, so this needs a single integer key.
    for (;;) {
        Outcome<QVariantList> key = keyAtWalkOffset(offset + skipped);
        // A failure, the end of the walk, or no exclusions needs no adjustment.
        if (!key || key->isEmpty() || m_excluded.isEmpty())
            return key;
        const qint64 at = key->constFirst().toLongLong();
        const qint64 before = std::upper_bound(m_excluded.cbegin(), m_excluded.cend(), at) - m_excluded.cbegin();
        if (before == skipped)
            return key;
        skipped = before;
    }
}

Outcome<qint64> KeysetPages::rowCount() {
    if (Outcome<> s = forgetIfChanged(); !s)
        return Outcome<qint64>::failure(std::nullopt, s.diagnostic());
    if (m_rows >= 0)
        return Outcome<qint64>::success(m_rows);
    if (Outcome<> s = readExcluded(); !s)
        return Outcome<qint64>::failure(std::nullopt, s.diagnostic());
    const bool narrow = !m_query.mapFrom.isEmpty();
    // A kept count includes the excluded rows, so it is used only when none are excluded; mapCount
    // may return nothing, and then the rows are counted.
    if (narrow && m_excluded.isEmpty() && m_query.mapCount) {
        const Outcome<std::optional<qint64>> kept = m_query.mapCount(m_db);
        if (!kept)
            return Outcome<qint64>::failure(std::nullopt, kept.diagnostic());
        if (*kept) {
            m_rows = **kept;
            return Outcome<qint64>::success(m_rows);
        }
    }
    const QString& where = narrow ? m_query.mapWhere : m_query.where;
    Statement st = m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                                    .arg(narrow ? m_query.mapFrom : m_query.from,
                                         where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    bindAll(st, narrow ? m_query.mapArgs : m_query.args);
    if (!st.next())
        return Outcome<qint64>::failure(std::nullopt, st.error());
    // m_excluded holds only keys the walk contains, so 100 counted with 3 excluded gives 97.
    m_rows = st.integer(0) - m_excluded.size();
    return Outcome<qint64>::success(m_rows);
}

Outcome<ListRows> KeysetPages::page(qint64 first, int count) {
    if (first < 1)
        first = 1;
    if (count <= 0)
        return Outcome<ListRows>::success({});
    if (Outcome<> s = forgetIfChanged(); !s)
        return Outcome<ListRows>::failure(std::nullopt, s.diagnostic());
    // The first page needs no lookup: one indexed read.
    QVariantList key;
    if (first > 1) {
        // Offsets count from 0, so first - 1 is the page's own first row, which keyCondition's >=
        // keeps: page(129, 128) looks up offset 128 and reads 128 rows from that key on.
        Outcome<QVariantList> found = keyAtPosition(first - 1);
        if (!found)
            return Outcome<ListRows>::failure(std::nullopt, found.diagnostic());
        if (found->isEmpty())
            return Outcome<ListRows>::success({});
        key = *found;
    }
    QStringList conditions;
    if (!m_query.where.isEmpty())
        conditions.append(QStringLiteral("(%1)").arg(m_query.where));
    if (!key.isEmpty())
        conditions.append(keyCondition());
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND ");
    // The page reads the full query, not the map, so the map walk must give the same keys as the
    // full query plus the excluded ones.
    Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ?")
                                    .arg(m_query.columns, m_query.from, where, m_query.keys.join(QLatin1Char(','))));
    int pos = bindAll(st, m_query.args);
    // The key's values follow where's in the statement text, and LIMIT comes last.
    pos = bindKey(st, key, pos);
    st.bind(pos, static_cast<qint64>(count));
    return readRows(st);
}

// Reads the whole list in one statement; a callback returning false ends the walk as a success.
Outcome<> KeysetPages::forEachRow(const std::function<bool(const QVariantList&)>& take) {
    const QString where = m_query.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_query.where;
    Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                    .arg(m_query.columns, m_query.from, where, m_query.keys.join(QLatin1Char(','))));
    bindAll(st, m_query.args);
    const int columns = st.columnCount();
    while (st.next()) {
        if (!take(readRow(st, columns)))
            return Outcome<>::success();
    }
    if (!st.error().isEmpty())
        return Outcome<>::failure(st.error());
    return Outcome<>::success();
}

Outcome<ListRows> KeysetPages::keyRange(qint64 after, qint64 upTo, int limit) {
    const QString& key = m_query.keys.constFirst();
    QString where = QStringLiteral(" WHERE %1 > ? AND %1 <= ?").arg(key);
    if (!m_query.where.isEmpty())
        where += QStringLiteral(" AND (%1)").arg(m_query.where);
    Statement st = m_db.prepare(
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ?").arg(m_query.columns, m_query.from, where, key));
    // The key bounds precede where's conditions in the statement text, so they take positions 1
    // and 2 and args start at 3.
    st.bind(1, after);
    st.bind(2, upTo);
    const int pos = bindAll(st, m_query.args, 3);
    st.bind(pos, static_cast<qint64>(limit));
    return readRows(st);
}

// Reads the maximum over the whole first table, ignoring where.
Outcome<qint64> KeysetPages::largestKey() {
    // The key's table is the first of the FROM list.
    const QString table = m_query.from.section(QLatin1Char(' '), 0, 0);
    Statement st = m_db.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(m_query.keys.constFirst(), table));
    if (!st.next())
        return Outcome<qint64>::failure(std::nullopt, st.error());
    return Outcome<qint64>::success(st.integer(0));
}

// "5%" becomes "%5\%%": the added outer % match any text and the inner one is escaped.
QString ListSql::containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(QLatin1Char('%'));
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    escaped.append(QLatin1Char('%'));
    return escaped;
}
