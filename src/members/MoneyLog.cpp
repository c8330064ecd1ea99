#include "members/MoneyLog.h"

#include "common/Numbers.h"
#include "store/AppContext.h"

namespace {

QString stamp(AppContext& ctx) {
    return ctx.clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

Status MoneyLog::recordMove(AppContext& ctx, const QString& member, const QString& kind, double amount) {
    return ctx.db().exec(QStringLiteral("INSERT INTO money_log (at,operator,member,kind,amount,balance) "
                                        "SELECT ?,?,hyid,?,?,zfje FROM hyk WHERE hyid=?"),
                         stamp(ctx), ctx.operatorName(), kind, Numbers::toFen(amount), member);
}

Status MoneyLog::recordSet(AppContext& ctx, const QString& member, const QString& kind, double newBalance) {
    const double target = Numbers::toFen(newBalance);
    // A balance saved unchanged is no booking.
    return ctx.db().exec(QStringLiteral("INSERT INTO money_log (at,operator,member,kind,amount,balance) "
                                        "SELECT ?,?,hyid,?,round(?-ifnull(zfje,0),2),? FROM hyk "
                                        "WHERE hyid=? AND round(ifnull(zfje,0),2)<>?"),
                         stamp(ctx), ctx.operatorName(), kind, target, target, member, target);
}
