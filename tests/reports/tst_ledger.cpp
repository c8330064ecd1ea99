// Profit statistics and ledger clearing: exact fen sums, the booking, the
// archive and the log, all or nothing.
#include "ShopBuilder.h"
#include "TestShop.h"

#include "reports/LedgerClearing.h"
#include "reports/ProfitStatistics.h"
#include "reports/ReportNotices.h"
#include "store/KeptFigures.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Operator name that the clearing tests set before clearing; onlyTheOwnerClears shows that another
// name, or none, is refused with the noRights notice.
const QString kOwner = QStringLiteral("书店老板");

// Book B-1 rented on 1 March and, when returned, back on the 5th after four
// days; rent is what the rental ran up (hjzj).
void addRental(TestShop& shop, const QString& member, double rent, const char* returned, const char* settled,
               double deposit = 0) {
    // The returned and settled states arrive as UTF-8 literals such as "已还" and "已清", so callers
    // pass the stored text, not a flag.
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Rental{.member = member,
                                                                    .book = QStringLiteral("B-1"),
                                                                    .rented = QDate(2026, 3, 1),
                                                                    .deposit = deposit,
                                                                    .returned = QString::fromUtf8(returned),
                                                                    .settled = QString::fromUtf8(settled),
                                                                    .days = 4,
                                                                    .charge = rent,
                                                                    .returnedOn = QDate(2026, 3, 5)}));
}

// Settled rentals numbered 1..count with a rent of 1 fen each, in one statement.
void addSettledRentals(TestShop& shop, qint64 count) {
    // A recursive CTE makes the count rows in one INSERT, so tens of thousands of rentals need no
    // loop. At 0.01 each, n rentals sum to n fen: 2 batches plus 7 rentals in progressIsReported
    // give the notice 400.07 only when the batch size is 20000.
    const bool added = shop.writeMany([&] {
        return shop.db()
            .exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                                 "INSERT INTO zjk (hyid, tsid, hf, hjzj, qf) "
                                 "SELECT 'A' || i, 'B' || i, '已还', 0.01, '已清' FROM n"),
                  count)
            .ok();
    });
    // qFatal ends the whole test run, because every later check relies on these rows being there.
    if (!added)
        qFatal("cannot add rentals");
}

// Each zjk index as "name:definition", read from pg_indexes on a server and from sqlite_master in
// a file. Sorting by name lets two calls compare equal only when the same indexes exist with the
// same definitions.
QStringList rentalIndexes(TestShop& shop) {
    Statement st = shop.db().prepare(
        shop.onServer()
            ? QStringLiteral(
                  "SELECT indexname || ':' || indexdef FROM pg_indexes WHERE tablename='zjk' ORDER BY indexname")
            : QStringLiteral(
                  "SELECT name || ':' || sql FROM sqlite_master WHERE type='index' AND tbl_name='zjk' ORDER BY name"));
    QStringList indexes;
    while (st.next())
        indexes << st.text(0);
    return indexes;
}

// Each row's columns as text, one after the other; the rows separated by commas.
QString joinedRows(TestShop& shop, const QString& sql) {
    // The columns are joined with no separator, so hyid A2 with qf 未清 reads "A2未清", and numbers
    // keep the text form the database gives them.
    Statement st = shop.db().prepare(sql);
    QStringList rows;
    while (st.next()) {
        QString row;
        for (int col = 0; col < st.columnCount(); ++col)
            row += st.text(col);
        rows << row;
    }
    // The error is checked only after the loop, because a failing step ends it. The returned
    // "failed: …" text makes the caller's QCOMPARE fail and print the cause.
    if (!st.error().isEmpty())
        return QStringLiteral("failed: ") + st.error();
    return rows.join(u',');
}

// Old files may hold fractions of a fen; a server keeps money to the fen.
const char* const kFenOnServer = "the server keeps money to the fen: it holds no fractions to sum";

// True when any amount is not a whole number of fen. The value is scaled by 100 and compared with
// its nearest integer, with a 1e-6 allowance. 0.125 gives 12.5, which is off by 0.5, so it counts.
// 0.1 gives 10.000000000000002, which is inside the allowance, so it does not.
bool holdsFractionsOfAFen(const QList<double>& amounts) {
    return std::any_of(amounts.begin(), amounts.end(),
                       [](double v) { return std::abs(v * 100 - std::round(v * 100)) > 1e-6; });
}

// The booked income: column ye of the kbt row with id 1, which a clearing replaces.
double ye(TestShop& shop) {
    return shop.scalar(QStringLiteral("SELECT ye FROM kbt WHERE id=1")).toDouble();
}

// The strings as ProfitStatistics would show them: each amount in order, then the total. Going by
// the test rows, the amounts are booked income, settled rent, deposits held and member balances. A
// failed compute yields a one-element list carrying the diagnostic, so the comparison shows why it
// failed.
QStringList shownFigures(TestShop& shop) {
    const Outcome<ProfitFigures> out = ProfitStatistics(shop.ctx()).compute();
    if (!out)
        return {QStringLiteral("failed: ") + out.diagnostic()};
    QStringList shown;
    for (const Money amount : out->amounts)
        shown << ProfitFigures::shown(amount);
    shown << ProfitFigures::shown(out->total());
    return shown;
}

} // namespace

// Every slot builds its own TestShop, so no test sees another's rows, log or booked income.
class LedgerTest : public QObject {
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
    void clearingBooksTheSettledRent();
    void secondClearingBooksNothing();
    void clearingKeepsExactFen();
    void clearingSumsFractionsOfAFenExactly();
    void failingStatementChangesNothing_data();
    void failingStatementChangesNothing();
    void progressIsReported();
    void onlyTheOwnerClears_data();
    void onlyTheOwnerClears();
};

// Each row gives the booked ye, the rents of settled and of credit rentals, the deposits on
// unreturned rentals, the member balances and the five expected strings. In "deposits held", 20 +
// 0 + 12.5 − 40 gives the total −7.50.
void LedgerTest::statistics_data() {
    QTest::addColumn<double>("booked");
    QTest::addColumn<QList<double>>("settled");
    QTest::addColumn<QList<double>>("credit");
    QTest::addColumn<QList<double>>("deposits");
    QTest::addColumn<QList<double>>("balances");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("an empty shop") << 0.0 << QList<double>{} << QList<double>{} << QList<double>{} << QList<double>{}
                                   << QStringList{"0.00", "0.00", "0.00", "0.00", "0.00"};
    QTest::newRow("settled 12.5 + 7.5, credit not counted")
        << 0.0 << QList<double>{12.5, 7.5} << QList<double>{3} << QList<double>{} << QList<double>{}
        << QStringList{"0.00", "20.00", "0.00", "0.00", "20.00"};
    QTest::newRow("balances 100 + 934.5")
        << 0.0 << QList<double>{} << QList<double>{} << QList<double>{} << QList<double>{100, 934.5}
        << QStringList{"0.00", "0.00", "0.00", "1,034.50", "1,034.50"};
    QTest::newRow("deposits held, negative balance")
        << 20.0 << QList<double>{} << QList<double>{} << QList<double>{5, 5, 2.5} << QList<double>{-40}
        << QStringList{"20.00", "0.00", "12.50", "-40.00", "-7.50"};
    // Single precision would show 1,000,000.06 here: a fen is never lost.
    QTest::newRow("large sums to the fen")
        << 0.0 << QList<double>{0.01, 0.02} << QList<double>{} << QList<double>{} << QList<double>{1000000.01, 0.02}
        << QStringList{"0.00", "0.03", "0.00", "1,000,000.03", "1,000,000.06"};
    // Old data with fractions of a fen: 3 × 0.125 + 30 × 0.3333 is 10.374, shown
    // 10.37 (rounding each rental first gave 10.29).
    QList<double> fractional(3, 0.125);
    fractional += QList<double>(30, 0.3333);
    // Settled 0.375 + 9.999 = 10.374 shows 10.37, and deposits show the same. The three balances
    // sum to 0.375, shown 0.38. The total adds the unrounded sums, 21.123, shown 21.12.
    QTest::newRow("fractions of a fen summed, then rounded once")
        << 0.0 << fractional << QList<double>{} << fractional << QList<double>{0.125, 0.125, 0.125}
        << QStringList{"0.00", "10.37", "10.37", "0.38", "21.12"};
    // Adding 0.1 ten times in doubles gives 0.9999999999999999, which must still show 1.00.
    QTest::newRow("0.1 ten times") << 0.0 << QList<double>(10, 0.1) << QList<double>{} << QList<double>{}
                                   << QList<double>{} << QStringList{"0.00", "1.00", "0.00", "0.00", "1.00"};
}

void LedgerTest::statistics() {
    QFETCH(double, booked);
    QFETCH(QList<double>, settled);
    QFETCH(QList<double>, credit);
    QFETCH(QList<double>, deposits);
    QFETCH(QList<double>, balances);
    QFETCH(QStringList, shown);
    TestShop shop;
    // A server stores money to the fen, so any row with fractional fen cannot be stored there as
    // written.
    if (shop.onServer() &&
        (holdsFractionsOfAFen(settled) || holdsFractionsOfAFen(deposits) || holdsFractionsOfAFen(balances)))
        QSKIP(kFenOnServer);
    // The booked income is written straight into kbt, bypassing any clearing.
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE kbt SET ye=? WHERE id=1"), booked));
    for (double rent : settled)
        addRental(shop, QStringLiteral("A1"), rent, "已还", "已清");
    for (double rent : credit)
        addRental(shop, QStringLiteral("A1"), rent, "已还", "未清");
    // Each deposit becomes an unreturned, unsettled rental with zero rent, so it counts only
    // toward deposits held.
    for (double deposit : deposits)
        addRental(shop, QStringLiteral("A1"), 0, "未还", "未清", deposit);
    int n = 0;
    // Members get the numbers 1, 2, 3…, so each balance lands on a distinct member.
    for (double balance : balances)
        QVERIFY_OUTCOME(
            ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QString::number(++n), .balance = balance}));
    QCOMPARE(shownFigures(shop), shown);
}

// A rental is cleared when it is settled, whatever its return state. 12.5 + 7.5 = 20 yuan, 2000
// fen, from 2 rentals. The credit rental and the lent one stay.
void LedgerTest::clearingBooksTheSettledRent() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    addRental(shop, QStringLiteral("A1"), 12.5, "已还", "已清");
    addRental(shop, QStringLiteral("A2"), 3, "已还", "未清");    // on credit: stays
    addRental(shop, QStringLiteral("A1"), 7.5, "未还", "已清");  // settled before the return: goes
    addRental(shop, QStringLiteral("A3"), 0, "未还", "未清", 5); // lent: stays

    const Outcome<ClearingResult> out = LedgerClearing(shop.ctx()).clear();
    QVERIFY2(out.ok(), qPrintable(out.diagnostic()));
    QCOMPARE(out.notice(), ReportNotices::cleared(QStringLiteral("20")));
    QCOMPARE(out.notice()->text, QStringLiteral("恭喜！恭喜！这次您又赚了 20元钱"));
    QCOMPARE(out->amount.fen(), 2000);
    QCOMPARE(out->rentals, 2);
    QCOMPARE(ye(shop), 20.0);
    // Booked 20 and the 5 deposit that stays give a total of 25. Settled rent is 0 because the
    // settled rows are gone.
    QCOMPARE(shownFigures(shop), (QStringList{"20.00", "0.00", "5.00", "0.00", "25.00"}));

    // What is left: the credit and the lent rental.
    QCOMPARE(joinedRows(shop, QStringLiteral("SELECT hyid, qf FROM zjk ORDER BY id")), QStringLiteral("A2未清,A3未清"));
    // The cleared rentals, whole, in the archive under the clearing's id.
    QCOMPARE(shop.count(QStringLiteral("zjk_archive")), 2);
    QCOMPARE(
        shop.scalar(QStringLiteral("SELECT count(*) FROM zjk_archive WHERE clearing_id=?"), out->clearingId).toInt(),
        2);
    // The archive rows keep the original ids 1 and 3 and every column, so a cleared rental can be
    // read back whole.
    QCOMPARE(joinedRows(shop, QStringLiteral("SELECT id, hyid, tsid, rzj, jsrq, bsyj, xjs, hf, hsrq, zjts, hjzj, qf "
                                             "FROM zjk_archive ORDER BY id")),
             QStringLiteral("1A1B-10.52026-03-010.0旧已还2026-03-05412.5已清,"
                            "3A1B-10.52026-03-010.0旧未还2026-03-0547.5已清"));
    // The log: when, who, how much, how many.
    Statement log =
        shop.db().prepare(QStringLiteral("SELECT id, cleared_at, operator, amount, rentals FROM ledger_clearing"));
    // Exactly one log row: its id is the clearing id returned to the caller, and it records the
    // operator, the amount and the count.
    QVERIFY(log.next());
    QCOMPARE(log.integer(0), out->clearingId);
    QCOMPARE(log.text(1), QStringLiteral("2026-03-15T10:30:00"));
    QCOMPARE(log.text(2), kOwner);
    QCOMPARE(log.number(3), 20.0);
    QCOMPARE(log.integer(4), 2);
    QVERIFY(!log.next());
}

// The same LedgerClearing object is used twice, so a second call must work on a cleared ledger.
void LedgerTest::secondClearingBooksNothing() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    addRental(shop, QStringLiteral("A1"), 12.5, "已还", "已清");
    addRental(shop, QStringLiteral("A1"), 7.5, "已还", "已清");
    LedgerClearing clearing(shop.ctx());
    QVERIFY(clearing.clear());
    QCOMPARE(ye(shop), 20.0);

    // With nothing settled left, the clearing still succeeds, books 0 over the earlier 20 and adds
    // a second log row. The two archived rentals stay.
    const Outcome<ClearingResult> again = clearing.clear();
    QVERIFY(again.ok());
    QCOMPARE(again.notice()->text, QStringLiteral("恭喜！恭喜！这次您又赚了 0元钱"));
    QCOMPARE(again->rentals, 0);
    QCOMPARE(ye(shop), 0.0); // replaced, not added to
    QCOMPARE(shownFigures(shop).first(), QStringLiteral("0.00"));
    QCOMPARE(shop.count(QStringLiteral("zjk_archive")), 2);
    QCOMPARE(joinedRows(shop, QStringLiteral("SELECT amount, '/', rentals FROM ledger_clearing ORDER BY id")),
             QStringLiteral("20.0/2,0.0/0"));
}

// Only a file can hold fractions of a fen. 3 × 0.125 + 30 × 0.3333 = 10.374, summed first and
// rounded once to 1037 fen.
void LedgerTest::clearingSumsFractionsOfAFenExactly() {
    TestShop shop;
    if (shop.onServer())
        QSKIP(kFenOnServer);
    shop.ctx().setOperatorName(kOwner);
    for (int i = 0; i < 3; ++i)
        addRental(shop, QStringLiteral("A1"), 0.125, "已还", "已清");
    for (int i = 0; i < 30; ++i)
        addRental(shop, QStringLiteral("A1"), 0.3333, "已还", "已清");
    const Outcome<ClearingResult> out = LedgerClearing(shop.ctx()).clear();
    QVERIFY(out.ok());
    QCOMPARE(out->amount.fen(), 1037);
    QCOMPARE(ye(shop), 10.37);
}

// 123456.78 + 0.01 + 10 × 0.1 = 123457.79, which is 12345779 fen. The notice shows the amount
// without trailing zeros.
void LedgerTest::clearingKeepsExactFen() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    // In single precision 123456.78 + 0.01 reads 123456.8 in its plain form.
    addRental(shop, QStringLiteral("A1"), 123456.78, "已还", "已清");
    addRental(shop, QStringLiteral("A1"), 0.01, "已还", "已清");
    for (int i = 0; i < 10; ++i)
        addRental(shop, QStringLiteral("A1"), 0.1, "已还", "已清");
    const Outcome<ClearingResult> out = LedgerClearing(shop.ctx()).clear();
    QVERIFY(out.ok());
    QCOMPARE(out->amount.fen(), 12345678 + 1 + 100);
    QCOMPARE(out.notice()->text, QStringLiteral("恭喜！恭喜！这次您又赚了 123457.79元钱"));
    QCOMPARE(ye(shop), 123457.79);
}

// event and table name the write to refuse, such as "DELETE ON zjk", and when adds a condition on
// the row. The last row makes kBatchIds + 10 rentals, so only the delete of ids above the first
// batch fails.
void LedgerTest::failingStatementChangesNothing_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("when");
    QTest::addColumn<qint64>("rentals");
    QTest::newRow("the log cannot be written") << "INSERT ON"
                                               << "ledger_clearing" << QString() << qint64{3};
    QTest::newRow("the income cannot be booked") << "UPDATE ON"
                                                 << "kbt" << QString() << qint64{3};
    QTest::newRow("the archive cannot be written") << "INSERT ON"
                                                   << "zjk_archive" << QString() << qint64{3};
    QTest::newRow("the rentals cannot be deleted") << "DELETE ON"
                                                   << "zjk" << QString() << qint64{3};
    // The first batch is archived and deleted before the second one fails.
    QTest::newRow("a later batch cannot be deleted")
        << "DELETE ON"
        << "zjk" << QStringLiteral("old.id > %1").arg(LedgerClearing::kBatchIds) << LedgerClearing::kBatchIds + 10;
}

// A refused write anywhere must leave everything as before: ye still 5, every rental in zjk, no
// archive or log rows, the same indexes and the same SQLite settings.
void LedgerTest::failingStatementChangesNothing() {
    QFETCH(QString, event);
    QFETCH(QString, table);
    QFETCH(QString, when);
    QFETCH(qint64, rentals);
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    addSettledRentals(shop, rentals);
    addRental(shop, QStringLiteral("A2"), 3, "已还", "未清");
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE kbt SET ye=5 WHERE id=1")));
    QVERIFY_OUTCOME(shop.refuseWrites(event + u' ' + table, when));
    const QStringList indexes = rentalIndexes(shop);
    // The clearing's large cache and unzeroed freed pages end with it, whatever happened.
    const auto settings = [&shop] {
        if (shop.onServer())
            return QStringList{};
        return QStringList{shop.scalar(QStringLiteral("PRAGMA cache_size")).toString(),
                           shop.scalar(QStringLiteral("PRAGMA secure_delete")).toString()};
    };
    const QStringList before = settings();

    const Outcome<ClearingResult> out = LedgerClearing(shop.ctx()).clear();
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), ReportNotices::clearingFailed());
    QVERIFY(out.diagnostic().contains(QStringLiteral("refused")));
    QCOMPARE(ye(shop), 5.0);
    QCOMPARE(shop.count(QStringLiteral("zjk")), rentals + 1);
    QCOMPARE(shop.count(QStringLiteral("zjk_archive")), 0);
    QCOMPARE(shop.count(QStringLiteral("ledger_clearing")), 0);
    QCOMPARE(rentalIndexes(shop), indexes);
    QCOMPARE(settings(), before);

    // With the fault gone the same clearing goes through.
    QVERIFY_OUTCOME(shop.allowWrites(table));
    // With the refusal lifted, a fresh clearing takes all the settled rentals and leaves only the
    // credit one. KeptFigures::verify then checks the kept counts against a full count.
    const Outcome<ClearingResult> retry = LedgerClearing(shop.ctx()).clear();
    QVERIFY(retry.ok());
    QCOMPARE(retry->rentals, rentals);
    QCOMPARE(shop.count(QStringLiteral("zjk")), 1);
    QCOMPARE(settings(), before);
    QVERIFY_OUTCOME(KeptFigures::verify(shop.db()));
}

void LedgerTest::progressIsReported() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    // Two full batches plus 7, so progress arrives at 0, after each full batch, and at the end,
    // always against the same total.
    const qint64 rentals = 2 * LedgerClearing::kBatchIds + 7;
    addSettledRentals(shop, rentals);
    addRental(shop, QStringLiteral("A2"), 3, "已还", "未清");
    const QStringList indexes = rentalIndexes(shop);
    QList<QPair<qint64, qint64>> reports;
    const Outcome<ClearingResult> out = LedgerClearing(shop.ctx()).clear([&](qint64 done, qint64 total) {
        reports.append({done, total});
    });
    QVERIFY(out.ok());
    QCOMPARE(out->rentals, rentals);
    QCOMPARE(out.notice()->text, QStringLiteral("恭喜！恭喜！这次您又赚了 400.07元钱"));
    const QList<QPair<qint64, qint64>> expected = {{0, rentals},
                                                   {LedgerClearing::kBatchIds, rentals},
                                                   {2 * LedgerClearing::kBatchIds, rentals},
                                                   {rentals, rentals}};
    QCOMPARE(reports, expected);
    QCOMPARE(shop.count(QStringLiteral("zjk_archive")), rentals);
    QCOMPARE(shop.count(QStringLiteral("zjk")), 1);
    // The kept counts and sums lost the cleared rentals, as a full count finds.
    QVERIFY_OUTCOME(KeptFigures::verify(shop.db()));
    // Most of zjk went: its indexes were built afresh, every one of them.
    QCOMPARE(rentalIndexes(shop), indexes);
    // SQLite refuses a statement whose INDEXED BY index does not exist. So this shows that
    // zjk_hyid exists after the clearing and that it finds the one remaining row.
    if (!shop.onServer())
        QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk INDEXED BY zjk_hyid WHERE hyid='A2'")).toInt(),
                 1);
}

// An employee's name and an empty name are both refused.
void LedgerTest::onlyTheOwnerClears_data() {
    QTest::addColumn<QString>("operatorName");
    QTest::newRow("the employee") << QStringLiteral("书店员工");
    QTest::newRow("nobody logged in") << QString();
}

// checkRight gives the refusal without clearing anything. clear then refuses the same way, and the
// rental, the log and ye stay untouched.
void LedgerTest::onlyTheOwnerClears() {
    QFETCH(QString, operatorName);
    TestShop shop;
    shop.ctx().setOperatorName(operatorName);
    addRental(shop, QStringLiteral("A1"), 12.5, "已还", "已清");
    LedgerClearing clearing(shop.ctx());
    QCOMPARE(clearing.checkRight().notice(), ReportNotices::noRights());
    const Outcome<ClearingResult> out = clearing.clear();
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), ReportNotices::noRights());
    QCOMPARE(out.notice()->text, QStringLiteral("您无权对系统进行设置！"));
    QCOMPARE(shop.count(QStringLiteral("zjk")), 1);
    QCOMPARE(shop.count(QStringLiteral("ledger_clearing")), 0);
    QCOMPARE(ye(shop), 0.0);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(LedgerTest)
#include "tst_ledger.moc"
