/*
 * Runs the ledger clearing from the window: claims the job gate, checks the operator's right, asks
 * for confirmation, then runs LedgerClearing::clear inside the background job and reports its
 * outcome.
 */
#include "reports/ui/LedgerClearingFlow.h"

#include "common/ui/BackgroundJob.h"
#include "common/ui/Messages.h"
#include "reports/LedgerClearing.h"
#include "reports/ReportNotices.h"
#include "store/AppContext.h"

bool LedgerClearingFlow::run(AppContext& ctx, QWidget* parent, const ClearingProgress& observer) {
    BackgroundJob job(ctx.jobs(), parent,
                      {QStringLiteral("帐簿清算"), QStringLiteral("正在清算帐簿，请稍候……"), QStringLiteral("清算进度")});
    // Another job holds the gate: returns false before the right is checked or anything is asked.
    if (!job.claimed())
        return false;
    LedgerClearing clearing(ctx);
    if (Outcome<> right = clearing.checkRight(); !right) {
        Messages::report(parent, right);
        return false;
    }
    if (!Messages::ask(parent, ReportNotices::confirmClearing()))
        return false;

    // All or nothing: the clearing cannot be cancelled halfway.
    const Outcome<ClearingResult> out = job.run([&](const BackgroundJob::Report& report) {
        // Each progress step goes to the progress window first, then to the observer.
        return clearing.clear([&](qint64 done, qint64 total) {
            report(done, total);
            if (observer)
                observer(done, total);
        });
    });
    Messages::report(parent, out);
    return out.ok();
}
