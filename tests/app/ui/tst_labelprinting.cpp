// Labels and cards printed the way the shop does it: from the book window
// after adding copies, from the member window, through the label window's
// buttons (PDF, print dialog, preview). The PDF is read back with zbarimg,
// and what it reads is scanned into the rental window, which must load the
// same book or member.
#include "LabelScans.h"
#include "ShellHarness.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "app/ui/WindowWiring.h"
#include "reports/ui/SidePanel.h"

#include "books/ui/BookWindow.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/LabelPrintDialog.h"
#include "common/ui/Messages.h"
#include "common/ui/PrintDialogs.h"
#include "members/ui/MemberWindow.h"
#include "rental/ui/RentalWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using WindowDriving::child;

namespace {

LabelPrintDialog* labelWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<LabelPrintDialog*>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

void scan(QWidget* box, const QString& code) {
    box->setFocus(Qt::TabFocusReason);
    for (const QChar c : code)
        QTest::keyClick(box, c.toLatin1());
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class LabelPrintingTest : public WindowTest {
    Q_OBJECT

public:
    LabelPrintingTest() : WindowTest(QStringLiteral("书店老板")) {}

private slots:
    void copiesJustAddedScanBackAtTheCounter();
    void memberCardScansBackAtTheCounter();
    void printDialogAndPreview_data();
    void printDialogAndPreview();
    void fromTheMainLists();
};

void LabelPrintingTest::copiesJustAddedScanBackAtTheCounter() {
    BookWindow* book = opened(BookWindow::openForAdd(shop().ctx(), nullptr));
    WindowDriving::replaceText(child<QLineEdit>(book, "图书编号框"), QStringLiteral("000123"));
    WindowDriving::replaceText(child<QLineEdit>(book, "变量框2"), QStringLiteral("3"));
    child<QLineEdit>(book, "书名框")->setFocus();
    WindowDriving::typeText(child<QLineEdit>(book, "书名框"), QStringLiteral("鹿鼎记"));
    WindowDriving::click(book, "添加");
    QCOMPARE(shop().count(QStringLiteral("tsk")), 3);
    // The number box moved on; the labels are still the copies just added.
    QCOMPARE(child<QLineEdit>(book, "图书编号框")->text(), QStringLiteral("000124"));
    WindowDriving::click(book, "打印标签");
    QTRY_VERIFY(labelWindow());
    LabelPrintDialog* labels = opened(labelWindow());
    QCOMPARE(labels->windowTitle(), QStringLiteral("打印图书标签"));

    // Four labels of the 3×8 sheet were used: the first goes on the fifth.
    auto* start = child<QSpinBox>(labels, "起始位置框");
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("5"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("标签.pdf"));
    FileDialogs::queueNames({pdf});
    WindowDriving::click(labels, "保存PDF按钮");
    QCOMPARE(Messages::shownNotices().size(), 1); // only the add's success

    const QStringList pages = LabelScans::renderPages(pdf);
    QCOMPARE(pages.size(), 1);
    QStringList whole = LabelScans::decode(pages).value(pages.first());
    whole.sort();
    QCOMPARE(whole, (QStringList{QStringLiteral("000123-1"), QStringLiteral("000123-2"), QStringLiteral("000123-3")}));
    // Positions 5, 6, 7 of three columns of 70 × 36 mm from 4.5 mm down.
    const QStringList cells{LabelScans::cutOut(pages.first(), QRectF(70, 40.5, 70, 36), QStringLiteral("c5.png")),
                            LabelScans::cutOut(pages.first(), QRectF(140, 40.5, 70, 36), QStringLiteral("c6.png")),
                            LabelScans::cutOut(pages.first(), QRectF(0, 76.5, 70, 36), QStringLiteral("c7.png"))};
    const QMap<QString, QStringList> read = LabelScans::decode(cells);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(read.value(cells.at(i)), QStringList{QStringLiteral("000123-%1").arg(i + 1)});
    labels->close();
    book->close();

    // What the scanner reads off the second label loads that copy at the counter.
    QVERIFY(shop().db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,xmpy,hyxb,hylx,zfje,djrq) "
                                            "VALUES ('A001','张三','ZS','男','初级会员',0,'2026-01-01')")));
    RentalWindow* desk =
        opened(RentalWindow::open(shop().ctx(), nullptr, RentalWindow::Mode::Rent, QStringLiteral("A001")));
    scan(child(desk, "图书编号框"), read.value(cells.at(1)).value(0));
    QCOMPARE(child<QLineEdit>(desk, "书名框")->text(), QStringLiteral("鹿鼎记"));
    QCOMPARE(child<QLineEdit>(desk, "图书编号框")->text(), QStringLiteral("000123-2"));
}

void LabelPrintingTest::memberCardScansBackAtTheCounter() {
    QVERIFY(shop().db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,xmpy,hyxb,hylx,zfje,djrq) "
                                            "VALUES ('M0007','欧阳娜娜','OYNN','女','VIP会员',0,'2026-01-01')")));
    MemberWindow* member = opened(MemberWindow::openForModify(shop().ctx(), nullptr, QStringLiteral("M0007")));
    WindowDriving::click(member, "打印会员卡");
    QTRY_VERIFY(labelWindow());
    LabelPrintDialog* cards = opened(labelWindow());
    QCOMPARE(cards->windowTitle(), QStringLiteral("打印会员卡"));
    QVERIFY(!child(cards, "起始位置框")->isVisible()); // cards start on a fresh sheet
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("会员卡.pdf"));
    FileDialogs::queueNames({pdf});
    WindowDriving::click(cards, "保存PDF按钮");
    const QStringList pages = LabelScans::renderPages(pdf);
    QCOMPARE(pages.size(), 1);
    // The first card of the A4 sheet: 85.6 × 54 mm at 17.4, 7.5 mm.
    const QString cell = LabelScans::cutOut(pages.first(), QRectF(17.4, 7.5, 85.6, 54), QStringLiteral("card.png"));
    const QStringList read = LabelScans::decode({cell}).value(cell);
    QCOMPARE(read, QStringList{QStringLiteral("M0007")});
    cards->close();
    member->close();

    RentalWindow* desk = opened(RentalWindow::open(shop().ctx(), nullptr, RentalWindow::Mode::Rent));
    scan(child(desk, "会员编号"), read.first());
    QCOMPARE(child<QLineEdit>(desk, "姓名框")->text(), QStringLiteral("欧阳娜娜"));
}

void LabelPrintingTest::printDialogAndPreview_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("chosen"); // a printer chosen, or the dialog cancelled
    QTest::newRow("print") << "打印按钮" << true;
    QTest::newRow("print cancelled") << "打印按钮" << false;
    QTest::newRow("preview") << "预览按钮" << true;
}

void LabelPrintingTest::printDialogAndPreview() {
    QFETCH(QString, button);
    QFETCH(bool, chosen);
    QVERIFY(shop().db().exec(QStringLiteral("INSERT INTO tsk (tsid,sm,smpy,rkrq,lx,zj,dj,cjh) "
                                            "VALUES ('88-1','天龙八部','TLBB','2026-01-01','武侠类',0.5,20,'在库')")));
    BookWindow* book = opened(BookWindow::openForModify(shop().ctx(), nullptr, QStringLiteral("88-1")));
    WindowDriving::click(book, "打印标签");
    QTRY_VERIFY(labelWindow());
    LabelPrintDialog* labels = opened(labelWindow());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printer.pdf"));
    PrintDialogs::queueFiles({chosen ? pdf : QString()});
    WindowDriving::click(labels, button.toUtf8().constData());
    QCOMPARE(PrintDialogs::dialogsShown() + PrintDialogs::previewsShown(), 1);
    QCOMPARE(QFileInfo::exists(pdf), chosen);
    if (chosen) {
        const QStringList pages = LabelScans::renderPages(pdf);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(LabelScans::decode(pages).value(pages.first()), QStringList{QStringLiteral("88-1")});
    }
    QVERIFY(Messages::shownNotices().isEmpty());
    QVERIFY(labels->isVisible()); // another sheet may follow
}

namespace {

// The numbers the saved PDF holds, read back, sorted.
QStringList readBack(const QString& pdf) {
    QStringList all;
    const QStringList pages = LabelScans::renderPages(pdf);
    const QMap<QString, QStringList> read = LabelScans::decode(pages);
    for (const QString& page : pages)
        all += read.value(page);
    all.sort();
    return all;
}

// Saves what the label window holds as a PDF and closes it.
QStringList saveAndRead(const QString& pdf) {
    LabelPrintDialog* labels = labelWindow();
    if (!labels)
        return {QStringLiteral("no label window")};
    FileDialogs::queueNames({pdf});
    WindowDriving::click(labels, "保存PDF按钮");
    labels->close();
    return readBack(pdf);
}

} // namespace

// The book list's chosen rows, every copy a search found (more than a page
// shows), and the member list's chosen members.
void LabelPrintingTest::fromTheMainLists() {
    ShellHarness h;
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    for (int copy = 1; copy <= 40; ++copy)
        QVERIFY(h.shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid,sm,smpy,rkrq,lx,zj,dj,cjh) "
                                                "VALUES (?,'射雕英雄传','SDYXZ','2026-01-01','武侠类',0.5,20,'在库')"),
                                 QStringLiteral("5-%1").arg(copy)));
    QVERIFY(h.shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,xmpy,hyxb,hylx,zfje,djrq) VALUES "
                                            "('A001','张三','ZS','男','初级会员',0,'2026-01-01'),"
                                            "('A002','李四','LS','男','VIP会员',0,'2026-01-01')")));
    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QTreeWidget* list = main->mainList();
    main->runCommand(MainCommand::ListBooks);
    QVERIFY(list->topLevelItemCount() > 2);
    auto* chosen = list->findChild<QAction*>(QStringLiteral("打印选中图书标签"));
    auto* every = list->findChild<QAction*>(QStringLiteral("打印全部图书标签"));
    QVERIFY(chosen && every && chosen->isVisible() && every->isVisible());
    QVERIFY(!list->findChild<QAction*>(QStringLiteral("打印选中会员卡"))->isVisible());

    // Two rows chosen with the mouse, the second with Ctrl held.
    // Near the left edge: the middle of a row lies beyond the viewport's width.
    const auto rowAt = [list](int row) {
        return QPoint(20, list->visualItemRect(list->topLevelItem(row)).center().y());
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowAt(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(2));
    QCOMPARE(list->selectedItems().size(), 2);
    const QStringList picked{list->topLevelItem(0)->text(1), list->topLevelItem(2)->text(1)};
    chosen->trigger();
    QTemporaryDir dir;
    QStringList expected = picked;
    expected.sort();
    QCOMPARE(saveAndRead(dir.filePath(QStringLiteral("chosen.pdf"))), expected);

    // A search for 5-1 finds 5-1 and 5-10 .. 5-19: all of them, not a page of them.
    main->sidePanel()->searchChoice()->setCurrentIndex(0); // 按图书编号查
    WindowDriving::replaceText(main->sidePanel()->searchText(), QStringLiteral("5-1"));
    QTest::mouseClick(main->sidePanel()->searchButton(), Qt::LeftButton);
    QTRY_COMPARE(list->topLevelItemCount(), 11);
    every->trigger();
    expected = {QStringLiteral("5-1")};
    for (int copy = 10; copy <= 19; ++copy)
        expected.append(QStringLiteral("5-%1").arg(copy));
    expected.sort();
    QCOMPARE(saveAndRead(dir.filePath(QStringLiteral("every.pdf"))), expected);

    main->runCommand(MainCommand::ListMembers);
    auto* cards = list->findChild<QAction*>(QStringLiteral("打印选中会员卡"));
    QVERIFY(cards->isVisible() && !every->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowAt(1));
    cards->trigger();
    QCOMPARE(saveAndRead(dir.filePath(QStringLiteral("cards.pdf"))), QStringList{list->topLevelItem(1)->text(1)});
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
}

QTEST_MAIN(LabelPrintingTest)
#include "tst_labelprinting.moc"
