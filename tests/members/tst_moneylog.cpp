// The money log: every change of a member's balance leaves one entry, written in
// the same transaction, and entries are never changed.
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "members/MemberAccounts.h"
#include "members/MemberRegistry.h"
#include "store/Schema.h"

#include <QSysInfo>
#include <QTest>

#include <functional>

using Booking = std::function<bool(AppContext&)>;
// Registers the booking callable as a metatype so it can serve as a QTest data column and come
// back through QFETCH.
Q_DECLARE_METATYPE(Booking)

namespace {

// Builds a junior member 张三 with the given number and balance text. Rows that modify set the
// loaded balance themselves.
MemberFields member(const QString& number, const QString& balance) {
    MemberFields m;
    m.joined = QDate(2026, 3, 1);
    m.number = number;
    m.name = QStringLiteral("张三");
    m.type = QStringLiteral("初级会员");
    m.balanceText = balance;
    return m;
}

// Every entry as "member kind amount balance", oldest first.
QStringList entries(TestShop& shop) {
    QStringList out;
    // Ordering by id gives the order in which entries were written. number() reads amounts as
    // doubles, so 10.00 prints as 10 and 10.10 as 10.1.
    Statement st = shop.db().prepare(QStringLiteral("SELECT member, kind, amount, balance FROM money_log ORDER BY id"));
    while (st.next())
        out << QStringLiteral("%1 %2 %3 %4").arg(st.text(0), st.text(1)).arg(st.number(2)).arg(st.number(3));
    return out;
}

} // namespace

class MoneyLogTest : public QObject {
    Q_OBJECT

private slots:
    void bookingLeavesItsEntry_data();
    void bookingLeavesItsEntry();
    void entryNamesOperatorAndTime();
    void entryNamesTheCounter_data();
    void entryNamesTheCounter();
    void olderLogGainsTheCounter();
    void failedBookingLeavesNoEntry_data();
    void failedBookingLeavesNoEntry();
    void entriesCannotBeChangedOrRemoved();
};

void MoneyLogTest::bookingLeavesItsEntry_data() {
    QTest::addColumn<Booking>("booking");
    QTest::addColumn<QStringList>("added");
    // Books on a001 in lower case, although the member was added as A001. The expected entry names
    // A001, so the lookup ignores case and the log keeps the stored number.
    auto accounts = [](AccountDirection d, const QString& amount) {
        return Booking(
            [=](AppContext& ctx) { return MemberAccounts(ctx).book(d, QStringLiteral("a001"), amount).ok(); });
    };
    auto modify = [](const QString& balance) {
        return Booking([=](AppContext& ctx) {
            MemberFields m = member(QStringLiteral("A001"), balance);
            m.balance = yuan(10); // what the window loaded
            return MemberRegistry(ctx).modify(m).ok();
        });
    };
    QTest::newRow("top-up") << accounts(AccountDirection::TopUp, QStringLiteral("12.35"))
                            << QStringList{QStringLiteral("A001 充值 12.35 22.35")};
    // A refund may take the balance below zero: 10 − 15 leaves −5.
    QTest::newRow("refund past zero") << accounts(AccountDirection::Refund, QStringLiteral("15"))
                                      << QStringList{QStringLiteral("A001 退款 -15 -5")};
    QTest::newRow("new member with money")
        << Booking([](AppContext& ctx) { return MemberRegistry(ctx).add(member(QStringLiteral("B7"), "3.5")).ok(); })
        << QStringList{QStringLiteral("B7 开户 3.5 3.5")};
    // Opening an account with 0 books nothing, so only the setup's entry remains.
    QTest::newRow("new member without money: nothing to book")
        << Booking([](AppContext& ctx) { return MemberRegistry(ctx).add(member(QStringLiteral("B7"), "0")).ok(); })
        << QStringList{};
    // A typed-over balance logs its difference from the loaded one: 4.2 − 10 = −5.8.
    QTest::newRow("balance typed over") << modify(QStringLiteral("4.2"))
                                        << QStringList{QStringLiteral("A001 修改余额 -5.8 4.2")};
    // 10.00 equals the loaded 10, so saving the member leaves the log alone.
    QTest::newRow("member saved with the balance unchanged") << modify(QStringLiteral("10.00")) << QStringList{};
    // Deleting the member books the remaining 10 out, and the entry's balance ends at 0.
    QTest::newRow("member deleted with money left")
        << Booking([](AppContext& ctx) { return MemberRegistry(ctx).remove(QStringLiteral("A001")).ok(); })
        << QStringList{QStringLiteral("A001 销户 -10 0")};
}

// Every row starts from A001 opened with 10. The log therefore always begins with that 开户 entry,
// and the row lists only what follows it.
void MoneyLogTest::bookingLeavesItsEntry() {
    QFETCH(Booking, booking);
    QFETCH(QStringList, added);
    TestShop shop;
    QVERIFY(MemberRegistry(shop.ctx()).add(member(QStringLiteral("A001"), QStringLiteral("10"))).ok());
    QVERIFY(booking(shop.ctx()));
    QCOMPARE(entries(shop), QStringList{QStringLiteral("A001 开户 10 10")} + added);
}

void MoneyLogTest::entryNamesOperatorAndTime() {
    // The entry records the fixed clock handed to TestShop and the operator set on the context, in
    // its at and operator columns.
    TestShop shop(QDateTime(QDate(2026, 3, 15), QTime(18, 5, 9)));
    shop.ctx().setOperatorName(QStringLiteral("书店员工"));
    QVERIFY(MemberRegistry(shop.ctx()).add(member(QStringLiteral("A001"), QStringLiteral("10"))).ok());
    QCOMPARE(shop.scalar(QStringLiteral("SELECT at||' '||operator FROM money_log")).toString(),
             QStringLiteral("2026-03-15 18:05:09 书店员工"));
}

void MoneyLogTest::entryNamesTheCounter_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("counter");
    // Spaces around the configured name are trimmed before it is recorded.
    QTest::newRow("named in the settings") << QStringLiteral(" 二号柜台 ") << QStringLiteral("二号柜台");
    // A null setting falls back to the machine's host name.
    QTest::newRow("unnamed: the machine's name") << QString() << QSysInfo::machineHostName();
}

void MoneyLogTest::entryNamesTheCounter() {
    QFETCH(QString, setting);
    QFETCH(QString, counter);
    TestShop shop;
    QVERIFY_OUTCOME(shop.ctx().config().write(ConfigKeys::CounterName, setting));
    QVERIFY(MemberRegistry(shop.ctx()).add(member(QStringLiteral("A001"), QStringLiteral("10"))).ok());
    QVERIFY(MemberAccounts(shop.ctx()).book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("2.13")));
    Statement st = shop.db().prepare(QStringLiteral("SELECT counter FROM money_log ORDER BY id"));
    QStringList counters;
    while (st.next())
        counters << st.text(0);
    // Both the opening entry and the top-up carry the counter, so the name is applied to every
    // entry.
    QCOMPARE(counters, QStringList({counter, counter}));
}

// A shop whose money log was kept before it named the counter: the column is
// added when it opens, the old entries name none, the new ones name theirs.
void MoneyLogTest::olderLogGainsTheCounter() {
    TestShop shop;
    QVERIFY(MemberRegistry(shop.ctx()).add(member(QStringLiteral("A001"), QStringLiteral("10"))).ok());
    // Dropping the column and setting the user version just below the counter migration makes the
    // database look as if it were kept before the counter existed.
    QVERIFY_OUTCOME(shop.db().execScript(QStringLiteral("ALTER TABLE money_log DROP COLUMN counter")));
    QVERIFY_OUTCOME(shop.db().setUserVersion(Schema::kMoneyLogCounterVersion - 1));
    QVERIFY_OUTCOME(shop.ctx().config().write(ConfigKeys::CounterName, QStringLiteral("二号柜台")));
    // Reopening must add the column back and raise the version to the current one.
    shop.ctx().closeDatabase();
    QVERIFY_OUTCOME(shop.ctx().openDatabase());
    QCOMPARE(shop.db().userVersion(), Schema::kCurrentVersion);
    QVERIFY(MemberAccounts(shop.ctx()).book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("10.10")));
    Statement st =
        shop.db().prepare(QStringLiteral("SELECT kind, counter IS NULL, counter FROM money_log ORDER BY id"));
    QStringList rows;
    while (st.next())
        rows << QStringLiteral("%1 %2 %3").arg(st.text(0)).arg(st.integer(1)).arg(st.text(2));
    // The old 开户 entry has a NULL counter, which reads back as empty text. The new top-up names
    // the counter configured before the reopen.
    QCOMPARE(rows, QStringList({QStringLiteral("开户 1 "), QStringLiteral("充值 0 二号柜台")}));
    // Amounts and balances survive the migration: 10 plus 10.10 gives 20.1.
    QCOMPARE(entries(shop), QStringList({QStringLiteral("A001 开户 10 10"), QStringLiteral("A001 充值 10.1 20.1")}));
}

// Each row must fail for its own reason: an unknown number, a modify of a number not stored, an
// amount with three decimals, a balance loaded as 7 while 10 is stored, or a number that differs
// from A001 only in case.
void MoneyLogTest::failedBookingLeavesNoEntry_data() {
    QTest::addColumn<Booking>("booking");
    QTest::newRow("top-up of no member") << Booking([](AppContext& ctx) {
        return MemberAccounts(ctx).book(AccountDirection::TopUp, QStringLiteral("B404"), QStringLiteral("5")).ok();
    });
    QTest::newRow("modify of a member deleted meanwhile") << Booking(
        [](AppContext& ctx) { return MemberRegistry(ctx).modify(member(QStringLiteral("B404"), "50")).ok(); });
    QTest::newRow("top-up with a third decimal") << Booking([](AppContext& ctx) {
        return MemberAccounts(ctx).book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("12.345")).ok();
    });
    QTest::newRow("balance typed over one that moved meanwhile") << Booking([](AppContext& ctx) {
        MemberFields m = member(QStringLiteral("A001"), QStringLiteral("4.2"));
        m.balance = yuan(7); // loaded before a settlement took 3
        return MemberRegistry(ctx).modify(m).ok();
    });
    QTest::newRow("new member under a number in use")
        << Booking([](AppContext& ctx) { return MemberRegistry(ctx).add(member(QStringLiteral("a001"), "50")).ok(); });
}

void MoneyLogTest::failedBookingLeavesNoEntry() {
    QFETCH(Booking, booking);
    TestShop shop;
    QVERIFY(MemberRegistry(shop.ctx()).add(member(QStringLiteral("A001"), QStringLiteral("10"))).ok());
    // The failed call must leave the log exactly as setup left it, so no entry is ever written
    // without its balance change.
    QVERIFY(!booking(shop.ctx()));
    QCOMPARE(entries(shop), QStringList{QStringLiteral("A001 开户 10 10")});
}

void MoneyLogTest::entriesCannotBeChangedOrRemoved() {
    TestShop shop;
    QVERIFY(MemberRegistry(shop.ctx()).add(member(QStringLiteral("A001"), QStringLiteral("10"))).ok());
    // The test expects the database itself to refuse changing or deleting log rows, whatever the
    // application does.
    QVERIFY(!shop.db().exec(QStringLiteral("UPDATE money_log SET amount=1000")));
    QVERIFY(!shop.db().exec(QStringLiteral("DELETE FROM money_log")));
    QCOMPARE(entries(shop), QStringList{QStringLiteral("A001 开户 10 10")});
}

QTEST_GUILESS_MAIN(MoneyLogTest)
#include "tst_moneylog.moc"
