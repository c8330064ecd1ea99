// The program folder: one program at a time (two real processes), and files
// private to their owner after every operation that writes.
#include "TestShop.h"
#include "common/PrivateFiles.h"
#include "reports/ListExport.h"
#include "store/BackupService.h"
#include "store/FolderLock.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// A program taking the folder's lock in a process of its own; it keeps what it
// got until its input closes or it is killed.
class OtherProgram {
public:
    explicit OtherProgram(const QString& folder) {
        m_process.start(QStringLiteral(FOLDER_LOCK), {folder});
        if (m_process.waitForStarted(60000)) {
            while (!m_process.canReadLine() && m_process.waitForReadyRead(60000)) {
            }
        }
        m_said = m_process.readLine().trimmed();
    }
    ~OtherProgram() { end(); }
    QByteArray said() const { return m_said; }
    qint64 pid() const { return m_pid ? m_pid : m_process.processId(); }
    void kill() {
        m_pid = m_process.processId();
        m_process.kill(); // SIGKILL: nothing of the program runs any more
        m_process.waitForFinished(60000);
    }
    void end() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
    }

private:
    QProcess m_process;
    QByteArray m_said;
    qint64 m_pid = 0;
};

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

void setMode(const QString& path, mode_t mode) {
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// Everything under the folder that group or others may reach.
QStringList notPrivate(const QString& folder) {
    QStringList open;
    if (modeOf(folder) & 077)
        open << QStringLiteral(". %1").arg(modeOf(folder), 4, 8, QLatin1Char('0'));
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const mode_t mode = modeOf(path);
        if (mode & 077)
            open << QStringLiteral("%1 %2").arg(QDir(folder).relativeFilePath(path)).arg(mode, 4, 8, QLatin1Char('0'));
    }
    return open;
}

// Rewrites the shop's kbt.db with 1 KiB pages, as shops were made before.
void makeOldPageFile(TestShop& shop) {
    Database& db = shop.db();
    const QString old = shop.path(QStringLiteral("old.db"));
    Statement attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS old KEY ?"));
    attach.bindAll(old, shop.ctx().databaseKey());
    QVERIFY(attach.exec());
    QVERIFY(db.execScript(QStringLiteral("PRAGMA old.cipher_page_size = 1024")));
    QVERIFY(db.execScript(QStringLiteral("SELECT sqlcipher_export('old')")));
    QVERIFY(db.execScript(QStringLiteral("PRAGMA old.user_version = %1").arg(db.userVersion())));
    db.detach(QStringLiteral("old"));
    shop.ctx().closeDatabase();
    QVERIFY(QFile::remove(shop.ctx().databasePath()));
    QVERIFY(QFile::rename(old, shop.ctx().databasePath()));
    setMode(shop.ctx().databasePath(), 0600);
}

} // namespace

class FolderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyOneProgramPerFolder();
    void lockOfAKilledProgramIsTakenOver();
    void lockLastsAsLongAsTheProgram();
    void writingLeavesOnlyPrivateFiles_data();
    void writingLeavesOnlyPrivateFiles();
    void startClosesAnOlderShopsFolder();
};

void FolderTest::initTestCase() {
    // The usual desktop umask: the modes must come from the program, not from
    // the umask its start sets.
    ::umask(022);
}

void FolderTest::onlyOneProgramPerFolder() {
    TestShop shop;
    OtherProgram first(shop.folder());
    QCOMPARE(first.said(), QByteArray("locked ") + QByteArray::number(first.pid()));

    // A second process is told who holds the folder.
    OtherProgram second(shop.folder());
    QCOMPARE(second.said(), QByteArray("held %1 %2")
                                .replace("%1", QByteArray::number(first.pid()))
                                .replace("%2", QSysInfo::machineHostName().toUtf8()));
    // So is this one.
    FolderLock here(shop.folder());
    QCOMPARE(here.take(), FolderLock::Result::HeldByOther);
    QCOMPARE(here.holder().pid, first.pid());
    QCOMPARE(here.holder().host, QSysInfo::machineHostName());
    QVERIFY(!here.isTaken());

    // Another folder is another shop.
    TestShop other;
    QCOMPARE(FolderLock(other.folder()).take(), FolderLock::Result::Taken);

    // The first one closes: the folder is free.
    first.end();
    QCOMPARE(here.take(), FolderLock::Result::Taken);
    OtherProgram third(shop.folder());
    QCOMPARE(third.said(), QByteArray("held ") + QByteArray::number(QCoreApplication::applicationPid()) + " " +
                               QSysInfo::machineHostName().toUtf8());
    QCOMPARE(modeOf(shop.path(FolderLock::fileName())), mode_t(0600));
}

void FolderTest::lockOfAKilledProgramIsTakenOver() {
    TestShop shop;
    OtherProgram killed(shop.folder());
    QCOMPARE(killed.said(), QByteArray("locked ") + QByteArray::number(killed.pid()));
    killed.kill();
    // Its lock file is still there, naming a process that is gone.
    QVERIFY(QFile::exists(shop.path(FolderLock::fileName())));
    FolderLock here(shop.folder());
    QCOMPARE(here.take(), FolderLock::Result::Taken);
    OtherProgram next(shop.folder());
    QVERIFY2(next.said().startsWith("held " + QByteArray::number(QCoreApplication::applicationPid())),
             next.said().constData());
}

void FolderTest::lockLastsAsLongAsTheProgram() {
    // A lock file's age says nothing: the program runs for days. One whose
    // times lie far in the past still holds.
    TestShop shop;
    OtherProgram first(shop.folder());
    QVERIFY(first.said().startsWith("locked"));
    QFile lock(shop.path(FolderLock::fileName()));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    lock.close();
    QCOMPARE(FolderLock(shop.folder()).take(), FolderLock::Result::HeldByOther);
}

void FolderTest::writingLeavesOnlyPrivateFiles_data() {
    QTest::addColumn<QString>("operation");
    for (const char* op :
         {"manual backup", "manual backup over an older archive", "restore", "exit backup", "compaction",
          "page upgrade", "settings saved", "settings saved over an older file", "list export"})
        QTest::newRow(op) << QString::fromUtf8(op);
}

void FolderTest::writingLeavesOnlyPrivateFiles() {
    QFETCH(QString, operation);
    TestShop shop;
    QCOMPARE(notPrivate(shop.folder()), QStringList());
    BackupService service(shop.ctx());
    const auto privateBackupFolder = [&] {
        QVERIFY(QDir(shop.folder()).mkdir(QStringLiteral("备份")));
        setMode(shop.ctx().backupFolder(), 0700);
    };
    if (operation == "manual backup") {
        QVERIFY(service.backup(shop.path(QStringLiteral("手动.bf"))));
    } else if (operation == "manual backup over an older archive") {
        QVERIFY(service.backup(shop.path(QStringLiteral("手动.bf"))));
        setMode(shop.path(QStringLiteral("手动.bf")), 0644);
        QVERIFY(service.backup(shop.path(QStringLiteral("手动.bf"))));
    } else if (operation == "restore") {
        QVERIFY(service.backup(shop.path(QStringLiteral("还原用.bf"))));
        QVERIFY(service.restore(shop.path(QStringLiteral("还原用.bf"))));
        QVERIFY(QDir(shop.ctx().backupFolder()).entryList({QStringLiteral("恢复前-*.bf")}).size() == 1);
    } else if (operation == "exit backup") {
        privateBackupFolder();
        shop.ctx().closeDatabase();
        QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::Done);
        QVERIFY(QFile::exists(service.datedBackupPath(shop.clock().today())));
    } else if (operation == "compaction") {
        QVERIFY(service.compact());
    } else if (operation == "page upgrade") {
        makeOldPageFile(shop);
        QVERIFY(shop.ctx().openDatabase());
        QCOMPARE(shop.db().pageSize(), Database::kPageSize);
        QVERIFY(QDir(shop.ctx().backupFolder()).entryList({QStringLiteral("升级前-*.bf")}).size() == 1);
    } else if (operation == "settings saved") {
        QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    } else if (operation == "settings saved over an older file") {
        QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, QStringLiteral("20")));
        setMode(shop.path(QStringLiteral("配置.ini")), 0644);
        QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, QStringLiteral("25")));
    } else if (operation == "list export") {
        QVERIFY(ListExport::writeCsv(shop.path(QStringLiteral("会员.csv")), {QStringLiteral("姓名")},
                                     {{QStringLiteral("张三")}})
                    .ok());
    }
    QCOMPARE(notPrivate(shop.folder()), QStringList());
    QCOMPARE(modeOf(shop.ctx().databasePath()), mode_t(0600));
    // The shop still opens after what was done to its file.
    shop.ctx().closeDatabase();
    QVERIFY(shop.ctx().openDatabase());
}

void FolderTest::startClosesAnOlderShopsFolder() {
    TestShop shop;
    shop.ctx().closeDatabase();
    const QString backups = shop.ctx().backupFolder();
    QVERIFY(QDir().mkpath(backups));
    QFile::copy(shop.ctx().databasePath(), QDir(backups).filePath(QStringLiteral("旧.bf")));
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    // As an earlier version left them, open to every local user.
    for (const QString& folder : {shop.folder(), backups})
        setMode(folder, 0755);
    for (const QString& file :
         {shop.ctx().databasePath(), shop.ctx().config().path(), QDir(backups).filePath(QStringLiteral("旧.bf"))})
        setMode(file, 0644);
    // What is not the shop's own keeps its mode: the guide, and what a link in
    // the backups points to.
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("别处.bf"));
    QFile::copy(shop.ctx().databasePath(), elsewhere);
    setMode(elsewhere, 0644);
    QVERIFY(QFile::link(elsewhere, QDir(backups).filePath(QStringLiteral("链接.bf"))));
    QVERIFY(QDir(shop.folder()).mkdir(QStringLiteral("guide")));
    setMode(shop.path(QStringLiteral("guide")), 0755);

    PrivateFiles::tightenProgramFolder(shop.folder());
    QCOMPARE(modeOf(shop.folder()), mode_t(0700));
    QCOMPARE(modeOf(backups), mode_t(0700));
    QCOMPARE(modeOf(shop.ctx().databasePath()), mode_t(0600));
    QCOMPARE(modeOf(shop.ctx().config().path()), mode_t(0600));
    QCOMPARE(modeOf(QDir(backups).filePath(QStringLiteral("旧.bf"))), mode_t(0600));
    QCOMPARE(modeOf(elsewhere), mode_t(0644));
    QCOMPARE(modeOf(shop.path(QStringLiteral("guide"))), mode_t(0755));
    QVERIFY(shop.ctx().openDatabase());
}

QTEST_GUILESS_MAIN(FolderTest)
#include "tst_folder.moc"
