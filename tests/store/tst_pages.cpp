// Page size of the encrypted file: new shops get 4 KiB pages, a shop with the
// old 1 KiB pages still opens and is upgraded once, never losing the old file.
#include "ShopDump.h"
#include "TestShop.h"

#include "store/BackupArchive.h"
#include "store/BackupService.h"
#include "store/PageUpgrade.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// Rewrites the shop's kbt.db with 1 KiB pages, as shops were made before.
void makeOldPageFile(TestShop& shop) {
    // Attaches a new file under the shop's own key, so the rewritten file opens with the same key
    // as before.
    Database& db = shop.db();
    const QString old = shop.path(QStringLiteral("old.db"));
    Statement attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS old KEY ?"));
    attach.bindAll(old, shop.ctx().databaseKey());
    QVERIFY(attach.exec());
    // The page size is set on the attached file before the export writes any page to it.
    QVERIFY(db.execScript(QStringLiteral("PRAGMA old.cipher_page_size = 1024")));
    QVERIFY(db.execScript(QStringLiteral("SELECT sqlcipher_export('old')")));
    // The schema version is set by hand so the old file reports the same version as the shop it
    // was made from.
    QVERIFY(db.execScript(QStringLiteral("PRAGMA old.user_version = %1").arg(db.userVersion())));
    // Detaching and closing before the remove and rename leaves no handle on either file.
    db.detach(QStringLiteral("old"));
    shop.ctx().closeDatabase();
    QVERIFY(QFile::remove(shop.ctx().databasePath()));
    QVERIFY(QFile::rename(old, shop.ctx().databasePath()));
    // A separate Database proves the swapped file opens under the same key and reads back with the
    // old page size.
    Database check;
    QVERIFY(check.open(shop.ctx().databasePath(), shop.ctx().databaseKey()));
    QCOMPARE(check.pageSize(), Database::kOldPageSize);
}

// Writes 300 books, 300 ledger rows over members M0 to M6 (i % 7) with amounts from 1.5 up to
// 300.5, and one member, all in one commit, so a page size change has many pages of real data to
// move.
void addSomeShop(TestShop& shop) {
    Database& db = shop.db();
    Transaction tx(db);
    for (int i = 0; i < 300; ++i) {
        QVERIFY(db.exec(QStringLiteral("INSERT INTO tsk (tsid, sm, smpy) VALUES (?,?,?)"),
                        QStringLiteral("%1-1").arg(i), QStringLiteral("三国志第%1册").arg(i),
                        QStringLiteral("SGZ%1").arg(i)));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, hf, qf, hjzj) VALUES (?,?,?,?,?,?,?)"),
                        QStringLiteral("M%1").arg(i % 7), QStringLiteral("%1-1").arg(i), 0.5,
                        QDate(2025, 1, 1).addDays(i), QStringLiteral("已还"), QStringLiteral("已清"), 1.5 + i));
    }
    QVERIFY(db.exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES (?,?)"), QStringLiteral("M1"),
                    QStringLiteral("张三")));
    QVERIFY(tx.commit());
}

// An unopenable file dumps as a single marker line, so a compare against a real dump fails with a
// readable difference.
QStringList dumpFile(const QString& file, const QString& key) {
    Database db;
    if (!db.open(file, key))
        return {QStringLiteral("does not open")};
    return shopDump(db);
}

// An unreadable file gives an empty array; callers use this to compare a file byte for byte before
// and after.
QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class PagesTest : public QObject {
    Q_OBJECT

private slots:
    void newShopsHaveLargePages();
    void wrongKeyFailsWithEitherPageSize();
    void oldShopIsUpgradedOnceOnOpen();
    void failedUpgradeLeavesTheOldFileUntouched_data();
    void failedUpgradeLeavesTheOldFileUntouched();
    void shopWorksOnWhenNoSafetyCopyCanBeMade();
    void backupAndCompactionKeepLargePages();
    void oldBackupIsUpgradedWhenRestored();
};

void PagesTest::newShopsHaveLargePages() {
    // What the delivered-database tool and the tests' shops are made by.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kbt.db"));
    QVERIFY(Schema::createDelivered(file, QStringLiteral("5274")));
    Database db;
    QVERIFY(db.open(file, QStringLiteral("5274")));
    QCOMPARE(db.pageSize(), Database::kPageSize);
    // The file size is a whole multiple of kPageSize, so every page was written at the new size,
    // and needed() sees nothing to upgrade.
    QCOMPARE(QFileInfo(file).size() % Database::kPageSize, 0);
    QVERIFY(!PageUpgrade::needed(file, QStringLiteral("5274")));
}

// A wrong key must fail alike at either page size: the diagnostics match, so the message gives no
// hint of the page size, and needed() is false for a file the key does not open.
void PagesTest::wrongKeyFailsWithEitherPageSize() {
    TestShop shop;
    Database db;
    const Outcome<> large = db.open(shop.ctx().databasePath(), QStringLiteral("wrong"));
    QVERIFY(!large);
    QVERIFY(!db.isOpen());
    makeOldPageFile(shop);
    const Outcome<> small = db.open(shop.ctx().databasePath(), QStringLiteral("wrong"));
    QVERIFY(!small);
    QCOMPARE(small.diagnostic(), large.diagnostic());
    QVERIFY(!PageUpgrade::needed(shop.ctx().databasePath(), QStringLiteral("wrong")));
}

void PagesTest::oldShopIsUpgradedOnceOnOpen() {
    TestShop shop; // the clock stands at 2026-03-15 10:30
    addSomeShop(shop);
    const QStringList before = shopDump(shop.db());
    makeOldPageFile(shop);

    // The upgrade happens inside openDatabase even with the Quick check; contents and schema
    // version come through unchanged.
    QVERIFY(shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    QCOMPARE(shop.db().pageSize(), Database::kPageSize);
    QCOMPARE(shopDump(shop.db()), before);
    QCOMPARE(shop.db().userVersion(), Schema::kCurrentVersion);
    // Writing works on the new file.
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE hyk SET hyxm=? WHERE hyid=?"), QStringLiteral("李四"),
                           QStringLiteral("M1")));
    // No kbt.db.* leftovers remain beside the shop file after the swap.
    QVERIFY(QDir(shop.folder()).entryList({QStringLiteral("kbt.db.*")}, QDir::Files).isEmpty());

    // The safety copy is the old shop, a snapshot with the old pages.
    const QString safety = shop.path(QStringLiteral("备份/升级前-20260315-103000.bf"));
    // The safety copy path comes from the clock: 2026-03-15 10:30 gives 升级前-20260315-103000.bf in
    // the 备份 folder.
    QCOMPARE(shop.ctx().pageUpgradeSafetyCopyPath(shop.clock().now()), safety);
    QVERIFY(QFile::exists(safety));
    QTemporaryDir unpacked;
    const QString restored = unpacked.filePath(QStringLiteral("kbt.db"));
    QVERIFY(BackupArchive::unpack(safety, restored, shop.ctx().databaseKey()));
    {
        Database copy;
        QVERIFY(copy.open(restored, shop.ctx().databaseKey()));
        QCOMPARE(copy.pageSize(), Database::kOldPageSize);
        QCOMPARE(shopDump(copy), before);
    }

    // Once: opening again leaves no second safety copy.
    QVERIFY(QFile::remove(safety));
    shop.ctx().closeDatabase();
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(QDir(shop.path(QStringLiteral("备份"))).entryList(QDir::Files), QStringList());
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid=?"), QStringLiteral("M1")).toString(),
             QStringLiteral("李四"));
}

// Each row makes the afterStep hook fail at one step, so every stage of the upgrade is interrupted
// once.
void PagesTest::failedUpgradeLeavesTheOldFileUntouched_data() {
    QTest::addColumn<PageUpgrade::Step>("failingStep");
    QTest::newRow("after the safety copy") << PageUpgrade::Step::SafetyCopy;
    QTest::newRow("after the export") << PageUpgrade::Step::Exported;
    QTest::newRow("after the check") << PageUpgrade::Step::Verified;
}

void PagesTest::failedUpgradeLeavesTheOldFileUntouched() {
    QFETCH(PageUpgrade::Step, failingStep);
    TestShop shop;
    addSomeShop(shop);
    makeOldPageFile(shop);
    const QString file = shop.ctx().databasePath();
    const QByteArray oldFile = bytes(file);
    PageUpgrade::Options options;
    // The hook is called after each step; a failure at the chosen step must stop the run, and
    // success lets it go on.
    options.afterStep = [&](PageUpgrade::Step step) {
        return step == failingStep ? Outcome<>::failure(QStringLiteral("disk full")) : Outcome<>::success();
    };
    const Outcome<> s =
        PageUpgrade::run(file, shop.ctx().databaseKey(), shop.path(QStringLiteral("备份/x.bf")), options);
    QVERIFY(!s);
    // After the failure the shop file is byte for byte the old one, no kbt.db.* file is left, and
    // needed() still asks for the upgrade.
    QCOMPARE(bytes(file), oldFile);
    QCOMPARE(QDir(shop.folder()).entryList({QStringLiteral("kbt.db.*")}, QDir::Files), QStringList());
    QVERIFY(PageUpgrade::needed(file, shop.ctx().databaseKey()));
    // Without the failure the same file upgrades.
    QVERIFY(PageUpgrade::run(file, shop.ctx().databaseKey(), shop.path(QStringLiteral("备份/y.bf"))));
    QVERIFY(!PageUpgrade::needed(file, shop.ctx().databaseKey()));
}

void PagesTest::shopWorksOnWhenNoSafetyCopyCanBeMade() {
    TestShop shop;
    addSomeShop(shop);
    const QStringList before = shopDump(shop.db());
    makeOldPageFile(shop);
    const QByteArray oldFile = bytes(shop.ctx().databasePath());
    // A file where the backup folder should be: no safety copy, so no upgrade.
    QFile blocker(shop.path(QStringLiteral("备份")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Opening still succeeds without the safety copy, on the old page size with all contents.
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(shop.db().pageSize(), Database::kOldPageSize);
    QCOMPARE(shopDump(shop.db()), before);
    shop.ctx().closeDatabase();
    // After closing, the file on disk is exactly the old one, so nothing was half written.
    QCOMPARE(bytes(shop.ctx().databasePath()), oldFile);
    // Tried once per run: opening again does not try again.
    QVERIFY(QFile::remove(shop.path(QStringLiteral("备份"))));
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(shop.db().pageSize(), Database::kOldPageSize);
    // No 备份 entry appears, so this run made no second try even after the blocker was gone.
    QVERIFY(!QFileInfo::exists(shop.path(QStringLiteral("备份"))));
}

// Deleting the ledger between backup and restore proves the restore brings the rows back, and both
// restore and compact keep kPageSize.
void PagesTest::backupAndCompactionKeepLargePages() {
    TestShop shop;
    addSomeShop(shop);
    const QStringList before = shopDump(shop.db());
    BackupService service(shop.ctx());
    const QString archive = shop.path(QStringLiteral("shop.bf"));
    QVERIFY(service.backup(archive));
    QVERIFY(shop.db().exec(QStringLiteral("DELETE FROM zjk")));
    QVERIFY(service.restore(archive));
    QCOMPARE(shop.db().pageSize(), Database::kPageSize);
    QCOMPARE(shopDump(shop.db()), before);

    QVERIFY(service.compact());
    QCOMPARE(shop.db().pageSize(), Database::kPageSize);
    QCOMPARE(shopDump(shop.db()), before);

    // Compacting an old shop's file writes the new page size too.
    makeOldPageFile(shop);
    const QString copy = shop.path(QStringLiteral("kbt1.db"));
    // exportCopy reads an old-page file and writes the copy with the new page size and the same
    // contents.
    QVERIFY(Compaction::exportCopy(shop.ctx().databasePath(), copy, shop.ctx().databaseKey()));
    QVERIFY(!PageUpgrade::needed(copy, shop.ctx().databaseKey()));
    QCOMPARE(dumpFile(copy, shop.ctx().databaseKey()), before);
}

void PagesTest::oldBackupIsUpgradedWhenRestored() {
    TestShop shop;
    addSomeShop(shop);
    const QStringList before = shopDump(shop.db());
    makeOldPageFile(shop);
    const QString archive = shop.path(QStringLiteral("old.bf"));
    QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), archive));
    // This open makes the run's upgrade of the live file.
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(shop.db().pageSize(), Database::kPageSize);
    // Emptying the ledger makes the restore's effect visible in the dump.
    QVERIFY(shop.db().exec(QStringLiteral("DELETE FROM zjk")));
    // This run already upgraded once; the restored old file is upgraded too.
    QVERIFY(BackupService(shop.ctx()).restore(archive));
    QCOMPARE(shop.db().pageSize(), Database::kPageSize);
    QCOMPARE(shopDump(shop.db()), before);
}

QTEST_GUILESS_MAIN(PagesTest)
#include "tst_pages.moc"
