// Moves a shop between its database file and a PostgreSQL server, for whoever
// helps the shop set up its server:
//   bookshop-move --folder <program folder> --to-server [--switch]
//   bookshop-move --folder <program folder> --to-file [--file <new file>] [--switch]
// The server is the one 配置.ini names in [数据库] (主机, 端口, 库名, 用户,
// SSL模式); its password comes from ~/.pgpass or pg_service.conf. --to-server
// copies kbt.db into that database, which must be empty; --to-file copies the
// server's shop into a new file (kbt.db when none is there). Prints both
// sides' rows and money table by table. --switch then sets [数据库] 引擎 so
// that the next start opens the copy. The program must not be running on the
// folder.
#include "ToolFolder.h"
#include "common/ConfigKeys.h"
#include "common/PrivateFiles.h"
#include "store/AppContext.h"
#include "store/Schema.h"
#include "store/ShopMove.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    PrivateFiles::restrictNewFiles();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Moves a shop between kbt.db and a PostgreSQL server."));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("the program folder"),
                                          QStringLiteral("folder"));
    const QCommandLineOption toServer(QStringLiteral("to-server"),
                                      QStringLiteral("copy kbt.db into the empty database 配置.ini names"));
    const QCommandLineOption toFile(QStringLiteral("to-file"),
                                    QStringLiteral("copy the server's shop into a new file"));
    const QCommandLineOption fileOption(QStringLiteral("file"), QStringLiteral("the new file (default: kbt.db)"),
                                        QStringLiteral("file"));
    const QCommandLineOption switchOption(QStringLiteral("switch"),
                                          QStringLiteral("afterwards set [数据库] 引擎 to the copy's home"));
    parser.addOptions({folderOption, toServer, toFile, fileOption, switchOption});
    parser.addHelpOption();
    parser.process(app);
    if (!parser.isSet(folderOption) || parser.isSet(toServer) == parser.isSet(toFile) ||
        (parser.isSet(fileOption) && !parser.isSet(toFile))) {
        err << "usage: bookshop-move --folder <program folder> --to-server [--switch]\n"
               "       bookshop-move --folder <program folder> --to-file [--file <new file>] [--switch]\n";
        return 2;
    }
    AppContext ctx(QFileInfo(parser.value(folderOption)).absoluteFilePath());
    // Nothing in the folder changes while a program works in it.
    if (const int refused = takeProgramFolder(ctx, err); refused != 0)
        return refused;
    const ServerAddress server = ctx.serverAddress();
    const auto failed = [&err](const auto& outcome) {
        if (outcome.notice())
            err << outcome.notice()->text << "\n";
        if (!outcome.diagnostic().isEmpty())
            err << outcome.diagnostic() << "\n";
        return 1;
    };
    int shown = -1;
    const ShopMove::Progress progress = [&err, &shown](qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent != shown) {
            err << "\r" << percent << "% " << Qt::flush;
            shown = percent;
        }
    };

    Database source;
    Outcome<ShopMove::Report> moved = Outcome<ShopMove::Report>::failure(QStringLiteral("not run"));
    QString target;
    if (parser.isSet(toServer)) {
        if (Outcome<> s = source.open(ctx.databasePath(), ctx.databaseKey()); !s)
            return failed(s);
        if (Outcome<> s = Schema::migrate(source); !s)
            return failed(s);
        moved = ShopMove::toServer(source, server, progress);
        target = QStringLiteral("%1 database %2").arg(server.host, server.dbname);
    } else {
        if (Outcome<> s = source.openServer(server); !s)
            return failed(s);
        if (Outcome<> s = Schema::migrate(source); !s)
            return failed(s);
        target = parser.isSet(fileOption) ? QFileInfo(parser.value(fileOption)).absoluteFilePath() : ctx.databasePath();
        moved = ShopMove::toFile(source, target, ctx.databaseKey(), progress);
    }
    err << "\n";
    if (!moved)
        return failed(moved);
    out << moved->text();
    out << "moved " << moved->rows() << " rows into " << target << "\n";
    if (parser.isSet(switchOption)) {
        const bool intoFolder = parser.isSet(toServer) || target == ctx.databasePath();
        if (!intoFolder) {
            out << "not switched: the new file is not the folder's kbt.db\n";
            return 0;
        }
        const QString engine = parser.isSet(toServer) ? ConfigKeys::ServerEngine : ConfigKeys::FileEngine;
        if (Outcome<> s = ctx.config().write(ConfigKeys::DatabaseEngine, engine); !s)
            return failed(s);
        out << "[数据库] 引擎 = " << engine << ": the next start opens the copy\n";
    }
    return 0;
}
