/*
 * Tests the shop's main window with Qt Test. Each slot builds its own ShellHarness and gets a
 * MainWindow from makeMain. It then checks object names, captions, layout figures, and which
 * command fires from each menu entry, toolbar button or roll-up item. To see which command ran,
 * every handler is replaced by a recorder that appends to a heap list. Side effects show up in the
 * harness fields quits, sounds and documents, and in Messages. The exit test queues answers in
 * Messages before the confirmation and then reads back the notices that were shown. Each *_data
 * slot declares the columns and rows that its partner slot reads with QFETCH.
 */
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/ui/RollUpMenu.h"
#include "common/ConfigKeys.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "common/ui/VisualStyle.h"
#include "reports/ui/SidePanel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

// Registers MainCommand with the meta-type system so that values of it, and lists of it, can sit
// in QTest data columns.
Q_DECLARE_METATYPE(MainCommand)

namespace {

// The 26 commands that recordCommands wires and that the enablement and menu tests walk. A command
// left out of this array is never recorded or checked.
constexpr MainCommand kAllCommands[] = {
    MainCommand::AddBook,        MainCommand::AddMember,     MainCommand::RentalDesk,     MainCommand::TopUp,
    MainCommand::Away,           MainCommand::Exit,          MainCommand::ListBooks,      MainCommand::ListMembers,
    MainCommand::ListRentals,    MainCommand::ExportList,    MainCommand::Reminder,       MainCommand::ProfitStatistics,
    MainCommand::LedgerClearing, MainCommand::Relogin,       MainCommand::ChangePassword, MainCommand::Settings,
    MainCommand::Backup,         MainCommand::Restore,       MainCommand::Compact,        MainCommand::Help,
    MainCommand::About,          MainCommand::ImportOldData, MainCommand::ImportBooksCsv, MainCommand::ImportMembersCsv,
    MainCommand::MoveDatabase,   MainCommand::ShowAgain,
};

// Replaces every command by a recorder.
QList<MainCommand>* recordCommands(MainWindow& main) {
    // Allocated on the heap because each lambda keeps the raw pointer. The caller takes ownership
    // and wraps it in a unique_ptr.
    auto* ran = new QList<MainCommand>;
    // Each lambda captures its own command by value, so the log shows which command fired, and
    // fires twice if it ran twice.
    for (MainCommand c : kAllCommands)
        main.setCommandHandler(c, [ran, c] { ran->append(c); });
    return ran;
}

// Flattens a menu into one string per action: "-" for a separator, and the text plus " (hidden)"
// for an invisible action. One list comparison then checks order, text, separators and visibility
// at once.
QStringList captions(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out.append(a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isVisible() ? "" : " (hidden)"));
    return out;
}

} // namespace

// Every slot makes a fresh harness and window, so the only process-wide state a slot changes is
// the visual style, which rollupGroupsFitAtDesignSize puts back at its end.
class MainWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    void controls();
    void menus();
    void toolbar();
    void toolbarCommands_data();
    void toolbarCommands();
    void rollupCommands_data();
    void rollupCommands();
    void menuEntriesRunTheirCommands();
    void commandsWithoutHandlerAreGreyedOut();
    void resizing_data();
    void resizing();
    void geometryNeverNegative();
    void rollupGroupsFitAtDesignSize_data();
    void rollupGroupsFitAtDesignSize();
    void listBackgroundPicture();
    void clockAndMirror();
    void rollupGroupChange();
    void sidePictureShowsCover();
    void exit_data();
    void exit();
    void closeButtonEndsWithoutQuestion();
    void help_data();
    void help();
    void f1OpensTheGuide();
    void about();
};

void MainWindowTest::controls() {
    ShellHarness h;
    auto main = h.makeMain();
    QCOMPARE(main->objectName(), QStringLiteral("主窗口"));
    QCOMPARE(main->windowTitle(), QStringLiteral("【墨禾书店管理系统 V1.0】 作者：晓川"));
    QVERIFY(!main->isVisible());
    // The client height below the menu bar is 454, the design height that resizing_data and
    // geometryNeverNegative also start from.
    QCOMPARE(main->height() - main->menuBar()->sizeHint().height(), 454);
    // The name is passed as the failure message, so a missing object is named in the output.
    for (const char* name :
         {"工具条1", "分组框1", "卷帘式菜单1", "超级列表框1", "图片框1", "纵向滚动条1", "状态条1", "外形框1", "组合框1",
          "查找内容框", "查找会员", "分组框3", "分组框2", "超级列表框2", "图片框2", "时钟1"})
        QVERIFY2(main->findChild<QObject*>(QString::fromUtf8(name)), name);
    // Hint boxes and labels are numbered 1 to 5, matching the five counters that
    // rollupGroupsFitAtDesignSize checks.
    for (int n = 1; n <= 5; ++n) {
        QVERIFY(main->findChild<QLabel*>(QStringLiteral("提示框%1").arg(n)));
        QVERIFY(main->findChild<QLabel*>(QStringLiteral("标签%1").arg(n)));
    }
    QCOMPARE(main->findChild<QLabel*>(QStringLiteral("提示框1"))->text(), QStringLiteral("共有图书：      本"));
    QCOMPARE(main->findChild<QLabel*>(QStringLiteral("提示框5"))->text(), QStringLiteral("新    书：      本"));
    QCOMPARE(main->findChild<QGroupBox*>(QStringLiteral("分组框2"))->title(), QStringLiteral("排行榜："));
    QCOMPARE(main->findChild<QPushButton*>(QStringLiteral("查找会员"))->text(), QStringLiteral("查找"));

    // The side panel lives in the roll-up's third group.
    RollUpMenu* rollUp = main->rollUp();
    QCOMPARE(rollUp->count(), 3);
    QCOMPARE(rollUp->itemText(0), QStringLiteral("日常操作"));
    QCOMPARE(rollUp->itemText(1), QStringLiteral("数据管理"));
    QCOMPARE(rollUp->itemText(2), QStringLiteral("统计信息"));
    QCOMPARE(rollUp->widget(2), main->sidePanel());
    QCOMPARE(rollUp->itemButton(0, 0)->text(), QStringLiteral("租借管理"));
    QCOMPARE(rollUp->itemButton(0, 0)->iconSize(), QSize(32, 32));
    QCOMPARE(rollUp->itemButton(1, 4)->text(), QStringLiteral("帐簿清算"));
    // Group 1 holds buttons 0 to 4 only, so index 5 yields null. rollupCommands uses the same
    // boundary.
    QVERIFY(!rollUp->itemButton(1, 5));

    // Visibility and geometry are checked only after show, once the window has been laid out. The
    // cover sits exactly over the empty list, and the pager stays hidden.
    main->show();
    QVERIFY(main->cover()->isVisible());
    QCOMPARE(main->cover()->geometry(), main->mainList()->geometry());
    QVERIFY(!main->pager()->isVisible());
    QCOMPARE(main->mainList()->topLevelItemCount(), 0);

    auto* bar = main->findChild<QStatusBar*>(QStringLiteral("状态条1"));
    QCOMPARE(main->statusText(0), QStringLiteral("操作员"));
    QCOMPARE(main->statusText(1), QStringLiteral("时间"));
    QVERIFY(!main->statusText(2).isEmpty());
    // Only direct children are counted, so labels nested deeper in the bar are ignored. Panel 0
    // (operator) is 130 wide and panel 1 (time) is 180 wide; the third panel's width is not fixed.
    const QList<QLabel*> panels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 3);
    QCOMPARE(panels[0]->width(), 130);
    QCOMPARE(panels[1]->width(), 180);
    // The clock is a one-second repeating timer, already running before show.
    auto* clock = main->findChild<QTimer*>(QStringLiteral("时钟1"));
    QCOMPARE(clock->interval(), 1000);
    QVERIFY(clock->isActive());
}

void MainWindowTest::menus() {
    ShellHarness h;
    auto main = h.makeMain();
    QStringList top;
    for (QAction* a : main->menuBar()->actions())
        top.append(a->text());
    // Captions keep their & mnemonics, so comparisons include them.
    QCOMPARE(top, (QStringList{"日常操作(&F)", "数据管理(&E)", "系统维护(&X)", "帮助(&H)"}));
    const QList<QAction*> bar = main->menuBar()->actions();
    QCOMPARE(captions(bar[0]->menu()), (QStringList{"新书入库(&S)", "会员登记(&R)", "租借管理(&J)", "会员充值(&C)", "-",
                                                    "暂时离开(&K)", "退出系统(&Q)"}));
    QCOMPARE(captions(bar[1]->menu()),
             (QStringList{"图书管理(&T)", "会员管理(&R)", "租借列表(&Z)", "导出列表(&E)...", "-", "提  醒  器(&S)",
                          "利润统计(&A)", "帐簿清算(&L)", "-", "导入旧数据(&I)...", "导入图书表格(&B)...",
                          "导入会员表格(&M)...", "-", "搬移数据库(&D)..."}));
    // The compaction entry is present but hidden, and captions marks it " (hidden)".
    QCOMPARE(captions(bar[2]->menu()), (QStringList{"重新登录(&C)", "修改密码(&M)", "系统设置(&X)", "-", "数据备份(&R)",
                                                    "还原数据(&O)", "数据压缩(&Z) (hidden)"}));
    QCOMPARE(captions(bar[3]->menu()), (QStringList{"帮助(&H)", "关于(&A)"}));
    // Only the presence of a shortcut is checked here; f1OpensTheGuide presses the key itself.
    QVERIFY(!main->action(MainCommand::Help)->shortcut().isEmpty());
    QCOMPARE(main->menus()->trayMenu()->title(), QStringLiteral("托盘菜单"));
    QCOMPARE(captions(main->menus()->trayMenu()), (QStringList{"显 示(&X)", "退 出(&Q)"}));
}

void MainWindowTest::toolbar() {
    ShellHarness h;
    auto main = h.makeMain();
    QToolBar* bar = main->findChild<QToolBar*>(QStringLiteral("工具条1"));
    // Fifteen actions, four of them separators (at 0, 5, 11 and 14).
    QCOMPARE(bar->actions().size(), 15);
    QCOMPARE(bar->iconSize(), QSize(16, 16));
    const QStringList expected{"-",        "新书入库", "会员登记", "租借管理", "会员充值",
                               "-",        "图书管理", "会员管理", "租借列表", "利润统计",
                               "帐簿清算", "-",        "离开一下", "退出系统", "-"};
    for (int i = 0; i < 15; ++i) {
        QAction* a = main->menus()->toolbarAction(i);
        // toolbarAction(i) must be the very action at position i on the bar, which lets
        // toolbarCommands replay a click through it.
        QCOMPARE(a, bar->actions().at(i));
        QCOMPARE(a->isSeparator() ? QStringLiteral("-") : a->text(), expected.at(i));
        if (!a->isSeparator()) {
            // Each button's tooltip repeats its text, and each one must carry an icon.
            QCOMPARE(a->toolTip(), a->text());
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        }
    }
}

void MainWindowTest::toolbarCommands_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<MainCommand>>("ran");
    using L = QList<MainCommand>;
    // Covers every bar position plus -1, 15 and 1000. Separators and out-of-range indices must run
    // nothing, and position 12 ("离开一下") maps to Away.
    const std::pair<int, L> rows[] = {
        {-1, {}},
        {0, {}},
        {1, {MainCommand::AddBook}},
        {2, {MainCommand::AddMember}},
        {3, {MainCommand::RentalDesk}},
        {4, {MainCommand::TopUp}},
        {5, {}},
        {6, {MainCommand::ListBooks}},
        {7, {MainCommand::ListMembers}},
        {8, {MainCommand::ListRentals}},
        {9, {MainCommand::ProfitStatistics}},
        {10, {MainCommand::LedgerClearing}},
        {11, {}},
        {12, {MainCommand::Away}},
        {13, {MainCommand::Exit}},
        {14, {}},
        {15, {}},
        {1000, {}},
    };
    // addRow formats each row's name from the index, e.g. "button 13".
    for (const auto& [index, ran] : rows)
        QTest::addRow("button %d", index) << index << ran;
}

void MainWindowTest::toolbarCommands() {
    QFETCH(int, index);
    QFETCH(QList<MainCommand>, ran);
    ShellHarness h;
    auto main = h.makeMain();
    // Recorders replace every handler, so nothing real (exit, dialogs) runs.
    std::unique_ptr<QList<MainCommand>> log(recordCommands(*main));
    main->runToolbarButton(index);
    QCOMPARE(*log, ran);
    // A click on the real button does the same.
    if (QAction* a = main->menus()->toolbarAction(index)) {
        log->clear();
        a->trigger();
        QCOMPARE(*log, ran);
    }
    // Even the Exit row leaves quits empty and shows no message, because the recorder replaced the
    // real exit.
    QVERIFY(h.quits.isEmpty());
    QVERIFY(Messages::shown().isEmpty());
}

void MainWindowTest::rollupCommands_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("item");
    QTest::addColumn<QList<MainCommand>>("ran");
    using L = QList<MainCommand>;
    // Group 0 is ordered differently from the toolbar: the rental desk comes first, then new book,
    // member and top-up.
    QTest::newRow("0/0 rental desk") << 0 << 0 << L{MainCommand::RentalDesk};
    QTest::newRow("0/1 new book") << 0 << 1 << L{MainCommand::AddBook};
    QTest::newRow("0/2 new member") << 0 << 2 << L{MainCommand::AddMember};
    QTest::newRow("0/3 top-up") << 0 << 3 << L{MainCommand::TopUp};
    QTest::newRow("0/4 none") << 0 << 4 << L{};
    QTest::newRow("1/0 books") << 1 << 0 << L{MainCommand::ListBooks};
    QTest::newRow("1/1 members") << 1 << 1 << L{MainCommand::ListMembers};
    QTest::newRow("1/2 rentals") << 1 << 2 << L{MainCommand::ListRentals};
    QTest::newRow("1/3 statistics") << 1 << 3 << L{MainCommand::ProfitStatistics};
    QTest::newRow("1/4 ledger") << 1 << 4 << L{MainCommand::LedgerClearing};
    QTest::newRow("1/5 none") << 1 << 5 << L{};
    // Group 2 holds the side panel and has no buttons; groups 3 and -1 do not exist.
    QTest::newRow("2/0 side panel group") << 2 << 0 << L{};
    QTest::newRow("3/0 no group") << 3 << 0 << L{};
    QTest::newRow("-1/-1") << -1 << -1 << L{};
}

void MainWindowTest::rollupCommands() {
    QFETCH(int, group);
    QFETCH(int, item);
    QFETCH(QList<MainCommand>, ran);
    ShellHarness h;
    auto main = h.makeMain();
    std::unique_ptr<QList<MainCommand>> log(recordCommands(*main));
    main->runRollupItem(group, item);
    QCOMPARE(*log, ran);
    // For a button that exists, the window is shown and its group opened first, so the mouse click
    // lands on a button that is on screen.
    if (QToolButton* button = main->rollUp()->itemButton(group, item)) {
        log->clear();
        main->show();
        main->rollUp()->setCurrentIndex(group);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(*log, ran);
    }
}

void MainWindowTest::menuEntriesRunTheirCommands() {
    ShellHarness h;
    auto main = h.makeMain();
    std::unique_ptr<QList<MainCommand>> log(recordCommands(*main));
    // Each action must run exactly its own handler, once.
    for (MainCommand c : kAllCommands) {
        log->clear();
        main->action(c)->trigger();
        QCOMPARE(*log, QList<MainCommand>{c});
    }
    log->clear();
    // The tray menu's exit entry routes to the same Exit command.
    main->menus()->trayExitAction()->trigger();
    QCOMPARE(*log, QList<MainCommand>{MainCommand::Exit});
}

void MainWindowTest::commandsWithoutHandlerAreGreyedOut() {
    // A command whose window is not wired in is greyed out everywhere it
    // appears, and a click on it does nothing.
    ShellHarness h;
    auto main = h.makeMain();
    main->show();
    // The commands the harness window serves without extra wiring. Every other command in
    // kAllCommands must be disabled.
    const QList<MainCommand> shells{
        MainCommand::Away,           MainCommand::Exit,           MainCommand::Relogin,
        MainCommand::ChangePassword, MainCommand::Backup,         MainCommand::Restore,
        MainCommand::Compact,        MainCommand::Help,           MainCommand::About,
        MainCommand::ImportOldData,  MainCommand::ImportBooksCsv, MainCommand::ImportMembersCsv,
        MainCommand::MoveDatabase,   MainCommand::ShowAgain};
    for (MainCommand c : kAllCommands) {
        QCOMPARE(main->isCommandEnabled(c), shells.contains(c));
        // The hidden compaction entry is never enabled by Qt (hidden actions are not).
        if (c != MainCommand::Compact)
            QCOMPARE(main->action(c)->isEnabled(), shells.contains(c));
    }
    // forToolbarButton returns no command for separators, and those positions are skipped.
    for (int index = 0; index < MainCommands::kToolbarButtons; ++index) {
        if (const auto c = MainCommands::forToolbarButton(index))
            QCOMPARE(main->menus()->toolbarAction(index)->isEnabled(), shells.contains(*c));
    }
    // Every button in groups 0 and 1 belongs to a command outside the shells list, so all of them
    // must be disabled.
    for (int group = 0; group < 2; ++group) {
        for (int item = 0; item < MainCommands::rollupItemCount(group); ++item)
            QVERIFY(!main->rollUp()->itemButton(group, item)->isEnabled());
    }
    // Clicks on disabled controls: the roll-up rental desk, toolbar position 3 (also the rental
    // desk) and Settings. The checks below prove that none of them opened anything.
    QTest::mouseClick(main->rollUp()->itemButton(0, 0), Qt::LeftButton);
    main->menus()->toolbarAction(3)->trigger();
    main->action(MainCommand::Settings)->trigger();

    // The side search too: nothing to search with yet.
    SidePanel* side = main->sidePanel();
    QVERIFY(!side->searchButton()->isEnabled());
    QVERIFY(!side->searchText()->isEnabled());
    QVERIFY(!side->searchChoice()->isEnabled());

    QVERIFY(main->isVisible());
    QVERIFY(Messages::shown().isEmpty());
    QVERIFY(h.quits.isEmpty());
    // No other top-level widget may have become visible; the object name identifies any that did.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || w == main.get(), qPrintable(w->objectName()));

    // Wiring a window in is all it takes to make its command live.
    int ran = 0;
    // Setting one handler enables the menu action, the toolbar button and the roll-up button
    // together. The two clicks that follow bring ran to 2.
    main->setCommandHandler(MainCommand::RentalDesk, [&ran] { ++ran; });
    QVERIFY(main->action(MainCommand::RentalDesk)->isEnabled());
    QVERIFY(main->menus()->toolbarAction(3)->isEnabled());
    QVERIFY(main->rollUp()->itemButton(0, 0)->isEnabled());
    QTest::mouseClick(main->rollUp()->itemButton(0, 0), Qt::LeftButton);
    main->menus()->toolbarAction(3)->trigger();
    QCOMPARE(ran, 2);
    // An empty function counts as no handler and greys the action out again.
    main->setCommandHandler(MainCommand::RentalDesk, {});
    QVERIFY(!main->action(MainCommand::RentalDesk)->isEnabled());

    // A search handler enables the button and the text field. Return in the field runs the
    // handler, taking ran from 2 to 3.
    main->setSearchHandler([&ran] { ++ran; });
    QVERIFY(side->searchButton()->isEnabled());
    QVERIFY(side->searchText()->isEnabled());
    QTest::keyClick(side->searchText(), Qt::Key_Return);
    QCOMPARE(ran, 3);
}

// The designed figures: a client area of W x H places the frame at W-18 by
// H-57, the list 136 pixels narrower and 12 lower than the frame, the pager at
// the frame's right edge; 18 pixels a row of the list's rows area.
void MainWindowTest::resizing_data() {
    QTest::addColumn<QSize>("client"); // outer window width, height below the menu bar
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("list");
    QTest::addColumn<int>("rollUpHeight");
    QTest::addColumn<int>("pagerX");
    QTest::addColumn<int>("pagerHeight");
    // Worked design row: frame 700-18=682 by 454-57=397, list 682-136=546 by 397-12=385, roll-up
    // as tall as the list. The pager's x is 682-16=666 and its height 385-16=369; the other rows
    // keep the same offsets.
    QTest::newRow("design size 700 x 454")
        << QSize(700, 454) << QSize(682, 397) << QSize(546, 385) << 385 << 666 << 369;
    QTest::newRow("large 1280 x 800") << QSize(1280, 800) << QSize(1262, 743) << QSize(1126, 731) << 731 << 1246 << 715;
    QTest::newRow("odd 813 x 555") << QSize(813, 555) << QSize(795, 498) << QSize(659, 486) << 486 << 779 << 470;
}

void MainWindowTest::resizing() {
    QFETCH(QSize, client);
    QFETCH(QSize, frame);
    QFETCH(QSize, list);
    QFETCH(int, rollUpHeight);
    QFETCH(int, pagerX);
    QFETCH(int, pagerHeight);
    ShellHarness h;
    auto main = h.makeMain();
    main->show();
    // The width is the window's outer width, frame included.
    const int frameMargin = main->frameGeometry().width() - main->width();
    // The menu bar's height is added back because the client figures exclude it.
    main->resize(client.width() - frameMargin, client.height() + main->menuBar()->sizeHint().height());
    // Lets the resize and the layout it triggers run before sizes are read.
    QApplication::processEvents();
    QCOMPARE(main->frameGeometry().width(), client.width());
    auto* frameBox = main->findChild<QGroupBox*>(QStringLiteral("分组框1"));
    QCOMPARE(frameBox->size(), frame);
    QCOMPARE(main->rollUp()->height(), rollUpHeight);
    QCOMPARE(main->mainList()->size(), list);
    QCOMPARE(main->cover()->geometry(), main->mainList()->geometry());
    QCOMPARE(main->pager()->x(), pagerX);
    QCOMPARE(main->pager()->height(), pagerHeight);
    // The rows that show whole in the list's own rows area, header and frame left out.
    QTRY_COMPARE(main->rowsPerPage(), main->mainList()->viewport()->height() / 18);
    // A lower bound that allows 40 pixels for header and frame; a 385-high list must give at least
    // (385-40)/18 = 19 rows.
    QVERIFY(main->rowsPerPage() >= (list.height() - 40) / 18);
    // Nothing of the frame disappears under the status bar.
    QVERIFY(frameBox->mapTo(main.get(), QPoint(0, frameBox->height())).y() <= main->statusBar()->y());
}

void MainWindowTest::geometryNeverNegative() {
    // compute takes the height first, then the width; these are the same figures as the design row
    // of resizing_data.
    QCOMPARE(MainGeometry::compute(454, 700), (MainGeometry{385, 682, 397, 546, 385, 666, 369}));
    const MainGeometry tiny = MainGeometry::compute(60, 20);
    // For height 60 and width 20 the frame is 20-18=2 by 60-57=3. Every figure that would go
    // negative, such as 3-12 for the list, is clamped to 0.
    QCOMPARE(tiny, (MainGeometry{0, 2, 3, 0, 0, 0, 0}));
    // A zero client area gives a default-constructed, all-zero geometry.
    QCOMPARE(MainGeometry::compute(0, 0), MainGeometry{});
}

void MainWindowTest::rollupGroupsFitAtDesignSize_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("group");
    // Six rows: both visual styles times the three roll-up groups.
    for (int style : {0, 1})
        for (int group = 0; group < 3; ++group)
            QTest::addRow("style %d, group %d", style, group) << style << group;
}

void MainWindowTest::rollupGroupsFitAtDesignSize() {
    // Unmaximised, every roll-up group shows whole: no scroll bars, nothing cut.
    QFETCH(int, style);
    QFETCH(int, group);
    // Applied before the window is built, so makeMain builds it under this style.
    VisualStyle::apply(style);
    ShellHarness h;
    auto main = h.makeMain();
    // The counters' group gets its caption with the first list.
    main->findChild<QGroupBox*>(QStringLiteral("分组框3"))->setTitle(QStringLiteral("图书信息："));
    main->show();
    main->rollUp()->setCurrentIndex(group);
    QApplication::processEvents();
    // Relies on the parent chain page -> viewport -> QScrollArea that the roll-up builds around
    // each group.
    QWidget* page = main->rollUp()->widget(group);
    QWidget* viewport = page->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(viewport->parentWidget());
    QVERIFY(area);
    QVERIFY(!area->verticalScrollBar()->isVisible());
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    const QRect room = viewport->rect();
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Only widgets placed directly on the page or inside a group box are checked, and hidden
        // ones are skipped. Each must lie wholly inside the viewport.
        const bool placed = w->parentWidget() == page || qobject_cast<QGroupBox*>(w->parentWidget());
        if (!placed || !w->isVisibleTo(page))
            continue;
        const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
        QVERIFY2(room.contains(at), qPrintable(w->objectName()));
    }
    for (int n = 1; n <= 5; ++n) {
        CounterCaption* caption = main->sidePanel()->counterCaption(n);
        // Each counter caption is at least as wide as its size hint, so its text is not cut.
        QVERIFY(caption->width() >= caption->sizeHint().width());
        // A count too wide for the caption's gap is drawn smaller, never cut.
        CountLabel* number = main->sidePanel()->counterNumber(n);
        QApplication::processEvents();
        QVERIFY(caption->rect().contains(number->geometry()));
        // A two-digit count fits, so the fitted font stays the label's own font.
        number->setText(QStringLiteral("12"));
        QCOMPARE(number->fittedFont(), number->font());
        // Counts of four, six and seven digits must fit, in the fitted font, within the label's
        // contents width.
        for (const char* count : {"1234", "123456", "1234567"}) {
            number->setText(QString::fromLatin1(count));
            QVERIFY2(QFontMetrics(number->fittedFont()).horizontalAdvance(number->text()) <=
                         number->contentsRect().width(),
                     count);
        }
    }
    // Leaves style 1 in force for the slots that follow, whichever row ran.
    VisualStyle::apply(1);
}

void MainWindowTest::listBackgroundPicture() {
    ShellHarness h;
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(QColor(10, 200, 30));
    // A picture named 1.jpg in the shop folder, written before makeMain, becomes the list's
    // background.
    QVERIFY(tile.save(h.shop.path(QStringLiteral("1.jpg")), "JPG"));
    auto main = h.makeMain();
    const QBrush base = main->mainList()->palette().brush(QPalette::Base);
    // The 8 by 8 image is used as a texture brush at its own size, not scaled to the list.
    QCOMPARE(base.style(), Qt::TexturePattern);
    QCOMPARE(base.texture().size(), QSize(8, 8));

    ShellHarness without;
    auto plain = without.makeMain();
    // A second harness with no picture gives a plain solid base.
    QCOMPARE(plain->mainList()->palette().brush(QPalette::Base).style(), Qt::SolidPattern);
}

void MainWindowTest::clockAndMirror() {
    ShellHarness h;
    h.shop.clock().set(QDateTime(QDate(2005, 8, 1), QTime(9, 5, 7)));
    auto main = h.makeMain();
    QStringList mirrored;
    // Each tick writes the time to status panel 1 and also hands it to the mirror callback. Month,
    // day and hour are unpadded; minutes and seconds take two digits.
    main->setClockMirror([&](const QString& text) { mirrored.append(text); });
    main->tickClock();
    QCOMPARE(main->statusText(1), QStringLiteral("2005-8-1 9:05:07"));
    QCOMPARE(mirrored, QStringList{QStringLiteral("2005-8-1 9:05:07")});
    // An empty function stops the mirroring, so the next tick leaves mirrored at one entry.
    main->setClockMirror({});
    h.shop.clock().set(QDateTime(QDate(2005, 8, 1), QTime(9, 5, 8)));
    main->tickClock();
    QCOMPARE(main->statusText(1), QStringLiteral("2005-8-1 9:05:08"));
    QCOMPARE(mirrored.size(), 1);
    // The timer itself writes too.
    h.shop.clock().set(QDateTime(QDate(2005, 8, 2), QTime(0, 0, 0)));
    // The real one-second timer must also write the panel; up to three seconds are allowed.
    QTRY_COMPARE_WITH_TIMEOUT(main->statusText(1), QStringLiteral("2005-8-2 0:00:00"), 3000);
}

void MainWindowTest::rollupGroupChange() {
    ShellHarness h;
    auto main = h.makeMain();
    main->show();
    // Opening 统计信息 by hand leaves the cover over the list.
    main->rollUp()->setCurrentIndex(2);
    QVERIFY(main->cover()->isVisible());
    QCOMPARE(h.sounds, QStringList{Sounds::Switch});
    main->setCoverVisible(false);
    main->rollUp()->setCurrentIndex(1);
    QVERIFY(!main->cover()->isVisible());
    main->rollUp()->setCurrentIndex(0);
    QVERIFY(main->cover()->isVisible());
    // Three changes, three sounds.
    QCOMPARE(h.sounds.size(), 3);
}

void MainWindowTest::sidePictureShowsCover() {
    ShellHarness h;
    auto main = h.makeMain();
    main->show();
    main->rollUp()->setCurrentIndex(2);
    main->setCoverVisible(false);
    // A double-click on the side picture brings the cover back and returns the roll-up to group 0.
    QTest::mouseDClick(main->sidePanel()->picture(), Qt::LeftButton);
    QVERIFY(main->cover()->isVisible());
    QCOMPARE(main->rollUp()->currentIndex(), 0);
}

void MainWindowTest::exit_data() {
    QTest::addColumn<QString>("setting"); // empty: key absent
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("backedUp");
    // A backup is made only when the clerk says yes and AutoBackup is absent or "1"; the values
    // "0" and "2" skip it.
    QTest::newRow("no: nothing happens") << "" << false << false;
    QTest::newRow("yes, setting absent: backup") << "" << true << true;
    QTest::newRow("yes, setting 1: backup") << "1" << true << true;
    QTest::newRow("yes, setting 2: no backup") << "2" << true << false;
    QTest::newRow("yes, setting 0: no backup") << "0" << true << false;
}

void MainWindowTest::exit() {
    QFETCH(QString, setting);
    QFETCH(bool, answer);
    QFETCH(bool, backedUp);
    ShellHarness h;
    h.makeBackupFolder();
    if (!setting.isEmpty())
        QVERIFY(h.shop.ctx().config().write(ConfigKeys::AutoBackup, setting).ok());
    // A file holding "previous" is written first, so the test can tell whether the exit overwrote
    // it.
    const QString autoBackup = h.backupPath(QStringLiteral("自动备份.bf"));
    QFile old(autoBackup);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    auto main = h.makeMain();
    main->show();

    // Supplies the answer to the confirmation that Exit asks for.
    Messages::queueAnswers({answer});
    main->action(MainCommand::Exit)->trigger();
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{info(QStringLiteral("提示信息"), QStringLiteral("您真的要退出系统吗？"))});
    // On yes, the program quits with code 0, closes the database and hides the window. On no, all
    // three stay as they were.
    QCOMPARE(h.quits, answer ? QList<int>{0} : QList<int>{});
    QCOMPARE(h.shop.db().isOpen(), !answer);
    QCOMPARE(main->isVisible(), !answer);
    QCOMPARE(h.shop.fileBytes(QStringLiteral("备份/自动备份.bf")) != QByteArray("previous"), backedUp);
    if (backedUp)
        QVERIFY(QFile(autoBackup).size() > 100);
}

void MainWindowTest::closeButtonEndsWithoutQuestion() {
    ShellHarness h;
    h.makeBackupFolder();
    auto main = h.makeMain();
    main->show();
    // Closing the window asks nothing, and otherwise behaves like a confirmed exit with AutoBackup
    // absent.
    QVERIFY(main->close());
    QVERIFY(Messages::shown().isEmpty());
    QCOMPARE(h.quits, QList<int>{0});
    QVERIFY(!h.shop.db().isOpen());
    QVERIFY(QFile::exists(h.backupPath(QStringLiteral("自动备份.bf"))));
    // Ends once, whatever comes after.
    main->shutDown();
    QCOMPARE(h.quits.size(), 1);
}

namespace {

// Creates the parent folders, then an empty file. If the open fails, QVERIFY returns only from
// touch; the calling test keeps going, with the failure recorded.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// Which help the shop gets: its own help.chm, else the guide in the program
// folder, else the guide installed for everybody, else a notice. When nothing
// on the computer opens it, the clerk is told where the file is.
void MainWindowTest::help_data() {
    QTest::addColumn<QStringList>("present"); // help.chm, guide, shared
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("noViewer");
    QTest::newRow("nothing: a notice") << QStringList{} << QString() << false;
    QTest::newRow("help.chm before the guide") << QStringList{"help.chm", "guide", "shared"} << "help.chm" << false;
    QTest::newRow("the folder's guide") << QStringList{"guide"} << "guide" << false;
    QTest::newRow("the folder's guide before the shared one") << QStringList{"guide", "shared"} << "guide" << false;
    QTest::newRow("the shared guide") << QStringList{"shared"} << "shared" << false;
    QTest::newRow("help.chm and no viewer") << QStringList{"help.chm", "guide"} << "help.chm" << true;
    QTest::newRow("the guide and no browser") << QStringList{"guide"} << "guide" << true;
    QTest::newRow("the shared guide and no browser") << QStringList{"shared"} << "shared" << true;
}

void MainWindowTest::help() {
    QFETCH(QStringList, present);
    QFETCH(QString, opened);
    QFETCH(bool, noViewer);
    ShellHarness h;
    // With noViewer set, the open is still recorded in documents but fails, which leads to the
    // notice naming the file.
    h.noViewer = noViewer;
    // Gives the shared guide a path outside the shop folder; the folder is removed when the test
    // ends.
    QTemporaryDir installed;
    const QMap<QString, QString> paths{{"help.chm", h.shop.path(QStringLiteral("help.chm"))},
                                       {"guide", h.shop.path(QStringLiteral("guide/index.html"))},
                                       {"shared", installed.filePath(QStringLiteral("guide/index.html"))}};
    for (const QString& p : present)
        touch(paths.value(p));
    ShellServices services = h.services();
    // The shared guide is named even when it is missing: a stale path must not be opened.
    services.sharedGuide = paths.value(QStringLiteral("shared"));
    // Built directly rather than through makeMain, so that the altered services are the ones in
    // use.
    MainWindow main(h.shop.ctx(), services);
    main.action(MainCommand::Help)->trigger();
    // Three outcomes: no file gives a notice and nothing opened; a file with no viewer is
    // attempted, then a notice naming its path; otherwise the file opens silently.
    if (opened.isEmpty()) {
        QVERIFY(h.documents.isEmpty());
        QCOMPARE(Messages::shownNotices(),
                 QList<Notice>{
                     info(QStringLiteral("提示信息"), QStringLiteral("没有安装帮助文件（help.chm），无法打开帮助。"))});
    } else if (noViewer) {
        QCOMPARE(h.documents, QStringList{paths.value(opened)});
        QCOMPARE(
            Messages::shownNotices(),
            QList<Notice>{info(QStringLiteral("提示信息"),
                               QStringLiteral("这台电脑上没有能打开帮助的程序（浏览器或帮助阅读器），无法打开帮助。"
                                              "\n帮助文件在：") +
                                   paths.value(opened))});
    } else {
        QCOMPARE(h.documents, QStringList{paths.value(opened)});
        QVERIFY(Messages::shown().isEmpty());
    }
}

// The key itself, as the clerk presses it, reaches the guide ./run installs.
void MainWindowTest::f1OpensTheGuide() {
    ShellHarness h;
    touch(h.shop.path(QStringLiteral("guide/index.html")));
    auto main = h.makeMain();
    main->show();
    // The window must be active for the F1 key press to reach its shortcut.
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(main.get(), Qt::Key_F1);
    QCOMPARE(h.documents, QStringList{h.shop.path(QStringLiteral("guide/index.html"))});
    QVERIFY(Messages::shown().isEmpty());
}

void MainWindowTest::about() {
    ShellHarness h;
    auto main = h.makeMain();
    QString name, title, text;
    int clientHeight = 0;
    // Registered before the trigger, so the dialog can be inspected and dismissed while it is
    // open. The handler reads it, then clicks its single OK button.
    const auto waiting = whenModal(QStringLiteral("关于"), [&](QWidget* w) {
        name = w->objectName();
        title = w->windowTitle();
        clientHeight = w->height();
        for (QLabel* l : w->findChildren<QLabel*>())
            text += l->text();
        auto* ok = w->findChild<QPushButton*>();
        QCOMPARE(ok->text(), QStringLiteral("确 定"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    main->action(MainCommand::About)->trigger();
    QCOMPARE(name, QStringLiteral("关于"));
    QCOMPARE(title, QStringLiteral("关于"));
    // The dialog's height is fixed at 142.
    QCOMPARE(clientHeight, 142);
    QCOMPARE(text, QStringLiteral("墨禾书店管理系统 V1.0"));
    // Once OK is clicked, no modal widget remains.
    QVERIFY(!QApplication::activeModalWidget());
}

// Creates the application and runs every slot in declaration order. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
