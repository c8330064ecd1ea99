// Money in whole fen: what a box accepts, how stored numbers round, exact
// sums and the texts amounts are shown in.
#include "common/Money.h"

#include <QTest>

#include <cmath>

// Each data row is one case of parsing, rounding or formatting money in fen.
class MoneyTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void everyTypedFenReadsBackExactly();
    void fromStored_data();
    void fromStored();
    void exactSumsRoundOnce_data();
    void exactSumsRoundOnce();
    void texts_data();
    void texts();
    void arithmeticIsExact();
};

// Needed so Money::Problem can serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Money::Problem)

void MoneyTest::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("negativeAllowed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<Money::Problem>("problem");
    const auto ok = Money::Problem::Empty; // unused when valid

    QTest::newRow("whole") << "50" << false << true << qint64(5000) << ok;
    QTest::newRow("one decimal") << "50.0" << false << true << qint64(5000) << ok;
    QTest::newRow("two decimals") << "2.13" << false << true << qint64(213) << ok;
    QTest::newRow("ten ten") << "10.10" << false << true << qint64(1010) << ok;
    QTest::newRow("trailing point") << "50." << false << true << qint64(5000) << ok;
    QTest::newRow("leading point") << ".5" << false << true << qint64(50) << ok;
    QTest::newRow("blanks around") << " 9.81 " << false << true << qint64(981) << ok;
    QTest::newRow("plus sign") << "+2.50" << false << true << qint64(250) << ok;
    QTest::newRow("leading zeros") << "0007.05" << false << true << qint64(705) << ok;
    // Accepted even where negatives are not, and read as plain zero.
    QTest::newRow("minus zero is zero") << "-0" << false << true << qint64(0) << ok;
    // One million yuan is the highest accepted amount, 100000000 fen; one fen more is rejected as
    // TooLarge below.
    QTest::newRow("the limit") << "1000000" << false << true << qint64(100000000) << ok;
    // A negative amount is valid only when the MayBeNegative sign rule is passed.
    QTest::newRow("negative where owed") << "-3.07" << true << true << qint64(-307) << ok;

    QTest::newRow("empty") << "" << false << false << qint64(0) << Money::Problem::Empty;
    QTest::newRow("blanks") << "   " << false << false << qint64(0) << Money::Problem::Empty;
    // A sign with no digits is NotANumber, not Empty, since the text is not blank.
    QTest::newRow("sign alone") << "-" << true << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("point alone") << "." << false << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("letters") << "abc" << false << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("number then letters") << "12abc" << false << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("SQL") << "1 or 1=1" << false << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("two points") << "1.2.3" << false << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("exponent") << "1e3" << false << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("comma") << "1,5" << false << false << qint64(0) << Money::Problem::NotANumber;
    // Only ASCII digits count; full-width ones are rejected.
    QTest::newRow("full-width digits") << "１２" << false << false << qint64(0) << Money::Problem::NotANumber;
    QTest::newRow("third decimal") << "5.003" << false << false << qint64(0) << Money::Problem::TooManyDecimals;
    // Input is never rounded: a third decimal is refused even when it is half a fen.
    QTest::newRow("half a fen") << "1.005" << false << false << qint64(0) << Money::Problem::TooManyDecimals;
    QTest::newRow("negative rent") << "-25" << false << false << qint64(0) << Money::Problem::Negative;
    QTest::newRow("a fen over the limit") << "1000000.01" << false << false << qint64(0) << Money::Problem::TooLarge;
    // Twenty digits exceed what a qint64 holds, and the result is reported as TooLarge.
    QTest::newRow("absurd") << "99999999999999999999" << false << false << qint64(0) << Money::Problem::TooLarge;
    // The limit applies to the size of the amount, so a large negative fails as TooLarge even
    // where negatives are allowed.
    QTest::newRow("absurd negative") << "-99999999" << true << false << qint64(0) << Money::Problem::TooLarge;
}

void MoneyTest::parse() {
    QFETCH(QString, text);
    QFETCH(bool, negativeAllowed);
    QFETCH(bool, valid);
    QFETCH(qint64, fen);
    QFETCH(Money::Problem, problem);
    const Money::Parsed parsed =
        Money::parse(text, negativeAllowed ? Money::Sign::MayBeNegative : Money::Sign::NonNegative);
    // bool(parsed) is true only for valid text, and value is read only in that case.
    QCOMPARE(bool(parsed), valid);
    if (valid)
        QCOMPARE(parsed.value->fen(), fen);
    else
        QCOMPARE(parsed.problem, problem);
}

// Every amount from 0.01 to 1000.00 typed, stored and read back is the same
// number of fen, and its two-decimal text is the text typed.
void MoneyTest::everyTypedFenReadsBackExactly() {
    // 0.01 to 1000.00 yuan in fen, one fen at a time.
    for (qint64 fen = 1; fen <= 100000; ++fen) {
        // Yuan, a point, then the fen part padded to two digits: 705 fen gives "7.05".
        const QString typed = QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QChar(u'0'));
        const Money::Parsed parsed = Money::parse(typed);
        QVERIFY2(parsed && parsed.value->fen() == fen, qPrintable(typed));
        // What toStored gives must come back through fromStored as the same number of fen.
        QCOMPARE(Money::fromStored(parsed.value->toStored()).fen(), fen);
        QCOMPARE(parsed.value->twoDecimals(), typed);
    }
}

void MoneyTest::fromStored_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<qint64>("fen");
    // The leftover of the float sum is a tiny negative number, not zero, yet it must read as 0
    // fen.
    QTest::newRow("leftover of a float sum is zero") << (10.1 + 20.2 - 30.3) << qint64(0);
    // The double nearest 1.005 lies just below it, yet the amount is read as the typed half fen,
    // 101.
    QTest::newRow("half fen as typed rounds up") << 1.005 << qint64(101);
    QTest::newRow("negative half fen away from zero") << -2.345 << qint64(-235);
    QTest::newRow("below half a fen") << 0.004 << qint64(0);
    // A tiny negative rounds to plain zero.
    QTest::newRow("minus below half a fen is zero") << -0.001 << qint64(0);
    QTest::newRow("exact stays") << 59.8 << qint64(5980);
    // A float widened to double is not exactly 9.81, but must still read as 981 fen.
    QTest::newRow("float running charge") << double(9.81F) << qint64(981);
    QTest::newRow("large balance") << 123456.78 << qint64(12345678);
    // NaN reads as zero fen.
    QTest::newRow("not a number") << std::nan("") << qint64(0);
}

void MoneyTest::fromStored() {
    QFETCH(double, stored);
    QFETCH(qint64, fen);
    QCOMPARE(Money::fromStored(stored).fen(), fen);
}

void MoneyTest::exactSumsRoundOnce_data() {
    // Ten-thousandths of a yuan, a hundredth of a fen, so a sum is rounded only once when turned
    // into fen.
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<qint64>("fen");
    // 3 × 0.125 + 30 × 0.3333 is 10.374: 10.37, where rounding each first gave 10.29.
    QTest::newRow("fractions of a fen") << qint64(3 * 1250 + 30 * 3333) << qint64(1037);
    // 50 ten-thousandths are half a fen and round up to 1.
    QTest::newRow("half up") << qint64(50) << qint64(1);
    QTest::newRow("just below half") << qint64(49) << qint64(0);
    // -150 is minus one and a half fen and rounds away from zero to -2.
    QTest::newRow("negative half away from zero") << qint64(-150) << qint64(-2);
    QTest::newRow("whole fen") << qint64(123400) << qint64(1234);
}

void MoneyTest::exactSumsRoundOnce() {
    QFETCH(qint64, tenThousandths);
    QFETCH(qint64, fen);
    QCOMPARE(Money::fromTenThousandths(tenThousandths).fen(), fen);
}

void MoneyTest::texts_data() {
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("two");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("thousands");
    // plain drops trailing zeros and a bare point, so 50 fen gives "0.5" and 10000 gives "100".
    QTest::newRow("zero") << qint64(0) << "0.00" << "0" << "0.00";
    QTest::newRow("one fen") << qint64(1) << "0.01" << "0.01" << "0.01";
    QTest::newRow("half yuan") << qint64(50) << "0.50" << "0.5" << "0.50";
    QTest::newRow("whole") << qint64(10000) << "100.00" << "100" << "100.00";
    QTest::newRow("minus") << qint64(-307) << "-3.07" << "-3.07" << "-3.07";
    QTest::newRow("minus fen") << qint64(-1) << "-0.01" << "-0.01" << "-0.01";
    // withThousands puts a comma every three digits of the yuan part only.
    QTest::newRow("thousands") << qint64(123456780) << "1234567.80" << "1234567.8" << "1,234,567.80";
    QTest::newRow("negative thousands") << qint64(-100000) << "-1000.00" << "-1000" << "-1,000.00";
}

void MoneyTest::texts() {
    QFETCH(qint64, fen);
    QFETCH(QString, two);
    QFETCH(QString, plain);
    QFETCH(QString, thousands);
    const Money m = Money::fromFen(fen);
    QCOMPARE(m.twoDecimals(), two);
    QCOMPARE(m.plain(), plain);
    QCOMPARE(m.withThousands(), thousands);
}

void MoneyTest::arithmeticIsExact() {
    // 200 books at 9.81 are 1962.00, not the float sum's 1962.01.
    Money sum;
    for (int i = 0; i < 200; ++i)
        sum += Money::fromStored(9.81);
    QCOMPARE(sum.fen(), qint64(196200));
    // Multiplying by a count must equal the repeated sum.
    QCOMPARE(Money::fromStored(9.81) * 200, sum);
    QCOMPARE((Money::fromFen(1010) - Money::fromFen(1010)).isZero(), true);
    QVERIFY(Money::fromFen(213) >= Money::fromFen(213));
    QVERIFY(Money::fromFen(212) < Money::fromFen(213));
}

// Runs with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(MoneyTest)
#include "tst_money.moc"
