#include "members/MemberAccounts.h"

#include "store/AppContext.h"
#include "members/MemberNotices.h"
#include "common/Numbers.h"

std::optional<Notice> MemberAccounts::missingMember(AccountDirection direction, const QString& number) {
    if (!number.isEmpty())
        return std::nullopt;
    return direction == AccountDirection::TopUp ? MemberNotices::noMemberForTopUp()
                                                : MemberNotices::noMemberForRefund();
}

MemberOutcome MemberAccounts::book(AccountDirection direction, const QString& number, const QString& amountText) {
    const bool topUp = direction == AccountDirection::TopUp;
    const Notice failed = topUp ? MemberNotices::topUpFailed() : MemberNotices::refundFailed();

    const std::optional<double> amount = Numbers::parseAmount(amountText);
    if (!amount)
        return MemberOutcome::failure(failed);

    Database& db = m_ctx.db();
    const QString sql = topUp ? QStringLiteral("UPDATE hyk SET zfje=zfje+? WHERE hyid=?")
                              : QStringLiteral("UPDATE hyk SET zfje=zfje-? WHERE hyid=?");
    const Status updated = db.exec(sql, *amount, number);
    // No row changed means no such member: the money went nowhere.
    if (!updated || db.changes() == 0)
        return MemberOutcome::failure(failed);
    return MemberOutcome::success(topUp ? MemberNotices::toppedUp(number, amountText)
                                        : MemberNotices::refunded(number, amountText));
}
