/*
 * Checks and stores operator passwords in table yfk through the context's database, keeping only
 * what PasswordHash produces.
 */
#include "app/OperatorAccounts.h"

#include "store/AppContext.h"
#include "store/PasswordHash.h"

// Looks the operator up by number; an unknown number returns false, just as a wrong password does.
bool OperatorAccounts::verify(int id, const QString& password) const {
    Statement st = m_ctx.db().prepare(QStringLiteral("SELECT yfmm FROM yfk WHERE id=?"));
    st.bindAll(id);
    if (!st.next())
        return false;
    return PasswordHash::verify(st.text(0), password);
}

// Permission is checked before anything else. An empty hash stops the change, so the stored value
// is never replaced by nothing.
Status OperatorAccounts::changePassword(const QString& operatorName, const QString& newPassword) {
    if (!mayChangePasswordOf(m_ctx.operatorName(), operatorName))
        return Status::failure(
            QStringLiteral("%1 may not change the password of %2").arg(m_ctx.operatorName(), operatorName));
    if (!m_ctx.db().isOpen())
        return Status::failure(QStringLiteral("database closed"));
    const QString hashed = PasswordHash::hash(newPassword);
    if (hashed.isEmpty())
        return Status::failure(QStringLiteral("password hashing failed"));
    return m_ctx.db().exec(QStringLiteral("UPDATE yfk SET yfmm=? WHERE yfm=?"), hashed, operatorName);
}
