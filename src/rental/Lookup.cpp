/*
 * Searches books on the shelf and members by a substring of the name or of the pinyin initials.
 * containsPattern turns the clerk's text into a LIKE pattern that both queries bind, so the text
 * is matched literally. Each query collects every row into a list, then checks the statement's
 * error, so a failed read is reported instead of a short list.
 */
#include "rental/Lookup.h"

#include "store/Database.h"
#include "store/ShopWords.h"

QString Lookup::containsPattern(const QString& text) {
    QString escaped;
    // The extra 2 are the wrapping % signs; escapes may grow the string beyond that.
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The backslash is escaped too, because it is the ESCAPE character: "5%_a" becomes
        // "%5\%\_a%".
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

Outcome<QList<Lookup::Book>> Lookup::books(By by, const QString& text) {
    // Without this, "%%" would match every row.
    if (text.isEmpty())
        return Outcome<QList<Book>>::failure(std::nullopt);
    const QString sql = by == By::Pinyin
                            ? QStringLiteral("SELECT id,tsid,sm,lx,wz FROM tsk WHERE cjh=? AND smpy LIKE ? ESCAPE "
                                             "'\\' ORDER BY tsid")
                            : QStringLiteral("SELECT id,tsid,sm,lx,wz FROM tsk WHERE cjh=? AND sm LIKE ? ESCAPE "
                                             "'\\' ORDER BY tsid");
    Statement st = m_db.prepare(sql);
    // The shelf state binds the cjh placeholder and the pattern binds the LIKE one, in that order.
    st.bindAll(BookStates::OnShelf, containsPattern(text));
    QList<Book> found;
    while (st.next())
        found.append({st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    // next() simply stops on a failed read, so the error is checked after the loop and any rows
    // read so far are dropped.
    if (!st.error().isEmpty())
        return Outcome<QList<Book>>::failure(std::nullopt, st.error());
    return Outcome<QList<Book>>::success(found);
}

Outcome<QList<Lookup::Member>> Lookup::members(By by, const QString& text) {
    if (text.isEmpty())
        return Outcome<QList<Member>>::failure(std::nullopt);
    const QString sql = by == By::Pinyin ? QStringLiteral("SELECT id,hyid,hyxm,hylx,zfje,lxhm FROM hyk WHERE xmpy "
                                                          "LIKE ? ESCAPE '\\' ORDER BY hyid")
                                         : QStringLiteral("SELECT id,hyid,hyxm,hylx,zfje,lxhm FROM hyk WHERE hyxm "
                                                          "LIKE ? ESCAPE '\\' ORDER BY hyid");
    Statement st = m_db.prepare(sql);
    // Members have no state filter, so the pattern is the only parameter.
    st.bindAll(containsPattern(text));
    QList<Member> found;
    while (st.next())
        found.append({st.integer(0), st.text(1), st.text(2), st.text(3), st.money(4), st.text(5)});
    if (!st.error().isEmpty())
        return Outcome<QList<Member>>::failure(std::nullopt, st.error());
    return Outcome<QList<Member>>::success(found);
}
