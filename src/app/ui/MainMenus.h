#pragma once

#include "app/MainCommands.h"

#include <QHash>
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// The main window's menu bar, its toolbar 工具条1 and the hidden tray menu.
class MainMenus : public QObject {
    Q_OBJECT
public:
    explicit MainMenus(QMainWindow* window);

    // The menu entry of a command (the tray menu's own entries for ShowAgain
    // and the tray's exit are trayShowAction / trayExitAction).
    QAction* action(MainCommand command) const { return m_actions.value(command); }
    QAction* trayShowAction() const { return m_trayShow; }
    QAction* trayExitAction() const { return m_trayExit; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QToolBar* toolBar() const { return m_toolBar; }
    // The toolbar's action at a button index (separators too), or nullptr.
    QAction* toolbarAction(int index) const;

signals:
    void commandChosen(MainCommand command);
    void toolbarButtonClicked(int index);

private:
    QAction* entry(QMenu* menu, MainCommand command, const QString& caption, const char* name);
    void buildToolBar(QMainWindow* window);

    QHash<MainCommand, QAction*> m_actions;
    QList<QAction*> m_toolbarActions;
    QMenu* m_trayMenu = nullptr;
    QAction* m_trayShow = nullptr;
    QAction* m_trayExit = nullptr;
    QToolBar* m_toolBar = nullptr;
};
