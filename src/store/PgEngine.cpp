/*
 * Runs one PostgreSQL connection through libpq and reads its results as the file's engine would
 * give them. PgSession owns the connection, and every statement result passes through note().
 * note() records the error and SQLSTATE, counts changed rows and lock conflicts, and gathers
 * LISTEN notifications. Inside a transaction, run(), check() and script() wrap each statement in
 * the savepoint shop_statement, so a failure undoes only that statement. PgQuery holds a shared
 * session, the SQL and its bound text values; next() runs the statement on the first call and then
 * steps through rows, and read<T>() converts each cell by its server type.
 */
#include "store/PgEngine.h"

#include <libpq-fe.h>

#include <QDateTime>

namespace {

// The server's type numbers (pg_type.oid) of the columns the program reads.
enum TypeOid : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700,
};

bool isIntegerType(Oid type) {
    return type == kInt8 || type == kInt2 || type == kInt4;
}

QString trimmedError(const char* text) {
    // A null message becomes an empty string, and trimmed() cuts the newline libpq ends its
    // messages with.
    return QString::fromUtf8(text ? text : "").trimmed();
}

// A real number as the file shows one in text: fifteen digits, a whole number with ".0".
QString realText(double value) {
    // Fifteen significant digits: 2.5 stays "2.5", 3.0 prints "3" and becomes "3.0", and 1e20
    // prints "1e+20" and is left as it is. nan and inf contain 'n' or 'i', so they get no ".0".
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// ---------------------------------------------------------------- PgSession

PgSession::~PgSession() {
    finish();
}

bool PgSession::connect(const std::vector<std::pair<QByteArray, QByteArray>>& params, QString* error) {
    // Connecting again first drops any earlier connection, together with its channel, heard
    // payloads and checked texts.
    finish();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : params) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    // PQconnectdbParams stops at the first null keyword, so both arrays end in a null. The
    // pointers point into params, which outlives the call.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        if (error)
            *error = conn ? trimmedError(PQerrorMessage(conn)) : QStringLiteral("out of memory");
        // A connection that failed must still be freed with PQfinish.
        PQfinish(conn);
        return false;
    }
    // Set before the SET statements run, because simple() refuses to run while m_conn is null.
    m_conn = conn;
    // The server's notices (NOTICE: relation exists, skipping) are no news to anyone.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // Dates as ISO text; text in UTF-8; lock waits end like the file's busy timeout.
    if (!simple("SET client_encoding = 'UTF8'; SET datestyle = 'ISO, YMD'; SET lock_timeout = '2s'")) {
        if (error)
            *error = m_lastError;
        // Closes the half-set connection, so the caller never gets one without UTF-8, ISO dates or
        // the lock timeout.
        finish();
        return false;
    }
    return true;
}

void PgSession::finish() {
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_channel.clear();
    m_heard.clear();
    m_checked.clear();
}

bool PgSession::inTransaction() const {
    // Only PQTRANS_INTRANS counts, so an idle connection, or one whose transaction already failed,
    // takes no savepoint.
    return m_conn && PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
}

bool PgSession::note(PGresult* result) {
    // Notifications can come with any result, so each result gathers them first and calls the hook
    // when a payload was new.
    if (gather() && m_heardHook)
        m_heardHook();
    // A null result counts as a fatal error and takes its message from the connection instead.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        m_lastError = result ? trimmedError(PQresultErrorMessage(result)) : trimmedError(PQerrorMessage(m_conn));
        m_lastState = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("the server failed the statement");
        // A lock failure raises m_conflicts, and no later success lowers it.
        if (lastErrorIsLock())
            ++m_conflicts;
        return false;
    }
    // A success clears the SQLSTATE, so the lock and duplicate tests only speak of a failure that
    // is still the latest; m_lastError is left as it was.
    m_lastState.clear();
    const QByteArray command(PQcmdStatus(result));
    // Only commands that change data update m_changes; a SELECT leaves the last count. For
    // example, the status "INSERT 0 3" gives PQcmdTuples "3", so m_changes becomes 3 and
    // m_totalChanges grows by 3.
    if (command.startsWith("INSERT") || command.startsWith("UPDATE") || command.startsWith("DELETE")) {
        m_changes = QByteArray(PQcmdTuples(result)).toInt();
        m_totalChanges += m_changes;
    }
    return true;
}

// PQexec takes text without parameters and may hold several statements; the result it returns, the
// last one's, decides.
bool PgSession::simple(const char* sql) {
    if (!m_conn) {
        m_lastError = QStringLiteral("database not open");
        return false;
    }
    PGresult* result = PQexec(m_conn, sql);
    const bool ok = note(result);
    PQclear(result);
    return ok;
}

bool PgSession::control(const char* sql) {
    // The server only warns of a BEGIN inside a transaction and goes on in
    // the open one; the file refuses it, and so does this.
    if (qstrncmp(sql, "BEGIN", 5) == 0 && inTransaction()) {
        m_lastError = QStringLiteral("cannot start a transaction within a transaction");
        m_lastState.clear();
        return false;
    }
    return simple(sql);
}

// Outside a transaction the statement runs bare. Inside one, a failed statement would otherwise
// abort the whole transaction.
bool PgSession::guarded(const std::function<bool()>& statement) {
    if (!m_conn) {
        m_lastError = QStringLiteral("database not open");
        return false;
    }
    const bool inside = inTransaction();
    // When the savepoint itself cannot be made, the statement is not run.
    if (inside && !simple("SAVEPOINT shop_statement"))
        return false;
    const bool ok = statement();
    if (inside) {
        // Undoing the savepoint must not hide why the statement failed.
        const QString error = m_lastError;
        const QByteArray state = m_lastState;
        if (!ok)
            simple("ROLLBACK TO SAVEPOINT shop_statement");
        // Released on both paths: after ROLLBACK TO, the savepoint still exists and has to be
        // released.
        simple("RELEASE SAVEPOINT shop_statement");
        if (!ok) {
            m_lastError = error;
            m_lastState = state;
        }
    }
    return ok;
}

// The caller owns the returned result and must PQclear it. Null means failure, with lastError set.
PGresult* PgSession::run(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& values) {
    if (!m_conn) {
        m_lastError = QStringLiteral("database not open");
        return nullptr;
    }
    std::vector<const char*> raw;
    raw.reserve(values.size());
    for (const auto& v : values)
        raw.push_back(v ? v->constData() : nullptr);
    if (inTransaction())
        return underSavepoint(sql, raw);
    PGresult* result =
        PQexecParams(m_conn, sql.constData(), static_cast<int>(raw.size()), nullptr, raw.data(), nullptr, nullptr, 0);
    if (!note(result)) {
        PQclear(result);
        return nullptr;
    }
    return result;
}

PGresult* PgSession::underSavepoint(const QByteArray& sql, const std::vector<const char*>& values) {
    // The savepoint, the statement and the savepoint's release go to the
    // server together and come back together: one round trip, not three.
    static const char* const kSavepoint = "SAVEPOINT shop_statement";
    static const char* const kRelease = "RELEASE SAVEPOINT shop_statement";
    const auto send = [this](const char* text, int count, const char* const* params) {
        return PQsendQueryParams(m_conn, text, count, nullptr, params, nullptr, nullptr, 0) == 1;
    };
    // The && stops at the first send that fails. The loop below still reads whatever was queued,
    // until the sync or the null cap.
    bool ok = PQenterPipelineMode(m_conn) == 1 && send(kSavepoint, 0, nullptr) &&
              send(sql.constData(), static_cast<int>(values.size()), values.data()) && send(kRelease, 0, nullptr) &&
              PQpipelineSync(m_conn) == 1;
    if (!ok) {
        m_lastError = trimmedError(PQerrorMessage(m_conn));
        m_lastState.clear();
    }
    PGresult* kept = nullptr;
    bool savepointMade = false;
    // error and state keep the first failure, so a release failing after an aborted statement does
    // not replace why the statement failed.
    QString error = m_lastError;
    QByteArray state = m_lastState;
    // Each query's results end with a null; the sync's own result ends the
    // round. A lost connection gives nulls only: more of them than queries end it too.
    for (int query = 0; PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF && query <= 3;) {
        PGresult* result = PQgetResult(m_conn);
        if (!result) {
            ++query;
            continue;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            break;
        }
        if (status == PGRES_PIPELINE_ABORTED) { // skipped after an earlier failure
            PQclear(result);
            continue;
        }
        const bool good = note(result);
        // Only the savepoint's own result decides whether a rollback to it is possible later.
        if (query == 0)
            savepointMade = good;
        if (!good && ok) {
            ok = false;
            error = m_lastError;
            state = m_lastState;
        }
        // Only the statement's successful result is handed to the caller; every other result is
        // freed here.
        if (query == 1 && good && !kept)
            kept = result;
        else
            PQclear(result);
    }
    // Pipeline mode must be left before the rollback below, because PQexec is refused in pipeline
    // mode.
    PQexitPipelineMode(m_conn);
    if (ok)
        return kept;
    PQclear(kept);
    // Undoing the savepoint must not hide why the statement failed.
    if (savepointMade)
        simple("ROLLBACK TO SAVEPOINT shop_statement; RELEASE SAVEPOINT shop_statement");
    m_lastError = error.isEmpty() ? QStringLiteral("the server failed the statement") : error;
    m_lastState = state;
    return nullptr;
}

bool PgSession::check(const QByteArray& sql, int parameters, QStringList* columns) {
    // A text the server took once it takes again: asking costs round trips.
    if (!columns && m_checked.contains(sql))
        return true;
    const bool ok = guarded([&] {
        // Prepares the text as the unnamed statement: the server parses and checks it without
        // running it, and the next unnamed prepare replaces it.
        PGresult* result = PQprepare(m_conn, "", sql.constData(), parameters, nullptr);
        bool ok = note(result);
        PQclear(result);
        if (ok && columns) {
            // A caller may ask for the columns before the first row, as the file tells them.
            PGresult* described = PQdescribePrepared(m_conn, "");
            ok = note(described);
            for (int i = 0; ok && i < PQnfields(described); ++i)
                columns->append(QString::fromUtf8(PQfname(described, i)));
            PQclear(described);
        }
        return ok;
    });
    // Only checks that ask for no columns are remembered; a call that wants columns always goes to
    // the server, so the list gets filled.
    if (ok && !columns) {
        if (m_checked.size() >= kCheckedTexts)
            m_checked.clear();
        m_checked.insert(sql);
    }
    return ok;
}

bool PgSession::script(const QByteArray& sql) {
    return guarded([&] {
        // A text with several statements gives one result each, and every result must be read
        // before the connection takes another command. That is why the loop reads them all even
        // after a failure.
        bool ok = PQsendQuery(m_conn, sql.constData()) == 1;
        if (!ok)
            m_lastError = trimmedError(PQerrorMessage(m_conn));
        // Each statement's result in turn: the rows every one of them changed count.
        while (PGresult* result = PQgetResult(m_conn)) {
            // After the first failure, later results are freed without note(), so lastError keeps
            // the first failure's message.
            if (ok)
                ok = note(result);
            PQclear(result);
        }
        return ok;
    });
}

qint64 PgSession::lastInsertId() {
    // lastval() fails when this connection never took a number: no row was added.
    const int changes = m_changes;
    PGresult* result = run("SELECT lastval()", {});
    m_changes = changes;
    const qint64 id = result && PQntuples(result) == 1 ? QByteArray(PQgetvalue(result, 0, 0)).toLongLong() : 0;
    PQclear(result);
    return id;
}

bool PgSession::listen(const QByteArray& channel) {
    if (!m_conn) {
        m_lastError = QStringLiteral("database not open");
        return false;
    }
    // Quoted as an identifier, so the channel's characters are taken literally. The returned
    // string is freed with PQfreemem.
    char* name = PQescapeIdentifier(m_conn, channel.constData(), static_cast<size_t>(channel.size()));
    if (!name) {
        m_lastError = trimmedError(PQerrorMessage(m_conn));
        return false;
    }
    const QByteArray sql = QByteArray("LISTEN ") + name;
    PQfreemem(name);
    if (!simple(sql.constData()))
        return false;
    m_channel = channel;
    // The server also delivers this connection's own NOTIFYs to it; gather() tells them apart by
    // this process number.
    m_backendPid = PQbackendPID(m_conn);
    return true;
}

int PgSession::socket() const {
    // A connection found lost has nothing more to say.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK ? PQsocket(m_conn) : -1;
}

bool PgSession::readSocket() {
    if (!m_conn)
        return false;
    // Reads, without blocking, what the readable socket holds; any notifications in it become
    // visible to PQnotifies.
    const bool read = PQconsumeInput(m_conn) == 1;
    static_cast<void>(gather()); // the caller takes what was heard next
    // A failed read, or a status that is no longer OK, reports the connection as lost.
    return read && PQstatus(m_conn) == CONNECTION_OK;
}

bool PgSession::gather() {
    // Without LISTEN there is no channel to match, so notifications stay in libpq.
    if (!m_conn || m_channel.isEmpty())
        return false;
    bool news = false;
    while (PGnotify* notice = PQnotifies(m_conn)) {
        // Notices from this backend or on another channel are freed and dropped.
        if (notice->be_pid != m_backendPid && m_channel == notice->relname) {
            const QString payload = QString::fromUtf8(notice->extra);
            // Duplicates collapse in the set. For example, payloads a, a, b with m_heard empty
            // give news true and m_heard {a, b}.
            news = !m_heard.contains(payload) || news;
            m_heard.insert(payload);
        }
        PQfreemem(notice);
    }
    return news;
}

QSet<QString> PgSession::takeHeard() {
    static_cast<void>(gather());
    // Gathers first, so nothing read but not yet moved is lost, and leaves m_heard empty.
    return std::exchange(m_heard, {});
}

bool PgSession::lastErrorIsLock() const {
    // lock_not_available (the lock timeout), serialization_failure, deadlock_detected.
    return m_lastState == "55P03" || m_lastState == "40001" || m_lastState == "40P01";
}

// ---------------------------------------------------------------- PgQuery

PgQuery::PgQuery(std::shared_ptr<PgSession> session, QByteArray sql, int parameters)
    : m_session(std::move(session)), m_sql(std::move(sql)), m_values(static_cast<size_t>(parameters)) {}

PgQuery::~PgQuery() {
    clear();
}

void PgQuery::clear() {
    // PQclear accepts null, so a query that never ran can be cleared. m_row -1 means before the
    // first row.
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_done = false;
}

bool PgQuery::bind(int pos, std::optional<QByteArray> value) {
    // Positions start at 1, matching $1..$n; a position out of range changes nothing.
    if (pos < 1 || pos > static_cast<int>(m_values.size()))
        return false;
    m_values[static_cast<size_t>(pos - 1)] = std::move(value);
    return true;
}

bool PgQuery::run(QString* error) {
    clear();
    // The values are read afresh at each run, so values bound after a run take effect at the next
    // one.
    m_result = m_session->run(m_sql, m_values);
    if (!m_result) {
        *error = m_session->lastError();
        return false;
    }
    return true;
}

bool PgQuery::next(QString* error) {
    // Once finished or failed, next() stays false until clear() or reset().
    if (m_done)
        return false;
    if (!m_result && !run(error)) {
        m_done = true;
        return false;
    }
    // m_row starts at -1, so the first call moves to row 0; a statement with no rows finishes on
    // that first call.
    ++m_row;
    if (m_row < PQntuples(m_result))
        return true;
    m_done = true;
    return false;
}

bool PgQuery::exec(QString* error) {
    // Runs the statement and frees its rows at once; only success is reported.
    const bool ok = run(error);
    clear();
    return ok;
}

void PgQuery::reset() {
    clear();
    // Each value goes back to empty, which is sent as NULL unless it is bound again.
    for (auto& v : m_values)
        v.reset();
}

const QStringList& PgQuery::described() const {
    // Asked before the first row, as the file answers: the server describes
    // the statement without running it (once; most callers never ask).
    if (!m_described) {
        // Emplaced before the check, so a check that fails leaves an empty list and the server is
        // not asked again.
        m_described.emplace();
        static_cast<void>(m_session->check(m_sql, static_cast<int>(m_values.size()), &*m_described));
    }
    return *m_described;
}

int PgQuery::columnCount() const {
    // Before a run the count comes from the server's description; after a run it comes from the
    // result.
    return m_result ? PQnfields(m_result) : static_cast<int>(described().size());
}

QString PgQuery::columnName(int col) const {
    if (!m_result)
        return described().value(col);
    return col >= 0 && col < columnCount() ? QString::fromUtf8(PQfname(m_result, col)) : QString();
}

bool PgQuery::isNull(int col) const {
    // Before the first row, after the last, or out of range, a cell reads as NULL. This lets raw()
    // and type() assume a real cell inside read<T>.
    if (!m_result || m_done || m_row < 0 || col < 0 || col >= columnCount())
        return true;
    return PQgetisnull(m_result, m_row, col) != 0;
}

QByteArray PgQuery::raw(int col) const {
    return QByteArray(PQgetvalue(m_result, m_row, col), PQgetlength(m_result, m_row, col));
}

unsigned PgQuery::type(int col) const {
    return PQftype(m_result, col);
}

template <> QString PgQuery::read<QString>(int col) const {
    if (isNull(col))
        return {};
    const Oid t = type(col);
    if (t == kBool)
        return raw(col) == "t" ? QStringLiteral("1") : QStringLiteral("0");
    if (t == kNumeric || t == kFloat4 || t == kFloat8)
        return realText(raw(col).toDouble());
    return QString::fromUtf8(raw(col));
}

template <> double PgQuery::read<double>(int col) const {
    if (isNull(col))
        return 0.0;
    if (type(col) == kBool)
        return raw(col) == "t" ? 1.0 : 0.0;
    return raw(col).toDouble();
}

template <> qint64 PgQuery::read<qint64>(int col) const {
    if (isNull(col))
        return 0;
    const Oid t = type(col);
    if (t == kBool)
        return raw(col) == "t" ? 1 : 0;
    bool ok = false;
    const qint64 whole = raw(col).toLongLong(&ok);
    if (ok)
        return whole;
    // A real number or a text that starts like one, cut towards zero as the file does.
    return static_cast<qint64>(raw(col).toDouble());
}

template <> Money PgQuery::read<Money>(int col) const {
    if (isNull(col))
        return Money();
    if (type(col) == kNumeric || isIntegerType(type(col))) {
        // Numeric and integer text converts straight to fen without a double: "0.125" becomes 13
        // fen. Other types, and text that moneyFromNumeric refuses, fall back to the double
        // reading.
        if (const std::optional<Money> exact = PgText::moneyFromNumeric(raw(col)))
            return *exact;
    }
    return Money::fromStored(read<double>(col));
}

template <> QVariant PgQuery::read<QVariant>(int col) const {
    if (isNull(col))
        return {};
    const Oid t = type(col);
    if (isIntegerType(t) || t == kBool)
        return QVariant::fromValue(read<qint64>(col));
    if (t == kNumeric || t == kFloat4 || t == kFloat8)
        return read<double>(col);
    return read<QString>(col);
}
