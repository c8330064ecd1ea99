#pragma once

#include "common/Result.h"
#include "members/Member.h"
#include "members/MemberOutcome.h"

#include <optional>

class AppContext;

// The shop's members (table hyk): the number offered for the next member,
// adding, changing, loading and deleting.
class MemberRegistry {
public:
    explicit MemberRegistry(AppContext& ctx) : m_ctx(ctx) {}

    // 编号/会员编号: what the number box held when the add window last closed.
    QString offeredNumber() const;
    Status keepOfferedNumber(const QString& number);
    // The number to offer after one was used: a number with a value other than
    // zero goes up by one with its width kept (0099 → 0100); one with value zero,
    // such as A01, is returned unchanged for the operator to replace.
    static QString advancedNumber(const QString& used);

    // The number is trimmed; number and name are required; a number already
    // used is refused; the balance is the typed amount.
    MemberOutcome add(const MemberFields& member);
    // Writes every field, the balance as typed, for the member with this number.
    MemberOutcome modify(const MemberFields& member);

    // Loading by the number box: found only when exactly one member matches
    // (LIKE, so case does not matter); otherwise the not-found notice.
    struct Loaded {
        std::optional<MemberFields> member;
        std::optional<Notice> notice;
    };
    Loaded load(const QString& number) const;
    // The first member matching the number, without the one-match rule
    // (the modify opener's read).
    std::optional<MemberFields> read(const QString& number) const;

    // Whether any rental row, settled or not, still names the member.
    bool hasRentals(const QString& number) const;
    // Refused while rentals remain; then the row is deleted.
    MemberOutcome remove(const QString& number);

private:
    AppContext& m_ctx;
};
