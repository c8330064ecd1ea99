/*
 * Wraps one prepared statement for either engine: a SQLite handle (`m_stmt`, with its connection
 * `m_db`) or a server statement in `m_pg`. Each bind and read method checks `m_pg` first and
 * otherwise uses the SQLite handle. Bind calls neither throw nor return a status; a failure is
 * recorded in `m_error`, and once that holds text, `next()` and `exec()` stop running the
 * statement, so a chain of binds ending in `exec()` reports the first binding error. Reads go
 * through `isNull()`, which answers only for a row the last `next()` produced, so callers step
 * before reading. `reset()` lets the same statement run again with fresh bindings.
 */
#include "store/Database.h"

#include "store/PgEngine.h"

// The bundled SQLCipher (third_party/sqlcipher, see CMakeLists.txt), never the system's.
#include <sqlite3.h>

#include <utility>

// One prepared statement on either engine; the connection it came from is in Database.cpp.

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, QString error)
    : m_db(db), m_stmt(stmt), m_error(std::move(error)) {}

Statement::Statement() = default;

// Hands the work to move assignment, which takes every field and leaves `other` with no handle, no
// row and nothing to finalize.
Statement::Statement(Statement&& other) noexcept {
    *this = std::move(other);
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // Finalizes this object's own handle before taking the other's; overwriting it instead
        // would leak it.
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_pg = std::move(other.m_pg);
        m_error = std::move(other.m_error);
        // Cleared in `other` so a moved-from statement reads every column as null.
        m_hasRow = std::exchange(other.m_hasRow, false);
    }
    return *this;
}

Statement::~Statement() {
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// Keeps the first error only: later failures in a chain don't overwrite the one that started it.
// Without a connection the message is "no database".
void Statement::noteError() {
    if (m_error.isEmpty())
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no database");
}

// `m_pg->bind` reports a bad position by returning false; that becomes an error that stops the
// next `next()` or `exec()`.
void Statement::bindServer(int pos, std::optional<QByteArray> value) {
    if (!m_pg->bind(pos, std::move(value)) && m_error.isEmpty())
        m_error = QStringLiteral("column index out of range");
}

Statement& Statement::bind(int pos, const QString& text) {
    if (m_pg) {
        bindServer(pos, text.toUtf8());
        return *this;
    }
    // An unprepared statement ignores binds; `exec()` later reports the prepare error or
    // "statement not prepared".
    if (!m_stmt)
        return *this;
    const QByteArray utf8 = text.toUtf8();
    // `SQLITE_TRANSIENT` makes SQLite copy the bytes, since `utf8` is a local that is gone when
    // this returns.
    if (sqlite3_bind_text(m_stmt, pos, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        noteError();
    return *this;
}

Statement& Statement::bindUtf8(int pos, QByteArrayView text) {
    if (m_pg) {
        bindServer(pos, text.toByteArray());
        return *this;
    }
    if (m_stmt &&
        sqlite3_bind_text(m_stmt, pos, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        noteError();
    return *this;
}

Statement& Statement::bind(int pos, double number) {
    if (m_pg) {
        // Seventeen significant digits are enough for any double to come back unchanged from its
        // text, e.g. 0.1 goes as 0.10000000000000001.
        bindServer(pos, QByteArray::number(number, 'g', 17));
        return *this;
    }
    if (m_stmt && sqlite3_bind_double(m_stmt, pos, number) != SQLITE_OK)
        noteError();
    return *this;
}

Statement& Statement::bind(int pos, qint64 number) {
    if (m_pg) {
        bindServer(pos, QByteArray::number(number));
        return *this;
    }
    if (m_stmt && sqlite3_bind_int64(m_stmt, pos, number) != SQLITE_OK)
        noteError();
    return *this;
}

Statement& Statement::bind(int pos, const QDate& date) {
    // An invalid (for example, default-constructed) date is stored as NULL.
    if (!date.isValid())
        return bindNull(pos);
    const int year = date.year();
    // The server, and any year outside 0 to 9999, take Qt's ISO text; the digits below handle only
    // four-digit, non-negative years.
    if (m_pg || year < 0 || year > 9999)
        return bind(pos, date.toString(Qt::ISODate));
    // yyyy-MM-dd as Qt writes it, without the formatting machinery: a load
    // binds a date in most of its rows.
    const auto digit = [](int n) { return char('0' + n % 10); };
    const int month = date.month();
    const int day = date.day();
    // For 2024-05-01: 2024/1000 gives '2', 202 % 10 gives '2', and month 5 gives '0','5'. The
    // buffer has no terminator; its length of 10 is passed explicitly.
    const char text[10] = {
        digit(year / 1000), digit(year / 100), digit(year / 10), digit(year), '-', digit(month / 10), digit(month), '-',
        digit(day / 10),    digit(day)};
    if (m_stmt && sqlite3_bind_text(m_stmt, pos, text, int(sizeof text), SQLITE_TRANSIENT) != SQLITE_OK)
        noteError();
    return *this;
}

Statement& Statement::bind(int pos, const Money& money) {
    // The server keeps exact numbers: the amount goes as its decimal text.
    if (m_pg) {
        bindServer(pos, money.twoDecimals().toUtf8());
        return *this;
    }
    // On the file the amount goes through whatever `bind` overload matches the type of
    // `toStored()`.
    return bind(pos, money.toStored());
}

Statement& Statement::bindVariant(int pos, const QVariant& value) {
    // A null variant becomes NULL, and integer types of any width go as qint64. Any other type,
    // bool among them, goes as its `toString()` text.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return bindNull(pos);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return bind(pos, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(pos, value.toDouble());
    case QMetaType::QDate:
        return bind(pos, value.toDate());
    default:
        return bind(pos, value.toString());
    }
}

Statement& Statement::bindNull(int pos) {
    if (m_pg) {
        bindServer(pos, std::nullopt);
        return *this;
    }
    if (m_stmt && sqlite3_bind_null(m_stmt, pos) != SQLITE_OK)
        noteError();
    return *this;
}

bool Statement::next() {
    // Cleared before stepping so reads after a finished or failed step see NULL, not the old row.
    m_hasRow = false;
    if (m_pg && m_error.isEmpty()) {
        m_hasRow = m_pg->next(&m_error);
        return m_hasRow;
    }
    if (!m_stmt || !m_error.isEmpty())
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    // `SQLITE_DONE` is the normal end of the rows; any other code is kept as the error.
    if (rc != SQLITE_DONE)
        noteError();
    return false;
}

Outcome<> Statement::exec() {
    if (m_pg && m_error.isEmpty()) {
        if (!m_pg->exec(&m_error))
            return Outcome<>::failure(m_error);
        return Outcome<>::success();
    }
    if (!m_stmt && !m_pg)
        return Outcome<>::failure(m_error.isEmpty() ? QStringLiteral("statement not prepared") : m_error);
    if (!m_error.isEmpty())
        return Outcome<>::failure(m_error);
    int rc = sqlite3_step(m_stmt);
    // Rows from a statement that returns some are stepped past and dropped.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE) {
        noteError();
        // Reset on both the failing and the succeeding path so the statement can run again.
        // Bindings stay in place; only `reset()` clears them.
        sqlite3_reset(m_stmt);
        return Outcome<>::failure(m_error);
    }
    sqlite3_reset(m_stmt);
    return Outcome<>::success();
}

void Statement::reset() {
    m_hasRow = false;
    if (m_pg)
        m_pg->reset();
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // Unlike the reset inside `exec()`, this also sets every parameter back to NULL.
        sqlite3_clear_bindings(m_stmt);
    }
}

int Statement::columnCount() const {
    if (m_pg)
        return m_pg->columnCount();
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int col) const {
    if (m_pg)
        return m_pg->columnName(col);
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, col)) : QString();
}

// A linear, case-insensitive search over the column names, giving -1 when no column matches.
int Statement::columnIndex(const QString& name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// With no current row every column is null; on the file, an out-of-range column is null too.
bool Statement::isNull(int col) const {
    if (m_pg)
        return !m_hasRow || m_pg->isNull(col);
    if (!m_hasRow || col < 0 || col >= columnCount())
        return true;
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

QString Statement::text(int col) const {
    if (isNull(col))
        return {};
    if (m_pg)
        return m_pg->read<QString>(col);
    // The text is fetched before its byte count, so the count refers to the UTF-8 form just
    // produced.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, col));
}

// NULL reads as 0.0 here and as 0 in `integer()`, the same as a stored zero.
double Statement::number(int col) const {
    if (m_pg)
        return isNull(col) ? 0.0 : m_pg->read<double>(col);
    return isNull(col) ? 0.0 : sqlite3_column_double(m_stmt, col);
}

qint64 Statement::integer(int col) const {
    if (m_pg)
        return isNull(col) ? 0 : m_pg->read<qint64>(col);
    return isNull(col) ? 0 : sqlite3_column_int64(m_stmt, col);
}

QDate Statement::date(int col) const {
    if (isNull(col))
        return {};
    // Dates are read back from ISO text; text that doesn't parse gives an invalid `QDate`.
    return QDate::fromString(text(col), Qt::ISODate);
}

Money Statement::money(int col) const {
    if (m_pg)
        return isNull(col) ? Money() : m_pg->read<Money>(col);
    // On the file, NULL reaches `Money::fromStored` as 0.0.
    return Money::fromStored(number(col));
}

QVariant Statement::value(int col) const {
    if (isNull(col))
        return {};
    if (m_pg)
        return m_pg->read<QVariant>(col);
    // The stored type chooses the variant's type: integer as qint64, float as double, and anything
    // else (text, blob) as a `QString`.
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue(integer(col));
    case SQLITE_FLOAT:
        return number(col);
    default:
        return text(col);
    }
}
