#include "store/BackupService.h"

#include "common/ConfigKeys.h"
#include "common/Log.h"
#include "common/PrivateFiles.h"
#include "store/AppContext.h"
#include "store/BackupArchive.h"
#include "store/IsolatedCheck.h"
#include "store/KeptFigures.h"
#include "store/ServerBackup.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

// What went wrong where nobody is told (the automatic backup, a compaction's
// steps) is at least in the log.
void logFailure(const QString& what, const Outcome<>& s) {
    if (!s)
        Log::write(QStringLiteral("backup"), what + QStringLiteral(": ") + s.diagnostic());
}

const QString kDatedPrefix = QStringLiteral("自动备份-");
constexpr int kDefaultDatedCopies = 7;

bool replaceFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

BackupService::BackupService(AppContext& ctx)
    : m_ctx(ctx), m_exporter(&Compaction::exportCopy),
      // A consistent snapshot, never the raw file: another program may be writing it.
      m_packer([this](const QString& databaseFile, const QString& archive) {
          return BackupArchive::packSnapshot(databaseFile, archive, m_ctx.databaseKey());
      }) {}

QString BackupService::datedBackupPath(const QDate& day) const {
    return QDir(backupFolder())
        .filePath(kDatedPrefix + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bf"));
}

QString BackupService::safetyCopyPath(const QDateTime& at) const {
    return QDir(backupFolder())
        .filePath(QStringLiteral("恢复前-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bf"));
}

QString BackupService::backupFolder() const {
    return m_ctx.backupFolder();
}

QString BackupService::autoBackupPath() const {
    return QDir(backupFolder()).filePath(QStringLiteral("自动备份.bf"));
}

Outcome<> BackupService::archiveAllowed(const QString& archive) const {
    if (archive.isEmpty())
        return Outcome<>::failure(QStringLiteral("no archive name"));
    // Links and "." or ".." followed: the file that would really be written.
    const QFileInfo target(archive);
    QString file = target.canonicalFilePath();
    if (file.isEmpty()) {
        const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
        file = folder.isEmpty() ? target.absoluteFilePath() : QDir(folder).filePath(target.fileName());
    }
    if (file == QFileInfo(m_ctx.databasePath()).canonicalFilePath())
        return Outcome<>::failure(QStringLiteral("the archive would replace kbt.db"));
    const QFileInfo resolved(file);
    if (resolved.absolutePath() == QFileInfo(m_ctx.folder()).canonicalFilePath() &&
        resolved.suffix().compare(QStringLiteral("bf"), Qt::CaseInsensitive) != 0)
        return Outcome<>::failure(QStringLiteral("only .bf archives go into the program folder"));
    return Outcome<>::success();
}

Outcome<> BackupService::backup(const QString& archive) {
    m_ctx.closeDatabase();
    Outcome<> s = archiveAllowed(archive);
    if (s && m_ctx.databaseOnServer()) {
        s = ServerBackup::dump(m_ctx.serverAddress(), archive);
    } else if (s) {
        // A kill while packing leaves libzip's temporary file beside the
        // archive, wherever that is: the note lets the next start find it.
        FolderRecovery::notePendingBackup(m_ctx.folder(), archive);
        s = m_packer(m_ctx.databasePath(), archive);
        FolderRecovery::clearPendingBackup(m_ctx.folder());
    }
    (void)m_ctx.openDatabase(); // a failed reopen shows up at the next database operation
    return s;
}

Outcome<> BackupService::packSafetyCopy() {
    // The folder may be missing (a manual backup into it fails then); the copy must not.
    if (!PrivateFiles::makePrivateFolder(backupFolder()))
        return Outcome<>::failure(QStringLiteral("cannot create %1").arg(backupFolder()));
    return m_packer(m_ctx.databasePath(), safetyCopyPath(m_ctx.clock().now()));
}

BackupArchive::UnpackOptions BackupService::unpackOptions() const {
    BackupArchive::UnpackOptions options = m_unpackOptions;
    // The archive's file is anybody's: it is checked in a process of its own.
    if (!options.checkFile)
        options.checkFile = [checker = m_ctx.checkerProgram()](const QString& file, const QString& key,
                                                               BackupArchive::CheckDepth depth) {
            return IsolatedCheck::checkShopFile(checker, file, key, depth).status;
        };
    return options;
}

Outcome<> BackupService::restore(const QString& archive) {
    m_ctx.closeDatabase();
    if (m_ctx.databaseOnServer()) {
        Outcome<> s = Outcome<>::failure(QStringLiteral("cannot create %1").arg(backupFolder()));
        if (PrivateFiles::makePrivateFolder(backupFolder()))
            s = ServerBackup::restore(m_ctx.serverAddress(), archive, safetyCopyPath(m_ctx.clock().now()));
        // The restored database was checked and its kept figures counted before it was swapped in.
        const Outcome<> opened = m_ctx.openDatabase();
        logFailure(QStringLiteral("reopening after the restore"), opened);
        return s;
    }
    BackupArchive::UnpackOptions options = unpackOptions();
    // Only an archive that will really replace kbt.db leaves a safety copy behind.
    options.beforeReplace = [this] { return packSafetyCopy(); };
    const Outcome<> s = BackupArchive::unpack(archive, m_ctx.databasePath(), m_ctx.databaseKey(), options);
    const Outcome<> opened = m_ctx.openDatabase();
    logFailure(QStringLiteral("reopening after the restore"), opened);
    if (s && opened)
        recountRestored();
    return s;
}

void BackupService::recountRestored() {
    // A restored file comes from outside: its kept counts and sums are counted
    // afresh rather than trusted.
    logFailure(QStringLiteral("recounting the restored shop"), KeptFigures::recount(m_ctx.db()));
}

BackupService::AutoBackupResult BackupService::autoBackup() {
    if (m_ctx.databaseOnServer())
        return autoBackupOnServer();
    // kbt.db is read whole at exit, backup or not: a sound file is noted so
    // that the next start need not read it whole again.
    const Outcome<> fit =
        BackupArchive::checkShopFile(m_ctx.databasePath(), m_ctx.databaseKey(), BackupArchive::CheckDepth::Quick);
    if (fit)
        m_ctx.noteDatabaseChecked();
    if (m_ctx.config().read(ConfigKeys::AutoBackup, QStringLiteral("1")) != QStringLiteral("1"))
        return AutoBackupResult::Off;
    // A kbt.db that no longer opens or reads must not replace the last good automatic backup.
    if (!fit) {
        logFailure(QStringLiteral("automatic backup skipped, kbt.db"), fit);
        return AutoBackupResult::Unfit;
    }
    const QString fresh = autoBackupPath() + QStringLiteral(".new");
    if (const Outcome<> packed = m_packer(m_ctx.databasePath(), fresh); !packed) {
        logFailure(QStringLiteral("automatic backup not written"), packed);
        QFile::remove(fresh);
        return AutoBackupResult::PackFailed;
    }
    // The proof that it restores: unpacked, opened with the key, integrity-checked.
    const QString probe = QDir(backupFolder()).filePath(QStringLiteral("自动备份.check.db"));
    const Outcome<> checked = BackupArchive::unpack(fresh, probe, m_ctx.databaseKey());
    QFile::remove(probe);
    if (!checked) {
        logFailure(QStringLiteral("automatic backup failed its check"), checked);
        QFile::remove(fresh);
        return AutoBackupResult::CheckFailed;
    }
    return keepAutoBackup(fresh);
}

BackupService::AutoBackupResult BackupService::autoBackupOnServer() {
    if (m_ctx.config().read(ConfigKeys::AutoBackup, QStringLiteral("1")) != QStringLiteral("1"))
        return AutoBackupResult::Off;
    // The session holds the exit backup's lock until the backup is made.
    Database session;
    if (const Outcome<> s = session.openServer(m_ctx.serverAddress()); !s) {
        logFailure(QStringLiteral("automatic backup skipped, the server"), s);
        return AutoBackupResult::Unfit;
    }
    const Outcome<bool> last = ServerBackup::isLastCounter(session);
    if (!last) {
        logFailure(QStringLiteral("automatic backup skipped"), Outcome<>::failedAs(last));
        return AutoBackupResult::Unfit;
    }
    if (!*last)
        return AutoBackupResult::NotThisCounter;
    if (!PrivateFiles::makePrivateFolder(backupFolder())) {
        logFailure(QStringLiteral("automatic backup not written"),
                   Outcome<>::failure(QStringLiteral("cannot create %1").arg(backupFolder())));
        return AutoBackupResult::PackFailed;
    }
    const QString fresh = autoBackupPath() + QStringLiteral(".new");
    if (const Outcome<> dumped = ServerBackup::dump(m_ctx.serverAddress(), fresh); !dumped) {
        logFailure(QStringLiteral("automatic backup not written"), dumped);
        QFile::remove(fresh);
        return AutoBackupResult::PackFailed;
    }
    // The proof that it restores: pg_restore reads it whole and finds the shop's tables.
    if (const Outcome<> checked = ServerBackup::check(fresh); !checked) {
        logFailure(QStringLiteral("automatic backup failed its check"), checked);
        QFile::remove(fresh);
        return AutoBackupResult::CheckFailed;
    }
    return keepAutoBackup(fresh);
}

BackupService::AutoBackupResult BackupService::keepAutoBackup(const QString& fresh) {
    const QDate today = m_ctx.clock().today();
    const QString dated = datedBackupPath(today);
    // Anything but a whole number keeps the default: a typo must not delete the history.
    bool whole = false;
    int keep = m_ctx.config().read(ConfigKeys::DatedBackupDays).trimmed().toInt(&whole);
    if (!whole || keep < 0)
        keep = kDefaultDatedCopies;
    if (keep > 0) {
        // Today's copy is written aside too, so a failed copy keeps the earlier one of the day.
        const QString datedFresh = dated + QStringLiteral(".new");
        QFile::remove(datedFresh);
        if (QFile::copy(fresh, datedFresh) && !replaceFile(datedFresh, dated))
            QFile::remove(datedFresh);
    }
    if (!replaceFile(fresh, autoBackupPath())) {
        logFailure(QStringLiteral("automatic backup"),
                   Outcome<>::failure(QStringLiteral("cannot replace 自动备份.bf")));
        QFile::remove(fresh);
        return AutoBackupResult::PackFailed;
    }
    if (keep > 0 && QFile::exists(dated))
        rotateDatedCopies(today, keep);
    return AutoBackupResult::Done;
}

void BackupService::rotateDatedCopies(const QDate& today, int keep) {
    static const QRegularExpression dated(QStringLiteral("^自动备份-(\\d{8})\\.bf$"));
    QList<QDate> days;
    const QDir folder(backupFolder());
    for (const QString& name : folder.entryList({kDatedPrefix + QStringLiteral("*.bf")}, QDir::Files)) {
        const auto match = dated.match(name);
        const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
        if (day.isValid())
            days.append(day);
    }
    // The newest copies stay, by the date in their names; today's always does,
    // even when the clock was set back.
    std::sort(days.begin(), days.end(), std::greater<>());
    days.removeAll(today);
    days.prepend(today);
    for (qsizetype i = keep; i < days.size(); ++i)
        QFile::remove(datedBackupPath(days.at(i)));
}

Outcome<> BackupService::restoreAtStart(const QString& archive) {
    m_ctx.closeDatabase();
    BackupArchive::UnpackOptions options = unpackOptions();
    // kbt.db no longer opens: keep it if it packs, but it never stands in the way.
    options.beforeReplace = [this] {
        // A file that does not open has no snapshot: its raw bytes are all there is to keep.
        if (QFileInfo(m_ctx.databasePath()).isFile() && !packSafetyCopy())
            (void)BackupArchive::pack(m_ctx.databasePath(), safetyCopyPath(m_ctx.clock().now()));
        return Outcome<>::success();
    };
    if (Outcome<> s = BackupArchive::unpack(archive, m_ctx.databasePath(), m_ctx.databaseKey(), options); !s)
        return s;
    // The restored file was checked to open with the key before it replaced kbt.db.
    const Outcome<> opened = m_ctx.openDatabase();
    logFailure(QStringLiteral("reopening after the restore"), opened);
    if (opened)
        recountRestored();
    return Outcome<>::success();
}

bool BackupService::compact() {
    if (m_ctx.databaseOnServer())
        return false; // the server's own work (VACUUM), not the program's
    m_ctx.closeDatabase();
    const QString compacted = m_ctx.filePath(QStringLiteral("kbt1.db"));
    // Without a compacted copy the swap below finds no kbt1.db and puts the old file back.
    logFailure(QStringLiteral("compaction's copy"), m_exporter(m_ctx.databasePath(), compacted, m_ctx.databaseKey()));
    const auto result = Compaction::swapIn(m_ctx.folder(), [this] {
        const Outcome<> opened = m_ctx.openDatabase();
        logFailure(QStringLiteral("compaction's reopening"), opened);
        return opened.ok();
    });
    return result == Compaction::SwapResult::Swapped;
}
