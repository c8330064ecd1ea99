#include "store/IntegrityCheck.h"

#include "store/Database.h"
#include "store/SchemaCheck.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One PRAGMA of the check and what it reported.
struct Part {
    explicit Part(QString pragma) : sql(std::move(pragma)) {}
    QString sql;
    QStringList found;   // the engine's rows other than "ok"
    bool failed = false; // the PRAGMA could not run
    QString error;
};

void run(Database& db, Part& part) {
    Statement st = db.prepare(part.sql);
    bool answered = false;
    while (st.next()) {
        answered = true;
        if (st.text(0) != QStringLiteral("ok"))
            part.found.append(st.text(0));
    }
    if (part.found.isEmpty() && (!answered || !st.error().isEmpty())) {
        part.failed = true;
        part.error = st.error();
    }
}

// The first problem of the parts in their order.
Outcome<QString> firstProblem(const std::vector<Part>& parts) {
    for (const Part& part : parts) {
        if (part.failed)
            return Outcome<QString>::failure(part.error);
        if (!part.found.isEmpty())
            return Outcome<QString>::success(part.found.first());
    }
    return Outcome<QString>::success(QString());
}

// The tables the file holds, when every one of them is the program's (or the
// engine's planner figures); none otherwise.
QStringList ownTables(Database& db) {
    const QStringList program = SchemaCheck::programTables(db.userVersion());
    QStringList tables;
    Statement st = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (st.next()) {
        const QString name = st.text(0);
        if (!program.contains(name) && name != QStringLiteral("sqlite_stat1"))
            return {};
        tables.append(name);
    }
    if (!st.error().isEmpty())
        return {};
    return tables;
}

// The rentals and the tables that grow with them take longest: they go first,
// so that the two connections end at about the same time.
int weight(const QString& table) {
    static const QStringList kLargest = {QStringLiteral("zjk"), QStringLiteral("zjk_archive"), QStringLiteral("tsk"),
                                         QStringLiteral("hyk"), QStringLiteral("money_log")};
    const qsizetype at = kLargest.indexOf(table);
    return at < 0 ? int(kLargest.size()) : int(at);
}

QString quoted(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// One PRAGMA on the one connection.
Outcome<QString> alone(Database& db, const QString& sql) {
    std::vector<Part> parts{Part{sql}};
    const BulkWork bulk(db);
    run(db, parts.front());
    return firstProblem(parts);
}

} // namespace

Outcome<QString> IntegrityCheck::quick(Database& db) {
    return alone(db, QStringLiteral("PRAGMA quick_check"));
}

Outcome<QString> IntegrityCheck::thorough(Database& db, const QString& key) {
    QStringList tables = ownTables(db);
    if (tables.isEmpty())
        return alone(db, QStringLiteral("PRAGMA integrity_check"));
    std::stable_sort(tables.begin(), tables.end(),
                     [](const QString& a, const QString& b) { return weight(a) < weight(b); });
    std::vector<Part> parts{Part{QStringLiteral("PRAGMA quick_check")}};
    // Names of the program's own tables; a PRAGMA takes no parameters.
    for (const QString& table : std::as_const(tables))
        parts.push_back(Part{QStringLiteral("PRAGMA integrity_check(%1)").arg(quoted(table))});

    std::atomic<size_t> next{0};
    auto work = [&parts, &next](Database& connection) {
        // Pages kept in memory are read and decrypted once: an index's check
        // jumps all over its table.
        const BulkWork bulk(connection);
        for (size_t at = next++; at < parts.size(); at = next++)
            run(connection, parts[at]);
    };
    const QString file = db.path();
    std::thread helper([&work, &file, &key] {
        Database second;
        // Without a second connection the first one does every part.
        if (second.open(file, key))
            work(second);
    });
    work(db);
    helper.join();
    return firstProblem(parts);
}
