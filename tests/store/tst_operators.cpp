/*
 * Tests the operator accounts of a fresh TestShop: password checks by operator number, password
 * changes by operator name, what lands in the yfk table, and the fixed rights tied to each
 * operator name. Each slot builds its own TestShop and an OperatorAccounts on its context, so no
 * password carries over between tests. verify_data feeds rows to verify, which first sets the
 * owner's password and then checks one typed text against one operator number.
 */
#include "TestShop.h"
#include "store/OperatorAccounts.h"

#include <QTest>

class OperatorsTest : public QObject {
    Q_OBJECT

private slots:
    void deliveredPasswordsAreEmpty();
    void verify_data();
    void verify();
    void passwordsAreStoredHashed();
    void changeActsOnTheNamedOperatorOnly();
    void changeToAnUnknownNameCountsAsDone();
    void changeFailsWhenTheDatabaseIsClosed();
    void rights();
};

// A delivered shop has operators 1 and 2 with empty passwords; a single blank is refused, so the
// check compares the text exactly and does not trim it.
void OperatorsTest::deliveredPasswordsAreEmpty() {
    TestShop shop;
    OperatorAccounts accounts(shop.ctx());
    QVERIFY(accounts.verify(1, QString()));
    QVERIFY(accounts.verify(2, QString()));
    QVERIFY(!accounts.verify(1, QStringLiteral(" ")));
}

// Each row sets only the owner's password to stored, so operator 2 keeps its empty password and
// the owner's text must fail for number 2, while number 3 has no account and fails even with empty
// text.
void OperatorsTest::verify_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("exact") << "Mohe2005" << 1 << "Mohe2005" << true;
    QTest::newRow("case of one letter differs") << "Mohe2005" << 1 << "mohe2005" << false;
    QTest::newRow("trailing blank") << "Mohe2005" << 1 << "Mohe2005 " << false;
    QTest::newRow("empty typed, password set") << "Mohe2005" << 1 << "" << false;
    QTest::newRow("other operator's number") << "Mohe2005" << 2 << "Mohe2005" << false;
    // The quote and the Chinese row show such text passes through changePassword and verify
    // unchanged.
    QTest::newRow("quote in password") << "it's" << 1 << "it's" << true;
    QTest::newRow("chinese password") << "书店口令" << 1 << "书店口令" << true;
    QTest::newRow("unknown operator number") << "Mohe2005" << 3 << "" << false;
}

void OperatorsTest::verify() {
    QFETCH(QString, stored);
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TestShop shop;
    OperatorAccounts accounts(shop.ctx());
    // The change must report ok, or the row would be testing the delivered empty password instead
    // of stored.
    QVERIFY(accounts.changePassword(OperatorAccounts::owner(), stored).ok());
    QCOMPARE(accounts.verify(id, typed), accepted);
}

void OperatorsTest::passwordsAreStoredHashed() {
    TestShop shop;
    OperatorAccounts accounts(shop.ctx());
    QVERIFY(accounts.changePassword(OperatorAccounts::owner(), QStringLiteral("Mohe2005")).ok());
    // Reads the raw column for operator 1 straight from the database, past OperatorAccounts, to
    // see what is really kept.
    const QString stored = shop.scalar(QStringLiteral("SELECT yfmm FROM yfk WHERE id=1")).toString();
    QVERIFY(!stored.contains(QStringLiteral("Mohe2005")));
    QVERIFY(stored.startsWith(QStringLiteral("$argon2")));
}

void OperatorsTest::changeActsOnTheNamedOperatorOnly() {
    TestShop shop;
    OperatorAccounts accounts(shop.ctx());
    // Keeping the owner's stored value lets the compare below prove that changing the employee
    // left row 1 as it was.
    const QVariant ownerBefore = shop.scalar(QStringLiteral("SELECT yfmm FROM yfk WHERE id=1"));
    QVERIFY(accounts.changePassword(OperatorAccounts::employee(), QStringLiteral("yuangong")).ok());
    QVERIFY(accounts.verify(2, QStringLiteral("yuangong")));
    QVERIFY(!accounts.verify(2, QString()));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT yfmm FROM yfk WHERE id=1")), ownerBefore);
    // Both boxes empty: the password becomes empty text again.
    QVERIFY(accounts.changePassword(OperatorAccounts::employee(), QString()).ok());
    QVERIFY(accounts.verify(2, QString()));
}

// A name not in names() is no error: changePassword reports ok, yet both passwords stay empty.
void OperatorsTest::changeToAnUnknownNameCountsAsDone() {
    TestShop shop;
    OperatorAccounts accounts(shop.ctx());
    QVERIFY(accounts.changePassword(QStringLiteral("店长"), QStringLiteral("x")).ok());
    QVERIFY(accounts.verify(1, QString()));
    QVERIFY(accounts.verify(2, QString()));
}

void OperatorsTest::changeFailsWhenTheDatabaseIsClosed() {
    TestShop shop;
    // The database is closed before the accounts are built, so the write fails; reopening then
    // shows the owner's password is still empty.
    shop.ctx().closeDatabase();
    OperatorAccounts accounts(shop.ctx());
    QVERIFY(!accounts.changePassword(OperatorAccounts::owner(), QStringLiteral("x")).ok());
    QVERIFY(shop.ctx().openDatabase().ok());
    QVERIFY(accounts.verify(1, QString()));
}

// The rights are static checks on the operator name and need no shop.
void OperatorsTest::rights() {
    QVERIFY(OperatorAccounts::mayChangeSettings(QStringLiteral("书店老板")));
    QVERIFY(!OperatorAccounts::mayChangeSettings(QStringLiteral("书店员工")));
    // The rule the settings and the ledger clearing ask: nobody before a login.
    QVERIFY(!OperatorAccounts::mayChangeSettings(QString()));
    QVERIFY(OperatorAccounts::mayClearLedger(QStringLiteral("书店老板")));
    QVERIFY(!OperatorAccounts::mayClearLedger(QStringLiteral("书店员工")));
    QVERIFY(!OperatorAccounts::mayClearLedger(QString()));
    QVERIFY(OperatorAccounts::mayDeleteManyBooks(QStringLiteral("书店老板")));
    QVERIFY(!OperatorAccounts::mayDeleteManyBooks(QStringLiteral("书店员工")));
    QVERIFY(OperatorAccounts::mayImport(QStringLiteral("书店老板")));
    QVERIFY(!OperatorAccounts::mayImport(QStringLiteral("书店员工")));
    QVERIFY(!OperatorAccounts::mayImport(QString()));
    QVERIFY(OperatorAccounts::mayChooseOperatorForPasswordChange(QStringLiteral("书店老板")));
    QVERIFY(!OperatorAccounts::mayChooseOperatorForPasswordChange(QStringLiteral("书店员工")));
    // names() gives exactly these two names, in this order.
    QCOMPARE(OperatorAccounts::names(), (QStringList{QStringLiteral("书店老板"), QStringLiteral("书店员工")}));
}

QTEST_GUILESS_MAIN(OperatorsTest)
#include "tst_operators.moc"
