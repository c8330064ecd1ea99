// The rental window and the lookup window driven as a clerk drives them: typing
// and scanning numbers, renting, ticking, settling in every payment mode, the
// top-up hand-over and the lookups of all three callers.
#include "OutcomeChecks.h"
#include "ShopBuilder.h"
#include "TestShop.h"
#include "WindowDriving.h"

#include "common/MoneyNotices.h"
#include "common/ui/Messages.h"
#include "members/MemberAccounts.h"
#include "members/MemberNotices.h"
#include "members/ui/MemberWindow.h"
#include "rental/RentalNotices.h"
#include "rental/ui/LookupWindow.h"
#include "rental/ui/RentalWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

using WindowDriving::child;

namespace {

// The time panel shows this clock time as 9:00:00.
const QDateTime kMorning(QDate(2026, 3, 15), QTime(9, 0));

using ShopBuilder::addBook;
using ShopBuilder::addMember;
using ShopBuilder::addRental;

void show(QWidget* w) {
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Types over whatever the box holds, as a clerk does after selecting it all.
void typeOver(QWidget* w, const char* box, const QString& text) {
    auto* e = child<QLineEdit>(w, box);
    e->setFocus(Qt::TabFocusReason);
    // Ctrl+A selects everything itself, so the typing does not rely on the focus selecting the
    // text.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    // With empty text, Delete removes the selection, which leaves the box empty.
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    for (const QChar c : text) {
        // Non-ASCII characters such as Chinese names have no key code, so they are sent as
        // Key_unknown with the character as the event text.
        if (c.unicode() < 128)
            QTest::keyClick(e, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A scanner: the code, then Enter.
void scan(QWidget* w, const char* box, const QString& code) {
    typeOver(w, box, code);
    QTest::keyClick(child(w, box), Qt::Key_Return);
}

void click(QWidget* w, const char* button) {
    QTest::mouseClick(child<QAbstractButton>(w, button), Qt::LeftButton);
}

// A QLabel of that name is tried first, so the same helper reads both the total labels and the
// line edits.
QString text(QWidget* w, const char* name) {
    if (auto* l = w->findChild<QLabel*>(QString::fromUtf8(name)))
        return l->text();
    return child<QLineEdit>(w, name)->text();
}

QTreeWidget* list(QWidget* w) {
    return child<QTreeWidget>(w, "超级列表框1");
}

// A mouse click on the check box of a row, as the clerk ticks it.
void clickTick(QWidget* w, int row) {
    QTreeWidget* l = list(w);
    QTreeWidgetItem* item = l->topLevelItem(row);
    QStyleOptionViewItem opt;
    opt.initFrom(l->viewport());
    opt.rect = l->visualItemRect(item);
    // The indicator is worked out inside column 0 only, where the check box sits.
    opt.rect.setWidth(l->columnWidth(0));
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    opt.decorationSize = l->iconSize();
    const QRect box = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, l);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, box.center());
}

void saveShot(QWidget* w, const QString& file) {
    const QString dir = qEnvironmentVariable("SHOP_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // grab() draws the window, and a failed save fails the test only when pictures were asked for.
    QVERIFY(w->grab().save(QDir(dir).filePath(file)));
}

// Returns the last child window of type T under the owner, or null if there is none.
template <typename T> T* openedBy(QWidget* owner) {
    const QList<T*> found = owner->findChildren<T*>();
    return found.isEmpty() ? nullptr : found.last();
}

// A double-click on a row, after the press that picks it, as a mouse does it.
void doubleClickRow(QTreeWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class RentalWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setScripted(true); }
    void init() { Messages::clear(); }
    // A window left open by a failed check goes before its shop does.
    void cleanup() {
        QList<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Only rental and member windows are gathered, and they are deleted after the loop so
            // the list of top-level widgets does not change while it is read.
            if (qobject_cast<RentalWindow*>(w) || qobject_cast<MemberWindow*>(w))
                open.append(w);
        }
        for (const QPointer<QWidget>& w : open)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void designAndNames();
    void modeButtonsOnlySwitch();
    void rentTwoBooksListedWithOneDaysCharge();
    void scannerRentsThreeBooks();
    void lentBookRefused();
    void unknownMemberKeepsTheList();
    void settleInEachMode_data();
    void settleInEachMode();
    void creditThenDebtSettledInCash();
    void accountShortOpensTopUpAndReloads();
    void topUpInAnotherWindowIsKept();
    void lookupFromRentalWindow_data();
    void lookupFromRentalWindow();
    void lookupFromMemberWindow();
    void moneyBoxesTakeOnlyMoney();
    void balanceEqualToTheRentIsUsedUp_data();
    void balanceEqualToTheRentIsUsedUp();
};

void RentalWindowTest::designAndNames() {
    TestShop shop(kMorning);
    shop.ctx().setOperatorName(QStringLiteral("书店员工"));
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent);
    show(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("图书租借管理窗口"));
    // The size is fixed at 740 by 498, and the window is modal in Rent mode; the Settle window
    // below is not.
    QCOMPARE(w->size(), QSize(740, 498));
    QVERIFY(w->isModal());
    QCOMPARE(child<QLineEdit>(w, "会员编号")->maxLength(), 10);
    QCOMPARE(child<QLineEdit>(w, "图书编号框")->maxLength(), 15);
    QTreeWidget* l = list(w);
    const QStringList headers = {"",       "图书编号", "图   书   名   称", "借书日期", "天  数", "日租金", "合计金额",
                                 "押  金", "还否"};
    // Each width belongs to the header at the same index, for all 9 columns.
    const int widths[] = {40, 70, 200, 100, 60, 60, 70, 60, 48};
    QCOMPARE(l->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(l->headerItem()->text(c), headers[c]);
        QCOMPARE(l->columnWidth(c), widths[c]);
    }
    // In Rent mode only the book panel and the book number box are visible. The rental panel and
    // the hint label appear in Settle mode.
    QVERIFY(child(w, "分组框图书信息")->isVisible());
    QVERIFY(!child(w, "分组框租借信息")->isVisible());
    QVERIFY(!child(w, "提示标签")->isVisible());
    QVERIFY(child<QRadioButton>(w, "现金单选框")->isChecked());
    QCOMPARE(child<QLabel>(w, "操作员面板")->text(), QStringLiteral("操作员：书店员工"));
    // The time panel shows the shop clock with no leading zeros in the month, day or hour.
    QCOMPARE(child<QLabel>(w, "时间面板")->text(), QStringLiteral("2026-3-15 9:00:00"));
    saveShot(w, QStringLiteral("rental-rent.png"));
    w->close();

    QPointer<RentalWindow> s = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Settle);
    show(s);
    QVERIFY(!s->isModal());
    QVERIFY(child(s, "分组框租借信息")->isVisible());
    QVERIFY(child(s, "提示标签")->isVisible());
    QVERIFY(child(s, "图书编号框")->isVisible()); // outside both panels
    saveShot(s, QStringLiteral("rental-settle.png"));
    s->close();
}

void RentalWindowTest::modeButtonsOnlySwitch() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 0);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Settle, "A001");
    show(w);
    // A book number is typed first, so the click could rent it. The zjk count of 0 shows it only
    // switched the mode.
    typeOver(w, "图书编号框", QStringLiteral("1-1"));
    click(w, "租借按钮"); // 转租借操作: switches only
    QCOMPARE(w->mode(), RentalWindow::Mode::Rent);
    QCOMPARE(child<QPushButton>(w, "租借按钮")->text(), QStringLiteral("租借确认"));
    // In Rent mode the two buttons are labelled to confirm a rental and to switch to settling.
    QCOMPARE(child<QPushButton>(w, "归还按钮")->text(), QStringLiteral("转结帐操作"));
    QCOMPARE(shop.count(QStringLiteral("zjk")), 0);
    click(w, "归还按钮"); // 转结帐操作: switches only
    QCOMPARE(w->mode(), RentalWindow::Mode::Settle);
    QVERIFY(Messages::shownNotices().isEmpty());
    w->close();
}

void RentalWindowTest::rentTwoBooksListedWithOneDaysCharge() {
    TestShop shop(kMorning);
    // The member has the senior type 高级会员, which sets both the proposed rent and the deposit
    // below.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("高级会员"), 0);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("射雕英雄传"), QStringLiteral("SDYXZ"), 1.0);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent);
    show(w);
    typeOver(w, "会员编号", QStringLiteral("A001"));
    child(w, "图书编号框")->setFocus(Qt::TabFocusReason); // leaving the box loads the member
    QCOMPARE(text(w, "姓名框"), QStringLiteral("张三"));
    QCOMPARE(child<QComboBox>(w, "会员类型组合框")->currentText(), QStringLiteral("高级会员"));

    typeOver(w, "图书编号框", QStringLiteral("1-1"));
    click(w, "租借按钮"); // the click leaves the box first: the book loads, then it is rented
    // The spaces around 1-2 show that the number is trimmed before it is looked up and stored.
    typeOver(w, "图书编号框", QStringLiteral(" 1-2 "));
    // Moving the focus out of the book box loads the book into the boxes below.
    child(w, "日租金框")->setFocus(Qt::TabFocusReason);
    QCOMPARE(text(w, "书名框"), QStringLiteral("射雕英雄传"));
    // The senior type proposes 0.8 of the book's 1.00, giving 0.80, and asks for no deposit.
    QCOMPARE(text(w, "日租金框"), QStringLiteral("0.80"));
    QCOMPARE(text(w, "押金框"), QStringLiteral("0.00"));
    click(w, "租借按钮");

    QVERIFY(Messages::shownNotices().isEmpty());
    QTreeWidget* l = list(w);
    QCOMPARE(l->topLevelItemCount(), 2);
    QCOMPARE(l->topLevelItem(0)->text(1), QStringLiteral("1-1"));
    QCOMPARE(l->topLevelItem(1)->text(1), QStringLiteral("1-2")); // stored trimmed
    QCOMPARE(l->topLevelItem(0)->text(3), QStringLiteral("2026年3月15日"));
    for (int r = 0; r < 2; ++r) {
        // A rental made on the day it is listed counts as 1 day, so each total equals that row's
        // daily rent.
        QCOMPARE(l->topLevelItem(r)->text(4), QStringLiteral("1"));
        QCOMPARE(l->topLevelItem(r)->text(6), l->topLevelItem(r)->text(5));
        QCOMPARE(l->topLevelItem(r)->text(8), QStringLiteral("未还"));
    }
    // 1-1 at 0.5 times 0.8 gives 0.4, which the list shows without a trailing zero.
    QCOMPARE(l->topLevelItem(0)->text(6), QStringLiteral("0.4"));
    // After a rental the book boxes are emptied, 单价框 goes back to 0.00 and the focus returns to
    // the book number.
    QCOMPARE(text(w, "图书编号框"), QString());
    QCOMPARE(text(w, "单价框"), QStringLiteral("0.00"));
    QVERIFY(child(w, "图书编号框")->hasFocus());
    // The member row's jsbs is 2 after the two rentals.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT jsbs FROM hyk")).toInt(), 2);
    w->close();
}

void RentalWindowTest::scannerRentsThreeBooks() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"), 0);
    for (const char* n : {"1-1", "1-2", "1-3"})
        addBook(shop, QString::fromLatin1(n), QStringLiteral("书"), QStringLiteral("S"), 0.5);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent);
    show(w);
    // Scanning the member moves the focus on to the book box.
    scan(w, "会员编号", QStringLiteral("A001"));
    QVERIFY(child(w, "图书编号框")->hasFocus());
    for (const char* n : {"1-1", "1-2", "1-3"}) {
        scan(w, "图书编号框", QString::fromLatin1(n));
        // Each book scan leaves the focus on the rent button, and its Return sends the focus back
        // to the book box for the next scan.
        QVERIFY(child(w, "租借按钮")->hasFocus());
        QTest::keyClick(child(w, "租借按钮"), Qt::Key_Return);
        QVERIFY(child(w, "图书编号框")->hasFocus());
    }
    QVERIFY(Messages::shownNotices().isEmpty());
    QCOMPARE(list(w)->topLevelItemCount(), 3);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM tsk WHERE cjh='出借'")).toInt(), 3);
    w->close();
}

void RentalWindowTest::lentBookRefused() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"), 0);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    // 1-2 is added already marked 出借, so it cannot be rented.
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("射雕"), QStringLiteral("SD"), 0.5, QStringLiteral("出借"));
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    scan(w, "图书编号框", QStringLiteral("1-1"));
    QCOMPARE(text(w, "书名框"), QStringLiteral("天龙八部"));
    // The refused scan empties every book box, including the 1-1 title that was loaded before.
    scan(w, "图书编号框", QStringLiteral("1-2"));
    QCOMPARE(Messages::shownNotices(), QList<Notice>{RentalNotices::bookLentOut()});
    QCOMPARE(text(w, "图书编号框"), QString());
    QCOMPARE(text(w, "书名框"), QString()); // every book box cleared
    QVERIFY(child(w, "图书编号框")->hasFocus());

    Messages::clear();
    // An unknown number is refused with its own notice, and the box is emptied the same way.
    scan(w, "图书编号框", QStringLiteral("9-9"));
    QCOMPARE(Messages::shownNotices(), QList<Notice>{RentalNotices::bookNotFound(QStringLiteral("9-9"))});
    QCOMPARE(text(w, "图书编号框"), QString());
    QCOMPARE(shop.count(QStringLiteral("zjk")), 0);
    w->close();
}

void RentalWindowTest::unknownMemberKeepsTheList() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"), 0);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.5, BookAge::Old, 0);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Settle, "A001");
    show(w);
    // Read as a LIKE pattern, A0% would match A001. The not-found notice shows the number is
    // compared as given.
    scan(w, "会员编号", QStringLiteral("A0%"));
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::notFound(QStringLiteral("A0%"))});
    // Only the member box is emptied. The name and the list of the member already loaded stay.
    QCOMPARE(text(w, "会员编号"), QString());
    QCOMPARE(text(w, "姓名框"), QStringLiteral("张三"));
    QCOMPARE(list(w)->topLevelItemCount(), 1);
    w->close();
}

void RentalWindowTest::settleInEachMode_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("qf");
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("listedAfter");
    QTest::newRow("cash") << "现金单选框"
                          << "已清" << 10.0 << 0;
    QTest::newRow("account") << "帐户单选框"
                             << "已清" << 6.9 << 0;
    QTest::newRow("credit") << "欠帐单选框"
                            << "未清" << 10.0 << 2;
}

// Two books rented on 12 March, settled on 15 March: 3 days at 0.5 and 0.8.
void RentalWindowTest::settleInEachMode() {
    QFETCH(QString, button);
    QFETCH(QString, qf);
    QFETCH(double, balance);
    QFETCH(int, listedAfter);
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("射雕"), QStringLiteral("SD"), 0.8);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.5, BookAge::Old, 5);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-2"), QDate(2026, 3, 13), 0.8, BookAge::Old, 5);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    // 1-1 is 0.5 times 3 days, giving 1.5, and 1-2 is 0.8 times 2 days, giving 1.6. Both are
    // counted up to the shop clock's day.
    QCOMPARE(list(w)->topLevelItem(0)->text(6), QStringLiteral("1.5"));
    QCOMPARE(list(w)->topLevelItem(1)->text(6), QStringLiteral("1.6"));

    clickTick(w, 0); // ticking switches to settle mode
    QCOMPARE(w->mode(), RentalWindow::Mode::Settle);
    QCOMPARE(text(w, "归还数标签"), QStringLiteral("1"));
    QCOMPARE(text(w, "租金标签"), QStringLiteral("1.50"));
    clickTick(w, 1);
    QCOMPARE(text(w, "共未还书标签"), QStringLiteral("2"));
    QCOMPARE(text(w, "归还数标签"), QStringLiteral("2"));
    // The two deposits of 5 add up to 10.00, and 1.50 plus 1.60 gives 3.10.
    QCOMPARE(text(w, "押金标签"), QStringLiteral("10.00"));
    QCOMPARE(text(w, "租金标签"), QStringLiteral("3.10"));
    QVERIFY(child<QRadioButton>(w, "现金单选框")->isChecked()); // the junior member's default

    click(w, button.toUtf8().constData());
    click(w, "归还按钮");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{RentalNotices::settled(QStringLiteral("10.00"), QStringLiteral("3.10"))});
    // In every mode both rows become 已还 with bsyj set to 0. Only qf differs from one mode to the
    // next.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE hf='已还' AND bsyj=0 AND qf=?"), qf).toInt(),
             2);
    // The stored totals add up to the same 3.1 that the rent label showed.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT sum(hjzj) FROM zjk")).toDouble(), 3.1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM tsk WHERE cjh='在库'")).toInt(), 2);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), balance);
    QCOMPARE(list(w)->topLevelItemCount(), listedAfter); // the member is loaded again
    // The totals describe what is listed now, not the settling just done.
    QCOMPARE(text(w, "租金标签"), QStringLiteral("0.00"));
    QCOMPARE(text(w, "押金标签"), QStringLiteral("0.00"));
    QCOMPARE(text(w, "归还数标签"), QStringLiteral("0"));
    QCOMPARE(text(w, "共未还书标签"), QStringLiteral("0"));
    // Only the credit row leaves 3.10 owed from before once the member is loaded again.
    QCOMPARE(text(w, "以前欠标签"), qf == QStringLiteral("未清") ? QStringLiteral("3.10") : QStringLiteral("0.00"));
    w->close();
}

void RentalWindowTest::creditThenDebtSettledInCash() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"), 0);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.4);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4, BookAge::Old, 0);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Settle, "A001");
    show(w);
    // 全选 ticks every listed row, which here is the single rental.
    click(w, "全选");
    click(w, "欠帐单选框");
    click(w, "归还按钮");
    // hf and qf are read together: returned, but not yet paid.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hf||qf FROM zjk")).toString(), QStringLiteral("已还未清"));
    QCOMPARE(list(w)->topLevelItem(0)->text(8), QStringLiteral("已还"));
    QVERIFY(!child<QRadioButton>(w, "全选")->isChecked()); // loading the member lets go of both
    QVERIFY(!child<QRadioButton>(w, "全清")->isChecked());

    // Days later the debt is what it was; it cannot go on credit again.
    shop.clock().set(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
    Messages::clear();
    w->loadMember();
    // The debt stays at 3 days times 0.4, which is 1.2, and not the 8 days from renting up to the
    // moved clock.
    QCOMPARE(list(w)->topLevelItem(0)->text(6), QStringLiteral("1.2"));
    clickTick(w, 0);
    QCOMPARE(text(w, "以前欠标签"), QStringLiteral("1.20"));
    QCOMPARE(text(w, "此次收标签"), QStringLiteral("1.20"));
    // Credit is disabled for a row already on credit, so cash is the only choice left that is
    // checked.
    QVERIFY(!child<QRadioButton>(w, "欠帐单选框")->isEnabled());
    QVERIFY(child<QRadioButton>(w, "现金单选框")->isChecked());
    click(w, "归还按钮");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{RentalNotices::settled(QStringLiteral("0.00"), QStringLiteral("1.20"))});
    QCOMPARE(shop.scalar(QStringLiteral("SELECT qf FROM zjk")).toString(), QStringLiteral("已清"));
    // hsrq keeps the day of the first settling even though the debt is paid later.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hsrq FROM zjk")).toString(), QStringLiteral("2026-03-15"));
    QCOMPARE(list(w)->topLevelItemCount(), 0);

    // 全清 unticks without changing the mode.
    w->setMode(RentalWindow::Mode::Rent);
    click(w, "全清");
    QCOMPARE(w->mode(), RentalWindow::Mode::Rent);
    w->close();
}

void RentalWindowTest::accountShortOpensTopUpAndReloads() {
    TestShop shop(kMorning);
    QVERIFY(shop.ctx().config().write(QStringLiteral("收费方式"), QStringLiteral("中级会员"), QStringLiteral("1")));
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"), 1.19);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.4);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4, BookAge::Old, 0);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Settle, "A001");
    show(w);
    click(w, "全选");
    QVERIFY(child<QRadioButton>(w, "帐户单选框")->isChecked()); // the type's default: account
    click(w, "归还按钮");
    // The balance is 1.19 and the rent is 3 days times 0.4, which is 1.2, so the account is 0.01
    // short and nothing is returned.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{RentalNotices::accountShort(
                                           QStringLiteral("1.19"), QStringLiteral("1.2"), QStringLiteral("0.01"))});
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hf FROM zjk")).toString(), QStringLiteral("未还"));

    // The short account opens a member window with the rental window as its parent, in
    // RentalAccount mode, showing the balance of 1.19.
    QPointer<MemberWindow> account = openedBy<MemberWindow>(w);
    QVERIFY(account);
    QCOMPARE(account->mode(), MemberWindow::Mode::RentalAccount);
    QCOMPARE(account->windowTitle(), QStringLiteral("会员充值窗口"));
    QCOMPARE(child<QLineEdit>(account, "帐户金额框")->text(), QStringLiteral("1.19"));
    // The top-up itself is the member window's; book it and close that window.
    QVERIFY(MemberAccounts(shop.ctx()).book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("5")).ok());
    click(account, "退出");
    QTRY_VERIFY(!account);
    // When the member window closes, the rental window loads the balance again: 1.19 + 5 = 6.19.
    QCOMPARE(text(w, "帐户金额框"), QStringLiteral("6.19")); // reloaded

    Messages::clear();
    click(w, "全选");
    click(w, "归还按钮");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{RentalNotices::settled(QStringLiteral("0.00"), QStringLiteral("1.20"))});
    // The settling takes 1.20 from the 6.19, leaving 4.99, both stored and shown.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 4.99);
    QCOMPARE(text(w, "帐户金额框"), QStringLiteral("4.99"));
    w->close();
}

void RentalWindowTest::topUpInAnotherWindowIsKept() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"), 2);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.4);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4, BookAge::Old, 0);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Settle, "A001");
    show(w);
    // The box shows the balance of 2 read when the window opened.
    QCOMPARE(text(w, "帐户金额框"), QStringLiteral("2"));
    QVERIFY(
        MemberAccounts(shop.ctx()).book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("50")).ok());
    click(w, "全选");
    click(w, "帐户单选框");
    click(w, "归还按钮");
    // The top-up of 50 booked outside the window gives 52, and 52 - 1.2 = 50.8. Paying from the
    // shown 2 would have left 0.8.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 50.8);
    w->close();
}

// by is the index chosen in 组合框1: 0 for the pinyin rows and 1 for the name rows.
void RentalWindowTest::lookupFromRentalWindow_data() {
    QTest::addColumn<bool>("books");
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expected");
    // The search ls finds the stored pinyin LS, so the match ignores case.
    QTest::newRow("member by pinyin") << false << 0 << "ls"
                                      << "A002";
    QTest::newRow("member by name") << false << 1 << "李"
                                    << "A002";
    QTest::newRow("book by pinyin") << true << 0 << "sd"
                                    << "1-2";
    QTest::newRow("book by name") << true << 1 << "射雕"
                                  << "1-2";
}

void RentalWindowTest::lookupFromRentalWindow() {
    QFETCH(bool, books);
    QFETCH(int, by);
    QFETCH(QString, search);
    QFETCH(QString, expected);
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"), 0);
    addMember(shop, QStringLiteral("A002"), QStringLiteral("VIP会员"), 7.5, QStringLiteral("李四"),
              QStringLiteral("LS"));
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("射雕英雄传"), QStringLiteral("SDYXZ"), 0.5);
    addBook(shop, QStringLiteral("1-3"), QStringLiteral("射雕英雄传"), QStringLiteral("SDYXZ"), 0.5,
            QStringLiteral("出借"));
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    // The lookup opens as a child of the rental window and shows only the list for what it is
    // looking up.
    click(w, books ? "查找图书" : "查找会员");
    QPointer<LookupWindow> lookup = openedBy<LookupWindow>(w);
    QVERIFY(lookup);
    show(lookup);
    QCOMPARE(lookup->windowTitle(), QStringLiteral("查找窗口"));
    QCOMPARE(lookup->size(), QSize(512, 336));
    QCOMPARE(child(lookup, "图书列表框")->isVisible(), books);
    QCOMPARE(child(lookup, "会员列表框")->isVisible(), !books);
    child<QComboBox>(lookup, "组合框1")->setCurrentIndex(by);
    typeOver(lookup, "编辑框1", search);
    QTest::keyClick(child(lookup, "编辑框1"), Qt::Key_Return);
    auto* found = child<QTreeWidget>(lookup, books ? "图书列表框" : "会员列表框");
    QCOMPARE(found->topLevelItemCount(), 1); // a lent copy is never offered
    QCOMPARE(found->topLevelItem(0)->text(1), expected);
    if (!books)
        QCOMPARE(found->topLevelItem(0)->text(4), QStringLiteral("7.5"));
    saveShot(lookup, books ? QStringLiteral("lookup-books.png") : QStringLiteral("lookup-members.png"));

    // The double-click closes the lookup and fills the rental window with the picked member or
    // book.
    doubleClickRow(found, 0);
    QTRY_VERIFY(!lookup);
    if (books) {
        QCOMPARE(text(w, "图书编号框"), expected);
        QCOMPARE(text(w, "书名框"), QStringLiteral("射雕英雄传"));
        QCOMPARE(text(w, "日租金框"), QStringLiteral("0.50"));
    } else {
        QCOMPARE(text(w, "会员编号"), expected);
        QCOMPARE(text(w, "姓名框"), QStringLiteral("李四"));
    }
    w->close();
}

void RentalWindowTest::lookupFromMemberWindow() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A002"), QStringLiteral("VIP会员"), 7.5, QStringLiteral("李四"),
              QStringLiteral("LS"));
    QPointer<MemberWindow> account =
        MemberWindow::openForTopUp(shop.ctx(), nullptr, LookupWindow::memberFinder(shop.ctx()));
    show(account);
    click(account, "查找会员");
    QPointer<LookupWindow> lookup = openedBy<LookupWindow>(account);
    QVERIFY(lookup);
    QCOMPARE(lookup->mode(), LookupWindow::Mode::MemberAccount);
    show(lookup);
    typeOver(lookup, "编辑框1", QStringLiteral("LS"));
    // Clicking 查找 runs the search, just as Return does in the rental window test.
    click(lookup, "查找");
    auto* found = child<QTreeWidget>(lookup, "会员列表框");
    QCOMPARE(found->topLevelItemCount(), 1);
    doubleClickRow(found, 0);
    QTRY_VERIFY(!lookup);
    QCOMPARE(child<QLineEdit>(account, "会员编号框")->text(), QStringLiteral("A002"));
    // The picked member's number and balance are both filled into the account window.
    QCOMPARE(child<QLineEdit>(account, "帐户金额框")->text(), QStringLiteral("7.5"));
    account->close();
}

// Keys a clerk might hit in the rent and deposit boxes: no minus sign, no third
// decimal; a box emptied by hand is refused with its own name.
void RentalWindowTest::moneyBoxesTakeOnlyMoney() {
    TestShop shop(kMorning);
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    scan(w, "图书编号框", QStringLiteral("1-1"));
    typeOver(w, "日租金框", QStringLiteral("-25"));
    // The minus sign is not accepted, so -25 ends up as 25.
    QCOMPARE(text(w, "日租金框"), QStringLiteral("25"));
    typeOver(w, "押金框", QStringLiteral("5.003"));
    // The third decimal is not accepted, so 5.003 ends up as 5.00.
    QCOMPARE(text(w, "押金框"), QStringLiteral("5.00"));
    typeOver(w, "日租金框", QString());
    // A daily rent box left empty is refused with a notice naming that box and the Empty problem.
    click(w, "租借按钮");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{MoneyNotices::invalid(RentalNotices::dailyRentBox(), Money::Problem::Empty)});
    // After the refusal nothing is rented, and the book is still 在库.
    QCOMPARE(shop.count(QStringLiteral("zjk")), 0);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT cjh FROM tsk")).toString(), QStringLiteral("在库"));
    w->close();
}

// Each amount is both the typed daily rent and the member's starting balance.
void RentalWindowTest::balanceEqualToTheRentIsUsedUp_data() {
    QTest::addColumn<QString>("amount");
    for (const char* a : {"2.13", "10.10", "36.90"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

// The clerk types the day's rent over the proposal, rents, ticks it and
// settles from an account holding exactly that much.
void RentalWindowTest::balanceEqualToTheRentIsUsedUp() {
    QFETCH(QString, amount);
    TestShop shop(kMorning);
    // A senior member leaves no deposit.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("高级会员"), Money::parse(amount).value->toStored());
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    QPointer<RentalWindow> w = RentalWindow::open(shop.ctx(), nullptr, RentalWindow::Mode::Rent, "A001");
    show(w);
    scan(w, "图书编号框", QStringLiteral("1-1"));
    typeOver(w, "日租金框", amount);
    click(w, "租借按钮");
    QVERIFY(Messages::shownNotices().isEmpty());
    // A book rented today counts as 1 day, so the rent label shows the typed amount.
    clickTick(w, 0);
    QCOMPARE(text(w, "租金标签"), amount);
    click(w, "帐户单选框");
    click(w, "归还按钮");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{RentalNotices::settled(QStringLiteral("0.00"), amount)});
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 0.0);
    // The emptied balance is shown as 0.
    QCOMPARE(text(w, "帐户金额框"), QStringLiteral("0"));
    w->close();
}

QTEST_MAIN(RentalWindowTest)
#include "tst_rentalwindow.moc"
