// The main window's commands: dispatch, login, away and tray, exit, help,
// about and the backup entries.
#include "app/ui/MainWindow.h"

#include "store/AppContext.h"
#include "app/ShellMessages.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/BackupFlows.h"
#include "app/ui/MainMenus.h"
#include "common/ui/Messages.h"
#include "app/ui/RollUpMenu.h"
#include "app/ui/SidePanel.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

void MainWindow::installShellCommands() {
    m_handlers.insert(MainCommand::Away, [this] { goAway(); });
    m_handlers.insert(MainCommand::Exit, [this] { exitWithConfirmation(); });
    m_handlers.insert(MainCommand::ShowAgain, [this] { showAgain(); });
    m_handlers.insert(MainCommand::Relogin, [this] { openLogin(LoginMode::Relogin); });
    m_handlers.insert(MainCommand::ChangePassword, [this] { openLogin(LoginMode::ChangePassword); });
    m_handlers.insert(MainCommand::Backup, [this] { backup(); });
    m_handlers.insert(MainCommand::Restore, [this] { restore(); });
    m_handlers.insert(MainCommand::Compact, [this] { compact(); });
    m_handlers.insert(MainCommand::Help, [this] { openHelp(); });
    m_handlers.insert(MainCommand::About, [this] { openAbout(); });
}

void MainWindow::setCommandHandler(MainCommand command, Handler handler) {
    m_handlers.insert(command, std::move(handler));
}

void MainWindow::runCommand(MainCommand command) {
    // Copied: a handler may replace itself while it runs.
    const Handler handler = m_handlers.value(command);
    if (handler)
        handler();
}

void MainWindow::runToolbarButton(int index) {
    if (const auto command = MainCommands::forToolbarButton(index))
        runCommand(*command);
}

void MainWindow::runRollupItem(int group, int item) {
    if (const auto command = MainCommands::forRollupItem(group, item))
        runCommand(*command);
}

QAction* MainWindow::action(MainCommand command) const {
    if (command == MainCommand::ShowAgain)
        return m_menus->trayShowAction();
    return m_menus->action(command);
}

bool MainWindow::openDatabase() {
    if (m_ctx.db().isOpen() || m_ctx.openDatabase())
        return true;
    return m_backup->restoreAtStart();
}

// ---- login

void MainWindow::openLogin(LoginMode mode) {
    if (m_login) {
        // One login window at a time; the newer request wins.
        m_login->disconnect(this);
        m_login->close();
    }
    auto* login = new LoginWindow(m_ctx, mode, this);
    login->setAttribute(Qt::WA_DeleteOnClose);
    m_login = login;
    connect(login, &LoginWindow::loggedIn, this, &MainWindow::completeLogin);
    connect(login, &LoginWindow::cancelled, this, &MainWindow::onLoginCancelled);
    if (mode == LoginMode::First || mode == LoginMode::Relogin) {
        QPointer<LoginWindow> guard(login);
        login->exec();
        if (guard)
            guard->deleteLater();
    } else {
        login->show();
        login->activateWindow();
    }
}

void MainWindow::completeLogin(const QString& operatorName) {
    if (m_overdueCheck)
        m_overdueCheck();
    m_services.playSound(Sounds::Login);
    setStatusText(0, QStringLiteral("操作员：") + operatorName);
    showMaximized();
}

void MainWindow::onLoginCancelled(LoginMode mode) {
    switch (mode) {
    case LoginMode::First:
        // Ends at once, without closing this window: no automatic backup.
        m_services.quit(0);
        break;
    case LoginMode::ShowAgain:
        if (m_services.tray && m_services.tray->isAvailable())
            m_services.tray->show(QStringLiteral("显示"));
        else
            // Without a tray the login is the only way back: it stays.
            openLogin(LoginMode::ShowAgain);
        break;
    case LoginMode::Relogin:
    case LoginMode::ChangePassword:
        break;
    }
}

// ---- away and the tray

void MainWindow::goAway() {
    hide();
    if (m_services.tray && m_services.tray->isAvailable())
        m_services.tray->show(QStringLiteral("离开一下"));
    else
        // Without a tray a hidden window could never come back: ask for the login at once.
        openLogin(LoginMode::ShowAgain);
}

void MainWindow::showAgain() {
    openLogin(LoginMode::ShowAgain);
    if (m_services.tray)
        m_services.tray->hide();
}

// ---- exit, help, about

void MainWindow::exitWithConfirmation() {
    if (Messages::ask(this, ShellMessages::exitQuestion()))
        close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    event->accept();
}

void MainWindow::shutDown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_clock->stop();
    if (m_login) {
        m_login->disconnect(this);
        m_login->close();
    }
    if (m_services.tray)
        m_services.tray->hide();
    m_backup->autoBackup();
    m_services.quit(0);
}

void MainWindow::openHelp() {
    const QString path = m_ctx.filePath(QStringLiteral("help.chm"));
    if (QFileInfo(path).isFile())
        m_services.openDocument(path);
}

void MainWindow::openAbout() {
    AboutWindow about(this);
    about.exec();
}

// ---- backup

void MainWindow::backup() { m_backup->backup(); }

void MainWindow::restore() {
    if (!m_backup->restore())
        return;
    clearShownData();
    emit databaseReplaced();
}

void MainWindow::compact() { m_backup->compact(); }

void MainWindow::clearShownData() {
    // Nothing read from the previous file stays on screen.
    m_list->clear();
    m_pager->hide();
    m_side->ranking()->clear();
    for (int n = 1; n <= 5; ++n)
        m_side->counterNumber(n)->clear();
    setCoverVisible(true);
}
