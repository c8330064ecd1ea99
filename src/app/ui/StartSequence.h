#pragma once

#include "app/ui/ShellServices.h"

#include <memory>

class AppContext;
class MainWindow;
class SplashWindow;

// The program's start: style, splash, the hidden main window with its
// database, a second's pause, then the first login.
class StartSequence {
public:
    StartSequence(AppContext& ctx, ShellServices services);
    ~StartSequence();

    // Runs up to and including the first login. False when the program was
    // ended on the way (restore declined, first login cancelled); exitCode()
    // then says how.
    bool run();
    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    MainWindow* mainWindow() const { return m_main.get(); }
    SplashWindow* splash() const { return m_splash.get(); }
    // The style number applied at start (系统/界面, "1" when absent).
    int appliedStyle() const { return m_style; }

    // Puts Qt's own texts (message-box buttons, the file dialogs) into
    // Chinese; done once per process. False when the translation is not
    // installed, and then those texts stay English.
    static bool installQtTranslation();

private:
    AppContext& m_ctx;
    ShellServices m_services;
    std::unique_ptr<SplashWindow> m_splash;
    std::unique_ptr<MainWindow> m_main;
    bool m_ended = false;
    int m_exitCode = 0;
    int m_style = -1;
};
