#include "members/MemberAccounts.h"

#include "common/CounterNotices.h"
#include "common/MoneyNotices.h"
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

    // Text that is no number fails as the booking always has; a negative
    // amount would turn a top-up into a refund (and back), and a third decimal
    // would be lost: those are named.
    const Money::Parsed amount = Money::parse(amountText);
    if (!amount) {
        if (amount.problem == Money::Problem::Empty || amount.problem == Money::Problem::NotANumber)
            return Outcome<>::failure(failed, QStringLiteral("amount %1").arg(amountText));
        return Outcome<>::failure(MoneyNotices::invalid(QStringLiteral("充值金额"), amount.problem),
                                  QStringLiteral("amount %1").arg(amountText));
    }

    Database& db = m_ctx.db();
    const Money fen = *amount.value;
    // The balance moves relatively and stays in whole fen: 10.1 + 20.2 - 30.3
    // leaves 0. No decision rests on the balance read first, so nothing is
    // locked before: the update itself takes the member's row, another
    // counter's booking of the same member waits for this one to end and
    // then adds to what it left (the server reads the row again), and the
    // log reads the balance this update left while the row is still held.
    const QString sql = topUp ? QStringLiteral("UPDATE hyk SET zfje=round(zfje+?,2) WHERE hyid=?")
                              : QStringLiteral("UPDATE hyk SET zfje=round(zfje-?,2) WHERE hyid=?");
    const Outcome<> booked = db.retryOnConflict(
        [&]() -> Outcome<> {
            Transaction tx(db);
            if (!tx.isActive())
                return Outcome<>::failure(failed, db.lastError());
            const Outcome<> updated = db.exec(sql, fen, number);
            // No row changed means no such member: the money went nowhere.
            if (!updated)
                return Outcome<>::failure(failed, updated.diagnostic());
            if (db.changes() == 0)
                return Outcome<>::failure(failed, QStringLiteral("no such member"));
            const Outcome<> logged = MoneyLog::recordMove(
                m_ctx, number, topUp ? MoneyLog::Kinds::TopUp : MoneyLog::Kinds::Refund, topUp ? fen : -fen);
            if (!logged)
                return Outcome<>::failure(failed, logged.diagnostic());
            if (const Outcome<> committed = tx.commit(); !committed)
                return Outcome<>::failure(failed, committed.diagnostic());
            return Outcome<>::success();
        },
        CounterNotices::busy());
    if (!booked)
        return booked;
    return Outcome<>::success(topUp ? MemberNotices::toppedUp(number, amountText)
                                    : MemberNotices::refunded(number, amountText));
}
