// The main list's search, stepped as the window shows it: the first page
// comes as soon as it is found, the rest while the clerk reads it.
#include "reports/MainLists.h"

#include "store/Database.h"
#include "store/SqlDialect.h"

#include <algorithm>

namespace {

// Builds a JSON array text such as [3,7,12], bound as one parameter and unpacked in SQL by the
// dialect's numbersFromJson expression; an empty list gives [].
QString jsonNumbers(const QList<qint64>& ids) {
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(ids[i]);
    }
    return text + QLatin1Char(']');
}

} // namespace

// Picks how later steps walk. A rental search with a candidate condition collects up to
// kIndexedMatches rental ids and reads them by number. Any other search walks key ranges up to the
// largest key.
Outcome<> MainListSource::startSearch() {
    m_searchStarted = true;
    const QString candidates = m_list.kind == ListKind::Rentals ? candidateSql(m_list.searchChoice) : QString();
    if (!candidates.isEmpty()) {
        Statement st = m_db.prepare(QStringLiteral("SELECT zjk.id FROM zjk WHERE %1 LIMIT ?2").arg(candidates));
        // The limit is one above kIndexedMatches, so receiving kIndexedMatches + 1 rows shows
        // there are too many to read by number.
        st.bindAll(ListSql::containsPattern(m_list.searchText), static_cast<qint64>(kIndexedMatches) + 1);
        QList<qint64> ids;
        while (st.next())
            ids.append(st.integer(0));
        if (!st.error().isEmpty())
            return Outcome<>::failure(st.error());
        if (ids.size() <= kIndexedMatches) {
            // Sorted ascending and without repeats, because candidateStep takes runs of nearby
            // numbers from the front of this list.
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            m_byCandidates = true;
            m_candidates = ids;
            return Outcome<>::success();
        }
        // Many matches: they come often enough walking the rentals in order.
    }
    Outcome<qint64> end = m_pages->largestKey();
    if (!end)
        return Outcome<>::failure(end.diagnostic());
    m_searchEnd = *end;
    return Outcome<>::success();
}

Outcome<ListRows> MainListSource::candidateStep(int limit) {
    // The candidates of one step's range of numbers, from the first one left.
    const qint64 upTo = m_candidates[m_nextCandidate] + kSearchStep - 1;
    QList<qint64> ids;
    while (m_nextCandidate < m_candidates.size() && m_candidates[m_nextCandidate] <= upTo)
        ids.append(m_candidates[m_nextCandidate++]);
    const ListQuery& q = m_pages->query();
    Statement st =
        m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE (%3) AND zjk.id IN (%4) ORDER BY zjk.id LIMIT ?")
                         .arg(q.columns, q.from, q.where, SqlDialect::numbersFromJson(m_db)));
    int pos = 1;
    // The list's own arguments are bound first, as text, then the id array, then the limit, in the
    // order of the placeholders in the statement.
    for (const QVariant& v : q.args)
        st.bind(pos++, v.toString());
    st.bind(pos++, jsonNumbers(ids));
    st.bind(pos, static_cast<qint64>(limit));
    ListRows rows;
    const int columns = st.columnCount();
    while (st.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(st.value(i));
        rows.append(row);
    }
    if (!st.error().isEmpty())
        return Outcome<ListRows>::failure(std::nullopt, st.error());
    return Outcome<ListRows>::success(rows);
}

Outcome<MainListSource::SearchStep> MainListSource::nextSearchStep(int limit) {
    if (!m_searchStarted) {
        if (Outcome<> s = startSearch(); !s)
            return Outcome<SearchStep>::failure(std::nullopt, s.diagnostic());
    }
    SearchStep step;
    Outcome<ListRows> values = Outcome<ListRows>::success({});
    if (m_byCandidates) {
        if (m_nextCandidate < m_candidates.size() && limit > 0)
            values = candidateStep(limit);
        // The search is done once every candidate has been taken into a step.
        step.done = m_nextCandidate >= m_candidates.size();
    } else {
        if (m_searchAfter < m_searchEnd && limit > 0)
            values = m_pages->keyRange(m_searchAfter, m_searchAfter + kSearchStep, limit);
        // The range moves forward on every call, even past the end or with limit 0. The search is
        // done once the next range would start at or beyond the largest key.
        m_searchAfter += kSearchStep;
        step.done = m_searchAfter >= m_searchEnd;
    }
    if (!values)
        return Outcome<SearchStep>::failure(values.notice(), values.diagnostic());
    step.rows.reserve(values->size());
    for (const QVariantList& v : *values)
        step.rows.append(makeRow(v));
    return Outcome<SearchStep>::success(step);
}
