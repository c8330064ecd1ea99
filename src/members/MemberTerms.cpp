/*
 * Gives each member type its discount, deposit and proposed payment as texts. defaults picks fixed
 * values by comparing the type with the known types, and read looks each value up in its own
 * config section under the type's name, falling back to those defaults.
 */
#include "members/MemberTerms.h"

#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "members/Member.h"

MemberTerms MemberTerms::defaults(const QString& memberType) {
    const QString cash = QStringLiteral("0");
    if (memberType == MemberTypes::Junior)
        return {QStringLiteral("1"), QStringLiteral("5.00"), cash};
    if (memberType == MemberTypes::Senior)
        return {QStringLiteral("0.8"), QStringLiteral("0.00"), cash};
    if (memberType == MemberTypes::Vip)
        return {QStringLiteral("0.5"), QStringLiteral("0.00"), cash};
    // Any other text, an empty one included, lands here with no discount and no deposit.
    return {QStringLiteral("1"), QStringLiteral("0.00"), cash};
}

MemberTerms MemberTerms::read(const Config& config, const QString& memberType) {
    const MemberTerms fallback = defaults(memberType);
    return {config.read(ConfigKeys::DiscountSection, memberType, fallback.discount),
            config.read(ConfigKeys::DepositSection, memberType, fallback.deposit),
            config.read(ConfigKeys::PaymentSection, memberType, fallback.payment)};
}
