#pragma once

#include "common/Outcome.h"

#include <QString>

#include <functional>

class Database;

// Backups are standard zip archives (.bf) holding the database file under the
// entry name kbt.db. The database must be closed while these run.
namespace BackupArchive {

inline constexpr const char* kEntryName = "kbt.db";

// Packs the database file into the archive, replacing an older archive only
// once the new one is complete. Refuses an archive name that is the database
// file itself (by any path or link).
Outcome<> pack(const QString& databaseFile, const QString& archive);

// Packs a consistent snapshot of the database file (see Database::snapshotTo),
// taken while other programs may be writing it. The snapshot must read
// without damage and the archive's entry must read back whole (its checksum)
// before this says success; a failure leaves an older archive of that name
// as it was. The snapshot is written beside the database file first
// (kbt.db.snapshot-XXXXXX) and always removed.
Outcome<> packSnapshot(const QString& databaseFile, const QString& archive, const QString& key);

enum class CheckDepth {
    Quick,   // every page is read: a damaged page is found, indexes are not compared
    Thorough // the engine's full integrity check
};

struct UnpackOptions {
    // Free bytes in a folder; by default what the file system reports. Tests
    // stand in for a nearly full disk.
    std::function<qint64(const QString& folder)> freeSpace;
    // Bytes of the entry written so far and in all, while a restore runs.
    std::function<void(qint64 done, qint64 total)> progress;
    // Runs once the entry has passed every check, just before it replaces the
    // target; a failure leaves the target untouched.
    std::function<Outcome<>()> beforeReplace;
    // How the unpacked file is checked; by default checkShopFile in this
    // process. The program checks it in a process of its own (IsolatedCheck).
    std::function<Outcome<>(const QString& file, const QString& key, CheckDepth depth)> checkFile;
};

// Restores the archive's kbt.db as targetFile. The entry's declared size must
// fit in the free space before anything is written. The entry goes to a
// temporary file beside the target, which must open with the key, pass the
// engine's integrity check, have the program's schema and no absurd value
// (SchemaCheck) and be a shop (Schema::verifyShop); only then does
// it replace the target, in one rename. Nothing but that entry is ever
// written, whatever else the archive holds.
Outcome<> unpack(const QString& archive, const QString& targetFile, const QString& key,
                 const UnpackOptions& options = {});

// Whether a closed database file opens with the key, reads without damage, has
// the program's schema (and, checked thoroughly, no absurd value) and is a shop.
Outcome<> checkShopFile(const QString& file, const QString& key, CheckDepth depth);
// The same checks of a file already opened with its key (by the checker, which
// opened it to see whether another program holds it). The thorough check
// opens the file a second time, with the key, for a second thread.
Outcome<> checkOpenShopFile(Database& db, const QString& key, CheckDepth depth);

} // namespace BackupArchive

// Compaction swaps a compacted copy (kbt1.db) in for kbt.db, keeping the old
// file as kbt3.db until the new one has opened.
namespace Compaction {

// Writes the engine's own export of the closed database file into target,
// with 4 KiB pages whatever the file has.
Outcome<> exportCopy(const QString& databaseFile, const QString& target, const QString& key);
// The same from an open connection; target must not exist yet.
Outcome<> exportInto(Database& db, const QString& target, const QString& key);

enum class SwapResult { Swapped, Failed };
// kbt.db -> kbt3.db, kbt1.db -> kbt.db, then opens kbt.db through open().
// On failure kbt3.db goes back to kbt.db; on success kbt3.db is deleted.
template <typename OpenFn> SwapResult swapIn(const QString& folder, OpenFn&& open);

// Helpers for swapIn (file steps only).
bool renameFile(const QString& from, const QString& to);
bool removeFile(const QString& path);

} // namespace Compaction

#include <QDir>

template <typename OpenFn> Compaction::SwapResult Compaction::swapIn(const QString& folder, OpenFn&& open) {
    const QDir dir(folder);
    const QString current = dir.filePath(QStringLiteral("kbt.db"));
    const QString previous = dir.filePath(QStringLiteral("kbt3.db"));
    const QString compacted = dir.filePath(QStringLiteral("kbt1.db"));
    renameFile(current, previous);
    renameFile(compacted, current);
    if (!open()) {
        // Put the previous file back; a half-present kbt1.db goes back to its name.
        if (QFile::exists(current) && QFile::exists(previous))
            renameFile(current, compacted);
        renameFile(previous, current);
        return SwapResult::Failed;
    }
    removeFile(previous);
    return SwapResult::Swapped;
}
