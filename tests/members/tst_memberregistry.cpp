// Adding, changing, loading and deleting members in hyk.
#include "TestShop.h"

#include "common/MoneyNotices.h"
#include "members/MemberNotices.h"
#include "members/MemberRegistry.h"

#include <QTest>

// Lets Notice serve as a QTest data column.
Q_DECLARE_METATYPE(Notice)

namespace {

// Returns a complete, valid set of member fields with fixed values and a balance text of "0".
// Tests vary only the number, the name, or the fields they reassign.
MemberFields someone(const QString& number, const QString& name = QStringLiteral("张三")) {
    MemberFields m;
    m.joined = QDate(2026, 3, 15);
    m.number = number;
    m.name = name;
    m.pinyin = QStringLiteral("ZS");
    m.sex = QStringLiteral("男");
    m.phone = QStringLiteral("13800000000");
    m.document = QStringLiteral("身份证");
    m.address = QStringLiteral("北京路1号");
    m.type = QStringLiteral("初级会员");
    m.balanceText = QStringLiteral("0");
    return m;
}

// Inserts one zjk row for member, with the given hf and qf texts and fixed values in the other
// columns. Values are passed as bound parameters.
void insertRental(TestShop& shop, const QString& member, const QString& hf, const QString& qf) {
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs,hf,qf) "
                                          "VALUES (?,'1-1',0.5,'2026-03-01',0,'旧',?,?)"),
                           member, hf, qf));
}

} // namespace

class MemberRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void addStoresEveryField();
    void addRefuses_data();
    void addRefuses();
    void offeredNumberRoundTrip();
    void modifyWritesBalanceAsTypedAndKeepsUnlistedTexts();
    void modifyOfMissingMemberIsNotReportedAsSaved();
    void modifyWithMalformedBalanceChangesNothing();
    void load_data();
    void load();
    void numbersMatchExactly();
    void deleteRefused_data();
    void deleteRefused();
    void deleteAfterLedgerClearing();
};

// The number "  0099 " must be stored trimmed as 0099, and the balance text "12.50" as the number
// 12.5. jsbs starts at 0, and exactly one row must exist.
void MemberRegistryTest::addStoresEveryField() {
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    MemberFields m = someone(QStringLiteral("  0099 "));
    m.balanceText = QStringLiteral("12.50");
    const Outcome<> out = registry.add(m);
    QVERIFY(out.ok());
    QCOMPARE(out.notice(), MemberNotices::added());

    Statement st =
        shop.db().prepare(QStringLiteral("SELECT djrq,hyid,hyxm,xmpy,hyxb,lxhm,yxzj,lxdz,hylx,zfje,jsbs FROM hyk"));
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("2026-03-15"));
    QCOMPARE(st.text(1), QStringLiteral("0099")); // surrounding blanks removed
    QCOMPARE(st.text(2), QStringLiteral("张三"));
    QCOMPARE(st.text(3), QStringLiteral("ZS"));
    QCOMPARE(st.text(4), QStringLiteral("男"));
    QCOMPARE(st.text(5), QStringLiteral("13800000000"));
    QCOMPARE(st.text(6), QStringLiteral("身份证"));
    QCOMPARE(st.text(7), QStringLiteral("北京路1号"));
    QCOMPARE(st.text(8), QStringLiteral("初级会员"));
    QCOMPARE(st.number(9), 12.5);
    QCOMPARE(st.integer(10), 0);
    QVERIFY(!st.next());
}

// A clash with the existing A01 is found regardless of case and surrounding blanks. An empty or
// blank number, or an empty name, gives requiredMissing. A balance that does not parse gives
// addFailed rather than a money notice.
void MemberRegistryTest::addRefuses_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<Notice>("notice");
    QTest::newRow("empty number") << ""
                                  << "张三"
                                  << "0" << MemberNotices::requiredMissing();
    QTest::newRow("number of blanks") << "   "
                                      << "张三"
                                      << "0" << MemberNotices::requiredMissing();
    QTest::newRow("empty name") << "0100"
                                << ""
                                << "0" << MemberNotices::requiredMissing();
    QTest::newRow("number used") << "A01"
                                 << "李四"
                                 << "0" << MemberNotices::numberTaken();
    QTest::newRow("number used, other case") << "a01"
                                             << "李四"
                                             << "0" << MemberNotices::numberTaken();
    QTest::newRow("number used, with blanks") << " A01 "
                                              << "李四"
                                              << "0" << MemberNotices::numberTaken();
    QTest::newRow("empty balance") << "0100"
                                   << "李四"
                                   << "" << MemberNotices::addFailed();
    QTest::newRow("balance of a sign alone") << "0100"
                                             << "李四"
                                             << "-" << MemberNotices::addFailed();
    QTest::newRow("balance with SQL") << "0100"
                                      << "李四"
                                      << "0,0);DELETE FROM hyk;--" << MemberNotices::addFailed();
}

void MemberRegistryTest::addRefuses() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, balance);
    QFETCH(Notice, notice);
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    // A01 is seeded first. After each refused add the table must still hold exactly that one row
    // with its original name, so SQL text in the balance removed nothing.
    QVERIFY(registry.add(someone(QStringLiteral("A01"))).ok());

    MemberFields m = someone(number, name);
    m.balanceText = balance;
    const Outcome<> out = registry.add(m);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), notice);
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk")).toString(), QStringLiteral("张三"));
}

void MemberRegistryTest::offeredNumberRoundTrip() {
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    QCOMPARE(registry.offeredNumber(), QString()); // no default
    QVERIFY(registry.keepOfferedNumber(QStringLiteral("0100")));
    QCOMPARE(registry.offeredNumber(), QStringLiteral("0100"));
    QCOMPARE(shop.ctx().config().read(QStringLiteral("编号"), QStringLiteral("会员编号")), QStringLiteral("0100"));
}

void MemberRegistryTest::modifyWritesBalanceAsTypedAndKeepsUnlistedTexts() {
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    QVERIFY(registry.add(someone(QStringLiteral("0012"))).ok());
    QVERIFY(registry.add(someone(QStringLiteral("0013"), QStringLiteral("王五"))).ok());

    // Every listed field of 0012 is replaced, including the joining date, type, sex and a negative
    // balance text. Values such as 未知 for sex are kept as given.
    MemberFields m = someone(QStringLiteral("0012"), QStringLiteral("赵六"));
    m.joined = QDate(2025, 1, 5);
    m.type = QStringLiteral("普通会员");
    m.sex = QStringLiteral("未知");
    m.balanceText = QStringLiteral("-3.5");
    const Outcome<> out = registry.modify(m);
    QVERIFY(out.ok());
    QCOMPARE(out.notice(), MemberNotices::modified());

    // Outcome converts to bool for the found check, and read returns the stored balance text
    // "-3.5" unchanged.
    const Outcome<MemberFields> back = registry.read(QStringLiteral("0012"));
    QVERIFY(back);
    QCOMPARE(back->name, QStringLiteral("赵六"));
    QCOMPARE(back->joined, QDate(2025, 1, 5));
    QCOMPARE(back->type, QStringLiteral("普通会员"));
    QCOMPARE(back->sex, QStringLiteral("未知"));
    QCOMPARE(back->balanceText, QStringLiteral("-3.5"));
    // The other member is untouched.
    QCOMPARE(registry.read(QStringLiteral("0013"))->name, QStringLiteral("王五"));
}

void MemberRegistryTest::modifyOfMissingMemberIsNotReportedAsSaved() {
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    // Modifying a number that is not stored fails with modifyFailed and inserts nothing, so modify
    // never creates a member.
    const Outcome<> out = registry.modify(someone(QStringLiteral("0404")));
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), MemberNotices::modifyFailed());
    QCOMPARE(shop.count(QStringLiteral("hyk")), 0);
}

void MemberRegistryTest::modifyWithMalformedBalanceChangesNothing() {
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    MemberFields m = someone(QStringLiteral("0012"));
    m.balanceText = QStringLiteral("8");
    QVERIFY(registry.add(m).ok());
    m.name = QStringLiteral("改名");
    // Although balance already holds 8, the unparseable text "." fails the whole modify. The name
    // therefore stays unchanged, and the balance stays 8.
    m.balance = yuan(8);
    m.balanceText = QStringLiteral(".");
    const Outcome<> out = registry.modify(m);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), MemberNotices::modifyFailed());
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk")).toString(), QStringLiteral("张三"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 8.0);
}

// Balances load as text without trailing zeros: a stored 12.50 shows "12.5" and 100.00 shows
// "100". Read as LIKE patterns, "0_00" would match both 0100 and 0200 and "A0%" would match A01,
// so both must count as not found.
void MemberRegistryTest::load_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("balance");
    QTest::newRow("exact number") << "A01" << true << "甲"
                                  << "12.5";
    QTest::newRow("other case finds it") << "a01" << true << "甲"
                                         << "12.5";
    QTest::newRow("whole balance without decimals") << "0100" << true << "乙"
                                                    << "100";
    QTest::newRow("negative balance") << "0200" << true << "丙"
                                      << "-20";
    QTest::newRow("unknown number") << "9999" << false << ""
                                    << "";
    QTest::newRow("pattern matching two is not exactly one") << "0_00" << false << ""
                                                             << "";
    QTest::newRow("a LIKE pattern is no number") << "A0%" << false << ""
                                                 << "";
}

void MemberRegistryTest::load() {
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QFETCH(QString, name);
    QFETCH(QString, balance);
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    MemberFields a = someone(QStringLiteral("A01"), QStringLiteral("甲"));
    a.balanceText = QStringLiteral("12.50");
    MemberFields b = someone(QStringLiteral("0100"), QStringLiteral("乙"));
    b.balanceText = QStringLiteral("100.00");
    MemberFields c = someone(QStringLiteral("0200"), QStringLiteral("丙"));
    c.balanceText = QStringLiteral("-20");
    QVERIFY(registry.add(a).ok() && registry.add(b).ok() && registry.add(c).ok());

    const Outcome<MemberFields> loaded = registry.load(typed);
    QCOMPARE(loaded.ok(), found);
    // A found member carries no notice. A miss carries notFound built from the exact text typed.
    if (found) {
        QVERIFY(!loaded.notice());
        QCOMPARE(loaded->name, name);
        QCOMPARE(loaded->balanceText, balance);
        QCOMPARE(loaded->joined, QDate(2026, 3, 15));
    } else {
        QCOMPARE(loaded.notice(), MemberNotices::notFound(typed));
    }
}

// Numbers are compared whole: _ and % in a number are no wildcards.
void MemberRegistryTest::numbersMatchExactly() {
    // Rows are inserted straight into hyk with zfje = number length × 10 (40, 40 and 30). Read as
    // a pattern, "1_01" would match both 1001 and 1_01.
    TestShop shop;
    for (const char* number : {"1001", "1_01", "100"})
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES (?, ?, ?)"),
                               QString::fromLatin1(number), QStringLiteral("会员") + QString::fromLatin1(number),
                               QString::fromLatin1(number).size() * 10.0));
    MemberRegistry registry(shop.ctx());
    const Outcome<MemberFields> loaded = registry.load(QStringLiteral("1_01"));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded->name, QStringLiteral("会员1_01"));
    QVERIFY(!registry.load(QStringLiteral("10%")).ok());
    QVERIFY(!registry.read(QStringLiteral("10%")).ok());

    // Saving 1_01 unchanged keeps 1001's row as it was.
    QVERIFY(registry.modify(*loaded).ok());
    // 1001 still has its own name after the save, so the write-back matched only 1_01.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid='1001'")).toString(),
             QStringLiteral("会员1001"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid='1_01'")).toString(),
             QStringLiteral("会员1_01"));
}

// Every combination of the hf and qf texts is listed. Each must block deletion, so any zjk row for
// the member prevents removal, settled or not.
void MemberRegistryTest::deleteRefused_data() {
    QTest::addColumn<QString>("rentalMember");
    QTest::addColumn<QString>("hf");
    QTest::addColumn<QString>("qf");
    QTest::newRow("lent, unsettled") << "0012"
                                     << "未还"
                                     << "未清";
    QTest::newRow("returned on credit") << "0012"
                                        << "已还"
                                        << "未清";
    QTest::newRow("settled, not yet cleared") << "0012"
                                              << "已还"
                                              << "已清";
    QTest::newRow("settled without return") << "0012"
                                            << "未还"
                                            << "已清";
}

void MemberRegistryTest::deleteRefused() {
    QFETCH(QString, rentalMember);
    QFETCH(QString, hf);
    QFETCH(QString, qf);
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    QVERIFY(registry.add(someone(QStringLiteral("0012"))).ok());
    insertRental(shop, rentalMember, hf, qf);

    // hasRentals reports the row. remove must then fail with stillHasRentals and leave both tables
    // at one row each.
    QVERIFY(registry.hasRentals(QStringLiteral("0012")));
    const Outcome<> out = registry.remove(QStringLiteral("0012"));
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), MemberNotices::stillHasRentals());
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    QCOMPARE(shop.count(QStringLiteral("zjk")), 1);
}

void MemberRegistryTest::deleteAfterLedgerClearing() {
    TestShop shop;
    MemberRegistry registry(shop.ctx());
    QVERIFY(registry.add(someone(QStringLiteral("0012"))).ok());
    QVERIFY(registry.add(someone(QStringLiteral("0013"))).ok());
    insertRental(shop, QStringLiteral("0012"), QStringLiteral("已还"), QStringLiteral("已清"));
    insertRental(shop, QStringLiteral("0013"), QStringLiteral("未还"), QStringLiteral("未清"));
    // While its settled row is still in zjk, 0012 cannot be removed.
    QVERIFY(!registry.remove(QStringLiteral("0012")).ok());

    // Ledger clearing takes the settled rentals out.
    QVERIFY(shop.db().exec(QStringLiteral("DELETE FROM zjk WHERE qf='已清'")));
    // Once only 0013's unsettled row remains, removing 0012 succeeds with no notice, and 0013 is
    // the one member left.
    const Outcome<> out = registry.remove(QStringLiteral("0012"));
    QVERIFY(out.ok());
    QVERIFY(!out.notice());
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyid FROM hyk")).toString(), QStringLiteral("0013"));
}

QTEST_GUILESS_MAIN(MemberRegistryTest)
#include "tst_memberregistry.moc"
