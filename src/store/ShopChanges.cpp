#include "store/ShopChanges.h"

#include "common/JobGate.h"
#include "common/Log.h"
#include "store/Database.h"
#include "store/SqlDialect.h"

#include <QSocketNotifier>
#include <QThread>

ShopChanges::ShopChanges(Database& db, JobGate& jobs, QObject* parent) : QObject(parent), m_db(db), m_jobs(jobs) {
    m_fold.setSingleShot(true);
    m_fold.setInterval(kFoldMs);
    connect(&m_fold, &QTimer::timeout, this, &ShopChanges::emitFolded);
    m_retry.setSingleShot(true);
    m_retry.setInterval(100);
    connect(&m_retry, &QTimer::timeout, this, [this] { look(false); });
    // A job may close, reopen or lend the connection: its socket is left
    // alone meanwhile, and looked at again when the job ended.
    connect(&m_jobs, &JobGate::busyChanged, this, [this](bool busy) {
        if (busy)
            unwatch();
        else
            look(false);
    });
    // From whatever thread runs a statement: only a request for a look on
    // this one, once until it was made. (The hook goes before this object
    // does; a request still queued then goes with it.)
    m_db.setNotificationsWaiting([this] {
        if (m_lookAsked.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this, [this] { look(false); }, Qt::QueuedConnection);
    });
}

ShopChanges::~ShopChanges() {
    m_db.setNotificationsWaiting({});
}

void ShopChanges::connectionOpened() {
    const Outcome<> listening = m_db.listen(SqlDialect::changesChannel());
    if (!listening)
        Log::write(QStringLiteral("shop changes"), QStringLiteral("cannot listen: ") + listening.diagnostic());
}

void ShopChanges::connectionClosing() {
    if (thread() == QThread::currentThread())
        unwatch();
}

void ShopChanges::look(bool readSocket) {
    m_lookAsked.store(false);
    if (m_jobs.isBusy())
        return; // the job's end looks again
    if (!m_db.usableHere()) {
        // Lent to a worker outside any job: not touched until it is back.
        unwatch();
        m_retry.start();
        return;
    }
    bool lost = false;
    const QSet<QString> heard = m_db.takeNotifications(readSocket, &lost);
    if (lost) {
        // A connection gone says nothing more; the next open listens again.
        Log::write(QStringLiteral("shop changes"), QStringLiteral("the connection to the server was lost"));
        unwatch();
    } else {
        watch(m_db.listenSocket());
    }
    if (heard.isEmpty())
        return;
    m_pending.unite(heard);
    if (!m_fold.isActive())
        m_fold.start();
}

void ShopChanges::watch(int socket) {
    if (m_notifier && m_notifier->socket() == socket && m_notifier->isEnabled())
        return;
    unwatch();
    if (socket < 0)
        return;
    m_notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { look(true); });
}

void ShopChanges::unwatch() {
    if (!m_notifier)
        return;
    // Perhaps from its own signal: it goes once that has returned.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
}

void ShopChanges::emitFolded() {
    if (m_pending.isEmpty())
        return;
    if (m_jobs.isBusy() || !m_db.usableHere()) {
        // Whoever reads again must be able to: told once the job has ended.
        m_fold.start();
        return;
    }
    emit changed(std::exchange(m_pending, {}));
}
