#include "common/ui/BackgroundJob.h"

#include "common/JobGate.h"
#include "common/ui/Messages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The progress window. It stays up until the work has really ended: Escape
// and the window's close button cancel when the job may be cancelled and do
// nothing otherwise.
class JobProgressDialog : public QProgressDialog {
public:
    static constexpr int kWidth = 320;

    JobProgressDialog(QWidget* parent, bool cancellable) : QProgressDialog(parent) {
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, 0);
        m_bar->setTextVisible(false);
        setBar(m_bar);
        setAutoClose(false);
        setAutoReset(false);
        // QProgressDialog shows itself after a while on its own; the job decides.
        setMinimumDuration(std::numeric_limits<int>::max());
        // Its own cancel() would hide the window while the work still runs.
        // (QProgressDialog connects them with the string form.)
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        if (cancellable) {
            auto* button = new QPushButton(QStringLiteral("取消"), this);
            button->setObjectName(QStringLiteral("取消按钮"));
            setCancelButton(button);
            m_cancelButton = button;
            // Escape goes through reject() like the close button, not through
            // QProgressDialog's own shortcut, which would hide the window.
            for (QShortcut* shortcut : findChildren<QShortcut*>())
                shortcut->setEnabled(false);
        } else {
            setCancelButton(nullptr);
        }
        m_cancellable = cancellable;
        setMinimumWidth(kWidth);
    }

    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    void reject() override {
        if (m_cancellable)
            emit canceled();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QProgressDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        reject();
    }

private:
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    bool m_cancellable = false;
};

void showProgress(QProgressBar* bar, qint64 done, qint64 total) {
    bar->setTextVisible(total > 0);
    if (total <= 0) {
        bar->setRange(0, 0);
        return;
    }
    // The bar counts in int; stay safe with larger totals.
    const qint64 scale = total / std::numeric_limits<int>::max() + 1;
    bar->setRange(0, static_cast<int>(total / scale));
    bar->setValue(static_cast<int>(std::clamp<qint64>(done, 0, total) / scale));
}

} // namespace

BackgroundJob::BackgroundJob(JobGate& gate, QWidget* parent, Texts texts)
    : m_gate(gate), m_parent(parent), m_texts(std::move(texts)) {
    m_claimed = m_gate.tryEnter();
    if (!m_claimed)
        Messages::show(m_parent, busyNotice());
}

BackgroundJob::~BackgroundJob() {
    if (m_claimed)
        m_gate.leave();
}

Notice BackgroundJob::busyNotice() {
    return info(QStringLiteral("提示信息"), QStringLiteral("另一项数据操作正在进行，请等它完成后再试。"));
}

void BackgroundJob::runOnWorker(const std::function<void(const Report&)>& work) {
    Q_ASSERT(m_claimed);
    WorkerJob job(work);
    job.start();
    if (job.waitQuietly(m_quiet))
        return;

    JobProgressDialog dialog(m_parent, m_cancellable);
    dialog.setObjectName(m_texts.objectName);
    dialog.setWindowTitle(m_texts.title);
    dialog.setLabelText(m_texts.label);
    dialog.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [this, &job, &dialog] {
        if (!job.cancel())
            return;
        m_cancelled = true;
        dialog.setLabelText(QStringLiteral("正在取消……"));
        if (dialog.cancelButton())
            dialog.cancelButton()->setEnabled(false);
    });
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &dialog,
                     [&dialog, &job] { showProgress(dialog.progressBar(), job.done(), job.total()); });
    showProgress(dialog.progressBar(), job.done(), job.total());
    dialog.show();
    poll.start();
    job.waitToEnd();
}
