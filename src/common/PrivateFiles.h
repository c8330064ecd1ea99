#pragma once

#include <QString>

// The shop's files hold members' names, phones, papers and addresses, under a
// key that is often the documented default: only their owner may read them.
// Folders the program keeps are 0700, files it writes 0600.
namespace PrivateFiles {

// Every file and folder this process creates from now on leaves out group
// and others (umask 077); called once at start.
void restrictNewFiles();
// chmod 0600 / 0700 of what the path names (links followed). False when it
// could not be done (not ours, gone).
bool restrictFile(const QString& path);
bool restrictFolder(const QString& path);
// mkpath, then 0700 on the last folder.
bool makePrivateFolder(const QString& path);
// The program folder as found at start: the folder and 备份 become 0700, and
// the shop's own files in them (kbt.db, 配置.ini, the .bf archives) 0600.
// Only what this user owns and only real files and folders, never what a
// link points to: the folder of an older install keeps working.
void tightenProgramFolder(const QString& folder);

} // namespace PrivateFiles
