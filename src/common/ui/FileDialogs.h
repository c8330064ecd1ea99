#pragma once

#include <QList>
#include <QString>

class QWidget;

// The backup file dialog. Tests pre-set the next names; an empty name stands
// for a cancelled dialog.
namespace FileDialogs {

// Filter "备份文件|*.bf", default extension "bf", starting in folder.
QString saveBackup(QWidget* parent, const QString& folder);
QString openBackup(QWidget* parent, const QString& folder);

void setScripted(bool scripted);
void queueNames(const QList<QString>& names);
// The folders the dialogs were started in, in order.
QList<QString> startFolders();
void clear();

} // namespace FileDialogs
