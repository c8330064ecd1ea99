// The start after a kill: what an interrupted file operation left is put right
// and cleaned without a question, and a second program on the folder is turned
// away before it touches anything.
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/ShellMessages.h"
#include "app/ui/StartSequence.h"
#include "common/ui/Messages.h"
#include "store/BackupArchive.h"
#include "store/FolderRecovery.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

namespace {

// The first login, once it is the modal window (the repair before it may show
// its progress window first).
void logInAsOwner(int triesLeft = 3000) {
    // Polls in a chain of 10 ms single shots, by default up to 3000 more tries, which is at least
    // about 30 s. It clicks 登录 only once the active modal widget is the visible login window. If
    // that never happens, the chain just stops.
    QTimer::singleShot(10, [triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->objectName() == QStringLiteral("登录窗口")) {
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("登录")), Qt::LeftButton);
            return;
        }
        if (triesLeft > 0)
            logInAsOwner(triesLeft - 1);
    });
}

// Missing parent folders are made first, since bystanders and leftovers live in 备份 and 外面.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A missing or unreadable file reads as empty bytes, so in tree it digests like an empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under the folder by its relative path, with a digest of its bytes.
QMap<QString, QByteArray> tree(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path),
                     QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1));
    }
    return files;
}

// Files of the shop's and the owner's own that no recovery may touch.
const QStringList kBystanders{QStringLiteral("notes.txt"),
                              QStringLiteral("kbt.db.bak"),
                              QStringLiteral("kbt2.db"),
                              QStringLiteral("kbt.db.restore-old"),
                              QStringLiteral("备份/自动备份.bf"),
                              QStringLiteral("备份/我的备份.bf"),
                              QStringLiteral("备份/说明.bf.txt"),
                              QStringLiteral("备份/自动备份-20260314.bf"),
                              QStringLiteral("外面/店里.bf"),
                              QStringLiteral("外面/店里.bf.old"),
                              QStringLiteral("外面/别的.bf.Ab12Cd")};

// A program holding the folder's lock in a process of its own.
class LockHolder {
public:
    // Starts the FOLDER_LOCK program on the folder and returns its first output line, trimmed. The
    // loop waits until a whole line can be read or a 60 s read wait runs out. An empty result
    // means it did not start or wrote no line.
    QByteArray start(const QString& folder) {
        m_process.start(QStringLiteral(FOLDER_LOCK), {folder});
        if (!m_process.waitForStarted(60000))
            return {};
        while (!m_process.canReadLine() && m_process.waitForReadyRead(60000)) {
        }
        return m_process.readLine().trimmed();
    }
    qint64 pid() const { return m_process.processId(); }
    // Closes the helper's input, then waits up to 60 s for it to finish, killing it otherwise, so
    // the process holding the lock ends with the test.
    ~LockHolder() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
    }

private:
    QProcess m_process;
};

} // namespace

class ShellRecoveryTest : public WindowTest {
    Q_OBJECT

private slots:
    void leftoversOfAKilledOperation_data();
    void leftoversOfAKilledOperation();
    void secondProgramIsTurnedAway();
};

// Each row names a point where an operation was cut off, together with the leftovers that point
// creates, all of which the next start must remove. Everything else in the folder must come
// through unchanged.
void ShellRecoveryTest::leftoversOfAKilledOperation_data() {
    QTest::addColumn<QString>("kill");
    QTest::addColumn<QStringList>("gone");
    // Each pair becomes one row, with the C string serving both as the row's name and as its kill
    // value, which the test body dispatches on.
    const auto rows = [](std::initializer_list<std::pair<const char*, QStringList>> list) {
        for (const auto& [kill, gone] : list)
            QTest::newRow(kill) << QString::fromUtf8(kill) << gone;
    };
    rows({
        {"compaction: between the two renames", {"kbt1.db", "kbt3.db"}},
        {"compaction: while exporting", {"kbt1.db", "kbt1.db-journal"}},
        {"compaction: exported, not swapped", {"kbt1.db"}},
        {"compaction: swapped, previous not deleted", {"kbt3.db"}},
        {"compaction: swapped file bad, previous not back", {"kbt3.db"}},
        {"restore: while unpacking", {"kbt.db.restore-Ab3dE9"}},
        {"restore: while packing the safety copy", {"kbt.db.restore-Zz9y8X", "备份/恢复前-20260315-103000.bf.aB3dE9"}},
        {"page upgrade: exported, not renamed", {"kbt.db.upgrade", "kbt.db.upgrade-journal"}},
        {"page upgrade: safety copy packed again", {"备份/升级前-20260302-090000.bf"}},
        {"exit backup: while checking",
         {"备份/自动备份.bf.new", "备份/kbt.db.restore-P0o9I8", "备份/自动备份.check.db"}},
        {"exit backup: while packing", {"备份/自动备份.bf.new.Q7w8E9"}},
        {"exit backup: while copying the day's copy",
         {"备份/自动备份.bf.new", "备份/自动备份-20260315.bf.new", "备份/qt_temp.AbCdEf"}},
        {"manual backup elsewhere: while packing", {"外面/店里.bf.k2J4h6", "backup.pending"}},
    });
}

void ShellRecoveryTest::leftoversOfAKilledOperation() {
    QFETCH(QString, kill);
    QFETCH(QStringList, gone);
    ShellHarness h;
    TestShop& shop = h.shop;
    const auto at = [&](const QString& name) { return shop.path(name); };
    // The shop's data that must come through: a member the delivered file lacks.
    QVERIFY(shop.db()
                .exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES (?, ?)"), QStringLiteral("K001"),
                      QStringLiteral("留下"))
                .ok());
    // The shop is closed so the leftovers can be staged with plain file operations on kbt.db. The
    // key is read for the export step.
    shop.ctx().closeDatabase();
    const QString key = shop.ctx().databaseKey();
    // Each bystander holds its own name as content, so any rewrite or swap shows in the digests.
    for (const QString& name : kBystanders)
        writeFile(at(name), name.toUtf8());
    const QByteArray shopBytes = readFile(at(QStringLiteral("kbt.db")));

    // Each helper stages one step of an interrupted operation: exporting a compacted kbt1.db,
    // renaming, copying kbt.db, or packing it into an archive.
    const auto exported = [&] { QVERIFY(Compaction::exportCopy(at("kbt.db"), at("kbt1.db"), key)); };
    const auto moved = [&](const char* from, const char* to) { QVERIFY(QFile::rename(at(from), at(to))); };
    const auto copied = [&](const char* to) { QVERIFY(QFile::copy(at("kbt.db"), at(to))); };
    const auto packed = [&](const char* to) { QVERIFY(BackupArchive::pack(at("kbt.db"), at(to))); };
    // Set only where the compacted copy has already become kbt.db, so its size no longer matches
    // shopBytes.
    bool kbtIsCompacted = false;
    if (kill == "compaction: between the two renames") {
        exported();
        moved("kbt.db", "kbt3.db");
    } else if (kill == "compaction: while exporting") {
        exported();
        // A half-length kbt1.db with a journal beside it stands for an export cut short.
        QVERIFY(QFile::resize(at("kbt1.db"), QFileInfo(at("kbt1.db")).size() / 2));
        writeFile(at("kbt1.db-journal"), QByteArray(2048, '\x5a'));
    } else if (kill == "compaction: exported, not swapped") {
        exported();
    } else if (kill == "compaction: swapped, previous not deleted") {
        exported();
        moved("kbt.db", "kbt3.db");
        moved("kbt1.db", "kbt.db");
        kbtIsCompacted = true;
    } else if (kill == "compaction: swapped file bad, previous not back") {
        // The original sits at kbt3.db, and kbt.db is 8192 bytes of 'x', which is not a database.
        // The start must bring kbt3.db back, so kbt.db ends at the original size.
        moved("kbt.db", "kbt3.db");
        writeFile(at("kbt.db"), QByteArray(8192, 'x'));
    } else if (kill == "restore: while unpacking") {
        copied("kbt.db.restore-Ab3dE9");
    } else if (kill == "restore: while packing the safety copy") {
        copied("kbt.db.restore-Zz9y8X");
        writeFile(at("备份/恢复前-20260315-103000.bf.aB3dE9"), QByteArray(5000, 'z'));
    } else if (kill == "page upgrade: exported, not renamed") {
        copied("kbt.db.upgrade");
        writeFile(at("kbt.db.upgrade-journal"), QByteArray(512, 'j'));
    } else if (kill == "page upgrade: safety copy packed again") {
        // Two starts packed the same file before their upgrades were killed;
        // a copy of another file is history and stays.
        packed("备份/升级前-20260301-090000.bf");
        packed("备份/升级前-20260302-090000.bf");
        // This archive packs kbt2.db, a bystander, so it is not listed in gone and must stay.
        QVERIFY(BackupArchive::pack(at("kbt2.db"), at("备份/升级前-20260303-090000.bf")));
    } else if (kill == "exit backup: while checking") {
        packed("备份/自动备份.bf.new");
        copied("备份/kbt.db.restore-P0o9I8");
        copied("备份/自动备份.check.db");
    } else if (kill == "exit backup: while packing") {
        writeFile(at("备份/自动备份.bf.new.Q7w8E9"), QByteArray(7000, 'p'));
    } else if (kill == "exit backup: while copying the day's copy") {
        packed("备份/自动备份.bf.new");
        packed("备份/自动备份-20260315.bf.new");
        writeFile(at("备份/qt_temp.AbCdEf"), QByteArray(3000, 'q'));
    } else if (kill == "manual backup elsewhere: while packing") {
        // The pending note makes backup.pending, which must go together with the half-written
        // archive beside 店里.bf. 店里.bf itself is a bystander and stays.
        FolderRecovery::notePendingBackup(shop.folder(), at("外面/店里.bf"));
        writeFile(at("外面/店里.bf.k2J4h6"), QByteArray(6000, 'k'));
    } else {
        QFAIL("no such kill");
    }
    // Every name in gone must be in the snapshot, so a row cannot pass by listing a file it never
    // made.
    const QMap<QString, QByteArray> before = tree(shop.folder());
    for (const QString& name : gone)
        QVERIFY2(before.contains(name), qPrintable(name));

    StartSequence start(shop.ctx(), h.services());
    // Armed before run, since run shows the login modally.
    logInAsOwner();
    QVERIFY(start.run());
    // Not a word to the clerk, least of all the offer of an old backup.
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
    QVERIFY(shop.db().isOpen());
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid=?"), QStringLiteral("K001")).toString(),
             QStringLiteral("留下"));

    QMap<QString, QByteArray> expected = before;
    for (const QString& name : gone)
        expected.remove(name);
    QMap<QString, QByteArray> after = tree(shop.folder());
    // kbt.db is the shop as it was, or its compacted copy; the lock is the running program's.
    QVERIFY(after.remove(QStringLiteral("kbt.db")));
    QVERIFY(after.remove(QStringLiteral("bookshop.lock")));
    expected.remove(QStringLiteral("kbt.db"));
    QCOMPARE(after, expected);
    // Where the original shop was kept or put back, only kbt.db's size is compared with the bytes
    // read before staging.
    if (!kbtIsCompacted)
        QCOMPARE(readFile(at("kbt.db")).size(), shopBytes.size());
    start.mainWindow()->hide();
}

// Another process holds the folder's lock and reports "locked <pid>". The start must fail with a
// notice naming that pid and this host, and quit with code 0.
void ShellRecoveryTest::secondProgramIsTurnedAway() {
    ShellHarness h;
    h.shop.ctx().closeDatabase();
    const QByteArray before = readFile(h.shop.ctx().databasePath());
    LockHolder other;
    const QByteArray said = other.start(h.shop.folder());
    QCOMPARE(said, QByteArray("locked ") + QByteArray::number(other.pid()));

    StartSequence start(h.shop.ctx(), h.services());
    QVERIFY(!start.run());
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{ShellMessages::folderInUse(other.pid(), QSysInfo::machineHostName())});
    // Beyond equal notices, the pid's digits must appear in the text itself.
    QVERIFY(Messages::shownNotices().constFirst().text.contains(QString::number(other.pid())));
    QCOMPARE(h.quits, QList<int>{0});
    // Turned away before the database or anything else of the folder was touched.
    QVERIFY(!h.shop.db().isOpen());
    // No main window is built, no database is opened, and kbt.db's bytes must match those read
    // before the start.
    QVERIFY(start.mainWindow() == nullptr);
    QCOMPARE(readFile(h.shop.ctx().databasePath()), before);
}

QTEST_MAIN(ShellRecoveryTest)
#include "tst_shell_recovery.moc"
