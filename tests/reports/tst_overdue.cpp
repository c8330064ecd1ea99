// Which rentals the reminder lists: the day boundary, returned rentals, the order.
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "reports/OverdueRentals.h"

#include <QTest>

namespace {

// Today is 2026-03-15 in every TestShop.
void lend(TestShop& shop, const QString& member, const QString& book, int daysAgo,
          const QString& returned = u"未还"_qs) {
    QVERIFY(shop.db().exec(u"INSERT INTO zjk (hyid, tsid, jsrq, hf, bsyj) VALUES (?, ?, ?, ?, ?)"_qs, member, book,
                           QDate(2026, 3, 15).addDays(-daysAgo), returned, 5.0));
}

void stock(TestShop& shop) {
    QVERIFY(shop.db().exec(u"INSERT INTO hyk (hyid, hyxm) VALUES ('0001', '张三'), ('0002', '李四')"_qs));
    QVERIFY(shop.db().exec(
        u"INSERT INTO tsk (tsid, sm) VALUES ('1-1', '三国志'), ('1-2', '水浒传'), ('1-3', '红楼梦')"_qs));
}

} // namespace

class OverdueTest : public QObject {
    Q_OBJECT
private slots:
    void dayBoundary_data();
    void dayBoundary();
    void returnedNeverListed();
    void oldestFirstWithAllColumns();
    void nothingOverdue();
};

void OverdueTest::dayBoundary_data() {
    QTest::addColumn<QString>("days"); // as written in the settings file; empty: absent
    QTest::addColumn<int>("lentDaysAgo");
    QTest::addColumn<bool>("listed");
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
    if (!days.isEmpty())
        QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, days));
    lend(shop, u"0001"_qs, u"1-1"_qs, lentDaysAgo);
    const OverdueRentals overdue(shop.ctx());
    QCOMPARE(overdue.list().size(), listed ? 1 : 0);
    QCOMPARE(overdue.any(), listed);
}

void OverdueTest::returnedNeverListed() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 40, u"已还"_qs); // returned, even if still unpaid
    QVERIFY(OverdueRentals(shop.ctx()).list().isEmpty());
    QVERIFY(!OverdueRentals(shop.ctx()).any());
}

void OverdueTest::oldestFirstWithAllColumns() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0002"_qs, u"1-2"_qs, 20);
    lend(shop, u"0001"_qs, u"1-3"_qs, 30);
    lend(shop, u"0001"_qs, u"1-1"_qs, 20);
    const QList<OverdueRental> rows = OverdueRentals(shop.ctx()).list();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].title, u"红楼梦"_qs);
    QCOMPARE(rows[0].lentOn, QDate(2026, 2, 13));
    QCOMPARE(rows[0].memberNumber, u"0001"_qs);
    QCOMPARE(rows[0].memberName, u"张三"_qs);
    QCOMPARE(rows[0].deposit, 5.0);
    // Same day: in the order they were lent.
    QCOMPARE(rows[1].title, u"水浒传"_qs);
    QCOMPARE(rows[2].title, u"三国志"_qs);
    QVERIFY(rows[1].id < rows[2].id);
}

void OverdueTest::nothingOverdue() {
    TestShop shop;
    stock(shop);
    lend(shop, u"0001"_qs, u"1-1"_qs, 2);
    QVERIFY(!OverdueRentals(shop.ctx()).any());
    QCOMPARE(OverdueRentals(shop.ctx()).daysText(), u"15"_qs);
}

QTEST_GUILESS_MAIN(OverdueTest)
#include "tst_overdue.moc"
