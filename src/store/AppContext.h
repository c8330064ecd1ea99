#pragma once

#include "common/Clock.h"
#include "common/Config.h"
#include "common/JobGate.h"
#include "common/Outcome.h"
#include "store/Database.h"
#include "store/FolderLock.h"
#include "store/FolderRecovery.h"
#include "store/ShopChanges.h"

#include <QDir>
#include <QString>

#include <memory>
#include <optional>

// What is process-wide: the program folder, the settings file, the one database
// connection, the operator and the clock. Handed to every window and service.
class AppContext {
public:
    explicit AppContext(QString folder, std::unique_ptr<Clock> clock = std::make_unique<Clock>(),
                        std::unique_ptr<SystemClock> systemClock = std::make_unique<SystemClock>());

    QString folder() const { return m_folder; }
    QString filePath(const QString& name) const { return QDir(m_folder).filePath(name); }
    QString databasePath() const { return filePath(QStringLiteral("kbt.db")); }
    QString backupFolder() const { return filePath(QStringLiteral("备份")); }

    Config& config() { return m_config; }
    const Config& config() const { return m_config; }
    Database& db() { return m_db; }
    // Held while a long database job runs off the window's thread.
    JobGate& jobs() { return m_jobs; }
    // What the other counters write to a shop on a server (never anything on the file).
    ShopChanges& changes() { return *m_changes; }
    Clock& clock() { return *m_clock; }
    SystemClock& systemClock() { return *m_systemClock; }

    // The database key is a setting; its default is the shop's original key.
    QString databaseKey() const;
    // Whether the settings keep the shop on a PostgreSQL server ([数据库] 引擎)
    // instead of kbt.db, and where.
    bool databaseOnServer() const;
    ServerAddress serverAddress() const;
    enum class OpenCheck {
        None,
        // Every page read once (a damaged file is refused instead of failing
        // later, half-working), unless kbt.db is byte for byte the file last
        // read whole and found sound (see noteDatabaseChecked): then the key,
        // the schema and the pages the start reads are proof enough.
        Quick
    };
    // Notes kbt.db's size and modification time after it was read whole and
    // found sound (the check at the exit backup), so that the next start need
    // not read it whole again. Any write, a restore or another program's
    // change makes the note stale; so does an unclean exit that wrote.
    void noteDatabaseChecked();
    bool databaseUnchangedSinceChecked() const;
    // Opens kbt.db with the key and brings its schema up to date. A file with
    // the old 1 KiB pages (an old shop, or an old backup just restored) is
    // first upgraded (see PageUpgrade), leaving its safety copy at
    // pageUpgradeSafetyCopyPath(now); when that fails the old file opens as it
    // is and this run does not try again.
    Outcome<> openDatabase(OpenCheck check = OpenCheck::None);
    // Whether the last openDatabase() failed only because another program held
    // the file locked for longer than the busy timeout: not a damaged file.
    bool databaseInUse() const { return m_databaseInUse; }
    // The program that checks files nobody vouches for in a process of its
    // own (see IsolatedCheck); by default the installed bookshop-check.
    QString checkerProgram() const;
    void setCheckerProgram(QString program) { m_checker = std::move(program); }
    // The program that reads an old shop's Access file in a process of its
    // own (see OldShopReader); by default the installed bookshop-readold.
    QString oldReaderProgram() const;
    void setOldReaderProgram(QString program) { m_oldReader = std::move(program); }
    // 备份/升级前-YYYYMMDD-HHMMSS.bf
    QString pageUpgradeSafetyCopyPath(const QDateTime& at) const;
    void closeDatabase();

    // One program per folder: taken at start, before anything in the folder
    // is touched, and held until the process ends. See FolderLock.
    FolderLock::Result lockFolder() { return m_lock.take(); }
    const FolderLock& folderLock() const { return m_lock; }
    // The folder handed on (the tests' next program); the program itself holds it to its end.
    void unlockFolder() { m_lock.release(); }
    // At start, with the folder locked and the database closed: the shop put
    // back from an interrupted file operation and its leftovers removed.
    FolderRecovery::Report recoverFolder() { return FolderRecovery::run(m_folder, databaseKey()); }

    // This counter's name ([数据库] 柜台名), the machine's host name when
    // none is set: shown to the server and written to the money log.
    QString counterName() const;

    QString operatorName() const { return m_operator; }
    void setOperatorName(const QString& name) { m_operator = name; }

private:
    QString m_folder;
    FolderLock m_lock;
    Config m_config;
    Database m_db;
    JobGate m_jobs;
    std::unique_ptr<ShopChanges> m_changes; // after the connection and the gate it watches
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<SystemClock> m_systemClock;
    QString m_operator;
    mutable std::optional<QString> m_checker;
    mutable std::optional<QString> m_oldReader;
    bool m_pageUpgradeFailed = false;
    bool m_databaseInUse = false;
    bool m_uncleanFileChecked = false;
};
