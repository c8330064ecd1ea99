/*
 * Runs the backup commands from the window. Each command takes the database job gate through a
 * BackgroundJob, asks for an archive with a file dialog where it needs one, runs the BackupService
 * call inside the job and shows or logs the outcome. Backup, restore and the automatic backup also
 * close the database first, through closingJob. The two restores send the service's unpack
 * progress to the job's progress window by swapping the service's unpack options for the length of
 * the call. When restoreAtStart or compact decides the program must end, it calls the quit
 * callback with 0 and returns false.
 */
#include "app/ui/BackupFlows.h"

#include "app/ShellMessages.h"
#include "common/Log.h"
#include "common/ui/BackgroundJob.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"

BackupFlows::BackupFlows(AppContext& ctx, QWidget* parent, std::function<void(int)> quit)
    : m_ctx(ctx), m_parent(parent), m_quit(std::move(quit)), m_service(ctx) {}

namespace {

// A restore from the menu and the one offered at start look the same.
BackgroundJob::Texts restoreTexts() {
    return {QStringLiteral("还原数据"), QStringLiteral("正在还原数据，请稍候……"), QStringLiteral("还原进度")};
}

} // namespace

// Builds options whose progress callback feeds the job's report first and then the caller's own
// callback, if any. It runs restore with them and then puts m_unpackOptions back. The lambda holds
// report by reference, so the swapped options must not stay in the service once this call returns.
Outcome<> BackupFlows::unpackingWith(const BackgroundJob::Report& report, const std::function<Outcome<>()>& restore) {
    BackupArchive::UnpackOptions options = m_unpackOptions;
    const auto outer = options.progress;
    options.progress = [&report, outer](qint64 done, qint64 total) {
        report(done, total);
        if (outer)
            outer(done, total);
    };
    m_service.setUnpackOptions(options);
    Outcome<> s = restore();
    m_service.setUnpackOptions(m_unpackOptions);
    return s;
}

// The gate is claimed before anything is closed: when it cannot be taken, null comes back and the
// database is left open.
std::unique_ptr<BackgroundJob> BackupFlows::closingJob(BackgroundJob::Texts texts) {
    auto job = std::make_unique<BackgroundJob>(m_ctx.jobs(), m_parent, std::move(texts));
    if (!job->claimed())
        return nullptr;
    m_ctx.closeDatabase();
    return job;
}

void BackupFlows::backup() {
    const std::unique_ptr<BackgroundJob> job =
        closingJob({QStringLiteral("数据备份"), QStringLiteral("正在备份数据，请稍候……"), QStringLiteral("备份进度")});
    if (!job)
        return;
    // A cancelled dialog gives no name: packing fails and nothing is said.
    // A file that was chosen and not written is said, so that nobody counts
    // on a backup that does not exist.
    const QString archive = FileDialogs::choose(m_parent, m_service.backupFolder(), FileDialogs::Purpose::SaveBackup);
    const Outcome<> written = job->run([&](const BackgroundJob::Report&) { return m_service.backup(archive); });
    if (written)
        Messages::show(m_parent, ShellMessages::backupDone());
    else if (!archive.isEmpty())
        Messages::report(m_parent, ShellMessages::backupFailed(), written.diagnostic());
}

bool BackupFlows::restore() {
    // Unlike backup, the job's report is passed on, so the unpacking progress reaches the progress
    // window.
    const std::unique_ptr<BackgroundJob> job = closingJob(restoreTexts());
    if (!job)
        return false;
    const QString archive = FileDialogs::choose(m_parent, m_service.backupFolder(), FileDialogs::Purpose::OpenBackup);
    const Outcome<> restored = job->run([&](const BackgroundJob::Report& report) {
        return unpackingWith(report, [&] { return m_service.restore(archive); });
    });
    if (!restored) {
        if (!archive.isEmpty())
            Messages::report(m_parent, ShellMessages::restoreFailed(), restored.diagnostic());
        // A cancelled dialog leaves archive empty: the restore fails and nothing is said.
        return false;
    }
    Messages::show(m_parent, ShellMessages::restoreDone());
    return true;
}

void BackupFlows::autoBackup() {
    // The window is closing; it still shows that the program is busy.
    const std::unique_ptr<BackgroundJob> job = closingJob(
        {QStringLiteral("自动备份"), QStringLiteral("正在自动备份数据，请稍候……"), QStringLiteral("自动备份进度")});
    if (!job)
        return;
    // Every other outcome stays silent, as the automatic backup always was.
    if (job->run([&](const BackgroundJob::Report&) { return m_service.autoBackup(); }) ==
        BackupService::AutoBackupResult::CheckFailed)
        Messages::show(m_parent, ShellMessages::autoBackupCheckFailed());
}

// Does not go through closingJob, so no closeDatabase call is made here. The one job is held
// across every attempt of the loop below.
bool BackupFlows::restoreAtStart() {
    BackgroundJob job(m_ctx.jobs(), m_parent, restoreTexts());
    if (!job.claimed())
        return false;
    // Declining the first question ends the program before any file dialog opens.
    if (!Messages::ask(m_parent, ShellMessages::damagedDatabaseQuestion())) {
        m_quit(0);
        return false;
    }
    // Each pass asks for an archive. A failure, including a cancelled dialog, leads to the
    // question whether to try another archive, and only declining it leaves the loop.
    for (;;) {
        const QString archive =
            FileDialogs::choose(m_parent, m_service.backupFolder(), FileDialogs::Purpose::OpenBackup);
        const Outcome<> restored = job.run([&](const BackgroundJob::Report& report) {
            return unpackingWith(report, [&] { return m_service.restoreAtStart(archive); });
        });
        if (restored) {
            Messages::show(m_parent, ShellMessages::startupRestoreDone());
            return true;
        }
        if (!archive.isEmpty())
            Log::write(QStringLiteral("restore at start"), restored.diagnostic());
        if (!Messages::ask(m_parent, ShellMessages::badArchiveQuestion())) {
            m_quit(0);
            return false;
        }
    }
}

bool BackupFlows::compact() {
    // Refused before the gate is taken, so no job is started for a database on a server.
    if (m_ctx.databaseOnServer()) {
        Messages::show(m_parent, ShellMessages::compactionIsTheServers());
        return false;
    }
    BackgroundJob job(
        m_ctx.jobs(), m_parent,
        {QStringLiteral("数据压缩"), QStringLiteral("正在压缩数据库，请稍候……"), QStringLiteral("压缩进度")});
    if (!job.claimed())
        return false;
    if (job.run([&](const BackgroundJob::Report&) { return m_service.compact(); })) {
        Messages::show(m_parent, ShellMessages::compactionDone());
        return true;
    }
    Messages::show(m_parent, ShellMessages::compactionFailed());
    // A failed compaction is shown and then ends the program.
    m_quit(0);
    return false;
}
