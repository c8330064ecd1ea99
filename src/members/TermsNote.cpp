/*
 * Builds the note from the type's stored terms. VIP gets the flat-rent sentence with the discount
 * text as stored; other types get the type's name followed by a rate part and a deposit part.
 */
#include "members/TermsNote.h"

#include "common/Config.h"
#include "common/Numbers.h"
#include "members/Member.h"
#include "members/MemberTerms.h"

QString TermsNote::forType(const Config& config, const QString& memberType) {
    if (!MemberTypes::all.contains(memberType))
        return QString();
    const MemberTerms terms = MemberTerms::read(config, memberType);
    if (memberType == MemberTypes::Vip)
        return QStringLiteral("注：VIP会员不管租什么书租金统一为") + terms.discount + QStringLiteral("元");

    // The rate is shown times ten, as discounts are spoken of: a stored 0.8 gives 打8折.
    const double rate = Numbers::toNumber(terms.discount);
    const QString ratePart = Numbers::nearlyEqual(rate, 1.0)
                                 ? QStringLiteral("不打折，")
                                 : QStringLiteral("打") + Numbers::general(rate * 10) + QStringLiteral("折，");

    // The deposit text goes into the note as stored, so 5.00 stays 5.00; only its value decides
    // whether one is asked.
    const QString& deposit = terms.deposit;
    const QString depositPart = Numbers::nearlyZero(Numbers::toNumber(deposit))
                                    ? QStringLiteral("不需交押金")
                                    : QStringLiteral("每本书需交押金") + deposit + QStringLiteral("元");

    return QStringLiteral("注：") + memberType + ratePart + depositPart;
}
