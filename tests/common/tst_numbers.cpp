#include "common/Numbers.h"

#include <QTest>

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void generalDouble_data();
    void generalDouble();
    void generalFloat_data();
    void generalFloat();
    void fen_data();
    void fen();
    void twoDecimalsAndThousands_data();
    void twoDecimalsAndThousands();
    void tolerance();
};

void TestNumbers::generalDouble_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 100.0 << "100";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("negative") << -20.0 << "-20";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("tenths summed") << 0.1 + 0.2 << "0.3";
    QTest::newRow("seven tenths times ten") << 0.7 * 10 << "7";
    QTest::newRow("tiny, no exponent") << 0.000001 << "0.000001";
    QTest::newRow("leftover of 10.1+20.2-30.3") << (10.1 + 20.2 - 30.3) << "-0.0000000000000035527136788005";
    QTest::newRow("large, no exponent") << 1e16 << "10000000000000000";
    QTest::newRow("million and cents") << 1234567.89 << "1234567.89";
}

void TestNumbers::generalDouble() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Numbers::general(value), text);
}

void TestNumbers::generalFloat_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("tenth") << 0.1F << "0.1";
    QTest::newRow("sum of tenths") << (0.1F + 0.2F) << "0.3";
    QTest::newRow("whole") << 42.0F << "42";
    QTest::newRow("running charge") << 1.6F * 3 << "4.8";
    QTest::newRow("small, no exponent") << 0.00001F << "0.00001";
    QTest::newRow("large, no exponent") << 3e10F << "30000000000";
}

void TestNumbers::generalFloat() {
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(Numbers::general(value), text);
}

void TestNumbers::fen_data() {
    QTest::addColumn<double>("yuan");
    QTest::addColumn<double>("fen");
    QTest::newRow("leftover becomes zero") << (10.1 + 20.2 - 30.3) << 0.0;
    QTest::newRow("typed half fen rounds up") << 1.005 << 1.01;
    QTest::newRow("negative half fen away from zero") << -2.345 << -2.35;
    QTest::newRow("below half a fen") << 0.004 << 0.0;
    QTest::newRow("exact stays") << 59.8 << 59.8;
}

void TestNumbers::fen() {
    QFETCH(double, yuan);
    QFETCH(double, fen);
    QCOMPARE(Numbers::toFen(yuan), fen);
    QVERIFY(!std::signbit(Numbers::toFen(-0.001)));
}

void TestNumbers::twoDecimalsAndThousands_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("two");
    QTest::addColumn<QString>("thousands");
    QTest::newRow("zero") << 0.0 << "0.00" << "0.00";
    QTest::newRow("leftover") << (10.1 + 20.2 - 30.3) << "0.00" << "0.00";
    QTest::newRow("hundreds") << 999.5 << "999.50" << "999.50";
    QTest::newRow("thousands") << 1234.5 << "1234.50" << "1,234.50";
    QTest::newRow("millions") << 1234567.8 << "1234567.80" << "1,234,567.80";
    QTest::newRow("negative") << -1234567.8 << "-1234567.80" << "-1,234,567.80";
}

void TestNumbers::twoDecimalsAndThousands() {
    QFETCH(double, value);
    QFETCH(QString, two);
    QFETCH(QString, thousands);
    QCOMPARE(Numbers::twoDecimals(value), two);
    QCOMPARE(Numbers::withThousands(value), thousands);
}

void TestNumbers::tolerance() {
    QVERIFY(Numbers::nearlyEqual(1.0, 1.0 + 5e-8));
    QVERIFY(!Numbers::nearlyEqual(1.0, 1.0 + 5e-7));
    QVERIFY(Numbers::clearlyLess(0.9, 1.0));
    QVERIFY(!Numbers::clearlyLess(1.0 - 5e-8, 1.0));
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
