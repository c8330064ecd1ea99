#pragma once

#include <QString>

class Config;

// What a member type pays and leaves at the rental desk, as the charging rules
// read it: the discount ([打折]; for VIP会员 the flat daily rent in yuan), the
// deposit per book ([押金]) and the payment proposed at the return desk
// ([收费方式]: "0" cash, "1" account, "2" credit). The rental desk and the member
// window's terms note both read it from here, so they never disagree. The
// settings window shows defaults of its own for absent keys; those stay there.
struct MemberTerms {
    QString discount;
    QString deposit;
    QString payment;

    // The rules' values while a key is absent. A text outside the four member
    // types gets the plain terms (no discount, no deposit, cash).
    static MemberTerms defaults(const QString& memberType);
    // The texts as stored, read afresh from the file each time.
    static MemberTerms read(const Config& config, const QString& memberType);
};
