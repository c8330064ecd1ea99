// The terms note under the member type and the advance of the offered member number.
#include "TestShop.h"

#include "common/Numbers.h"
#include "members/MemberRegistry.h"
#include "members/TermsNote.h"

#include <QTest>

class MemberRulesTest : public QObject {
    Q_OBJECT

private slots:
    void termsNote_data();
    void termsNote();
    void termsNoteReadsTheFileEveryTime();
    void advancedNumber_data();
    void advancedNumber();
};

// Each row writes only the settings it names and then expects the exact note. With no settings
// written, the first four rows fix the defaults: junior pays a 5.00 deposit, middle has neither,
// senior has 0.8 shown as 8, and VIP rents at 0.5.
void MemberRulesTest::termsNote_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("discount"); // null: key absent
    QTest::addColumn<QString>("deposit");  // null: key absent
    QTest::addColumn<QString>("expected");

    // A null QString makes termsNote skip the write, so the default stays in force. The empty ""
    // in the VIP row is not null, so it is written.
    const QString absent;
    QTest::newRow("junior, defaults") << "初级会员" << absent << absent << "注：初级会员不打折，每本书需交押金5.00元";
    QTest::newRow("middle, defaults") << "中级会员" << absent << absent << "注：中级会员不打折，不需交押金";
    QTest::newRow("senior, defaults: 0.8 is 8") << "高级会员" << absent << absent << "注：高级会员打8折，不需交押金";
    QTest::newRow("vip, default rent verbatim")
        << "VIP会员" << absent << absent << "注：VIP会员不管租什么书租金统一为0.5元";
    // For VIP the 打折 value is the flat rent and is copied as typed, so 1.00 stays 1.00. The
    // deposit 3 written here does not appear in the note.
    QTest::newRow("vip, configured rent verbatim") << "VIP会员"
                                                   << "1.00"
                                                   << "3"
                                                   << "注：VIP会员不管租什么书租金统一为1.00元";
    QTest::newRow("vip, empty rent kept empty") << "VIP会员"
                                                << "" << absent << "注：VIP会员不管租什么书租金统一为元";
    // The rate is shown times ten. In doubles 0.7 × 10 is 7.000000000000001, and the note must
    // still read 7.
    QTest::newRow("rate 0.7 reads 7, not 7.000000000000001") << "中级会员"
                                                             << "0.7" << absent << "注：中级会员打7折，不需交押金";
    QTest::newRow("rate 0.85 reads 8.5") << "初级会员"
                                         << "0.85"
                                         << "3"
                                         << "注：初级会员打8.5折，每本书需交押金3元";
    QTest::newRow("rate 0.95 reads 9.5") << "高级会员"
                                         << "0.95"
                                         << "0.00"
                                         << "注：高级会员打9.5折，不需交押金";
    QTest::newRow("rate 1.0 is no discount") << "高级会员"
                                             << "1.0" << absent << "注：高级会员不打折，不需交押金";
    // A rate above 1 is not refused: 1.2 reads as 12, while exactly 1.0 reads as no discount.
    QTest::newRow("rate 1.2 is shown as 12") << "初级会员"
                                             << "1.2" << absent << "注：初级会员打12折，每本书需交押金5.00元";
    // The deposit text is shown as stored, so 2.50 keeps its trailing zero. A value of 0 or 0.00,
    // or one that does not parse as a number, means no deposit.
    QTest::newRow("deposit text kept as stored") << "中级会员" << absent << "2.50"
                                                 << "注：中级会员不打折，每本书需交押金2.50元";
    QTest::newRow("deposit 0 needs none") << "初级会员" << absent << "0"
                                          << "注：初级会员不打折，不需交押金";
    QTest::newRow("deposit non-numeric counts as 0") << "初级会员" << absent << "abc"
                                                     << "注：初级会员不打折，不需交押金";
    // Only the four listed types get a note. Any other type, or no type, yields an empty string.
    QTest::newRow("unlisted type: no note") << "普通会员" << absent << absent << "";
    QTest::newRow("no type chosen: no note") << "" << absent << absent << "";
}

void MemberRulesTest::termsNote() {
    QFETCH(QString, type);
    QFETCH(QString, discount);
    QFETCH(QString, deposit);
    QFETCH(QString, expected);
    TestShop shop;
    Config& config = shop.ctx().config();
    // Writing only non-null values lets a row tell a missing setting from an empty one.
    if (!discount.isNull())
        QVERIFY(config.write(QStringLiteral("打折"), type, discount));
    if (!deposit.isNull())
        QVERIFY(config.write(QStringLiteral("押金"), type, deposit));
    QCOMPARE(TermsNote::forType(config, type), expected);
}

// The same Config is written between the two calls, so forType must read the settings each time
// instead of keeping its first result.
void MemberRulesTest::termsNoteReadsTheFileEveryTime() {
    TestShop shop;
    Config& config = shop.ctx().config();
    QCOMPARE(TermsNote::forType(config, QStringLiteral("高级会员")), QStringLiteral("注：高级会员打8折，不需交押金"));
    QVERIFY(config.write(QStringLiteral("打折"), QStringLiteral("高级会员"), QStringLiteral("0.6")));
    QVERIFY(config.write(QStringLiteral("押金"), QStringLiteral("高级会员"), QStringLiteral("10")));
    QCOMPARE(TermsNote::forType(config, QStringLiteral("高级会员")),
             QStringLiteral("注：高级会员打6折，每本书需交押金10元"));
}

// Only a string made wholly of digits with a nonzero value advances, padded back to its own width:
// 0099 gives 0100, and 99 wraps to 00. A letter, sign, point or exponent, a zero value, or an
// empty string is offered unchanged.
void MemberRulesTest::advancedNumber_data() {
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("offered");
    QTest::newRow("leading zeros kept: 0099") << "0099"
                                              << "0100";
    QTest::newRow("0001") << "0001"
                          << "0002";
    QTest::newRow("plain 1") << "1"
                             << "2";
    QTest::newRow("099 to 100, width kept") << "099"
                                            << "100";
    QTest::newRow("width kept when digits overflow: 99") << "99"
                                                         << "00";
    QTest::newRow("letters first have value 0: A01 stays") << "A01"
                                                           << "A01";
    QTest::newRow("value zero stays: 0000") << "0000"
                                            << "0000";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("digits then letters stay: 12AB") << "12AB"
                                                    << "12AB";
    QTest::newRow("exponent form stays: 2E3") << "2E3"
                                              << "2E3";
    QTest::newRow("a point stays: 1.5") << "1.5"
                                        << "1.5";
    // Ten digits, the length limit of the number box, still advance and keep the leading zero.
    QTest::newRow("ten digits") << "0123456789"
                                << "0123456790";
    QTest::newRow("a sign stays: -5") << "-5"
                                      << "-5";
}

void MemberRulesTest::advancedNumber() {
    QFETCH(QString, used);
    QFETCH(QString, offered);
    QCOMPARE(MemberRegistry::advancedNumber(used), offered);
}

QTEST_GUILESS_MAIN(MemberRulesTest)
#include "tst_memberrules.moc"
