// Files nobody vouches for are checked by a process of its own: the real
// checker gives the verdict the in-process check gives, a checker that dies
// (as it would on a file crafted to crash the engine) is a refusal and never
// the program's death, a file another program holds is in use, and the start
// after the last program died checks the shop's file that way, while a start
// after a clean end does not.
#include "OtherProgram.h"
#include "TestShop.h"

#include "store/BackupArchive.h"
#include "store/BackupService.h"
#include "store/IsolatedCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("5274");
const QString kChecker = QStringLiteral(CHECKER);

// A checker that dies of a signal the moment it starts, whatever the file.
class DyingChecker {
public:
    DyingChecker() {
        QFile script(path());
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\nkill -SEGV $$\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("dying-check")); }

private:
    QTemporaryDir m_dir;
};

// The folder's lock taken by another process, which is then killed: what a
// crash or a power cut leaves for the next start.
void leaveTheLockOfADeadProgram(const QString& folder) {
    QProcess holder;
    holder.start(QStringLiteral(FOLDER_LOCK), {folder});
    QVERIFY(holder.waitForStarted(60000));
    while (!holder.canReadLine())
        QVERIFY(holder.waitForReadyRead(60000));
    QVERIFY(holder.readLine().startsWith("locked"));
    holder.kill();
    QVERIFY(holder.waitForFinished(60000));
}

} // namespace

class IsolatedCheckTest : public QObject {
    Q_OBJECT

private slots:
    void checkerGivesTheVerdictOfTheCheck_data();
    void checkerGivesTheVerdictOfTheCheck();
    void dyingCheckerIsARefusal();
    void restoreRefusesWhatKillsItsChecker();
    void lockedFileIsInUse();
    void startAfterTheLastProgramDiedChecksApart();
};

void IsolatedCheckTest::checkerGivesTheVerdictOfTheCheck_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("serves");
    QTest::newRow("a sound shop") << QString() << kKey << true;
    QTest::newRow("another key") << QString() << QStringLiteral("1234") << false;
    QTest::newRow("a view where a table was")
        << QStringLiteral("DROP TABLE reminder_mark; CREATE VIEW reminder_mark AS SELECT 1 AS zjid") << kKey << false;
    QTest::newRow("a trigger of somebody else's")
        << QStringLiteral("CREATE TRIGGER slow AFTER INSERT ON zjk BEGIN SELECT 1; END") << kKey << false;
}

void IsolatedCheckTest::checkerGivesTheVerdictOfTheCheck() {
    QFETCH(QString, script);
    QFETCH(QString, key);
    QFETCH(bool, serves);
    TestShop shop;
    if (!script.isEmpty())
        QVERIFY(shop.db().execScript(script));
    shop.ctx().closeDatabase();
    const QString file = shop.ctx().databasePath();

    const IsolatedCheck::Verdict apart =
        IsolatedCheck::checkShopFile(kChecker, file, key, BackupArchive::CheckDepth::Thorough);
    const Outcome<> here = BackupArchive::checkShopFile(file, key, BackupArchive::CheckDepth::Thorough);
    QCOMPARE(bool(here), serves);
    QCOMPARE(bool(apart.status), serves);
    QVERIFY(!apart.inUse);
    // The reason reaches the log as the check gave it.
    QCOMPARE(apart.status.diagnostic(), here.diagnostic());
}

void IsolatedCheckTest::dyingCheckerIsARefusal() {
    TestShop shop;
    shop.ctx().closeDatabase();
    const DyingChecker dying;
    const IsolatedCheck::Verdict verdict =
        IsolatedCheck::checkShopFile(dying.path(), shop.ctx().databasePath(), kKey, BackupArchive::CheckDepth::Quick);
    QVERIFY(!verdict.status);
    QVERIFY(!verdict.inUse);
    QVERIFY2(verdict.status.diagnostic().contains(QStringLiteral("crashed")), qPrintable(verdict.status.diagnostic()));
}

void IsolatedCheckTest::restoreRefusesWhatKillsItsChecker() {
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES ('A001', '张三', 50)")));
    shop.ctx().closeDatabase();
    QVERIFY(QDir(shop.folder()).mkpath(QStringLiteral("备份")));
    const QString archive = shop.path(QStringLiteral("备份/其它.bf"));
    QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), archive));
    QVERIFY(shop.ctx().openDatabase());
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE hyk SET zfje = 62.13")));
    shop.ctx().closeDatabase();
    const QByteArray before = shop.fileBytes(QStringLiteral("kbt.db"));

    const DyingChecker dying;
    shop.ctx().setCheckerProgram(dying.path());
    BackupService service(shop.ctx());
    QVERIFY(!service.restore(archive));
    shop.ctx().closeDatabase();
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), before);

    // The same archive with the real checker restores.
    shop.ctx().setCheckerProgram(kChecker);
    QVERIFY(service.restore(archive));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid = 'A001'")).toDouble(), 50.0);
}

void IsolatedCheckTest::lockedFileIsInUse() {
    TestShop shop;
    shop.ctx().closeDatabase();
    LockingCli cli(shop.ctx().databasePath(), kKey, QStringLiteral("BEGIN EXCLUSIVE;"));
    QVERIFY(cli.waitLocked());
    const IsolatedCheck::Verdict verdict =
        IsolatedCheck::checkShopFile(kChecker, shop.ctx().databasePath(), kKey, BackupArchive::CheckDepth::Quick);
    QVERIFY(!verdict.status);
    QVERIFY(verdict.inUse);
}

void IsolatedCheckTest::startAfterTheLastProgramDiedChecksApart() {
    const DyingChecker dying;
    {
        // A clean end removes the lock: the next start trusts the file it left.
        TestShop shop;
        shop.ctx().closeDatabase();
        QCOMPARE(shop.ctx().lockFolder(), FolderLock::Result::Taken);
        QVERIFY(!shop.ctx().folderLock().tookOverFromTheDead());
        shop.ctx().setCheckerProgram(dying.path());
        QVERIFY(shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    }
    TestShop shop;
    shop.ctx().closeDatabase();
    leaveTheLockOfADeadProgram(shop.folder());
    QCOMPARE(shop.ctx().lockFolder(), FolderLock::Result::Taken);
    QVERIFY(shop.ctx().folderLock().tookOverFromTheDead());

    // The file that kills its checker is refused as damaged: no crash, no "in use".
    shop.ctx().setCheckerProgram(dying.path());
    QVERIFY(!shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    QVERIFY(!shop.ctx().databaseInUse());
    QVERIFY(!shop.db().isOpen());

    // A sound file passes the real checker and opens.
    shop.ctx().setCheckerProgram(kChecker);
    QVERIFY(shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    QVERIFY(shop.db().isOpen());
}

QTEST_GUILESS_MAIN(IsolatedCheckTest)
#include "tst_isolatedcheck.moc"
