#include "store/SchemaCheck.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

struct SchemaObject {
    QString type;
    QString table;
    QString sql;
};

// The definition as the engine keeps it, with runs of white space made one:
// a file made by an older engine or reformatted source is still the same.
QString normalized(const QString& sql) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString(sql).replace(space, QStringLiteral(" ")).trimmed();
}

Outcome<> readObjects(Database& db, QHash<QString, SchemaObject>& objects) {
    Statement st = db.prepare(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    while (st.next())
        objects.insert(st.text(1), {st.text(0), st.text(2), normalized(st.text(3))});
    if (!st.error().isEmpty())
        return Outcome<>::failure(QStringLiteral("cannot read the schema: %1").arg(st.error()));
    return Outcome<>::success();
}

// What the program makes at that version, built by the program's own steps.
// In memory: nothing is written, so a full disk cannot make a sound shop look damaged.
// (The engine wants a key; an in-memory database is never encrypted with it.)
Outcome<> buildReference(Database& reference, int version) {
    if (Outcome<> s = reference.create(QStringLiteral(":memory:"), QStringLiteral("reference")); !s)
        return Outcome<>::failure(QStringLiteral("cannot build the reference schema: %1").arg(s.diagnostic()));
    if (Outcome<> s = Schema::buildVersion(reference, version); !s)
        return Outcome<>::failure(QStringLiteral("cannot build the reference schema: %1").arg(s.diagnostic()));
    return Outcome<>::success();
}

} // namespace

Outcome<> SchemaCheck::verifyObjects(Database& db) {
    const int version = db.userVersion();
    if (version < 0 || version > Schema::kCurrentVersion)
        return Outcome<>::failure(QStringLiteral("unknown schema version %1").arg(version));
    Database reference;
    if (Outcome<> s = buildReference(reference, version); !s)
        return s;
    QHash<QString, SchemaObject> expected;
    QHash<QString, SchemaObject> found;
    if (Outcome<> s = readObjects(reference, expected); !s)
        return s;
    if (Outcome<> s = readObjects(db, found); !s)
        return s;

    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const SchemaObject& object = it.value();
        // The planner's figures, written by the engine when asked to analyse.
        if (object.type == QStringLiteral("table") && it.key() == QStringLiteral("sqlite_stat1"))
            continue;
        const auto own = expected.constFind(it.key());
        if (own == expected.cend())
            return Outcome<>::failure(QStringLiteral("%1 %2 is not the program's").arg(object.type, it.key()));
        if (own->type != object.type || own->table != object.table || own->sql != object.sql)
            return Outcome<>::failure(
                QStringLiteral("%1 %2 is not defined as the program defines it").arg(object.type, it.key()));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it->type != QStringLiteral("index") && !found.contains(it.key()))
            return Outcome<>::failure(QStringLiteral("%1 %2 is missing").arg(it->type, it.key()));
    }
    return Outcome<>::success();
}

QList<SchemaCheck::TableColumns> SchemaCheck::programTables(int version) {
    QList<TableColumns> tables;
    Database reference;
    if (version < 0 || version > Schema::kCurrentVersion || !buildReference(reference, version))
        return tables;
    Statement st = reference.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (st.next())
        tables.append({st.text(0), {}});
    for (TableColumns& t : tables) {
        // The program's own names.
        Statement columns =
            reference.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(SqlDialect::quotedName(t.table)));
        while (columns.next())
            t.columns.append(columns.text(1));
    }
    return tables;
}

Outcome<> SchemaCheck::verifyValueLengths(Database& db, const TableColumns& table, qint64 limit) {
    if (table.columns.isEmpty())
        return Outcome<>::success();
    // A number's text is never longer than this: below the limit, numbers
    // need not be written out as text to be measured.
    constexpr qint64 kLongestNumberText = 32;
    const QString test = limit >= kLongestNumberText
                             ? QStringLiteral("(typeof(%1) IN ('text', 'blob') AND length(%1) > ?1)")
                             : QStringLiteral("length(%1) > ?1");
    // Names of the program's schema, or of the engine's; identifiers take no parameters.
    QStringList tests;
    for (const QString& column : table.columns)
        tests.append(test.arg(SqlDialect::quotedName(column)));
    Statement st = db.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 LIMIT 1")
                                  .arg(SqlDialect::quotedName(table.table), tests.join(QStringLiteral(" OR "))));
    st.bind(1, limit);
    if (st.next())
        return Outcome<>::failure(
            QStringLiteral("row %1 of %2 holds a value longer than %3").arg(st.integer(0)).arg(table.table).arg(limit));
    if (!st.error().isEmpty())
        return Outcome<>::failure(QStringLiteral("cannot read %1: %2").arg(table.table, st.error()));
    return Outcome<>::success();
}
