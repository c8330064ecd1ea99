#pragma once

#include "common/Result.h"
#include "store/BackupArchive.h"

#include <QString>

#include <functional>

class AppContext;

// The file work behind backup, restore, the automatic backup and compaction.
// Each operation closes the database before it touches kbt.db and opens it
// again afterwards (a failed compaction leaves it closed: the program ends).
class BackupService {
public:
    // Writes a compacted copy of the closed database file (kbt1.db).
    using Exporter = std::function<Status(const QString& databaseFile, const QString& target, const QString& key)>;

    explicit BackupService(AppContext& ctx);

    QString backupFolder() const;
    QString autoBackupPath() const;
    void setExporter(Exporter exporter) { m_exporter = std::move(exporter); }
    // How a restore learns the free space and reports its progress.
    void setUnpackOptions(BackupArchive::UnpackOptions options) { m_unpackOptions = std::move(options); }

    // Whether a backup may be written to this name: never over kbt.db, and in
    // the program folder only as a .bf file, so no file of the program is lost.
    Status archiveAllowed(const QString& archive) const;
    // Packs kbt.db into archive. The database is reopened whatever happened.
    Status backup(const QString& archive);
    // Replaces kbt.db by the archive's copy, which must be a sound shop
    // database (see BackupArchive::unpack); a bad archive leaves kbt.db
    // untouched. The database is reopened.
    Status restore(const QString& archive);
    // The database must be closed. Packs into 备份/自动备份.bf when 系统/自动备份
    // is "1" and kbt.db opens and reads as a shop; false when switched off,
    // when kbt.db is not fit to be kept, or when packing failed.
    bool autoBackup();
    // Restores at start, when kbt.db would not open; on success the database is open.
    Status restoreAtStart(const QString& archive);
    // Exports kbt1.db from the closed database and swaps it in. On success the
    // database is open on the new file; on failure kbt.db is the previous file
    // again and the database stays closed.
    bool compact();

private:
    AppContext& m_ctx;
    Exporter m_exporter;
    BackupArchive::UnpackOptions m_unpackOptions;
};
