// Receipts at the rental counter: the worked settling written as PDF and read
// back with pdftotext, printing after each rental when switched on, and Ctrl+P
// for the last receipt.
#include "TestShop.h"
#include "WindowDriving.h"

#include "common/ConfigKeys.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "rental/Receipt.h"
#include "rental/RentalNotices.h"
#include "rental/ui/ReceiptPrinter.h"
#include "rental/ui/RentalWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

using WindowDriving::child;

namespace {

// This time is the shop clock for every test, and the expected receipt's date line shows exactly
// this time.
const QDateTime kMorning(QDate(2026, 3, 15), QTime(9, 0, 12));

// The shop of the worked settling: two books rented on 12 and 13 March at
// 0.5 and 0.8 a day with 5 yuan deposit each, a junior member with 10 yuan.
void stockShop(TestShop& shop) {
    // Books 1-1 and 1-2 are stored at their daily rents, in stock, before the rentals below mark
    // them as out.
    for (const auto& [number, title, rent] : {std::tuple{"1-1", "天龙八部", 0.5}, {"1-2", "射雕英雄传", 0.8}})
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid,sm,rkrq,lx,zj,dj,cjh) "
                                              "VALUES (?,?,'2026-01-01','武侠类',?,20,'在库')"),
                               QString::fromUtf8(number), QString::fromUtf8(title), rent));
    // A001's balance of 10 is what the account payment in the settling test draws from.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,hylx,zfje,djrq) "
                                          "VALUES ('A001','张三','初级会员',10,'2026-01-01')")));
    // Book 1-3 stays in stock, so the renting test has a book to rent.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid,sm,rkrq,lx,zj,dj,cjh) "
                                          "VALUES ('1-3','鹿鼎记','2026-01-01','武侠类',0.5,20,'在库')")));
    // Each rental row and the update that follows mark one book as rented by A001 on its day.
    for (const auto& [book, day, rent] : {std::tuple{"1-1", 12, 0.5}, {"1-2", 13, 0.8}}) {
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs) VALUES "
                                              "('A001',?,?,?,5,'旧')"),
                               QString::fromUtf8(book), rent, QDate(2026, 3, day)));
        QVERIFY(shop.db().exec(QStringLiteral("UPDATE tsk SET cjh='出借' WHERE tsid=?"), QString::fromUtf8(book)));
    }
}

// The key clicks that follow, such as Ctrl+P, need the window to be the active one, so this waits
// until it is.
void show(QWidget* w) {
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Builds the same style option the view uses, limited to column 0 with a check indicator and
// decoration, and asks the style where it draws the check box. A click on the rest of the row
// would only select it.
void clickTick(QTreeWidget* l, int row) {
    QStyleOptionViewItem opt;
    opt.initFrom(l->viewport());
    opt.rect = l->visualItemRect(l->topLevelItem(row));
    opt.rect.setWidth(l->columnWidth(0));
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    opt.decorationSize = l->iconSize();
    const QRect box = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, l);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, box.center());
}

// The text of a PDF as pdftotext reads it, one entry per non-empty line.
QStringList pdfLines(const QString& file) {
    QProcess p;
    // With -enc UTF-8 the Chinese text is kept, and with - as the output name the text goes to
    // standard output, where this function reads it.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    // No limit of its own: however slow the machine, the test program's time limit bounds it.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError())};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // pdftotext ends each page with a form feed, so removing it keeps a page break from adding
        // an entry of its own.
        const QString kept = line.trimmed().remove(QLatin1Char('\f'));
        // Blank lines are dropped, so only the text of the receipt is compared and not its
        // spacing.
        if (!kept.isEmpty())
            lines.append(kept);
    }
    return lines;
}

// A picture of the first page for a person to look at, when pictures are asked for.
void savePicture(const QString& pdf, const QString& name) {
    // Nothing is written unless SHOP_SHOTS_DIR is set, so a normal run needs no pdftoppm.
    const QString dir = qEnvironmentVariable("SHOP_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QProcess p;
    // pdftoppm draws only the first page at 150 dpi and writes one PNG named after the given name
    // in that folder.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                         QStringLiteral("-singlefile"), pdf, QDir(dir).filePath(name)});
    QVERIFY(p.waitForFinished(-1));
    QCOMPARE(p.exitCode(), 0);
}

// The settling worked through: 1-1 is 0.50 for 3 days, giving 1.50, and 1-2 is 0.80 for 2 days,
// giving 1.60. The total is 3.10, both deposits of 5 make 10.00 returned, and the account pays
// 3.10 out of 10, leaving 6.90 with nothing owed. This text is expected on all three paper sizes.
const QStringList kSettledLines{
    QStringLiteral("墨禾书店"),
    QStringLiteral("还书结帐凭条"),
    QStringLiteral("日期：2026-03-15 09:00:12"),
    QStringLiteral("操作员：书店老板"),
    QStringLiteral("会员：A001 张三"),
    QStringLiteral("========================"),
    QStringLiteral("1-1 天龙八部"),
    QStringLiteral("日租金：0.50元 天数：3 租金：1.50元"),
    QStringLiteral("1-2 射雕英雄传"),
    QStringLiteral("日租金：0.80元 天数：2 租金：1.60元"),
    QStringLiteral("========================"),
    QStringLiteral("退还押金：10.00元"),
    QStringLiteral("租金合计：3.10元"),
    QStringLiteral("付款方式：帐户上扣"),
    QStringLiteral("已付租金：3.10元"),
    QStringLiteral("帐户余额：6.90元"),
    QStringLiteral("尚欠租金：0.00元"),
    QStringLiteral("谢谢惠顾，欢迎再来！"),
};

} // namespace

class ReceiptsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // In scripted mode notices are collected for shownNotices, and file dialogs take their
        // answers from queueNames.
        Messages::setScripted(true);
        FileDialogs::setScripted(true);
    }
    void init() {
        Messages::clear();
        FileDialogs::clear();
    }
    // Every rental window left open is deleted so it does not outlive the TestShop it used. The
    // pointers are gathered first, so a window already deleted along with another one is skipped
    // as null.
    void cleanup() {
        QList<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RentalWindow*>(w))
                open.append(w);
        for (const QPointer<QWidget>& w : open)
            delete w.data();
        // Windows scheduled with deleteLater are deleted here, before the next test builds its
        // shop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void settledReceiptReadsBackFromPdf_data();
    void settledReceiptReadsBackFromPdf();
    void printsAfterRentingOnlyWhenSwitchedOn_data();
    void printsAfterRentingOnlyWhenSwitchedOn();
    void nothingToPrintYet();
    void cancelledFileDialogWritesNothing();
};

// Each paper size must give the same text lines; only the saved picture tells the sizes apart.
void ReceiptsTest::settledReceiptReadsBackFromPdf_data() {
    QTest::addColumn<QString>("paper");
    QTest::newRow("80 mm roll") << "80";
    QTest::newRow("58 mm roll") << "58";
    QTest::newRow("A5 sheet") << "A5";
}

void ReceiptsTest::settledReceiptReadsBackFromPdf() {
    QFETCH(QString, paper);
    TestShop shop(kMorning);
    stockShop(shop);
    shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReceiptOutput, QStringLiteral("PDF")));
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReceiptPaper, paper));
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    auto* l = child<QTreeWidget>(w, "超级列表框1");
    clickTick(l, 0);
    clickTick(l, 1);
    // The account radio button is chosen, so the 3.10 comes out of the 10 balance, as in the
    // expected lines.
    QTest::mouseClick(child<QAbstractButton>(w, "帐户单选框"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(w, "归还按钮"), Qt::LeftButton);
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{RentalNotices::settled(QStringLiteral("10.00"), QStringLiteral("3.10"))});
    // Not switched on: nothing is printed until the clerk asks.
    QVERIFY(FileDialogs::startFolders().isEmpty());

    const QString pdf = shop.path(QStringLiteral("小票.pdf"));
    // The queued name answers the save dialog that the PDF output opens when Ctrl+P prints.
    FileDialogs::queueNames({pdf});
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    // The dialog is opened exactly once, and it starts in the shop's folder.
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{shop.folder()});
    // Printing adds no message, so the settling notice stays the only one.
    QCOMPARE(Messages::shownNotices().size(), 1);
    QCOMPARE(pdfLines(pdf), kSettledLines);
    savePicture(pdf, QStringLiteral("receipt-") + paper);
}

void ReceiptsTest::printsAfterRentingOnlyWhenSwitchedOn_data() {
    QTest::addColumn<QString>("setting"); // 小票/自动打印, absent when empty
    QTest::addColumn<bool>("printed");
    QTest::newRow("absent") << "" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
}

void ReceiptsTest::printsAfterRentingOnlyWhenSwitchedOn() {
    QFETCH(QString, setting);
    QFETCH(bool, printed);
    TestShop shop(kMorning);
    stockShop(shop);
    shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReceiptOutput, QStringLiteral("PDF")));
    // An empty setting leaves the key unwritten, so the absent row tests the behaviour when the
    // key is missing.
    if (!setting.isEmpty())
        QVERIFY(shop.ctx().config().write(ConfigKeys::ReceiptAutoPrint, setting));
    const QString pdf = shop.path(QStringLiteral("租书.pdf"));
    // The name is queued in every row, but the file only appears if the rental really printed.
    FileDialogs::queueNames({pdf});
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    auto* book = child<QLineEdit>(w, "图书编号框");
    book->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(book, QStringLiteral("1-3"));
    QTest::keyClick(book, Qt::Key_Return); // as a scanner ends its code
    QTest::mouseClick(child<QAbstractButton>(w, "租借按钮"), Qt::LeftButton);
    QVERIFY(Messages::shownNotices().isEmpty());
    QCOMPARE(shop.scalar(QStringLiteral("SELECT cjh FROM tsk WHERE tsid='1-3'")).toString(), QStringLiteral("出借"));
    // The rental's receipt is kept for Ctrl+P whether or not it was printed automatically.
    QVERIFY(w->lastReceipt());
    QCOMPARE(QFile::exists(pdf), printed);
    if (printed) {
        const QStringList lines = pdfLines(pdf);
        QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("墨禾书店"), QStringLiteral("租书凭条")}));
        QCOMPARE(lines.mid(6, 2), (QStringList{QStringLiteral("1-3 鹿鼎记"), QStringLiteral("日租金：0.50元")}));
        savePicture(pdf, QStringLiteral("receipt-rental"));
    }
    // The focus is back in the book number for the next scan.
    QVERIFY(book->hasFocus());
}

void ReceiptsTest::nothingToPrintYet() {
    TestShop shop(kMorning);
    stockShop(shop);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    // With no receipt made yet, Ctrl+P shows only the nothing-to-print notice and opens no dialog.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{Receipts::nothingToPrint()});
    QVERIFY(FileDialogs::startFolders().isEmpty());
}

void ReceiptsTest::cancelledFileDialogWritesNothing() {
    TestShop shop(kMorning);
    stockShop(shop);
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReceiptOutput, QStringLiteral("PDF")));
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReceiptAutoPrint, QStringLiteral("1")));
    // An empty name answers the save dialog the way a cancelled dialog would.
    FileDialogs::queueNames({QString()});
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    auto* l = child<QTreeWidget>(w, "超级列表框1");
    clickTick(l, 0);
    QTest::mouseClick(child<QAbstractButton>(w, "归还按钮"), Qt::LeftButton);
    // Auto-print opens the dialog once, for the settling receipt.
    QCOMPARE(FileDialogs::startFolders().size(), 1);
    QCOMPARE(Messages::shownNotices().size(), 1); // the settling's own message only
    // No PDF file of any name is written to the shop folder.
    QCOMPARE(QDir(shop.folder()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
}

QTEST_MAIN(ReceiptsTest)
#include "tst_receipts.moc"
