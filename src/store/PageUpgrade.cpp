/*
 * Rebuilds a database file, opened with key, whose page size differs from Database::kPageSize. It
 * exports the file into a sibling and swaps that sibling in only after it proves equal. run
 * follows a fixed order: first a safety archive of the old file, then the export, then a check of
 * the copy's page size, integrity, user version and per-table row counts against the old file, and
 * finally one rename over the old file. options.afterStep runs after each of three steps and can
 * stop the run with its failure. From the export on, every failure deletes the sibling.
 */
#include "store/PageUpgrade.h"

#include "common/PrivateFiles.h"
#include "store/BackupArchive.h"
#include "store/Database.h"
#include "store/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

using TableRows = QList<std::pair<QString, qint64>>;

// Rows of every table, by name: what the export must have carried over.
Outcome<> tableRows(Database& db, TableRows& rows) {
    // Names are sorted so the old and new lists can be compared entry by entry. SQLite's own
    // sqlite_ tables are left out.
    QStringList tables;
    {
        Statement st = db.prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (st.next())
            tables.append(st.text(0));
        // A query that stops on an error looks the same as an empty result, and only the error
        // text tells the two apart.
        if (!st.error().isEmpty())
            return Outcome<>::failure(st.error());
    }
    rows.clear();
    for (const QString& table : tables) {
        // Table names read from the file's own schema; identifiers take no parameters.
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(SqlDialect::quotedName(table)));
        // count(*) always returns one row, so no row here means the statement failed.
        if (!count.next())
            return Outcome<>::failure(count.error());
        rows.append({table, count.integer(0)});
    }
    return Outcome<>::success();
}

Outcome<> integrity(Database& db, const QString& pragma) {
    const BulkWork bulk(db);
    Statement check = db.prepare(pragma);
    if (!check.next())
        return Outcome<>::failure(QStringLiteral("cannot be checked: %1").arg(check.error()));
    if (check.text(0) != QStringLiteral("ok"))
        return Outcome<>::failure(QStringLiteral("is damaged: %1").arg(check.text(0)));
    return Outcome<>::success();
}

// Removes a leftover file together with its -journal file, so no stale journal sits beside a new
// file of the same name. Removal failures are ignored.
void removeWithJournal(const QString& file) {
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
}

} // namespace

bool PageUpgrade::needed(const QString& databaseFile, const QString& key) {
    Database db;
    // A file that does not open, for example with a wrong key or no file at all, counts as not
    // needing the upgrade.
    return db.open(databaseFile, key) && db.pageSize() != Database::kPageSize;
}

Outcome<> PageUpgrade::run(const QString& databaseFile, const QString& key, const QString& safetyArchive,
                           const Options& options) {
    const auto after = [&options](Step step) {
        return options.afterStep ? options.afterStep(step) : Outcome<>::success();
    };

    // The old file as it is, before anything else happens to it.
    if (!PrivateFiles::makePrivateFolder(QFileInfo(safetyArchive).absolutePath()))
        return Outcome<>::failure(QStringLiteral("cannot create the folder of %1").arg(safetyArchive));
    if (Outcome<> s = BackupArchive::packSnapshot(databaseFile, safetyArchive, key); !s)
        return Outcome<>::failure(QStringLiteral("no safety copy: %1").arg(s.diagnostic()));
    if (Outcome<> s = after(Step::SafetyCopy); !s)
        return s;

    // Any earlier attempt's copy is cleared first, because the export always writes into this
    // fixed name.
    const QString upgraded = databaseFile + QStringLiteral(".upgrade");
    removeWithJournal(upgraded);
    TableRows oldRows;
    int oldVersion = 0;
    {
        Database old;
        if (Outcome<> s = old.open(databaseFile, key); !s)
            return s;
        // By this point the safety archive exists, and a file that needs nothing returns success
        // and keeps it.
        if (old.pageSize() == Database::kPageSize)
            return Outcome<>::success(); // nothing to do
        // A damaged page would be copied as far as it reads; the copy must be whole.
        if (Outcome<> s = integrity(old, QStringLiteral("PRAGMA quick_check")); !s)
            return Outcome<>::failure(QStringLiteral("the database %1").arg(s.diagnostic()));
        // The version and row counts are read while the old file is open, and the copy must match
        // both.
        oldVersion = old.userVersion();
        if (Outcome<> s = tableRows(old, oldRows); !s)
            return s;
        if (Outcome<> s = Compaction::exportInto(old, upgraded, key); !s) {
            // The old file is closed before the partial copy is removed.
            old.close();
            removeWithJournal(upgraded);
            return Outcome<>::failure(QStringLiteral("export failed: %1").arg(s.diagnostic()));
        }
    }
    const auto fail = [&](const QString& why) {
        removeWithJournal(upgraded);
        return Outcome<>::failure(why);
    };
    if (Outcome<> s = after(Step::Exported); !s)
        return fail(s.diagnostic());

    {
        // The old file's handle closed with its block, so only the copy is open for these checks
        // and nothing holds either file at the rename.
        Database fresh;
        if (Outcome<> s = fresh.open(upgraded, key); !s)
            return fail(QStringLiteral("the new file does not open: %1").arg(s.diagnostic()));
        if (fresh.pageSize() != Database::kPageSize)
            return fail(QStringLiteral("the new file has %1-byte pages").arg(fresh.pageSize()));
        if (Outcome<> s = integrity(fresh, QStringLiteral("PRAGMA integrity_check")); !s)
            return fail(QStringLiteral("the new file %1").arg(s.diagnostic()));
        if (fresh.userVersion() != oldVersion)
            return fail(QStringLiteral("the new file has version %1, not %2").arg(fresh.userVersion()).arg(oldVersion));
        TableRows rows;
        // A failed count and a differing count give the same message. The lists match only when
        // names, order and counts are all equal.
        if (Outcome<> s = tableRows(fresh, rows); !s || rows != oldRows)
            return fail(QStringLiteral("the new file's tables differ"));
    }
    if (Outcome<> s = after(Step::Verified); !s)
        return fail(s.diagnostic());

    // POSIX rename replaces the file in one step: the old one or the new one, never half.
    if (std::rename(QFile::encodeName(upgraded).constData(), QFile::encodeName(databaseFile).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1").arg(databaseFile));
    return Outcome<>::success();
}
