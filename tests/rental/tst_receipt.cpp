// Receipt text for renting and for settling in every payment mode, built from
// what the real desk wrote and the member as loaded afterwards.
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "rental/Receipt.h"
#include "rental/RentalDesk.h"

#include <QTest>

namespace {

// The shop's fixed clock for this file; the date line of heading() is this moment formatted, and
// the rentals of stockShop are dated against it.
const QDateTime kNow(QDate(2026, 3, 15), QTime(16, 5, 9));

// A member with a book out since five days and a debt left on credit.
void stockShop(TestShop& shop) {
    // Three books on the shelf ('在库') with the same rent of 0.5 and the same long-past stocking
    // date, so each counts as old.
    for (const auto& [number, title] : {std::pair{"1-1", "射雕英雄传"}, {"1-2", "天龙八部"}, {"1-3", "鹿鼎记"}})
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid,sm,rkrq,lx,zj,dj,cjh) "
                                              "VALUES (?,?,'2025-01-01','武侠类',0.5,20,'在库')"),
                               QString::fromUtf8(number), QString::fromUtf8(title)));
    // A junior member with a balance of 50; renting leaves it untouched, so every renting receipt
    // shows 50.00.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,hylx,zfje,djrq) "
                                          "VALUES ('A001','张三','初级会员',50,'2026-01-01')")));
    // An open rental of 1-1 at 0.5 with a deposit of 10, dated five days before kNow: settling it
    // costs 5 × 0.50 = 2.50 and refunds the 10.00.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs,hf,qf) "
                                          "VALUES ('A001','1-1',0.5,'2026-03-10',10,'旧','未还','未清')")));
    // Raw inserts do not mark the book, so 1-1 is set to '出借' by hand to match its open rental.
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE tsk SET cjh='出借' WHERE tsid='1-1'")));
    // A returned but unpaid rental of 1-3 with 4 stored days and a stored charge of 2: the 2.00
    // every receipt shows as 尚欠租金 until that debt is paid.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs,hf,qf,zjts,hjzj,hsrq) "
                                          "VALUES ('A001','1-3',0.5,'2026-03-01',0,'旧','已还','未清',4,2,"
                                          "'2026-03-05')")));
}

// The six lines every receipt starts with: shop name, the given title, the kNow timestamp,
// operator, member number and name, and the rule line.
QStringList heading(const QString& title) {
    return {QStringLiteral("墨禾书店"),
            title,
            QStringLiteral("日期：2026-03-15 16:05:09"),
            QStringLiteral("操作员：店员小李"),
            QStringLiteral("会员：A001 张三"),
            QStringLiteral("========================")};
}

} // namespace

// Builds receipts from real desk operations on a shop stocked by stockShop and compares every
// line.
class ReceiptTest : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void settings_data();
    void settings();
};

// Each row runs one action on the same stocked shop and lists the whole expected receipt.
void ReceiptTest::lines_data() {
    QTest::addColumn<QString>("action"); // rent, or the payment of a settling
    QTest::addColumn<QString>("ticked"); // the book whose rental is settled
    // The complete receipt, heading included, line by line.
    QTest::addColumn<QStringList>("expected");
    // The separator between the book lines and the money lines.
    const QString rule = QStringLiteral("========================");
    // The line for 1-1 when it is settled: five days at 0.50, 2.50.
    const QString returning = QStringLiteral("日租金：0.50元 天数：5 租金：2.50元");

    // Renting 1-2 at 0.8 with a deposit of 15: the typed amounts come out with two decimals, the
    // balance stays 50.00 and the old 2.00 debt is still owed.
    QTest::newRow("renting") << "rent"
                             << ""
                             << heading(QStringLiteral("租书凭条")) +
                                    QStringList{"1-2 天龙八部",        "日租金：0.80元",    rule,
                                                "收取押金：15.00元",   "帐户余额：50.00元", "尚欠租金：2.00元",
                                                "谢谢惠顾，欢迎再来！"};
    // One visit, two books: both on the receipt, their deposits added.
    QTest::newRow("renting two books")
        << "rent two"
        << ""
        << heading(QStringLiteral("租书凭条")) +
               QStringList{"1-2 天龙八部",      "日租金：0.80元",    "1-3 鹿鼎记",       "日租金：0.50元",      rule,
                           "收取押金：17.13元", "帐户余额：50.00元", "尚欠租金：2.00元", "谢谢惠顾，欢迎再来！"};
    // Cash pays the 2.50 and refunds the 10.00 deposit; the balance stays 50.00 and only the older
    // debt of 2.00 remains.
    QTest::newRow("returning in cash") << "cash"
                                       << "1-1"
                                       << heading(QStringLiteral("还书结帐凭条")) +
                                              QStringList{
                                                  "1-1 射雕英雄传",      returning,           rule,
                                                  "退还押金：10.00元",   "租金合计：2.50元",  "付款方式：现金支付",
                                                  "已付租金：2.50元",    "帐户余额：50.00元", "尚欠租金：2.00元",
                                                  "谢谢惠顾，欢迎再来！"};
    // From the account the 2.50 comes off the balance: 50.00 − 2.50 = 47.50.
    QTest::newRow("returning from the account")
        << "account"
        << "1-1"
        << heading(QStringLiteral("还书结帐凭条")) +
               QStringList{"1-1 射雕英雄传",      returning,           rule,
                           "退还押金：10.00元",   "租金合计：2.50元",  "付款方式：帐户上扣",
                           "已付租金：2.50元",    "帐户余额：47.50元", "尚欠租金：2.00元",
                           "谢谢惠顾，欢迎再来！"};
    // On credit nothing is paid: the 2.50 joins the debt, 2.00 + 2.50 = 4.50, and the balance
    // stays 50.00.
    QTest::newRow("returning on credit") << "credit"
                                         << "1-1"
                                         << heading(QStringLiteral("还书结帐凭条")) +
                                                QStringList{
                                                    "1-1 射雕英雄传",      returning,           rule,
                                                    "退还押金：10.00元",   "租金合计：2.50元",  "付款方式：欠着先",
                                                    "已付租金：0.00元",    "帐户余额：50.00元", "尚欠租金：4.50元",
                                                    "谢谢惠顾，欢迎再来！"};
    // Ticking the returned 1-3 pays its stored 4 days and 2.00 instead of a running charge; its
    // stored deposit is 0, and afterwards nothing is owed.
    QTest::newRow("paying the debt in cash")
        << "cash"
        << "1-3"
        << heading(QStringLiteral("还书结帐凭条")) + QStringList{"1-3 鹿鼎记",
                                                                 "日租金：0.50元 天数：4 租金：2.00元",
                                                                 rule,
                                                                 "退还押金：0.00元",
                                                                 "租金合计：2.00元",
                                                                 "付款方式：现金支付",
                                                                 "已付租金：2.00元",
                                                                 "帐户余额：50.00元",
                                                                 "尚欠租金：0.00元",
                                                                 "谢谢惠顾，欢迎再来！"};
}

// Runs the row's action through RentalDesk, then builds the receipt the way the counter would and
// compares its lines with the expected ones.
void ReceiptTest::lines() {
    QFETCH(QString, action);
    QFETCH(QString, ticked);
    QFETCH(QStringList, expected);
    // The shop's clock is set to kNow, which the heading's date line expects and which fixes the
    // day counts.
    TestShop shop(kNow);
    stockShop(shop);
    // The operator name must be set before the header below takes it.
    shop.ctx().setOperatorName(QStringLiteral("店员小李"));
    RentalDesk desk(shop.ctx());
    // The header is built once from the shop name in the config, kNow and the operator, and serves
    // both the renting and the settling receipts.
    const Receipt::Header header{Receipts::shopName(shop.ctx().config()), kNow, shop.ctx().operatorName()};

    Receipt receipt;
    // Both "rent" and "rent two" start with "rent"; every other action names a payment mode.
    if (action.startsWith(QStringLiteral("rent"))) {
        QList<qint64> ids;
        // A rent request carries the member number, book number, stocked date, daily rent text and
        // deposit text as typed at the counter.
        const Outcome<qint64> id = desk.rent({QStringLiteral("A001"), QStringLiteral("1-2"), QDate(2025, 1, 1),
                                              QStringLiteral("0.8"), QStringLiteral("15")});
        QVERIFY2(id, qPrintable(id.diagnostic()));
        ids << *id;
        // The second rental makes the deposits add up: 15.00 + 2.13 = 17.13.
        if (action == QStringLiteral("rent two")) {
            const Outcome<qint64> second = desk.rent({QStringLiteral("A001"), QStringLiteral("1-3"), QDate(2025, 1, 1),
                                                      QStringLiteral("0.50"), QStringLiteral("2.13")});
            QVERIFY2(second, qPrintable(second.diagnostic()));
            ids << *second;
        }
        // The member is reloaded after renting, so balance and debt on the receipt are what the
        // database now holds.
        const Outcome<LoadedMember> after = desk.loadMember(QStringLiteral("A001"));
        QVERIFY(after);
        receipt = Receipt::forRental(header, *after, ids);
    } else {
        // The member as loaded supplies the list of rentals that settle is given and works on.
        const Outcome<LoadedMember> before = desk.loadMember(QStringLiteral("A001"));
        QVERIFY(before);
        QSet<qint64> ticks;
        // The ticks are the ids of the rows for the row's book number.
        for (const RentalRow& row : before->rentals)
            if (row.book == ticked)
                ticks.insert(row.id);
        // Exactly one row must match, or the receipt would cover more or less than one book.
        QCOMPARE(ticks.size(), 1);
        // Any action other than cash or account is settled on credit.
        const PaymentMode mode = action == "cash"      ? PaymentMode::Cash
                                 : action == "account" ? PaymentMode::Account
                                                       : PaymentMode::Credit;
        // A settle request carries the member number, the listed rentals, the ticked ids and the
        // payment mode.
        const Outcome<Settlement> settled = desk.settle({QStringLiteral("A001"), before->rentals, ticks, mode});
        QVERIFY2(settled, qPrintable(settled.diagnostic()));
        // The balance of 50 covers the 2.50, so the account row is never asked to top up.
        QVERIFY(!settled->topUpNeeded);
        // Read again after settling; the comparison below builds a second receipt from this fresh
        // read.
        const Outcome<LoadedMember> after = desk.loadMember(QStringLiteral("A001"));
        QVERIFY(after);
        // The receipt the desk hands back is the one made from the member read afresh.
        QCOMPARE(Receipt::forSettlement(header, before->rentals, ticks, mode, *after).lines(), expected);
        // The receipt the settlement itself returns is then compared with the same lines.
        receipt = settled->receipt;
    }
    // Checked for every row, renting or settling.
    QCOMPARE(receipt.lines(), expected);
}

// An empty text in the first three columns means the key is not written; the last three are what
// the reads must give.
void ReceiptTest::settings_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("autoPrint");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("expectedPaper");
    QTest::addColumn<bool>("expectedAuto");
    QTest::addColumn<bool>("expectedPdf");
    // With no keys: 80 mm roll, no automatic printing, output to the printer.
    QTest::newRow("absent: 80 mm, by hand, printer") << ""
                                                     << ""
                                                     << "" << int(Receipts::Paper::Roll80) << false << false;
    // "58" selects the 58 mm roll, "1" turns automatic printing on and "PDF" sends receipts to a
    // file.
    QTest::newRow("58 mm, automatic, PDF") << "58"
                                           << "1"
                                           << "PDF" << int(Receipts::Paper::Roll58) << true << true;
    // Paper and output names match in any case: "a5" and "pdf" are accepted; "0" keeps printing by
    // hand.
    QTest::newRow("a5 in small letters") << "a5"
                                         << "0"
                                         << "pdf" << int(Receipts::Paper::A5) << false << true;
    // Values that match nothing fall back to the defaults: "76" gives the 80 mm roll, "yes" is not
    // "1" and "打印机" is not PDF.
    QTest::newRow("unknown paper and mode") << "76"
                                            << "yes"
                                            << "打印机" << int(Receipts::Paper::Roll80) << false << false;
}

// Writes only the keys the row gives, then reads each receipt setting back through Receipts.
void ReceiptTest::settings() {
    QFETCH(QString, paper);
    QFETCH(QString, autoPrint);
    QFETCH(QString, output);
    QFETCH(int, expectedPaper);
    QFETCH(bool, expectedAuto);
    QFETCH(bool, expectedPdf);
    // A TestShop without a clock; only its config is used here.
    TestShop shop;
    // A reference, so the writes below go to the config the Receipts reads use.
    Config& config = shop.ctx().config();
    // Empty columns leave their key absent, so the defaults are what gets read.
    if (!paper.isEmpty())
        QVERIFY(config.write(ConfigKeys::ReceiptPaper, paper));
    if (!autoPrint.isEmpty())
        QVERIFY(config.write(ConfigKeys::ReceiptAutoPrint, autoPrint));
    if (!output.isEmpty())
        QVERIFY(config.write(ConfigKeys::ReceiptOutput, output));
    // Enums are compared as int because the data column holds an int.
    QCOMPARE(int(Receipts::paper(config)), expectedPaper);
    QCOMPARE(Receipts::autoPrint(config), expectedAuto);
    // Only the PDF case is checked; every other output counts as not PDF.
    QCOMPARE(Receipts::output(config) == Receipts::Output::PdfFile, expectedPdf);
}

// Builds a GUI-less main that runs every private slot of ReceiptTest.
QTEST_GUILESS_MAIN(ReceiptTest)
#include "tst_receipt.moc"
