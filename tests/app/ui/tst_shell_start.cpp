/*
 * Drives the program's start sequence from beginning to end against a harness-built shop, and
 * checks what the operator sees and what the start leaves behind. Each test builds a ShellHarness
 * and may damage, lock or configure its database or settings. It then builds a StartSequence from
 * the shop context and the harness services and calls run(). The login window is answered by a
 * timer from whenModal, and message boxes and file dialogs by answers and names queued on Messages
 * and FileDialogs before run(), so each queue must follow the order in which the start asks.
 * Afterwards the tests read the notices shown, the quit codes and waits the harness recorded, the
 * window states and the database contents.
 */
#include "OtherProgram.h"
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/ui/SplashWindow.h"
#include "app/ui/StartSequence.h"
#include "common/ConfigKeys.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "store/BackupArchive.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Keep what it returns while the start runs.
[[nodiscard]] std::unique_ptr<QTimer> logInAsOwner() {
    // The login window is found by its object name and passed by a click on its 登录 button. That
    // gets the start through the first login as the owner, whose name then appears in the main
    // window's status text.
    return whenModal(QStringLiteral("登录窗口"), [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("登录")), Qt::LeftButton);
    });
}

// Messages records the notices it shows, and these constants are compared with that record. Kind,
// title and text must all match exactly, and the titles differ in their full-width mark (！ or ：),
// so copy them as they stand.
const Notice kDamaged = warning(QStringLiteral("提示信息！"), QStringLiteral("数据库已损坏，是否用备份文件还原？"));
const Notice kBadArchive =
    warning(QStringLiteral("提示信息："), QStringLiteral("此备份文件已坏，请换一个备份再试一次！"));
const Notice kRestored = info(QStringLiteral("提示信息："), QStringLiteral("恭喜！数据库恢复成功！"));
const Notice kInUse =
    warning(QStringLiteral("提示信息！"),
            QStringLiteral("数据库正在被其它程序占用！请关闭占用它的程序后选择“是”重试，选择“否”退出。"));

} // namespace

class ShellStartTest : public WindowTest {
    Q_OBJECT

private slots:
    void qtOwnTextsAreChinese();
    void goodDatabaseReachesTheLogin();
    void style_data();
    void style();
    void firstLoginCancelEnds();
    void unreadableDatabase_data();
    void unreadableDatabase();
    void restoreRepeatsUntilAGoodArchive();
    void lockedDatabaseIsInUseNotDamaged();
};

// run() must succeed before the boxes and dialogs are built, because the texts checked here come
// from the start and not from these builders.
void ShellStartTest::qtOwnTextsAreChinese() {
    // Message-box buttons and the backup file dialogs are Qt's texts, not ours:
    // the start puts them into Chinese.
    ShellHarness h;
    StartSequence start(h.shop.ctx(), h.services());
    const auto login = logInAsOwner();
    QVERIFY(start.run());

    // The third argument of Messages::build chooses a Yes/No question (true) or a single OK notice
    // (false), as the button checks below show.
    const auto question = Messages::build(nullptr, info(QStringLiteral("提示信息"), QStringLiteral("？")), true);
    QCOMPARE(question->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(question->button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    const auto notice = Messages::build(nullptr, info(QStringLiteral("提示信息"), QStringLiteral("！")), false);
    QCOMPARE(notice->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

    const QString folder = h.shop.ctx().backupFolder();
    const auto backup = FileDialogs::build(nullptr, folder, FileDialogs::Purpose::SaveBackup);
    QCOMPARE(backup->windowTitle(), QStringLiteral("数据备份"));
    // The label texts apply to Qt's own file dialog, so the test first checks that the native
    // dialog is turned off.
    QVERIFY(backup->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(backup->labelText(QFileDialog::LookIn), QStringLiteral("查找范围："));
    QCOMPARE(backup->labelText(QFileDialog::FileName), QStringLiteral("文件名称(&N)："));
    QCOMPARE(backup->labelText(QFileDialog::Accept), QStringLiteral("保存(&S)"));
    QCOMPARE(backup->labelText(QFileDialog::Reject), QStringLiteral("取消"));
    const auto restore = FileDialogs::build(nullptr, folder, FileDialogs::Purpose::OpenBackup);
    QCOMPARE(restore->windowTitle(), QStringLiteral("还原数据"));
    QCOMPARE(restore->labelText(QFileDialog::Accept), QStringLiteral("打开(&O)"));
    // The successful start leaves the main window shown, and this test hides it again.
    start.mainWindow()->hide();
}

void ShellStartTest::goodDatabaseReachesTheLogin() {
    ShellHarness h;
    StartSequence start(h.shop.ctx(), h.services());
    // Both flags start at the opposite of the expected value, so if the login window never appears
    // and the lambda never runs, the checks after run() fail.
    bool splashUpAtLogin = true;
    bool mainHiddenAtLogin = false;
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) {
        splashUpAtLogin = start.splash()->isVisible();
        mainHiddenAtLogin = !start.mainWindow()->isVisible();
        QCOMPARE(w->objectName(), QStringLiteral("登录窗口"));
        QCOMPARE(qobject_cast<LoginWindow*>(w)->mode(), LoginMode::First);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("登录")), Qt::LeftButton);
    });
    QVERIFY(start.run());
    QVERIFY(!splashUpAtLogin);
    QVERIFY(mainHiddenAtLogin);
    QCOMPARE(start.splash()->objectName(), QStringLiteral("启动窗口"));
    QCOMPARE(start.splash()->size(), QSize(431, 323));
    // The harness records each wait the start asks for instead of the start pausing by itself.
    // Exactly one wait, of 1000, is expected on a good start.
    QCOMPARE(h.waits, QList<int>{1000});
    QVERIFY(start.mainWindow()->isVisible());
    QVERIFY(start.mainWindow()->windowState() & Qt::WindowMaximized);
    QCOMPARE(start.mainWindow()->statusText(0), QStringLiteral("操作员：书店老板"));
    QVERIFY(Messages::shown().isEmpty());
    QVERIFY(h.quits.isEmpty());
    // Reading the style wrote nothing: the settings file does not appear.
    QCOMPARE(start.appliedStyle(), 1);
    QVERIFY(!QFile::exists(h.shop.path(QStringLiteral("配置.ini"))));
}

void ShellStartTest::style_data() {
    QTest::addColumn<QString>("setting"); // empty: absent
    QTest::addColumn<int>("applied");
    // An empty setting means the key is never written, so the start reads an absent value.
    QTest::newRow("absent") << "" << 1;
    QTest::newRow("none") << "0" << 0;
    QTest::newRow("silver") << "3" << 3;
    // "2.9" gives 2, so the fraction is dropped and not rounded. Text that is not a number gives
    // 0.
    QTest::newRow("green with fraction") << "2.9" << 2;
    QTest::newRow("not a number") << "abc" << 0;
}

void ShellStartTest::style() {
    QFETCH(QString, setting);
    QFETCH(int, applied);
    ShellHarness h;
    if (!setting.isEmpty())
        QVERIFY(h.shop.ctx().config().write(ConfigKeys::Style, setting).ok());
    StartSequence start(h.shop.ctx(), h.services());
    const auto login = logInAsOwner();
    QVERIFY(start.run());
    QCOMPARE(start.appliedStyle(), applied);
}

void ShellStartTest::firstLoginCancelEnds() {
    ShellHarness h;
    // The backup folder exists, so the missing 自动备份.bf at the end shows that a cancelled first
    // login takes no automatic backup, and not merely that the folder was absent.
    h.makeBackupFolder();
    StartSequence start(h.shop.ctx(), h.services());
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("退出")), Qt::LeftButton);
    });
    // When the login is cancelled, run() returns false, the sequence is marked ended with exit
    // code 0, and the harness records exactly one quit, also with code 0.
    QVERIFY(!start.run());
    QVERIFY(start.ended());
    QCOMPARE(start.exitCode(), 0);
    QCOMPARE(h.quits, QList<int>{0});
    QVERIFY(!start.mainWindow()->isVisible());
    QVERIFY(!QFile::exists(h.backupPath(QStringLiteral("自动备份.bf"))));
}

void ShellStartTest::unreadableDatabase_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("restore");
    // Ten rows: each of the five kinds of damage, once refusing and once accepting the restore,
    // named for example "garbage, no".
    for (const bool restore : {false, true}) {
        const char* answer = restore ? "yes with a good archive" : "no";
        for (const char* damage :
             {"missing", "garbage", "a page torn in the middle", "cut short", "a view in a table's place"})
            QTest::addRow("%s, %s", damage, answer) << QString::fromLatin1(damage) << restore;
    }
}

void ShellStartTest::unreadableDatabase() {
    QFETCH(QString, damage);
    QFETCH(bool, restore);
    ShellHarness h;
    h.makeBackupFolder();
    // A backup holding one member more than the delivered database.
    QVERIFY(h.shop.db()
                .exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES (?, ?)"), QStringLiteral("A001"),
                      QStringLiteral("张三"))
                .ok());
    // The database is closed before its file is packed and then damaged on disk.
    h.shop.ctx().closeDatabase();
    const QString archive = h.backupPath(QStringLiteral("good.bf"));
    QVERIFY(BackupArchive::pack(h.shop.ctx().databasePath(), archive).ok());
    QFile file(h.shop.ctx().databasePath());
    // The size is read before any damage, because the torn-page and cut-short cases both work from
    // the original length.
    const qint64 size = file.size();
    if (damage == QStringLiteral("missing")) {
        QVERIFY(file.remove());
    } else if (damage == QStringLiteral("garbage")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The whole file is replaced by 4096 bytes of 'x', so no part of the real file is left.
        file.write(QByteArray(4096, 'x'));
    } else if (damage == QStringLiteral("a page torn in the middle")) {
        // The first page is whole, so the file still opens with the key.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The offset is half the size, rounded down to a multiple of 1024, plus 100. For a
        // 20480-byte file: 10240 + 100 = 10340. The 300 zero bytes then cover bytes 10340 to
        // 10639.
        QVERIFY(file.seek(size / 2 / 1024 * 1024 + 100));
        file.write(QByteArray(300, '\0'));
    } else if (damage == QStringLiteral("a view in a table's place")) {
        // Whole pages and the right key: only the schema is not the program's.
        Database crafted;
        // The damaged file is opened with the shop's real key, and the table reminder_mark is
        // replaced by a view with the same column names over zjk.
        QVERIFY(crafted.open(file.fileName(), h.shop.ctx().databaseKey()).ok());
        QVERIFY(crafted
                    .execScript(QStringLiteral("DROP TABLE reminder_mark; CREATE VIEW reminder_mark AS SELECT id AS "
                                               "rental_id, jsrq AS reminded_on, hyid AS operator FROM zjk;"))
                    .ok());
    } else {
        // This branch is "cut short": only the first half of the file is kept.
        QVERIFY(file.resize(size / 2));
    }
    file.close();

    StartSequence start(h.shop.ctx(), h.services());
    // One answer is queued for the damaged-database question, and one file name for the restore
    // dialog that opens only after a yes.
    Messages::queueAnswers({restore});
    FileDialogs::queueNames({archive});
    std::unique_ptr<QTimer> login;
    // The login is answered only when a restore is expected, because only a successful restore
    // reaches the login.
    if (restore)
        login = logInAsOwner();
    // run() succeeds exactly when the operator agrees to restore and the archive is good.
    QCOMPARE(start.run(), restore);
    if (!restore) {
        QCOMPARE(Messages::shownNotices(), QList<Notice>{kDamaged});
        QCOMPARE(h.quits, QList<int>{0});
        // No wait is recorded and the splash is hidden, so a refused restore ends before the
        // splash wait.
        QVERIFY(h.waits.isEmpty());
        QVERIFY(!start.mainWindow()->isVisible());
        QVERIFY(!start.splash()->isVisible());
        return;
    }
    QCOMPARE(Messages::shownNotices(), (QList<Notice>{kDamaged, kRestored}));
    // A single restore dialog opened, starting in the shop's backup folder.
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{h.shop.ctx().backupFolder()});
    QVERIFY(h.quits.isEmpty());
    QVERIFY(h.shop.db().isOpen());
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid=?"), QStringLiteral("A001")).toString(),
             QStringLiteral("张三"));
    QVERIFY(start.mainWindow()->isVisible());
}

void ShellStartTest::restoreRepeatsUntilAGoodArchive() {
    ShellHarness h;
    h.makeBackupFolder();
    h.shop.ctx().closeDatabase();
    const QString good = h.backupPath(QStringLiteral("good.bf"));
    QVERIFY(BackupArchive::pack(h.shop.ctx().databasePath(), good).ok());
    const QString bad = h.backupPath(QStringLiteral("bad.bf"));
    QFile junk(bad);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // A file that is not an archive, used to get the bad-archive notice.
    junk.write("not a zip archive");
    junk.close();
    QVERIFY(QFile::remove(h.shop.ctx().databasePath()));

    {
        // Bad archive, then a cancelled dialog, then the operator gives up.
        StartSequence start(h.shop.ctx(), h.services());
        // Trace: yes to kDamaged, then the dialog returns bad, giving kBadArchive. Yes again, then
        // the dialog is cancelled (empty name), giving a second kBadArchive. No then ends the
        // start with quit code 0.
        Messages::queueAnswers({true, true, false});
        FileDialogs::queueNames({bad, QString()});
        QVERIFY(!start.run());
        QCOMPARE(Messages::shownNotices(), (QList<Notice>{kDamaged, kBadArchive, kBadArchive}));
        QCOMPARE(h.quits, QList<int>{0});
        // A failed restore never creates a database file.
        QVERIFY(!QFile::exists(h.shop.ctx().databasePath()));
    }

    // The queues and quit list are cleared, so the second start is checked only against its own
    // notices and quits.
    Messages::clear();
    FileDialogs::clear();
    h.quits.clear();
    StartSequence start(h.shop.ctx(), h.services());
    // Yes to kDamaged, then bad gives kBadArchive, yes again, then good gives kRestored. That is
    // two dialogs, as checked below.
    Messages::queueAnswers({true, true});
    FileDialogs::queueNames({bad, good});
    const auto login = logInAsOwner();
    QVERIFY(start.run());
    QCOMPARE(Messages::shownNotices(), (QList<Notice>{kDamaged, kBadArchive, kRestored}));
    QCOMPARE(FileDialogs::startFolders().size(), 2);
    QVERIFY(h.shop.db().isOpen());
    QVERIFY(h.quits.isEmpty());
}

void ShellStartTest::lockedDatabaseIsInUseNotDamaged() {
    // Another program (the sqlcipher command line) in the middle of a top-up of 50.
    ShellHarness h;
    h.makeBackupFolder();
    // A001 starts with zfje 50. The other program adds another 50.
    QVERIFY(h.shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES ('A001', '张三', 50)")));
    h.shop.ctx().closeDatabase();
    // An automatic backup exists, so a restore could be offered. The checks below show that it is
    // not.
    QVERIFY(BackupArchive::pack(h.shop.ctx().databasePath(), h.backupPath(QStringLiteral("自动备份.bf"))));
    LockingCli other(h.shop.ctx().databasePath(), h.shop.ctx().databaseKey(),
                     QStringLiteral("BEGIN EXCLUSIVE; UPDATE hyk SET zfje=zfje+50 WHERE hyid='A001';"));
    // The test waits until the other program holds its exclusive lock, so the start meets a locked
    // database and not a damaged one.
    QVERIFY(other.waitLocked());

    {
        // Yes tries again (still locked), No ends; no restore is ever offered.
        StartSequence start(h.shop.ctx(), h.services());
        // Yes to the first kInUse retries and meets the lock again, and no to the second ends the
        // start. The queued file name is never used, as the empty startFolders shows.
        Messages::queueAnswers({true, false});
        FileDialogs::queueNames({h.backupPath(QStringLiteral("自动备份.bf"))});
        QVERIFY(!start.run());
        QCOMPARE(Messages::shownNotices(), (QList<Notice>{kInUse, kInUse}));
        QCOMPARE(h.quits, QList<int>{0});
        QVERIFY(FileDialogs::startFolders().isEmpty());
    }

    // The other program commits its top-up; the next start finds it there.
    QVERIFY(other.commit());
    Messages::clear();
    FileDialogs::clear();
    h.quits.clear();
    StartSequence start(h.shop.ctx(), h.services());
    const auto login = logInAsOwner();
    QVERIFY(start.run());
    QVERIFY(Messages::shownNotices().isEmpty());
    // 100.0 = the 50 inserted + the 50 top-up, so the committed change from the other program is
    // visible.
    QCOMPARE(h.shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='A001'")).toDouble(), 100.0);
}

// Builds the application and runs each private slot in turn. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ShellStartTest)
#include "tst_shell_start.moc"
