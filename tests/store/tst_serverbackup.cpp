// Backups of a shop kept on the server: pg_dump's archive written where the
// file's .bf goes, a restore into a fresh database swapped in by name with
// the file's safety copy, archives that are no dump refused, and the exit
// backup made by the last counter only.
#include "OutcomeChecks.h"
#include "ShopBuilder.h"
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "store/BackupService.h"
#include "store/KeptFigures.h"
#include "store/ServerBackup.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace ShopBuilder;

namespace {

Money balanceOf(TestShop& shop, const QString& member) {
    Statement st = shop.db().prepare(QStringLiteral("SELECT zfje FROM hyk WHERE hyid=?"));
    st.bindAll(member);
    return st.next() ? Money::fromStored(st.number(0)) : Money::fromFen(-1);
}

// Creates the 备份 subfolder of the shop's folder, so each test has it before it writes or restores
// an archive in the shop's backup folder.
void makeBackupFolder(TestShop& shop) {
    QDir(shop.folder()).mkpath(QStringLiteral("备份"));
}

} // namespace

class ServerBackupTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void connectionStringQuotesEveryValue();
    void backupAndRestoreWithASafetyCopy();
    void archivesThatAreNoDumpChangeNothing_data();
    void archivesThatAreNoDumpChangeNothing();
    void restoreWaitsForTheOtherCounters();
    void exitBackupByTheLastCounterOnly();
    void compactionIsTheServers();
};

// Qt runs init before every test function, so the whole class is skipped when no test server is
// configured. Tests that do not ask onServer() themselves still rely on this skip.
void ServerBackupTest::init() {
    if (TestShop::testServer().isEmpty())
        QSKIP("no test server (SHOP_TEST_PG)");
}

// Every value comes out single-quoted, and a quote or backslash inside it is escaped with a
// backslash. For example, it's becomes 'it\'s' and back\slash becomes 'back\\slash'. A space in
// the host stays inside the quotes, and connect_timeout='10' is appended even though the address
// does not set it.
void ServerBackupTest::connectionStringQuotesEveryValue() {
    ServerAddress a;
    a.host = QStringLiteral("/tmp/a b");
    a.dbname = QStringLiteral("it's");
    a.user = QStringLiteral("back\\slash");
    QCOMPARE(ServerBackup::connectionString(a),
             QStringLiteral("host='/tmp/a b' dbname='it\\'s' user='back\\\\slash' connect_timeout='10'"));
}

// The test backs up two members, then changes A001 to 99 and adds A003. The restore must bring
// back exactly the backed-up state: two members, A001 at 2.13 and A002 at -10.10.
void ServerBackupTest::backupAndRestoreWithASafetyCopy() {
    TestShop shop;
    QVERIFY(shop.onServer());
    makeBackupFolder(shop);
    QVERIFY_OUTCOME(add(shop.db(), Member{.number = QStringLiteral("A001"), .balance = 2.13}));
    QVERIFY_OUTCOME(add(shop.db(), Member{.number = QStringLiteral("A002"), .balance = -10.10}));
    BackupService service(shop.ctx());
    const QString archive = QDir(shop.ctx().backupFolder()).filePath(QStringLiteral("周一.bf"));
    QVERIFY_OUTCOME(service.backup(archive));
    QVERIFY(shop.db().isOpen());
    QFile dump(archive);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    // The first five bytes are pg_dump's signature, so the archive is a real dump and not the file
    // engine's zip.
    QCOMPARE(dump.read(5), QByteArray("PGDMP")); // pg_dump's custom format
    QVERIFY_OUTCOME(ServerBackup::check(archive));

    // Written after the backup: the restore takes it away again.
    QVERIFY_OUTCOME(shop.db().exec(QStringLiteral("UPDATE hyk SET zfje=? WHERE hyid='A001'"), Money::fromStored(99)));
    QVERIFY_OUTCOME(add(shop.db(), Member{.number = QStringLiteral("A003")}));
    QVERIFY_OUTCOME(service.restore(archive));
    QVERIFY(shop.db().isServer());
    QCOMPARE(balanceOf(shop, QStringLiteral("A001")), Money::fromStored(2.13));
    QCOMPARE(balanceOf(shop, QStringLiteral("A002")), Money::fromStored(-10.10));
    QCOMPARE(shop.count(QStringLiteral("hyk")), 2);
    QVERIFY_OUTCOME(KeptFigures::verify(shop.db()));

    // The safety copy holds the shop as it was just before, A003 included.
    const QStringList safety =
        QDir(shop.ctx().backupFolder()).entryList({QStringLiteral("恢复前-20260315-103000.bf")}, QDir::Files);
    QCOMPARE(safety.size(), 1);
    // Restoring the safety copy undoes the first restore. The result is three members with A001
    // back at 99, which shows the copy was taken after the late writes and before the swap.
    QVERIFY_OUTCOME(service.restore(QDir(shop.ctx().backupFolder()).filePath(safety.constFirst())));
    QCOMPARE(shop.count(QStringLiteral("hyk")), 3);
    QCOMPARE(balanceOf(shop, QStringLiteral("A001")), Money::fromStored(99));
}

// The three inputs are a zip header, a dump signature followed by only three more bytes, and an
// empty file. None of them is a complete pg_dump archive.
void ServerBackupTest::archivesThatAreNoDumpChangeNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a file's zip archive") << QByteArray("PK\x03\x04 not really", 16);
    QTest::newRow("a dump cut short") << QByteArray("PGDMP\x01\x0e\x00");
    QTest::newRow("empty") << QByteArray();
}

void ServerBackupTest::archivesThatAreNoDumpChangeNothing() {
    QFETCH(QByteArray, bytes);
    TestShop shop;
    makeBackupFolder(shop);
    QVERIFY_OUTCOME(add(shop.db(), Member{.number = QStringLiteral("A001"), .balance = 2.13}));
    const QString archive = QDir(shop.ctx().backupFolder()).filePath(QStringLiteral("坏.bf"));
    QFile f(archive);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    BackupService service(shop.ctx());
    // The restore must fail before it replaces anything. The shop stays open with A001's balance
    // untouched, and no 恢复前- copy is left behind.
    QVERIFY(!service.restore(archive).ok());
    QVERIFY(shop.db().isOpen());
    QCOMPARE(balanceOf(shop, QStringLiteral("A001")), Money::fromStored(2.13));
    // No safety copy for a restore that never replaced anything.
    QCOMPARE(QDir(shop.ctx().backupFolder()).entryList({QStringLiteral("恢复前-*")}, QDir::Files), QStringList());
}

// The backup is taken while the shop has no members, and A001 is added after it. While a second
// connection is open on the shop, the restore is refused and A001 stays. Once that connection
// closes, the same restore succeeds and the member count drops to 0.
void ServerBackupTest::restoreWaitsForTheOtherCounters() {
    TestShop shop;
    makeBackupFolder(shop);
    BackupService service(shop.ctx());
    const QString archive = QDir(shop.ctx().backupFolder()).filePath(QStringLiteral("a.bf"));
    QVERIFY_OUTCOME(service.backup(archive));
    QVERIFY_OUTCOME(add(shop.db(), Member{.number = QStringLiteral("A001")}));
    Database otherCounter;
    QVERIFY_OUTCOME(otherCounter.openServer(shop.ctx().serverAddress()));
    QVERIFY(!service.restore(archive).ok());
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    otherCounter.close();
    QVERIFY_OUTCOME(service.restore(archive));
    QCOMPARE(shop.count(QStringLiteral("hyk")), 0);
}

void ServerBackupTest::exitBackupByTheLastCounterOnly() {
    TestShop shop;
    makeBackupFolder(shop);
    BackupService service(shop.ctx());
    const QString automatic = service.autoBackupPath();
    {
        // Another counter still works in the shop: the last one to close backs up.
        Database otherCounter;
        QVERIFY_OUTCOME(otherCounter.openServer(shop.ctx().serverAddress()));
        shop.ctx().closeDatabase();
        QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::NotThisCounter);
        QVERIFY(!QFile::exists(automatic));
    }
    QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::Done);
    QVERIFY_OUTCOME(ServerBackup::check(automatic));
    QVERIFY(QFile::exists(service.datedBackupPath(QDate(2026, 3, 15))));
    QVERIFY(!QFile::exists(automatic + QStringLiteral(".new")));

    // Writing 2 under the AutoBackup key turns the exit backup off.
    QVERIFY_OUTCOME(shop.ctx().config().write(ConfigKeys::AutoBackup, QStringLiteral("2")));
    QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::Off);
}

// On a server shop, compact reports false and leaves the database open. It writes no kbt1.db next
// to the shop.
void ServerBackupTest::compactionIsTheServers() {
    TestShop shop;
    BackupService service(shop.ctx());
    QVERIFY(!service.compact());
    QVERIFY(shop.db().isOpen()); // nothing was closed or swapped
    QVERIFY(!QFile::exists(shop.path(QStringLiteral("kbt1.db"))));
}

QTEST_GUILESS_MAIN(ServerBackupTest)
#include "tst_serverbackup.moc"
