/*
 * Runs a throwaway PostgreSQL cluster for the bench and tears it down again. start() picks the
 * highest-numbered installed version under /usr/lib/postgresql that has an executable initdb, then
 * makes a folder in /tmp named after this process. When running as root, it hands that folder to
 * postgres (or nobody). It then runs initdb and pg_ctl start through asOwner, which runs each
 * program as that owner and logs its output into the folder. The destructor stops the server only
 * if start() got it running, and removes the folder unless keep() was called.
 */
#include "PrivateServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace {

// The newest installed server's programs.
QString serverPrograms() {
    const QString root = QStringLiteral("/usr/lib/postgresql");
    QString found;
    int newest = -1;
    for (const QString& version : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = QStringLiteral("%1/%2/bin").arg(root, version);
        // Version folders are compared as integers, so "16" wins over "9". A folder name that is
        // not a number reads as 0, which can still be chosen if nothing higher has an initdb.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() && version.toInt() > newest) {
            newest = version.toInt();
            found = bin;
        }
    }
    return found;
}

} // namespace

PrivateServer::~PrivateServer() {
    // When start() never made a folder, or keep() was called, the cluster and its files are left
    // as they are.
    if (m_keep || m_folder.isEmpty())
        return;
    // Fast shutdown, waiting until the server has stopped. A failure is not acted on, because the
    // folder is removed next either way.
    if (m_running)
        asOwner(m_bin + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("fast"),
                 QStringLiteral("-w"), QStringLiteral("stop")},
                QStringLiteral("stop.log"));
    QDir(m_folder).removeRecursively();
}

// Standard output and errors are merged into `logName` inside the folder. As root, the program
// runs as m_owner through runuser. Any of these returns false: no start within 10 s, still running
// after 120 s, a crash, or a non-zero exit. The reason is stored in m_error as the program's file
// name plus the log's contents, or Qt's error text if the log cannot be read.
bool PrivateServer::asOwner(const QString& program, const QStringList& args, const QString& logName) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardOutputFile(m_folder + QLatin1Char('/') + logName);
    if (m_owner.isEmpty())
        child.start(program, args);
    else
        child.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), m_owner, QStringLiteral("--"), program} + args);
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        QFile log(m_folder + QLatin1Char('/') + logName);
        m_error = QStringLiteral("%1 failed: %2")
                      .arg(QFileInfo(program).fileName(),
                           log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : child.errorString());
        return false;
    }
    return true;
}

bool PrivateServer::start() {
    m_bin = serverPrograms();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server programs (initdb) under /usr/lib/postgresql");
        return false;
    }
    // In /tmp: the socket's path must stay short, and the postgres user must reach it.
    m_folder = QStringLiteral("/tmp/counters-pg-%1").arg(QCoreApplication::applicationPid());
    QDir(m_folder).removeRecursively();
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("cannot make %1").arg(m_folder);
        return false;
    }
    // As root, the folder goes to the postgres account when one exists, otherwise to nobody;
    // initdb and pg_ctl then run as that owner.
    if (::geteuid() == 0) {
        m_owner = ::getpwnam("postgres") != nullptr ? QStringLiteral("postgres") : QStringLiteral("nobody");
        if (QProcess::execute(QStringLiteral("chown"), {m_owner, m_folder}) != 0) {
            m_error = QStringLiteral("cannot give %1 to %2").arg(m_folder, m_owner);
            return false;
        }
    }
    // The owner gets full rights, while group and others may only pass through. That lets the
    // bench reach the socket by its path without being able to list the folder.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const QString data = m_folder + QStringLiteral("/data");
    // Creates the cluster with user() as its superuser, trusted without a password, and with UTF8
    // encoding and the C.UTF-8 locale.
    if (!asOwner(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--auth=trust"),
                  QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8")},
                 QStringLiteral("initdb.log")))
        return false;
    // An empty listen_addresses turns TCP off, and -k puts the Unix socket in the folder.
    // m_running is true only if pg_ctl reports the server started within 60 seconds, and the
    // destructor relies on it to decide whether to stop the server.
    m_running = asOwner(m_bin + QStringLiteral("/pg_ctl"),
                        {QStringLiteral("-D"), data, QStringLiteral("-l"), m_folder + QStringLiteral("/server.log"),
                         QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                         QStringLiteral("-c listen_addresses='' -k %1").arg(m_folder), QStringLiteral("start")},
                        QStringLiteral("pg_ctl.log"));
    return m_running;
}
