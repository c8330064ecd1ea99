#include "members/TermsNote.h"

#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "members/Member.h"
#include "common/Numbers.h"

#include <cmath>

namespace {

// The charging rules' defaults while a key is absent.
QString discountDefault(const QString& type) {
    if (type == MemberTypes::Senior)
        return QStringLiteral("0.8");
    if (type == MemberTypes::Vip)
        return QStringLiteral("0.5");
    return QStringLiteral("1");
}

QString depositDefault(const QString& type) {
    return type == MemberTypes::Junior ? QStringLiteral("5.00") : QStringLiteral("0.00");
}

} // namespace

QString TermsNote::forType(const Config& config, const QString& memberType) {
    if (memberType == MemberTypes::Vip) {
        const QString rent = config.read(ConfigKeys::DiscountSection, memberType, discountDefault(memberType));
        return QStringLiteral("注：VIP会员不管租什么书租金统一为") + rent + QStringLiteral("元");
    }
    if (!MemberTypes::all().contains(memberType))
        return QString();

    const double rate = config.readNumber(ConfigKeys::DiscountSection, memberType, discountDefault(memberType));
    const QString ratePart = Numbers::nearlyEqual(rate, 1.0)
                                 ? QStringLiteral("不打折，")
                                 : QStringLiteral("打") + Numbers::general(rate * 10) + QStringLiteral("折，");

    const QString deposit = config.read(ConfigKeys::DepositSection, memberType, depositDefault(memberType));
    const QString depositPart = Numbers::nearlyZero(Numbers::toNumber(deposit))
                                    ? QStringLiteral("不需交押金")
                                    : QStringLiteral("每本书需交押金") + deposit + QStringLiteral("元");

    return QStringLiteral("注：") + memberType + ratePart + depositPart;
}
