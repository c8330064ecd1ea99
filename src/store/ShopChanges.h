#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>

class Database;
class JobGate;
class QSocketNotifier;

// What the other counters wrote to a shop kept on a server: the server names
// the tables each of their committed transactions wrote (see
// SqlDialect::changesChannel) and this says so with changed(), on the
// thread that owns the connection, so that the windows can read what they
// show again. The connection is read only when its owner may use it (not
// while a worker has it, see ThreadLending), and changed() never comes while
// a database job runs. Bursts are folded: everything heard within kFoldMs of
// the first comes as one signal. The program's own writes are not told.
// On the file nothing is ever heard.
class ShopChanges : public QObject {
    Q_OBJECT
public:
    static constexpr int kFoldMs = 250;

    ShopChanges(Database& db, JobGate& jobs, QObject* parent = nullptr);
    ~ShopChanges() override;

    // The connection was opened: it listens from now on (a no-op on the file).
    // Called on whichever thread opened it.
    void connectionOpened();
    // The connection is about to close: its socket is no longer watched.
    void connectionClosing();

signals:
    // The tables (their names in the schema) other counters wrote.
    void changed(const QSet<QString>& tables);

private:
    // Takes what the connection has heard, reading the socket first when it
    // was readable, and watches the connection's socket.
    void look(bool readSocket);
    void watch(int socket);
    void unwatch();
    void emitFolded();

    Database& m_db;
    JobGate& m_jobs;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_fold;
    QTimer m_retry; // the connection was lent out: look again soon
    QSet<QString> m_pending;
    // A look asked for from another thread and not yet made.
    std::atomic<bool> m_lookAsked{false};
};
