#pragma once

#include "common/Outcome.h"
#include "members/Member.h"

class AppContext;

// The shop's members (table hyk): the number offered for the next member,
// adding, changing, loading and deleting.
class MemberRegistry {
public:
    explicit MemberRegistry(AppContext& ctx) : m_ctx(ctx) {}

    // 编号/会员编号: what the number box held when the add window last closed.
    QString offeredNumber() const;
    Outcome<> keepOfferedNumber(const QString& number);
    // The number to offer after one was used: a number of digits alone goes up
    // by one with its width kept (0099 → 0100); anything else (A01, 12AB, 2E3,
    // 0000) is returned unchanged for the operator to replace.
    static QString advancedNumber(const QString& used);

    // The number is trimmed; number and name are required; a number already
    // used is refused; the balance is the typed amount.
    Outcome<> add(const MemberFields& member);
    // Writes every field, the balance as typed, for the member with this number.
    Outcome<> modify(const MemberFields& member);

    // Loading by the number box: found only when exactly one member has this
    // number (equal without regard to case); otherwise the not-found notice.
    Outcome<MemberFields> load(const QString& number) const;
    // The one reader of a member row: the first member with this number (the
    // lowest id), without the one-match rule, its number as stored. Fails
    // without a notice; the diagnostic is empty when there is no such member.
    Outcome<MemberFields> read(const QString& number) const;

    // Whether any rental row, settled or not, still names the member.
    bool hasRentals(const QString& number) const;
    // Refused while rentals remain; then the row is deleted.
    Outcome<> remove(const QString& number);

private:
    AppContext& m_ctx;
};
