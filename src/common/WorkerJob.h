#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

class QThread;

// The part of a long job that runs and waits, without windows: the work runs
// on a worker thread while the starting thread waits for it in an event loop,
// so timers and repaints go on. The starting thread lends the worker what only
// it may use (the database connection, see ThreadLending) until the work ended.
class WorkerJob {
public:
    // How far the work is: done of total (a total of 0 or less: unknown).
    // False once cancel() was asked; the work should then stop soon.
    using Report = std::function<bool(qint64 done, qint64 total)>;
    using Work = std::function<void(const Report&)>;

    explicit WorkerJob(Work work);
    // Waits for the work when it still runs.
    ~WorkerJob();
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    void start();
    // Waits in an event loop that takes no user input, at most quiet long.
    // True when the work ended meanwhile.
    bool waitQuietly(std::chrono::milliseconds quiet);
    // Waits in a full event loop (a window may take the operator's keys) until the work ended.
    void waitToEnd();

    bool ended() const;
    qint64 done() const;
    qint64 total() const;
    // Asks the work to stop; true the first time.
    bool cancel();
    bool cancelRequested() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    Work m_work;
    std::unique_ptr<QThread> m_worker;
    QThread* m_starter = nullptr;
};

// Which thread may use what one thread owns: its own, or the worker it lent
// its things to while it waits for a WorkerJob. Debug builds assert it where
// such a thing is used (the database connection).
namespace ThreadLending {
// True when the calling thread may use what owner owns.
bool mayUse(const QThread* owner);
} // namespace ThreadLending
