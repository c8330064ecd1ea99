/*
 * Keeps the shop's data readable by its owner only: new files lose group and other bits through
 * the umask, and chmod sets 0600 on files and 0700 on folders. Tightening the program folder goes
 * through lstat, so a link, or anything another user owns, is left as it is.
 */
#include "common/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFileMode = S_IRUSR | S_IWUSR;
constexpr mode_t kFolderMode = S_IRWXU;

bool changeMode(const QString& path, mode_t mode) {
    // chmod follows a link to what it points to.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Only a real file or folder of this user, seen without following a link.
void tighten(const QString& path, bool folder) {
    struct stat st {};
    // lstat does not follow a link, so a link reports itself: it is neither a folder nor a regular
    // file, and the check below skips it.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != ::geteuid())
        return;
    if (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
        changeMode(path, folder ? kFolderMode : kFileMode);
}

} // namespace

void PrivateFiles::restrictNewFiles() {
    ::umask(S_IRWXG | S_IRWXO);
}

bool PrivateFiles::restrictFile(const QString& path) {
    return changeMode(path, kFileMode);
}

bool PrivateFiles::restrictFolder(const QString& path) {
    return changeMode(path, kFolderMode);
}

bool PrivateFiles::makePrivateFolder(const QString& path) {
    return QDir().mkpath(path) && restrictFolder(path);
}

void PrivateFiles::tightenProgramFolder(const QString& folder) {
    const QDir dir(folder);
    // A folder without a shop is not ours to close (the installed program's own folder).
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("kbt.db"))))
        return;
    tighten(folder, true);
    for (const QString& name : {QStringLiteral("kbt.db"), QStringLiteral("配置.ini")})
        tighten(dir.filePath(name), false);
    const QString backups = dir.filePath(QStringLiteral("备份"));
    tighten(backups, true);
    // Hidden .bf archives are included; any that are links are skipped by tighten.
    for (const QString& name : QDir(backups).entryList({QStringLiteral("*.bf")}, QDir::Files | QDir::Hidden))
        tighten(QDir(backups).filePath(name), false);
}
