#pragma once

#include "common/Outcome.h"
#include "store/BackupArchive.h"

#include <QString>

#include <functional>

class AppContext;

// The file work behind backup, restore, the automatic backup and compaction.
// Each operation closes the database before it touches kbt.db and opens it
// again afterwards (a failed compaction leaves it closed: the program ends).
// A shop on a server is backed up and restored by the server's own tools
// (ServerBackup) under the same names, safety copies and history; its
// compaction is the server's business.
class BackupService {
public:
    // Writes a compacted copy of the closed database file (kbt1.db).
    using Exporter = std::function<Outcome<>(const QString& databaseFile, const QString& target, const QString& key)>;
    // Packs the closed database file into an archive (by default a checked
    // snapshot, BackupArchive::packSnapshot).
    using Packer = std::function<Outcome<>(const QString& databaseFile, const QString& archive)>;

    enum class AutoBackupResult {
        Off,         // 系统/自动备份 is not "1"
        Unfit,       // kbt.db does not open or read as a shop: nothing was packed
        PackFailed,  // e.g. no 备份 folder
        CheckFailed, // the new archive did not unpack into a sound shop: every older copy kept
        // On a server: another counter is still connected (or making it), and
        // the last counter to close makes the backup.
        NotThisCounter,
        Done
    };

    explicit BackupService(AppContext& ctx);

    QString backupFolder() const;
    QString autoBackupPath() const;
    void setExporter(Exporter exporter) { m_exporter = std::move(exporter); }
    void setPacker(Packer packer) { m_packer = std::move(packer); }
    // 备份/自动备份-YYYYMMDD.bf: the automatic backup of that day.
    QString datedBackupPath(const QDate& day) const;
    // 备份/恢复前-YYYYMMDD-HHMMSS.bf: the database as it was before a restore.
    QString safetyCopyPath(const QDateTime& at) const;
    // How a restore learns the free space and reports its progress.
    void setUnpackOptions(BackupArchive::UnpackOptions options) { m_unpackOptions = std::move(options); }

    // Whether a backup may be written to this name: never over kbt.db, and in
    // the program folder only as a .bf file, so no file of the program is lost.
    Outcome<> archiveAllowed(const QString& archive) const;
    // Packs kbt.db into archive. The database is reopened whatever happened.
    Outcome<> backup(const QString& archive);
    // Replaces kbt.db by the archive's copy, which must be a sound shop
    // database (see BackupArchive::unpack); a bad archive leaves kbt.db
    // untouched. Just before the replacement the current kbt.db is packed into
    // safetyCopyPath(now), so a wrong restore can be undone; when that copy
    // cannot be written nothing is replaced. The database is reopened.
    Outcome<> restore(const QString& archive);
    // The database must be closed. Packs into 备份/自动备份.bf when 系统/自动备份
    // is "1" and kbt.db opens and reads as a shop. The new archive is first
    // written aside and unpacked once to prove it restores; only then does it
    // replace 自动备份.bf and become today's dated copy, and dated copies
    // beyond the newest 备份/保留天数 (default 7; 0 keeps none) are deleted.
    AutoBackupResult autoBackup();
    // Restores at start, when kbt.db would not open; on success the database
    // is open. The unusable kbt.db is still packed as a safety copy when it can
    // be, but its loss never blocks the restore.
    Outcome<> restoreAtStart(const QString& archive);
    // Exports kbt1.db from the closed database and swaps it in. On success the
    // database is open on the new file; on failure kbt.db is the previous file
    // again and the database stays closed.
    bool compact();

private:
    AppContext& m_ctx;
    Outcome<> packSafetyCopy();
    void recountRestored();
    void rotateDatedCopies(const QDate& today, int keep);
    // fresh (a checked archive written aside) becomes 自动备份.bf and today's dated copy.
    AutoBackupResult keepAutoBackup(const QString& fresh);
    AutoBackupResult autoBackupOnServer();

    Exporter m_exporter;
    Packer m_packer;
    BackupArchive::UnpackOptions unpackOptions() const;
    BackupArchive::UnpackOptions m_unpackOptions;
};
