#include "store/FolderRecovery.h"

#include "common/PrivateFiles.h"
#include "store/BackupArchive.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

namespace {

const QString kDb = QStringLiteral("kbt.db");
const QString kPrevious = QStringLiteral("kbt3.db");
const QString kCompacted = QStringLiteral("kbt1.db");
constexpr qint64 kNoteCap = 64 * 1024;

// The engine's companions of a database file.
const QStringList kCompanions{QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

struct Cleaner {
    FolderRecovery::Report& report;

    void remove(const QString& path) {
        if (QFileInfo(path).isFile() && QFile::remove(path))
            report.removed.append(path);
    }
    void removeDatabase(const QString& path) {
        for (const QString& suffix : kCompanions)
            remove(path + suffix);
    }
    // Files of the folder whose whole name matches.
    void removeMatching(const QString& folder, const QRegularExpression& name) {
        const QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name.match(entry).hasMatch())
                remove(dir.filePath(entry));
        }
    }
};

bool rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool sound(const QString& file, const QString& key) {
    const QFileInfo info(file);
    return info.isFile() && info.size() > 0 &&
           BackupArchive::checkShopFile(file, key, BackupArchive::CheckDepth::Quick).ok();
}

// Compaction renames whole files, so what is left is the previous file, the
// compacted one, or both; never half of one.
void recoverCompaction(const QDir& dir, const QString& key, Cleaner& clean) {
    const QString current = dir.filePath(kDb);
    const QString previous = dir.filePath(kPrevious);
    const QString compacted = dir.filePath(kCompacted);
    if (QFileInfo(previous).isFile()) {
        if (!QFileInfo::exists(current)) {
            // Killed between the two renames: the previous file is the shop.
            if (rename(previous, current))
                clean.report.putBack.append(kPrevious + QStringLiteral(" -> ") + kDb);
        } else if (sound(current, key)) {
            clean.removeDatabase(previous);
        } else if (sound(previous, key) && rename(current, compacted) && rename(previous, current)) {
            // The swapped-in file did not open: what the compaction would have done next.
            clean.report.putBack.append(kPrevious + QStringLiteral(" -> ") + kDb);
        }
    }
    // A part-written export, or one that never got swapped in.
    clean.removeDatabase(compacted);
}

QString readNote(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > kNoteCap || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(kNoteCap)).trimmed();
}

// libzip writes an archive as "<archive>.XXXXXX" and renames it when done.
QRegularExpression zipTemporaryOf(const QString& archiveName) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(archiveName) +
                              QStringLiteral("\\.[A-Za-z0-9]{6}$"));
}

void removeDuplicateUpgradeCopies(const QString& backups, Cleaner& clean) {
    // Oldest first: the first copy of a file stays, the later copies of the same file go.
    const QDir dir(backups);
    const QStringList names = dir.entryList({QStringLiteral("升级前-*.bf")}, QDir::Files, QDir::Name);
    QStringList kept;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        bool duplicate = false;
        for (const QString& earlier : kept) {
            if (FolderRecovery::sameDatabase(earlier, path)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            clean.remove(path);
        else
            kept.append(path);
    }
}

} // namespace

FolderRecovery::Report FolderRecovery::run(const QString& folder, const QString& key) {
    Report report;
    Cleaner clean{report};
    const QDir dir(folder);
    const QString backups = dir.filePath(QStringLiteral("备份"));

    recoverCompaction(dir, key, clean);

    // Restore and page upgrade: the new file is written beside kbt.db and renamed over it.
    static const QRegularExpression restoreCopy(
        QStringLiteral("^kbt\\.db\\.restore-[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    clean.removeMatching(folder, restoreCopy);
    clean.removeDatabase(dir.filePath(QStringLiteral("kbt.db.upgrade")));
    // A backup's snapshot is taken beside kbt.db and packed from there.
    static const QRegularExpression snapshot(
        QStringLiteral("^kbt\\.db\\.snapshot-[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    clean.removeMatching(folder, snapshot);

    // The exit backup's new archive, today's copy and the check's unpacked copy.
    static const QRegularExpression datedNew(QStringLiteral("^自动备份(-\\d{8})?\\.bf\\.new$"));
    clean.removeMatching(backups, datedNew);
    clean.removeMatching(backups, restoreCopy);
    clean.removeDatabase(QDir(backups).filePath(QStringLiteral("自动备份.check.db")));
    // libzip's temporary files of every archive written into 备份, and the
    // one QFile::copy writes for the day's copy.
    static const QRegularExpression zipTemporary(QStringLiteral("^.+\\.bf(\\.new)?\\.[A-Za-z0-9]{6}$"));
    clean.removeMatching(backups, zipTemporary);
    static const QRegularExpression copyTemporary(QStringLiteral("^qt_temp\\.[A-Za-z0-9]{6}$"));
    clean.removeMatching(backups, copyTemporary);

    // A manual backup written anywhere.
    const QString note = pendingNotePath(folder);
    if (const QString archive = readNote(note); !archive.isEmpty()) {
        const QFileInfo target(archive);
        clean.removeMatching(target.absolutePath(), zipTemporaryOf(target.fileName()));
    }
    clean.remove(note);

    removeDuplicateUpgradeCopies(backups, clean);
    return report;
}

QString FolderRecovery::pendingNotePath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("backup.pending"));
}

void FolderRecovery::notePendingBackup(const QString& folder, const QString& archive) {
    QSaveFile note(pendingNotePath(folder));
    const QByteArray text = QFileInfo(archive).absoluteFilePath().toUtf8();
    // Without the note a kill leaves a temporary file nobody finds; the backup itself still runs.
    if (note.open(QIODevice::WriteOnly) && note.write(text) == text.size() && note.flush())
        note.commit();
    PrivateFiles::restrictFile(pendingNotePath(folder));
}

void FolderRecovery::clearPendingBackup(const QString& folder) {
    QFile::remove(pendingNotePath(folder));
}

namespace {

struct OpenEntry {
    zip_t* archive = nullptr;
    zip_file_t* file = nullptr;
    zip_stat_t stat{};
    ~OpenEntry() {
        if (file)
            zip_fclose(file);
        if (archive)
            zip_discard(archive);
    }
    bool open(const QString& path) {
        int err = 0;
        archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!archive)
            return false;
        const zip_int64_t index = zip_name_locate(archive, BackupArchive::kEntryName, 0);
        zip_stat_init(&stat);
        if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            (stat.valid & (ZIP_STAT_SIZE | ZIP_STAT_CRC)) != (ZIP_STAT_SIZE | ZIP_STAT_CRC))
            return false;
        file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        return file != nullptr;
    }
};

// A chunk in full, however the library hands it out; shorter only at the end.
zip_int64_t readFull(zip_file_t* file, char* into, zip_uint64_t size) {
    zip_uint64_t done = 0;
    while (done < size) {
        const zip_int64_t n = zip_fread(file, into + done, size - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<zip_uint64_t>(n);
    }
    return static_cast<zip_int64_t>(done);
}

} // namespace

bool FolderRecovery::sameDatabase(const QString& archiveA, const QString& archiveB) {
    OpenEntry a;
    OpenEntry b;
    if (!a.open(archiveA) || !b.open(archiveB))
        return false;
    if (a.stat.size != b.stat.size || a.stat.crc != b.stat.crc)
        return false;
    // The same size and checksum; only every byte makes it the same file.
    static constexpr zip_uint64_t kChunk = 64 * 1024;
    QByteArray bufA(kChunk, Qt::Uninitialized);
    QByteArray bufB(kChunk, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = readFull(a.file, bufA.data(), kChunk);
        const zip_int64_t m = readFull(b.file, bufB.data(), kChunk);
        if (n < 0 || m < 0 || n != m)
            return false;
        if (n == 0)
            return true;
        if (std::memcmp(bufA.constData(), bufB.constData(), static_cast<size_t>(n)) != 0)
            return false;
    }
}
