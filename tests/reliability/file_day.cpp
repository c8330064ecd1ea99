// The crash test's child for the file operations: opens the shop in the folder
// given and, from the seed given, does a few steps of the counter day between
// backups (into 备份 and into a folder outside it), restores, compactions,
// exit backups and page upgrades (of the shop turned back to 1 KiB pages), until it is killed. It says "ready" once the
// shop is open.
#include "CrashDay.h"

#include "TestClocks.h"
#include "store/AppContext.h"
#include "store/BackupService.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <random>

namespace {

// Rewrites kbt.db with 1 KiB pages: exported beside, then renamed over it in one step.
bool toOldPages(AppContext& ctx, const QString& scratch) {
    QFile::remove(scratch);
    Database& db = ctx.db();
    Statement attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS old KEY ?"));
    attach.bindAll(scratch, ctx.databaseKey());
    const bool exported = attach.exec() && db.execScript(QStringLiteral("PRAGMA old.cipher_page_size = 1024")) &&
                          db.execScript(QStringLiteral("SELECT sqlcipher_export('old')")) &&
                          db.execScript(QStringLiteral("PRAGMA old.user_version = %1").arg(db.userVersion()));
    attach = Statement();
    db.detach(QStringLiteral("old"));
    ctx.closeDatabase();
    if (!exported) {
        std::fprintf(stderr, "cannot write the old-page copy\n");
        return false;
    }
    return std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(ctx.databasePath()).constData()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: file_day FOLDER SEED\n");
        return 2;
    }
    const unsigned seed = args.at(2).toUInt();
    auto clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addDays(seed % 200));
    AppContext ctx(args.at(1), std::move(clock), std::make_unique<RecordingSystemClock>());
    if (ctx.lockFolder() != FolderLock::Result::Taken) {
        std::fprintf(stderr, "the folder is not free\n");
        return 3;
    }
    if (const Outcome<> opened = ctx.openDatabase(); !opened) {
        std::fprintf(stderr, "cannot open the shop: %s\n", qPrintable(opened.diagnostic()));
        return 3;
    }
    ctx.setOperatorName(CrashDay::Operator);
    const QDir folder(ctx.folder());
    const QString inBackups = QDir(ctx.backupFolder()).filePath(QStringLiteral("手动.bf"));
    const QString outside = folder.filePath(QStringLiteral("外面/外面.bf"));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    BackupService service(ctx);
    std::mt19937 rng(seed);
    for (unsigned step = 0;; ++step) {
        CrashDay::run(ctx, seed + step, 3);
        const int operation = std::uniform_int_distribution<int>(0, 5)(rng);
        // The parent reads which operation its kill stopped.
        std::printf("operation %d\n", operation);
        std::fflush(stdout);
        switch (operation) {
        case 0:
            (void)service.backup(inBackups);
            break;
        case 1:
            (void)service.backup(outside);
            break;
        case 2:
            if (QFile::exists(inBackups))
                (void)service.restore(inBackups);
            break;
        case 3:
            // A failed compaction ends the program; here the day goes on.
            if (!service.compact())
                (void)ctx.openDatabase();
            break;
        case 4:
            ctx.closeDatabase();
            (void)service.autoBackup();
            (void)ctx.openDatabase();
            break;
        default:
            // The shop as an old program left it, 1 KiB pages: the next open
            // upgrades it, with its safety copy.
            if (!toOldPages(ctx, folder.filePath(QStringLiteral("外面/旧页.db"))))
                return 5;
            (void)ctx.openDatabase();
            break;
        }
        if (!ctx.db().isOpen()) {
            std::fprintf(stderr, "the shop did not open again\n");
            return 4;
        }
    }
}
