#pragma once

#include "common/Result.h"

#include <QString>
#include <QStringList>

class AppContext;

// The shop's two operators and their passwords (table yfk). Passwords are kept
// as salted hashes; the check stays exact and case-sensitive, and an empty
// password is a password like any other.
class OperatorAccounts {
public:
    explicit OperatorAccounts(AppContext& ctx) : m_ctx(ctx) {}

    static QString owner() { return QStringLiteral("书店老板"); }
    static QString employee() { return QStringLiteral("书店员工"); }
    // In list order: an operator's number is its position plus one.
    static QStringList names() { return {owner(), employee()}; }

    // The employee may neither open the settings nor clear the ledger.
    static bool mayChangeSettings(const QString& operatorName) { return operatorName != employee(); }
    // The owner may change either password, the employee only the own one.
    static bool mayChooseOperatorForPasswordChange(const QString& operatorName) {
        return operatorName != employee();
    }

    // Whether the operator logged in may set the password of target. Asked at
    // the change itself: the window may have been opened by someone else.
    static bool mayChangePasswordOf(const QString& operatorName, const QString& target) {
        return mayChooseOperatorForPasswordChange(operatorName) || operatorName == target;
    }

    // True when the password matches the one stored for operator number id.
    bool verify(int id, const QString& password) const;
    // Stores the new password for the operator of that name, when the operator
    // logged in may (mayChangePasswordOf). An update that matches no row counts
    // as done.
    Status changePassword(const QString& operatorName, const QString& newPassword);

private:
    AppContext& m_ctx;
};
