// Renders every window the program has to PNG files, offscreen:
//   QT_QPA_PLATFORM=offscreen bookshop-shots <out folder> [style 0-3]
#include "app/AppContext.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Messages.h"
#include "app/ui/RollUpMenu.h"
#include "app/ui/ShellServices.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/VisualStyle.h"
#include "store/Schema.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

// Set once from the command line and read by `save()`; `g_failures` counts the PNGs that couldn't
// be written and decides the exit code.
QString g_out;
int g_failures = 0;

void save(QWidget& window, const QString& name) {
    // The window is shown and pending events run, so layout and painting happen before `grab()`.
    window.show();
    QApplication::processEvents();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!window.grab().save(file)) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        ++g_failures;
        return;
    }
    QTextStream(stdout) << file << "\n";
    window.hide();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTextStream err(stderr);
    // A usage mistake exits with 2; a database that can't be set up exits with 1.
    if (argc < 2 || argc > 3) {
        err << "usage: bookshop-shots <out folder> [style 0-3]\n";
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    Messages::setScripted(true);
    FileDialogs::setScripted(true);

    // A program folder of its own with the delivered database.
    QTemporaryDir folder;
    AppContext ctx(folder.path());
    if (Status s = Schema::createDelivered(ctx.databasePath(), ctx.databaseKey()); !s) {
        err << "cannot create the database: " << s.error() << "\n";
        return 1;
    }
    if (Status s = ctx.openDatabase(); !s) {
        err << "cannot open the database: " << s.error() << "\n";
        return 1;
    }
    // Without a second argument the style is 1; text that isn't a number gives `toInt()`'s 0.
    const int style = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1;
    VisualStyle::apply(style);

    {
        // Each window lives in its own scope, so it is destroyed before the next one is built.
        SplashWindow splash;
        save(splash, QStringLiteral("splash"));
    }
    // Each login mode is saved under its own file name.
    const std::pair<LoginMode, const char*> modes[] = {{LoginMode::First, "login"},
                                                       {LoginMode::Relogin, "login-relogin"},
                                                       {LoginMode::ShowAgain, "login-show"},
                                                       {LoginMode::ChangePassword, "login-change"}};
    for (const auto& [mode, name] : modes) {
        LoginWindow login(ctx, mode);
        save(login, QString::fromLatin1(name));
    }
    {
        // The change-password window is shot once more under another operator's name; afterwards
        // the name is set back.
        ctx.setOperatorName(QStringLiteral("书店员工"));
        LoginWindow login(ctx, LoginMode::ChangePassword);
        save(login, QStringLiteral("login-change-employee"));
        ctx.setOperatorName(QStringLiteral("书店老板"));
    }
    {
        MainWindow main(ctx, ShellServices::quiet());
        main.setStatusText(0, QStringLiteral("操作员：书店老板"));
        main.tickClock();
        save(main, QStringLiteral("main"));
        // The same main window is saved at a larger size, then with roll-up pages 2 and 1
        // selected.
        main.resize(1200, 760);
        save(main, QStringLiteral("main-large"));
        main.rollUp()->setCurrentIndex(2);
        save(main, QStringLiteral("main-side-panel"));
        main.rollUp()->setCurrentIndex(1);
        save(main, QStringLiteral("main-data-group"));
    }
    {
        AboutWindow about;
        save(about, QStringLiteral("about"));
    }
    // Exit 1 if any PNG was not written, even when the others were.
    return g_failures == 0 ? 0 : 1;
}
