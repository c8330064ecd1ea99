#pragma once

#include "app/MainCommands.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/ShellServices.h"
#include "reports/ui/MainListView.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class AppContext;
class BackupFlows;
class ImportFlows;
class MainListController;
class MainMenus;
class QAction;
class QGroupBox;
class QLabel;
class QScrollBar;
class QTimer;
class RollUpMenu;
class SidePanel;

// 主窗口: menus, toolbar, roll-up side menu, the big list with its side
// panel and their controller, the status bar and the tray. Other windows are opened through command handlers set by
// whoever wires them (setCommandHandler); a command without a handler is greyed out in the menu, the toolbar and the
// roll-up menu, and does nothing.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& ctx, ShellServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppContext& context() { return m_ctx; }
    const ShellServices& services() const { return m_services; }

    // Opens kbt.db; when it will not open, offers restoring a backup. False
    // when the program was ended meanwhile.
    bool openDatabase();

    // ---- commands
    using Handler = std::function<void()>;
    // Replaces what a command does (the shell's own commands have theirs
    // already) and enables its entries; an empty handler disables them.
    void setCommandHandler(MainCommand command, Handler handler);
    bool isCommandEnabled(MainCommand command) const;
    // What the side panel's 查找 does; the search row is greyed out without one.
    void setSearchHandler(Handler handler);
    void runCommand(MainCommand command);
    // Toolbar button index 0..14 and roll-up (group, item); indices without
    // an action do nothing.
    void runToolbarButton(int index);
    void runRollupItem(int group, int item);
    MainMenus* menus() const { return m_menus; }
    QAction* action(MainCommand command) const;

    // ---- login
    // Opens the login window; First and Relogin are modal, the others not.
    void openLogin(LoginMode mode);
    LoginWindow* loginWindow() const { return m_login; }
    // After every successful login: overdue check, sound, operator, maximised.
    void completeLogin(const QString& operatorName);
    // Runs after each successful login, before the window is shown.
    void setOverdueCheck(Handler check) { m_overdueCheck = std::move(check); }

    // ---- the list area: the big list and the side panel, filled by their controller
    MainListView* mainList() const { return m_list; } // 超级列表框1
    MainListController* lists() const { return m_lists; }
    QLabel* cover() const { return m_cover; } // 图片框1
    void setCoverVisible(bool visible);
    QScrollBar* pager() const;                      // 纵向滚动条1
    RollUpMenu* rollUp() const { return m_rollUp; } // 卷帘式菜单1
    SidePanel* sidePanel() const { return m_side; } // 外形框1
    // Rows of 18 pixels that show whole in the big list, below its header.
    int rowsPerPage() const;

    // ---- status bar and clock
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;
    // While the rental window is open it shows the clock too; an empty
    // function stops that.
    void setClockMirror(std::function<void(const QString&)> write) { m_clockMirror = std::move(write); }
    void tickClock();
    QString clockText() const;

    // ---- the shell's own commands
    // Hides every window of the program, not just this one, until the login
    // from the tray brings them back; another operator's login closes them.
    void goAway();
    void showAgain();
    bool isAway() const { return m_away; }
    void exitWithConfirmation();
    void openHelp();
    void openAbout();
    void backup();
    void restore();
    void compact();
    // 导入旧数据: moving in from the old program (the owner only).
    void importOldData();
    // 导入图书表格 / 导入会员表格 (the owner only).
    void importSpreadsheet(bool books);
    BackupFlows& backupFlows() { return *m_backup; }
    // Closes the database, makes the automatic backup and ends the program.
    void shutDown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    // The database file was replaced by a restore: read everything shown again.
    void databaseReplaced();
    // The list area changed size: the current page is to be filled again.
    void listAreaResized();

private:
    void buildListArea();
    void buildStatusBar();
    void layoutListArea();
    void installShellCommands();
    void enableCommand(MainCommand command, bool enabled);
    void bringBackAwayWindows(const QString& operatorName);
    void onRollupGroupChanged(int group);
    void onLoginCancelled(LoginMode mode);
    // After a restore or an import that replaced the database file (when replaced):
    // nothing of the old file stays shown, and everything is read again.
    void fileReplaced(bool replaced);

    AppContext& m_ctx;
    ShellServices m_services;
    std::unique_ptr<BackupFlows> m_backup;
    std::unique_ptr<ImportFlows> m_import;
    QHash<MainCommand, Handler> m_handlers;
    Handler m_searchHandler;
    Handler m_overdueCheck;
    std::function<void(const QString&)> m_clockMirror;
    MainMenus* m_menus = nullptr;
    QGroupBox* m_frame = nullptr;
    RollUpMenu* m_rollUp = nullptr;
    SidePanel* m_side = nullptr;
    MainListView* m_list = nullptr;
    MainListController* m_lists = nullptr;
    QLabel* m_cover = nullptr;
    QLabel* m_panels[3] = {};
    QTimer* m_clock = nullptr;
    QPointer<LoginWindow> m_login;
    // While away: who left, the windows hidden with this one, and a password
    // change that was open then (kept apart so the tray's login does not replace it).
    bool m_away = false;
    QString m_awayOperator;
    QList<QPointer<QWidget>> m_awayWindows;
    QPointer<LoginWindow> m_parkedLogin;
    bool m_shutDown = false;
};
