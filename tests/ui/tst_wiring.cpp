// The main window's commands open the catalogue and member windows in the right mode.
#include "WindowTest.h"
#include "tst_shell_harness.h"

#include "app/ui/WindowWiring.h"
#include "books/ui/BookWindow.h"
#include "common/ui/Messages.h"
#include "members/ui/MemberWindow.h"

#include "app/ui/RollUpMenu.h"
#include "app/ui/SidePanel.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class WiringTest : public WindowTest {
    Q_OBJECT

private slots:
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void commandsWithoutWindowAreGreyedOut_data();
    void commandsWithoutWindowAreGreyedOut();
};

// Each row gives a command, the objectName of the top-level window it should show, and that
// window's expected title; TopUp opens the member window under a different caption.
void WiringTest::commandsOpenTheirWindows_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("新书入库") << int(MainCommand::AddBook) << "图书登记窗口"
                              << "图书登记窗口";
    QTest::newRow("会员登记") << int(MainCommand::AddMember) << "会员登记窗口"
                              << "会员登记窗口";
    QTest::newRow("会员充值") << int(MainCommand::TopUp) << "会员登记窗口"
                              << "会员充值窗口";
}

void WiringTest::commandsOpenTheirWindows() {
    QFETCH(int, command);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    ShellHarness h;
    auto main = h.makeMain();
    wireWindows(*main);
    // The command is expected to show its window synchronously, so the scan right after finds it
    // among the visible top-level widgets; if several match, the last one found is checked.
    main->runCommand(static_cast<MainCommand>(command));
    QWidget* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == window && w->isVisible())
            opened = w;
    }
    QVERIFY(opened);
    QCOMPARE(opened->windowTitle(), caption);
    opened->close();
    // Closing may hide the window only after events are processed, so QTRY_VERIFY keeps polling
    // until it is gone.
    QTRY_VERIFY(!opened->isVisible());
    // No notice may have been shown while opening and closing, so a command that fails with a
    // message fails this row.
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
}

// After wireWindows only the three commands with a window are enabled; every other command must be
// greyed out everywhere it appears.
void WiringTest::commandsWithoutWindowAreGreyedOut_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("新书入库") << int(MainCommand::AddBook) << true;
    QTest::newRow("会员登记") << int(MainCommand::AddMember) << true;
    QTest::newRow("会员充值") << int(MainCommand::TopUp) << true;
    QTest::newRow("租借管理") << int(MainCommand::RentalDesk) << false;
    QTest::newRow("图书管理") << int(MainCommand::ListBooks) << false;
    QTest::newRow("会员管理") << int(MainCommand::ListMembers) << false;
    QTest::newRow("租借列表") << int(MainCommand::ListRentals) << false;
    QTest::newRow("提醒器") << int(MainCommand::Reminder) << false;
    QTest::newRow("利润统计") << int(MainCommand::ProfitStatistics) << false;
    QTest::newRow("帐簿清算") << int(MainCommand::LedgerClearing) << false;
    QTest::newRow("系统设置") << int(MainCommand::Settings) << false;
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
    // A command can sit on a toolbar button, so each button mapped to it must carry the same
    // enabled state as the action.
    for (int index = 0; index < MainCommands::kToolbarButtons; ++index) {
        if (MainCommands::forToolbarButton(index) == c)
            QCOMPARE(main->menus()->toolbarAction(index)->isEnabled(), enabled);
    }
    // The roll-up has two groups, and every item in either group that maps to this command is
    // checked the same way.
    for (int group = 0; group < 2; ++group) {
        for (int item = 0; item < MainCommands::rollupItemCount(group); ++item) {
            if (MainCommands::forRollupItem(group, item) == c)
                QCOMPARE(main->rollUp()->itemButton(group, item)->isEnabled(), enabled);
        }
    }
    // So is the side search, until the lists come.
    QVERIFY(!main->sidePanel()->searchButton()->isEnabled());
}

QTEST_MAIN(WiringTest)
#include "tst_wiring.moc"
