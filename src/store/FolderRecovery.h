#pragma once

#include <QString>
#include <QStringList>

// A kill (a power cut, a crash) in the middle of a file operation leaves
// files behind. The next start puts the shop back from what was left, without
// asking the clerk for an old backup, and removes what the interrupted
// operation left, and only that:
//  - compaction: kbt.db -> kbt3.db, kbt1.db -> kbt.db. Without kbt.db the
//    previous file kbt3.db comes back; with both, the sound one stays.
//    kbt1.db (a part-written or unused export) goes;
//  - restore: the unpacked copy kbt.db.restore-XXXXXX;
//  - page upgrade: kbt.db.upgrade; a second 升级前-*.bf holding the very same
//    file as an earlier one (each start after a killed upgrade packed one);
//  - exit backup: 自动备份.bf.new, today's 自动备份-*.bf.new, the check's
//    unpacked copy in 备份;
//  - any backup: libzip's temporary file beside the archive
//    (<archive>.XXXXXX), in 备份 and, for a manual backup elsewhere, beside the
//    archive named in its pending note.
// The folder must be locked (FolderLock) and the database closed.
namespace FolderRecovery {

struct Report {
    QStringList putBack; // "kbt3.db -> kbt.db"
    QStringList removed; // file paths
};

Report run(const QString& folder, const QString& key);

// A manual backup notes its archive before packing and drops the note when
// done, so that a kill leaves the way to libzip's temporary file.
QString pendingNotePath(const QString& folder);
void notePendingBackup(const QString& folder, const QString& archive);
void clearPendingBackup(const QString& folder);

// Whether two archives hold byte for byte the same kbt.db.
bool sameDatabase(const QString& archiveA, const QString& archiveB);

} // namespace FolderRecovery
