#include "store/KeysetPages.h"

#include "store/Database.h"

namespace {

void bindValue(Statement& st, int pos, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        st.bindNull(pos);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        st.bind(pos, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        st.bind(pos, value.toDouble());
        break;
    case QMetaType::QDate:
        st.bind(pos, value.toDate());
        break;
    default:
        st.bind(pos, value.toString());
        break;
    }
}

int bindAll(Statement& st, const QVariantList& values, int from = 1) {
    for (const QVariant& v : values)
        bindValue(st, from++, v);
    return from;
}

QVariantList readRow(const Statement& st, int columns) {
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row.append(st.value(i));
    return row;
}

} // namespace

KeysetPages::KeysetPages(Database& db, ListQuery query) : m_db(db), m_query(std::move(query)) {}

QString KeysetPages::keyCondition() const {
    // Rows at or after an anchor. For two keys the first one's range comes
    // first so that its index finds the anchor.
    const QStringList& k = m_query.keys;
    if (k.size() == 1)
        return QStringLiteral("%1 >= ?").arg(k[0]);
    return QStringLiteral("%1 >= ? AND (%1 > ? OR %2 >= ?)").arg(k[0], k[1]);
}

Status KeysetPages::mapKeys() {
    const qint64 changeCount = m_db.changeCount();
    if (m_mapped && m_mappedAt == changeCount)
        return Status::success();
    m_mapped = false;
    const bool narrow = !m_query.mapFrom.isEmpty();
    QSet<qint64> excluded;
    if (narrow && m_query.excluded) {
        Outcome<QSet<qint64>> gone = m_query.excluded(m_db);
        if (!gone)
            return Status::failure(gone.diagnostic());
        excluded = *gone;
    }
    const QString& from = narrow ? m_query.mapFrom : m_query.from;
    const QString& condition = narrow ? m_query.mapWhere : m_query.where;
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    const QString order = m_query.keys.join(QLatin1Char(','));
    Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1").arg(order, from, where));
    bindAll(st, narrow ? m_query.mapArgs : m_query.args);
    m_anchors.clear();
    qint64 rows = 0;
    const int keyCount = static_cast<int>(m_query.keys.size());
    while (st.next()) {
        if (!excluded.isEmpty() && excluded.contains(st.integer(0)))
            continue;
        if (rows % kStride == 0)
            m_anchors.append(readRow(st, keyCount));
        ++rows;
    }
    if (!st.error().isEmpty())
        return Status::failure(st.error());
    m_rows = rows;
    m_mapped = true;
    m_mappedAt = changeCount;
    return Status::success();
}

Outcome<qint64> KeysetPages::rowCount() {
    if (Status s = mapKeys(); !s)
        return Outcome<qint64>::failure(std::nullopt, s.error());
    return Outcome<qint64>::success(m_rows);
}

Outcome<ListRows> KeysetPages::page(qint64 first, int count) {
    if (first < 1)
        first = 1;
    if (count <= 0)
        return Outcome<ListRows>::success({});
    const qint64 anchor = (first - 1) / kStride;
    const qint64 skip = (first - 1) % kStride;
    // The first stride needs no map: page 1 costs one indexed read.
    if (anchor > 0) {
        if (Status s = mapKeys(); !s)
            return Outcome<ListRows>::failure(std::nullopt, s.error());
        if (anchor >= m_anchors.size())
            return Outcome<ListRows>::success({});
    }
    QStringList conditions;
    if (!m_query.where.isEmpty())
        conditions.append(QStringLiteral("(%1)").arg(m_query.where));
    if (anchor > 0)
        conditions.append(keyCondition());
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND ");
    Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ? OFFSET ?")
                                    .arg(m_query.columns, m_query.from, where, m_query.keys.join(QLatin1Char(','))));
    int pos = bindAll(st, m_query.args);
    if (anchor > 0) {
        const QVariantList& key = m_anchors[anchor];
        if (key.size() == 1) {
            bindValue(st, pos++, key[0]);
        } else {
            bindValue(st, pos++, key[0]);
            bindValue(st, pos++, key[0]);
            bindValue(st, pos++, key[1]);
        }
    }
    st.bind(pos++, static_cast<qint64>(count));
    st.bind(pos, skip);
    ListRows rows;
    const int columns = st.columnCount();
    while (st.next())
        rows.append(readRow(st, columns));
    if (!st.error().isEmpty())
        return Outcome<ListRows>::failure(std::nullopt, st.error());
    return Outcome<ListRows>::success(rows);
}

Status KeysetPages::forEachRow(const std::function<bool(const QVariantList&)>& take) {
    const QString where = m_query.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_query.where;
    Statement st = m_db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                                    .arg(m_query.columns, m_query.from, where, m_query.keys.join(QLatin1Char(','))));
    bindAll(st, m_query.args);
    const int columns = st.columnCount();
    while (st.next()) {
        if (!take(readRow(st, columns)))
            return Status::success();
    }
    if (!st.error().isEmpty())
        return Status::failure(st.error());
    return Status::success();
}

Outcome<ListRows> KeysetPages::keyRange(qint64 after, qint64 upTo, int limit) {
    const QString& key = m_query.keys.constFirst();
    QString where = QStringLiteral(" WHERE %1 > ? AND %1 <= ?").arg(key);
    if (!m_query.where.isEmpty())
        where += QStringLiteral(" AND (%1)").arg(m_query.where);
    Statement st = m_db.prepare(
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ?").arg(m_query.columns, m_query.from, where, key));
    st.bind(1, after);
    st.bind(2, upTo);
    const int pos = bindAll(st, m_query.args, 3);
    st.bind(pos, static_cast<qint64>(limit));
    ListRows rows;
    const int columns = st.columnCount();
    while (st.next())
        rows.append(readRow(st, columns));
    if (!st.error().isEmpty())
        return Outcome<ListRows>::failure(std::nullopt, st.error());
    return Outcome<ListRows>::success(rows);
}

Outcome<qint64> KeysetPages::largestKey() {
    // The key's table is the first of the FROM list.
    const QString table = m_query.from.section(QLatin1Char(' '), 0, 0);
    Statement st = m_db.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(m_query.keys.constFirst(), table));
    if (!st.next())
        return Outcome<qint64>::failure(std::nullopt, st.error());
    return Outcome<qint64>::success(st.integer(0));
}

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
