#include "store/BackupService.h"

#include "store/AppContext.h"
#include "common/ConfigKeys.h"
#include "store/BackupArchive.h"

BackupService::BackupService(AppContext& ctx) : m_ctx(ctx), m_exporter(&Compaction::exportCopy) {}

QString BackupService::backupFolder() const { return m_ctx.backupFolder(); }

QString BackupService::autoBackupPath() const { return QDir(backupFolder()).filePath(QStringLiteral("自动备份.bf")); }

Status BackupService::backup(const QString& archive) {
    m_ctx.closeDatabase();
    const Status s = BackupArchive::pack(m_ctx.databasePath(), archive);
    (void)m_ctx.openDatabase(); // a failed reopen shows up at the next database operation
    return s;
}

Status BackupService::restore(const QString& archive) {
    m_ctx.closeDatabase();
    const Status s = BackupArchive::unpack(archive, m_ctx.databasePath(), m_ctx.databaseKey());
    (void)m_ctx.openDatabase();
    return s;
}

bool BackupService::autoBackup() {
    if (m_ctx.config().read(ConfigKeys::AutoBackup, QStringLiteral("1")) != QStringLiteral("1"))
        return false;
    return BackupArchive::pack(m_ctx.databasePath(), autoBackupPath()).ok();
}

Status BackupService::restoreAtStart(const QString& archive) {
    m_ctx.closeDatabase();
    if (Status s = BackupArchive::unpack(archive, m_ctx.databasePath(), m_ctx.databaseKey()); !s)
        return s;
    // The restored file was checked to open with the key before it replaced kbt.db.
    (void)m_ctx.openDatabase();
    return Status::success();
}

bool BackupService::compact() {
    m_ctx.closeDatabase();
    const QString compacted = m_ctx.filePath(QStringLiteral("kbt1.db"));
    // Without a compacted copy the swap below finds no kbt1.db and puts the old file back.
    (void)m_exporter(m_ctx.databasePath(), compacted, m_ctx.databaseKey());
    const auto result = Compaction::swapIn(m_ctx.folder(), [this] { return m_ctx.openDatabase().ok(); });
    return result == Compaction::SwapResult::Swapped;
}
