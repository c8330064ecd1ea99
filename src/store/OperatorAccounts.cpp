/*
 * Checks and changes the operators' passwords in table yfk through the AppContext's database,
 * storing only hashes made by PasswordHash. verify finds an operator by number, while
 * changePassword finds one by name, and only after asking mayChangePasswordOf about whoever is
 * logged in.
 */
#include "store/OperatorAccounts.h"

#include "store/AppContext.h"
#include "store/PasswordHash.h"

bool OperatorAccounts::verify(int id, const QString& password) const {
    Statement st = m_ctx.db().prepare(QStringLiteral("SELECT yfmm FROM yfk WHERE id=?"));
    st.bindAll(id);
    // An unknown operator number simply fails the check.
    if (!st.next())
        return false;
    return PasswordHash::verify(st.text(0), password);
}

Outcome<> OperatorAccounts::changePassword(const QString& operatorName, const QString& newPassword) {
    if (!mayChangePasswordOf(m_ctx.operatorName(), operatorName))
        return Outcome<>::failure(
            QStringLiteral("%1 may not change the password of %2").arg(m_ctx.operatorName(), operatorName));
    if (!m_ctx.db().isOpen())
        return Outcome<>::failure(QStringLiteral("database closed"));
    const QString hashed = PasswordHash::hash(newPassword);
    // An empty hash counts as failure, so the stored password stays as it was.
    if (hashed.isEmpty())
        return Outcome<>::failure(QStringLiteral("password hashing failed"));
    return m_ctx.db().exec(QStringLiteral("UPDATE yfk SET yfmm=? WHERE yfm=?"), hashed, operatorName);
}
