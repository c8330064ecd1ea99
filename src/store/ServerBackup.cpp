/*
 * Backs up and restores a shop kept on a PostgreSQL server by running pg_dump and pg_restore as
 * processes of their own. tool finds the executable, connectionString turns the address into the
 * one argument both tools take, and runTool waits for each run and turns a bad exit into a failure
 * carrying the tool's error output. restore runs in order: check, a restore into a fresh database,
 * checkRestored, a safety dump of the current shop, then two renames through a "_replaced" name.
 * Each failing step after the fresh database is made drops it again. isLastCounter picks the
 * counter that makes the exit backup.
 */
#include "store/ServerBackup.h"

#include "common/PrivateFiles.h"
#include "store/KeptFigures.h"
#include "store/Schema.h"
#include "store/ShopMove.h"
#include "store/SqlDialect.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The exit backup's advisory lock: one number for the whole program.
constexpr qint64 kExitBackupLock = 0x626f6f6b73686f70; // "bookshop"
// pg_dump and pg_restore get this long before they are given up on.
constexpr int kToolTimeoutMs = 30 * 60 * 1000;

// Quotes one value for a libpq connection string: backslashes are doubled first, so the backslash
// put before each quote is not doubled again; it's becomes 'it\'s'. The value is always wrapped in
// quotes, so an empty value or one with spaces stays one value.
QString quotedValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Standard error is read only after the process ends and standard output never; kept as separate
// channels, the output does not mix into the error text of a failure.
Outcome<> runTool(const QString& name, const QStringList& arguments) {
    const QString program = ServerBackup::tool(name);
    if (program.isEmpty())
        return Outcome<>::failure(QStringLiteral("%1 is not installed").arg(name));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted())
        return Outcome<>::failure(QStringLiteral("%1 did not start: %2").arg(name, process.errorString()));
    // On timeout the process is killed and waited for once more, so the tool does not run on after
    // the call returns.
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return Outcome<>::failure(QStringLiteral("%1 did not finish").arg(name));
    }
    // A crash is a failure even when the exit code reads zero.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Outcome<>::failure(QStringLiteral("%1 failed (%2): %3")
                                      .arg(name)
                                      .arg(process.exitCode())
                                      .arg(QString::fromUtf8(process.readAllStandardError()).trimmed()));
    return Outcome<>::success();
}

ServerAddress withDatabase(ServerAddress address, const QString& dbname) {
    address.dbname = dbname;
    return address;
}

// The server's own database, from which the shop's can be renamed.
Outcome<> openMaintenance(Database& db, const ServerAddress& address) {
    // Renaming or dropping the shop's database needs a session in another one; this keeps the
    // address's host, port and user and only changes the database name.
    return db.openServer(withDatabase(address, QStringLiteral("postgres")));
}

// Whether the restored database is a shop this program can work in.
Outcome<> checkRestored(const ServerAddress& address) {
    // Migrating comes before verifyShop, since an archive of an older version may lack tables the
    // check asks for; the figures are recounted before they are verified.
    Database db;
    if (Outcome<> s = db.openServer(address); !s)
        return s;
    if (Outcome<> s = Schema::migrate(db); !s)
        return s;
    if (Outcome<> s = Schema::verifyShop(db); !s)
        return s;
    // Every table read whole, every amount to the fen.
    if (Outcome<ShopMove::Report> f = ShopMove::figuresOf(db); !f)
        return Outcome<>::failedAs(f);
    // A restored shop comes from outside: its kept figures are counted afresh.
    if (Outcome<> s = KeptFigures::recount(db); !s)
        return s;
    return KeptFigures::verify(db);
}

} // namespace

// PATH wins. Otherwise the version folders are sorted numerically, so "10" comes after "9", and
// walked from the newest to the first that holds an executable tool.
QString ServerBackup::tool(const QString& name) {
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString candidate = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*it, name);
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return {};
}

QString ServerBackup::connectionString(const ServerAddress& address) {
    QStringList parts;
    // The keywords come as bytes: keys are read as Latin-1, values as UTF-8 before quoting.
    for (const auto& [key, value] : address.keywords())
        parts << QString::fromLatin1(key) + QLatin1Char('=') + quotedValue(QString::fromUtf8(value));
    return parts.join(u' ');
}

Outcome<> ServerBackup::dump(const ServerAddress& address, const QString& archive) {
    // pg_dump writes beside the archive under ".part"; an earlier leftover is removed first, and
    // the archive is only replaced once a dump has finished.
    const QString aside = archive + QStringLiteral(".part");
    QFile::remove(aside);
    const Outcome<> s =
        runTool(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file"), aside,
                                            QStringLiteral("--dbname"), connectionString(address)});
    if (!s) {
        QFile::remove(aside);
        return s;
    }
    // The file is restricted while still under its aside name, before it becomes the archive.
    PrivateFiles::restrictFile(aside);
    // QFile::rename does not overwrite, so the old archive is removed first.
    QFile::remove(archive);
    if (!QFile::rename(aside, archive)) {
        QFile::remove(aside);
        return Outcome<>::failure(QStringLiteral("cannot rename the dump into %1").arg(archive));
    }
    return Outcome<>::success();
}

Outcome<> ServerBackup::check(const QString& archive) {
    const QString program = tool(QStringLiteral("pg_restore"));
    if (program.isEmpty())
        return Outcome<>::failure(QStringLiteral("pg_restore is not installed"));
    if (!QFileInfo(archive).isFile())
        return Outcome<>::failure(QStringLiteral("no archive %1").arg(archive));
    QProcess process;
    // --list prints the archive's table of contents; each table's data has a line "TABLE DATA
    // public <name> ...". The trailing space keeps "tsk" from matching a longer name, and the
    // quoted form covers names pg_restore prints in quotes.
    process.start(program, {QStringLiteral("--list"), archive});
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return Outcome<>::failure(QStringLiteral("pg_restore cannot read %1: %2")
                                      .arg(archive, QString::fromUtf8(process.readAllStandardError()).trimmed()));
    const QString contents = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& table : ShopMove::tables()) {
        if (!contents.contains(QStringLiteral("TABLE DATA public %1 ").arg(table)) &&
            !contents.contains(QStringLiteral("TABLE DATA public \"%1\" ").arg(table)))
            return Outcome<>::failure(QStringLiteral("the archive holds no table %1").arg(table));
    }
    return Outcome<>::success();
}

Outcome<int> ServerBackup::otherConnections(Database& db) {
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                             "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"));
    // No row means the query failed; its error is passed on.
    if (!st.next())
        return Outcome<int>::failure(st.error());
    return Outcome<int>::success(static_cast<int>(st.integer(0)));
}

Outcome<> ServerBackup::restore(const ServerAddress& address, const QString& archive, const QString& safetyCopy) {
    if (Outcome<> s = check(archive); !s)
        return s;
    Database admin;
    if (Outcome<> s = openMaintenance(admin, address); !s)
        return s;
    const QString shop = address.dbname;
    // For a shop "bookshop" these are "bookshop_restore" and "bookshop_replaced".
    const QString fresh = shop + QStringLiteral("_restore");
    const QString replaced = shop + QStringLiteral("_replaced");
    const auto dropFresh = [&admin, &fresh] {
        static_cast<void>(
            admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(SqlDialect::quotedName(fresh))));
    };
    // The outcome is ignored: the database usually does not exist.
    dropFresh(); // what an interrupted restore left
    if (Outcome<> s = admin.execScript(QStringLiteral("CREATE DATABASE %1").arg(SqlDialect::quotedName(fresh))); !s)
        return s;
    const ServerAddress freshAddress = withDatabase(address, fresh);
    // With --single-transaction and --exit-on-error the archive goes in whole or not at all;
    // --no-owner and --no-privileges make the objects the connecting user's.
    Outcome<> restored = runTool(QStringLiteral("pg_restore"),
                                 {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                  QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                                  QStringLiteral("--dbname"), connectionString(freshAddress), archive});
    if (restored)
        restored = checkRestored(freshAddress);
    if (!restored) {
        dropFresh();
        return restored;
    }
    // Nobody else may be working in the shop while it is replaced under them.
    Statement others = admin.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ?"));
    others.bindAll(shop);
    if (!others.next() || others.integer(0) != 0) {
        // The statement is let go before admin runs more scripts.
        others = Statement();
        dropFresh();
        return Outcome<>::failure(QStringLiteral("other counters are connected to %1").arg(shop));
    }
    others = Statement();
    // The safety copy is made before anything is renamed, so a failure here leaves the shop as it
    // was.
    if (Outcome<> s = dump(address, safetyCopy); !s) {
        dropFresh();
        return s;
    }
    // A leftover from an earlier restore is dropped so the rename can take its name.
    static_cast<void>(
        admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(SqlDialect::quotedName(replaced))));
    if (Outcome<> s = admin.execScript(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                           .arg(SqlDialect::quotedName(shop), SqlDialect::quotedName(replaced)));
        !s) {
        dropFresh();
        return s;
    }
    if (Outcome<> s = admin.execScript(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                           .arg(SqlDialect::quotedName(fresh), SqlDialect::quotedName(shop)));
        !s) {
        // The shop's own database back under its name.
        static_cast<void>(admin.execScript(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                               .arg(SqlDialect::quotedName(replaced), SqlDialect::quotedName(shop))));
        dropFresh();
        return s;
    }
    // The safety copy holds it; a leftover only costs space and goes at the next restore.
    static_cast<void>(
        admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(SqlDialect::quotedName(replaced))));
    return Outcome<>::success();
}

// pg_try_advisory_lock answers at once instead of waiting; the lock is taken at session level and
// not released here.
Outcome<bool> ServerBackup::isLastCounter(Database& db) {
    Statement lock = db.prepare(QStringLiteral("SELECT pg_try_advisory_lock(?)"));
    lock.bindAll(kExitBackupLock);
    if (!lock.next())
        return Outcome<bool>::failure(lock.error());
    if (lock.integer(0) == 0)
        return Outcome<bool>::success(false); // another counter is making it right now
    // Only client backends other than this session are counted, so server processes of its own do
    // not keep a counter from being the last.
    const Outcome<int> others = otherConnections(db);
    if (!others)
        return Outcome<bool>::failedAs(others);
    return Outcome<bool>::success(*others == 0);
}
