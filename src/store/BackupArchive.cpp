#include "store/BackupArchive.h"

#include "store/Database.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

QString zipError(zip_t* archive) { return QString::fromUtf8(zip_strerror(archive)); }

} // namespace

Status BackupArchive::pack(const QString& databaseFile, const QString& archive) {
    if (archive.isEmpty())
        return Status::failure(QStringLiteral("no archive name"));
    if (!QFileInfo(databaseFile).isFile())
        return Status::failure(QStringLiteral("no database file"));
    // libzip writes a temporary file beside the archive and renames it on close,
    // so an older archive of that name survives a failed pack.
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return Status::failure(why);
    }
    zip_source_t* src = zip_source_file(za, QFile::encodeName(databaseFile).constData(), 0, -1);
    if (!src || zip_file_add(za, kEntryName, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        const QString why = zipError(za);
        if (src)
            zip_source_free(src);
        zip_discard(za);
        return Status::failure(why);
    }
    if (zip_close(za) < 0) {
        const QString why = zipError(za);
        zip_discard(za);
        return Status::failure(why);
    }
    return Status::success();
}

Status BackupArchive::unpack(const QString& archive, const QString& targetFile, const QString& key) {
    if (archive.isEmpty())
        return Status::failure(QStringLiteral("no archive name"));
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return Status::failure(QStringLiteral("not a readable zip archive"));
    const zip_int64_t index = zip_name_locate(za, kEntryName, 0);
    if (index < 0) {
        zip_discard(za);
        return Status::failure(QStringLiteral("the archive holds no kbt.db"));
    }
    zip_file_t* entry = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!entry) {
        const QString why = zipError(za);
        zip_discard(za);
        return Status::failure(why);
    }

    QTemporaryFile temp(QFileInfo(targetFile).absolutePath() + QStringLiteral("/kbt.db.restore-XXXXXX"));
    if (!temp.open()) {
        zip_fclose(entry);
        zip_discard(za);
        return Status::failure(QStringLiteral("cannot write in the program folder"));
    }
    char buffer[64 * 1024];
    bool readOk = true;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
        if (n < 0) {
            readOk = false;
            break;
        }
        if (n == 0)
            break;
        if (temp.write(buffer, n) != n) {
            readOk = false;
            break;
        }
    }
    // zip_fclose reports a CRC mismatch of the entry.
    if (zip_fclose(entry) != 0)
        readOk = false;
    zip_discard(za);
    if (!readOk || !temp.flush())
        return Status::failure(QStringLiteral("the archive's kbt.db is damaged"));
    temp.close();

    {
        Database check;
        if (Status s = check.open(temp.fileName(), key); !s)
            return Status::failure(QStringLiteral("the archive's kbt.db does not open: %1").arg(s.error()));
        Statement st = check.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='tsk'"));
        if (!st.next() || st.integer(0) != 1)
            return Status::failure(QStringLiteral("the archive's kbt.db is not a shop database"));
    }
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // POSIX rename replaces the target in one step.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(targetFile).constData()) != 0)
        return Status::failure(QStringLiteral("cannot replace %1").arg(targetFile));
    temp.setAutoRemove(false);
    return Status::success();
}

Status Compaction::exportCopy(const QString& databaseFile, const QString& target, const QString& key) {
    QFile::remove(target);
    Database db;
    if (Status s = db.open(databaseFile, key); !s)
        return s;
    const int version = db.userVersion();
    Statement attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS compact KEY ?"));
    attach.bindAll(target, key);
    if (Status s = attach.exec(); !s)
        return s;
    Status s = db.execScript(QStringLiteral("SELECT sqlcipher_export('compact')"));
    if (s)
        s = db.execScript(QStringLiteral("PRAGMA compact.user_version = %1").arg(version));
    db.execScript(QStringLiteral("DETACH DATABASE compact"));
    db.close();
    if (!s)
        QFile::remove(target);
    return s;
}

bool Compaction::renameFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool Compaction::removeFile(const QString& path) { return QFile::remove(path); }
