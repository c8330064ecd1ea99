// Moves an old shop in from the old program's Access database, for whoever
// helps the shop switch:
//   bookshop-import <old kbt.db, .mdb or .bf> --folder <program folder> [--dry-run]
// Prints the figures found and written and every row worth a look; without
// --dry-run it then puts the new database in place, keeping the folder's
// previous kbt.db in 备份/. The program must not be running on the folder.
#include "ToolFolder.h"
#include "common/PrivateFiles.h"
#include "store/AppContext.h"
#include "store/OldShopImport.h"
#include "store/OldShopReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

void printFigures(QTextStream& out, const OldShopImport::Result& r) {
    const OldShopImport::Figures& a = r.found;
    const OldShopImport::Figures& b = r.written;
    auto row = [&out](const char* what, const QString& found, const QString& written) {
        out << QString::fromUtf8(what).leftJustified(12) << found.rightJustified(16) << written.rightJustified(16)
            << "\n";
    };
    row("", QStringLiteral("旧数据库"), QStringLiteral("新数据库"));
    row("图书 tsk", QString::number(a.books), QString::number(b.books));
    row("会员 hyk", QString::number(a.members), QString::number(b.members));
    row("租借 zjk", QString::number(a.rentals), QString::number(b.rentals));
    row("类型 tslx", QString::number(a.types), QString::number(b.types));
    row("操作员 yfk", QString::number(a.operators), QString::number(b.operators));
    row("收入 kbt", QString::number(a.earnings), QString::number(b.earnings));
    row("窗口设置", QString::number(a.layouts), QString::number(b.layouts));
    row("帐户余额", a.balances.twoDecimals(), b.balances.twoDecimals());
    row("押金", a.deposits.twoDecimals(), b.deposits.twoDecimals());
    row("未还图书", QString::number(a.booksOut), QString::number(b.booksOut));
    row("赊帐租金", a.credit.twoDecimals(), b.credit.twoDecimals());
    row("以前收入", a.income.twoDecimals(), b.income.twoDecimals());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    PrivateFiles::restrictNewFiles();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("old"), QStringLiteral("the old kbt.db, an .mdb or an old .bf backup"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("the program folder"),
                                          QStringLiteral("folder"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QStringLiteral("convert and check only"));
    parser.addOption(folderOption);
    parser.addOption(dryRun);
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(folderOption)) {
        err << "usage: bookshop-import <old file> --folder <program folder> [--dry-run]\n";
        return 2;
    }
    const QString oldFile = QFileInfo(parser.positionalArguments().at(0)).absoluteFilePath();
    AppContext ctx(QFileInfo(parser.value(folderOption)).absoluteFilePath());
    // Nothing in the folder changes while a program works in it.
    if (const int refused = takeProgramFolder(ctx, err); refused != 0)
        return refused;
    const QString newFile = ctx.filePath(QStringLiteral("kbt.db.import"));
    QFile::remove(newFile); // what an interrupted run left
    OldShopImport::Result result;
    OldShopImport::Options options;
    int shown = -1;
    options.progress = [&err, &shown](qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 0;
        if (percent != shown) {
            err << "\r" << percent << "% " << Qt::flush;
            shown = percent;
        }
        return true;
    };
    // Read by bookshop-readold beside this tool, as the program does.
    OldShopReader::Programs programs;
    programs.reader = ctx.oldReaderProgram();
    programs.checker = ctx.checkerProgram();
    const Outcome<> converted = OldShopReader::convert(programs, oldFile, newFile, ctx.databaseKey(), &result, options);
    err << "\n";
    if (!converted) {
        err << converted.diagnostic() << "\n";
        return 1;
    }
    printFigures(out, result);
    for (const OldShopImport::Problem& p : result.problems)
        out << p.table << " " << p.id << " " << p.column << " [" << p.value << "] " << p.what << "：" << p.done << "\n";
    out << OldShopImport::summary(result) << "\n";
    if (parser.isSet(dryRun)) {
        OldShopImport::discard(result);
        out << "dry run: nothing was changed\n";
        return 0;
    }
    OldShopImport::Installed installed;
    if (Outcome<> s = OldShopImport::install(ctx.folder(), result, ctx.clock().now(), &installed); !s) {
        OldShopImport::discard(result);
        err << s.diagnostic() << "\n";
        return 1;
    }
    out << "imported into " << ctx.databasePath() << "\n";
    if (!installed.safetyCopy.isEmpty())
        out << "the previous kbt.db is kept as " << installed.safetyCopy << "\n";
    if (!installed.report.isEmpty())
        out << "report: " << installed.report << "\n";
    return 0;
}
