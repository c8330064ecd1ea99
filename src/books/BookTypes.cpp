#include "books/BookTypes.h"

#include "books/BookNotices.h"
#include "store/Database.h"

QList<BookType> BookTypes::list() {
    QList<BookType> types;
    Statement st = m_db.prepare(QStringLiteral("select id,bh,mc from tslx order by bh, id"));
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

BookTypes::AddOutcome BookTypes::add(const QString& number, const QString& name) {
    if (number.isEmpty())
        return {false, BookNotices::typeNumberMissing(), Field::Number};
    if (name.isEmpty())
        return {false, BookNotices::typeNameMissing(), Field::Name};
    if (!m_db.exec(QStringLiteral("Insert into tslx (bh,mc) values(?,?)"), number, name))
        return {false, BookNotices::typeAddFailed(), Field::None};
    return {true, std::nullopt, Field::None};
}

BookTypes::ChangeOutcome BookTypes::change(qint64 id, const QString& oldName, const QString& number,
                                           const QString& name) {
    Transaction tx(m_db);
    if (!tx.isActive() || !m_db.exec(QStringLiteral("Update tslx set bh=?,mc=? where id=?"), number, name, id))
        return {false, BookNotices::typeRowUpdateFailed()};
    // Type names compare without regard to case, as the shop's lookups do.
    if (!m_db.exec(QStringLiteral("Update tsk set lx=? where lx=? COLLATE NOCASE"), name, oldName))
        return {false, BookNotices::typeBooksUpdateFailed()};
    if (!tx.commit())
        return {false, BookNotices::typeBooksUpdateFailed()};
    return {true, BookNotices::typeRenamed(oldName, name)};
}

BookTypes::RemoveOutcome BookTypes::remove(qint64 id) {
    if (!m_db.exec(QStringLiteral("delete from tslx where id=?"), id))
        return {false, BookNotices::typeDeleteFailed()};
    return {true, BookNotices::typeDeleted()};
}
