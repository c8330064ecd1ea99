/*
 * Turns a MainList value into the SQL and display rules behind the main window's list. queryFor
 * builds a ListQuery with columns, tables, key order, conditions and arguments; for rental lists
 * it adds a key map over zjk alone, the rentals to exclude and a kept count. KeysetPages pages
 * through that query. imagesFor picks the picture rules, and makeRow formats raw values by the
 * kind's column formats. MainListSource fixes all of these in its constructor, then page,
 * forEachRow and pagerCount read through the pager.
 */
#include "reports/MainLists.h"

#include "common/ConfigKeys.h"
#include "common/DateText.h"
#include "common/Numbers.h"
#include "store/AppContext.h"
#include "store/Database.h"
#include "store/KeptFigures.h"
#include "store/ShopWords.h"
#include "store/SqlDialect.h"

#include <algorithm>
#include <array>

namespace {

// Column formats, in the same order as each kind's column list; cellText uses them to turn a value
// into cell text.
enum Format { Text, Number, Date };

// Books: id,tsid,sm,smpy,rkrq,bb,lx,zj,dj,bjcs,zz,wz,bz,cjh
const QList<int> kBookFormats = {Number, Text,   Text,   Text, Date, Text, Text,
                                 Number, Number, Number, Text, Text, Text, Text};
// Members: id,hyid,hyxm,xmpy,hyxb,hylx,zfje,jsbs,djrq,lxhm,yxzj,lxdz
const QList<int> kMemberFormats = {Number, Text, Text, Text, Text, Text, Number, Number, Date, Text, Text, Text};
// Rentals: hyid,hyxm,hylx,tsid,sm,jsrq,hsrq,zjts,rzj,hjzj,bsyj,hf,qf
const QList<int> kRentalFormats = {Text,   Text,   Text,   Text,   Text, Date, Date,
                                   Number, Number, Number, Number, Text, Text};

// Positions within the column lists; for example, kSettled is 12, the last rental column, zjk.qf.
constexpr int kBookNumber = 1;       // books' tsid
constexpr int kRentalBookNumber = 3; // rentals' zjk.tsid
constexpr int kBookState = 13;       // cjh
constexpr int kMemberType = 5;       // hylx
constexpr int kSettled = 12;         // qf

const QString kBookColumns = QStringLiteral("tsk.id,tsk.tsid,tsk.sm,tsk.smpy,tsk.rkrq,tsk.bb,tsk.lx,tsk.zj,tsk.dj,"
                                            "tsk.bjcs,tsk.zz,tsk.wz,tsk.bz,tsk.cjh");
const QString kMemberColumns = QStringLiteral("hyk.id,hyk.hyid,hyk.hyxm,hyk.xmpy,hyk.hyxb,hyk.hylx,hyk.zfje,hyk.jsbs,"
                                              "hyk.djrq,hyk.lxhm,hyk.yxzj,hyk.lxdz");
const QString kRentalColumns = QStringLiteral("zjk.hyid,hyk.hyxm,hyk.hylx,zjk.tsid,tsk.sm,zjk.jsrq,zjk.hsrq,zjk.zjts,"
                                              "zjk.rzj,zjk.hjzj,zjk.bsyj,zjk.hf,zjk.qf");
// Rentals are read from zjk in id order and their book and member found by
// index: a rental whose book or member is gone is not listed.
const QString kRentalFrom = QStringLiteral("zjk CROSS JOIN tsk CROSS JOIN hyk");
const QString kRentalJoin = QStringLiteral("zjk.tsid=tsk.tsid AND hyk.hyid=zjk.hyid");

// Makes a QString from a UTF-16 literal, for the Chinese captions.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Rentals whose book or member row is gone: the joined lists leave them out.
// Found per distinct book and member number (an index seek each), not per
// rental, so that the key map can walk zjk alone.
Outcome<QSet<qint64>> rentalsWithoutBookOrMember(Database& db) {
    QSet<qint64> gone;
    // Kept by the database with every write: a shop whose rentals all have
    // their book and member (every shop this program made) looks no further.
    Statement kept = db.prepare(QStringLiteral("SELECT n FROM kept_figure WHERE name=?"));
    kept.bindAll(QString::fromLatin1(KeptFigures::kWithoutBookOrMember));
    // Only a stored 0 returns early; a missing row or any other figure leads to the full check
    // below.
    if (kept.next() && kept.integer(0) == 0)
        return Outcome<QSet<qint64>>::success(gone);
    const struct {
        const char* column;
        const char* table;
    } refs[] = {{"tsid", "tsk"}, {"hyid", "hyk"}};
    for (const auto& ref : refs) {
        const QString column = QString::fromLatin1(ref.column);
        // A rental with no book or member number never matches the join's equality either, so it
        // is collected as gone.
        Statement nulls = db.prepare(QStringLiteral("SELECT id FROM zjk WHERE %1 IS NULL").arg(column));
        while (nulls.next())
            gone.insert(nulls.integer(0));
        Statement first = db.prepare(QStringLiteral("SELECT min(%1) FROM zjk").arg(column));
        if (!first.next())
            return Outcome<QSet<qint64>>::failure(std::nullopt, first.error());
        // min() over an empty zjk, or over a column that is all NULL, is NULL: there are no
        // numbers to walk for this column.
        if (first.isNull(0))
            continue;
        // Walks the distinct numbers in ascending order with one index seek per step (the next
        // value greater than the last, LIMIT 1). A number shared by many rentals is therefore
        // looked up in its table only once.
        Statement next = db.prepare(QStringLiteral("SELECT %1 FROM zjk WHERE %1>? ORDER BY %1 LIMIT 1").arg(column));
        Statement exists = db.prepare(
            QStringLiteral("SELECT 1 FROM %1 WHERE %2=? LIMIT 1").arg(QString::fromLatin1(ref.table), column));
        Statement users = db.prepare(QStringLiteral("SELECT id FROM zjk WHERE %1=?").arg(column));
        QString value = first.text(0);
        for (;;) {
            exists.reset();
            exists.bind(1, value);
            // The number has no row in its book or member table, so every rental carrying it is
            // collected.
            if (!exists.next()) {
                users.reset();
                users.bind(1, value);
                while (users.next())
                    gone.insert(users.integer(0));
            }
            next.reset();
            next.bind(1, value);
            if (!next.next())
                break;
            value = next.text(0);
        }
        // Statement errors are looked at only after the walk ends; their texts are joined into one
        // diagnostic.
        if (!next.error().isEmpty() || !exists.error().isEmpty() || !users.error().isEmpty())
            return Outcome<QSet<qint64>>::failure(std::nullopt, next.error() + exists.error() + users.error());
    }
    return Outcome<QSet<qint64>>::success(gone);
}

RowImages imagesFor(const MainList& list) {
    // A search ignores the counter, so its rows get the same picture rules as the whole list.
    const int c = list.isSearch() ? 0 : list.counter;
    switch (list.kind) {
    case ListKind::Books: {
        const ImageRule lent{kBookState, BookStates::Lent, 1};
        const ImageRule lost{kBookState, BookStates::Lost, 2};
        // A counter whose filter already fixes the book state needs fewer rules: counter 3 rows
        // are all on the shelf (image 0), and counter 4 rows are all lost (image 2).
        if (c == 2)
            return {0, {lent}};
        if (c == 3)
            return {0, {}};
        if (c == 4)
            return {2, {}};
        return {0, {lent, lost}};
    }
    case ListKind::Members:
        // Member counters 2 to 5 each filter by one type, so they show one fixed picture. Counter
        // 2 gives image 3 and counter 5 gives image 6, the same images the whole list's rules give
        // those types.
        if (c >= 2 && c <= 5)
            return {c + 1, {}};
        return {3,
                {{kMemberType, MemberTypes::Middle, 4},
                 {kMemberType, MemberTypes::Senior, 5},
                 {kMemberType, MemberTypes::Vip, 6}}};
    case ListKind::Rentals:
        // Counter 5 lists only unpaid rentals, so the paid picture could never match.
        if (c == 5)
            return {7, {}};
        return {7, {{kSettled, RentalFlags::Paid, 8}}};
    case ListKind::None:
        break;
    }
    return {};
}

// What each search choice looks in: the list's column, and for a rental
// search the rentals whose member or book number is among the matches of the
// searched table, found by the rentals' number indexes. A superset of the
// list's matches (the numbers compare without case, as LIKE does), which the
// list's own conditions then narrow to exactly its rows.
struct SearchColumn {
    int choice;
    const char* column;
    const char* candidates;
};

// Choices 1 to 3 are book searches, 11 to 13 member searches and 21 to 24 rental searches, the
// same values searchChoices offers. Only the rental choices carry a candidate condition; its ?1 is
// bound to the same pattern as the list's LIKE.
constexpr std::array<SearchColumn, 10> kSearchColumns{{
    {1, "tsk.tsid", nullptr},
    {2, "tsk.smpy", nullptr},
    {3, "tsk.sm", nullptr},
    {11, "hyk.hyid", nullptr},
    {12, "hyk.xmpy", nullptr},
    {13, "hyk.hyxm", nullptr},
    {21, "zjk.hyid", "zjk.hyid IN (SELECT hyid FROM hyk WHERE hyid LIKE ?1 ESCAPE '\\')"},
    {22, "zjk.tsid", "zjk.tsid IN (SELECT tsid FROM tsk WHERE tsid LIKE ?1 ESCAPE '\\')"},
    {23, "hyk.hyxm", "zjk.hyid IN (SELECT hyid FROM hyk WHERE hyxm LIKE ?1 ESCAPE '\\')"},
    {24, "tsk.sm", "zjk.tsid IN (SELECT tsid FROM tsk WHERE sm LIKE ?1 ESCAPE '\\')"},
}};

const SearchColumn* searchColumn(int choice) {
    const auto found = std::find_if(kSearchColumns.begin(), kSearchColumns.end(),
                                    [choice](const SearchColumn& c) { return c.choice == choice; });
    // Returns nullptr for a choice that is not in the table; callers treat that as no match, or as
    // no candidates.
    return found == kSearchColumns.end() ? nullptr : &*found;
}

QString likeCondition(int choice) {
    const SearchColumn* c = searchColumn(choice);
    // An unknown choice finds nothing.
    return c ? QString::fromLatin1(c->column) + QStringLiteral(" LIKE ? ESCAPE '\\'") : QStringLiteral("0");
}

ListQuery queryFor(const MainList& list) {
    ListQuery q;
    QStringList where;
    const int c = list.counter;
    switch (list.kind) {
    case ListKind::Books:
        q.columns = kBookColumns;
        q.from = QStringLiteral("tsk");
        // The book list command is in book-number order; counters and searches in entry order.
        q.keys = list.isSearch() || c != 0 ? QStringList{QStringLiteral("tsk.id")}
                                           : QStringList{QStringLiteral("tsk.tsid"), QStringLiteral("tsk.id")};
        if (c >= 2 && c <= 4) {
            where << QStringLiteral("tsk.cjh=?");
            // Counters 2, 3 and 4 filter books by state: lent, on the shelf, lost. Counter 5
            // filters by a stock date after the cutoff, in its stored form.
            q.args << (c == 2 ? BookStates::Lent : c == 3 ? BookStates::OnShelf : BookStates::Lost);
        } else if (c == 5) {
            where << QStringLiteral("tsk.rkrq>?");
            q.args << DateText::toStore(list.newBookCutoff);
        }
        break;
    case ListKind::Members:
        q.columns = kMemberColumns;
        q.from = QStringLiteral("hyk");
        q.keys = {QStringLiteral("hyk.id")};
        if (c >= 2 && c <= 5) {
            where << QStringLiteral("hyk.hylx=?");
            // Counters 2 to 5 map to the four member types in order.
            q.args << (c == 2   ? MemberTypes::Junior
                       : c == 3 ? MemberTypes::Middle
                       : c == 4 ? MemberTypes::Senior
                                : MemberTypes::Vip);
        }
        break;
    case ListKind::Rentals: {
        q.columns = kRentalColumns;
        q.from = kRentalFrom;
        q.keys = {QStringLiteral("zjk.id")};
        where << kRentalJoin;
        // Both flags stay empty when the counter sets no filter; these are the same empty values
        // pagerCount passes when it counts all rentals.
        QString returned;
        QString settled;
        if (c == 1 || c == 2) {
            returned = c == 1 ? RentalFlags::Returned : RentalFlags::Out;
            where << QStringLiteral("zjk.hf=?");
            q.args << returned;
        } else if (c == 3 || c == 4) {
            settled = c == 3 ? RentalFlags::Paid : RentalFlags::Unpaid;
            where << QStringLiteral("zjk.qf=?");
            q.args << settled;
        } else if (c == 5) {
            settled = RentalFlags::Unpaid;
            returned = RentalFlags::Returned;
            where << QStringLiteral("zjk.qf=?") << QStringLiteral("zjk.hf=?");
            q.args << settled << returned;
        }
        if (!list.isSearch()) {
            // The key map walks the rental numbers alone (an index of its
            // own, or the flag's) instead of joining every rental.
            q.mapFrom = QStringLiteral("zjk");
            // The key map drops the first condition, the join, and keeps only the flag conditions
            // on zjk. For counter 5 that is zjk.qf=? AND zjk.hf=?, with the same two arguments.
            q.mapWhere = QStringList(where.mid(1)).join(QStringLiteral(" AND "));
            q.mapArgs = q.args;
            // The key map no longer joins, so rentals the join would drop are supplied separately
            // to be excluded.
            q.excluded = rentalsWithoutBookOrMember;
            // Each counter from 0 to 5 gets a kept count for its own pair of flags.
            if (c >= 0 && c <= 5)
                q.mapCount = [returned, settled](Database& db) {
                    return KeptFigures::rentalCount(db, returned, settled);
                };
        }
        break;
    }
    case ListKind::None:
        // Nothing shown yet: a list without rows.
        q.columns = QStringLiteral("1");
        q.from = QStringLiteral("kbt");
        q.keys = {QStringLiteral("kbt.id")};
        where << QStringLiteral("0");
        break;
    }
    // A search adds its LIKE condition last, so its pattern is the last argument; candidateStep
    // binds q.args in this same order.
    if (list.isSearch()) {
        where << likeCondition(list.searchChoice);
        q.args << ListSql::containsPattern(list.searchText);
    }
    q.where = where.join(QStringLiteral(" AND "));
    return q;
}

QString cellText(const QVariant& value, int format) {
    // A null or missing value shows as empty text, whatever the column's format.
    if (!value.isValid() || value.isNull())
        return {};
    switch (format) {
    case Date:
        return DateText::displayStored(value.toString());
    case Number:
        // Integers print exactly and reals go through Numbers::general; any other stored type,
        // such as text in a number column, shows as it is.
        if (value.typeId() == QMetaType::LongLong)
            return QString::number(value.toLongLong());
        if (value.typeId() == QMetaType::Double)
            return Numbers::general(value.toDouble());
        return value.toString();
    default:
        return value.toString();
    }
}

} // namespace

QString listTag(ListKind kind) {
    switch (kind) {
    case ListKind::Books:
        return s(u"图书");
    case ListKind::Members:
        return s(u"会员");
    case ListKind::Rentals:
        return s(u"租借");
    case ListKind::None:
        break;
    }
    return {};
}

int RowImages::imageFor(const QVariantList& row) const {
    int image = defaultImage;
    for (const ImageRule& rule : rules) {
        // The last matching rule sets the picture; a rule whose field lies beyond the row is
        // skipped.
        if (rule.field < row.size() && row[rule.field].toString() == rule.value)
            image = rule.image;
    }
    return image;
}

QList<int> wholeTextFields(ListKind kind) {
    QList<int> formats;
    QList<int> fields;
    switch (kind) {
    case ListKind::Books:
        formats = kBookFormats;
        fields = {kBookNumber};
        break;
    case ListKind::Members:
        formats = kMemberFormats;
        break;
    case ListKind::Rentals:
        formats = kRentalFormats;
        fields = {kRentalBookNumber};
        break;
    case ListKind::None:
        break;
    }
    // Date columns are appended after the book-number field: books give 1 then 4, rentals 3, 5 and
    // 6, and members only 8.
    for (int i = 0; i < formats.size(); ++i) {
        if (formats[i] == Date)
            fields.append(i);
    }
    return fields;
}

QString MainListSource::candidateSql(int choice) {
    const SearchColumn* c = searchColumn(choice);
    return c && c->candidates ? QString::fromLatin1(c->candidates) : QString();
}

QList<SearchChoice> searchChoices(ListKind kind) {
    switch (kind) {
    case ListKind::Books:
        return {{s(u"按图书编号查"), 1}, {s(u"按书名拼音查"), 2}, {s(u"按图书名称查"), 3}};
    case ListKind::Members:
        return {{s(u"按会员编号查"), 11}, {s(u"按姓名拼音查"), 12}, {s(u"按会员姓名查"), 13}};
    case ListKind::Rentals:
        return {{s(u"按会员编号查"), 21}, {s(u"按图书编号查"), 22}, {s(u"按会员姓名查"), 23}, {s(u"按图书书名查"), 24}};
    case ListKind::None:
        break;
    }
    return {};
}

QDate newBookCutoff(AppContext& ctx) {
    // Now minus the days, a fraction of a day kept, as the reminder takes its
    // days: 7.5 at ten in the morning reaches back to the evening eight days ago.
    const double days = ctx.config().readNumber(ConfigKeys::NewBookDays, QStringLiteral("7"));
    return DateText::daysBefore(ctx.clock().now(), days);
}

MainListSource::MainListSource(Database& db, MainList list)
    : m_db(db), m_list(std::move(list)), m_images(imagesFor(m_list)) {
    switch (m_list.kind) {
    case ListKind::Books:
        m_formats = kBookFormats;
        m_countTable = QStringLiteral("tsk");
        break;
    case ListKind::Members:
        m_formats = kMemberFormats;
        m_countTable = QStringLiteral("hyk");
        break;
    case ListKind::Rentals:
        m_formats = kRentalFormats;
        m_countTable = QStringLiteral("zjk");
        break;
    case ListKind::None:
        break;
    }
    // The query is built once from the list and the pager keeps it, so showing a different
    // MainList needs a new source.
    m_pages = std::make_unique<KeysetPages>(m_db, queryFor(m_list));
}

Outcome<qint64> MainListSource::pagerCount() {
    // Only a plain list command counts the whole table; counters and searches count the query's
    // matching rows through the pager.
    if (m_list.counter == 0 && !m_list.isSearch() && !m_countTable.isEmpty()) {
        // A list command's scroll bar counts the whole table, rentals whose
        // book or member is gone included; the rentals as the database keeps their count.
        if (m_list.kind == ListKind::Rentals) {
            const Outcome<std::optional<qint64>> kept = KeptFigures::rentalCount(m_db, {}, {});
            if (!kept)
                return Outcome<qint64>::failure(std::nullopt, kept.diagnostic());
            // When there is no kept figure, the count falls back to COUNT(*) on zjk.
            if (*kept)
                return Outcome<qint64>::success(**kept);
        }
        Statement st = m_db.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_countTable));
        if (!st.next())
            return Outcome<qint64>::failure(std::nullopt, st.error());
        return Outcome<qint64>::success(st.integer(0));
    }
    return m_pages->rowCount();
}

ListRow MainListSource::makeRow(const QVariantList& values) const {
    ListRow row;
    row.image = m_images.imageFor(values);
    row.cells.reserve(values.size());
    // Columns beyond the format list are formatted as text.
    for (int i = 0; i < values.size(); ++i)
        row.cells.append(cellText(values[i], i < m_formats.size() ? m_formats[i] : Text));
    return row;
}

Outcome<QList<ListRow>> MainListSource::page(qint64 first, int count) {
    Outcome<ListRows> values = m_pages->page(first, count);
    if (!values)
        return Outcome<QList<ListRow>>::failure(values.notice(), values.diagnostic());
    QList<ListRow> rows;
    rows.reserve(values->size());
    for (const QVariantList& v : *values)
        rows.append(makeRow(v));
    return Outcome<QList<ListRow>>::success(rows);
}

Outcome<> MainListSource::forEachRow(const std::function<bool(const ListRow&)>& take) {
    // Each row is formatted as the pager passes it and handed straight to the callback, whose
    // false return stops the walk.
    return m_pages->forEachRow([&](const QVariantList& values) { return take(makeRow(values)); });
}
