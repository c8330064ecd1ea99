/*
 * Runs one piece of work on its own thread and lets the starting thread wait for it in a local
 * event loop. Progress and the cancel flag live in a shared State that the report callback and the
 * waits read. The starting thread lends the worker what it owns, from start() until waitToEnd() or
 * the destructor takes it back. start() comes first, and only once.
 */
#include "common/WorkerJob.h"

#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

QMutex g_lendingMutex;
// Holds at most one borrower per owner; inserting again replaces it.
QHash<const QThread*, const QThread*> g_lentTo; // owner -> borrower

void lend(const QThread* owner, const QThread* borrower) {
    const QMutexLocker lock(&g_lendingMutex);
    g_lentTo.insert(owner, borrower);
}

void takeBack(const QThread* owner) {
    const QMutexLocker lock(&g_lendingMutex);
    g_lentTo.remove(owner);
}

} // namespace

bool ThreadLending::mayUse(const QThread* owner) {
    const QThread* current = QThread::currentThread();
    const QMutexLocker lock(&g_lendingMutex);
    const auto lent = g_lentTo.constFind(owner);
    if (lent != g_lentTo.constEnd())
        return current == *lent;
    return current == owner;
}

// What the worker and the starting thread share while the work runs.
struct WorkerJob::State {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false}; // set before the thread's finished signal goes out
};

WorkerJob::WorkerJob(Work work) : m_state(std::make_shared<State>()), m_work(std::move(work)) {}

WorkerJob::~WorkerJob() {
    if (m_worker) {
        m_worker->wait();
        // Runs only after start(); wait() makes sure the thread has returned before the loan ends.
        takeBack(m_starter);
    }
}

void WorkerJob::start() {
    Q_ASSERT(!m_worker);
    // Captures the shared state rather than this. It stores total before done, and returns false
    // once cancel() was called.
    const Report report = [state = m_state](qint64 done, qint64 total) {
        state->total = total;
        state->done = done;
        return !state->cancelled.load();
    };
    m_starter = QThread::currentThread();
    // Captures this, so the job must outlive the thread; the destructor waits for it.
    m_worker.reset(QThread::create([this, report] {
        m_work(report);
        m_state->ended = true;
    }));
    m_worker->setObjectName(QStringLiteral("数据作业"));
    // The connection is the worker's only while this thread waits for it.
    lend(m_starter, m_worker.get());
    m_worker->start();
}

// Leaves the loan open even when it returns true; only waitToEnd() and the destructor take it
// back.
bool WorkerJob::waitQuietly(std::chrono::milliseconds quiet) {
    if (m_state->ended)
        return true;
    QEventLoop loop;
    QObject::connect(m_worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(quiet);
    // Checked again after connecting, because a finished signal sent earlier would go unheard and
    // the loop would wait for the timer.
    if (!m_state->ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_state->ended;
}

void WorkerJob::waitToEnd() {
    if (!m_state->ended) {
        QEventLoop loop;
        QObject::connect(m_worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        // Also looks now and then: a finished signal sent before the connection is not heard.
        QTimer look;
        look.setInterval(100);
        QObject::connect(&look, &QTimer::timeout, &loop, [this, &loop] {
            if (m_state->ended)
                loop.quit();
        });
        look.start();
        if (!m_state->ended)
            loop.exec();
    }
    // ended is set just before the thread returns, so wait() still joins it.
    m_worker->wait();
    takeBack(m_starter);
}

bool WorkerJob::ended() const {
    return m_state->ended;
}
qint64 WorkerJob::done() const {
    return m_state->done;
}
qint64 WorkerJob::total() const {
    return m_state->total;
}
bool WorkerJob::cancel() {
    // exchange returns the earlier flag, so only the first call gives true.
    return !m_state->cancelled.exchange(true);
}
bool WorkerJob::cancelRequested() const {
    return m_state->cancelled;
}
