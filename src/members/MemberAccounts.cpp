#include "members/MemberAccounts.h"

#include "common/Numbers.h"
#include "members/MemberNotices.h"
#include "members/MoneyLog.h"
#include "store/AppContext.h"

std::optional<Notice> MemberAccounts::missingMember(AccountDirection direction, const QString& number) {
    if (!number.isEmpty())
        return std::nullopt;
    return direction == AccountDirection::TopUp ? MemberNotices::noMemberForTopUp()
                                                : MemberNotices::noMemberForRefund();
}

Outcome<> MemberAccounts::book(AccountDirection direction, const QString& number, const QString& amountText) {
    const bool topUp = direction == AccountDirection::TopUp;
    const Notice failed = topUp ? MemberNotices::topUpFailed() : MemberNotices::refundFailed();

    const std::optional<double> amount = Numbers::parseAmount(amountText);
    if (!amount)
        return Outcome<>::failure(failed);

    Database& db = m_ctx.db();
    Transaction tx(db);
    const double fen = Numbers::toFen(*amount);
    // The balance moves relatively and stays in whole fen: 10.1 + 20.2 - 30.3 leaves 0.
    const QString sql = topUp ? QStringLiteral("UPDATE hyk SET zfje=round(zfje+?,2) WHERE hyid=?")
                              : QStringLiteral("UPDATE hyk SET zfje=round(zfje-?,2) WHERE hyid=?");
    const Status updated = db.exec(sql, fen, number);
    // No row changed means no such member: the money went nowhere.
    if (!updated)
        return Outcome<>::failure(failed, updated.error());
    if (db.changes() == 0)
        return Outcome<>::failure(failed, QStringLiteral("no such member"));
    const Status logged = MoneyLog::recordMove(m_ctx, number, topUp ? MoneyLog::Kinds::TopUp : MoneyLog::Kinds::Refund,
                                               topUp ? fen : -fen);
    if (!logged)
        return Outcome<>::failure(failed, logged.error());
    if (const Status committed = tx.commit(); !committed)
        return Outcome<>::failure(failed, committed.error());
    return Outcome<>::success(topUp ? MemberNotices::toppedUp(number, amountText)
                                    : MemberNotices::refunded(number, amountText));
}
