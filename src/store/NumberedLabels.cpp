/*
 * Looks up each asked number with one reused statement and keeps the rows found, in the asked
 * order.
 */
#include "store/NumberedLabels.h"

#include "store/AppContext.h"

Outcome<QList<Labels::Content>> NumberedLabels::forNumbers(const QStringList& numbers) {
    using Result = Outcome<QList<Labels::Content>>;
    // The limit is checked before any reading; most 0 means no limit.
    if (m_reading.most > 0 && numbers.size() > m_reading.most)
        return Result::failure(m_reading.tooMany, QStringLiteral("%1 labels asked for").arg(numbers.size()));
    Statement st = m_ctx.db().prepare(m_reading.sql);
    if (!st.isValid())
        return Result::failure(m_reading.readFailed, st.error());
    QList<Labels::Content> out;
    for (const QString& number : numbers) {
        // The one prepared statement is reset before each number is bound.
        st.reset();
        st.bindAll(number);
        if (st.next())
            out.append({number, st.text(0), st.columnCount() > 1 ? st.text(1) : QString()});
        else if (!st.error().isEmpty())
            return Result::failure(m_reading.readFailed, st.error());
    }
    // When no number is found at all the failure carries nothingToLabel.
    if (out.isEmpty())
        return Result::failure(Labels::nothingToLabel(), m_reading.noneFound);
    return Result::success(out);
}
