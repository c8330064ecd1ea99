#include "store/BackupService.h"

#include "common/ConfigKeys.h"
#include "store/AppContext.h"
#include "store/BackupArchive.h"

#include <QFileInfo>

BackupService::BackupService(AppContext& ctx) : m_ctx(ctx), m_exporter(&Compaction::exportCopy) {}

QString BackupService::backupFolder() const {
    return m_ctx.backupFolder();
}

QString BackupService::autoBackupPath() const {
    return QDir(backupFolder()).filePath(QStringLiteral("自动备份.bf"));
}

Status BackupService::archiveAllowed(const QString& archive) const {
    if (archive.isEmpty())
        return Status::failure(QStringLiteral("no archive name"));
    // Links and "." or ".." followed: the file that would really be written.
    const QFileInfo target(archive);
    QString file = target.canonicalFilePath();
    if (file.isEmpty()) {
        const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
        file = folder.isEmpty() ? target.absoluteFilePath() : QDir(folder).filePath(target.fileName());
    }
    if (file == QFileInfo(m_ctx.databasePath()).canonicalFilePath())
        return Status::failure(QStringLiteral("the archive would replace kbt.db"));
    const QFileInfo resolved(file);
    if (resolved.absolutePath() == QFileInfo(m_ctx.folder()).canonicalFilePath() &&
        resolved.suffix().compare(QStringLiteral("bf"), Qt::CaseInsensitive) != 0)
        return Status::failure(QStringLiteral("only .bf archives go into the program folder"));
    return Status::success();
}

Status BackupService::backup(const QString& archive) {
    m_ctx.closeDatabase();
    Status s = archiveAllowed(archive);
    if (s)
        s = BackupArchive::pack(m_ctx.databasePath(), archive);
    (void)m_ctx.openDatabase(); // a failed reopen shows up at the next database operation
    return s;
}

Status BackupService::restore(const QString& archive) {
    m_ctx.closeDatabase();
    const Status s = BackupArchive::unpack(archive, m_ctx.databasePath(), m_ctx.databaseKey(), m_unpackOptions);
    (void)m_ctx.openDatabase();
    return s;
}

bool BackupService::autoBackup() {
    if (m_ctx.config().read(ConfigKeys::AutoBackup, QStringLiteral("1")) != QStringLiteral("1"))
        return false;
    // A kbt.db that no longer opens or reads must not replace the last good automatic backup.
    if (!BackupArchive::checkShopFile(m_ctx.databasePath(), m_ctx.databaseKey(), BackupArchive::CheckDepth::Quick))
        return false;
    return BackupArchive::pack(m_ctx.databasePath(), autoBackupPath()).ok();
}

Status BackupService::restoreAtStart(const QString& archive) {
    m_ctx.closeDatabase();
    if (Status s = BackupArchive::unpack(archive, m_ctx.databasePath(), m_ctx.databaseKey(), m_unpackOptions); !s)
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
