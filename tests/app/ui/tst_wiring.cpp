// The main window's commands open the catalogue and member windows in the right mode.
#include "ShellHarness.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "app/ui/WindowWiring.h"
#include "books/ui/BookWindow.h"
#include "common/ui/Messages.h"
#include "members/ui/MemberWindow.h"
#include "reports/ui/ReminderWindow.h"

#include "app/ui/MainWindow.h"
#include "app/ui/RollUpMenu.h"
#include "reports/ui/SidePanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

class WiringTest : public WindowTest {
    Q_OBJECT

private slots:
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void reminderAtLoginOnlyWhenOverdue();
    void listCommandsFillTheMainList();
    void employeeRefusedSettingsAndClearing();
    void reminderDoubleClickSettlesWithTheMember();
    void rentalFromTheReminderTakesClicks();
    void commandsWithoutWindowAreGreyedOut_data();
    void commandsWithoutWindowAreGreyedOut();
};

void WiringTest::commandsOpenTheirWindows_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    // The "window" column is matched against objectName and "caption" against windowTitle. 会员充值
    // opens the same 会员登记窗口 object, titled 会员充值窗口.
    QTest::newRow("新书入库") << int(MainCommand::AddBook) << "图书登记窗口"
                              << "图书登记窗口";
    QTest::newRow("会员登记") << int(MainCommand::AddMember) << "会员登记窗口"
                              << "会员登记窗口";
    QTest::newRow("会员充值") << int(MainCommand::TopUp) << "会员登记窗口"
                              << "会员充值窗口";
    QTest::newRow("租借管理") << int(MainCommand::RentalDesk) << "图书租借管理窗口"
                              << "图书租借管理窗口";
    QTest::newRow("利润统计") << int(MainCommand::ProfitStatistics) << "利润统计窗口"
                              << "利润统计窗口";
    QTest::newRow("系统设置") << int(MainCommand::Settings) << "设置窗口"
                              << "设置窗口";
    // Run as a command, the reminder opens even with nothing overdue, unlike at login (see
    // reminderAtLoginOnlyWhenOverdue).
    QTest::newRow("提醒器, even with nothing overdue") << int(MainCommand::Reminder) << "提醒器"
                                                       << "提醒器！";
}

void WiringTest::commandsOpenTheirWindows() {
    QFETCH(int, command);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    ShellHarness h;
    // The operator is the owner, so 系统设置 opens its window instead of the refusal that an employee
    // gets.
    h.shop.ctx().setOperatorName(u"书店老板"_qs);
    auto main = h.makeMain();
    wireWindows(*main);
    main->runCommand(static_cast<MainCommand>(command));
    QWidget* opened = nullptr;
    // All top-level widgets are scanned, and the last visible one with that object name is kept.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == window && w->isVisible())
            opened = w;
    }
    QVERIFY(opened);
    QCOMPARE(opened->windowTitle(), caption);
    opened->close();
    // Closing may finish only after events are processed, so the check retries.
    QTRY_VERIFY(!opened->isVisible());
    // Opening the window must not have produced any notice.
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
}

namespace {

// Returns the first visible top-level widget with that object name, or nullptr when none is
// visible.
QWidget* visibleWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return w;
    }
    return nullptr;
}

// A click as the window system delivers it: through the window, so that a
// modal window elsewhere blocks it as it would block the clerk's mouse.
void clickInWindow(QWidget* target, QPoint at = QPoint(-1, -1)) {
    // (-1, -1) is the default and means the centre of the target.
    if (at == QPoint(-1, -1))
        at = target->rect().center();
    QWidget* window = target->window();
    // The click goes to the top-level QWindow, so the point is mapped from target to window
    // coordinates first.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, at));
}

// Member 0007 borrows book 9-1, which is marked 出借. The rental started 16 days before the shop
// clock's today and is unreturned (未还) and unsettled (未清). The tests rely on this rental being
// enough to open the reminder at login.
void lendOverdue(TestShop& shop) {
    QVERIFY(shop.db().exec(u"INSERT INTO hyk (hyid, hyxm, hylx) VALUES ('0007', '王五', '初级会员')"_qs));
    QVERIFY(shop.db().exec(u"INSERT INTO tsk (tsid, sm, cjh) VALUES ('9-1', '西游记', '出借')"_qs));
    QVERIFY(shop.db().exec(u"INSERT INTO zjk (hyid, tsid, jsrq, hf, qf, xjs, rzj, bsyj) "
                           "VALUES ('0007', '9-1', ?, '未还', '未清', '旧', 1, 0)"_qs,
                           shop.ctx().clock().today().addDays(-16)));
}

} // namespace

// 会员管理 lists the members, hides the cover and opens the panel; a double-click
// opens the member for changing, and a delete there refreshes the list and counters.
void WiringTest::listCommandsFillTheMainList() {
    ShellHarness h;
    // Two members, so the list has two rows and the member counter reads 2 until one is deleted.
    QVERIFY(h.shop.db().exec(u"INSERT INTO hyk (hyid, hyxm, hylx, zfje) VALUES ('0001', '张三', '初级会员', 5), "
                             "('0002', '李四', '高级会员', 0)"_qs));
    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    main->runCommand(MainCommand::ListMembers);
    QTreeWidget* list = main->mainList();
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(!main->cover()->isVisible());
    // Listing members switches the roll-up menu to page 2.
    QCOMPARE(main->rollUp()->currentIndex(), 2);
    QCOMPARE(main->sidePanel()->counterNumber(1)->text().trimmed(), u"2"_qs);

    // Column 1 of a row holds the member number, which the member window's 会员编号框 must show.
    QTreeWidgetItem* row = list->topLevelItem(1);
    const QString number = row->text(1);
    emit list->itemDoubleClicked(row, 1);
    auto* member = qobject_cast<MemberWindow*>(visibleWindow(u"会员登记窗口"_qs));
    QVERIFY(member);
    QCOMPARE(member->windowTitle(), u"修改会员信息"_qs);
    QCOMPARE(member->findChild<QLineEdit*>(u"会员编号框"_qs)->text(), number);
    // Answers yes to the delete confirmation that the click below brings up.
    Messages::queueAnswers({true});
    QTest::mouseClick(member->findChild<QPushButton*>(u"退钱"_qs), Qt::LeftButton); // captioned 删 除 here
    // The list and counter are refreshed after the deletion, so the check retries until the row is
    // gone.
    QTRY_COMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(main->sidePanel()->counterNumber(1)->text().trimmed(), u"1"_qs);
}

void WiringTest::employeeRefusedSettingsAndClearing() {
    ShellHarness h;
    // An employee operator: 系统设置 and 帐簿清算 must both be refused with the same notice, and no
    // settings window opens.
    h.shop.ctx().setOperatorName(u"书店员工"_qs);
    auto main = h.makeMain();
    wireWindows(*main);
    main->runCommand(MainCommand::Settings);
    main->runCommand(MainCommand::LedgerClearing);
    QVERIFY(!visibleWindow(u"设置窗口"_qs));
    const QList<Notice> shown = Messages::shownNotices();
    QCOMPARE(shown.size(), 2);
    for (const Notice& n : shown)
        QCOMPARE(n.text, u"您无权对系统进行设置！"_qs);
}

void WiringTest::reminderAtLoginOnlyWhenOverdue() {
    ShellHarness h;
    auto main = h.makeMain();
    wireWindows(*main);
    // Nothing is overdue yet, so the login shows the main window with no reminder.
    main->completeLogin(u"书店老板"_qs);
    QVERIFY(!visibleWindow(u"提醒器"_qs)); // nothing overdue: not opened
    QVERIFY(main->isVisible());
    main->hide();

    // Adds an overdue rental. The second login then opens the reminder and plays the reminder
    // sound.
    lendOverdue(h.shop);
    main->completeLogin(u"书店老板"_qs);
    QWidget* reminder = visibleWindow(u"提醒器"_qs);
    QVERIFY(reminder);
    QVERIFY(h.sounds.contains(Sounds::Reminder));
    main->hide();
    // The main window is hidden first, so its showing again can only come from the reminder
    // closing.
    QTest::keyClick(reminder, Qt::Key_Escape); // however it closes, the main window comes
    QTRY_VERIFY(main->isVisible());
}

void WiringTest::reminderDoubleClickSettlesWithTheMember() {
    ShellHarness h;
    lendOverdue(h.shop);
    auto main = h.makeMain();
    wireWindows(*main);
    main->runCommand(MainCommand::Reminder);
    auto* reminder = qobject_cast<ReminderWindow*>(visibleWindow(u"提醒器"_qs));
    QVERIFY(reminder);
    // The signal is emitted directly in place of a double-click. The rental window opens with
    // member 0007 filled in, without being modal.
    emit reminder->settleRequested(u"0007"_qs);
    QWidget* rental = visibleWindow(u"图书租借管理窗口"_qs);
    QVERIFY(rental);
    QCOMPARE(rental->findChild<QLineEdit*>(u"会员编号"_qs)->text(), u"0007"_qs);
    QVERIFY(!rental->isModal()); // the reminder stays open behind it
    QVERIFY(reminder->isVisible());
    rental->close();
    reminder->close();
}

// The reminder stays open behind the rental window it opened, and that window
// takes ticks, 全清, 全选, 结帐归还 and 退出 from the mouse.
void WiringTest::rentalFromTheReminderTakesClicks() {
    ShellHarness h;
    lendOverdue(h.shop);
    // A second overdue copy, 9-2, 20 days old, for the same member, so the rental window lists
    // both rentals.
    QVERIFY(h.shop.db().exec(u"INSERT INTO tsk (tsid, sm, cjh) VALUES ('9-2', '水浒传', '出借')"_qs));
    QVERIFY(h.shop.db().exec(u"INSERT INTO zjk (hyid, tsid, jsrq, hf, qf, xjs, rzj, bsyj) "
                             "VALUES ('0007', '9-2', ?, '未还', '未清', '旧', 1, 0)"_qs,
                             h.shop.ctx().clock().today().addDays(-20)));
    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    main->runCommand(MainCommand::Reminder);
    QWidget* reminder = visibleWindow(u"提醒器"_qs);
    QVERIFY(reminder);
    // The test waits for the reminder to become active, because clickInWindow sends clicks through
    // the window system, where an inactive or blocked window would not take them.
    QVERIFY(QTest::qWaitForWindowActive(reminder));
    WindowDriving::doubleClickRow(reminder->findChild<QTreeWidget*>(u"超级列表框1"_qs), 0);
    QWidget* rental = nullptr;
    QTRY_VERIFY((rental = visibleWindow(u"图书租借管理窗口"_qs)));
    QVERIFY(QTest::qWaitForWindowActive(rental));
    auto* rows = rental->findChild<QTreeWidget*>(u"超级列表框1"_qs);
    QCOMPARE(rows->topLevelItemCount(), 2);
    // Counts the rows whose column-0 check box is ticked.
    auto ticks = [rows] {
        int n = 0;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            n += rows->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
        return n;
    };
    // Ticks only row 1, through the viewport at the centre of that row's check box.
    clickInWindow(rows->viewport(), WindowDriving::checkBoxCenter(rows, 1));
    QCOMPARE(ticks(), 1);
    clickInWindow(rental->findChild<QAbstractButton*>(u"全清"_qs));
    QCOMPARE(ticks(), 0);
    clickInWindow(rental->findChild<QAbstractButton*>(u"全选"_qs));
    QCOMPARE(ticks(), 2);
    // Settling both ticked rentals marks them returned (已还) and settled (已清), puts both books back
    // on the shelf (在库) and empties the list.
    clickInWindow(rental->findChild<QAbstractButton*>(u"归还按钮"_qs));
    QCOMPARE(h.shop.scalar(u"SELECT count(*) FROM zjk WHERE hf='已还' AND qf='已清'"_qs).toInt(), 2);
    QCOMPARE(h.shop.scalar(u"SELECT count(*) FROM tsk WHERE cjh='在库'"_qs).toInt(), 2);
    QCOMPARE(rows->topLevelItemCount(), 0);
    // A QPointer becomes null when the window is deleted, so 退出 is expected to destroy the rental
    // window and not merely hide it.
    QPointer<QWidget> gone(rental);
    clickInWindow(rental->findChild<QAbstractButton*>(u"退出按钮"_qs));
    QTRY_VERIFY(!gone);
    QVERIFY(reminder->isVisible());
    reminder->close();
}

void WiringTest::commandsWithoutWindowAreGreyedOut_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("新书入库") << int(MainCommand::AddBook) << true;
    QTest::newRow("会员登记") << int(MainCommand::AddMember) << true;
    QTest::newRow("会员充值") << int(MainCommand::TopUp) << true;
    QTest::newRow("租借管理") << int(MainCommand::RentalDesk) << true;
    QTest::newRow("图书管理") << int(MainCommand::ListBooks) << true;
    QTest::newRow("会员管理") << int(MainCommand::ListMembers) << true;
    QTest::newRow("租借列表") << int(MainCommand::ListRentals) << true;
    // 导出列表 stays disabled until a list has been shown. Every other command starts enabled.
    QTest::newRow("导出列表 before any list") << int(MainCommand::ExportList) << false;
    QTest::newRow("提醒器") << int(MainCommand::Reminder) << true;
    QTest::newRow("利润统计") << int(MainCommand::ProfitStatistics) << true;
    QTest::newRow("帐簿清算") << int(MainCommand::LedgerClearing) << true;
    QTest::newRow("系统设置") << int(MainCommand::Settings) << true;
}

void WiringTest::commandsWithoutWindowAreGreyedOut() {
    QFETCH(int, command);
    QFETCH(bool, enabled);
    ShellHarness h;
    auto main = h.makeMain();
    wireWindows(*main);
    const auto c = static_cast<MainCommand>(command);
    QCOMPARE(main->isCommandEnabled(c), enabled);
    QCOMPARE(main->action(c)->isEnabled(), enabled);
    // Every toolbar button mapped to this command must share its enabled state. The same holds for
    // the items of roll-up groups 0 and 1 below.
    for (int index = 0; index < MainCommands::kToolbarButtons; ++index) {
        if (MainCommands::forToolbarButton(index) == c)
            QCOMPARE(main->menus()->toolbarAction(index)->isEnabled(), enabled);
    }
    for (int group = 0; group < 2; ++group) {
        for (int item = 0; item < MainCommands::rollupItemCount(group); ++item) {
            if (MainCommands::forRollupItem(group, item) == c)
                QCOMPARE(main->rollUp()->itemButton(group, item)->isEnabled(), enabled);
        }
    }
    // The side search belongs to the lists.
    QVERIFY(main->sidePanel()->searchButton()->isEnabled());
}

QTEST_MAIN(WiringTest)
#include "tst_wiring.moc"
