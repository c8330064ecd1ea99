/*
 * Drives the import commands. Old data goes through convertAndInstall: a cancellable job converts
 * the old file into kbt.db.import by a separate reader process, the preview dialog shows the
 * figures, and only after it is accepted a second job closes the database, installs the result and
 * opens the database again. Spreadsheets are read and parsed here, then handed to
 * SpreadsheetImportWindow; the problem rows it left out are written to a CSV report in the backup
 * folder. Every import reached through chooseFile starts with the check of the operator's import
 * right.
 */
#include "app/ui/ImportFlows.h"

#include "app/ImportMessages.h"
#include "app/ShellMessages.h"
#include "app/ui/ImportPreviewWindow.h"
#include "app/ui/SpreadsheetImportWindow.h"
#include "common/Log.h"
#include "common/ui/BackgroundJob.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "store/AppContext.h"
#include "store/OldShopImport.h"
#include "store/OldShopReader.h"
#include "store/OperatorAccounts.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

ImportFlows::ImportFlows(AppContext& ctx, QWidget* parent, std::function<void(int)> quit)
    : m_ctx(ctx), m_parent(parent), m_quit(std::move(quit)) {}

ImportFlows::Ending ImportFlows::convertAndInstall(const QString& oldFile) {
    const QString newFile = m_ctx.filePath(QStringLiteral("kbt.db.import"));
    OldShopImport::Result result;
    Outcome<> converted = Outcome<>::failure(QStringLiteral("另一项数据库工作正在进行。"));
    {
        BackgroundJob job(
            m_ctx.jobs(), m_parent,
            {QStringLiteral("导入旧数据"), QStringLiteral("正在读取旧数据，请稍候……"), QStringLiteral("导入进度")});
        // A gate already held ends the flow as Failed without a message from here.
        if (!job.claimed())
            return Ending::Failed;
        // Nothing is in place before the preview: stopping halfway costs nothing.
        job.setCancellable(true);
        converted = job.run([&](const BackgroundJob::Report& report) {
            // Removed at the start of each conversion, so a file left by an interrupted run is
            // never taken for new output.
            QFile::remove(newFile); // what an interrupted import left
            OldShopImport::Options options;
            options.progress = [&report](qint64 done, qint64 total) { return report(done, total); };
            // The old file is read by a process of its own: a file that crashes
            // or stalls the Access reader is refused, and the program goes on.
            OldShopReader::Programs programs;
            programs.reader = m_ctx.oldReaderProgram();
            programs.checker = m_ctx.checkerProgram();
            return OldShopReader::convert(programs, oldFile, newFile, m_ctx.databaseKey(), &result, options);
        });
        // A cancelled conversion counts as Declined before its outcome is looked at, so no failure
        // is shown for it.
        if (job.wasCancelled())
            return Ending::Declined;
    }
    if (!converted) {
        Log::write(QStringLiteral("import"), converted.diagnostic());
        Messages::show(m_parent, ImportMessages::failed(converted.diagnostic()));
        return Ending::Failed;
    }
    ImportPreviewWindow preview(result, m_parent);
    // Closing the preview without 导入 throws the converted result away and leaves the shop
    // untouched.
    if (preview.exec() != QDialog::Accepted) {
        OldShopImport::discard(result);
        return Ending::Declined;
    }
    OldShopImport::Installed installed;
    // Stays this failure when the second job cannot claim the gate, and is then reported like any
    // other failure.
    Outcome<> placed = Outcome<>::failure(QStringLiteral("另一项数据库工作正在进行。"));
    {
        BackgroundJob job(
            m_ctx.jobs(), m_parent,
            {QStringLiteral("导入旧数据"), QStringLiteral("正在放入新数据库，请稍候……"), QStringLiteral("导入进度")});
        if (job.claimed()) {
            // The shop's database is closed only once the gate is held.
            m_ctx.closeDatabase();
            placed = job.run([&](const BackgroundJob::Report&) {
                Outcome<> s = OldShopImport::install(m_ctx.folder(), result, m_ctx.clock().now(), &installed);
                if (!s)
                    OldShopImport::discard(result);
                // The shop's file, new or as it was, is open again either way.
                const Outcome<> opened = m_ctx.openDatabase(AppContext::OpenCheck::Quick);
                // A reopen failure turns a successful install into a failure. After a failed
                // install, that install's own diagnostic is kept even when reopening also failed.
                if (s && !opened)
                    s = Outcome<>::failure(QStringLiteral("新数据库打不开：%1").arg(opened.diagnostic()));
                return s;
            });
        }
    }
    if (!placed) {
        Log::write(QStringLiteral("import"), placed.diagnostic());
        Messages::show(m_parent, ImportMessages::failed(placed.diagnostic()));
        return Ending::Failed;
    }
    Messages::show(m_parent, ImportMessages::done(installed.safetyCopy, installed.report));
    return Ending::Replaced;
}

QString ImportFlows::chooseFile(FileDialogs::Purpose purpose) {
    if (!OperatorAccounts::mayImport(m_ctx.operatorName())) {
        Messages::show(m_parent, ShellMessages::noRights());
        return {};
    }
    return FileDialogs::choose(m_parent, m_ctx.folder(), purpose);
}

bool ImportFlows::importOldData() {
    const QString oldFile = chooseFile(FileDialogs::Purpose::OpenOldData);
    if (oldFile.isEmpty())
        return false;
    return convertAndInstall(oldFile) == Ending::Replaced;
}

// Declining, a failed conversion and a declined preview all end the same way: the kept-file
// message, then the end of the program.
bool ImportFlows::convertAtStart() {
    if (Messages::ask(m_parent, ImportMessages::oldDatabaseQuestion()) &&
        convertAndInstall(m_ctx.databasePath()) == Ending::Replaced)
        return true;
    Messages::show(m_parent, ImportMessages::oldDatabaseKept());
    m_quit(0);
    return false;
}

bool ImportFlows::importSpreadsheet(bool books) {
    const QString path = chooseFile(FileDialogs::Purpose::OpenCsv);
    if (path.isEmpty())
        return false;
    // A spreadsheet of a shop's books is a few megabytes; anything far larger is no such file.
    constexpr qint64 kLargest = qint64(64) * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargest) {
        Messages::show(m_parent, ImportMessages::spreadsheetUnreadable());
        return false;
    }
    const CsvText::Table table = CsvText::parse(file.readAll());
    // Fewer than two rows means no data row beneath the header.
    if (table.rows.size() < 2) {
        Messages::show(m_parent, ImportMessages::spreadsheetUnreadable());
        return false;
    }
    SpreadsheetImportWindow window(m_ctx, books ? SpreadsheetImport::Kind::Books : SpreadsheetImport::Kind::Members,
                                   table, m_parent);
    if (window.exec() != QDialog::Accepted)
        return false;
    QString report;
    if (!window.skippedProblems().isEmpty()) {
        QDir().mkpath(m_ctx.backupFolder());
        // Named after the clock's current time as yyyyMMdd-HHmmss, so each import writes a report
        // of its own.
        report = QDir(m_ctx.backupFolder())
                     .filePath(QStringLiteral("表格导入报告-%1.csv")
                                   .arg(m_ctx.clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        QSaveFile out(report);
        // QSaveFile replaces the target only on commit. A failure at any step clears report, so
        // the message then names no report file.
        if (!out.open(QIODevice::WriteOnly) || out.write(SpreadsheetImport::reportCsv(window.skippedProblems())) < 0 ||
            !out.commit())
            report.clear();
    }
    const SpreadsheetImport::Stored stored = window.stored();
    Messages::show(m_parent,
                   ImportMessages::spreadsheetDone(stored.rows, stored.records, stored.skipped, books, report));
    // True only when at least one row was stored; an accepted window that stored nothing still
    // returns false.
    return stored.rows > 0;
}
