#pragma once

class AppContext;
class QWidget;

// 帐簿清算 from the main window: the owner's right, the question, the clearing
// with its progress, and the closing message.
namespace LedgerClearingFlow {

// True when the ledger was cleared.
bool run(AppContext& ctx, QWidget* parent);

} // namespace LedgerClearingFlow
