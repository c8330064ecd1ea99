#pragma once

// Shared by the shell's window tests: a shop folder, a main window with seams
// that record instead of acting, and a way to drive modal windows.

#include "TestShop.h"
#include "app/OperatorAccounts.h"
#include "app/ui/MainMenus.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ShellServices.h"

#include <QApplication>
#include <QDir>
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

// Runs act on the next modal window once it is up (modal windows block the
// test until they close). Gives up after a while so a missing window fails
// the test instead of hanging it.
inline void whenModal(std::function<void(QWidget*)> act, int triesLeft = 200) {
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            act(modal);
            return;
        }
        if (triesLeft > 0)
            whenModal(std::move(act), triesLeft - 1);
    });
}
