/*
 * Runs a shop file's check in a child process, and is that child's side too. checkShopFile starts
 * the checker with the depth and the file as arguments, writes the key on its standard input,
 * waits with no time limit, and turns a crash, exit code 3, another nonzero code or 0 into a
 * Verdict. runChecker reads those same arguments and one line of key, and answers with exit code 2
 * for bad usage, 3 for a file in use, 1 for a failed check (its reason on standard output) and 0
 * otherwise.
 */
#include "store/IsolatedCheck.h"

#include "common/Log.h"
#include "common/PrivateFiles.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

const QString kProgramName = QStringLiteral("bookshop-check");
// The exit code both sides share for a file locked by another program; checkShopFile maps it to
// inUse.
constexpr int kInUse = 3;

// Only Thorough gives "thorough"; runChecker reads any other word back as Quick.
QString depthArgument(BackupArchive::CheckDepth depth) {
    return depth == BackupArchive::CheckDepth::Thorough ? QStringLiteral("thorough") : QStringLiteral("quick");
}

} // namespace

QString IsolatedCheck::installedChecker() {
    return installedHelper(kProgramName);
}

QString IsolatedCheck::installedHelper(const QString& name) {
    const QDir here(QCoreApplication::applicationDirPath());
    // The folder beside the program is tried first; the canonical path has symlinks resolved.
    for (const QString& candidate : {here.filePath(name), here.filePath(QStringLiteral("../lib/bookshop/") + name)}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}

IsolatedCheck::Verdict IsolatedCheck::checkShopFile(const QString& checker, const QString& file, const QString& key,
                                                    BackupArchive::CheckDepth depth) {
    if (checker.isEmpty() || !QFileInfo(checker).isExecutable()) {
        Log::write(QStringLiteral("database check"), QStringLiteral("no checker program; checking in this process"));
        return {BackupArchive::checkShopFile(file, key, depth)};
    }
    QProcess child;
    child.setProgram(checker);
    child.setArguments({QStringLiteral("--depth"), depthArgument(depth), QStringLiteral("--"), file});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    if (!child.waitForStarted(-1))
        return {Outcome<>::failure(QStringLiteral("the checker does not start: %1").arg(child.errorString()))};
    // The newline ends the one line runChecker reads; closing the channel lets that read end even
    // without it.
    child.write(key.toUtf8());
    child.write("\n");
    child.closeWriteChannel();
    // A full check of a large shop takes as long as it takes; this runs off
    // the window's thread.
    child.waitForFinished(-1);
    // Read before the exit checks, since the in-use and failure verdicts carry it as their reason.
    const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    if (child.exitStatus() == QProcess::CrashExit)
        return {Outcome<>::failure(QStringLiteral("the file crashed its check (%1)").arg(child.errorString()))};
    if (child.exitCode() == kInUse)
        return {Outcome<>::failure(said), true};
    // Exit code 1 with nothing printed gives "the check failed (exit code 1)".
    if (child.exitCode() != 0)
        return {Outcome<>::failure(
            said.isEmpty() ? QStringLiteral("the check failed (exit code %1)").arg(child.exitCode()) : said)};
    return {Outcome<>::success()};
}

int IsolatedCheck::runChecker(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    PrivateFiles::restrictNewFiles();
    QStringList args = app.arguments();
    args.removeFirst();
    BackupArchive::CheckDepth depth = BackupArchive::CheckDepth::Quick;
    QString file;
    // "--" takes the next argument as the file and stops, so later ones are ignored: "--depth
    // thorough -- a.db" gives Thorough and a.db. Without "--" the file stays empty and the usage
    // exits 2.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--depth") && i + 1 < args.size()) {
            depth = args.at(++i) == QStringLiteral("thorough") ? BackupArchive::CheckDepth::Thorough
                                                               : BackupArchive::CheckDepth::Quick;
        } else if (args.at(i) == QStringLiteral("--") && i + 1 < args.size()) {
            file = args.at(++i);
            break;
        }
    }
    QTextStream out(stdout);
    if (file.isEmpty()) {
        QTextStream(stderr) << "usage: " << kProgramName
                            << " [--depth quick|thorough] -- <database file>  (key on stdin)\n";
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    const QString key = QString::fromStdString(line);
    // A lock outlasting the busy timeout is another program at work, not damage.
    Database db;
    const Outcome<> opened = db.open(file, key);
    // Only an InUse failure exits 3; any other open failure becomes exit 1 with "does not open".
    if (!opened && db.openFailure() == Database::OpenFailure::InUse) {
        out << opened.diagnostic() << "\n";
        return kInUse;
    }
    // Opened once: the key is derived once.
    const Outcome<> s = opened ? BackupArchive::checkOpenShopFile(db, key, depth)
                               : Outcome<>::failure(QStringLiteral("does not open: %1").arg(opened.diagnostic()));
    if (!s) {
        out << s.diagnostic() << "\n";
        return 1;
    }
    return 0;
}
