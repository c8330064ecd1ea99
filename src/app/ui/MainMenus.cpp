/*
 * Builds the main window's menu bar from two constant tables, a tray menu kept off the menu bar,
 * and a fixed toolbar, and turns every activation into a signal. Menu and tray entries emit
 * commandChosen with their MainCommand, and toolbar buttons emit toolbarButtonClicked with their
 * index. Menu-bar actions are remembered per command in m_actions, and toolbar actions per button
 * index in m_toolbarActions, so callers can later enable or hide them. Everything is created once,
 * in the constructor, as children of the window or its menu bar.
 */
#include "app/ui/MainMenus.h"

#include "common/ui/Pictures.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The menu bar's menus, left to right.
struct Menu {
    // Caption with its Alt mnemonic after the &; name becomes the QMenu's objectName.
    const char16_t* caption;
    const char* name;
};

// The order here fixes each menu's index, which MenuEntry::menu refers to: 0 is 日常操作 through 3 帮助.
constexpr Menu kMenus[] = {
    {u"日常操作(&F)", "menuDaily"},
    {u"数据管理(&E)", "menuData"},
    {u"系统维护(&X)", "menuSystem"},
    {u"帮助(&H)", "menuHelp"},
};

// Their entries in order: menu, group within it (a separator between groups),
// caption, command, name.
struct MenuEntry {
    // Index into kMenus; the constructor looks it up without a range check, so it must be a valid
    // position in that table.
    int menu;
    // A menu's entries must be contiguous and listed in display order, since a separator is added
    // whenever the group differs from the previous entry's.
    int group;
    const char16_t* caption;
    MainCommand command;
    const char* name;
};

// The order is the on-screen order. For example, in menu 1 the group changes 0→1 before 提醒器, 1→2
// before 导入旧数据 and 2→3 before 搬移数据库, which gives three separators.
constexpr MenuEntry kEntries[] = {
    {0, 0, u"新书入库(&S)", MainCommand::AddBook, "actionAddBook"},
    {0, 0, u"会员登记(&R)", MainCommand::AddMember, "actionAddMember"},
    {0, 0, u"租借管理(&J)", MainCommand::RentalDesk, "actionRentalDesk"},
    {0, 0, u"会员充值(&C)", MainCommand::TopUp, "actionTopUp"},
    {0, 1, u"暂时离开(&K)", MainCommand::Away, "actionAway"},
    {0, 1, u"退出系统(&Q)", MainCommand::Exit, "actionExit"},
    {1, 0, u"图书管理(&T)", MainCommand::ListBooks, "actionListBooks"},
    {1, 0, u"会员管理(&R)", MainCommand::ListMembers, "actionListMembers"},
    {1, 0, u"租借列表(&Z)", MainCommand::ListRentals, "actionListRentals"},
    {1, 0, u"导出列表(&E)...", MainCommand::ExportList, "actionExportList"},
    {1, 1, u"提  醒  器(&S)", MainCommand::Reminder, "actionReminder"},
    {1, 1, u"利润统计(&A)", MainCommand::ProfitStatistics, "actionProfitStatistics"},
    {1, 1, u"帐簿清算(&L)", MainCommand::LedgerClearing, "actionLedgerClearing"},
    {1, 2, u"导入旧数据(&I)...", MainCommand::ImportOldData, "actionImportOldData"},
    {1, 2, u"导入图书表格(&B)...", MainCommand::ImportBooksCsv, "actionImportBooksCsv"},
    {1, 2, u"导入会员表格(&M)...", MainCommand::ImportMembersCsv, "actionImportMembersCsv"},
    {1, 3, u"搬移数据库(&D)...", MainCommand::MoveDatabase, "actionMoveDatabase"},
    {2, 0, u"重新登录(&C)", MainCommand::Relogin, "actionRelogin"},
    {2, 0, u"修改密码(&M)", MainCommand::ChangePassword, "actionChangePassword"},
    {2, 0, u"系统设置(&X)", MainCommand::Settings, "actionSettings"},
    {2, 1, u"数据备份(&R)", MainCommand::Backup, "actionBackup"},
    {2, 1, u"还原数据(&O)", MainCommand::Restore, "actionRestore"},
    {2, 1, u"数据压缩(&Z)", MainCommand::Compact, "actionCompact"},
    {3, 0, u"帮助(&H)", MainCommand::Help, "actionHelp"},
    {3, 0, u"关于(&A)", MainCommand::About, "actionAbout"},
};

} // namespace

MainMenus::MainMenus(QMainWindow* window) : QObject(window) {
    QList<QMenu*> menus;
    for (const Menu& m : kMenus) {
        menus.append(window->menuBar()->addMenu(QString::fromUtf16(m.caption)));
        menus.last()->setObjectName(QString::fromLatin1(m.name));
    }
    // lastGroup carries over from the previous menu; the isEmpty test keeps a menu's first entry
    // from getting a separator, as for menu 1's group 0 after menu 0 ended on group 1.
    int lastGroup = 0;
    for (const MenuEntry& e : kEntries) {
        QMenu* menu = menus.at(e.menu);
        if (e.group != lastGroup && !menu->isEmpty())
            menu->addSeparator();
        lastGroup = e.group;
        entry(menu, e.command, QString::fromUtf16(e.caption), e.name);
    }
    // Present but never shown: the compaction is not for the shop's hands.
    m_actions.value(MainCommand::Compact)->setVisible(false);
    // HelpContents is the platform's standard help key, so the Help entry reacts to it as well as
    // to its mnemonic.
    m_actions.value(MainCommand::Help)->setShortcut(QKeySequence::HelpContents);

    // The hidden level-0 entry popped up from the tray icon.
    m_trayMenu = new QMenu(QStringLiteral("托盘菜单"), window);
    m_trayMenu->setObjectName(QStringLiteral("托盘菜单"));
    m_trayShow = m_trayMenu->addAction(QStringLiteral("显 示(&X)"));
    m_trayShow->setObjectName(QStringLiteral("actionTrayShow"));
    m_trayExit = m_trayMenu->addAction(QStringLiteral("退 出(&Q)"));
    m_trayExit->setObjectName(QStringLiteral("actionTrayExit"));
    // The tray entries are not put in m_actions, but they feed the same commandChosen signal, so
    // the receiver that dispatches menu commands handles them too.
    connect(m_trayShow, &QAction::triggered, this, [this] { emit commandChosen(MainCommand::ShowAgain); });
    connect(m_trayExit, &QAction::triggered, this, [this] { emit commandChosen(MainCommand::Exit); });

    buildToolBar(window);
}

// Creates one menu action wired to emit its command and records it; a second entry for the same
// command would replace the first in m_actions while both still emit.
QAction* MainMenus::entry(QMenu* menu, MainCommand command, const QString& caption, const char* name) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, command] { emit commandChosen(command); });
    m_actions.insert(command, action);
    return action;
}

void MainMenus::buildToolBar(QMainWindow* window) {
    m_toolBar = new QToolBar(window);
    m_toolBar->setObjectName(QStringLiteral("工具条1"));
    // Neither movable nor floatable, and with its toggle action disabled it cannot be switched off
    // from the context menu either, so the buttons stay where they are.
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->toggleViewAction()->setEnabled(false);
    window->addToolBar(Qt::TopToolBarArea, m_toolBar);
    for (int index = 0; index < MainCommands::kToolbarButtons; ++index) {
        if (MainCommands::isToolbarSeparator(index)) {
            // Separators are stored too, so positions in m_toolbarActions match the MainCommands
            // button indices used by toolbarAction.
            m_toolbarActions.append(m_toolBar->addSeparator());
            continue;
        }
        const QString caption = MainCommands::toolbarCaption(index);
        QAction* action = m_toolBar->addAction(Pictures::toolbarIcon(MainCommands::toolbarImage(index)), caption);
        action->setObjectName(QStringLiteral("toolbarButton%1").arg(index));
        action->setToolTip(caption);
        // The index, not a command, is emitted; mapping it to a command is left to the receiver.
        connect(action, &QAction::triggered, this, [this, index] { emit toolbarButtonClicked(index); });
        m_toolbarActions.append(action);
    }
}

QAction* MainMenus::toolbarAction(int index) const {
    // Out-of-range indices, negative ones included, give nullptr instead of reaching at().
    return index >= 0 && index < m_toolbarActions.size() ? m_toolbarActions.at(index) : nullptr;
}
