/*
 * Sets a table's indexes and triggers aside for a bulk load and makes them again afterwards. take
 * records each definition in m_setAside and then drops it; both restore overloads replay those
 * definitions on the same Database. The order is take, then restore(table) per loaded table, then
 * restore() for the rest.
 */
#include "store/BulkLoad.h"

#include "store/Database.h"
#include "store/KeptFigures.h"
#include "store/SqlDialect.h"

Outcome<IndexesSetAside> IndexesSetAside::take(Database& db, const QStringList& tables) {
    IndexesSetAside aside(db);
    for (const QString& table : tables) {
        // sql IS NOT NULL skips the engine's own indexes for UNIQUE and PRIMARY KEY constraints,
        // which cannot be dropped.
        Statement made = db.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN "
                                                   "('index', 'trigger') AND sql IS NOT NULL AND tbl_name=? "
                                                   "ORDER BY type, name"));
        made.bind(1, table);
        while (made.next())
            aside.m_setAside.append(
                {table, made.value(0).toString(), made.value(1).toString(), made.value(2).toString()});
        if (!made.error().isEmpty())
            return Outcome<IndexesSetAside>::failure(made.error());
    }
    // Dropping starts only after every table was read, so a failed read drops nothing.
    for (const Made& m : aside.m_setAside) {
        // Names of the program's own schema, read back from the file.
        const QString drop =
            m.type == QStringLiteral("index") ? QStringLiteral("DROP INDEX %1") : QStringLiteral("DROP TRIGGER %1");
        if (Outcome<> s = db.exec(drop.arg(SqlDialect::quotedName(m.name))); !s)
            return Outcome<IndexesSetAside>::failure(s.diagnostic());
    }
    return Outcome<IndexesSetAside>::success(std::move(aside));
}

Outcome<> IndexesSetAside::restore(const QString& table) {
    for (const Made& m : std::as_const(m_setAside))
        if (m.table == table)
            if (Outcome<> s = m_db->exec(m.sql); !s)
                return s;
    m_setAside.removeIf([&table](const Made& m) { return m.table == table; });
    return Outcome<>::success();
}

Outcome<> IndexesSetAside::restore() {
    for (const Made& m : m_setAside)
        if (Outcome<> s = m_db->exec(m.sql); !s)
            return s;
    m_setAside.clear();
    // Recounted only once the triggers exist again.
    return KeptFigures::recount(*m_db);
}
