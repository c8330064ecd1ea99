#pragma once

#include "common/Outcome.h"

#include <QString>

#include <optional>

class AppContext;

enum class AccountDirection { TopUp, Refund };

// The prepaid member account hyk.zfje: top-ups and refunds change the stored
// balance relatively, without reading it first; a refund may take it below zero.
class MemberAccounts {
public:
    explicit MemberAccounts(AppContext& ctx) : m_ctx(ctx) {}

    // The notice when no member is chosen for the booking (empty number).
    static std::optional<Notice> missingMember(AccountDirection direction, const QString& number);

    // Books the amount as typed. An amount that is not a decimal number (empty
    // included) or a number that names no member fails with the failure notice
    // and leaves every balance as it was; the success notice names the amount
    // exactly as typed.
    Outcome<> book(AccountDirection direction, const QString& number, const QString& amountText);

private:
    AppContext& m_ctx;
};
