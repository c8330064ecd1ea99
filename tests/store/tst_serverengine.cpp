// The store's second engine: the program's SQL in the server's words, and the
// wrapper's promises (values, NULLs, transactions, counts, versions, locks)
// kept on a real PostgreSQL server (the tests' own, see pg_server.sh).
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "store/Database.h"
#include "store/PgEngine.h"
#include "store/Schema.h"

#include <QTest>

class ServerEngineTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs the program's SQL with the text expected for the server and the number of
    // parameters.
    void placeholdersBecomeNumbered_data();
    void placeholdersBecomeNumbered();
    void numericTextIsExactMoney_data();
    void numericTextIsExactMoney();

    void valuesRoundTrip();
    void moneyIsKeptToTheFen_data();
    void moneyIsKeptToTheFen();
    void insertIdsAndChangedRows();
    void failedStatementLeavesTheTransactionGoing();
    void connectionLostInATransactionFails();
    void nestedRollbackUndoesTheOuter();
    void versionIsKeptInTheDatabase();
    void rowLockedByAnotherCounterIsALock();
    void unreachableServerIsUnreadable();

    void cleanup();

private:
    // A fresh empty database on the tests' server, opened in db; skips without a server.
    bool openFresh(Database& db);
    QStringList m_made;
};

// ? becomes $1, $2 in order, while ?1 keeps its number, so two uses of ?1 still count as one
// parameter. A ? inside a string literal, a doubled-quote literal, a double-quoted name or a --
// comment is left alone. LIKE becomes ILIKE only as a whole word, so likely and unlike_x are
// untouched.
void ServerEngineTest::placeholdersBecomeNumbered_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("count");
    QTest::newRow("in order") << "SELECT a FROM t WHERE b=? AND c=?"
                              << "SELECT a FROM t WHERE b=$1 AND c=$2" << 2;
    QTest::newRow("numbered, used twice") << "x LIKE ?1 OR y LIKE ?1"
                                          << "x ILIKE $1 OR y ILIKE $1" << 1;
    QTest::newRow("inside a literal") << "SELECT '?', ? FROM t"
                                      << "SELECT '?', $1 FROM t" << 1;
    QTest::newRow("doubled quote in a literal") << "WHERE a='it''s ?' AND b=?"
                                                << "WHERE a='it''s ?' AND b=$1" << 1;
    QTest::newRow("quoted name") << R"(SELECT "标题?" FROM "窗口设置" WHERE id=?)"
                                 << R"(SELECT "标题?" FROM "窗口设置" WHERE id=$1)" << 1;
    QTest::newRow("comment") << "SELECT ? -- why?\n, ?"
                             << "SELECT $1 -- why?\n, $2" << 2;
    QTest::newRow("escape clause") << R"(sm LIKE ? ESCAPE '\')"
                                   << R"(sm ILIKE $1 ESCAPE '\')" << 1;
    QTest::newRow("like inside a word") << "SELECT likely, unlike_x FROM t"
                                        << "SELECT likely, unlike_x FROM t" << 0;
    QTest::newRow("none") << "SELECT 1"
                          << "SELECT 1" << 0;
}

void ServerEngineTest::placeholdersBecomeNumbered() {
    QFETCH(QString, sql);
    QFETCH(QString, server);
    QFETCH(int, count);
    // The count starts at -1, so the comparison fails if forServer never writes through the
    // pointer.
    int parameters = -1;
    QCOMPARE(QString::fromUtf8(PgText::forServer(sql, &parameters)), server);
    QCOMPARE(parameters, count);
}

// The rounding is to the fen, half away from zero. 1.005 gives 101, -1.005 gives -101, and
// 1.0049999 stays at 100. The large sum checks a figure far beyond 32 bits: 123456789012.34 gives
// 12345678901234 fen.
void ServerEngineTest::numericTextIsExactMoney_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("fen");
    QTest::newRow("two decimals") << QByteArray("12.50") << qint64(1250);
    QTest::newRow("whole") << QByteArray("3") << qint64(300);
    QTest::newRow("negative") << QByteArray("-0.05") << qint64(-5);
    QTest::newRow("half up") << QByteArray("1.005") << qint64(101);
    QTest::newRow("half away from zero") << QByteArray("-1.005") << qint64(-101);
    QTest::newRow("below half") << QByteArray("1.0049999") << qint64(100);
    QTest::newRow("large sum") << QByteArray("123456789012.34") << qint64(12345678901234);
}

void ServerEngineTest::numericTextIsExactMoney() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, fen);
    // An empty optional means the text was not read as money, and the QVERIFY fails on it.
    const std::optional<Money> money = PgText::moneyFromNumeric(text);
    QVERIFY(money);
    QCOMPARE(money->fen(), fen);
}

// The name goes into m_made before the connection is tried, so cleanup drops the database even
// when opening it fails. The diagnostic is logged because the test itself only sees false.
bool ServerEngineTest::openFresh(Database& db) {
    if (TestShop::testServer().isEmpty())
        return false;
    m_made << TestShop::newServerDatabase();
    const Outcome<> s = db.openServer(TestShop::serverAddress(m_made.last()));
    if (!s)
        qWarning("%s", qPrintable(s.diagnostic()));
    return s.ok();
}

// Runs after each test function and drops every database that test made. The list is then cleared,
// so the next test does not try to drop them again.
void ServerEngineTest::cleanup() {
    for (const QString& name : std::as_const(m_made))
        TestShop::dropServerDatabase(name);
    m_made.clear();
}

// QSKIP only leaves the function it is written in, so the skip has to be expanded inside each
// test. Because of that, openFresh's own false for a missing server is not reached from these
// tests.
#define OPEN_FRESH(db)                                                                                                 \
    if (TestShop::testServer().isEmpty())                                                                              \
        QSKIP("needs the tests' PostgreSQL server (SHOP_TEST_PG; ctest runs it as the _pg tests)");                    \
    QVERIFY(openFresh(db))

// The text carries a quote, a ?, a $1, a backslash and LIKE wildcards, and it must come back
// unchanged as a bound value. The integer 1<<40 (1099511627776) needs 64 bits, and -1234 fen is
// stored as -12.34 in numeric(12,2).
void ServerEngineTest::valuesRoundTrip() {
    Database db;
    OPEN_FRESH(db);
    QVERIFY(db.isServer());
    QVERIFY_OUTCOME(db.execScript(QStringLiteral("CREATE TABLE t (id bigserial PRIMARY KEY, s text, n bigint, d date, "
                                                 "m numeric(12,2), r double precision)")));
    const QString text = QStringLiteral("O'Brien's 书 ? $1 \\ %_");
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t (s, n, d, m, r) VALUES (?,?,?,?,?)"), text, qint64(1) << 40,
                            QDate(2026, 2, 28), Money::fromFen(-1234), 0.25));
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t (s) VALUES (?)"), QString()));
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t (d) VALUES (?)"), QDate()));

    Statement st = db.prepare(QStringLiteral("SELECT s, n, d, m, r FROM t ORDER BY id"));
    QVERIFY(st.next());
    QCOMPARE(st.text(0), text);
    QCOMPARE(st.integer(1), qint64(1) << 40);
    QCOMPARE(st.value(1), QVariant::fromValue(qint64(1) << 40));
    QCOMPARE(st.date(2), QDate(2026, 2, 28));
    QCOMPARE(st.money(3), Money::fromFen(-1234));
    QCOMPARE(st.number(4), 0.25);
    // The column is looked up by the name S and finds column s, so lookup by name ignores case.
    QCOMPARE(st.text(QStringLiteral("S")), text);
    // An empty text is a text, as on the file; an invalid date is NULL.
    QVERIFY(st.next());
    QVERIFY(!st.isNull(0));
    QVERIFY(st.isNull(1));
    QCOMPARE(st.integer(1), qint64(0));
    QCOMPARE(st.money(3), Money());
    QVERIFY(st.value(3).isNull());
    // The third row bound an invalid QDate, and it is stored as NULL.
    QVERIFY(st.next());
    QVERIFY(st.isNull(2));
    QVERIFY(!st.date(2).isValid());
    QVERIFY(!st.next());
    QVERIFY(st.error().isEmpty());
}

void ServerEngineTest::moneyIsKeptToTheFen_data() {
    QTest::addColumn<qint64>("fen");
    QTest::newRow("a fen") << qint64(1);
    QTest::newRow("ten cents") << qint64(10);
    QTest::newRow("negative") << qint64(-99999);
    QTest::newRow("the largest typed") << Money::kMaxTypedFen;
}

// Three equal rows are summed on the server. For 1 fen the sum must be exactly 3 fen, with no
// drift through double. The bound Money parameter read back from the select list must keep its fen
// as well.
void ServerEngineTest::moneyIsKeptToTheFen() {
    QFETCH(qint64, fen);
    Database db;
    OPEN_FRESH(db);
    QVERIFY_OUTCOME(db.execScript(QStringLiteral("CREATE TABLE t (m numeric(12,2))")));
    for (int i = 0; i < 3; ++i)
        QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t (m) VALUES (?)"), Money::fromFen(fen)));
    Statement st = db.prepare(QStringLiteral("SELECT sum(m), ? FROM t"));
    st.bind(1, Money::fromFen(fen));
    QVERIFY(st.next());
    QCOMPARE(st.money(0), Money::fromFen(fen * 3));
    QCOMPARE(st.money(1), Money::fromFen(fen));
}

// A fresh bigserial starts at 1, so the third insert's id is 3. The update matches ids 2 and 3.
// changeCount grows by the three inserts plus the two updated rows, so it rises by 5.
void ServerEngineTest::insertIdsAndChangedRows() {
    Database db;
    OPEN_FRESH(db);
    QVERIFY_OUTCOME(db.execScript(QStringLiteral("CREATE TABLE t (id bigserial PRIMARY KEY, s text)")));
    const qint64 before = db.changeCount();
    for (const char* s : {"a", "b", "c"})
        QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t (s) VALUES (?)"), s));
    QCOMPARE(db.lastInsertId(), qint64(3));
    QVERIFY_OUTCOME(db.exec(QStringLiteral("UPDATE t SET s = ? WHERE id > ?"), "x", 1));
    QCOMPARE(db.changes(), 2);
    QCOMPARE(db.changeCount(), before + 5);
}

// On PostgreSQL, a failed statement normally leaves the whole transaction refusing further work
// until it ends. The wrapper must undo only the failed statement. The failures are a duplicate
// key, a missing table and a division by zero found when the statement runs. The final count of 2
// shows that rows 1 and 2 both survived the commit.
void ServerEngineTest::failedStatementLeavesTheTransactionGoing() {
    Database db;
    OPEN_FRESH(db);
    QVERIFY_OUTCOME(db.execScript(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY)")));
    {
        Transaction tx(db);
        QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), 1));
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), 1));
        // The reason is the statement's own, not the undoing's.
        QVERIFY(db.lastErrorIsDuplicate());
        QVERIFY(!db.lastError().isEmpty());
        QVERIFY(!db.exec(QStringLiteral("INSERT INTO no_such_table VALUES (?)"), 1));
        // A statement the server took before and that fails only when it runs.
        Statement divided = db.prepare(QStringLiteral("SELECT 10 / ?"));
        divided.bind(1, 0);
        QVERIFY(!divided.next());
        QVERIFY(!divided.error().isEmpty());
        // As on the file: the failed statement alone is undone.
        QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), 2));
        QVERIFY_OUTCOME(tx.commit());
    }
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
    QVERIFY(st.next());
    QCOMPARE(st.integer(0), qint64(2));
}

// The connection looks up its own server process id, and a second connection ends that process in
// the middle of a transaction. The wrapper must report the loss on the next statement, and the
// commit must fail too.
void ServerEngineTest::connectionLostInATransactionFails() {
    Database db;
    OPEN_FRESH(db);
    QVERIFY_OUTCOME(db.execScript(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY)")));
    Statement pid = db.prepare(QStringLiteral("SELECT pg_backend_pid()"));
    QVERIFY(pid.next());
    Database other;
    QVERIFY_OUTCOME(other.openServer(TestShop::serverAddress(m_made.last())));
    Transaction tx(db);
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), 1));
    Statement end = other.prepare(QStringLiteral("SELECT pg_terminate_backend(?)"));
    end.bind(1, pid.integer(0));
    QVERIFY(end.next());
    // The next statement comes back failed, not waiting for an answer that never comes.
    QVERIFY(!db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), 2));
    QVERIFY(!db.lastError().isEmpty());
    QVERIFY(!tx.commit());
}

// The inner transaction goes out of scope without a commit. After that, the outer commit must fail
// and row 1 is undone along with row 2, leaving the table empty.
void ServerEngineTest::nestedRollbackUndoesTheOuter() {
    Database db;
    OPEN_FRESH(db);
    QVERIFY_OUTCOME(db.execScript(QStringLiteral("CREATE TABLE t (id integer)")));
    {
        Transaction outer(db);
        QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), 1));
        {
            Transaction inner(db);
            QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), 2));
        }
        QVERIFY(!outer.commit());
    }
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
    QVERIFY(st.next());
    QCOMPARE(st.integer(0), qint64(0));
}

// A fresh database reports version 0. The version can be set more than once and reads back the
// last value set.
void ServerEngineTest::versionIsKeptInTheDatabase() {
    Database db;
    OPEN_FRESH(db);
    QCOMPARE(db.userVersion(), 0);
    QVERIFY_OUTCOME(db.setUserVersion(3));
    QVERIFY_OUTCOME(db.setUserVersion(Schema::kCurrentVersion));
    QCOMPARE(db.userVersion(), Schema::kCurrentVersion);
    QVERIFY(db.engineVersion().startsWith(QStringLiteral("PostgreSQL ")));
}

// The other connection holds row 1 with FOR UPDATE inside an open transaction. The update here
// must fail as a lock, not as some other error. After the rollback releases the row, the same
// update succeeds and is no longer reported as a lock.
void ServerEngineTest::rowLockedByAnotherCounterIsALock() {
    Database db;
    OPEN_FRESH(db);
    QVERIFY_OUTCOME(db.execScript(
        QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, n integer); INSERT INTO t VALUES (1, 0)")));
    Database other;
    QVERIFY_OUTCOME(other.openServer(TestShop::serverAddress(m_made.last())));
    Transaction holding(other);
    Statement locked = other.prepare(QStringLiteral("SELECT n FROM t WHERE id = ? FOR UPDATE"));
    locked.bind(1, 1);
    QVERIFY(locked.next());
    // The wait is cut short here; the program's own is the file's busy timeout.
    QVERIFY_OUTCOME(db.execScript(QStringLiteral("SET lock_timeout = '50ms'")));
    QVERIFY(!db.exec(QStringLiteral("UPDATE t SET n = n + 1 WHERE id = ?"), 1));
    QVERIFY(db.lastErrorIsLock());
    holding.rollback();
    QVERIFY_OUTCOME(db.exec(QStringLiteral("UPDATE t SET n = n + 1 WHERE id = ?"), 1));
    QVERIFY(!db.lastErrorIsLock());
}

// This test needs no fresh database, so it does the skip itself. The opened name no_such_shop is a
// database that does not exist on the test server. The failure is classed as Unreadable, the
// database stays closed, and a statement prepared on it yields no row.
void ServerEngineTest::unreachableServerIsUnreadable() {
    if (TestShop::testServer().isEmpty())
        QSKIP("needs the tests' PostgreSQL server (SHOP_TEST_PG; ctest runs it as the _pg tests)");
    Database db;
    QVERIFY(!db.openServer(TestShop::serverAddress(QStringLiteral("no_such_shop"))));
    QCOMPARE(db.openFailure(), Database::OpenFailure::Unreadable);
    QVERIFY(!db.isOpen());
    QVERIFY(!db.prepare(QStringLiteral("SELECT 1")).next());
}

QTEST_GUILESS_MAIN(ServerEngineTest)
#include "tst_serverengine.moc"
