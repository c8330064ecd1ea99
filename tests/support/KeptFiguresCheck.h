/*
 * Test helpers for the kept_figure table. keptFiguresDropped builds a script that drops its
 * triggers and the table, so a file can be turned back into one made before them.
 * keptFigureBreaches works each figure out again from the rows and compares it with kept_figure.
 * It fills the book and member number sets before reading the rentals, because each rental is
 * looked up in them. Then it tallies zjk, tsk and hyk, reads kept_figure, and reports every
 * difference.
 */
#pragma once

#include "store/Database.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>

// The script that takes the kept figures out of a file, as files made before
// them were.
inline QString keptFiguresDropped() {
    QString script;
    // The twelve triggers on zjk, tsk, hyk and the zjk orphan count are dropped by name, each
    // followed by "; " so the statements join into one script.
    for (const char* trigger :
         {"kept_zjk_insert", "kept_zjk_delete", "kept_zjk_update", "kept_tsk_insert", "kept_tsk_delete",
          "kept_tsk_update", "kept_hyk_insert", "kept_hyk_delete", "kept_hyk_update", "kept_zjk_orphan_insert",
          "kept_zjk_orphan_delete", "kept_zjk_orphan_update"})
        script += QStringLiteral("DROP TRIGGER %1; ").arg(QString::fromLatin1(trigger));
    // Twelve more drops, made from every table, event and time; for example tsk, delete and after
    // give "DROP TRIGGER kept_tsk_orphan_delete_after; ".
    for (const char* table : {"tsk", "hyk"}) {
        for (const char* event : {"insert", "delete", "update"}) {
            for (const char* when : {"before", "after"})
                script += QStringLiteral("DROP TRIGGER kept_%1_orphan_%2_%3; ")
                              .arg(QString::fromLatin1(table), QString::fromLatin1(event), QString::fromLatin1(when));
        }
    }
    // The table is dropped last, after every trigger in the script.
    return script + QStringLiteral("DROP TABLE kept_figure; ");
}

// Lower case for ASCII letters only, as the engine's NOCASE collation.
inline QString asciiLower(QString text) {
    // Only A to Z change, so "A001" becomes "a001" while any non-ASCII letter stays as it is.
    for (QChar& c : text) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// The figures kept_figure should hold, worked out here from every row read
// plainly (not by the program's own counting queries), and the ones it gets
// wrong: one line per figure that differs, none when all agree.
inline QStringList keptFigureBreaches(Database& db) {
    // Figure name to expected value. Counts are row counts; money figures are sums in
    // ten-thousandths.
    QHash<QString, qint64> expected;
    const QStringList names = {u"zjk.hf=已还"_qs,
                               u"zjk.hf=未还"_qs,
                               u"zjk.qf=已清"_qs,
                               u"zjk.qf=未清"_qs,
                               u"zjk.qf.hf=未清已还"_qs,
                               u"zjk.hjzj.qf=已清"_qs,
                               u"zjk.bsyj"_qs,
                               u"tsk.cjh=出借"_qs,
                               u"tsk.cjh=在库"_qs,
                               u"tsk.cjh=丢失"_qs,
                               u"hyk"_qs,
                               u"hyk.hylx=初级会员"_qs,
                               u"hyk.hylx=中级会员"_qs,
                               u"hyk.hylx=高级会员"_qs,
                               u"hyk.hylx=VIP会员"_qs,
                               u"hyk.zfje"_qs,
                               u"zjk.without_book_or_member"_qs};
    // Every figure starts at 0, so one that no row matches is still expected and compared. On a
    // server the orphan count is left out, so it is neither counted nor compared.
    for (const QString& name : names) {
        // The server does not keep the count of rentals without their book or member.
        if (!(db.isServer() && name == u"zjk.without_book_or_member"_qs))
            expected.insert(name, 0);
    }
    // A money cell to exact ten-thousandths, for example 150.5 gives 1505000. NULL adds 0, and
    // rounding absorbs floating-point noise.
    const auto tenThousandths = [](const Statement& st, int column) {
        return st.isNull(column) ? 0 : static_cast<qint64>(std::llround(st.number(column) * 10000.0));
    };
    // Names not in expected are ignored. An unlisted hf value, or the orphan count on a server,
    // adds nothing and creates no key.
    const auto bump = [&](const QString& name, qint64 by) {
        if (expected.contains(name))
            expected[name] += by;
    };
    QStringList out;
    // Book and member numbers compare as the lists join them: case ignored
    // (ASCII, as the columns' collation), NULL matching nothing.
    QSet<QString> bookNumbers, memberNumbers;
    Statement bookRows = db.prepare(u"SELECT tsid FROM tsk WHERE tsid IS NOT NULL"_qs);
    while (bookRows.next())
        bookNumbers.insert(asciiLower(bookRows.text(0)));
    Statement memberRows = db.prepare(u"SELECT hyid FROM hyk WHERE hyid IS NOT NULL"_qs);
    while (memberRows.next())
        memberNumbers.insert(asciiLower(memberRows.text(0)));
    // Each number comes with its own IS NULL flag, so a NULL number is told apart by the flag and
    // never by its text.
    Statement rentals = db.prepare(u"SELECT hf, qf, hjzj, bsyj, tsid IS NULL, tsid, hyid IS NULL, hyid FROM zjk"_qs);
    while (rentals.next()) {
        const QString hf = rentals.text(0);
        const QString qf = rentals.text(1);
        bump(u"zjk.hf="_qs + hf, 1);
        bump(u"zjk.qf="_qs + qf, 1);
        if (qf == u"未清"_qs && hf == u"已还"_qs)
            bump(u"zjk.qf.hf=未清已还"_qs, 1);
        // hjzj is summed only over 已清 rentals; bsyj is summed over every rental.
        if (qf == u"已清"_qs)
            bump(u"zjk.hjzj.qf=已清"_qs, tenThousandths(rentals, 2));
        bump(u"zjk.bsyj"_qs, tenThousandths(rentals, 3));
        // A rental is counted as without its book or member when either number is NULL or matches
        // none. For example, tsid "a-1" finds book "A-1".
        const bool bookThere = rentals.integer(4) == 0 && bookNumbers.contains(asciiLower(rentals.text(5)));
        const bool memberThere = rentals.integer(6) == 0 && memberNumbers.contains(asciiLower(rentals.text(7)));
        if (!bookThere || !memberThere)
            bump(u"zjk.without_book_or_member"_qs, 1);
    }
    Statement books = db.prepare(u"SELECT cjh FROM tsk"_qs);
    while (books.next())
        bump(u"tsk.cjh="_qs + books.text(0), 1);
    Statement members = db.prepare(u"SELECT hylx, zfje FROM hyk"_qs);
    while (members.next()) {
        bump(u"hyk"_qs, 1);
        bump(u"hyk.hylx="_qs + members.text(0), 1);
        bump(u"hyk.zfje"_qs, tenThousandths(members, 1));
    }
    // A read error becomes one line, but the comparison below still runs on whatever was read.
    if (!rentals.error().isEmpty() || !books.error().isEmpty() || !members.error().isEmpty())
        out << u"kept figures: cannot read the rows: "_qs + rentals.error() + u" "_qs + books.error() + u" "_qs +
                   members.error();
    QHash<QString, qint64> kept;
    Statement st = db.prepare(u"SELECT name, n FROM kept_figure"_qs);
    while (st.next())
        kept.insert(st.text(0), st.integer(1));
    // This walks the expected names, so an extra name in kept_figure is caught only by the row
    // count below.
    for (const QString& name : expected.keys()) {
        if (!kept.contains(name))
            out << QStringLiteral("kept figure %1 is missing").arg(name);
        else if (kept.value(name) != expected.value(name))
            out << QStringLiteral("kept figure %1 is %2, the rows give %3")
                       .arg(name)
                       .arg(kept.value(name))
                       .arg(expected.value(name));
    }
    // For example, on a server with the orphan row still kept, the count is 17 rows against 16
    // expected.
    if (kept.size() != expected.size())
        out << QStringLiteral("kept_figure holds %1 rows, not %2").arg(kept.size()).arg(expected.size());
    return out;
}
