/*
 * Appends balance bookings with INSERT … SELECT from the member table, so one entry is written for
 * each row with the number and none when no row matches. stamp gives each entry the clock's time
 * to the second.
 */
#include "members/MoneyLog.h"

#include "store/AppContext.h"

namespace {

QString stamp(AppContext& ctx) {
    return ctx.clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

Outcome<> MoneyLog::recordMove(AppContext& ctx, const QString& member, const QString& kind, Money amount) {
    return ctx.db().exec(QStringLiteral("INSERT INTO money_log (at,operator,counter,member,kind,amount,balance) "
                                        "SELECT ?,?,?,hyid,?,?,zfje FROM hyk WHERE hyid=?"),
                         stamp(ctx), ctx.operatorName(), ctx.counterName(), kind, amount, member);
}

// The amount is worked out in SQL from what is stored, a missing balance counting as 0: stored
// 12.50 and new 20 log amount 7.5 and balance 20.
Outcome<> MoneyLog::recordSet(AppContext& ctx, const QString& member, const QString& kind, Money newBalance) {
    // A balance saved unchanged is no booking.
    return ctx.db().exec(QStringLiteral("INSERT INTO money_log (at,operator,counter,member,kind,amount,balance) "
                                        "SELECT ?,?,?,hyid,?,round(?-coalesce(zfje,0),2),? FROM hyk "
                                        "WHERE hyid=? AND round(coalesce(zfje,0),2)<>?"),
                         stamp(ctx), ctx.operatorName(), ctx.counterName(), kind, newBalance, newBalance, member,
                         newBalance);
}
