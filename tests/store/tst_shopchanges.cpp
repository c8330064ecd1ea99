// Several counters on one shop kept on a server hear of each other's work:
// the server names the tables each committed transaction wrote, and every
// other counter's ShopChanges says so. Each test has a second counter (a
// context of its own on the shop's folder, its own connection) write while
// the first one listens.
#include "OutcomeChecks.h"
#include "ShopBuilder.h"
#include "TestShop.h"

#include "common/JobGate.h"
#include "store/ShopChanges.h"
#include "store/SqlDialect.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Generous: the wait ends as soon as the signal comes.
constexpr int kHeardWithinMs = 10000;

using Tables = QSet<QString>;

// Another program on the same shop, with its own connection.
std::unique_ptr<AppContext> otherCounter(TestShop& shop) {
    auto other = std::make_unique<AppContext>(shop.folder(), std::make_unique<FixedClock>(shop.clock().now()),
                                              std::make_unique<RecordingSystemClock>());
    const Outcome<> opened = other->openDatabase();
    if (!opened)
        qWarning("the other counter did not open: %s", qPrintable(opened.diagnostic()));
    return opened ? std::move(other) : nullptr;
}

// The next signal's tables (empty when none came).
Tables nextChange(QSignalSpy& spy) {
    if (spy.isEmpty() && !spy.wait(kHeardWithinMs))
        return {};
    return spy.takeFirst().at(0).value<Tables>();
}

// A write that marks the end of what a test had the other counter do:
// notifications come in commit order, so whatever came before it has come too.
Outcome<> writeMarker(Database& db) {
    return db.exec(QStringLiteral("INSERT INTO tslx (bh, mc) VALUES (?, ?)"), QStringLiteral("99"),
                   QStringLiteral("标记"));
}

} // namespace

class ShopChangesTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void writeIsHeardAsItsTable_data();
    void writeIsHeardAsItsTable();
    void rolledBackWriteTellsNothing();
    void burstComesAsOneChange_data();
    void burstComesAsOneChange();
    void ownWritesAreNotTold();
    void heardAfterAStatementOfItsOwn();
    void nothingIsToldWhileAJobRuns();
    void heardAgainAfterReopening();
    void lostConnectionIsLetGo();
    void fileHearsNothing();

private:
    std::unique_ptr<TestShop> m_shop;
};

void ShopChangesTest::init() {
    m_shop = std::make_unique<TestShop>();
    if (!m_shop->onServer() && QTest::currentTestFunction() != QByteArray("fileHearsNothing"))
        QSKIP("the counters hear each other on a server only");
    QVERIFY_OUTCOME(ShopBuilder::add(m_shop->db(), ShopBuilder::Member{.number = QStringLiteral("M1")}));
    QVERIFY_OUTCOME(ShopBuilder::add(m_shop->db(), ShopBuilder::Book{.number = QStringLiteral("B1")}));
    QVERIFY(ShopBuilder::addRental(*m_shop, QStringLiteral("M1"), QStringLiteral("B1"), QDate(2026, 3, 1), 0.5) > 0);
}

void ShopChangesTest::writeIsHeardAsItsTable_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("a book added") << "INSERT INTO tsk (tsid, sm) VALUES ('B2', '书')"
                                  << "tsk";
    QTest::newRow("a member's balance") << "UPDATE hyk SET zfje = 10 WHERE hyid = 'M1'"
                                        << "hyk";
    QTest::newRow("a rental returned") << "UPDATE zjk SET hf = '已还' WHERE hyid = 'M1'"
                                       << "zjk";
    QTest::newRow("a rental deleted") << "DELETE FROM zjk WHERE hyid = 'M1'"
                                      << "zjk";
    QTest::newRow("the money log") << "INSERT INTO money_log (at, member, kind, amount) VALUES ('x', 'M1', '充值', 5)"
                                   << "money_log";
    QTest::newRow("a reminder mark") << "INSERT INTO reminder_mark (rental_id, reminded_on) VALUES (1, '2026-03-15')"
                                     << "reminder_mark";
    QTest::newRow("a book type") << "UPDATE tslx SET mc = '新类' WHERE bh = '01'"
                                 << "tslx";
    QTest::newRow("the shop's earnings") << "UPDATE kbt SET ye = 3"
                                         << "kbt";
    QTest::newRow("a ledger clearing") << "INSERT INTO ledger_clearing (cleared_at, rentals) VALUES ('x', 0)"
                                       << "ledger_clearing";
}

void ShopChangesTest::writeIsHeardAsItsTable() {
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QVERIFY(SqlDialect::changedTables().contains(table));
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    const qint64 changesBefore = m_shop->db().changeCount();

    QVERIFY_OUTCOME(other->db().execScript(sql));

    QCOMPARE(nextChange(spy), Tables{table});
    // Whatever remembered rows of the shop reads them again.
    QVERIFY(m_shop->db().changeCount() > changesBefore);
}

void ShopChangesTest::rolledBackWriteTellsNothing() {
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    {
        Transaction tx(other->db());
        QVERIFY_OUTCOME(other->db().exec(QStringLiteral("UPDATE zjk SET hf = ? WHERE hyid = ?"), RentalFlags::Returned,
                                         QStringLiteral("M1")));
        tx.rollback();
    }
    QVERIFY_OUTCOME(writeMarker(other->db()));

    QCOMPARE(nextChange(spy), Tables{QStringLiteral("tslx")});
}

void ShopChangesTest::burstComesAsOneChange_data() {
    QTest::addColumn<bool>("oneTransaction");
    QTest::newRow("200 rentals in one transaction") << true;
    QTest::newRow("200 rentals one after another") << false;
}

void ShopChangesTest::burstComesAsOneChange() {
    QFETCH(bool, oneTransaction);
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    {
        std::optional<Transaction> tx;
        if (oneTransaction)
            tx.emplace(other->db());
        for (int i = 0; i < 200; ++i)
            QVERIFY_OUTCOME(other->db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, jsrq) VALUES (?, ?, ?)"),
                                             QStringLiteral("M1"), QStringLiteral("B1"), QDate(2026, 3, 15)));
        if (tx)
            QVERIFY_OUTCOME(tx->commit());
    }
    QCOMPARE(nextChange(spy), Tables{QStringLiteral("zjk")});

    // Nothing of the burst is left over for a second signal.
    QVERIFY_OUTCOME(writeMarker(other->db()));
    QCOMPARE(nextChange(spy), Tables{QStringLiteral("tslx")});
}

void ShopChangesTest::ownWritesAreNotTold() {
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    QVERIFY_OUTCOME(m_shop->db().exec(QStringLiteral("UPDATE hyk SET zfje = 7 WHERE hyid = ?"), QStringLiteral("M1")));
    QVERIFY_OUTCOME(writeMarker(other->db()));

    QCOMPARE(nextChange(spy), Tables{QStringLiteral("tslx")});
}

void ShopChangesTest::heardAfterAStatementOfItsOwn() {
    // The listening counter's own query reads the notification off the
    // socket with its results: it is told all the same.
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    // Idle until now, watching its socket.
    QCoreApplication::processEvents();
    QVERIFY_OUTCOME(other->db().exec(QStringLiteral("UPDATE hyk SET zfje = 3 WHERE hyid = ?"), QStringLiteral("M1")));
    // The other commit is on the server; this counter's next statement meets it.
    QCOMPARE(m_shop->scalar(QStringLiteral("SELECT count(*) FROM hyk WHERE zfje = 3")).toInt(), 1);

    QCOMPARE(nextChange(spy), Tables{QStringLiteral("hyk")});
}

void ShopChangesTest::nothingIsToldWhileAJobRuns() {
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    JobGate& jobs = m_shop->ctx().jobs();
    QVERIFY(jobs.tryEnter());
    QVERIFY_OUTCOME(writeMarker(other->db()));
    QVERIFY(!spy.wait(3 * ShopChanges::kFoldMs));
    jobs.leave();

    QCOMPARE(nextChange(spy), Tables{QStringLiteral("tslx")});
}

void ShopChangesTest::heardAgainAfterReopening() {
    // As after a restore: the connection is closed and opened again.
    m_shop->ctx().closeDatabase();
    QVERIFY_OUTCOME(m_shop->ctx().openDatabase());
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    QVERIFY_OUTCOME(writeMarker(other->db()));

    QCOMPARE(nextChange(spy), Tables{QStringLiteral("tslx")});
}

void ShopChangesTest::lostConnectionIsLetGo() {
    // The server ends the listening connection (an administrator, a restart):
    // its socket is let go instead of being watched on.
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    const qint64 pid = m_shop->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    QCOMPARE(other->db().prepare(QStringLiteral("SELECT pg_terminate_backend(?)")).bind(1, pid).next(), true);
    QVERIFY(m_shop->db().listenSocket() >= 0);

    QTRY_COMPARE_WITH_TIMEOUT(m_shop->db().listenSocket(), -1, kHeardWithinMs);
}

void ShopChangesTest::fileHearsNothing() {
    if (m_shop->onServer())
        QSKIP("the file's own case");
    std::unique_ptr<AppContext> other = otherCounter(*m_shop);
    QVERIFY(other);
    QSignalSpy spy(&m_shop->ctx().changes(), &ShopChanges::changed);
    QVERIFY_OUTCOME(writeMarker(other->db()));
    QCOMPARE(m_shop->db().listenSocket(), -1);
    QVERIFY(!spy.wait(3 * ShopChanges::kFoldMs));
}

QTEST_GUILESS_MAIN(ShopChangesTest)
#include "tst_shopchanges.moc"
