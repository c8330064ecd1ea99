#pragma once

#include "common/Money.h"
#include "common/Outcome.h"

#include <QString>

class AppContext;

// The append-only record of every change of a member's balance (table
// money_log): when, by whom and at which counter, which member, what kind of booking, the amount and
// the balance it left. Each call belongs inside the transaction that changes the
// balance, so the record and the balance commit or vanish together. A number
// shared by several rows (old data) gets one entry per row.
namespace MoneyLog {

namespace Kinds {
inline const QString Opening = QStringLiteral("开户");    // a new member's first balance
inline const QString TopUp = QStringLiteral("充值");      // money paid in at the top-up window
inline const QString Refund = QStringLiteral("退款");     // money paid out at the top-up window
inline const QString Settle = QStringLiteral("帐户结算"); // rent taken from the account
inline const QString Adjust = QStringLiteral("修改余额"); // the balance typed over in the member window
inline const QString Close = QStringLiteral("销户");      // the member deleted with money left
} // namespace Kinds

// After the balance has moved by amount (negative when money left the account):
// records the amount with the balance now stored.
Outcome<> recordMove(AppContext& ctx, const QString& member, const QString& kind, Money amount);

// Before the balance is set to newBalance: records the difference to what is
// stored, for each row whose balance it changes. Call before the update.
Outcome<> recordSet(AppContext& ctx, const QString& member, const QString& kind, Money newBalance);

} // namespace MoneyLog
