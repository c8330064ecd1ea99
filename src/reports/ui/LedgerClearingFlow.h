#pragma once

#include "reports/LedgerClearing.h"

class AppContext;
class QWidget;

// 帐簿清算 from the main window: the owner's right, the question, the clearing
// with its progress, and the closing message.
namespace LedgerClearingFlow {

// True when the ledger was cleared. The clearing runs off the window's thread
// with a progress window; observer (if any) is told the progress as well, on
// the worker thread.
bool run(AppContext& ctx, QWidget* parent, const ClearingProgress& observer = {});

} // namespace LedgerClearingFlow
