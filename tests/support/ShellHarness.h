#pragma once

// Shared by the shell's window tests: a shop folder, a main window with seams
// that record instead of acting, and a way to drive modal windows.

#include "TestShop.h"
#include "app/ui/MainMenus.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ShellServices.h"
#include "store/OperatorAccounts.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

struct ShellHarness {
    TestShop shop;
    QList<int> quits;
    QStringList sounds;
    QStringList documents;
    bool noViewer = false; // the desktop has nothing that opens a document
    QList<int> waits;
    std::shared_ptr<QuietTray> tray;

    explicit ShellHarness(bool trayAvailable = true) : tray(std::make_shared<QuietTray>(trayAvailable)) {}

    ShellServices services() {
        ShellServices s;
        s.playSound = [this](const QString& sound) { sounds.append(sound); };
        s.openDocument = [this](const QString& path, const std::function<void()>& failed) {
            documents.append(path);
            if (noViewer)
                failed();
        };
        s.wait = [this](int ms) { waits.append(ms); };
        s.quit = [this](int code) { quits.append(code); };
        s.tray = tray;
        return s;
    }

    std::unique_ptr<MainWindow> makeMain() { return std::make_unique<MainWindow>(shop.ctx(), services()); }

    void setPassword(const QString& name, const QString& password) {
        OperatorAccounts accounts(shop.ctx());
        if (!accounts.changePassword(name, password))
            qFatal("cannot set a password");
    }
    bool passwordIs(int id, const QString& password) { return OperatorAccounts(shop.ctx()).verify(id, password); }
    void makeBackupFolder() { QDir(shop.folder()).mkpath(QStringLiteral("备份")); }
    QString backupPath(const QString& name) { return QDir(shop.ctx().backupFolder()).filePath(name); }
};

// Runs act on the modal window of that object name once it is up (modal
// windows block the test until they close). Whatever comes up before it (the
// opening's progress window, a restore's) is waited out, however slow the
// machine. The wait lasts as long as what it returns is kept; a window that
// never comes fails the test after a minute, and the modal window up then is
// closed, so the test ends instead of hanging.
[[nodiscard]] inline std::unique_ptr<QTimer> whenModal(const QString& name, std::function<void(QWidget*)> act) {
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    timer->setInterval(10);
    auto deadline = std::make_shared<QDeadlineTimer>(60000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, deadline, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->objectName() == name) {
            timer->stop();
            act(modal);
            return;
        }
        if (!deadline->hasExpired())
            return;
        timer->stop();
        QTest::qFail(qPrintable(QStringLiteral("the window %1 did not come up").arg(name)), __FILE__, __LINE__);
        if (modal)
            modal->close();
    });
    timer->start();
    return poll;
}
