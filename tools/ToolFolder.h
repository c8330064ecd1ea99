#pragma once

#include "store/AppContext.h"

#include <QFileInfo>
#include <QTextStream>

// The command-line tools work in a program folder as the program does: it
// must exist, and nothing else may be working in it meanwhile. 0 when the
// folder is taken, else the tool's exit code, with the reason written to err.
inline int takeProgramFolder(AppContext& ctx, QTextStream& err) {
    if (!QFileInfo(ctx.folder()).isDir()) {
        err << "no program folder " << ctx.folder() << "\n";
        return 2;
    }
    if (const FolderLock::Result lock = ctx.lockFolder(); lock != FolderLock::Result::Taken) {
        if (lock == FolderLock::Result::HeldByOther)
            err << "the program folder is in use by " << ctx.folderLock().holder().program << " (process "
                << ctx.folderLock().holder().pid << ")\n";
        else
            err << "the program folder cannot be written\n";
        return 1;
    }
    return 0;
}
