// Which rentals the reminder lists: the day boundary, returned rentals, the
// order; the phone, the days past the limit and the reminder marks.
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "reports/OverdueRentals.h"
#include "store/Schema.h"

#include <QTest>

namespace {

// Today is 2026-03-15 in every TestShop.
void lend(TestShop& shop, const QString& member, const QString& book, int daysAgo,
          const QString& returned = u"未还"_qs) {
    // The lending date is counted back from the fixed today, so daysAgo is the rental's age in
    // days. Every rental carries 5.0 in bsyj, which oldestFirstWithAllColumns reads back as the
    // deposit.
    QVERIFY(shop.db().exec(u"INSERT INTO zjk (hyid, tsid, jsrq, hf, bsyj) VALUES (?, ?, ?, ?, ?)"_qs, member, book,
                           QDate(2026, 3, 15).addDays(-daysAgo), returned, 5.0));
}

// Two members, one with a phone number and one with NULL, and three books; the tests lend only
// these numbers.
void stock(TestShop& shop) {
    QVERIFY(shop.db().exec(
        u"INSERT INTO hyk (hyid, hyxm, lxhm) VALUES ('0001', '张三', '13900000001'), ('0002', '李四', NULL)"_qs));
    QVERIFY(shop.db().exec(
        u"INSERT INTO tsk (tsid, sm) VALUES ('1-1', '三国志'), ('1-2', '水浒传'), ('1-3', '红楼梦')"_qs));
}

} // namespace

// Each test builds its own TestShop, so no rental, setting or mark carries over from one test to
// the next.
class OverdueTest : public QObject {
    Q_OBJECT
private slots:
    void dayBoundary_data();
    void dayBoundary();
    void returnedNeverListed();
    void oldestFirstWithAllColumns();
    void nothingOverdue();
    void daysPastTheLimit_data();
    void daysPastTheLimit();
    void marksSurviveARestart();
    void laterMarkReplacesEarlier();
    void markIsAllOrNothing();
    void returnedRentalKeepsItsMark();
    void olderShopGainsTheMarks();
};

void OverdueTest::dayBoundary_data() {
    QTest::addColumn<QString>("days"); // as written in the settings file; empty: absent
    QTest::addColumn<int>("lentDaysAgo");
    QTest::addColumn<bool>("listed");
    // A rental is listed only when its age exceeds the limit. With the default of 15, 16 days is
    // listed and 15 is not; with 0, anything lent before today is listed.
    QTest::newRow("default 15: 16 days ago is overdue") << QString() << 16 << true;
    QTest::newRow("default 15: 15 days ago is not") << QString() << 15 << false;
    QTest::newRow("3 days: 4 days ago") << u"3"_qs << 4 << true;
    QTest::newRow("3 days: 3 days ago") << u"3"_qs << 3 << false;
    QTest::newRow("0 days: yesterday") << u"0"_qs << 1 << true;
    QTest::newRow("0 days: today is not") << u"0"_qs << 0 << false;
}

void OverdueTest::dayBoundary() {
    QFETCH(QString, days);
    QFETCH(int, lentDaysAgo);
    QFETCH(bool, listed);
    TestShop shop;
    stock(shop);
    // An empty row leaves the setting unwritten, so the default limit applies.
    if (!days.isEmpty())
        QVERIFY_OUTCOME(shop.ctx().config().write(ConfigKeys::ReminderDays, days));
    lend(shop, u"0001"_qs, u"1-1"_qs, lentDaysAgo);
    const OverdueRentals overdue(shop.ctx());
    // list() and any() must agree: one row exactly when any() is true.
    QCOMPARE(overdue.list().size(), listed ? 1 : 0);
    QCOMPARE(overdue.any(), listed);
}

void OverdueTest::returnedNeverListed() {
    TestShop shop;
    stock(shop);
    // At forty days this rental would be overdue; the returned mark alone keeps it off the list.
    lend(shop, u"0001"_qs, u"1-1"_qs, 40, u"已还"_qs); // returned, even if still unpaid
    QVERIFY(OverdueRentals(shop.ctx()).list().isEmpty());
    QVERIFY(!OverdueRentals(shop.ctx()).any());
}

void OverdueTest::oldestFirstWithAllColumns() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0002"_qs, u"1-2"_qs, 20);
    // Lent 30 days ago, this rental comes first: 2026-03-15 less 30 days is 2026-02-13, the date
    // checked below.
    lend(shop, u"0001"_qs, u"1-3"_qs, 30);
    lend(shop, u"0001"_qs, u"1-1"_qs, 20);
    const QList<OverdueRental> rows = OverdueRentals(shop.ctx()).list();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].title, u"红楼梦"_qs);
    QCOMPARE(rows[0].lentOn, QDate(2026, 2, 13));
    QCOMPARE(rows[0].memberNumber, u"0001"_qs);
    QCOMPARE(rows[0].memberName, u"张三"_qs);
    QCOMPARE(rows[0].deposit, yuan(5.0));
    QCOMPARE(rows[0].phone, u"13900000001"_qs);
    QCOMPARE(rows[1].phone, QString()); // 李四 left no number
    QVERIFY(!rows[0].remindedOn.isValid());
    QCOMPARE(rows[0].remindedBy, QString());
    // Same day: in the order they were lent.
    QCOMPARE(rows[1].title, u"水浒传"_qs);
    QCOMPARE(rows[2].title, u"三国志"_qs);
    // The tie is broken by rental id: book 1-2 was inserted before 1-1, so its id is lower.
    QVERIFY(rows[1].id < rows[2].id);
}

void OverdueTest::nothingOverdue() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 2);
    QVERIFY(!OverdueRentals(shop.ctx()).any());
    // daysText reports the limit in force, here the default 15, even when no row is listed.
    QCOMPARE(OverdueRentals(shop.ctx()).daysText(), u"15"_qs);
}

void OverdueTest::daysPastTheLimit_data() {
    QTest::addColumn<QString>("days");
    QTest::addColumn<int>("lentDaysAgo");
    QTest::addColumn<int>("overdue");
    // daysOverdue is the age less the limit: 16−15=1, 30−15=15, 10−3=7 and 1−0=1.
    QTest::newRow("default 15: first day listed") << QString() << 16 << 1;
    QTest::newRow("default 15: a month out") << QString() << 30 << 15;
    QTest::newRow("3 days: 10 days out") << u"3"_qs << 10 << 7;
    QTest::newRow("0 days: lent yesterday") << u"0"_qs << 1 << 1;
}

void OverdueTest::daysPastTheLimit() {
    QFETCH(QString, days);
    QFETCH(int, lentDaysAgo);
    QFETCH(int, overdue);
    TestShop shop;
    stock(shop);
    if (!days.isEmpty())
        QVERIFY_OUTCOME(shop.ctx().config().write(ConfigKeys::ReminderDays, days));
    lend(shop, u"0001"_qs, u"1-1"_qs, lentDaysAgo);
    const QList<OverdueRental> rows = OverdueRentals(shop.ctx()).list();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].daysOverdue, overdue);
}

void OverdueTest::marksSurviveARestart() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 30);
    lend(shop, u"0002"_qs, u"1-2"_qs, 25);
    lend(shop, u"0001"_qs, u"1-3"_qs, 20);
    // Oldest first, rows[0] is book 1-1 (30 days), rows[1] is 1-2 and rows[2] is 1-3; marking the
    // first and third leaves the middle one unmarked.
    QList<OverdueRental> rows = OverdueRentals(shop.ctx()).list();
    // The mark records the operator name set here and the date from the shop's clock.
    shop.ctx().setOperatorName(u"书店员工"_qs);
    QVERIFY(OverdueRentals(shop.ctx()).markReminded({rows[0].id, rows[2].id}));

    // Closing and reopening the database shows that the marks are stored in it, not held by an
    // OverdueRentals object.
    shop.ctx().closeDatabase();
    QVERIFY_OUTCOME(shop.ctx().openDatabase());
    rows = OverdueRentals(shop.ctx()).list();
    QCOMPARE(rows.size(), 3); // marks add no rows
    QCOMPARE(rows[0].remindedOn, QDate(2026, 3, 15));
    QCOMPARE(rows[0].remindedBy, u"书店员工"_qs);
    QVERIFY(!rows[1].remindedOn.isValid());
    QCOMPARE(rows[2].remindedOn, QDate(2026, 3, 15));
}

void OverdueTest::laterMarkReplacesEarlier() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 30);
    const qint64 id = OverdueRentals(shop.ctx()).list().at(0).id;
    shop.ctx().setOperatorName(u"书店员工"_qs);
    QVERIFY(OverdueRentals(shop.ctx()).markReminded({id}));
    // Three days later and under another operator, the second mark overwrites the first; the count
    // of 1 shows that no second row is added.
    shop.clock().set(QDateTime(QDate(2026, 3, 18), QTime(9, 0)));
    shop.ctx().setOperatorName(u"书店老板"_qs);
    QVERIFY(OverdueRentals(shop.ctx()).markReminded({id}));
    const OverdueRental row = OverdueRentals(shop.ctx()).list().at(0);
    QCOMPARE(row.remindedOn, QDate(2026, 3, 18));
    QCOMPARE(row.remindedBy, u"书店老板"_qs);
    QCOMPARE(shop.count(u"reminder_mark"_qs), 1);
}

void OverdueTest::markIsAllOrNothing() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 30);
    lend(shop, u"0002"_qs, u"1-2"_qs, 30);
    const QList<OverdueRental> rows = OverdueRentals(shop.ctx()).list();
    // The second write fails, as on a full disk.
    QVERIFY_OUTCOME(shop.refuseWrites(u"INSERT ON reminder_mark"_qs, u"NEW.rental_id=%1"_qs.arg(rows[1].id)));
    const Outcome<> marked = OverdueRentals(shop.ctx()).markReminded({rows[0].id, rows[1].id});
    QVERIFY(!marked);
    QVERIFY(marked.notice());
    QCOMPARE(marked.notice()->kind, NoticeKind::Error);
    // No mark is left, so the first rental's insert was undone along with the failed one: the
    // marks are written together or not at all.
    QCOMPARE(shop.count(u"reminder_mark"_qs), 0);
}

void OverdueTest::returnedRentalKeepsItsMark() {
    // The mark is the record of a call: returning the book hides the row, not
    // the record, and the row shows it again if it comes back to the list.
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 30);
    const qint64 id = OverdueRentals(shop.ctx()).list().at(0).id;
    QVERIFY(OverdueRentals(shop.ctx()).markReminded({id}));
    // Writing hf directly returns the book without touching reminder_mark.
    QVERIFY_OUTCOME(shop.db().exec(u"UPDATE zjk SET hf='已还' WHERE id=?"_qs, id));
    QVERIFY(OverdueRentals(shop.ctx()).list().isEmpty());
    QCOMPARE(shop.count(u"reminder_mark"_qs), 1);
    QVERIFY_OUTCOME(shop.db().exec(u"UPDATE zjk SET hf='未还' WHERE id=?"_qs, id));
    // The mark still carries the date it was made, 2026-03-15, from before the return.
    QCOMPARE(OverdueRentals(shop.ctx()).list().at(0).remindedOn, QDate(2026, 3, 15));
}

void OverdueTest::olderShopGainsTheMarks() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 30);
    // Dropping the table and setting user_version to one below kReminderMarksVersion makes the
    // database look like one made before marks existed, so migrate must create the table again.
    QVERIFY_OUTCOME(shop.db().execScript(u"DROP TABLE reminder_mark"_qs));
    QVERIFY(shop.db().setUserVersion(Schema::kReminderMarksVersion - 1));
    QVERIFY(Schema::migrate(shop.db()));
    // Migration carries the version all the way to kCurrentVersion, not only through the step that
    // adds the marks.
    QCOMPARE(shop.db().userVersion(), Schema::kCurrentVersion);
    const QList<OverdueRental> rows = OverdueRentals(shop.ctx()).list();
    QCOMPARE(rows.size(), 1);
    // The recreated table is empty, so the rental shows no mark, and marking it still works.
    QVERIFY(!rows[0].remindedOn.isValid());
    QVERIFY(OverdueRentals(shop.ctx()).markReminded({rows[0].id}));
}

QTEST_GUILESS_MAIN(OverdueTest)
#include "tst_overdue.moc"
