#pragma once

#include <QList>
#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

// The backup, list export and receipt file dialogs. Tests pre-set the next names; an empty
// name stands for a cancelled dialog.
namespace FileDialogs {

// What a dialog is for: its title, its filter and, when saving, the
// default extension.
enum class Purpose {
    SaveBackup,  // filter "备份文件|*.bf", default extension "bf"
    OpenBackup,  // the same filter
    SaveCsv,     // filter "CSV 文件 (*.csv)", default extension "csv": where a list is exported
    SaveReceipt, // filter "PDF文件|*.pdf", default extension "pdf": where a receipt is written
    OpenOldData, // the old program's data to move in: its kbt.db, an .mdb or one of its .bf backups
    OpenCsv,     // a spreadsheet saved as CSV, to read books or members from
    SaveLabels,  // filter "PDF文件 (*.pdf)": where book labels or member cards are saved
};

// The file chosen in the dialog for purpose, started in folder.
QString choose(QWidget* parent, const QString& folder, Purpose purpose);

// The dialog choose puts up, built but not shown (for pictures and tests):
// Qt's own dialog, so that its texts follow the program's Chinese translation.
std::unique_ptr<QFileDialog> build(QWidget* parent, const QString& folder, Purpose purpose);

void setScripted(bool scripted);
void queueNames(const QList<QString>& names);
// The folders the dialogs were started in, in order.
QList<QString> startFolders();
void clear();

} // namespace FileDialogs
