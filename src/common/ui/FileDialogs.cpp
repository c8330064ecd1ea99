#include "common/ui/FileDialogs.h"

#include <QFileDialog>

namespace {

struct Script {
    bool scripted = false;
    QList<QString> names;
    QList<QString> folders;
};

Script& script() {
    static Script s;
    return s;
}

QString run(QWidget* parent, const QString& folder, QFileDialog::AcceptMode mode) {
    script().folders.append(folder);
    if (script().scripted)
        return script().names.isEmpty() ? QString() : script().names.takeFirst();
    QFileDialog dialog(parent, QString(), folder, QStringLiteral("备份文件 (*.bf)"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("bf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString FileDialogs::saveBackup(QWidget* parent, const QString& folder) {
    return run(parent, folder, QFileDialog::AcceptSave);
}

QString FileDialogs::openBackup(QWidget* parent, const QString& folder) {
    return run(parent, folder, QFileDialog::AcceptOpen);
}

void FileDialogs::setScripted(bool scripted) { script().scripted = scripted; }

void FileDialogs::queueNames(const QList<QString>& names) { script().names.append(names); }

QList<QString> FileDialogs::startFolders() { return script().folders; }

void FileDialogs::clear() {
    script().names.clear();
    script().folders.clear();
}
