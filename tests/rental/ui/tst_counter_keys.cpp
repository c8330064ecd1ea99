// The counter windows driven with the keys and clicks of a busy clerk: a click
// or Tab into a box selects what it holds, a scan replaces it, Escape leaves,
// Enter does the main command, a date box is one Tab stop, Space ticks a
// rental; and the rental window's member type and stock-in date.
#include "ShopBuilder.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "books/ui/BookTypesWindow.h"
#include "books/ui/BookWindow.h"
#include "common/ui/Messages.h"
#include "members/ui/MemberWindow.h"
#include "members/ui/TopUpWindow.h"
#include "rental/RentalNotices.h"
#include "rental/ui/LookupWindow.h"
#include "rental/ui/RentalWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using WindowDriving::child;

namespace {

// A member at the counter, found by number and name.
ShopBuilder::Member member(const QString& number, const QString& name, const QString& type = MemberTypes::Junior) {
    // Every member made here has the pinyin X, because no test in this file searches by pinyin;
    // the type is MemberTypes::Junior unless a caller passes another one.
    return {.number = number, .type = type, .name = name, .pinyin = u"X"_qs};
}

// Keys as a scanner or a keyboard sends them, to whatever has the focus.
void typeHere(const QString& text) {
    // The focus widget is read again for each character, so the keys follow the focus if one of
    // them moves it. Each character goes through toLatin1, so callers pass only ASCII codes such
    // as A002 or 1-1.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}
// A scan is the code followed by Return, both sent to whatever has the focus. The Return may go to
// another widget than the code did if the last character moved the focus.
void scanHere(const QString& code) {
    typeHere(code);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Reads the text of a named line edit in the window, for the boxes the window fills in itself.
QString text(QWidget* w, const char* box) {
    return child<QLineEdit>(w, box)->text();
}

} // namespace

// The slots use shop() and opened() from WindowTest, so each test starts from the shop that the
// base class provides.
class CounterKeysTest : public WindowTest {
    Q_OBJECT

public:
    CounterKeysTest() : WindowTest(u"书店老板"_qs) {}

private slots:
    void clickThenScanReplacesTheMember();
    void clickedBoxTakesTypedValue_data();
    void clickedBoxTakesTypedValue();
    void unknownBookGivesTheFocusBack();
    void memberTypeTakesNoKeys();
    void bookWithoutStockDateIsRentedOld();
    void spaceTicksTheCurrentRow();
    void escapeCloses_data();
    void escapeCloses();
    void enterDoesTheMainCommand_data();
    void enterDoesTheMainCommand();
    void scanAfterTopUpReplaces();
    void dateBoxIsOneTabStop_data();
    void dateBoxIsOneTabStop();

private:
    // Opens a rental window with no parent in the given mode. A non-empty member number makes the
    // window open with that member already loaded, and the window is passed through opened() like
    // every other window here.
    RentalWindow* rental(RentalWindow::Mode mode, const QString& member = QString()) {
        return opened(RentalWindow::open(shop().ctx(), nullptr, mode, member));
    }
};

// A002 scanned, then a click back into the member box and A004 scanned: A004.
void CounterKeysTest::clickThenScanReplacesTheMember() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A002"_qs, u"李四"_qs)));
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A004"_qs, u"王五"_qs)));
    RentalWindow* w = rental(RentalWindow::Mode::Rent);
    // TabFocusReason stands for the clerk tabbing into the member box, so the first scan lands
    // there.
    child(w, "会员编号")->setFocus(Qt::TabFocusReason);
    scanHere(u"A002"_qs);
    QCOMPARE(text(w, "姓名框"), u"李四"_qs);
    // A known member moves the focus to the book box, so the next scan would go there unless the
    // clerk clicks back.
    QCOMPARE(QApplication::focusWidget(), child(w, "图书编号框"));
    // The click has to select A002. If it only placed the cursor, the scan would give A002A004,
    // which matches no member.
    QTest::mouseClick(child(w, "会员编号"), Qt::LeftButton);
    scanHere(u"A004"_qs);
    // If a member lookup failed, this list would hold a notice, so an empty list shows that A004
    // was found.
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
    QCOMPARE(text(w, "会员编号"), u"A004"_qs);
    QCOMPARE(text(w, "姓名框"), u"王五"_qs);
}

// Each row names a window, a line edit in it, the text the box already holds, and one key typed
// after a click. The box must end up holding only the typed key.
void CounterKeysTest::clickedBoxTakesTypedValue_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("typed");
    QTest::newRow("rental deposit") << "rental"
                                    << "押金框"
                                    << "5.00"
                                    << "3";
    QTest::newRow("rental daily rent") << "rental"
                                       << "日租金框"
                                       << "0.50"
                                       << "1";
    QTest::newRow("rental book number") << "rental"
                                        << "图书编号框"
                                        << "1-1"
                                        << "7";
    // The member window is opened in account mode, where its member number box is the one the
    // clerk scans into.
    QTest::newRow("member number (account)") << "member"
                                             << "会员编号框"
                                             << "A002"
                                             << "7";
    QTest::newRow("book base number") << "book"
                                      << "图书编号框"
                                      << "000123"
                                      << "7";
    QTest::newRow("book price") << "book"
                                << "单价框"
                                << "25.00"
                                << "3";
}

// Deposit 5.00, a click into it, 3 typed: 3.
void CounterKeysTest::clickedBoxTakesTypedValue() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, held);
    QFETCH(QString, typed);
    QWidget* w = nullptr;
    // The window key picks one of three windows: rental in Rent mode, member in account mode with
    // an empty finder, or book in add mode.
    if (window == u"rental")
        w = rental(RentalWindow::Mode::Rent);
    else if (window == u"member")
        w = opened(MemberWindow::openForTopUp(shop().ctx(), nullptr, {}));
    else
        w = opened(BookWindow::openForAdd(shop().ctx(), nullptr));
    // The focus is elsewhere, as after the last scan.
    child(w, window == u"rental" ? "退出按钮" : "退出")->setFocus(Qt::OtherFocusReason);
    auto* target = w->findChild<QLineEdit*>(box);
    QVERIFY(target);
    // The text is set while the box has no focus, so only the click that follows can select it.
    target->setText(held);
    // If the box already had the focus, the click would not be a focus change and the check would
    // prove nothing.
    QVERIFY(!target->hasFocus());
    QTest::mouseClick(target, Qt::LeftButton);
    QVERIFY(target->hasFocus());
    typeHere(typed);
    // With 5.00 held and 3 typed, the box must hold 3. Text left unselected would give a longer
    // value such as 5.003 instead.
    QCOMPARE(target->text(), typed);
}

// An unknown book number: the book box has the focus again, so the next scan
// goes there and its Enter rents it.
void CounterKeysTest::unknownBookGivesTheFocusBack() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A002"_qs, u"李四"_qs)));
    QVERIFY_OUTCOME(ShopBuilder::add(
        shop().db(), ShopBuilder::Book{.number = u"1-1"_qs, .dailyRent = 0.5, .stocked = QDate(2026, 1, 1)}));
    // The member is preloaded, so the book scans that follow can be rented straight away.
    RentalWindow* w = rental(RentalWindow::Mode::Rent, u"A002"_qs);
    child(w, "图书编号框")->setFocus(Qt::TabFocusReason);
    scanHere(u"9-9"_qs);
    // The list holds exactly one notice, and it names the scanned code.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{RentalNotices::bookNotFound(u"9-9"_qs)});
    QCOMPARE(QApplication::focusWidget(), child(w, "图书编号框"));
    // The notices are cleared so that the later check sees only what the second scan and its
    // rental produce.
    Messages::clear();
    scanHere(u"1-1"_qs);
    // A known book moves the focus to the rent button, so the next Return confirms the rental.
    QCOMPARE(QApplication::focusWidget(), child(w, "租借按钮"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
    // Exactly one zjk row exists for this member and book, so the single Return rented the book
    // once.
    QCOMPARE(shop().scalar(u"SELECT count(*) FROM zjk WHERE hyid='A002' AND tsid='1-1'"_qs).toInt(), 1);
}

// Stray keys on the member type change neither the type nor the proposed rent.
void CounterKeysTest::memberTypeTakesNoKeys() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A002"_qs, u"李四"_qs, u"高级会员"_qs)));
    QVERIFY_OUTCOME(ShopBuilder::add(
        shop().db(), ShopBuilder::Book{.number = u"1-2"_qs, .dailyRent = 1.0, .stocked = QDate(2026, 1, 1)}));
    RentalWindow* w = rental(RentalWindow::Mode::Rent, u"A002"_qs);
    // The combo box has a line edit, so it is editable and could take typed text or arrow keys.
    auto* type = child<QComboBox>(w, "会员类型组合框");
    QCOMPARE(type->currentText(), u"高级会员"_qs);
    // The x, the Down key and the click are all sent to the combo box directly, so each key path a
    // clerk could hit is tried.
    QTest::mouseClick(type->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(type->lineEdit(), u"x"_qs);
    QTest::keyClick(type, Qt::Key_Down);
    QCOMPARE(type->currentText(), u"高级会员"_qs);
    // Scanning a book after the stray keys shows that the proposed rent still follows the member's
    // real type.
    child(w, "图书编号框")->setFocus(Qt::TabFocusReason);
    scanHere(u"1-2"_qs);
    // 高级会员 pays 0.8 of the book's 1.00 (the delivered settings).
    QCOMPARE(text(w, "日租金框"), u"0.80"_qs);
}

// A book without a stock-in date after one entered yesterday: rented as old.
void CounterKeysTest::bookWithoutStockDateIsRentedOld() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A002"_qs, u"李四"_qs)));
    // Today comes from the shop's clock, so yesterday's date is fixed relative to the test shop
    // and not to the machine's date.
    const QDate today = shop().clock().today();
    QVERIFY_OUTCOME(ShopBuilder::add(
        shop().db(), ShopBuilder::Book{.number = u"1-1"_qs, .dailyRent = 0.5, .stocked = today.addDays(-1)}));
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop().db(), ShopBuilder::Book{.number = u"1-2"_qs, .dailyRent = 0.5, .stocked = QDate()}));
    RentalWindow* w = rental(RentalWindow::Mode::Rent, u"A002"_qs);
    child(w, "图书编号框")->setFocus(Qt::TabFocusReason);
    // Scanning 1-1 fills the date box with yesterday, so the next check shows that this date does
    // not stay behind for 1-2.
    scanHere(u"1-1"_qs);
    QCOMPARE(child<QDateEdit>(w, "入库日期框")->date(), today.addDays(-1));
    // The focus is moved back by hand, because a book scan leaves it on the rent button.
    child(w, "图书编号框")->setFocus(Qt::TabFocusReason);
    scanHere(u"1-2"_qs);
    // The text is trimmed before the compare, so an empty date box counts even if it shows spaces.
    QCOMPARE(child<QDateEdit>(w, "入库日期框")->text().trimmed(), QString());
    // The Return goes to the rent button that the scan focused, so it rents 1-2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
    QCOMPARE(shop().scalar(u"SELECT xjs FROM zjk WHERE tsid='1-2'"_qs).toString(), u"旧"_qs);
}

// Space ticks and unticks the current row; the totals follow at once.
void CounterKeysTest::spaceTicksTheCurrentRow() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A002"_qs, u"李四"_qs)));
    const QDate today = shop().clock().today();
    // Both books are set up as rentals made three days ago. The zjk row is written directly, and
    // cjh is set to 出借 on each book, so the window lists them as out when it opens.
    for (const char* n : {"1-1", "1-2"}) {
        QVERIFY_OUTCOME(ShopBuilder::add(
            shop().db(),
            ShopBuilder::Book{.number = QString::fromLatin1(n), .dailyRent = 0.5, .stocked = QDate(2026, 1, 1)}));
        QVERIFY(shop().db().exec(u"INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs) VALUES ('A002',?,0.5,?,0,'旧')"_qs,
                                 QString::fromLatin1(n), today.addDays(-3)));
        QVERIFY(shop().db().exec(u"UPDATE tsk SET cjh='出借' WHERE tsid=?"_qs, QString::fromLatin1(n)));
    }
    RentalWindow* w = rental(RentalWindow::Mode::Rent, u"A002"_qs);
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    // Both rentals are listed when the window opens with A002 already loaded.
    QCOMPARE(list->topLevelItemCount(), 2);
    // A click on the title picks the row without ticking it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // Space acts on the current row that the click set, which here is row 0.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
    // Ticking a row in Rent mode switches the window to Settle mode.
    QCOMPARE(w->mode(), RentalWindow::Mode::Settle);
    QCOMPARE(child<QLabel>(w, "归还数标签")->text(), u"1"_qs);
    // Down moves the current row to 1-2, so the Space that follows ticks that row and not the
    // first one.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(child<QLabel>(w, "归还数标签")->text(), u"2"_qs);
    // A second Space on the same row unticks it, and the count drops back from 2 to 1.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QCOMPARE(child<QLabel>(w, "归还数标签")->text(), u"1"_qs);
    WindowDriving::click(w, "归还按钮");
    // group_concat would give 1-1,1-2 if both rows were settled, so 1-1 alone shows that only the
    // ticked row was returned.
    QCOMPARE(shop().scalar(u"SELECT group_concat(tsid) FROM zjk WHERE hf='已还'"_qs).toString(), u"1-1"_qs);
}

// There is one row for each of the eight windows, and each row name is also the key that
// escapeCloses uses to pick the window.
void CounterKeysTest::escapeCloses_data() {
    QTest::addColumn<QString>("window");
    for (const char* w :
         {"book add", "book types", "member add", "member account", "top-up", "rental rent", "rental settle", "lookup"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

void CounterKeysTest::escapeCloses() {
    QFETCH(QString, window);
    AppContext& ctx = shop().ctx();
    // A QPointer becomes null if the window deletes itself when it closes, so the later check
    // works whether it is deleted or only hidden.
    QPointer<QWidget> w;
    if (window == u"book add")
        w = BookWindow::openForAdd(ctx, nullptr);
    else if (window == u"book types")
        w = BookTypesWindow::open(ctx, nullptr);
    else if (window == u"member add")
        w = MemberWindow::openForAdd(ctx, nullptr);
    else if (window == u"member account")
        w = MemberWindow::openForTopUp(ctx, nullptr, {});
    else if (window == u"top-up")
        w = TopUpWindow::open(ctx, nullptr, u"A002"_qs, AccountDirection::TopUp);
    else if (window == u"rental rent")
        w = RentalWindow::open(ctx, nullptr, RentalWindow::Mode::Rent);
    else if (window == u"rental settle")
        w = RentalWindow::open(ctx, nullptr, RentalWindow::Mode::Settle);
    else
        w = LookupWindow::open(ctx, nullptr, LookupWindow::Mode::RentalBook);
    opened(w.data());
    // Escape reaches the window's shortcut only while it is the active one.
    QVERIFY(QTest::qWaitForWindowActive(w, 20000));
    QWidget* focus = QApplication::focusWidget();
    // If nothing in the window has the focus, the Escape is sent to the window itself.
    QTest::keyClick(focus ? focus : w.data(), Qt::Key_Escape);
    QTRY_VERIFY(!w || !w->isVisible());
    // Leaving with Escape must not raise any message.
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
}

// The two add windows each get two boxes, so Enter must work from more than just the first box of
// the form.
void CounterKeysTest::enterDoesTheMainCommand_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::newRow("book add, title") << "book add"
                                     << "书名框";
    QTest::newRow("book add, shelf") << "book add"
                                     << "书架位置框";
    QTest::newRow("member add, name") << "member add"
                                      << "姓名框";
    QTest::newRow("member add, phone") << "member add"
                                       << "联系号码框";
    QTest::newRow("member account, number") << "member account"
                                            << "会员编号框";
}

// Enter adds the title or the member; in account mode it loads the member and
// opens his top-up.
void CounterKeysTest::enterDoesTheMainCommand() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    AppContext& ctx = shop().ctx();
    // A002 is added for every row, but only the member account row loads it.
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A002"_qs, u"李四"_qs)));
    QWidget* w = nullptr;
    if (window == u"book add")
        w = opened(BookWindow::openForAdd(ctx, nullptr));
    else if (window == u"member add")
        w = opened(MemberWindow::openForAdd(ctx, nullptr));
    else
        w = opened(MemberWindow::openForTopUp(ctx, nullptr, {}));
    // Each add window gets the fields it needs filled in first: a book number and title, or a
    // member number and name.
    if (window == u"book add") {
        child<QLineEdit>(w, "图书编号框")->setText(u"000123"_qs);
        child<QLineEdit>(w, "书名框")->setText(u"三国志"_qs);
    } else if (window == u"member add") {
        child<QLineEdit>(w, "会员编号框")->setText(u"A009"_qs);
        child<QLineEdit>(w, "姓名框")->setText(u"赵六"_qs);
    }
    auto* target = w->findChild<QLineEdit*>(box);
    QVERIFY(target);
    // The click gives the target box the focus, so the Return below comes from that box.
    QTest::mouseClick(target, Qt::LeftButton);
    // In account mode the scan types A002 into the clicked box and ends it with Return.
    if (window == u"member account")
        scanHere(u"A002"_qs);
    else
        QTest::keyClick(target, Qt::Key_Return);

    if (window == u"book add") {
        // The base number 000123 is stored as copy 000123-1, and the box then moves on to 000124,
        // ready for the next title.
        QCOMPARE(shop().scalar(u"SELECT sm FROM tsk WHERE tsid='000123-1'"_qs).toString(), u"三国志"_qs);
        QCOMPARE(text(w, "图书编号框"), u"000124"_qs);
    } else if (window == u"member add") {
        QCOMPARE(shop().scalar(u"SELECT hyxm FROM hyk WHERE hyid='A009'"_qs).toString(), u"赵六"_qs);
    } else {
        QCOMPARE(text(w, "姓名框"), u"李四"_qs);
        // The top-up window is looked up as a child of the member window, so it was opened with
        // that window as its parent.
        TopUpWindow* booking = w->findChild<TopUpWindow*>();
        QVERIFY(booking && booking->isVisible());
        QCOMPARE(booking->memberNumber(), u"A002"_qs);
    }
}

// Account mode at the counter: a scan opens the top-up; back from it, the
// next scan replaces the number instead of being appended to it.
void CounterKeysTest::scanAfterTopUpReplaces() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A002"_qs, u"李四"_qs)));
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), member(u"A004"_qs, u"王五"_qs)));
    MemberWindow* w = opened(MemberWindow::openForTopUp(shop().ctx(), nullptr, {}));
    child(w, "会员编号框")->setFocus(Qt::TabFocusReason);
    scanHere(u"A002"_qs);
    // A QPointer is used so that the wait below can see the top-up window being deleted and not
    // just hidden.
    QPointer<TopUpWindow> first = w->findChild<TopUpWindow*>();
    QVERIFY(first);
    first->close();
    // The check waits until the closed top-up window is gone, because it is deleted by events and
    // not at once.
    QTRY_VERIFY(!first);
    // The member window comes back to the front: the focus returns to the box
    // as the platform gives it back.
    auto* number = child<QLineEdit>(w, "会员编号框");
    // A002 is still in the box and fully selected, which is what lets the next scan replace it.
    QCOMPARE(number->selectedText(), u"A002"_qs);
    // Activating the window by hand stands in for the platform giving activation back after the
    // top-up window closes.
    QApplication::setActiveWindow(w);
    // The focus comes back through events, so the check retries until the number box has it.
    QTRY_COMPARE(QApplication::focusWidget(), number);
    scanHere(u"A004"_qs);
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
    QCOMPARE(text(w, "姓名框"), u"王五"_qs);
    // A new top-up window opens for the second scan, and the check waits for it before reading its
    // member.
    QTRY_VERIFY(w->findChild<TopUpWindow*>());
    QCOMPARE(w->findChild<TopUpWindow*>()->memberNumber(), u"A004"_qs);
}

// The forward column chooses Tab or Shift+Tab. Only the book date box is also tried going
// backwards.
void CounterKeysTest::dateBoxIsOneTabStop_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("forward");
    QTest::newRow("book, Tab") << "book"
                               << "日期框1" << true;
    QTest::newRow("book, Shift+Tab") << "book"
                                     << "日期框1" << false;
    QTest::newRow("member, Tab") << "member"
                                 << "登记日期框" << true;
    QTest::newRow("rental stock-in date, Tab") << "rental"
                                               << "入库日期框" << true;
}

void CounterKeysTest::dateBoxIsOneTabStop() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(bool, forward);
    QWidget* w = nullptr;
    if (window == u"book")
        w = opened(BookWindow::openForAdd(shop().ctx(), nullptr));
    else if (window == u"member")
        w = opened(MemberWindow::openForAdd(shop().ctx(), nullptr));
    else
        w = rental(RentalWindow::Mode::Rent);
    auto* date = w->findChild<QDateEdit*>(box);
    QVERIFY(date);
    // The focus is set with a Tab or Backtab reason, so the date box behaves as if the keyboard
    // had reached it.
    date->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QVERIFY(date->hasFocus());
    // QDateTimeEdit can use Tab to move between its sections, so one key must leave the box and
    // not just step from one date part to the next.
    if (forward)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* now = QApplication::focusWidget();
    QVERIFY(now);
    // The new focus must be outside the date box and all its children, such as its inner line
    // edit. If the check fails, its message names the widget that has the focus.
    QVERIFY2(now != date && !date->isAncestorOf(now), qPrintable(now->objectName()));
}

QTEST_MAIN(CounterKeysTest)
#include "tst_counter_keys.moc"
