#include "app/ui/ExitAtLogin.h"
#include "app/ui/ShellServices.h"
#include "app/ui/StartSequence.h"
#include "common/Log.h"
#include "common/PrivateFiles.h"
#include "store/AccessFile.h"
#include "store/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <unistd.h>

namespace {

// Outside a desktop session (a bare X server, a kiosk start) there is no
// XDG_RUNTIME_DIR: Qt then falls back to a private folder of its own and
// complains about it on every start. Prepare such a folder quietly instead.
void prepareRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-bookshop-") + QString::number(getuid());
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo info(folder);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.ownerId() == getuid() && !(info.permissions() & others))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

// The program folder holds the shop's database, settings and backups. It is
// the program's own folder (as ./run installs it) unless "--folder <path>" or
// "--folder=<path>" names another, as the packaged start script does: the
// installed tree stays read-only and every user keeps a folder of their own.
QString programFolder(const QStringList& args) {
    const QString option = QStringLiteral("--folder");
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == option && i + 1 < args.size())
            return QFileInfo(args.at(i + 1)).absoluteFilePath();
        if (args.at(i).startsWith(option + QLatin1Char('=')))
            return QFileInfo(args.at(i).mid(option.size() + 1)).absoluteFilePath();
    }
    return QCoreApplication::applicationDirPath();
}

} // namespace

int main(int argc, char* argv[]) {
    // The shop's files are the owner's alone, whatever this process writes.
    PrivateFiles::restrictNewFiles();
    prepareRuntimeFolder();
    // Set while this is the only thread: an old shop may be read on a worker.
    AccessFile::useShopCodePage();
    QApplication app(argc, argv);
    // The main window hides to the tray and comes back through a login:
    // closing the last visible window does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    AppContext ctx(programFolder(QCoreApplication::arguments()));
    exitAtLoginWhenAsked(app, [&ctx] {
        ctx.closeDatabase();
        ctx.unlockFolder();
    });
    // Why things failed, for whoever looks after the shop's computer.
    Log::open(Log::pathIn(ctx.folder()), [&ctx] { return ctx.clock().now(); });
    Log::captureQtMessages();
    const auto closeLog = qScopeGuard([] { Log::close(); });
    StartSequence start(ctx, ShellServices::real());
    if (!start.run())
        return start.exitCode();
    return QApplication::exec();
}
