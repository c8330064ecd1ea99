#pragma once

#include <QString>

// A PostgreSQL server of the bench's own: a fresh cluster in a temporary
// folder, listening only on a Unix socket in that folder (no TCP), its
// superuser trusted over the socket. PostgreSQL refuses to run as root: as
// root the cluster belongs to the postgres user (or nobody). The server's
// other settings are the installed version's defaults, as a shop's would be.
class PrivateServer {
public:
    PrivateServer() = default;
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;
    // Stops the server and removes its folder, unless kept.
    ~PrivateServer();

    // False, with the reason in error(), when no server programs are installed
    // or the cluster does not start.
    bool start();
    void keep() { m_keep = true; }

    QString socketFolder() const { return m_folder; }
    static QString user() { return QStringLiteral("bench"); }
    QString error() const { return m_error; }

private:
    bool asOwner(const QString& program, const QStringList& args, const QString& logName);

    QString m_bin;
    QString m_folder;
    QString m_owner; // the cluster's owner when run as root
    QString m_error;
    bool m_running = false;
    bool m_keep = false;
};
