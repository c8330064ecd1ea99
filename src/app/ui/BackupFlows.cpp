#include "app/ui/BackupFlows.h"

#include "app/ShellMessages.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"

BackupFlows::BackupFlows(AppContext& ctx, QWidget* parent, std::function<void(int)> quit)
    : m_ctx(ctx), m_parent(parent), m_quit(std::move(quit)), m_service(ctx) {}

void BackupFlows::backup() {
    m_ctx.closeDatabase();
    // A cancelled dialog gives no name: packing fails and nothing is said.
    const QString archive = FileDialogs::saveBackup(m_parent, m_service.backupFolder());
    if (m_service.backup(archive))
        Messages::show(m_parent, ShellMessages::backupDone());
}

bool BackupFlows::restore() {
    m_ctx.closeDatabase();
    const QString archive = FileDialogs::openBackup(m_parent, m_service.backupFolder());
    if (!m_service.restore(archive))
        return false;
    Messages::show(m_parent, ShellMessages::restoreDone());
    return true;
}

void BackupFlows::autoBackup() {
    m_ctx.closeDatabase();
    // Every other outcome stays silent, as the automatic backup always was.
    if (m_service.autoBackup() == BackupService::AutoBackupResult::CheckFailed)
        Messages::show(m_parent, ShellMessages::autoBackupCheckFailed());
}

bool BackupFlows::restoreAtStart() {
    if (!Messages::ask(m_parent, ShellMessages::damagedDatabaseQuestion())) {
        m_quit(0);
        return false;
    }
    for (;;) {
        const QString archive = FileDialogs::openBackup(m_parent, m_service.backupFolder());
        if (m_service.restoreAtStart(archive)) {
            Messages::show(m_parent, ShellMessages::startupRestoreDone());
            return true;
        }
        if (!Messages::ask(m_parent, ShellMessages::badArchiveQuestion())) {
            m_quit(0);
            return false;
        }
    }
}

bool BackupFlows::compact() {
    if (m_service.compact()) {
        Messages::show(m_parent, ShellMessages::compactionDone());
        return true;
    }
    Messages::show(m_parent, ShellMessages::compactionFailed());
    m_quit(0);
    return false;
}
