#include "app/ui/MainMenus.h"

#include "common/ui/Pictures.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

MainMenus::MainMenus(QMainWindow* window) : QObject(window) {
    QMenuBar* bar = window->menuBar();

    QMenu* daily = bar->addMenu(QStringLiteral("日常操作(&F)"));
    daily->setObjectName(QStringLiteral("menuDaily"));
    entry(daily, MainCommand::AddBook, QStringLiteral("新书入库(&S)"), "actionAddBook");
    entry(daily, MainCommand::AddMember, QStringLiteral("会员登记(&R)"), "actionAddMember");
    entry(daily, MainCommand::RentalDesk, QStringLiteral("租借管理(&J)"), "actionRentalDesk");
    entry(daily, MainCommand::TopUp, QStringLiteral("会员充值(&C)"), "actionTopUp");
    daily->addSeparator();
    entry(daily, MainCommand::Away, QStringLiteral("暂时离开(&K)"), "actionAway");
    entry(daily, MainCommand::Exit, QStringLiteral("退出系统(&Q)"), "actionExit");

    QMenu* data = bar->addMenu(QStringLiteral("数据管理(&E)"));
    data->setObjectName(QStringLiteral("menuData"));
    entry(data, MainCommand::ListBooks, QStringLiteral("图书管理(&T)"), "actionListBooks");
    entry(data, MainCommand::ListMembers, QStringLiteral("会员管理(&R)"), "actionListMembers");
    entry(data, MainCommand::ListRentals, QStringLiteral("租借列表(&Z)"), "actionListRentals");
    entry(data, MainCommand::ExportList, QStringLiteral("导出列表(&E)..."), "actionExportList");
    data->addSeparator();
    entry(data, MainCommand::Reminder, QStringLiteral("提  醒  器(&S)"), "actionReminder");
    entry(data, MainCommand::ProfitStatistics, QStringLiteral("利润统计(&A)"), "actionProfitStatistics");
    entry(data, MainCommand::LedgerClearing, QStringLiteral("帐簿清算(&L)"), "actionLedgerClearing");
    data->addSeparator();
    entry(data, MainCommand::ImportOldData, QStringLiteral("导入旧数据(&I)..."), "actionImportOldData");
    entry(data, MainCommand::ImportBooksCsv, QStringLiteral("导入图书表格(&B)..."), "actionImportBooksCsv");
    entry(data, MainCommand::ImportMembersCsv, QStringLiteral("导入会员表格(&M)..."), "actionImportMembersCsv");
    data->addSeparator();
    entry(data, MainCommand::MoveDatabase, QStringLiteral("搬移数据库(&D)..."), "actionMoveDatabase");

    QMenu* system = bar->addMenu(QStringLiteral("系统维护(&X)"));
    system->setObjectName(QStringLiteral("menuSystem"));
    entry(system, MainCommand::Relogin, QStringLiteral("重新登录(&C)"), "actionRelogin");
    entry(system, MainCommand::ChangePassword, QStringLiteral("修改密码(&M)"), "actionChangePassword");
    entry(system, MainCommand::Settings, QStringLiteral("系统设置(&X)"), "actionSettings");
    system->addSeparator();
    entry(system, MainCommand::Backup, QStringLiteral("数据备份(&R)"), "actionBackup");
    entry(system, MainCommand::Restore, QStringLiteral("还原数据(&O)"), "actionRestore");
    // Present but never shown: the compaction is not for the shop's hands.
    entry(system, MainCommand::Compact, QStringLiteral("数据压缩(&Z)"), "actionCompact")->setVisible(false);

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    entry(help, MainCommand::Help, QStringLiteral("帮助(&H)"), "actionHelp")->setShortcut(QKeySequence::HelpContents);
    entry(help, MainCommand::About, QStringLiteral("关于(&A)"), "actionAbout");

    // The hidden level-0 entry popped up from the tray icon.
    m_trayMenu = new QMenu(QStringLiteral("托盘菜单"), window);
    m_trayMenu->setObjectName(QStringLiteral("托盘菜单"));
    m_trayShow = m_trayMenu->addAction(QStringLiteral("显 示(&X)"));
    m_trayShow->setObjectName(QStringLiteral("actionTrayShow"));
    m_trayExit = m_trayMenu->addAction(QStringLiteral("退 出(&Q)"));
    m_trayExit->setObjectName(QStringLiteral("actionTrayExit"));
    connect(m_trayShow, &QAction::triggered, this, [this] { emit commandChosen(MainCommand::ShowAgain); });
    connect(m_trayExit, &QAction::triggered, this, [this] { emit commandChosen(MainCommand::Exit); });

    buildToolBar(window);
}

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
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->toggleViewAction()->setEnabled(false);
    window->addToolBar(Qt::TopToolBarArea, m_toolBar);
    for (int index = 0; index < MainCommands::kToolbarButtons; ++index) {
        if (MainCommands::isToolbarSeparator(index)) {
            m_toolbarActions.append(m_toolBar->addSeparator());
            continue;
        }
        const QString caption = MainCommands::toolbarCaption(index);
        QAction* action = m_toolBar->addAction(Pictures::toolbarIcon(MainCommands::toolbarImage(index)), caption);
        action->setObjectName(QStringLiteral("toolbarButton%1").arg(index));
        action->setToolTip(caption);
        connect(action, &QAction::triggered, this, [this, index] { emit toolbarButtonClicked(index); });
        m_toolbarActions.append(action);
    }
}

QAction* MainMenus::toolbarAction(int index) const {
    return index >= 0 && index < m_toolbarActions.size() ? m_toolbarActions.at(index) : nullptr;
}
