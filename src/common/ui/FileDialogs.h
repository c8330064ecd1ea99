#pragma once

#include <QList>
#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

// The backup, list export and receipt file dialogs. Tests pre-set the next names; an empty
// name stands for a cancelled dialog.
namespace FileDialogs {

// Filter "备份文件|*.bf", default extension "bf", starting in folder.
QString saveBackup(QWidget* parent, const QString& folder);
QString openBackup(QWidget* parent, const QString& folder);
// The old program's data to move in: its kbt.db, an .mdb or one of its .bf backups.
QString openOldData(QWidget* parent, const QString& folder);
// A spreadsheet saved as CSV, to read books or members from.
QString openCsv(QWidget* parent, const QString& folder);
// Filter "PDF文件|*.pdf", default extension "pdf": where a receipt is written.
QString saveReceipt(QWidget* parent, const QString& folder);

// Filter "PDF文件 (*.pdf)": where book labels or member cards are saved.
QString saveLabels(QWidget* parent, const QString& folder);

// Filter "CSV 文件 (*.csv)", default extension "csv": where a list is exported.
QString saveCsv(QWidget* parent, const QString& folder);

// The dialog those put up, built but not shown (for pictures and tests):
// Qt's own dialog, so that its texts follow the program's Chinese translation.
enum class Purpose { SaveBackup, OpenBackup, SaveCsv, SaveReceipt, OpenOldData, OpenCsv, SaveLabels };
std::unique_ptr<QFileDialog> build(QWidget* parent, const QString& folder, Purpose purpose);

void setScripted(bool scripted);
void queueNames(const QList<QString>& names);
// The folders the dialogs were started in, in order.
QList<QString> startFolders();
void clear();

} // namespace FileDialogs
