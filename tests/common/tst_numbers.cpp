/*
 * Checks that Numbers::general writes a double as decimal text with no exponent and without float
 * noise in ordinary sums, and where the tolerance of nearlyEqual and clearlyLess lies.
 */
#include "common/Numbers.h"

#include <QTest>

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void generalDouble_data();
    void generalDouble();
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
    // The float leftover is printed in full, not rounded to zero as Money does.
    QTest::newRow("leftover of 10.1+20.2-30.3") << (10.1 + 20.2 - 30.3) << "-0.0000000000000035527136788005";
    QTest::newRow("large, no exponent") << 1e16 << "10000000000000000";
    QTest::newRow("million and cents") << 1234567.89 << "1234567.89";
}

void TestNumbers::generalDouble() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Numbers::general(value), text);
}

void TestNumbers::tolerance() {
    // A difference of 5e-8 counts as equal and 5e-7 does not, so the tolerance lies between them.
    QVERIFY(Numbers::nearlyEqual(1.0, 1.0 + 5e-8));
    QVERIFY(!Numbers::nearlyEqual(1.0, 1.0 + 5e-7));
    QVERIFY(Numbers::clearlyLess(0.9, 1.0));
    // A difference within the tolerance is not clearly less.
    QVERIFY(!Numbers::clearlyLess(1.0 - 5e-8, 1.0));
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
