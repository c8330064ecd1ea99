#include "store/IntegrityCheck.h"

#include "store/Database.h"
#include "store/SchemaCheck.h"
#include "store/SqlDialect.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One task of the check: the first problem it found (empty for none), or a
// failure when it could not run.
struct Task {
    std::function<Outcome<QString>(Database&)> work;
    bool ofTheEngine = true; // the integrity check's, or a measure of lengths
    Outcome<QString> found = Outcome<QString>::failure(QStringLiteral("not run"));
};

// What the engine reports, one row per problem, or the one row "ok".
Outcome<QString> engineFinds(Database& db, const QString& pragma) {
    Statement st = db.prepare(pragma);
    bool answered = false;
    while (st.next()) {
        answered = true;
        if (st.text(0) != QStringLiteral("ok"))
            return Outcome<QString>::success(st.text(0));
    }
    if (!answered || !st.error().isEmpty())
        return Outcome<QString>::failure(st.error());
    return Outcome<QString>::success(QString());
}

Task pragmaTask(const QString& pragma) {
    return Task{[pragma](Database& db) { return engineFinds(db, pragma); }, true};
}

Task lengthsTask(const SchemaCheck::TableColumns& table) {
    return Task{[table](Database& db) {
                    const Outcome<> s = SchemaCheck::verifyValueLengths(db, table);
                    return Outcome<QString>::success(s ? QString() : s.diagnostic());
                },
                false};
}

// The file's tables in name order, each with the program's columns (or the
// engine's planner figures'), and whether the file holds no other table.
struct OwnTables {
    QList<SchemaCheck::TableColumns> tables;
    bool all = false;
};

OwnTables ownTables(Database& db) {
    const QList<SchemaCheck::TableColumns> program = SchemaCheck::programTables(db.userVersion());
    OwnTables own;
    own.all = true;
    Statement st = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (st.next()) {
        const QString name = st.text(0);
        const auto known = std::find_if(program.cbegin(), program.cend(),
                                        [&name](const SchemaCheck::TableColumns& t) { return t.table == name; });
        if (known != program.cend())
            own.tables.append(*known);
        else if (name == QStringLiteral("sqlite_stat1"))
            own.tables.append({name, {QStringLiteral("tbl"), QStringLiteral("idx"), QStringLiteral("stat")}});
        else
            own.all = false;
    }
    if (!st.error().isEmpty() || own.tables.isEmpty())
        own.all = false;
    return own;
}

// The rentals and the tables that grow with them take longest: they go first,
// so that the two connections end at about the same time.
int weight(const QString& table) {
    static const QStringList kLargest = {QStringLiteral("zjk"), QStringLiteral("tsk"), QStringLiteral("zjk_archive"),
                                         QStringLiteral("hyk"), QStringLiteral("money_log")};
    const qsizetype at = kLargest.indexOf(table);
    return at < 0 ? int(kLargest.size()) : int(at);
}

// Runs every task, each on whichever connection is free.
void runTasks(Database& db, const QString& key, std::vector<Task>& tasks) {
    std::atomic<size_t> next{0};
    auto work = [&tasks, &next](Database& connection) {
        // Pages kept in memory are read and decrypted once: an index's check
        // jumps all over its table.
        const BulkWork bulk(connection);
        for (size_t at = next++; at < tasks.size(); at = next++)
            tasks[at].found = tasks[at].work(connection);
    };
    const QString file = db.path();
    std::thread helper([&work, &file, &key] {
        Database second;
        // Without a second connection the first one runs every task.
        if (second.open(file, key))
            work(second);
    });
    work(db);
    helper.join();
}

} // namespace

Outcome<QString> IntegrityCheck::quick(Database& db) {
    const BulkWork bulk(db);
    return engineFinds(db, QStringLiteral("PRAGMA quick_check"));
}

Outcome<IntegrityCheck::Findings> IntegrityCheck::thorough(Database& db, const QString& key) {
    const OwnTables own = ownTables(db);
    std::vector<Task> tasks;
    if (own.all) {
        tasks.push_back(pragmaTask(QStringLiteral("PRAGMA quick_check")));
        QList<SchemaCheck::TableColumns> largestFirst = own.tables;
        std::stable_sort(largestFirst.begin(), largestFirst.end(),
                         [](const auto& a, const auto& b) { return weight(a.table) < weight(b.table); });
        // Names of the program's own tables; a PRAGMA takes no parameters.
        for (const SchemaCheck::TableColumns& t : std::as_const(largestFirst))
            tasks.push_back(
                pragmaTask(QStringLiteral("PRAGMA integrity_check(%1)").arg(SqlDialect::quotedName(t.table))));
    } else {
        tasks.push_back(pragmaTask(QStringLiteral("PRAGMA integrity_check")));
    }
    // The lengths last, by table name: the first table found is the first by name.
    for (const SchemaCheck::TableColumns& t : own.tables)
        tasks.push_back(lengthsTask(t));
    runTasks(db, key, tasks);

    Findings findings;
    for (const Task& task : tasks) {
        if (!task.ofTheEngine) {
            if (findings.longValue.isEmpty())
                findings.longValue = *task.found;
        } else if (findings.damage.isEmpty()) {
            if (!task.found)
                return Outcome<Findings>::failedAs(task.found);
            findings.damage = *task.found;
        }
    }
    return Outcome<Findings>::success(findings);
}
