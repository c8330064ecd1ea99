#include "app/ui/StartSequence.h"

#include "app/ShellMessages.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/WindowWiring.h"
#include "common/ConfigKeys.h"
#include "common/PrivateFiles.h"
#include "common/ui/Messages.h"
#include "common/ui/VisualStyle.h"
#include "store/AppContext.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

StartSequence::StartSequence(AppContext& ctx, ShellServices services) : m_ctx(ctx), m_services(std::move(services)) {
    // Whoever ends the program, the start must stop where it is.
    auto quit = m_services.quit;
    m_services.quit = [this, quit](int code) {
        m_ended = true;
        m_exitCode = code;
        if (quit)
            quit(code);
    };
}

StartSequence::~StartSequence() = default;

bool StartSequence::installQtTranslation() {
    static bool installed = false;
    if (installed)
        return true;
    // The shop's program speaks Chinese whatever the desktop's language:
    // dates, file kinds and sizes in Qt's own dialogs follow the locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = true;
    return true;
}

bool StartSequence::run() {
    installQtTranslation();
    // Before anything in the folder is read or repaired: a second program
    // would find the first one's files mid-operation.
    if (m_ctx.lockFolder() == FolderLock::Result::HeldByOther) {
        const FolderLock::Holder holder = m_ctx.folderLock().holder();
        Messages::show(nullptr, ShellMessages::folderInUse(holder.pid, holder.host));
        m_services.quit(0);
        return false;
    }
    PrivateFiles::tightenProgramFolder(m_ctx.folder());
    // The style is applied once, at start; a change in the settings waits for the next start.
    m_style = m_ctx.config().readWhole(ConfigKeys::Style, QStringLiteral("1"));
    VisualStyle::apply(m_style);

    m_splash = std::make_unique<SplashWindow>();
    m_splash->show();
    QCoreApplication::processEvents();

    m_main = std::make_unique<MainWindow>(m_ctx, m_services);
    wireWindows(*m_main);
    if (!m_main->openDatabase() || m_ended) {
        m_splash->close();
        return false;
    }

    m_services.wait(1000);
    m_splash->close();

    m_main->openLogin(LoginMode::First);
    return !m_ended;
}
