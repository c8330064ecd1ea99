/*
 * Builds the status panel's figures for one list kind: a title, five captions, five counters and a
 * top-ten ranking. Counters come mostly from kept_figure rows read by name through Counting, which
 * keeps the first failure instead of stopping, so figures checks for an error once, after all
 * counters are read. The ranking is read only when every counter succeeded; ListKind::None gives
 * empty figures without touching the database.
 */
#include "reports/StatusFigures.h"

#include "common/DateText.h"
#include "store/Database.h"
#include "store/ShopWords.h"

namespace {

// Turns a u"..." literal into a QString, for the Chinese captions and kept_figure names.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct Counting {
    QString error;
    // Binds every argument as text, from position 1, and returns the first column of the first
    // row. With no row it returns 0 and records an error only if none is recorded yet: the
    // statement's own error, or a message naming the query when the statement gives none.
    qint64 one(Database& db, const QString& sql, const QVariantList& args = {}) {
        Statement st = db.prepare(sql);
        int pos = 1;
        for (const QVariant& a : args)
            st.bind(pos++, a.toString());
        if (st.next())
            return st.integer(0);
        if (error.isEmpty())
            error = st.error().isEmpty() ? QStringLiteral("no count from: ") + sql : st.error();
        return 0;
    }
    // A figure of kept_figure (see KeptFigures).
    qint64 kept(Database& db, const QString& name) {
        return one(db, QStringLiteral("SELECT n FROM kept_figure WHERE name=?"), {name});
    }
};

} // namespace

Outcome<QList<RankingRow>> StatusPanelQueries::ranking(Database& db, ListKind kind) {
    QString sql;
    switch (kind) {
    case ListKind::Books:
        // Equal bjcs puts the higher id first; ten rows at most.
        sql = QStringLiteral("SELECT id, sm FROM tsk ORDER BY bjcs DESC, id DESC LIMIT 10");
        break;
    case ListKind::Members:
        sql = QStringLiteral("SELECT id, hyxm FROM hyk ORDER BY jsbs DESC, id DESC LIMIT 10");
        break;
    case ListKind::Rentals:
        // Only rentals whose hf equals RentalFlags::Out, bound below; oldest jsrq first, the lower
        // id first on the same day.
        sql = QStringLiteral("SELECT zjk.id, tsk.sm FROM zjk CROSS JOIN tsk WHERE zjk.tsid=tsk.tsid AND zjk.hf=? "
                             "ORDER BY zjk.jsrq, zjk.id LIMIT 10");
        break;
    case ListKind::None:
        return Outcome<QList<RankingRow>>::success({});
    }
    Statement st = db.prepare(sql);
    if (kind == ListKind::Rentals)
        st.bind(1, RentalFlags::Out);
    QList<RankingRow> rows;
    while (st.next())
        rows.append({st.text(0), st.text(1)});
    // An error after some rows were read still fails the whole ranking.
    if (!st.error().isEmpty())
        return Outcome<QList<RankingRow>>::failure(std::nullopt, st.error());
    return Outcome<QList<RankingRow>>::success(rows);
}

Outcome<StatusFigures> StatusPanelQueries::figures(Database& db, ListKind kind, const QDate& newBookCutoff) {
    StatusFigures f;
    Counting count;
    switch (kind) {
    case ListKind::Books: {
        f.title = s(u"图书信息：");
        f.captions = {s(u"共有图书：      本"), s(u"出租图书：      本"), s(u"在库图书：      本"),
                      s(u"丢失图书：      本"), s(u"新    书：      本")};
        // The three state counts are read first so the total can be their sum. Counter 5 compares
        // rkrq with the cutoff in its stored text form and strictly later, so a book stocked on
        // the cutoff day itself is not new.
        const qint64 lent = count.kept(db, s(u"tsk.cjh=出借"));
        const qint64 shelf = count.kept(db, s(u"tsk.cjh=在库"));
        const qint64 lost = count.kept(db, s(u"tsk.cjh=丢失"));
        // A book in any other state is counted nowhere.
        f.numbers = {
            lent + shelf + lost, lent, shelf, lost,
            count.one(db, QStringLiteral("SELECT COUNT(*) FROM tsk WHERE rkrq>?"), {DateText::toStore(newBookCutoff)})};
        break;
    }
    case ListKind::Members: {
        f.title = s(u"会员信息：");
        f.captions = {s(u"共有会员：      名"), s(u"初级会员：      名"), s(u"中级会员：      名"),
                      s(u"高级会员：      名"), s(u"VIP 会员：      名")};
        const QStringList types = MemberTypes::all;
        // A member of any other type counts in the total only.
        f.numbers[0] = count.kept(db, s(u"hyk"));
        // Counter i + 1 takes the member type at position i of MemberTypes::all.
        for (int i = 0; i < types.size(); ++i)
            f.numbers[i + 1] = count.kept(db, s(u"hyk.hylx=") + types[i]);
        break;
    }
    case ListKind::Rentals: {
        f.title = s(u"租借信息");
        f.captions = {s(u"已还图书：      本"), s(u"未还图书：      本"), s(u"帐已结清：      本"),
                      s(u"帐未结清：      本"), s(u"还而未清：      本")};
        // Kept by the database with every write: the same cost on any size of shop.
        f.numbers = {count.kept(db, s(u"zjk.hf=已还")), count.kept(db, s(u"zjk.hf=未还")),
                     count.kept(db, s(u"zjk.qf=已清")), count.kept(db, s(u"zjk.qf=未清")),
                     count.kept(db, s(u"zjk.qf.hf=未清已还"))};
        break;
    }
    case ListKind::None:
        return Outcome<StatusFigures>::success(f);
    }
    // A failed counter fails the whole result without a notice, with the first error as
    // diagnostic.
    if (!count.error.isEmpty())
        return Outcome<StatusFigures>::failure(std::nullopt, count.error);
    Outcome<QList<RankingRow>> top = ranking(db, kind);
    // A ranking failure passes on its own notice and diagnostic.
    if (!top)
        return Outcome<StatusFigures>::failure(top.notice(), top.diagnostic());
    f.ranking = *top;
    return Outcome<StatusFigures>::success(f);
}
