#include "reports/ui/LedgerClearingFlow.h"

#include "common/ui/Messages.h"
#include "reports/LedgerClearing.h"
#include "reports/ReportNotices.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <limits>

bool LedgerClearingFlow::run(AppContext& ctx, QWidget* parent) {
    LedgerClearing clearing(ctx);
    if (Outcome<> right = clearing.checkRight(); !right) {
        Messages::show(parent, *right.notice());
        return false;
    }
    if (!Messages::ask(parent, ReportNotices::confirmClearing()))
        return false;

    // The clearing runs on this thread with the one connection; between its
    // batches the progress is painted, while input waits behind the modal box.
    QProgressDialog progress(QStringLiteral("正在清算帐簿，请稍候……"), QString(), 0, 1, parent);
    progress.setObjectName(QStringLiteral("清算进度"));
    progress.setWindowTitle(QStringLiteral("帐簿清算"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto report = [&progress](qint64 done, qint64 total) {
        // The dialog counts in int; a shop never holds that many rentals, but stay safe.
        const qint64 scale = total / std::numeric_limits<int>::max() + 1;
        progress.setMaximum(static_cast<int>(std::max<qint64>(1, total / scale)));
        progress.setValue(static_cast<int>(done / scale));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const Outcome<ClearingResult> out = clearing.clear(report);
    progress.close();
    if (out.notice())
        Messages::show(parent, *out.notice());
    return out.ok();
}
