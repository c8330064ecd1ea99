#include "store/AppContext.h"

#include "common/ConfigKeys.h"
#include "common/Log.h"
#include "common/PrivateFiles.h"
#include "store/IsolatedCheck.h"
#include "store/OldShopReader.h"
#include "store/PageUpgrade.h"
#include "store/Schema.h"
#include "store/SchemaCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

AppContext::AppContext(QString folder, std::unique_ptr<Clock> clock, std::unique_ptr<SystemClock> systemClock)
    : m_folder(std::move(folder)), m_lock(m_folder), m_config(QDir(m_folder).filePath(QStringLiteral("配置.ini"))),
      m_changes(std::make_unique<ShopChanges>(m_db, m_jobs)), m_clock(std::move(clock)),
      m_systemClock(std::move(systemClock)) {}

void AppContext::closeDatabase() {
    m_changes->connectionClosing();
    m_db.close();
}

QString AppContext::checkerProgram() const {
    if (!m_checker)
        m_checker = IsolatedCheck::installedChecker();
    return *m_checker;
}

QString AppContext::oldReaderProgram() const {
    if (!m_oldReader)
        m_oldReader = OldShopReader::installedReader();
    return *m_oldReader;
}

QString AppContext::databaseKey() const {
    return m_config.read(ConfigKeys::DatabaseKey, ConfigKeys::DefaultDatabaseKey);
}

bool AppContext::databaseOnServer() const {
    return m_config.read(ConfigKeys::DatabaseEngine, ConfigKeys::FileEngine).trimmed() == ConfigKeys::ServerEngine;
}

ServerAddress AppContext::serverAddress() const {
    ServerAddress address;
    address.host = m_config.read(ConfigKeys::DatabaseHost, QString()).trimmed();
    address.port = m_config.read(ConfigKeys::DatabasePort, QString()).trimmed();
    address.dbname = m_config.read(ConfigKeys::DatabaseName, QString()).trimmed();
    address.user = m_config.read(ConfigKeys::DatabaseUser, QString()).trimmed();
    address.sslmode = m_config.read(ConfigKeys::DatabaseSslMode, QString()).trimmed();
    address.applicationName = counterName();
    return address;
}

QString AppContext::counterName() const {
    const QString name = m_config.read(ConfigKeys::CounterName, QString()).trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

Outcome<> AppContext::openDatabase(OpenCheck check) {
    m_databaseInUse = false;
    m_changes->connectionClosing();
    if (databaseOnServer()) {
        // The server keeps its own files sound: no page checks, no page upgrade.
        if (Outcome<> s = m_db.openServer(serverAddress()); !s)
            return s;
        if (Outcome<> s = Schema::migrate(m_db); !s) {
            const bool locked = m_db.lastErrorIsLock();
            m_db.close();
            m_databaseInUse = locked;
            return s;
        }
        // The other counters' work shows here too.
        m_changes->connectionOpened();
        return Outcome<>::success();
    }
    // Whatever the engine says about a failure may quote it: the key never reaches the log.
    Log::addSecret(databaseKey());
    // A lock that outlasted the busy timeout: the file is sound, only another
    // program (the sqlcipher command line, a second start) holds it.
    const auto failed = [this](Outcome<> s, bool locked) {
        m_databaseInUse = locked;
        m_db.close();
        return s;
    };
    // After the last program died the file may be anything (a half-copied
    // backup, a file put there by hand): it is read first by a process of
    // its own, so a file that crashes the engine is refused, not fatal.
    bool readWhole = false;
    if (check == OpenCheck::Quick && m_lock.tookOverFromTheDead() && !m_uncleanFileChecked &&
        QFileInfo::exists(databasePath())) {
        const IsolatedCheck::Verdict fit = IsolatedCheck::checkShopFile(checkerProgram(), databasePath(), databaseKey(),
                                                                        BackupArchive::CheckDepth::Quick);
        if (fit.inUse)
            return failed(Outcome<>::failure(QStringLiteral("the database is in use: %1").arg(fit.status.diagnostic())),
                          true);
        if (!fit.status)
            return failed(
                Outcome<>::failure(QStringLiteral("the database is damaged: %1").arg(fit.status.diagnostic())), false);
        m_uncleanFileChecked = true;
        readWhole = true;
    }
    if (Outcome<> s = m_db.open(databasePath(), databaseKey()); !s)
        return failed(s, m_db.openFailure() == Database::OpenFailure::InUse);
    if (m_db.pageSize() != Database::kPageSize && !m_pageUpgradeFailed) {
        // A shop that cannot be upgraded now works on as it is; the next start tries again.
        m_db.close();
        const Outcome<> upgraded =
            PageUpgrade::run(databasePath(), databaseKey(), pageUpgradeSafetyCopyPath(m_clock->now()));
        m_pageUpgradeFailed = !upgraded;
        if (!upgraded)
            Log::write(QStringLiteral("page upgrade"), upgraded.diagnostic());
        if (Outcome<> s = m_db.open(databasePath(), databaseKey()); !s)
            return failed(s, m_db.openFailure() == Database::OpenFailure::InUse);
    }
    if (check == OpenCheck::Quick && (readWhole || databaseUnchangedSinceChecked())) {
        // Read whole just now, or the very file read whole at the last exit:
        // the key, the schema and the pages the start reads are checked here.
        if (Outcome<> s = SchemaCheck::verifyObjects(m_db); !s)
            return failed(Outcome<>::failure(QStringLiteral("the database is damaged: %1").arg(s.diagnostic())),
                          m_db.lastErrorIsLock());
    } else if (check == OpenCheck::Quick) {
        Statement quick = m_db.prepare(QStringLiteral("PRAGMA quick_check"));
        const bool read = quick.next();
        const QString verdict = read ? quick.text(0) : quick.error();
        const bool locked = !read && m_db.lastErrorIsLock();
        quick = Statement();
        if (locked)
            return failed(Outcome<>::failure(QStringLiteral("the database is in use: %1").arg(verdict)), true);
        if (!read || verdict != QStringLiteral("ok"))
            return failed(Outcome<>::failure(QStringLiteral("the database is damaged: %1").arg(verdict)), false);
        // A file changed behind the program's back is no shop to work in either.
        if (Outcome<> s = SchemaCheck::verifyObjects(m_db); !s)
            return failed(Outcome<>::failure(QStringLiteral("the database is damaged: %1").arg(s.diagnostic())),
                          m_db.lastErrorIsLock());
    }
    if (Outcome<> s = Schema::migrate(m_db); !s)
        return failed(s, m_db.lastErrorIsLock());
    return Outcome<>::success();
}

namespace {

QString checkedNotePath(const AppContext& ctx) {
    return ctx.filePath(QStringLiteral("kbt.db.checked"));
}

// Size and modification time (a mode change at start leaves both alone).
QByteArray fileStamp(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    return QByteArray::number(info.size()) + ' ' + QByteArray::number(modified.toMSecsSinceEpoch());
}

} // namespace

void AppContext::noteDatabaseChecked() {
    const QByteArray stamp = fileStamp(databasePath());
    // Written in place: a note cut short by a kill matches no file, and the
    // next start reads the file whole; nothing is left beside it.
    QFile note(checkedNotePath(*this));
    if (stamp.isEmpty() || !note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    PrivateFiles::restrictFile(checkedNotePath(*this));
    note.write(stamp);
}

bool AppContext::databaseUnchangedSinceChecked() const {
    QFile note(checkedNotePath(*this));
    if (!note.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stamp = fileStamp(databasePath());
    return !stamp.isEmpty() && note.read(256) == stamp;
}

QString AppContext::pageUpgradeSafetyCopyPath(const QDateTime& at) const {
    return QDir(backupFolder())
        .filePath(QStringLiteral("升级前-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bf"));
}
