// Top-ups and refunds as relative changes of the stored balance hyk.zfje.
#include "ShopBuilder.h"
#include "TestShop.h"

#include "common/MoneyNotices.h"
#include "members/MemberAccounts.h"
#include "members/MemberNotices.h"
#include "members/MemberRegistry.h"

#include <QTest>

// These declarations let AccountDirection and Notice serve as QTest data columns and be read back
// with QFETCH.
Q_DECLARE_METATYPE(AccountDirection)
Q_DECLARE_METATYPE(Notice)

namespace {

// Reads member number's stored zfje, passing the number as a bound parameter, and returns it as a
// double.
double balanceOf(TestShop& shop, const QString& number) {
    return shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid=?"), number).toDouble();
}

} // namespace

class MemberAccountsTest : public QObject {
    Q_OBJECT

private slots:
    void booking_data();
    void booking();
    void failedBookingChangesNothing_data();
    void failedBookingChangesNothing();
    void relativeToTheStoredValue();
    void missingMember();
    void balanceStaysInWholeFen();
};

// The amount stays text as typed. The notice repeats it exactly ("50.00" stays "50.00"), while the
// balance moves by its value. Refunds are not capped: 10 − 30 leaves −20, and −5 − 1.5 leaves
// −6.5.
void MemberAccountsTest::booking_data() {
    QTest::addColumn<AccountDirection>("direction");
    QTest::addColumn<double>("before");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("text");
    const auto up = AccountDirection::TopUp;
    const auto back = AccountDirection::Refund;
    QTest::newRow("top-up 50") << up << 10.0 << "50" << 60.0 << "已经给［0012］号会员充了50元钱！";
    QTest::newRow("top-up 50.0 named as typed") << up << 10.0 << "50.0" << 60.0 << "已经给［0012］号会员充了50.0元钱！";
    QTest::newRow("top-up 50.00 named as typed")
        << up << 10.0 << "50.00" << 60.0 << "已经给［0012］号会员充了50.00元钱！";
    QTest::newRow("top-up 0 is booked") << up << 10.0 << "0" << 10.0 << "已经给［0012］号会员充了0元钱！";
    QTest::newRow("top-up fraction") << up << 0.5 << "2.25" << 2.75 << "已经给［0012］号会员充了2.25元钱！";
    QTest::newRow("refund 50") << back << 80.0 << "50" << 30.0 << "已经退还［0012］号会员50元钱！";
    QTest::newRow("refund whole balance") << back << 50.0 << "50.00" << 0.0 << "已经退还［0012］号会员50.00元钱！";
    QTest::newRow("refund beyond the balance goes negative")
        << back << 10.0 << "30" << -20.0 << "已经退还［0012］号会员30元钱！";
    QTest::newRow("refund from a negative balance")
        << back << -5.0 << "1.5" << -6.5 << "已经退还［0012］号会员1.5元钱！";
}

void MemberAccountsTest::booking() {
    QFETCH(AccountDirection, direction);
    QFETCH(double, before);
    QFETCH(QString, amount);
    QFETCH(double, after);
    QFETCH(QString, text);
    TestShop shop;
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QStringLiteral("0012"), .balance = before}));
    // Member 0013 is a bystander; its unchanged 7.0 at 439 shows that only the named member's row
    // is written.
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QStringLiteral("0013"), .balance = 7.0}));

    const Outcome<> out = MemberAccounts(shop.ctx()).book(direction, QStringLiteral("0012"), amount);
    QVERIFY(out.ok());
    QVERIFY(out.notice());
    QCOMPARE(out.notice()->kind, NoticeKind::Information);
    QCOMPARE(out.notice()->title, QStringLiteral("提示信息"));
    QCOMPARE(out.notice()->text, text);
    // Compared exactly. Every expected value here, such as 0.5 + 2.25 = 2.75, is exact in binary,
    // so no tolerance is needed.
    QCOMPARE(balanceOf(shop, QStringLiteral("0012")), after);
    QCOMPARE(balanceOf(shop, QStringLiteral("0013")), 7.0);
}

// Text that is not a number at all (empty, a sign or point alone, letters, SQL) gives the
// direction's generic failure notice. A readable amount that breaks a money rule gives
// MoneyNotices::invalid for the 充值金额 field in both directions, refunds included. An unknown member
// also gets the generic notice.
void MemberAccountsTest::failedBookingChangesNothing_data() {
    QTest::addColumn<AccountDirection>("direction");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<Notice>("notice");
    const auto up = AccountDirection::TopUp;
    const auto back = AccountDirection::Refund;
    QTest::newRow("top-up, empty amount") << up << "0012"
                                          << "" << MemberNotices::topUpFailed();
    QTest::newRow("refund, empty amount") << back << "0012"
                                          << "" << MemberNotices::refundFailed();
    QTest::newRow("top-up, sign alone") << up << "0012"
                                        << "-" << MemberNotices::topUpFailed();
    QTest::newRow("refund, point alone") << back << "0012"
                                         << "." << MemberNotices::refundFailed();
    QTest::newRow("top-up, text") << up << "0012"
                                  << "abc" << MemberNotices::topUpFailed();
    QTest::newRow("top-up, SQL in the amount") << up << "0012"
                                               << "1 WHERE 1=1;--" << MemberNotices::topUpFailed();
    QTest::newRow("top-up, negative amount")
        << up << "0012"
        << "-50" << MoneyNotices::invalid(QStringLiteral("充值金额"), Money::Problem::Negative);
    QTest::newRow("refund, negative amount")
        << back << "0012"
        << "-5" << MoneyNotices::invalid(QStringLiteral("充值金额"), Money::Problem::Negative);
    QTest::newRow("top-up, third decimal")
        << up << "0012"
        << "2.135" << MoneyNotices::invalid(QStringLiteral("充值金额"), Money::Problem::TooManyDecimals);
    QTest::newRow("top-up, absurd amount")
        << up << "0012"
        << "99999999" << MoneyNotices::invalid(QStringLiteral("充值金额"), Money::Problem::TooLarge);
    QTest::newRow("top-up, no such member") << up << "0404"
                                            << "50" << MemberNotices::topUpFailed();
    QTest::newRow("refund, no such member") << back << "0404"
                                            << "50" << MemberNotices::refundFailed();
}

void MemberAccountsTest::failedBookingChangesNothing() {
    QFETCH(AccountDirection, direction);
    QFETCH(QString, member);
    QFETCH(QString, amount);
    QFETCH(Notice, notice);
    TestShop shop;
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QStringLiteral("0012"), .balance = 10.0}));
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QStringLiteral("0013"), .balance = 7.0}));

    const Outcome<> out = MemberAccounts(shop.ctx()).book(direction, member, amount);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), notice);
    // Every failure, whatever its cause, must leave both seeded balances exactly as they were.
    QCOMPARE(balanceOf(shop, QStringLiteral("0012")), 10.0);
    QCOMPARE(balanceOf(shop, QStringLiteral("0013")), 7.0);
}

void MemberAccountsTest::relativeToTheStoredValue() {
    // The balance is never read first: a change made elsewhere in between counts.
    TestShop shop;
    // 10 + 5 gives 15, then a direct UPDATE sets 100, and the refund of 0.5 must leave 99.5 rather
    // than 14.5. The lower-case "a01" shows booking finds the member regardless of case.
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QStringLiteral("A01"), .balance = 10.0}));
    MemberAccounts accounts(shop.ctx());
    QVERIFY(accounts.book(AccountDirection::TopUp, QStringLiteral("A01"), QStringLiteral("5")).ok());
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE hyk SET zfje=100 WHERE hyid='A01'")));
    QVERIFY(accounts.book(AccountDirection::Refund, QStringLiteral("a01"), QStringLiteral("0.5")).ok());
    QCOMPARE(balanceOf(shop, QStringLiteral("A01")), 99.5);
}

void MemberAccountsTest::missingMember() {
    // Only an empty number produces a notice, and it differs by direction; a non-empty number
    // yields none. The remaining lines pin the kind and title of these notices.
    QCOMPARE(MemberAccounts::missingMember(AccountDirection::TopUp, QString()), MemberNotices::noMemberForTopUp());
    QCOMPARE(MemberAccounts::missingMember(AccountDirection::Refund, QString()), MemberNotices::noMemberForRefund());
    QVERIFY(!MemberAccounts::missingMember(AccountDirection::TopUp, QStringLiteral("0012")));
    QCOMPARE(MemberNotices::noMemberForTopUp().kind, NoticeKind::Information);
    QCOMPARE(MemberNotices::noMemberForTopUp().title, QStringLiteral("提示信息："));
    QCOMPARE(MemberNotices::topUpFailed().kind, NoticeKind::Warning);
    QCOMPARE(MemberNotices::refundFailed().title, QStringLiteral("出错信息"));
}

// Tenths summed in binary leave crumbs such as -3.55e-15; the balance is kept in
// whole fen, shows 0 and can be saved again.
void MemberAccountsTest::balanceStaysInWholeFen() {
    TestShop shop;
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QStringLiteral("A01"), .balance = 0.0}));
    MemberAccounts accounts(shop.ctx());
    QVERIFY(accounts.book(AccountDirection::TopUp, QStringLiteral("A01"), QStringLiteral("10.1")).ok());
    QVERIFY(accounts.book(AccountDirection::TopUp, QStringLiteral("A01"), QStringLiteral("20.2")).ok());
    QVERIFY(accounts.book(AccountDirection::Refund, QStringLiteral("A01"), QStringLiteral("30.3")).ok());
    // 0 + 10.1 + 20.2 − 30.3 in doubles would not land exactly on zero, yet the stored value must
    // compare equal to 0.0.
    QCOMPARE(balanceOf(shop, QStringLiteral("A01")), 0.0);

    MemberRegistry registry(shop.ctx());
    const Outcome<MemberFields> loaded = registry.load(QStringLiteral("A01"));
    QVERIFY(loaded.ok());
    // Loading shows the balance as "0", and saving the loaded fields unchanged must succeed.
    QCOMPARE(loaded->balanceText, QStringLiteral("0"));
    QVERIFY(registry.modify(*loaded).ok());

    // A typed balance with a fraction of a fen is refused, not rounded behind the clerk's back.
    MemberFields edited = *loaded;
    edited.balanceText = QStringLiteral("1.005");
    QVERIFY(!registry.modify(edited).ok());
    // The refused edit leaves the stored balance at 0.
    QCOMPARE(balanceOf(shop, QStringLiteral("A01")), 0.0);
}

QTEST_GUILESS_MAIN(MemberAccountsTest)
#include "tst_memberaccounts.moc"
