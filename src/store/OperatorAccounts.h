#pragma once

#include "common/Outcome.h"
#include "store/ShopWords.h"

#include <QString>
#include <QStringList>

class AppContext;

// The shop's two operators, their passwords (table yfk) and what each may do.
// Passwords are kept as salted hashes; the check stays exact and
// case-sensitive, and an empty password is a password like any other. The
// rules are asked by the logic they guard, so the tested rule is the one used.
class OperatorAccounts {
public:
    explicit OperatorAccounts(AppContext& ctx) : m_ctx(ctx) {}

    static QString owner() { return OperatorNames::Owner; }
    static QString employee() { return OperatorNames::Employee; }
    // In list order: an operator's number is its position plus one.
    static QStringList names() { return OperatorNames::all; }

    // Only the owner opens the settings and clears the ledger (nobody before a login).
    static bool mayChangeSettings(const QString& operatorName) { return operatorName == owner(); }
    static bool mayClearLedger(const QString& operatorName) { return mayChangeSettings(operatorName); }
    // Deleting several books at once is the owner's.
    static bool mayDeleteManyBooks(const QString& operatorName) { return operatorName == owner(); }
    // Moving a shop's data in replaces or adds whole tables.
    static bool mayImport(const QString& operatorName) { return operatorName == owner(); }
    // Copying the whole shop onto a server or back into a file is the owner's.
    static bool mayMoveShop(const QString& operatorName) { return operatorName == owner(); }
    // The owner may change either password, the employee only the own one.
    static bool mayChooseOperatorForPasswordChange(const QString& operatorName) { return operatorName != employee(); }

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
    Outcome<> changePassword(const QString& operatorName, const QString& newPassword);

private:
    AppContext& m_ctx;
};
