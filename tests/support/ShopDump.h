#pragma once

#include "store/Database.h"

#include <QStringList>

// Every row of every table of a shop file, as text: equal dumps are equal
// shops. The columns named in leaveOut ("table.column", values that differ
// by design such as salted password hashes) are dumped as "*".
inline QStringList shopDump(Database& db, const QStringList& leaveOut = {}) {
    QStringList tables;
    Statement names = db.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (names.next())
        tables.append(names.text(0));
    QStringList rows;
    for (const QString& table : tables) {
        Statement st = db.prepare(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table));
        while (st.next()) {
            QStringList values{table};
            for (int c = 0; c < st.columnCount(); ++c) {
                if (leaveOut.contains(table + QLatin1Char('.') + st.columnName(c)))
                    values.append(QStringLiteral("*"));
                else
                    values.append(st.isNull(c) ? QStringLiteral("NULL") : st.value(c).toString());
            }
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    return rows;
}
