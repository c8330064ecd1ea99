/*
 * Drives the file shop's backup, restore and compaction commands through the main window, with
 * FileDialogs handing out queued names and Messages recording each notice for comparison. Each
 * case builds a ShellHarness, seeds members through ShopBuilder, and starts a command either
 * through its action or by calling the MainWindow method directly. The recorded notices are
 * compared with the exact texts pinned below. Results are also checked on disk: archives are
 * unpacked and opened with the shop's key, kbt.db's bytes are compared before and after, and
 * leftover kbt1.db or kbt3.db files must be gone.
 */
#include "ShellHarness.h"
#include "ShopBuilder.h"
#include "WindowTest.h"

#include "app/ui/BackupFlows.h"
#include "common/ConfigKeys.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/ui/SidePanel.h"
#include "store/BackupArchive.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

// The texts are pinned literally rather than taken from ShellMessages, so a changed wording or
// kind fails here. A successful restore is a warning, while a successful backup is info.
const Notice kBackupDone = info(QStringLiteral("提示信息："), QStringLiteral("数据备份成功，恭喜！恭喜！"));
const Notice kRestoreDone = warning(QStringLiteral("提示信息："), QStringLiteral("数据恢复成功，恭喜！恭喜！"));
const Notice kCompactFailed =
    plain(QStringLiteral("提示信息："), QStringLiteral("数据库压缩过程出错！程序将自动退出！"));
const Notice kAutoBackupCheckFailed = warning(
    QStringLiteral("提示信息："), QStringLiteral("本次自动备份未通过校验，没有替换以前的备份，原有的备份都已保留。"));
const Notice kBackupFailed =
    warning(QStringLiteral("提示信息："),
            QStringLiteral("数据备份失败！请检查备份位置是否可以写入、磁盘空间是否足够，再备份一次。"));
const Notice kRestoreFailed =
    warning(QStringLiteral("提示信息："),
            QStringLiteral("数据恢复失败，现有的数据没有改动！请换一个备份文件或检查磁盘空间后再试。"));
const Notice kCompactDone = info(QStringLiteral("提示信息："), QStringLiteral("数据库压缩成功！"));

// Inside this void helper, a failing QVERIFY returns only from the helper and not from the calling
// test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class ShellBackupTest : public WindowTest {
    Q_OBJECT

private slots:
    void backup();
    void backupCancelledSaysNothing();
    void backupIntoMissingFolderSaysItFailed();
    void backupOverTheDatabaseIsRefused();
    void restoreBringsBackTheArchivedData();
    void restoreWithBadArchive_data();
    void restoreWithBadArchive();
    void autoBackupRestoresTheStateAtTheLastEnd();
    void autoBackupThatFailsItsCheckSaysSo();
    void compaction_data();
    void compaction();
    void compactionWithoutCopyEndsTheProgram();
};

// The dialog must start in the backup folder, the database stays open, and the archive must hold
// A001.
void ShellBackupTest::backup() {
    ShellHarness h;
    h.makeBackupFolder();
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"), .name = QStringLiteral("会员")}));
    auto main = h.makeMain();
    const QString archive = h.backupPath(QStringLiteral("周一.bf"));
    FileDialogs::queueNames({archive});
    main->action(MainCommand::Backup)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kBackupDone});
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{h.shop.ctx().backupFolder()});
    QVERIFY(h.shop.db().isOpen());
    QVERIFY(QFile::exists(archive));
    // The archive holds the database as it was.
    const QString copy = h.shop.path(QStringLiteral("copy.db"));
    // The archive is unpacked into a separate copy.db, so the check never reads the live kbt.db.
    QVERIFY(BackupArchive::unpack(archive, copy, h.shop.ctx().databaseKey()).ok());
    Database db;
    QVERIFY(db.open(copy, h.shop.ctx().databaseKey()).ok());
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM hyk WHERE hyid='A001'"));
    QVERIFY(st.next());
    QCOMPARE(st.integer(0), 1);
}

// An empty name from the dialog stands for cancel. Nothing is shown and no file appears in the
// backup folder.
void ShellBackupTest::backupCancelledSaysNothing() {
    ShellHarness h;
    h.makeBackupFolder();
    auto main = h.makeMain();
    FileDialogs::queueNames({QString()});
    main->backup();
    QVERIFY(Messages::shown().isEmpty());
    QVERIFY(h.shop.db().isOpen());
    QCOMPARE(QDir(h.shop.ctx().backupFolder()).entryList(QDir::Files), QStringList{});
}

// Without makeBackupFolder, the target's folder does not exist. The backup must report
// kBackupFailed, leave no archive behind, and keep the database open.
void ShellBackupTest::backupIntoMissingFolderSaysItFailed() {
    ShellHarness h;
    auto main = h.makeMain();
    FileDialogs::queueNames({h.backupPath(QStringLiteral("a.bf"))});
    main->backup();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kBackupFailed});
    QVERIFY(h.shop.db().isOpen());
    QVERIFY(!QFile::exists(h.backupPath(QStringLiteral("a.bf"))));
}

// kbt.db is closed briefly to snapshot its bytes and reopened before the command. Picking the
// database's own path as the archive must be refused, and after closing again, kbt.db's bytes must
// match the snapshot.
void ShellBackupTest::backupOverTheDatabaseIsRefused() {
    ShellHarness h;
    h.makeBackupFolder();
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"), .name = QStringLiteral("会员")}));
    auto main = h.makeMain();
    h.shop.ctx().closeDatabase();
    const QByteArray before = h.shop.fileBytes(QStringLiteral("kbt.db"));
    QVERIFY(h.shop.ctx().openDatabase().ok());
    FileDialogs::queueNames({h.shop.ctx().databasePath()});
    main->action(MainCommand::Backup)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kBackupFailed});
    QVERIFY(h.shop.db().isOpen());
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);
    h.shop.ctx().closeDatabase();
    QCOMPARE(h.shop.fileBytes(QStringLiteral("kbt.db")), before);
}

// A backup is taken with one member and password "before". A second member, a new password and
// screen content come after it. The restore must bring back one member and the old password, emit
// databaseReplaced once, and clear the screen.
void ShellBackupTest::restoreBringsBackTheArchivedData() {
    ShellHarness h;
    h.makeBackupFolder();
    h.setPassword(QStringLiteral("书店老板"), QStringLiteral("before"));
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"), .name = QStringLiteral("会员")}));
    auto main = h.makeMain();
    const QString archive = h.backupPath(QStringLiteral("a.bf"));
    FileDialogs::queueNames({archive});
    main->backup();

    // Work after the backup, some of it already on screen.
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A002"), .name = QStringLiteral("会员")}));
    h.setPassword(QStringLiteral("书店老板"), QStringLiteral("after"));
    // The cover is hidden, and rows and a counter value are placed by hand. This lets the checks
    // after the restore tell a reset window from one simply left as it was.
    main->setCoverVisible(false);
    main->mainList()->setColumnCount(2);
    main->mainList()->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("  2"), QStringLiteral("A002")}));
    main->sidePanel()->counterNumber(1)->setText(QStringLiteral("2"));
    main->sidePanel()->ranking()->addTopLevelItem(new QTreeWidgetItem(QStringList{QString(), QStringLiteral("1")}));

    QSignalSpy replaced(main.get(), &MainWindow::databaseReplaced);
    // Both recorders are cleared, so the comparisons below see only the restore's notice and start
    // folder.
    Messages::clear();
    FileDialogs::clear();
    FileDialogs::queueNames({archive});
    main->action(MainCommand::Restore)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kRestoreDone});
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{h.shop.ctx().backupFolder()});
    QCOMPARE(replaced.count(), 1);
    QVERIFY(h.shop.db().isOpen());
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);
    QVERIFY(h.passwordIs(1, QStringLiteral("before")));
    QVERIFY(!h.passwordIs(1, QStringLiteral("after")));
    // Nothing of the replaced file stays on screen.
    QCOMPARE(main->mainList()->topLevelItemCount(), 0);
    QCOMPARE(main->sidePanel()->ranking()->topLevelItemCount(), 0);
    QCOMPARE(main->sidePanel()->counterNumber(1)->text(), QString());
    QVERIFY(!main->cover()->isHidden());
}

// Three rows: an empty name (cancel) shows nothing, while a name with no file behind it and a file
// of junk bytes each show kRestoreFailed.
void ShellBackupTest::restoreWithBadArchive_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // written unless empty
    QTest::addColumn<bool>("saysSo");        // a cancelled dialog says nothing
    QTest::newRow("cancelled") << "" << QByteArray() << false;
    QTest::newRow("missing file") << "gone.bf" << QByteArray() << true;
    QTest::newRow("not a zip") << "junk.bf" << QByteArray("junk") << true;
}

void ShellBackupTest::restoreWithBadArchive() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, saysSo);
    ShellHarness h;
    h.makeBackupFolder();
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"), .name = QStringLiteral("会员")}));
    auto main = h.makeMain();
    // An empty name gives the dialog an empty answer. Content is written only when non-empty, so
    // the "missing file" row names a path that never exists.
    const QString archive = name.isEmpty() ? QString() : h.backupPath(name);
    if (!content.isEmpty())
        writeFile(archive, content);
    QSignalSpy replaced(main.get(), &MainWindow::databaseReplaced);
    FileDialogs::queueNames({archive});
    main->restore();
    QCOMPARE(Messages::shownNotices(), saysSo ? QList<Notice>{kRestoreFailed} : QList<Notice>{});
    // In every row the database is never replaced, and the one seeded member survives.
    QCOMPARE(replaced.count(), 0);
    QVERIFY(h.shop.db().isOpen());
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);
}

// Closing the first window ends that run: quits records exit code 0, and the automatic backup
// 自动备份.bf holds A001 alone. A002 is added afterwards, so restoring that archive brings the count
// back to 1.
void ShellBackupTest::autoBackupRestoresTheStateAtTheLastEnd() {
    ShellHarness h;
    h.makeBackupFolder();
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"), .name = QStringLiteral("会员")}));
    {
        auto main = h.makeMain();
        main->close();
        QCOMPARE(h.quits, QList<int>{0});
    }
    // The database is reopened by hand for the second window, as a new start would do.
    QVERIFY(h.shop.ctx().openDatabase().ok());
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A002"), .name = QStringLiteral("会员")}));
    auto main = h.makeMain();
    FileDialogs::queueNames({h.backupPath(QStringLiteral("自动备份.bf"))});
    main->restore();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kRestoreDone});
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);
}

// The first, clean close writes a good automatic backup and shows nothing, and its bytes are kept.
// At the second close the check must reject the damaged archive and leave the earlier one byte for
// byte.
void ShellBackupTest::autoBackupThatFailsItsCheckSaysSo() {
    ShellHarness h;
    h.makeBackupFolder();
    {
        auto main = h.makeMain();
        main->close();
        QVERIFY(Messages::shown().isEmpty());
    }
    const QByteArray lastGood = h.shop.fileBytes(QStringLiteral("备份/自动备份.bf"));
    QVERIFY(!lastGood.isEmpty());
    QVERIFY(h.shop.ctx().openDatabase().ok());
    auto main = h.makeMain();
    // A packer that leaves a truncated archive behind.
    main->backupFlows().service().setPacker([](const QString& database, const QString& archive) {
        Outcome<> s = BackupArchive::pack(database, archive);
        QFile f(archive);
        if (s && f.open(QIODevice::ReadWrite))
            f.resize(f.size() / 2);
        return s;
    });
    main->close();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kAutoBackupCheckFailed});
    // One quit per closed window, each with exit code 0, even though the check failed.
    QCOMPARE(h.quits, (QList<int>{0, 0}));
    QCOMPARE(h.shop.fileBytes(QStringLiteral("备份/自动备份.bf")), lastGood);
}

// A non-empty staleCopy is written to kbt1.db before compacting. The compaction must cope with it
// and leave no kbt1.db.
void ShellBackupTest::compaction_data() {
    QTest::addColumn<QByteArray>("staleCopy"); // a kbt1.db left lying around, or none
    QTest::newRow("no kbt1.db beforehand") << QByteArray();
    QTest::newRow("stale kbt1.db beforehand") << QByteArray("stale copy");
}

// Fifty members are added and forty-nine deleted, leaving M7 alone among freed pages. After
// compacting, the program must not quit, and the database must be open with only M7.
void ShellBackupTest::compaction() {
    QFETCH(QByteArray, staleCopy);
    ShellHarness h;
    for (int i = 0; i < 50; ++i)
        QVERIFY_OUTCOME(ShopBuilder::add(
            h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("M%1").arg(i), .name = QStringLiteral("会员")}));
    QVERIFY(h.shop.db().exec(QStringLiteral("DELETE FROM hyk WHERE hyid <> 'M7'")).ok());
    if (!staleCopy.isEmpty())
        writeFile(h.shop.path(QStringLiteral("kbt1.db")), staleCopy);
    auto main = h.makeMain();
    // The Compact action is not shown, yet triggering it still runs the compaction.
    QVERIFY(!main->action(MainCommand::Compact)->isVisible());
    main->action(MainCommand::Compact)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kCompactDone});
    QVERIFY(h.quits.isEmpty());
    QVERIFY(h.shop.db().isOpen());
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT hyid FROM hyk")).toString(), QStringLiteral("M7"));
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt1.db"))));
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt3.db"))));
}

// The database is closed briefly to snapshot kbt.db's bytes, then reopened.
void ShellBackupTest::compactionWithoutCopyEndsTheProgram() {
    ShellHarness h;
    QVERIFY_OUTCOME(ShopBuilder::add(
        h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"), .name = QStringLiteral("会员")}));
    auto main = h.makeMain();
    h.shop.ctx().closeDatabase();
    const QByteArray before = h.shop.fileBytes(QStringLiteral("kbt.db"));
    QVERIFY(h.shop.ctx().openDatabase().ok());
    // The engine could not write the compacted copy: there is no kbt1.db.
    main->backupFlows().service().setExporter(
        [](const QString&, const QString&, const QString&) { return Outcome<>::failure(QStringLiteral("disk full")); });
    main->compact();
    // The failure notice is followed by an exit with code 0 and a closed database. kbt.db must
    // still match its snapshot, and neither kbt1.db nor kbt3.db may be left.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kCompactFailed});
    QCOMPARE(h.quits, QList<int>{0});
    QVERIFY(!h.shop.db().isOpen());
    QCOMPARE(h.shop.fileBytes(QStringLiteral("kbt.db")), before);
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt3.db"))));
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("kbt1.db"))));
}

QTEST_MAIN(ShellBackupTest)
#include "tst_shell_backup.moc"
