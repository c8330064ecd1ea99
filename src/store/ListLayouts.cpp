/*
 * Reads the shop's saved column layout for one list kind from 窗口设置: shown rows only, by position
 * with id breaking ties.
 */
#include "store/ListLayouts.h"

#include "store/Database.h"

Outcome<QList<ListColumn>> ListLayouts::load(Database& db, int kind) {
    Statement st = db.prepare(QStringLiteral(R"(SELECT "标题","列宽","对齐","图片索引" FROM "窗口设置" )"
                                             R"(WHERE "显示否"<>0 AND "类型"=? ORDER BY "位置", id)"));
    st.bind(1, kind);
    QList<ListColumn> columns;
    while (st.next()) {
        // Widths and codes may have been stored as fractions; they are whole numbers here.
        columns.append({st.text(0), static_cast<int>(st.number(1)), static_cast<int>(st.number(2)),
                        st.isNull(3) ? -1 : static_cast<int>(st.number(3))});
    }
    if (!st.error().isEmpty())
        return Outcome<QList<ListColumn>>::failure(std::nullopt, st.error());
    return Outcome<QList<ListColumn>>::success(columns);
}
