#pragma once

#include "common/ui/BackgroundJob.h"
#include "store/BackupService.h"

#include <functional>
#include <memory>

class AppContext;
class QWidget;

// The backup commands as the operator meets them: the file dialog, the
// progress window while the work runs off the window's thread, the messages
// and, where the flow says so, the end of the program. Each holds the
// database job gate throughout.
class BackupFlows {
public:
    BackupFlows(AppContext& ctx, QWidget* parent, std::function<void(int)> quit);

    BackupService& service() { return m_service; }
    // How restores learn the free space; their progress goes to the progress
    // window (and to options.progress as well, when set).
    void setUnpackOptions(BackupArchive::UnpackOptions options) { m_unpackOptions = std::move(options); }

    // 数据备份: save dialog in 备份, pack, say so when it worked.
    void backup();
    // 还原数据: open dialog in 备份, unpack over kbt.db (after a safety copy
    // of it in 备份/恢复前-…bf). True when the
    // database was replaced, so what is shown must be read again.
    bool restore();
    // The database is closed at the end of the program; packs 自动备份.bf and
    // the dated copy when switched on, silently unless the new archive failed
    // its check.
    void autoBackup();
    // kbt.db would not open at start: offer restoring a backup until one works
    // or the operator declines. False when the program was ended.
    bool restoreAtStart();
    // 数据压缩: swap in a compacted copy. False when it failed and the program
    // was ended.
    bool compact();

private:
    // A job that replaces or copies the database file: the gate taken and the
    // database closed; null when another job runs (said).
    std::unique_ptr<BackgroundJob> closingJob(BackgroundJob::Texts texts);
    Outcome<> unpackingWith(const BackgroundJob::Report& report, const std::function<Outcome<>()>& restore);

    AppContext& m_ctx;
    QWidget* m_parent;
    std::function<void(int)> m_quit;
    BackupService m_service;
    BackupArchive::UnpackOptions m_unpackOptions;
};
