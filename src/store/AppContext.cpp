#include "store/AppContext.h"

#include "common/ConfigKeys.h"
#include "common/Log.h"
#include "store/PageUpgrade.h"
#include "store/Schema.h"
#include "store/SchemaCheck.h"

AppContext::AppContext(QString folder, std::unique_ptr<Clock> clock, std::unique_ptr<SystemClock> systemClock)
    : m_folder(std::move(folder)), m_lock(m_folder), m_config(QDir(m_folder).filePath(QStringLiteral("配置.ini"))),
      m_clock(std::move(clock)), m_systemClock(std::move(systemClock)) {}

QString AppContext::databaseKey() const {
    return m_config.read(ConfigKeys::DatabaseKey, ConfigKeys::DefaultDatabaseKey);
}

Status AppContext::openDatabase(OpenCheck check) {
    // Whatever the engine says about a failure may quote it: the key never reaches the log.
    Log::addSecret(databaseKey());
    if (Status s = m_db.open(databasePath(), databaseKey()); !s)
        return s;
    if (m_db.pageSize() != Database::kPageSize && !m_pageUpgradeFailed) {
        // A shop that cannot be upgraded now works on as it is; the next start tries again.
        m_db.close();
        const Status upgraded =
            PageUpgrade::run(databasePath(), databaseKey(), pageUpgradeSafetyCopyPath(m_clock->now()));
        m_pageUpgradeFailed = !upgraded;
        if (!upgraded)
            Log::write(QStringLiteral("page upgrade"), upgraded.error());
        if (Status s = m_db.open(databasePath(), databaseKey()); !s)
            return s;
    }
    if (check == OpenCheck::Quick) {
        Statement quick = m_db.prepare(QStringLiteral("PRAGMA quick_check"));
        const bool read = quick.next();
        const QString verdict = read ? quick.text(0) : quick.error();
        quick = Statement();
        if (!read || verdict != QStringLiteral("ok")) {
            m_db.close();
            return Status::failure(QStringLiteral("the database is damaged: %1").arg(verdict));
        }
        // A file changed behind the program's back is no shop to work in either.
        if (Status s = SchemaCheck::verifyObjects(m_db); !s) {
            m_db.close();
            return Status::failure(QStringLiteral("the database is damaged: %1").arg(s.error()));
        }
    }
    if (Status s = Schema::migrate(m_db); !s) {
        m_db.close();
        return s;
    }
    return Status::success();
}

QString AppContext::pageUpgradeSafetyCopyPath(const QDateTime& at) const {
    return QDir(backupFolder())
        .filePath(QStringLiteral("升级前-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bf"));
}
