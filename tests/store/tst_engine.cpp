// The engine against other programs: files of Debian's sqlcipher command line
// (SQLCipher 3.4.1) open and ours open there, a file another program holds
// locked is in use, not damaged, a backup taken while another program writes
// is a consistent shop, and a crafted schema is refused, not a crash.
#include "OtherProgram.h"
#include "TestShop.h"

#include "store/BackupArchive.h"
#include "store/BackupService.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("5274");

// Runs the sqlcipher command line on a file with the shop's key and 4 KiB pages
// (or another page size), a script on its input; gives what it printed.
QString runCli(const QString& file, const QString& script, int pageSize = 4096) {
    QProcess cli;
    cli.start(QStringLiteral("sqlcipher"), {file});
    if (!cli.waitForStarted())
        return QStringLiteral("<sqlcipher does not start>");
    cli.write(QStringLiteral("PRAGMA key='%1';\nPRAGMA cipher_page_size=%2;\n%3\n")
                  .arg(kKey)
                  .arg(pageSize)
                  .arg(script)
                  .toUtf8());
    cli.closeWriteChannel();
    if (!cli.waitForFinished(-1))
        return QStringLiteral("<sqlcipher did not finish>");
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

QString memberBalances(Database& db) {
    Statement st = db.prepare(QStringLiteral("SELECT hyid, zfje FROM hyk ORDER BY hyid"));
    QStringList rows;
    while (st.next())
        rows << st.text(0) + QLatin1Char('=') + QString::number(st.number(1));
    return rows.join(QLatin1Char(' '));
}

} // namespace

class EngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void engineIsTheBundledSqlcipher();
    void fileOfTheOldCommandLineOpens_data();
    void fileOfTheOldCommandLineOpens();
    void shopOpensInTheOldCommandLine();
    void lockedFileIsInUseNotDamaged_data();
    void lockedFileIsInUseNotDamaged();
    void backupWhileAnotherProgramWritesIsConsistent();
    void backupNeverHoldsAnotherProgramsUncommittedWork();
    void craftedSchemaRowIsRefused_data();
    void craftedSchemaRowIsRefused();
};

void EngineTest::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty(),
             "Debian's sqlcipher command line (tools/setup.sh installs it)");
}

void EngineTest::engineIsTheBundledSqlcipher() {
    TestShop shop;
    QVERIFY2(shop.db().engineVersion().startsWith(QStringLiteral("4.14.0")), qPrintable(shop.db().engineVersion()));
    QCOMPARE(shop.db().pageSize(), Database::kPageSize);
}

void EngineTest::fileOfTheOldCommandLineOpens_data() {
    QTest::addColumn<int>("pageSize");
    QTest::newRow("4 KiB pages, as shops are made") << 4096;
    QTest::newRow("1 KiB pages, as the first shops were") << 1024;
}

void EngineTest::fileOfTheOldCommandLineOpens() {
    QFETCH(int, pageSize);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cli.db"));
    QCOMPARE(runCli(file,
                    QStringLiteral("CREATE TABLE hyk (hyid TEXT, hyxm TEXT, zfje REAL);"
                                   "INSERT INTO hyk VALUES ('A001', '张三', 150.5);"
                                   "SELECT sqlite_version();"),
                    pageSize),
             QStringLiteral("3.15.2"));

    Database db;
    QVERIFY(db.open(file, kKey));
    QCOMPARE(db.pageSize(), pageSize);
    QVERIFY2(db.engineVersion().startsWith(QStringLiteral("4.14.0")), qPrintable(db.engineVersion()));
    Statement st = db.prepare(QStringLiteral("SELECT hyxm, zfje FROM hyk WHERE hyid=?"));
    st.bind(1, QStringLiteral("A001"));
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("张三"));
    QCOMPARE(st.number(1), 150.5);
    st = Statement();
    // Written by the new engine, still read by the old one.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO hyk VALUES ('A002', '李四', 20)")));
    db.close();
    QCOMPARE(runCli(file, QStringLiteral("SELECT group_concat(hyxm) FROM hyk;"), pageSize),
             QStringLiteral("张三,李四"));
}

void EngineTest::shopOpensInTheOldCommandLine() {
    // The program's own shop, and the archive of a manual backup of it.
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES (?,?,?)"), QStringLiteral("A001"),
                           QStringLiteral("张三"), 88.0));
    QVERIFY(QDir(shop.folder()).mkpath(QStringLiteral("备份")));
    const QString archive = shop.path(QStringLiteral("备份/a.bf"));
    BackupService service(shop.ctx());
    QVERIFY(service.backup(archive));
    shop.ctx().closeDatabase();
    const QString query = QStringLiteral("PRAGMA integrity_check; SELECT hyxm || ' ' || zfje FROM hyk;");
    QCOMPARE(runCli(shop.ctx().databasePath(), query), QStringLiteral("ok\n张三 88.0"));

    const QString unpacked = shop.path(QStringLiteral("unpacked.db"));
    QVERIFY(BackupArchive::unpack(archive, unpacked, kKey));
    QCOMPARE(runCli(unpacked, query), QStringLiteral("ok\n张三 88.0"));
}

void EngineTest::lockedFileIsInUseNotDamaged_data() {
    QTest::addColumn<QString>("begin");
    // An exclusive transaction keeps every reader out.
    QTest::newRow("BEGIN EXCLUSIVE") << QStringLiteral("BEGIN EXCLUSIVE;");
    // A top-up under way: its pages are written, the commit waits.
    QTest::newRow("a write not yet committed")
        << QStringLiteral("BEGIN EXCLUSIVE; UPDATE hyk SET zfje=zfje+50 WHERE hyid='A001';");
}

void EngineTest::lockedFileIsInUseNotDamaged() {
    QFETCH(QString, begin);
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES ('A001', '张三', 50)")));
    shop.ctx().closeDatabase();
    {
        LockingCli cli(shop.ctx().databasePath(), kKey, begin);
        QVERIFY(cli.waitLocked());

        Database db;
        QVERIFY(!db.open(shop.ctx().databasePath(), kKey));
        QCOMPARE(db.openFailure(), Database::OpenFailure::InUse);
        QVERIFY(!shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
        QVERIFY(shop.ctx().databaseInUse());
        QVERIFY(!shop.db().isOpen());
    }
    // Released: the same file opens whole, nothing of it replaced.
    QVERIFY(shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    QVERIFY(!shop.ctx().databaseInUse());
    QCOMPARE(memberBalances(shop.db()), QStringLiteral("A001=50"));

    // A file that really is damaged is not taken for one in use.
    shop.ctx().closeDatabase();
    QFile file(shop.ctx().databasePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QVERIFY(!shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    QVERIFY(!shop.ctx().databaseInUse());
}

void EngineTest::backupWhileAnotherProgramWritesIsConsistent() {
    TestShop shop;
    constexpr int kMembers = 40;
    {
        Transaction tx(shop.db());
        for (int i = 0; i < kMembers; ++i)
            QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES (?, ?, 0)"),
                                   QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("会员")));
        QVERIFY(tx.commit());
    }
    shop.ctx().closeDatabase();
    QVERIFY(QDir(shop.folder()).mkpath(QStringLiteral("备份")));

    // The other program: rounds of top-ups of 50 for every member, each round
    // one transaction with its money_log rows, as the top-up window writes them.
    QString script = QStringLiteral(".timeout 60000\n");
    for (int round = 1; round <= 150; ++round) {
        script += QStringLiteral("BEGIN IMMEDIATE;\n");
        for (int i = 0; i < kMembers; ++i) {
            const QString id = QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
            script += QStringLiteral("UPDATE hyk SET zfje=zfje+50 WHERE hyid='%1';\n"
                                     "INSERT INTO money_log (at, operator, member, kind, amount, balance) "
                                     "VALUES ('2026-03-15T10:30:00', '书店员工', '%1', '充值', 50, %2);\n")
                          .arg(id)
                          .arg(round * 50);
        }
        script += QStringLiteral("COMMIT;\n");
    }
    QFile scriptFile(shop.path(QStringLiteral("writer.sql")));
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(QStringLiteral("PRAGMA key='%1';\nPRAGMA cipher_page_size=4096;\n").arg(kKey).toUtf8());
    scriptFile.write(script.toUtf8());
    scriptFile.close();
    QProcess writer;
    writer.setStandardInputFile(scriptFile.fileName());
    writer.start(QStringLiteral("sqlcipher"), {shop.ctx().databasePath()});
    QVERIFY(writer.waitForStarted());

    BackupService service(shop.ctx());
    QStringList archives;
    bool writerDone = false;
    while (!writerDone || archives.size() < 3) {
        const QString archive = shop.path(QStringLiteral("备份/b%1.bf").arg(archives.size()));
        const Outcome<> made = service.backup(archive);
        QVERIFY2(made, qPrintable(made.diagnostic()));
        shop.ctx().closeDatabase(); // the other program is the one writing
        archives << archive;
        writerDone = writerDone || writer.waitForFinished(0) || writer.state() == QProcess::NotRunning;
    }
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(writer.readAllStandardError(), QByteArray());

    // Every archive restores to a sound shop whose balances are its money log's sums.
    const QString probe = shop.path(QStringLiteral("probe.db"));
    for (const QString& archive : archives) {
        QFile::remove(probe);
        QVERIFY2(BackupArchive::unpack(archive, probe, kKey), qPrintable(archive));
        QCOMPARE(runCli(probe, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        const QString mismatches = runCli(
            probe, QStringLiteral("SELECT count(*) FROM hyk LEFT JOIN (SELECT member, sum(amount) s, max(balance) b "
                                  "FROM money_log GROUP BY member) m ON m.member=hyk.hyid "
                                  "WHERE zfje <> coalesce(m.s, 0) OR zfje <> coalesce(m.b, 0);"
                                  "SELECT count(DISTINCT zfje) FROM hyk;"));
        QCOMPARE(mismatches, QStringLiteral("0\n1"));
    }
}

void EngineTest::backupNeverHoldsAnotherProgramsUncommittedWork() {
    TestShop shop;
    {
        Transaction tx(shop.db());
        for (int i = 0; i < 2000; ++i)
            QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES (?, ?, 0)"),
                                   QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("会员").repeated(30)));
        QVERIFY(tx.commit());
    }
    shop.ctx().closeDatabase();
    QVERIFY(QDir(shop.folder()).mkpath(QStringLiteral("备份")));
    const QString archive = shop.path(QStringLiteral("备份/during.bf"));
    const QString probe = shop.path(QStringLiteral("probe.db"));
    BackupService service(shop.ctx());
    {
        // A top-up of every member too large for the other program's page
        // cache: part of it is already written into kbt.db, not yet committed.
        LockingCli other(shop.ctx().databasePath(), kKey,
                         QStringLiteral("PRAGMA cache_size=10; BEGIN EXCLUSIVE; UPDATE hyk SET zfje=zfje+50;"
                                        "INSERT INTO money_log (at, member, kind, amount, balance) "
                                        "SELECT '2026-03-15', hyid, '充值', 50, zfje FROM hyk;"));
        QVERIFY(other.waitLocked());
        // Either no backup, or one of what was committed; never a success holding half a top-up.
        if (service.backup(archive)) {
            QVERIFY(BackupArchive::unpack(archive, probe, kKey));
            QCOMPARE(
                runCli(probe, QStringLiteral("SELECT count(*), sum(zfje) FROM hyk; SELECT count(*) FROM money_log;")),
                QStringLiteral("2000|0.0\n0"));
        }
        shop.ctx().closeDatabase();
    }
    // The other program gave up its work: the backup now goes through.
    QVERIFY(service.backup(archive));
    shop.ctx().closeDatabase();
    QFile::remove(probe);
    QVERIFY(BackupArchive::unpack(archive, probe, kKey));
    QCOMPARE(runCli(probe, QStringLiteral("SELECT count(*), sum(zfje) FROM hyk; SELECT count(*) FROM money_log;")),
             QStringLiteral("2000|0.0\n0"));
}

void EngineTest::craftedSchemaRowIsRefused_data() {
    QTest::addColumn<QString>("rewrite");
    QTest::newRow("a table's root on an index's page")
        << QStringLiteral("UPDATE sqlite_master SET rootpage=(SELECT rootpage FROM sqlite_master WHERE "
                          "name='money_log_member') WHERE name='hyk'");
    QTest::newRow("an index's root past the end")
        << QStringLiteral("UPDATE sqlite_master SET rootpage=999999 WHERE name='money_log_member'");
    QTest::newRow("a table's text cut short")
        << QStringLiteral("UPDATE sqlite_master SET sql='CREATE TABLE hyk (hyid TEXT,' WHERE name='hyk'");
    QTest::newRow("an index on a column that is not there")
        << QStringLiteral("UPDATE sqlite_master SET sql='CREATE INDEX money_log_member ON money_log(nothing)' "
                          "WHERE name='money_log_member'");
}

void EngineTest::craftedSchemaRowIsRefused() {
    QFETCH(QString, rewrite);
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES ('A001', '张三', 50)")));
    shop.ctx().closeDatabase();
    const QByteArray before = shop.fileBytes(QStringLiteral("kbt.db"));

    // The crafted copy: the right key, one schema row rewritten.
    const QString crafted = shop.path(QStringLiteral("crafted.db"));
    QVERIFY(QFile::copy(shop.ctx().databasePath(), crafted));
    {
        Database db;
        QVERIFY(db.open(crafted, kKey));
        QVERIFY(
            db.execScript(QStringLiteral("PRAGMA writable_schema=ON; %1; PRAGMA writable_schema=OFF").arg(rewrite)));
    }
    QVERIFY(QDir(shop.folder()).mkpath(QStringLiteral("备份")));
    const QString archive = shop.path(QStringLiteral("备份/crafted.bf"));
    QVERIFY(BackupArchive::pack(crafted, archive));

    BackupService service(shop.ctx());
    QVERIFY(!service.restore(archive));
    QVERIFY(!shop.ctx().databaseInUse());
    shop.ctx().closeDatabase();
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), before);
    // The crafted file as kbt.db itself is refused at open, and the program lives on.
    QVERIFY(!BackupArchive::checkShopFile(crafted, kKey, BackupArchive::CheckDepth::Thorough));
}

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
