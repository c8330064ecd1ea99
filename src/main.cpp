#include "store/AppContext.h"
#include "app/ui/ShellServices.h"
#include "app/ui/StartSequence.h"

#include <QApplication>

int main(int argc, char* argv[]) {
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
