/*
 * Keeps table tslx: a list ordered by bh, then id; an add checked only for empty fields; a change
 * that renames the type row and every book carrying its old name in one transaction; and a removal
 * that touches only the type row.
 */
#include "books/BookTypes.h"

#include "books/BookNotices.h"
#include "store/AppContext.h"

QList<BookType> BookTypes::list() {
    QList<BookType> types;
    Statement st = m_ctx.db().prepare(QStringLiteral("select id,bh,mc from tslx order by bh, id"));
    while (st.next())
        types.append({st.integer(0), st.text(1), st.text(2)});
    return types;
}

QStringList BookTypes::names() {
    QStringList out;
    for (const BookType& t : list())
        out.append(t.name);
    return out;
}

BookTypes::Field BookTypes::missingField(const QString& number, const QString& name) {
    // The number is checked first, so when both fields are empty the number box is named. Neither
    // field is trimmed, so a single space counts as filled in.
    if (number.isEmpty())
        return Field::Number;
    if (name.isEmpty())
        return Field::Name;
    return Field::None;
}

Outcome<> BookTypes::add(const QString& number, const QString& name) {
    switch (missingField(number, name)) {
    case Field::Number:
        return Outcome<>::failure(BookNotices::typeNumberMissing());
    case Field::Name:
        return Outcome<>::failure(BookNotices::typeNameMissing());
    case Field::None:
        break;
    }
    if (Outcome<> s = m_ctx.db().exec(QStringLiteral("Insert into tslx (bh,mc) values(?,?)"), number, name); !s)
        return Outcome<>::failure(BookNotices::typeAddFailed(), s.diagnostic());
    return Outcome<>::success();
}

Outcome<> BookTypes::change(qint64 id, const QString& oldName, const QString& number, const QString& name) {
    Database& db = m_ctx.db();
    Transaction tx(db);
    // A transaction that fails to open is reported as a failed row update.
    Outcome<> s = tx.isActive() ? db.exec(QStringLiteral("Update tslx set bh=?,mc=? where id=?"), number, name, id)
                                : Outcome<>::failure(db.lastError());
    if (!s)
        return Outcome<>::failure(BookNotices::typeRowUpdateFailed(), s.diagnostic());
    // Type names compare without regard to case, as the shop's lookups do.
    s = db.exec(QStringLiteral("Update tsk set lx=? where lower(lx)=lower(?)"), name, oldName);
    if (s)
        s = tx.commit();
    // A failure in the books update or in the commit has its own notice, distinct from a failed
    // type-row update.
    if (!s)
        return Outcome<>::failure(BookNotices::typeBooksUpdateFailed(), s.diagnostic());
    return Outcome<>::success(BookNotices::typeRenamed(oldName, name));
}

Outcome<> BookTypes::remove(qint64 id) {
    // Books keep the deleted type's name in tsk.lx.
    if (Outcome<> s = m_ctx.db().exec(QStringLiteral("delete from tslx where id=?"), id); !s)
        return Outcome<>::failure(BookNotices::typeDeleteFailed(), s.diagnostic());
    return Outcome<>::success(BookNotices::typeDeleted());
}
