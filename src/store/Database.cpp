#include "store/Database.h"

#include "common/WorkerJob.h"
#include "store/PgEngine.h"

// The bundled SQLCipher (third_party/sqlcipher, see CMakeLists.txt), never the system's.
#include <sqlite3.h>

#include <QFileInfo>

#ifndef SHOP_ENGINE_COMPARISON
static_assert(SQLITE_VERSION_NUMBER >= 3051000, "the program is built on the bundled SQLCipher 4");
#endif

namespace {

QString errorText(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database");
}

// Another program holds a lock on the file (a commit under way, the sqlcipher
// command line in a transaction): the file is fine, only not ours right now.
bool isLockCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Every file the program makes or reads uses SQLCipher 3's settings (PBKDF2-SHA1
// with 64,000 rounds, HMAC-SHA1), so every shop and .bf ever made opens, and
// Debian's sqlcipher command line still opens ours. The page size comes after:
// compatibility 3 alone would mean 1 KiB pages.
QByteArray cipherSettings(const QByteArray& schema, int pageSize) {
    const QByteArray prefix = schema.isEmpty() ? QByteArray() : schema + '.';
    return "PRAGMA " + prefix + "cipher_compatibility = 3; PRAGMA " + prefix +
           "cipher_page_size = " + QByteArray::number(pageSize) + ";";
}

} // namespace

// ---------------------------------------------------------------- ServerAddress

std::vector<std::pair<QByteArray, QByteArray>> ServerAddress::keywords() const {
    std::vector<std::pair<QByteArray, QByteArray>> params;
    for (const auto& [key, value] :
         {std::pair{"host", &host}, std::pair{"port", &port}, std::pair{"dbname", &dbname}, std::pair{"user", &user},
          std::pair{"sslmode", &sslmode}, std::pair{"application_name", &applicationName}})
        if (!value->isEmpty())
            params.emplace_back(QByteArray(key), value->toUtf8());
    params.emplace_back(QByteArray("connect_timeout"), QByteArray("10"));
    return params;
}

// ---------------------------------------------------------------- Database

Database::Database() = default;

Database::~Database() {
    close();
}

Outcome<> Database::openServer(const ServerAddress& address) {
    close();
    m_openFailure = OpenFailure::None;
    const std::vector<std::pair<QByteArray, QByteArray>> params = address.keywords();
    auto session = std::make_shared<PgSession>();
    QString why;
    if (!session->connect(params, &why)) {
        m_openFailure = OpenFailure::Unreadable;
        return Outcome<>::failure(why);
    }
    session->setHeardHook(m_notificationsWaiting);
    m_pg = std::move(session);
    m_path.clear();
    return Outcome<>::success();
}

Outcome<> Database::openFile(const QString& path, const QString& key, int flags, int pageSize) {
    close();
    m_openFailure = OpenFailure::None;
    sqlite3* db = nullptr;
    const auto fail = [&](int rc) {
        const QString why = errorText(db);
        m_openFailure = isLockCode(rc) ? OpenFailure::InUse : OpenFailure::Unreadable;
        sqlite3_close(db);
        return Outcome<>::failure(why);
    };
    const QByteArray file = path.toUtf8();
    if (const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr); rc != SQLITE_OK)
        return fail(rc);
    // Before anything reads the file: a lock held by another program is waited
    // for like any statement's, not taken for a wrong key or a damaged file.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Also the engine's defaults, for files attached later (an export, a test's
    // own ATTACH): no file of this program is ever made with other settings.
    if (const int rc = sqlite3_exec(db, "PRAGMA cipher_default_compatibility = 3", nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        return fail(rc);
    const QByteArray k = key.toUtf8();
    if (const int rc = sqlite3_key(db, k.constData(), static_cast<int>(k.size())); rc != SQLITE_OK)
        return fail(rc);
    // The settings belong with the key: a file is only readable with the ones it was made with.
    if (const int rc = sqlite3_exec(db, cipherSettings({}, pageSize).constData(), nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        return fail(rc);
    // The key is only checked when the first page is read.
    if (const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        return fail(rc);
    m_db = db;
    m_path = path;
    m_pageSize = pageSize;
    return Outcome<>::success();
}

Outcome<> Database::open(const QString& path, const QString& key) {
    // An empty file would "open" with any key.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) {
        close();
        m_openFailure = OpenFailure::Unreadable;
        return Outcome<>::failure(QStringLiteral("no database file: %1").arg(path));
    }
    // The file exists; CREATE only lets ATTACH make new files (compaction's export).
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const Outcome<> current = openFile(path, key, flags, kPageSize);
    // A locked file cannot tell its page size: trying the old one would only wait again.
    if (current || m_openFailure == OpenFailure::InUse)
        return current;
    // A wrong key fails both ways; the first failure is the one to tell.
    if (openFile(path, key, flags, kOldPageSize))
        return Outcome<>::success();
    if (m_openFailure != OpenFailure::InUse)
        m_openFailure = OpenFailure::Unreadable;
    return current;
}

Outcome<> Database::create(const QString& path, const QString& key) {
    if (QFileInfo::exists(path)) {
        close();
        return Outcome<>::failure(QStringLiteral("file exists: %1").arg(path));
    }
    return openFile(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kPageSize);
}

Outcome<> Database::attachNew(const QString& file, const QString& schemaName, const QString& key) {
    if (m_pg)
        return Outcome<>::failure(QStringLiteral("a database on a server attaches no files"));
    Statement st = prepare(QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(schemaName));
    st.bindAll(file, key);
    if (Outcome<> s = st.exec(); !s)
        return s;
    // An attached file starts with the engine's default settings, whatever the main file has.
    // Schema names are the program's own words; PRAGMA takes no parameters.
    if (Outcome<> s = execScript(QString::fromUtf8(cipherSettings(schemaName.toUtf8(), kPageSize))); !s) {
        detach(schemaName);
        return s;
    }
    return Outcome<>::success();
}

Outcome<> Database::snapshotTo(const QString& target, const QString& key) {
    if (m_pg)
        return Outcome<>::failure(QStringLiteral("a database on a server is copied by its server's own tools"));
    if (!m_db)
        return Outcome<>::failure(QStringLiteral("database not open"));
    sqlite3* dest = nullptr;
    const auto fail = [&dest](const QString& why) {
        sqlite3_close(dest);
        return Outcome<>::failure(why);
    };
    const QByteArray file = target.toUtf8();
    if (sqlite3_open_v2(file.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(errorText(dest));
    sqlite3_busy_timeout(dest, kBusyTimeoutMs);
    const QByteArray k = key.toUtf8();
    // The engine copies pages as they are: the copy needs the key and the page size of this file.
    if (sqlite3_key(dest, k.constData(), static_cast<int>(k.size())) != SQLITE_OK ||
        sqlite3_exec(dest, cipherSettings({}, m_pageSize).constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(errorText(dest));
    // One read transaction around the whole copy, waiting for a writer's commit
    // like any statement: another program's transaction is wholly in or wholly out.
    if (Outcome<> s = execScript(QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master")); !s) {
        // Best effort: the failure being reported is the one that matters.
        static_cast<void>(execScript(QStringLiteral("ROLLBACK")));
        return fail(s.diagnostic());
    }
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", m_db, "main");
    if (!backup) {
        static_cast<void>(execScript(QStringLiteral("ROLLBACK")));
        return fail(errorText(dest));
    }
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    // Only a read transaction: ending it cannot lose anything.
    static_cast<void>(execScript(QStringLiteral("ROLLBACK")));
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        return fail(errorText(dest));
    if (sqlite3_close(dest) != SQLITE_OK)
        return Outcome<>::failure(QStringLiteral("cannot close %1").arg(target));
    return Outcome<>::success();
}

void Database::detach(const QString& schemaName) {
    if (m_pg)
        return;
    // A schema left attached goes with the connection; nothing to tell anyone.
    static_cast<void>(execScript(QStringLiteral("DETACH DATABASE %1").arg(schemaName)));
}

void Database::close() {
    if (m_pg) {
        m_changesBefore += m_pg->totalChanges() + 1;
        m_pg->finish();
        m_pg.reset();
    }
    if (m_db) {
        m_changesBefore += sqlite3_total_changes(m_db) + 1;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
    m_pageSize = 0;
    m_transactionDepth = 0;
    m_transactionDoomed = false;
}

void Database::assertThread() const {
    Q_ASSERT_X(ThreadLending::mayUse(m_owner), "Database", "the connection is used by a thread it was not lent to");
}

Statement Database::prepare(const QString& sql) {
    assertThread();
    if (!m_db && !m_pg)
        return Statement(nullptr, nullptr, QStringLiteral("database not open"));
    // Work meant for a transaction that did not start would land piecemeal.
    if (m_failedTransactions > 0)
        return Statement(m_db, nullptr, QStringLiteral("the transaction did not begin"));
    if (m_pg) {
        int parameters = 0;
        QByteArray text = PgText::forServer(sql, &parameters);
        // A statement the server refuses fails here, as on the file.
        if (!m_pg->check(text, parameters))
            return Statement(nullptr, nullptr, m_pg->lastError());
        Statement st;
        st.m_pg = std::make_unique<PgQuery>(m_pg, std::move(text), parameters);
        return st;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
        const QString why = errorText(m_db);
        sqlite3_finalize(stmt);
        return Statement(m_db, nullptr, why);
    }
    return Statement(m_db, stmt, QString());
}

Outcome<> Database::execScript(const QString& sql) {
    assertThread();
    if (!m_db && !m_pg)
        return Outcome<>::failure(QStringLiteral("database not open"));
    if (m_failedTransactions > 0)
        return Outcome<>::failure(QStringLiteral("the transaction did not begin"));
    if (m_pg)
        return m_pg->script(sql.toUtf8()) ? Outcome<>::success() : Outcome<>::failure(m_pg->lastError());
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString why = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        return Outcome<>::failure(why);
    }
    return Outcome<>::success();
}

Outcome<> Database::control(const char* sql) {
    if (m_pg) {
        assertThread();
        if (m_failedTransactions > 0)
            return Outcome<>::failure(QStringLiteral("the transaction did not begin"));
        return m_pg->control(sql) ? Outcome<>::success() : Outcome<>::failure(m_pg->lastError());
    }
    return execScript(QString::fromLatin1(sql));
}

qint64 Database::lastInsertId() const {
    if (m_pg)
        return m_pg->lastInsertId();
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const {
    if (m_pg)
        return m_pg->changes();
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 Database::changeCount() const {
    if (m_pg)
        return m_changesBefore + m_changesHeard + m_pg->totalChanges();
    return m_changesBefore + m_changesHeard + (m_db ? sqlite3_total_changes(m_db) : 0);
}

Outcome<> Database::listen(const QString& channel) {
    assertThread();
    if (!m_pg)
        return Outcome<>::success();
    if (!m_pg->listen(channel.toUtf8()))
        return Outcome<>::failure(m_pg->lastError());
    if (m_notificationsWaiting)
        m_notificationsWaiting();
    return Outcome<>::success();
}

int Database::listenSocket() const {
    return m_pg ? m_pg->socket() : -1;
}

QSet<QString> Database::takeNotifications(bool readSocket, bool* lost) {
    assertThread();
    if (lost)
        *lost = false;
    if (!m_pg)
        return {};
    if (readSocket && !m_pg->readSocket() && lost)
        *lost = true;
    QSet<QString> heard = m_pg->takeHeard();
    if (!heard.isEmpty())
        ++m_changesHeard;
    return heard;
}

void Database::setNotificationsWaiting(std::function<void()> hook) {
    m_notificationsWaiting = std::move(hook);
    if (m_pg)
        m_pg->setHeardHook(m_notificationsWaiting);
}

bool Database::usableHere() const {
    return ThreadLending::mayUse(m_owner);
}

QString Database::lastError() const {
    if (m_pg)
        return m_pg->lastError();
    return errorText(m_db);
}

bool Database::lastErrorIsLock() const {
    if (m_pg)
        return m_pg->lastErrorIsLock();
    return m_db && isLockCode(sqlite3_extended_errcode(m_db));
}

bool Database::lastErrorIsDuplicate() const {
    if (m_pg)
        return m_pg->lastErrorIsDuplicate();
    if (!m_db)
        return false;
    const int code = sqlite3_extended_errcode(m_db);
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

qint64 Database::conflicts() const {
    return m_pg ? m_pg->conflicts() : 0;
}

QString Database::engineVersion() {
    if (m_pg) {
        Statement st = prepare(QStringLiteral("SHOW server_version"));
        return st.next() ? QStringLiteral("PostgreSQL ") + st.text(0) : QString();
    }
    Statement st = prepare(QStringLiteral("PRAGMA cipher_version"));
    return st.next() ? st.text(0) : QString();
}

int Database::userVersion() {
    if (m_pg) {
        // The server keeps the version in a table of one row (SqlDialect), absent in a new database.
        Statement exists = prepare(QStringLiteral("SELECT to_regclass('shop_version') IS NOT NULL"));
        if (!exists.next() || exists.integer(0) == 0)
            return 0;
        Statement st = prepare(QStringLiteral("SELECT max(version) FROM shop_version"));
        return st.next() ? static_cast<int>(st.integer(0)) : 0;
    }
    Statement st = prepare(QStringLiteral("PRAGMA user_version"));
    return st.next() ? static_cast<int>(st.integer(0)) : 0;
}

Outcome<> Database::setUserVersion(int version) {
    if (m_pg) {
        Transaction tx(*this);
        if (Outcome<> s =
                execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS shop_version (version integer NOT NULL);"
                                          "DELETE FROM shop_version"));
            !s)
            return s;
        if (Outcome<> s = exec(QStringLiteral("INSERT INTO shop_version (version) VALUES (?)"), version); !s)
            return s;
        return tx.commit();
    }
    // PRAGMA takes no parameters; the value is our own integer.
    return execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// ---------------------------------------------------------------- BulkWork

BulkWork::BulkWork(Database& db) : m_db(db), m_fileSettings(!db.isServer()) {
    if (!m_fileSettings)
        return;
    Statement cache = db.prepare(QStringLiteral("PRAGMA main.cache_size"));
    if (cache.next())
        m_cacheSize = cache.integer(0);
    Statement secure = db.prepare(QStringLiteral("PRAGMA main.secure_delete"));
    if (secure.next())
        m_secureDelete = secure.integer(0);
    // PRAGMA takes no parameters; the values are our own integers. Only speed
    // depends on them, so a refusal is not a failure of the job.
    static_cast<void>(
        db.execScript(QStringLiteral("PRAGMA main.cache_size = -%1; PRAGMA main.secure_delete = 0").arg(kCacheKiB)));
}

BulkWork::~BulkWork() {
    if (!m_fileSettings)
        return;
    static_cast<void>(m_db.execScript(QStringLiteral("PRAGMA main.cache_size = %1; PRAGMA main.secure_delete = %2")
                                          .arg(m_cacheSize)
                                          .arg(m_secureDelete)));
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db, Kind kind) : m_db(db) {
    if (m_db.m_transactionDepth > 0) {
        // Inside another transaction: join it. Its outcome decides for both.
        m_outermost = false;
        m_active = true;
        ++m_db.m_transactionDepth;
        return;
    }
    m_active =
        m_db.control(kind == Kind::Snapshot && m_db.isServer() ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                                                               : "BEGIN")
            .ok();
    if (m_active) {
        m_db.m_transactionDepth = 1;
        m_db.m_transactionDoomed = false;
    } else {
        // Until this guard ends, every statement fails: nothing is written
        // outside the transaction its caller asked for.
        m_failed = true;
        ++m_db.m_failedTransactions;
    }
}

Transaction::~Transaction() {
    rollback();
    if (m_failed)
        --m_db.m_failedTransactions;
}

Outcome<> Transaction::commit() {
    if (!m_active)
        return Outcome<>::failure(QStringLiteral("no transaction"));
    if (!m_outermost) {
        m_active = false;
        --m_db.m_transactionDepth;
        return m_db.m_transactionDoomed
                   ? Outcome<>::failure(QStringLiteral("the enclosing transaction was rolled back"))
                   : Outcome<>::success();
    }
    if (m_db.m_transactionDoomed) {
        rollback();
        return Outcome<>::failure(QStringLiteral("a nested transaction was rolled back"));
    }
    Outcome<> st = m_db.control("COMMIT");
    if (!st) {
        rollback();
        return st;
    }
    m_active = false;
    m_db.m_transactionDepth = 0;
    return st;
}

void Transaction::rollback() {
    if (!m_active)
        return;
    m_active = false;
    if (!m_outermost) {
        // The inner part failed: the whole outer transaction must not commit.
        --m_db.m_transactionDepth;
        m_db.m_transactionDoomed = true;
        return;
    }
    // A failed ROLLBACK leaves nothing committed either: the engine ends the transaction.
    static_cast<void>(m_db.control("ROLLBACK"));
    m_db.m_transactionDepth = 0;
    m_db.m_transactionDoomed = false;
}
