#pragma once

#include "common/Money.h"
#include "common/Outcome.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class Database;
class PgQuery;
class PgSession;

// Where a shop kept on a PostgreSQL server is, in libpq's own words (host: a
// name or a Unix socket folder). Never a password: libpq takes it from the
// user's own ~/.pgpass or pg_service.conf.
struct ServerAddress {
    QString host;
    QString port;
    QString dbname;
    QString user;
    QString sslmode;
    // Shown to the server's administrator as the connection's program (the counter's name).
    QString applicationName;

    // libpq's keywords and values, the empty ones left out, with a connect
    // timeout: a server that does not answer is given up on, not waited for.
    std::vector<std::pair<QByteArray, QByteArray>> keywords() const;
};

// One prepared statement. Values are always bound, never joined into the SQL text.
// A failed prepare gives a statement that steps to no rows and reads empty values,
// so a failed query behaves as an empty result.
class Statement {
public:
    Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr || m_pg != nullptr; }
    QString error() const { return m_error; }

    // Positions count from 1, as in SQL.
    Statement& bind(int pos, const QString& text);
    // Text already in UTF-8, bound as text.
    Statement& bindUtf8(int pos, QByteArrayView text);
    Statement& bind(int pos, const char* text) { return bind(pos, QString::fromUtf8(text)); }
    Statement& bind(int pos, double number);
    Statement& bind(int pos, int number) { return bind(pos, static_cast<qint64>(number)); }
    Statement& bind(int pos, qint64 number);
    Statement& bind(int pos, const QDate& date); // ISO text, NULL for an invalid date
    // Money goes in as yuan: the one place an amount is written.
    Statement& bind(int pos, const Money& money);
    Statement& bindNull(int pos);
    // A value of a row read or kept elsewhere, bound as what it holds (an
    // invalid one as NULL, a date as ISO text, anything else not a number as text).
    Statement& bindVariant(int pos, const QVariant& value);

    // Binds every argument in order from position 1.
    template <typename... Args> Statement& bindAll(const Args&... args) {
        int pos = 1;
        (bind(pos++, args), ...);
        return *this;
    }

    // Steps to the next row; false at the end or on failure (see error()).
    bool next();
    // Runs a statement that returns no rows.
    Outcome<> exec();
    void reset();

    // Column reads count from 0. A NULL reads as empty text, 0 or an invalid date.
    int columnCount() const;
    QString columnName(int col) const;
    int columnIndex(const QString& name) const;
    bool isNull(int col) const;
    QString text(int col) const;
    double number(int col) const;
    qint64 integer(int col) const;
    QDate date(int col) const;
    // A stored yuan amount to the fen (halves away from zero); NULL reads 0.
    Money money(int col) const;
    QVariant value(int col) const;
    QString text(const QString& name) const { return text(columnIndex(name)); }
    double number(const QString& name) const { return number(columnIndex(name)); }
    qint64 integer(const QString& name) const { return integer(columnIndex(name)); }
    QDate date(const QString& name) const { return date(columnIndex(name)); }
    bool isNull(const QString& name) const { return isNull(columnIndex(name)); }

    // Reads the row's columns in order from column 0, each by its field's type.
    template <typename... Fields> void readAll(Fields&... fields) const {
        int col = 0;
        (read(col++, fields), ...);
    }
    void read(int col, QString& field) const { field = text(col); }
    void read(int col, QDate& field) const { field = date(col); }
    void read(int col, Money& field) const { field = money(col); }
    void read(int col, qint64& field) const { field = integer(col); }
    void read(int col, int& field) const { field = static_cast<int>(integer(col)); }

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt, QString error);
    void noteError();
    void bindServer(int pos, std::optional<QByteArray> value);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<PgQuery> m_pg; // on a server instead of the file
    QString m_error;
    bool m_hasRow = false;
};

// The one connection to the shop's encrypted database file, or to the shop's
// database on a PostgreSQL server (openServer). The program's SQL is written
// once for both: `?` placeholders, standard SQL; the server's words for the
// rest are the store's business (PgText, SqlDialect).
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Encrypted pages of new files. Shops made before used the engine's
    // default of 1 KiB; they still open (see open) until they are upgraded.
    static constexpr int kPageSize = 4096;
    static constexpr int kOldPageSize = 1024;
    // How long a statement waits for a lock another program holds on the file.
    static constexpr int kBusyTimeoutMs = 2000;

    // Why the last open() or create() failed.
    enum class OpenFailure {
        None,
        InUse,     // another program held a lock on the file for longer than the busy timeout
        Unreadable // missing, not a database, a wrong key or damaged
    };

    // Opens an existing file with the key and checks the key by reading the schema.
    // Never creates a file. The page size is not stored readably in an encrypted
    // file: 4 KiB pages are tried first, then the old 1 KiB ones.
    Outcome<> open(const QString& path, const QString& key);
    // Creates a new, empty encrypted file with 4 KiB pages (fails when the file exists).
    Outcome<> create(const QString& path, const QString& key);
    // Connects to the shop's database on a server. Fails as Unreadable when
    // the server cannot be reached or refuses the user.
    Outcome<> openServer(const ServerAddress& address);
    // Whether the open database is on a server (no file, no pages, no key).
    bool isServer() const { return m_pg != nullptr; }
    void close();
    bool isOpen() const { return m_db != nullptr || m_pg != nullptr; }
    QString path() const { return m_path; }
    // The page size the open file was read with.
    int pageSize() const { return m_pageSize; }
    OpenFailure openFailure() const { return m_openFailure; }

    // Attaches a new encrypted file (absent or empty) under schemaName with the
    // key and 4 KiB pages, to be written by an export. (The engine reads an
    // existing file's first page while attaching it, before its page size
    // could be given.)
    Outcome<> attachNew(const QString& file, const QString& schemaName, const QString& key);
    void detach(const QString& schemaName);
    // Copies the open database into target (a new or empty file) through the
    // engine's backup API, with the same key, settings and page size. The copy
    // is made inside one read transaction, so it is consistent even while
    // another program writes: its transactions are wholly in or wholly out.
    Outcome<> snapshotTo(const QString& target, const QString& key);

    Statement prepare(const QString& sql);
    // Runs one or more statements without parameters (schema work only).
    Outcome<> execScript(const QString& sql);
    // Runs one statement with bound values.
    template <typename... Args> Outcome<> exec(const QString& sql, const Args&... args) {
        Statement st = prepare(sql);
        st.bindAll(args...);
        return st.exec();
    }
    qint64 lastInsertId() const;
    int changes() const;
    // Grows with every row written through this object, over closes and
    // reopens too (a reopened file may be another one): whoever remembers
    // something about the rows compares it to know whether to read again.
    qint64 changeCount() const;
    QString lastError() const;
    // Whether the last failed statement waited in vain for another program's lock.
    bool lastErrorIsLock() const;
    // Whether the last failed statement would have written a number a unique
    // index already holds (the server's book and member numbers).
    bool lastErrorIsDuplicate() const;

    // How many statements another connection has broken off so far (a
    // deadlock, a serialization failure, a lock waited for in vain); always 0
    // on the file, whose one writer at a time never collides.
    qint64 conflicts() const;
    // Tries a piece of work that opens its own Transaction again, from the
    // start, when the server broke it off because of another counter's work
    // (see conflicts()): at most kConflictAttempts times in all, each try
    // rolled back whole before the next. When the last try collides too the
    // outcome carries busy, the notice that asks the clerk to try again later.
    // Inside a transaction already begun, the work runs once: only the
    // outermost one can start afresh.
    static constexpr int kConflictAttempts = 3;
    template <typename Work> std::invoke_result_t<Work&> retryOnConflict(Work&& work, const Notice& busy) {
        using Result = std::invoke_result_t<Work&>;
        for (int attempt = 1;; ++attempt) {
            const qint64 before = conflicts();
            Result outcome = work();
            const bool collided = conflicts() != before;
            if (outcome.ok() || !collided)
                return outcome;
            if (attempt == kConflictAttempts || m_transactionDepth > 0)
                return Result::failure(busy, outcome.diagnostic());
        }
    }
    // What other connections to the server wrote (LISTEN/NOTIFY): from now on
    // the connection hears what their committed transactions say on
    // channel. Nothing happens on the file, whose one program has no one
    // else to hear. A reopened connection listens only when asked again.
    Outcome<> listen(const QString& channel);
    // The listening connection's socket (readable when the server sent
    // something), -1 when not listening.
    int listenSocket() const;
    // What other connections said on the channel since the last call; with
    // readSocket, after reading what the server sent meanwhile (never
    // waiting). lost tells whether the connection is gone. Something heard
    // counts as a change (changeCount): rows remembered are read again.
    QSet<QString> takeNotifications(bool readSocket, bool* lost = nullptr);
    // Called when takeNotifications has something new (a statement's
    // results brought it along) and when a connection starts listening, on
    // the thread that uses the connection then: it may only ask for a look
    // later, on the owner's thread. Kept over closes and reopens.
    void setNotificationsWaiting(std::function<void()> hook);
    // Whether the calling thread may use the connection now (it is not lent out).
    bool usableHere() const;

    // The engine's own version, e.g. "4.14.0 community".
    QString engineVersion();

    int userVersion();
    Outcome<> setUserVersion(int version);

private:
    friend class Transaction;
    friend class BulkWork;
    // BEGIN, COMMIT or ROLLBACK.
    Outcome<> control(const char* sql);
    Outcome<> openFile(const QString& path, const QString& key, int flags, int pageSize);

    // The one connection is used by the thread that made this object, or by
    // the worker it lent it to while it waits (WorkerJob). Debug builds check.
    void assertThread() const;

    sqlite3* m_db = nullptr;
    std::shared_ptr<PgSession> m_pg;
    const QThread* m_owner = QThread::currentThread();
    QString m_path;
    int m_pageSize = 0;
    qint64 m_changesBefore = 0; // changeCount() of the connections closed before
    qint64 m_changesHeard = 0;  // other connections' writes heard of
    std::function<void()> m_notificationsWaiting;
    OpenFailure m_openFailure = OpenFailure::None;
    int m_transactionDepth = 0;       // open Transaction guards, outermost included
    bool m_transactionDoomed = false; // a nested one rolled back: the outermost cannot commit
    int m_failedTransactions = 0;     // guards whose BEGIN failed: statements are refused meanwhile
};

// Settings of the connection for one bulk job (ledger clearing, export), put
// back when it ends: a 256 MiB page cache, so pages touched again are not read
// and decrypted again (only what is used is taken), and freed pages are left
// as they are instead of being overwritten with zeros. The engine is built to
// zero them, which writes and journals every page a large delete frees; in an
// encrypted file whose rows move to the archive there is nothing to hide.
class BulkWork {
public:
    static constexpr int kCacheKiB = 262144;

    explicit BulkWork(Database& db);
    ~BulkWork();
    BulkWork(const BulkWork&) = delete;
    BulkWork& operator=(const BulkWork&) = delete;

private:
    Database& m_db;
    qint64 m_cacheSize = -2000; // the engine's default
    qint64 m_secureDelete = 1;
    bool m_fileSettings = false; // a server has no such settings
};

// Rolls back in its destructor unless committed. A transaction opened inside
// another joins it: its commit leaves the work to the outermost one, and its
// rollback makes the outermost one roll back everything. When BEGIN fails,
// every statement prepared while the guard lives fails too, and so does its
// commit: a transaction that did not start writes nothing.
class Transaction {
public:
    enum class Kind {
        Write,
        // Reads only, all from one state of the shop: on a server, what other
        // counters commit meanwhile is not seen (REPEATABLE READ, READ ONLY);
        // the file is one state within any transaction.
        Snapshot,
    };
    explicit Transaction(Database& db, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_active; }
    Outcome<> commit();
    void rollback();

private:
    Database& m_db;
    bool m_active = false;
    bool m_outermost = true;
    bool m_failed = false;
};
