// Creates the delivered database (kbt.db) in a program folder when it has none.
// The key is the folder's configured database key.
#include "common/PrivateFiles.h"
#include "store/AppContext.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    PrivateFiles::restrictNewFiles();
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: bookshop-makedb <program folder>\n";
        return 2;
    }
    const AppContext ctx(QFileInfo(args.at(1)).absoluteFilePath());
    if (QFileInfo::exists(ctx.databasePath())) {
        QTextStream(stdout) << "kept the existing " << ctx.databasePath() << "\n";
        return 0;
    }
    if (Outcome<> s = Schema::createDelivered(ctx.databasePath(), ctx.databaseKey()); !s) {
        err << "cannot create " << ctx.databasePath() << ": " << s.diagnostic() << "\n";
        return 1;
    }
    QTextStream(stdout) << "created " << ctx.databasePath() << "\n";
    return 0;
}
