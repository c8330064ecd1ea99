// Day counts from the settings file as people write them by hand: leading
// zeros, fractions, 20 digits, signs, text. The new-books counter and the
// reminder take "now minus the days" the same way; the charging rule's new
// books follow the same number; nothing overflows.
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "common/DateText.h"
#include "rental/Charges.h"
#include "reports/MainLists.h"
#include "reports/OverdueRentals.h"
#include "reports/StatusFigures.h"

#include <QTest>

#include <limits>

namespace {

const QDate kToday(2026, 3, 15);

// One book stocked and one rental lent on each day from 12 days ago to
// today, and on the first and last days stored dates can hold.
void fillDays(Database& db, QList<QDate>& days) {
    days = {QDate(1, 1, 1), QDate(9999, 12, 31)};
    for (int ago = 0; ago <= 12; ++ago)
        days.append(kToday.addDays(-ago));
    Transaction tx(db);
    QVERIFY(db.exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES ('1', 'm')")));
    for (int i = 0; i < days.size(); ++i) {
        const QString number = QStringLiteral("%1-1").arg(i);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO tsk (tsid, sm, rkrq) VALUES (?, 'b', ?)"), number, days[i]));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, jsrq, hf) VALUES ('1', ?, ?, ?)"), number, days[i],
                        QStringLiteral("未还")));
    }
    QVERIFY(tx.commit());
}

} // namespace

class DayCountsTest : public QObject {
    Q_OBJECT

private slots:
    void cutOffs_data();
    void cutOffs();
    void newBookMarker_data();
    void newBookMarker();
    void wholeNumbersHeldWithinAnInt_data();
    void wholeNumbersHeldWithinAnInt();
};

// The cut-off is the day of "now minus the days"; books stocked after it are
// new, rentals lent before it overdue. Worked out by hand.
void DayCountsTest::cutOffs_data() {
    QTest::addColumn<QString>("days"); // as written in 配置.ini
    QTest::addColumn<QTime>("now");    // on 2026-03-15
    QTest::addColumn<QDate>("cutOff");
    const QTime morning(10, 30);
    QTest::newRow("7") << u"7"_qs << morning << QDate(2026, 3, 8);
    QTest::newRow("7 with leading zeros, 25 characters")
        << u"0000000000000000000000007"_qs << morning << QDate(2026, 3, 8);
    QTest::newRow("7.5 in the morning reaches the evening 8 days ago") << u"7.5"_qs << morning << QDate(2026, 3, 7);
    QTest::newRow("7.5 in the afternoon, the early morning 7 days ago")
        << u"7.5"_qs << QTime(14, 0) << QDate(2026, 3, 8);
    QTest::newRow("0.5 in the morning is yesterday") << u"0.5"_qs << morning << QDate(2026, 3, 14);
    QTest::newRow("0 is today") << u"0"_qs << morning << kToday;
    QTest::newRow("text reads as 0") << u"abc"_qs << morning << kToday;
    QTest::newRow("-7 is a week ahead") << u"-7"_qs << morning << QDate(2026, 3, 22);
    QTest::newRow("20 digits: the first day there is") << u"99999999999999999999"_qs << morning << QDate(1, 1, 1);
    QTest::newRow("30 digits") << u"123456789012345678901234567890"_qs << morning << QDate(1, 1, 1);
    QTest::newRow("-20 digits: the last day there is") << u"-99999999999999999999"_qs << morning << QDate(9999, 12, 31);
    QTest::newRow("a million days back") << u"1000000"_qs << morning << QDate(1, 1, 1);
}

void DayCountsTest::cutOffs() {
    QFETCH(QString, days);
    QFETCH(QTime, now);
    QFETCH(QDate, cutOff);
    TestShop shop(QDateTime(kToday, now));
    QList<QDate> stored;
    fillDays(shop.db(), stored);
    QVERIFY(shop.ctx().config().write(ConfigKeys::NewBookDays, days));
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, days));

    QCOMPARE(newBookCutoff(shop.ctx()), cutOff);
    QCOMPARE(OverdueRentals(shop.ctx()).cutOff(), cutOff);

    // What the counter counts and the reminder lists, against the days themselves.
    qint64 newBooks = 0;
    qint64 overdue = 0;
    for (const QDate& day : stored) {
        newBooks += day > cutOff ? 1 : 0;
        overdue += day < cutOff ? 1 : 0;
    }
    const Outcome<StatusFigures> figures =
        StatusPanelQueries::figures(shop.db(), ListKind::Books, newBookCutoff(shop.ctx()));
    QVERIFY(figures);
    QCOMPARE(figures->numbers[4], newBooks);
    MainListSource list(shop.db(), MainList::counterList(ListKind::Books, 5, newBookCutoff(shop.ctx())));
    QCOMPARE(*list.pagerCount(), newBooks);
    QCOMPARE(qint64(OverdueRentals(shop.ctx()).list().size()), overdue);
}

// The rental desk's rule: a book stocked at most 新旧书 days ago is new, the
// fraction kept; absurd numbers make every book new or none.
void DayCountsTest::newBookMarker_data() {
    QTest::addColumn<QString>("days");
    QTest::addColumn<int>("age"); // days since the book was stocked
    QTest::addColumn<QString>("marker");
    const QString fresh = BookAge::New;
    const QString old = BookAge::Old;
    QTest::newRow("7: 7 days is new") << u"7"_qs << 7 << fresh;
    QTest::newRow("7: 8 days is old") << u"7"_qs << 8 << old;
    QTest::newRow("leading zeros: 7 days is new") << u"0000000000000000000000007"_qs << 7 << fresh;
    QTest::newRow("leading zeros: 8 days is old") << u"0000000000000000000000007"_qs << 8 << old;
    QTest::newRow("7.5: 7 days is new") << u"7.5"_qs << 7 << fresh;
    QTest::newRow("7.5: 8 days is old") << u"7.5"_qs << 8 << old;
    QTest::newRow("20 digits: a hundred years is new") << u"99999999999999999999"_qs << 36500 << fresh;
    QTest::newRow("-20 digits: today is old") << u"-99999999999999999999"_qs << 0 << old;
}

void DayCountsTest::newBookMarker() {
    QFETCH(QString, days);
    QFETCH(int, age);
    QFETCH(QString, marker);
    TestShop shop;
    QVERIFY(shop.ctx().config().write(ConfigKeys::NewBookDays, days));
    const Charges::Rules rules = Charges::Rules::read(shop.ctx().config());
    QCOMPARE(rules.marker(kToday.addDays(-age), kToday), marker);
}

// List indexes and the style are whole numbers read from the file.
void DayCountsTest::wholeNumbersHeldWithinAnInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("whole");
    QTest::newRow("2") << u"2"_qs << 2;
    QTest::newRow("2.9 cut toward zero") << u"2.9"_qs << 2;
    QTest::newRow("-2.9 cut toward zero") << u"-2.9"_qs << -2;
    QTest::newRow("leading zeros") << u"0000000000000000000000003"_qs << 3;
    QTest::newRow("20 digits") << u"99999999999999999999"_qs << std::numeric_limits<int>::max();
    QTest::newRow("-20 digits") << u"-99999999999999999999"_qs << std::numeric_limits<int>::min();
    QTest::newRow("text") << u"x"_qs << 0;
}

void DayCountsTest::wholeNumbersHeldWithinAnInt() {
    QFETCH(QString, text);
    QFETCH(int, whole);
    TestShop shop;
    QVERIFY(shop.ctx().config().write(ConfigKeys::Style, text));
    QCOMPARE(shop.ctx().config().readWhole(ConfigKeys::Style, u"1"_qs), whole);
}

QTEST_GUILESS_MAIN(DayCountsTest)
#include "tst_daycounts.moc"
