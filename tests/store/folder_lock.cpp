// A second program on a program folder, for the lock tests: takes the
// folder's lock through the program's own class, says how it went on one line
// ("locked PID", "held PID HOST" or "unwritable") and, holding what it got,
// waits until its input closes or it is killed.
#include "store/AppContext.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: folder_lock FOLDER\n");
        return 2;
    }
    AppContext ctx(QString::fromLocal8Bit(argv[1]));
    switch (ctx.lockFolder()) {
    case FolderLock::Result::Taken:
        std::printf("locked %lld\n", QCoreApplication::applicationPid());
        break;
    case FolderLock::Result::HeldByOther:
        std::printf("held %lld %s\n", ctx.folderLock().holder().pid, qPrintable(ctx.folderLock().holder().host));
        break;
    case FolderLock::Result::Unwritable:
        std::printf("unwritable\n");
        break;
    }
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}
