/*
 * Puts up Qt's own file dialog, whose title, filter, mode and default suffix all follow from a
 * Purpose. A process-wide script lets tests answer in its place: in scripted mode, choose() takes
 * queued names instead of showing a dialog. Every call records its start folder either way, until
 * clear().
 */
#include "common/ui/FileDialogs.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace {

constexpr int kWidth = 840;
constexpr int kHeight = 460;
// Name, size, type and date of the detail view.
constexpr int kColumnWidths[] = {300, 90, 170, 170};

// Test state: names answers the next scripted dialogs in turn, and folders records each start
// folder.
struct Script {
    bool scripted = false;
    QList<QString> names;
    QList<QString> folders;
};

Script& script() {
    static Script s;
    return s;
}

} // namespace

QString FileDialogs::choose(QWidget* parent, const QString& folder, Purpose purpose) {
    script().folders.append(folder);
    // When the queue is empty, the result is an empty name, the same as a cancelled dialog.
    if (script().scripted)
        return script().names.isEmpty() ? QString() : script().names.takeFirst();
    const auto dialog = build(parent, folder, purpose);
    // A rejected dialog, or one with no selection, gives an empty name.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

std::unique_ptr<QFileDialog> FileDialogs::build(QWidget* parent, const QString& folder, Purpose purpose) {
    const bool csv = purpose == Purpose::SaveCsv;
    const bool labels = purpose == Purpose::SaveLabels;
    // Labels count as a receipt too, so they share the PDF filter and the "pdf" suffix.
    const bool receipt = purpose == Purpose::SaveReceipt || labels;
    const bool oldData = purpose == Purpose::OpenOldData;
    const bool sheet = purpose == Purpose::OpenCsv;
    // Only OpenBackup, OpenOldData and OpenCsv open a file; the four other purposes save.
    const bool save = purpose != Purpose::OpenBackup && !oldData && !sheet;
    // Order matters: labels is tested before receipt, because receipt is also true for labels.
    // OpenBackup matches nothing and is not a save, so it falls through to 还原数据.
    const QString title = sheet     ? QStringLiteral("导入表格")
                          : oldData ? QStringLiteral("导入旧数据")
                          : csv     ? QStringLiteral("导出列表")
                          : labels  ? QStringLiteral("保存标签")
                          : receipt ? QStringLiteral("保存小票")
                          : save    ? QStringLiteral("数据备份")
                                    : QStringLiteral("还原数据");
    // Both backup purposes fall through to the .bf filter.
    const QString filter = sheet     ? QStringLiteral("表格文件 (*.csv *.txt);;所有文件 (*)")
                           : oldData ? QStringLiteral("旧版数据 (*.db *.mdb *.bf);;所有文件 (*)")
                           : csv     ? QStringLiteral("CSV 文件 (*.csv)")
                           : receipt ? QStringLiteral("PDF文件 (*.pdf)")
                                     : QStringLiteral("备份文件 (*.bf)");
    auto dialog = std::make_unique<QFileDialog>(parent, title, folder, filter);
    // A desktop's own dialog would ignore the translation loaded at start.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only a file that exists; saving also accepts a new name.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog->setDefaultSuffix(csv ? QStringLiteral("csv") : receipt ? QStringLiteral("pdf") : QStringLiteral("bf"));
    dialog->setViewMode(QFileDialog::Detail);
    // Wide enough for the name, size, type and date columns to read whole.
    dialog->resize(kWidth, kHeight);
    // When the dialog has no tree view of that name, the columns keep their default widths.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column = 0; column < 4; ++column)
            details->header()->resizeSection(column, kColumnWidths[column]);
    }
    return dialog;
}

void FileDialogs::setScripted(bool scripted) {
    script().scripted = scripted;
}

void FileDialogs::queueNames(const QList<QString>& names) {
    script().names.append(names);
}

QList<QString> FileDialogs::startFolders() {
    return script().folders;
}

void FileDialogs::clear() {
    script().names.clear();
    script().folders.clear();
}
