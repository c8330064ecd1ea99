#pragma once

#include "common/Money.h"

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The store's second engine: one connection to a PostgreSQL server through
// libpq. Only Database and Statement use it; nothing above the store knows
// which engine it talks to.

struct pg_conn;
struct pg_result;

namespace PgText {

// The program's SQL in the server's words, in this one place: every `?` (or
// `?N`) outside quoted literals, quoted names and comments becomes `$n`, and
// LIKE becomes ILIKE (the file's LIKE ignores case). count is the highest
// parameter number.
QByteArray forServer(const QString& sql, int* count = nullptr);

// A numeric text ("12.50", "-0.125", "3") to the fen, halves away from zero.
std::optional<Money> moneyFromNumeric(const QByteArray& text);

} // namespace PgText

// The connection, shared by the statements made on it: a statement that
// outlives the connection's close finds it gone and fails.
class PgSession {
public:
    PgSession() = default;
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // keywords/values as libpq's PQconnectdbParams takes them.
    bool connect(const std::vector<std::pair<QByteArray, QByteArray>>& params, QString* error);
    void finish();
    bool isOpen() const { return m_conn != nullptr; }

    // Runs one statement with bound text values (NULL for none). Inside a
    // transaction the statement runs under a savepoint, so a failure undoes
    // only itself and the transaction goes on, as on the file.
    pg_result* run(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& values);
    // Whether the server takes the statement (its names, its syntax), guarded
    // like run(); the names of the columns it gives go to columns.
    bool check(const QByteArray& sql, int parameters, QStringList* columns = nullptr);
    // Runs statements without values (schema work), guarded like run().
    bool script(const QByteArray& sql);
    // BEGIN, COMMIT, ROLLBACK: never under a savepoint.
    bool control(const char* sql);

    qint64 lastInsertId();
    int changes() const { return m_changes; }
    qint64 totalChanges() const { return m_totalChanges; }
    QString lastError() const { return m_lastError; }
    bool lastErrorIsLock() const;
    bool lastErrorIsDuplicate() const { return m_lastState == "23505"; }
    // Statements broken off so far because of another connection: a deadlock,
    // a serialization failure or a lock waited for in vain. A rollback after
    // them does not hide them, as it hides the last error's state.
    qint64 conflicts() const { return m_conflicts; }

    // Notes a result's outcome: the error, the rows it changed; and gathers
    // the notifications libpq read along with it.
    bool note(pg_result* result);

    // Listens on channel (LISTEN) from now on. What other connections'
    // committed transactions say on it is gathered after every statement and
    // by readSocket(); this connection's own are left out.
    bool listen(const QByteArray& channel);
    // The connection's socket, -1 when closed or lost.
    int socket() const;
    // Reads what the server sent meanwhile, without waiting (the socket was
    // readable). False when the connection is lost.
    bool readSocket();
    // The payloads heard on the channel since the last call.
    QSet<QString> takeHeard();
    // Called, on the thread that runs the statement, when something new was heard.
    void setHeardHook(std::function<void()> hook) { m_heardHook = std::move(hook); }

private:
    bool simple(const char* sql);
    // Moves the notifications libpq has read into m_heard; true when one was new.
    bool gather();
    bool inTransaction() const;
    // Runs one statement; inside a transaction under a savepoint of its own.
    bool guarded(const std::function<bool()>& statement);
    // run() inside a transaction: the statement under a savepoint of its own.
    pg_result* underSavepoint(const QByteArray& sql, const std::vector<const char*>& values);

    pg_conn* m_conn = nullptr;
    QString m_lastError;
    QByteArray m_lastState; // SQLSTATE of the last failure
    int m_changes = 0;
    qint64 m_totalChanges = 0;
    qint64 m_conflicts = 0;
    QByteArray m_channel; // listened on, empty when not listening
    int m_backendPid = 0; // this connection's server process: its own notifications
    QSet<QString> m_heard;
    std::function<void()> m_heardHook;
    // Statement texts the server has taken on this connection (bounded).
    static constexpr qsizetype kCheckedTexts = 4096;
    QSet<QByteArray> m_checked;
};

// One statement on the server: its values, then its rows once run.
class PgQuery {
public:
    PgQuery(std::shared_ptr<PgSession> session, QByteArray sql, int parameters);
    ~PgQuery();
    PgQuery(const PgQuery&) = delete;
    PgQuery& operator=(const PgQuery&) = delete;

    bool bind(int pos, std::optional<QByteArray> value);
    // Steps to the next row, running the statement first when it has not run.
    bool next(QString* error);
    bool exec(QString* error);
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    // A column read as QString, double, qint64, Money or QVariant (the
    // server's text converted as the file's engine would give it).
    template <typename T> T read(int col) const;

private:
    bool run(QString* error);
    void clear();
    QByteArray raw(int col) const;
    const QStringList& described() const;
    unsigned type(int col) const;

    std::shared_ptr<PgSession> m_session;
    QByteArray m_sql;
    std::vector<std::optional<QByteArray>> m_values;
    // The columns asked for before the statement ran, as the server describes them.
    mutable std::optional<QStringList> m_described;
    pg_result* m_result = nullptr;
    int m_row = -1;
    bool m_done = false;
};

template <> QString PgQuery::read<QString>(int col) const;
template <> double PgQuery::read<double>(int col) const;
template <> qint64 PgQuery::read<qint64>(int col) const;
template <> Money PgQuery::read<Money>(int col) const;
template <> QVariant PgQuery::read<QVariant>(int col) const;
