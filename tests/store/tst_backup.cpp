// Backup archives and compaction on real files, with the zip tools as the other side.
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "store/BackupArchive.h"
#include "store/BackupService.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <zip.h>

namespace {

// Runs a command in a folder; true when it exits with 0.
bool run(const QString& folder, const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    // On a timeout the function returns false without reading any output. out is filled even when
    // the exit code is non-zero.
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // A failed QVERIFY here returns only from this helper. The file is closed when f goes out of
    // scope.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT

private slots:
    void packedArchiveIsReadByUnzip();
    void archiveMadeByZipRestores_data();
    void archiveMadeByZipRestores();
    void badArchiveLeavesDatabaseUntouched_data();
    void badArchiveLeavesDatabaseUntouched();
    void onlyKbtDbIsEverWritten();
    void entryLargerThanTheFreeSpaceIsRefusedBeforeWriting();
    void backupNeverOverwritesTheProgramsFiles_data();
    void backupNeverOverwritesTheProgramsFiles();
    void autoBackupKeepsTheLastGoodArchive_data();
    void autoBackupKeepsTheLastGoodArchive();
    void packFailures();
    void datedCopiesKeepTheLastDays_data();
    void datedCopiesKeepTheLastDays();
    void damagedNewBackupRotatesNothing();
    void restoreLeavesASafetyCopyThatUndoesIt();
    void badArchiveLeavesNoSafetyCopy();
    void compactedCopyHoldsTheSameRows();
    void swapInWithCompactedFile();
    void swapInWithoutCompactedFileRestoresThePrevious();
};

void BackupTest::packedArchiveIsReadByUnzip() {
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES (?,?)"), QStringLiteral("1-1"),
                           QStringLiteral("三国志")));
    // The database is closed first so the file on disk is complete and stays unchanged while it is
    // packed and compared.
    shop.ctx().closeDatabase();
    const QString archive = shop.path(QStringLiteral("我的备份.bf"));
    QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), archive));
    QByteArray listing;
    QVERIFY(run(shop.folder(), QStringLiteral("unzip"), {QStringLiteral("-l"), archive}, &listing));
    // The entry must sit at the top level under exactly the name kbt.db, with no folder prefix.
    QVERIFY2(listing.contains(" kbt.db\n"), listing.constData());
    QByteArray content;
    QVERIFY(run(shop.folder(), QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("kbt.db")},
                &content));
    QCOMPARE(content, shop.fileBytes(QStringLiteral("kbt.db")));
    // Stored as it is: encrypted pages do not shrink.
    QByteArray verbose;
    QVERIFY(run(shop.folder(), QStringLiteral("unzip"), {QStringLiteral("-v"), archive}, &verbose));
    QVERIFY2(verbose.contains(" Stored "), verbose.constData());
    // Packing again replaces the archive.
    QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), archive));
    // -t makes unzip read and CRC-check every entry of the replacing archive.
    QVERIFY(run(shop.folder(), QStringLiteral("unzip"), {QStringLiteral("-t"), archive}));
}

void BackupTest::archiveMadeByZipRestores_data() {
    QTest::addColumn<QString>("maker");
    QTest::newRow("zip command, deflated") << QStringLiteral("zip");
    QTest::newRow("zip command, stored") << QStringLiteral("zip -0");
    QTest::newRow("libzip, deflated") << QStringLiteral("libzip");
}

void BackupTest::archiveMadeByZipRestores() {
    QFETCH(QString, maker);
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES (?,?)"), QStringLiteral("A001"),
                           QStringLiteral("张三")));
    shop.ctx().closeDatabase();
    if (maker == QStringLiteral("libzip")) {
        // As earlier versions of the program wrote their backups.
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(shop.path(QStringLiteral("old.bf"))).constData(), ZIP_CREATE, &err);
        QVERIFY(za);
        // Length -1 means the source runs from offset 0 to the end of the file.
        zip_source_t* src = zip_source_file(za, QFile::encodeName(shop.ctx().databasePath()).constData(), 0, -1);
        const zip_int64_t index = zip_file_add(za, "kbt.db", src, 0);
        QVERIFY(index >= 0);
        // Deflate at level 9 on the added entry, as opposed to the stored entries
        // BackupArchive::pack writes.
        QCOMPARE(zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9), 0);
        QCOMPARE(zip_close(za), 0);
    } else {
        QStringList args{QStringLiteral("-q"), QStringLiteral("old.bf"), QStringLiteral("kbt.db")};
        if (maker.endsWith(QStringLiteral("-0")))
            args.prepend(QStringLiteral("-0"));
        QVERIFY(run(shop.folder(), QStringLiteral("zip"), args));
    }
    QByteArray verbose;
    QVERIFY(run(shop.folder(), QStringLiteral("unzip"), {QStringLiteral("-v"), QStringLiteral("old.bf")}, &verbose));
    // " Defl:" appears in unzip's listing exactly when the maker compressed the entry, confirming
    // each row made the kind of archive it names.
    QCOMPARE(verbose.contains(" Defl:"), !maker.endsWith(QStringLiteral("-0")));
    // Change the working database, then restore the archive over it.
    QVERIFY(shop.ctx().openDatabase());
    QVERIFY(shop.db().exec(QStringLiteral("DELETE FROM hyk")));
    shop.ctx().closeDatabase();
    QVERIFY(BackupArchive::unpack(shop.path(QStringLiteral("old.bf")), shop.ctx().databasePath(),
                                  shop.ctx().databaseKey()));
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid=?"), QStringLiteral("A001")).toString(),
             QStringLiteral("张三"));
    // A successful unpack leaves no file matching kbt.db.restore* in the folder.
    QCOMPARE(QDir(shop.folder()).entryList({QStringLiteral("kbt.db.restore*")}, QDir::Files), QStringList());
}

void BackupTest::badArchiveLeavesDatabaseUntouched_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a zip") << "garbage";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("no kbt.db entry") << "other-entry";
    QTest::newRow("kbt.db only in a subfolder") << "subfolder";
    QTest::newRow("kbt.db is not a database") << "junk-db";
    QTest::newRow("kbt.db with another key") << "wrong-key";
    QTest::newRow("truncated archive") << "truncated";
    QTest::newRow("no name (cancelled dialog)") << "no-name";
    QTest::newRow("kbt.db with the key but only tsk") << "tsk-only";
    QTest::newRow("kbt.db with one damaged page") << "damaged-page";
    QTest::newRow("kbt.db without the operators") << "no-operators";
}

void BackupTest::badArchiveLeavesDatabaseUntouched() {
    QFETCH(QString, kind);
    TestShop shop;
    {
        // Enough rows for the file to have many pages.
        Transaction tx(shop.db());
        // 300 rows with a 200-character bz make the file larger than 16 KiB, which the
        // damaged-page row needs in order to hit a page in the middle.
        for (int i = 0; i < 300; ++i)
            QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm, bz) VALUES (?,?,?)"), QString::number(i),
                                   QStringLiteral("书%1").arg(i), QString(200, QLatin1Char('x'))));
        QVERIFY(tx.commit());
    }
    shop.ctx().closeDatabase();
    const QString work = shop.path(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    QString archive = shop.path(QStringLiteral("bad.bf"));
    if (kind == "garbage") {
        writeFile(archive, QByteArray(5000, 'z'));
    } else if (kind == "empty") {
        writeFile(archive, QByteArray());
    } else if (kind == "missing") {
        archive = shop.path(QStringLiteral("nothing-here.bf"));
    } else if (kind == "no-name") {
        archive.clear();
    } else if (kind == "other-entry") {
        // The notes.txt row gives a valid zip archive that simply has no kbt.db entry.
        writeFile(work + "/notes.txt", "hello");
        QVERIFY(run(work, "zip", {"-q", archive, "notes.txt"}));
    } else if (kind == "subfolder") {
        QVERIFY(QDir().mkpath(work + "/data"));
        QVERIFY(QFile::copy(shop.ctx().databasePath(), work + "/data/kbt.db"));
        // Here the entry name is data/kbt.db, so a top-level kbt.db is still missing.
        QVERIFY(run(work, "zip", {"-q", archive, "data/kbt.db"}));
    } else if (kind == "junk-db") {
        writeFile(work + "/kbt.db", QByteArray(8192, 'j'));
        QVERIFY(run(work, "zip", {"-q", archive, "kbt.db"}));
    } else if (kind == "wrong-key") {
        Database other;
        QVERIFY(other.create(work + "/kbt.db", QStringLiteral("another key")));
        QVERIFY(other.execScript(QStringLiteral("CREATE TABLE tsk (id INTEGER)")));
        other.close();
        QVERIFY(run(work, "zip", {"-q", archive, "kbt.db"}));
    } else if (kind == "tsk-only") {
        Database other;
        QVERIFY(other.create(work + "/kbt.db", shop.ctx().databaseKey()));
        QVERIFY(other.execScript(QStringLiteral("CREATE TABLE tsk (id INTEGER)")));
        other.close();
        QVERIFY(run(work, "zip", {"-q", archive, "kbt.db"}));
    } else if (kind == "damaged-page") {
        QVERIFY(QFile::copy(shop.ctx().databasePath(), work + "/kbt.db"));
        QFile f(work + "/kbt.db");
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 16 * 1024);
        // Sixteen bytes in the middle of the file land in some page away from the header, so the
        // file may still look like a database until that page is read.
        QVERIFY(f.seek(f.size() / 2));
        f.write(QByteArray(16, '\x5a'));
        f.close();
        // zip computes the CRC of the damaged file: the archive itself is sound.
        QVERIFY(run(work, "zip", {"-q", archive, "kbt.db"}));
        QVERIFY(run(work, "unzip", {"-tq", archive}));
    } else if (kind == "no-operators") {
        QVERIFY(QFile::copy(shop.ctx().databasePath(), work + "/kbt.db"));
        Database other;
        QVERIFY(other.open(work + "/kbt.db", shop.ctx().databaseKey()));
        // Emptying yfk keeps the key and every table but leaves a database the unpack check must
        // still refuse.
        QVERIFY(other.exec(QStringLiteral("DELETE FROM yfk")));
        other.close();
        QVERIFY(run(work, "zip", {"-q", archive, "kbt.db"}));
    } else if (kind == "truncated") {
        QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), archive));
        QFile f(archive);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Halving the archive cuts off the end of the zip, where its central directory sits.
        QVERIFY(f.resize(f.size() / 2));
    }
    // Both snapshots are taken right before the unpack, so any byte changed in kbt.db or any new
    // or left-over file fails the comparisons that follow.
    const QByteArray before = shop.fileBytes(QStringLiteral("kbt.db"));
    const QStringList filesBefore = QDir(shop.folder()).entryList(QDir::Files);
    QVERIFY(!BackupArchive::unpack(archive, shop.ctx().databasePath(), shop.ctx().databaseKey()));
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), before);
    QCOMPARE(QDir(shop.folder()).entryList(QDir::Files), filesBefore);
    // The untouched database must still open with its key.
    QVERIFY(shop.ctx().openDatabase());
}

void BackupTest::onlyKbtDbIsEverWritten() {
    TestShop shop;
    shop.ctx().closeDatabase();
    const QString work = shop.path(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work + "/sub"));
    QVERIFY(QFile::copy(shop.ctx().databasePath(), work + "/kbt.db"));
    writeFile(work + "/配置.ini", "[系统]\n");
    writeFile(work + "/sub/evil.txt", "x");
    const QString archive = shop.path(QStringLiteral("mixed.bf"));
    // -r adds the sub folder recursively, so the archive holds a settings file and a nested entry
    // besides kbt.db.
    QVERIFY(run(work, "zip", {"-q", "-r", archive, "配置.ini", "sub", "kbt.db"}));
    const QString target = shop.path(QStringLiteral("restore-here"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(BackupArchive::unpack(archive, target + "/kbt.db", shop.ctx().databaseKey()));
    // Only kbt.db is written to the target folder. The other entries are neither extracted nor
    // used to create folders.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"kbt.db"});
}

void BackupTest::entryLargerThanTheFreeSpaceIsRefusedBeforeWriting() {
    TestShop shop;
    shop.ctx().closeDatabase();
    const QString archive = shop.path(QStringLiteral("a.bf"));
    QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), archive));
    const qint64 size = QFileInfo(shop.ctx().databasePath()).size();
    QVERIFY(QFile::copy(shop.ctx().databasePath(), shop.path(QStringLiteral("other.db"))));
    const QString target = shop.path(QStringLiteral("other.db"));
    const QByteArray before = shop.fileBytes(QStringLiteral("other.db"));

    qint64 free = size - 1;
    QList<QPair<qint64, qint64>> progress;
    BackupArchive::UnpackOptions options;
    // Reports free for the target's folder and -1 for any other folder asked about.
    options.freeSpace = [&](const QString& folder) {
        if (folder != QFileInfo(target).absolutePath())
            return qint64(-1);
        return free;
    };
    options.progress = [&](qint64 done, qint64 total) { progress.append({done, total}); };
    // With one byte less free than the database size the unpack is refused.
    QVERIFY(!BackupArchive::unpack(archive, target, shop.ctx().databaseKey(), options));
    QVERIFY(progress.isEmpty()); // not one byte was written
    QCOMPARE(shop.fileBytes(QStringLiteral("other.db")), before);

    // free is captured by reference, so the second unpack sees the new value without rebuilding
    // options.
    free = size;
    QVERIFY(BackupArchive::unpack(archive, target, shop.ctx().databaseKey(), options));
    QVERIFY(!progress.isEmpty());
    // pack stores the entry uncompressed, so the final progress report is (size, size), the
    // database's own byte count.
    QCOMPARE(progress.last(), (QPair<qint64, qint64>(size, size)));
}

void BackupTest::backupNeverOverwritesTheProgramsFiles_data() {
    QTest::addColumn<QString>("name"); // in the program folder
    QTest::addColumn<bool>("allowed");
    QTest::newRow("kbt.db itself") << "kbt.db" << false;
    // 备份/../kbt.db resolves to kbt.db itself and must be refused like the direct name.
    QTest::newRow("kbt.db by a roundabout path") << "备份/../kbt.db" << false;
    // This name has the allowed .bf suffix, but the symlink points at kbt.db, so writing through
    // it would overwrite the database.
    QTest::newRow("a .bf link to kbt.db") << "备份/link.bf" << false;
    QTest::newRow("the settings file") << "配置.ini" << false;
    QTest::newRow("a new file of another kind") << "notes.txt" << false;
    QTest::newRow("a .bf in the program folder") << "周一.bf" << true;
    QTest::newRow("a .BF in the program folder") << "周二.BF" << true;
    QTest::newRow("a .bf in 备份") << "备份/周一.bf" << true;
}

void BackupTest::backupNeverOverwritesTheProgramsFiles() {
    QFETCH(QString, name);
    QFETCH(bool, allowed);
    TestShop shop;
    QVERIFY(QDir().mkpath(shop.path(QStringLiteral("备份"))));
    writeFile(shop.path(QStringLiteral("配置.ini")), "[系统]\n界面=3\n");
    // The link goes to the database file itself, for the link.bf row.
    QVERIFY(QFile::link(shop.ctx().databasePath(), shop.path(QStringLiteral("备份/link.bf"))));
    shop.ctx().closeDatabase();
    const QByteArray database = shop.fileBytes(QStringLiteral("kbt.db"));
    const QByteArray settings = shop.fileBytes(QStringLiteral("配置.ini"));
    QVERIFY(shop.ctx().openDatabase());

    BackupService service(shop.ctx());
    const Outcome<> s = service.backup(shop.path(name));
    QCOMPARE(s.ok(), allowed);
    QVERIFY(shop.db().isOpen());
    shop.ctx().closeDatabase();
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), database);
    QCOMPARE(shop.fileBytes(QStringLiteral("配置.ini")), settings);
    QVERIFY(QFileInfo(shop.path(QStringLiteral("备份/link.bf"))).isSymLink());
    // Refused rows that named existing files are covered by the byte comparisons above, and
    // notes.txt is the only refused name that did not exist beforehand.
    if (allowed)
        QVERIFY(QFile::exists(shop.path(name)));
    else
        QVERIFY(!QFile::exists(shop.path(QStringLiteral("notes.txt"))));
}

void BackupTest::autoBackupKeepsTheLastGoodArchive_data() {
    QTest::addColumn<QString>("kbtDb"); // what kbt.db has become by the end
    QTest::newRow("sound") << "sound";
    QTest::newRow("a zip archive written over it") << "archive";
    QTest::newRow("a database with the key but only tsk") << "tsk-only";
    QTest::newRow("gone") << "gone";
}

void BackupTest::autoBackupKeepsTheLastGoodArchive() {
    QFETCH(QString, kbtDb);
    TestShop shop;
    QVERIFY(QDir().mkpath(shop.path(QStringLiteral("备份"))));
    shop.ctx().closeDatabase();
    BackupService service(shop.ctx());
    // The first automatic backup, made from the sound database, becomes the archive every later
    // row compares against.
    QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::Done);
    const QByteArray lastGood = shop.fileBytes(QStringLiteral("备份/自动备份.bf"));
    QVERIFY(!lastGood.isEmpty());

    const QString database = shop.ctx().databasePath();
    if (kbtDb == "archive") {
        QVERIFY(BackupArchive::pack(database, shop.path(QStringLiteral("x.bf"))));
        QVERIFY(QFile::remove(database));
        QVERIFY(QFile::rename(shop.path(QStringLiteral("x.bf")), database));
    } else if (kbtDb == "tsk-only") {
        QVERIFY(QFile::remove(database));
        Database other;
        QVERIFY(other.create(database, shop.ctx().databaseKey()));
        QVERIFY(other.execScript(QStringLiteral("CREATE TABLE tsk (id INTEGER)")));
    } else if (kbtDb == "gone") {
        QVERIFY(QFile::remove(database));
    } else {
        QVERIFY(shop.ctx().openDatabase());
        // The sound row adds a row so the new archive's bytes must differ from lastGood, proving
        // it was replaced.
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid) VALUES ('A001')")));
        shop.ctx().closeDatabase();
    }
    const bool sound = kbtDb == "sound";
    QCOMPARE(service.autoBackup(),
             sound ? BackupService::AutoBackupResult::Done : BackupService::AutoBackupResult::Unfit);
    // The archive stays byte for byte as before exactly when kbt.db has become unfit.
    QCOMPARE(shop.fileBytes(QStringLiteral("备份/自动备份.bf")) == lastGood, !sound);
}

void BackupTest::packFailures() {
    TestShop shop;
    shop.ctx().closeDatabase();
    // Refused cases: no archive name, an archive name equal to the database, a path under 备份, and
    // a missing database.
    QVERIFY(!BackupArchive::pack(shop.ctx().databasePath(), QString()));
    QVERIFY(!BackupArchive::pack(shop.ctx().databasePath(), shop.ctx().databasePath()));
    QVERIFY(!BackupArchive::pack(shop.ctx().databasePath(), shop.path(QStringLiteral("备份/自动备份.bf"))));
    QVERIFY(!BackupArchive::pack(shop.path(QStringLiteral("none.db")), shop.path(QStringLiteral("x.bf"))));
    // A failed pack of a missing database must not leave even a partial x.bf.
    QVERIFY(!QFile::exists(shop.path(QStringLiteral("x.bf"))));
    // A failed pack leaves an older archive of that name as it was.
    const QString archive = shop.path(QStringLiteral("keep.bf"));
    QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), archive));
    const QByteArray old = shop.fileBytes(QStringLiteral("keep.bf"));
    QVERIFY(!BackupArchive::pack(shop.path(QStringLiteral("none.db")), archive));
    QCOMPARE(shop.fileBytes(QStringLiteral("keep.bf")), old);
}

void BackupTest::compactedCopyHoldsTheSameRows() {
    TestShop shop;
    for (int i = 0; i < 50; ++i)
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES (?,?)"), QString::number(i),
                               QStringLiteral("书%1").arg(i)));
    // Ids 1 to 50 lose every even one, leaving 1, 3, …, 49: 25 rows summing to 25² = 625.
    QVERIFY(shop.db().exec(QStringLiteral("DELETE FROM tsk WHERE id % 2 = 0")));
    shop.ctx().closeDatabase();
    const QString copy = shop.path(QStringLiteral("kbt1.db"));
    const Outcome<> exported = Compaction::exportCopy(shop.ctx().databasePath(), copy, shop.ctx().databaseKey());
    QVERIFY2(exported, qPrintable(exported.diagnostic()));
    Database db;
    // The compacted copy keeps the encryption, so a wrong key is refused.
    QVERIFY(!db.open(copy, QStringLiteral("wrong")));
    QVERIFY(db.open(copy, shop.ctx().databaseKey()));
    Statement st = db.prepare(QStringLiteral("SELECT count(*), sum(id) FROM tsk"));
    QVERIFY(st.next());
    QCOMPARE(st.integer(0), 25);
    QCOMPARE(st.integer(1), 625);
    // The schema version carries over into the copy.
    QCOMPARE(db.userVersion(), Schema::kCurrentVersion);
}

void BackupTest::swapInWithCompactedFile() {
    TestShop shop;
    shop.ctx().closeDatabase();
    QVERIFY(Compaction::exportCopy(shop.ctx().databasePath(), shop.path("kbt1.db"), shop.ctx().databaseKey()));
    const QByteArray compacted = shop.fileBytes("kbt1.db");
    // swapIn calls the given function to open whatever file is now kbt.db and treats its result as
    // whether the swap held.
    const auto result = Compaction::swapIn(shop.folder(), [&] { return shop.ctx().openDatabase().ok(); });
    QCOMPARE(result, Compaction::SwapResult::Swapped);
    QVERIFY(shop.ctx().db().isOpen());
    QVERIFY(!QFile::exists(shop.path("kbt1.db")));
    // After a swap neither the compacted file nor kbt3.db remains in the folder.
    QVERIFY(!QFile::exists(shop.path("kbt3.db")));
    shop.ctx().closeDatabase();
    QCOMPARE(shop.fileBytes("kbt.db"), compacted);
}

void BackupTest::swapInWithoutCompactedFileRestoresThePrevious() {
    TestShop shop;
    shop.ctx().closeDatabase();
    const QByteArray before = shop.fileBytes("kbt.db");
    // With no kbt1.db in the folder there is nothing to swap in.
    const auto result = Compaction::swapIn(shop.folder(), [&] { return shop.ctx().openDatabase().ok(); });
    QCOMPARE(result, Compaction::SwapResult::Failed);
    QVERIFY(!shop.ctx().db().isOpen());
    QCOMPARE(shop.fileBytes("kbt.db"), before);
    QVERIFY(!QFile::exists(shop.path("kbt3.db")));
    // A kbt1.db that does not open also leaves the previous file in place.
    writeFile(shop.path("kbt1.db"), QByteArray(4096, 'q'));
    // Junk bytes make the open callback fail, so the previous kbt.db is put back unchanged.
    QCOMPARE(Compaction::swapIn(shop.folder(), [&] { return shop.ctx().openDatabase().ok(); }),
             Compaction::SwapResult::Failed);
    QCOMPARE(shop.fileBytes("kbt.db"), before);
    QVERIFY(!QFile::exists(shop.path("kbt3.db")));
}

namespace {

QStringList datedCopies(const TestShop& shop) {
    // Sorting by name is also date order, because the names carry the date as yyyyMMdd.
    return QDir(shop.path(QStringLiteral("备份"))).entryList({QStringLiteral("自动备份-*")}, QDir::Files, QDir::Name);
}

QStringList datedNames(const QDate& first, const QList<int>& offsets) {
    QStringList names;
    for (int offset : offsets)
        names.append(QStringLiteral("自动备份-%1.bf").arg(first.addDays(offset).toString(QStringLiteral("yyyyMMdd"))));
    return names;
}

} // namespace

void BackupTest::datedCopiesKeepTheLastDays_data() {
    QTest::addColumn<QString>("setting");       // 备份/保留天数, absent when empty
    QTest::addColumn<QList<int>>("closedDays"); // days after the first the shop ends the program
    QTest::addColumn<QList<int>>("kept");       // the dated copies left, as days after the first
    const QList<int> twelveDays{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The default of 7 applied to twelve days 0 to 11 keeps days 5 to 11.
    QTest::newRow("default keeps 7") << "" << twelveDays << QList<int>{5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("3 kept") << "3" << twelveDays << QList<int>{9, 10, 11};
    QTest::newRow("fewer days than kept") << "5" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
    // The count is over days that have a copy: with 3, days 0, 1, 2, 5, 6 and 9 leave 5, 6 and 9.
    QTest::newRow("closed days do not count") << "3" << QList<int>{0, 1, 2, 5, 6, 9} << QList<int>{5, 6, 9};
    // Two closes on the same day write to the same dated name, so a day keeps one copy.
    QTest::newRow("twice a day keeps one copy") << "3" << QList<int>{0, 0, 1, 1, 2} << QList<int>{0, 1, 2};
    QTest::newRow("0 keeps none") << "0" << QList<int>{0, 1, 2} << QList<int>{};
    // A setting that does not read as a non-negative number falls back to 7.
    QTest::newRow("unreadable setting keeps 7") << "abc" << twelveDays << QList<int>{5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("negative setting keeps 7") << "-2" << twelveDays << QList<int>{5, 6, 7, 8, 9, 10, 11};
}

void BackupTest::datedCopiesKeepTheLastDays() {
    QFETCH(QString, setting);
    QFETCH(QList<int>, closedDays);
    QFETCH(QList<int>, kept);
    TestShop shop;
    QVERIFY(QDir().mkpath(shop.path(QStringLiteral("备份"))));
    if (!setting.isEmpty())
        QVERIFY(shop.ctx().config().write(ConfigKeys::DatedBackupDays, setting));
    const QDate first(2026, 3, 1);
    BackupService service(shop.ctx());
    for (int day : closedDays) {
        // The copy is dated by the test clock, so each loop pass makes that day's copy.
        shop.clock().set(QDateTime(first.addDays(day), QTime(22, 0)));
        QVERIFY(shop.ctx().openDatabase());
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid) VALUES (?)"), QStringLiteral("D%1").arg(day)));
        shop.ctx().closeDatabase();
        QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::Done);
    }
    QCOMPARE(datedCopies(shop), datedNames(first, kept));
    // Today's dated copy is the automatic backup itself.
    if (!kept.isEmpty())
        QCOMPARE(shop.fileBytes(QStringLiteral("备份/") + datedNames(first, {kept.last()}).constFirst()),
                 shop.fileBytes(QStringLiteral("备份/自动备份.bf")));
    // The extra file is 自动备份.bf itself.
    QCOMPARE(QDir(shop.path(QStringLiteral("备份"))).entryList(QDir::Files).size(), kept.size() + 1);
}

void BackupTest::damagedNewBackupRotatesNothing() {
    TestShop shop;
    QVERIFY(QDir().mkpath(shop.path(QStringLiteral("备份"))));
    QVERIFY(shop.ctx().config().write(ConfigKeys::DatedBackupDays, QStringLiteral("2")));
    shop.ctx().closeDatabase();
    BackupService service(shop.ctx());
    const QDate first(2026, 3, 1);
    for (int day = 0; day < 2; ++day) {
        shop.clock().set(QDateTime(first.addDays(day), QTime(22, 0)));
        QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::Done);
    }
    const QDir folder(shop.path(QStringLiteral("备份")));
    QMap<QString, QByteArray> before;
    for (const QString& name : folder.entryList(QDir::Files))
        before.insert(name, shop.fileBytes(QStringLiteral("备份/") + name));
    // Two days with 2 kept give two dated copies plus 自动备份.bf.
    QCOMPARE(before.size(), 3);

    // The archive comes out damaged on the way to the disk.
    service.setPacker([](const QString& database, const QString& archive) {
        Outcome<> s = BackupArchive::pack(database, archive);
        QFile f(archive);
        if (s && f.open(QIODevice::ReadWrite) && f.seek(f.size() / 2))
            f.write(QByteArray(64, '\x5a'));
        return s;
    });
    shop.clock().set(QDateTime(first.addDays(2), QTime(22, 0)));
    QCOMPARE(service.autoBackup(), BackupService::AutoBackupResult::CheckFailed);
    QMap<QString, QByteArray> after;
    for (const QString& name : folder.entryList(QDir::Files))
        after.insert(name, shop.fileBytes(QStringLiteral("备份/") + name));
    // The damaged archive replaced nothing and removed no dated copy: every file in 备份 is byte for
    // byte as before.
    QCOMPARE(after, before);
}

void BackupTest::restoreLeavesASafetyCopyThatUndoesIt() {
    TestShop shop(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5)));
    QVERIFY(QDir().mkpath(shop.path(QStringLiteral("备份"))));
    BackupService service(shop.ctx());
    const QString old = shop.path(QStringLiteral("备份/周一.bf"));
    QVERIFY(service.backup(old));
    // The work after that backup is what a wrong restore throws away.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES ('A001', '张三')")));
    shop.ctx().closeDatabase();

    QVERIFY(service.restore(old));
    QCOMPARE(shop.count(QStringLiteral("hyk")), 0);
    // The safety copy's name is 恢复前- followed by the clock's time as yyyyMMdd-HHmmss.
    const QString safety = shop.path(QStringLiteral("备份/恢复前-20260315-103005.bf"));
    QCOMPARE(service.safetyCopyPath(shop.clock().now()), safety);
    QVERIFY(QFile::exists(safety));

    shop.clock().set(QDateTime(QDate(2026, 3, 15), QTime(10, 31)));
    // Restoring the safety copy undoes the first restore, bringing back the row added after the 周一
    // backup.
    QVERIFY(service.restore(safety));
    // The safety copy is a snapshot: the same shop, freshly encrypted.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT group_concat(hyid || hyxm) FROM hyk")).toString(),
             QStringLiteral("A001张三"));
    shop.ctx().closeDatabase();
    // Undoing left a safety copy of its own.
    QVERIFY(QFile::exists(shop.path(QStringLiteral("备份/恢复前-20260315-103100.bf"))));
}

void BackupTest::badArchiveLeavesNoSafetyCopy() {
    TestShop shop;
    BackupService service(shop.ctx());
    writeFile(shop.path(QStringLiteral("junk.bf")), "junk");
    // A junk archive fails before any safety copy is made.
    QVERIFY(!service.restore(shop.path(QStringLiteral("junk.bf"))));
    QVERIFY(QDir(shop.path(QStringLiteral("备份"))).entryList(QDir::Files).isEmpty());
    // Without a safety copy nothing is replaced.
    shop.ctx().closeDatabase();
    const QByteArray before = shop.fileBytes(QStringLiteral("kbt.db"));
    QVERIFY(shop.ctx().openDatabase());
    // Every pack through the service now fails, so no safety copy can be written for the next
    // restore.
    service.setPacker([](const QString&, const QString&) { return Outcome<>::failure(QStringLiteral("disk full")); });
    const QString good = shop.path(QStringLiteral("good.bf"));
    shop.ctx().closeDatabase();
    // good.bf is packed directly through BackupArchive, not through the failing packer, so the
    // archive itself is sound.
    QVERIFY(BackupArchive::pack(shop.ctx().databasePath(), good));
    // The restore is refused only because its safety copy failed, and kbt.db keeps its earlier
    // bytes.
    QVERIFY(!service.restore(good));
    shop.ctx().closeDatabase();
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), before);
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
