#include "app/ui/ShellServices.h"
#include "app/ui/StartSequence.h"
#include "store/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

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

} // namespace

int main(int argc, char* argv[]) {
    prepareRuntimeFolder();
    QApplication app(argc, argv);
    // The main window hides to the tray and comes back through a login:
    // closing the last visible window does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    AppContext ctx(QCoreApplication::applicationDirPath());
    StartSequence start(ctx, ShellServices::real());
    if (!start.run())
        return start.exitCode();
    return QApplication::exec();
}
