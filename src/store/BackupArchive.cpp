#include "store/BackupArchive.h"

#include "common/PrivateFiles.h"
#include "store/Database.h"
#include "store/IntegrityCheck.h"
#include "store/Schema.h"
#include "store/SchemaCheck.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <limits>

namespace {

QString zipError(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

// The file a path names once links and "." or ".." are followed; for a file
// not yet there, its folder's real path and its name.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

qint64 fileSystemFreeSpace(const QString& folder) {
    return QStorageInfo(folder).bytesAvailable();
}

constexpr qint64 kProgressStep = 1 << 20;

} // namespace

Outcome<> BackupArchive::pack(const QString& databaseFile, const QString& archive) {
    if (archive.isEmpty())
        return Outcome<>::failure(QStringLiteral("no archive name"));
    if (!QFileInfo(databaseFile).isFile())
        return Outcome<>::failure(QStringLiteral("no database file"));
    // The archive would take the database's place.
    if (resolvedPath(archive) == resolvedPath(databaseFile))
        return Outcome<>::failure(QStringLiteral("the archive would replace the database file"));
    // libzip writes a temporary file beside the archive and renames it on close,
    // so an older archive of that name survives a failed pack.
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return Outcome<>::failure(why);
    }
    zip_source_t* src = zip_source_file(za, QFile::encodeName(databaseFile).constData(), 0, -1);
    const zip_int64_t index = src ? zip_file_add(za, kEntryName, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        const QString why = zipError(za);
        if (src)
            zip_source_free(src);
        zip_discard(za);
        return Outcome<>::failure(why);
    }
    // Encrypted pages look random and do not shrink: deflating them only costs time.
    if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0) {
        const QString why = zipError(za);
        zip_discard(za);
        return Outcome<>::failure(why);
    }
    if (zip_close(za) < 0) {
        const QString why = zipError(za);
        zip_discard(za);
        return Outcome<>::failure(why);
    }
    // libzip gives a new archive the mode of the one it replaces, or the umask's.
    PrivateFiles::restrictFile(archive);
    return Outcome<>::success();
}

namespace {

// Reads the archive's kbt.db through: libzip compares its checksum at the end.
Outcome<> readBack(const QString& archive, qint64 expectedSize) {
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return Outcome<>::failure(QStringLiteral("the new archive does not open"));
    zip_file_t* entry = zip_fopen(za, BackupArchive::kEntryName, 0);
    if (!entry) {
        zip_discard(za);
        return Outcome<>::failure(QStringLiteral("the new archive holds no kbt.db"));
    }
    QByteArray buffer(qsizetype{64} * 1024, Qt::Uninitialized);
    qint64 total = 0;
    zip_int64_t n = 0;
    while ((n = zip_fread(entry, buffer.data(), static_cast<zip_uint64_t>(buffer.size()))) > 0)
        total += n;
    const bool whole = n == 0 && zip_fclose(entry) == 0 && total == expectedSize;
    zip_discard(za);
    return whole ? Outcome<>::success() : Outcome<>::failure(QStringLiteral("the new archive does not read back"));
}

} // namespace

Outcome<> BackupArchive::packSnapshot(const QString& databaseFile, const QString& archive, const QString& key) {
    if (archive.isEmpty())
        return Outcome<>::failure(QStringLiteral("no archive name"));
    if (resolvedPath(archive) == resolvedPath(databaseFile))
        return Outcome<>::failure(QStringLiteral("the archive would replace the database file"));
    QTemporaryFile snapshot(QFileInfo(databaseFile).absolutePath() + QStringLiteral("/kbt.db.snapshot-XXXXXX"));
    if (!snapshot.open())
        return Outcome<>::failure(QStringLiteral("cannot write beside the database file"));
    snapshot.close();
    {
        Database source;
        if (Outcome<> s = source.open(databaseFile, key); !s)
            return Outcome<>::failure(QStringLiteral("the database does not open: %1").arg(s.diagnostic()));
        if (Outcome<> s = source.snapshotTo(snapshot.fileName(), key); !s)
            return Outcome<>::failure(QStringLiteral("no snapshot: %1").arg(s.diagnostic()));
    }
    // A damaged shop must not become the backup the clerk counts on.
    if (Outcome<> s = checkShopFile(snapshot.fileName(), key, CheckDepth::Quick); !s)
        return Outcome<>::failure(QStringLiteral("the snapshot %1").arg(s.diagnostic()));
    if (Outcome<> s = pack(snapshot.fileName(), archive); !s)
        return s;
    return readBack(archive, QFileInfo(snapshot.fileName()).size());
}

Outcome<> BackupArchive::unpack(const QString& archive, const QString& targetFile, const QString& key,
                                const UnpackOptions& options) {
    if (archive.isEmpty())
        return Outcome<>::failure(QStringLiteral("no archive name"));
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return Outcome<>::failure(QStringLiteral("not a readable zip archive"));
    const zip_int64_t index = zip_name_locate(za, kEntryName, 0);
    if (index < 0) {
        zip_discard(za);
        return Outcome<>::failure(QStringLiteral("the archive holds no kbt.db"));
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max())) {
        zip_discard(za);
        return Outcome<>::failure(QStringLiteral("the archive's kbt.db has no size"));
    }
    const auto declared = static_cast<qint64>(stat.size);
    // Refused before a byte is written: a huge entry would first fill the disk.
    const QString folder = QFileInfo(targetFile).absolutePath();
    const qint64 available = options.freeSpace ? options.freeSpace(folder) : fileSystemFreeSpace(folder);
    if (available >= 0 && declared > available) {
        zip_discard(za);
        return Outcome<>::failure(
            QStringLiteral("the archive's kbt.db needs %1 bytes, %2 are free").arg(declared).arg(available));
    }
    zip_file_t* entry = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!entry) {
        const QString why = zipError(za);
        zip_discard(za);
        return Outcome<>::failure(why);
    }

    QTemporaryFile temp(folder + QStringLiteral("/kbt.db.restore-XXXXXX"));
    if (!temp.open()) {
        zip_fclose(entry);
        zip_discard(za);
        return Outcome<>::failure(QStringLiteral("cannot write in the program folder"));
    }
    char buffer[64 * 1024];
    bool readOk = true;
    qint64 written = 0;
    qint64 reported = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
        if (n < 0) {
            readOk = false;
            break;
        }
        if (n == 0)
            break;
        // An entry longer than it declared is not the file it says it is.
        if (written + n > declared || temp.write(buffer, n) != n) {
            readOk = false;
            break;
        }
        written += n;
        if (options.progress && (written - reported >= kProgressStep || written == declared)) {
            options.progress(written, declared);
            reported = written;
        }
    }
    // zip_fclose reports a CRC mismatch of the entry.
    if (zip_fclose(entry) != 0)
        readOk = false;
    zip_discard(za);
    if (!readOk || !temp.flush())
        return Outcome<>::failure(QStringLiteral("the archive's kbt.db is damaged"));
    temp.close();

    const Outcome<> checked = options.checkFile ? options.checkFile(temp.fileName(), key, CheckDepth::Thorough)
                                                : checkShopFile(temp.fileName(), key, CheckDepth::Thorough);
    if (Outcome<> s = checked; !s)
        return Outcome<>::failure(QStringLiteral("the archive's kbt.db cannot serve: %1").arg(s.diagnostic()));
    if (options.beforeReplace) {
        if (Outcome<> s = options.beforeReplace(); !s)
            return s;
    }
    // The shop's file stays the owner's alone (the temporary file already is).
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // POSIX rename replaces the target in one step.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(targetFile).constData()) != 0)
        return Outcome<>::failure(QStringLiteral("cannot replace %1").arg(targetFile));
    temp.setAutoRemove(false);
    return Outcome<>::success();
}

Outcome<> BackupArchive::checkShopFile(const QString& file, const QString& key, CheckDepth depth) {
    Database db;
    if (Outcome<> s = db.open(file, key); !s)
        return Outcome<>::failure(QStringLiteral("does not open: %1").arg(s.diagnostic()));
    return checkOpenShopFile(db, key, depth);
}

Outcome<> BackupArchive::checkOpenShopFile(Database& db, const QString& key, CheckDepth depth) {
    // The checks below read every page again: pages kept in memory are read
    // and decrypted once.
    const BulkWork bulk(db);
    // The thorough check measures the values' lengths beside the engine's
    // check; a long value is told only once the schema is known to be the
    // program's.
    IntegrityCheck::Findings found;
    if (depth == CheckDepth::Thorough) {
        const Outcome<IntegrityCheck::Findings> checked = IntegrityCheck::thorough(db, key);
        if (!checked)
            return Outcome<>::failure(QStringLiteral("cannot be checked: %1").arg(checked.diagnostic()));
        found = *checked;
    } else {
        const Outcome<QString> checked = IntegrityCheck::quick(db);
        if (!checked)
            return Outcome<>::failure(QStringLiteral("cannot be checked: %1").arg(checked.diagnostic()));
        found.damage = *checked;
    }
    if (!found.damage.isEmpty())
        return Outcome<>::failure(QStringLiteral("is damaged: %1").arg(found.damage));
    // Views or triggers in a shop's place would run their own code at every read.
    if (Outcome<> s = SchemaCheck::verifyObjects(db); !s)
        return s;
    if (!found.longValue.isEmpty())
        return Outcome<>::failure(found.longValue);
    return Schema::verifyShop(db);
}

Outcome<> Compaction::exportCopy(const QString& databaseFile, const QString& target, const QString& key) {
    QFile::remove(target);
    Database db;
    if (Outcome<> s = db.open(databaseFile, key); !s)
        return s;
    Outcome<> s = exportInto(db, target, key);
    db.close();
    if (!s)
        QFile::remove(target);
    return s;
}

Outcome<> Compaction::exportInto(Database& db, const QString& target, const QString& key) {
    const int version = db.userVersion();
    if (Outcome<> s = db.attachNew(target, QStringLiteral("compact"), key); !s)
        return s;
    // The engine makes the file with the umask's mode; it is about to hold the shop.
    PrivateFiles::restrictFile(target);
    // The export fills the tables with their indexes already in place: every
    // row lands somewhere else in each index. Pages kept in memory are
    // encrypted and written once instead of at every spill. Main is only read
    // in order and keeps its cache.
    static_cast<void>(db.execScript(QStringLiteral("PRAGMA compact.cache_size = -%1").arg(BulkWork::kCacheKiB)));
    // One transaction: one journal and sync instead of one per table and index.
    Outcome<> s = Outcome<>::success();
    {
        Transaction tx(db);
        s = tx.isActive() ? db.execScript(QStringLiteral("SELECT sqlcipher_export('compact')"))
                          : Outcome<>::failure(db.lastError());
        if (s)
            s = db.execScript(QStringLiteral("PRAGMA compact.user_version = %1").arg(version));
        if (s)
            s = tx.commit();
    }
    db.detach(QStringLiteral("compact"));
    return s;
}

bool Compaction::renameFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool Compaction::removeFile(const QString& path) {
    return QFile::remove(path);
}
