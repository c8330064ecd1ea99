// The main window's commands: dispatch, login, away and tray, exit, help,
// about and the backup entries.
#include "app/ui/MainWindow.h"

#include "app/ShellMessages.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/BackupFlows.h"
#include "app/ui/ImportFlows.h"
#include "app/ui/MainMenus.h"
#include "app/ui/MoveFlows.h"
#include "app/ui/RollUpMenu.h"
#include "common/JobGate.h"
#include "common/Log.h"
#include "common/ui/BackgroundJob.h"
#include "common/ui/Messages.h"
#include "reports/ui/MainListView.h"
#include "reports/ui/SidePanel.h"
#include "store/AppContext.h"
#include "store/OldShopImport.h"
#include "store/ServerText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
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
    m_handlers.insert(MainCommand::ImportOldData, [this] { importOldData(); });
    m_handlers.insert(MainCommand::ImportBooksCsv, [this] { importSpreadsheet(true); });
    m_handlers.insert(MainCommand::ImportMembersCsv, [this] { importSpreadsheet(false); });
    m_handlers.insert(MainCommand::MoveDatabase, [this] { MoveFlows(m_ctx, this).move(); });
    m_handlers.insert(MainCommand::Help, [this] { openHelp(); });
    m_handlers.insert(MainCommand::About, [this] { openAbout(); });
    // The rest stay greyed out until the window that serves them is wired in.
    for (int c = 0; c <= static_cast<int>(MainCommand::ShowAgain); ++c) {
        const auto command = static_cast<MainCommand>(c);
        enableCommand(command, m_handlers.contains(command));
    }
}

void MainWindow::setCommandHandler(MainCommand command, Handler handler) {
    const bool enabled = static_cast<bool>(handler);
    if (enabled)
        m_handlers.insert(command, std::move(handler));
    else
        m_handlers.remove(command);
    enableCommand(command, enabled);
}

bool MainWindow::isCommandEnabled(MainCommand command) const {
    return m_handlers.contains(command);
}

void MainWindow::enableCommand(MainCommand command, bool enabled) {
    if (QAction* entry = action(command))
        entry->setEnabled(enabled);
    for (int index = 0; index < MainCommands::kToolbarButtons; ++index) {
        if (MainCommands::forToolbarButton(index) == command)
            m_menus->toolbarAction(index)->setEnabled(enabled);
    }
    for (int group = 0; group < MainCommands::kRollupGroups; ++group) {
        for (int item = 0; item < MainCommands::rollupItemCount(group); ++item) {
            if (MainCommands::forRollupItem(group, item) == command)
                m_rollUp->itemButton(group, item)->setEnabled(enabled);
        }
    }
}

void MainWindow::setSearchHandler(Handler handler) {
    m_searchHandler = std::move(handler);
    m_side->setSearchEnabled(static_cast<bool>(m_searchHandler));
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
    // A damaged file is found here, not by whatever window reads the torn page first.
    if (m_ctx.db().isOpen())
        return true;
    // The shop copied its old program folder over: kbt.db is the old
    // program's Access file, not a damaged one.
    if (!m_ctx.databaseOnServer() && OldShopImport::isAccessFile(m_ctx.databasePath()))
        return m_import->convertAtStart();
    // The check reads the whole file and an old shop is rewritten once with
    // larger pages: on a big shop that takes a while, so it runs off the
    // window's thread and the splash keeps painting.
    Outcome<> opened = Outcome<>::failure(QStringLiteral("another database job runs"));
    for (;;) {
        {
            BackgroundJob job(
                m_ctx.jobs(), this,
                {QStringLiteral("打开数据库"), QStringLiteral("正在检查数据库，请稍候……"), QStringLiteral("打开进度")});
            if (job.claimed())
                opened = job.run([this](const BackgroundJob::Report&) {
                    // What a killed compaction, restore, upgrade or backup left is
                    // put right first: the clerk is never asked for an old backup
                    // while the shop's own file is still there.
                    m_ctx.recoverFolder();
                    return m_ctx.openDatabase(AppContext::OpenCheck::Quick);
                });
        } // the restore below is a job of its own
        if (opened)
            return true;
        // A shop on a server is the server's: when it cannot be reached there
        // is no file to fall back on and nothing to restore, only to try again.
        if (m_ctx.databaseOnServer()) {
            Log::write(objectName(), QStringLiteral("the server does not open: ") + opened.diagnostic());
            if (!Messages::ask(this,
                               ShellMessages::serverUnreachableQuestion(ServerText::database(m_ctx.serverAddress()),
                                                                        opened.diagnostic()),
                               ShellMessages::retryButton(), ShellMessages::quitButton())) {
                m_services.quit(0);
                return false;
            }
            continue;
        }
        // A file another program holds is not damaged: replacing it by a backup
        // would lose what was written since. Wait for the clerk instead.
        if (!m_ctx.databaseInUse())
            break;
        Log::write(objectName(), QStringLiteral("kbt.db is in use: ") + opened.diagnostic());
        if (!Messages::ask(this, ShellMessages::databaseInUseQuestion())) {
            m_services.quit(0);
            return false;
        }
    }
    Log::write(objectName(), QStringLiteral("kbt.db does not open: ") + opened.diagnostic());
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
    bringBackAwayWindows(operatorName);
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
    // Any window left up (a member's account, a password change) would be
    // usable by whoever comes to the counter: all of them go, and only the
    // login from the tray brings them back, to the operator who left them.
    if (!m_away) {
        m_away = true;
        m_awayOperator = m_ctx.operatorName();
        m_awayWindows.clear();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == this || !w->isVisible())
                continue;
            const Qt::WindowType type = w->windowType();
            if (type != Qt::Popup && type != Qt::ToolTip)
                m_awayWindows.append(w);
            w->hide();
        }
        if (m_login) {
            m_parkedLogin = m_login;
            m_login = nullptr;
        }
    }
    hide();
    if (m_services.tray && m_services.tray->isAvailable())
        m_services.tray->show(QStringLiteral("离开一下"));
    else
        // Without a tray a hidden window could never come back: ask for the login at once.
        openLogin(LoginMode::ShowAgain);
}

void MainWindow::bringBackAwayWindows(const QString& operatorName) {
    if (!m_away)
        return;
    m_away = false;
    // Another operator takes over the counter as after a new login: what the
    // one who left had open closes unsaved, as it would at their logout. Kept
    // hidden it would show figures read before the other operator's work and
    // could write them back when it came up later.
    const bool sameOperator = operatorName == m_awayOperator;
    if (m_parkedLogin && !sameOperator) {
        m_parkedLogin->disconnect(this);
        m_parkedLogin->close();
    }
    for (const QPointer<QWidget>& w : std::as_const(m_awayWindows)) {
        if (w && sameOperator)
            w->show();
        else if (w)
            w->close();
    }
    m_awayWindows.clear();
    if (m_parkedLogin && sameOperator) {
        m_login = m_parkedLogin;
        m_login->activateWindow();
    }
    m_parkedLogin = nullptr;
    m_awayOperator.clear();
}

void MainWindow::showAgain() {
    // The tray stays usable while a database job runs; the login reads the database.
    if (m_ctx.jobs().isBusy())
        return;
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
    // The window stays while a database job runs; that job's window says so.
    if (m_ctx.jobs().isBusy()) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void MainWindow::shutDown() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_clock->stop();
    for (LoginWindow* login : {m_login.data(), m_parkedLogin.data()}) {
        if (login) {
            login->disconnect(this);
            login->close();
        }
    }
    if (m_services.tray)
        m_services.tray->hide();
    m_backup->autoBackup();
    m_services.quit(0);
}

void MainWindow::openHelp() {
    // A shop's own help.chm comes first; otherwise the user guide, the program
    // folder's copy (./run installs one) before the one installed for everybody.
    const QStringList candidates{m_ctx.filePath(QStringLiteral("help.chm")),
                                 m_ctx.filePath(QStringLiteral("guide/index.html")), m_services.sharedGuide};
    for (const QString& path : candidates) {
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            // Without a viewer the clerk learns where the file is, to open it another way.
            m_services.openDocument(path, [self = QPointer<MainWindow>(this), path] {
                if (self)
                    Messages::show(self, ShellMessages::helpNotOpened(path));
            });
            return;
        }
    }
    // F1 that does nothing looks broken; say why instead.
    Messages::show(this, ShellMessages::noHelpFile());
}

void MainWindow::openAbout() {
    AboutWindow about(this);
    about.exec();
}

// ---- backup

void MainWindow::backup() {
    m_backup->backup();
}

void MainWindow::restore() {
    fileReplaced(m_backup->restore());
}

void MainWindow::compact() {
    m_backup->compact();
}

void MainWindow::importSpreadsheet(bool books) {
    // New rows: what the lists and counters show is read again.
    if (m_import->importSpreadsheet(books))
        emit databaseReplaced();
}

void MainWindow::importOldData() {
    fileReplaced(m_import->importOldData());
}

void MainWindow::fileReplaced(bool replaced) {
    if (!replaced)
        return;
    // Nothing read from the previous file stays on screen.
    m_list->clearShown();
    m_side->clearFigures();
    setCoverVisible(true);
    emit databaseReplaced();
}
