#pragma once

#include "common/Notice.h"
#include "common/WorkerJob.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class JobGate;
class QWidget;

// A long job on the database, run on a worker thread (WorkerJob) while the
// window's thread keeps its event loop: the windows repaint, a modal progress window
// (parent: the window that started the job) says what is going on and how
// far it is, and the gate refuses any other database job meanwhile.
//
// The job holds the gate from construction to destruction, so the dialogs
// around the work (file names, questions, the closing message) belong to it
// too. The work itself must not touch windows: whatever it has to say is
// returned and shown on the window's thread once it ended.
class BackgroundJob {
public:
    struct Texts {
        QString title;      // the progress window's caption
        QString label;      // what is going on
        QString objectName; // of the progress window
    };
    // How far the work is: done of total (a total of 0 or less: unknown, the
    // bar just shows that something runs). False once the operator cancelled;
    // the work should then stop soon.
    using Report = WorkerJob::Report;

    // Takes the gate; when another job holds it, says so (busyNotice) and
    // claimed() is false.
    BackgroundJob(JobGate& gate, QWidget* parent, Texts texts);
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    bool claimed() const { return m_claimed; }
    // Only work that can stop halfway without harm offers 取消.
    void setCancellable(bool cancellable) { m_cancellable = cancellable; }
    bool wasCancelled() const { return m_cancelled; }
    // How long the work may take before the progress window comes up (kQuietMs).
    void setQuietTime(std::chrono::milliseconds quiet) { m_quiet = quiet; }

    // Runs work(report) on a worker thread and returns its value once it
    // ended. Only after claimed().
    template <typename Work> auto run(Work&& work) {
        using Value = std::invoke_result_t<Work&, const Report&>;
        if constexpr (std::is_void_v<Value>) {
            runOnWorker([&work](const Report& report) { work(report); });
        } else {
            std::optional<Value> value;
            runOnWorker([&work, &value](const Report& report) { value.emplace(work(report)); });
            return std::move(*value);
        }
    }

    // Said when a job is started while another one runs.
    static Notice busyNotice();
    // A job that ends within this many milliseconds puts up no window; the
    // operator's input waits for it meanwhile.
    static constexpr int kQuietMs = 300;

private:
    void runOnWorker(const std::function<void(const Report&)>& work);

    JobGate& m_gate;
    QWidget* m_parent;
    Texts m_texts;
    bool m_claimed = false;
    bool m_cancellable = false;
    bool m_cancelled = false;
    std::chrono::milliseconds m_quiet{kQuietMs};
};
