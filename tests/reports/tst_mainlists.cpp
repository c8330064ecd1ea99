/*
 * Tests the main window's book, member and rental lists against direct reads of the same tables.
 * The lists are read in three ways: `MainListSource` pages, full `forEachRow` walks and stepwise
 * searches. Each of these is compared with a plain walk of the list or with SQL counts taken
 * through `shop.scalar`. Other checks cover the column layouts, row images and cell text, literal
 * text search, status-panel figures and rankings, and CSV export. The helpers at the top insert
 * rows with fixed side values, and `fillShop` builds a larger shop with scrambled numbers, id gaps
 * and rentals whose book or member no longer exists.
 */
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "reports/ListExport.h"
#include "reports/MainLists.h"
#include "reports/StatusFigures.h"
#include "store/ListLayouts.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// Turns a UTF-16 literal into a `QString`, so the Chinese state, type and caption words can be
// passed and compared directly.
QString s(const char16_t* t) {
    return QString::fromUtf16(t);
}

// Writes one `tsk` row with pinyin "PY", a fixed type, rent 0.5 and price 20. The lent count goes
// into `bjcs` and the state word into `cjh`. A failed insert fails the test and returns from this
// helper only.
void insertBook(Database& db, const QString& tsid, const QString& title, const QString& state, int lent = 0,
                const QDate& stocked = QDate(2026, 1, 1)) {
    // The bound values follow the column list in order, so `lent` lands in `bjcs` and `state` in
    // `cjh`.
    const Outcome<> st = db.exec(QStringLiteral("INSERT INTO tsk (tsid, sm, smpy, rkrq, lx, zj, dj, bjcs, cjh) "
                                                "VALUES (?,?,?,?,?,?,?,?,?)"),
                                 tsid, title, QStringLiteral("PY"), stocked, s(u"武侠类"), 0.5, 20.0, lent, state);
    QVERIFY2(st, qPrintable(st.diagnostic()));
}

// Writes one `hyk` row. `borrowed` goes into `jsbs`, which the member ranking below sorts on, and
// the gender, amount and date are fixed.
void insertMember(Database& db, const QString& hyid, const QString& name, const QString& type, int borrowed = 0) {
    const Outcome<> st = db.exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, xmpy, hyxb, hylx, zfje, jsbs, djrq) "
                                                "VALUES (?,?,?,?,?,?,?,?)"),
                                 hyid, name, QStringLiteral("XM"), s(u"男"), type, 12.5, borrowed, QDate(2026, 2, 1));
    QVERIFY2(st, qPrintable(st.diagnostic()));
}

// Writes one `zjk` row with rent 0.5. `returned` goes into `hf` and `settled` into `qf`, the two
// flags the rental counters and filters read.
void insertRental(Database& db, const QString& hyid, const QString& tsid, const QDate& lent, const QString& returned,
                  const QString& settled) {
    const Outcome<> st = db.exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs, hf, qf) "
                                                "VALUES (?,?,?,?,?,?,?,?)"),
                                 hyid, tsid, 0.5, lent, 10.0, s(u"旧"), returned, settled);
    QVERIFY2(st, qPrintable(st.diagnostic()));
}

// A shop of a few hundred records whose ids have gaps, whose book numbers
// are not in id order, and with rentals whose book is gone.
void fillShop(Database& db) {
    // Every insert and delete below runs in one transaction that only takes effect at the commit
    // at the end.
    Transaction tx(db);
    // Indexing with `i % 5` makes three of every five books in stock, one lent and one lost.
    const QString states[] = {s(u"在库"), s(u"出借"), s(u"在库"), s(u"丢失"), s(u"在库")};
    // Because 37 and 400 share no factor, `(i * 37) % 400` gives each number 0–399 once but out of
    // id order: i=1 gives "0037-1" and i=2 gives "0074-1". The four-digit padding makes text order
    // match numeric order.
    for (int i = 0; i < 400; ++i)
        insertBook(db, QStringLiteral("%1-1").arg((i * 37) % 400, 4, 10, QLatin1Char('0')),
                   QStringLiteral("书%1").arg(i), states[i % 5], i % 9, QDate(2026, 3, 1).addDays(i % 20));
    // Member types cycle with `i % 4`, and the borrowed count is `i % 7`.
    const QString types[] = {s(u"初级会员"), s(u"中级会员"), s(u"高级会员"), s(u"VIP会员")};
    for (int i = 0; i < 300; ++i)
        insertMember(db, QStringLiteral("M%1").arg(i), QStringLiteral("会员%1").arg(i), types[i % 4], i % 7);
    // Rental i names member `(i*13)%300` and book `(i*7)%400`. It is unreturned when i is a
    // multiple of 3 and unsettled when i is a multiple of 4; for example, i=12 is both.
    for (int i = 0; i < 500; ++i)
        insertRental(db, QStringLiteral("M%1").arg((i * 13) % 300),
                     QStringLiteral("%1-1").arg((i * 7) % 400, 4, 10, QLatin1Char('0')),
                     QDate(2026, 1, 1).addDays(i % 60), i % 3 ? s(u"已还") : s(u"未还"),
                     i % 4 ? s(u"已清") : s(u"未清"));
    // Gaps in every id sequence, and rentals whose book or member is gone.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM tsk WHERE id % 7 = 3 AND cjh<>?"), s(u"出借")));
    // Removing members whose id leaves 5 after dividing by 11 leaves rentals that name a member
    // who no longer exists.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM hyk WHERE id % 11 = 5")));
    // Removing rentals whose id leaves 2 after dividing by 5 leaves gaps in the rental ids.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM zjk WHERE id % 5 = 2")));
    QVERIFY(tx.commit());
}

// The list's rows read the plain way: the whole query in its order.
QList<QStringList> everyRow(MainListSource& source) {
    QList<QStringList> rows;
    // The callback returns true for every row, so nothing here cuts the walk short. On failure the
    // rows read so far are kept, and the diagnostic is only logged, so the caller's comparison
    // shows the difference.
    const Outcome<> st = source.forEachRow([&](const ListRow& r) {
        rows.append(r.cells);
        return true;
    });
    if (!st)
        qWarning("%s", qPrintable(st.diagnostic()));
    return rows;
}

// Drops each row's image, so a page can be compared with the cells from `everyRow`.
QList<QStringList> cellsOf(const QList<ListRow>& rows) {
    QList<QStringList> out;
    for (const ListRow& r : rows)
        out.append(r.cells);
    return out;
}

// Folds only A-Z, as the engine's LIKE and NOCASE do.
QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Only 'A'–'Z' are shifted by 32, so 'B' (66) becomes 'b' (98). Accented letters and
        // Chinese characters are left as they are.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return out;
}

// The rentals a search should list, worked out here from the three tables
// read plainly: every (rental, book, member) with equal numbers, in rental,
// book and member id order. A row is named by its rent, its title and name.
QStringList expectedSearch(Database& db, int choice, const QString& text) {
    struct Row {
        qint64 id;
        QStringList values;
    };
    // Column 0 of each query is the row id. The remaining columns become strings, with NULL read
    // as a null `QString`, so a missing number reads as empty and never joins.
    auto readAll = [&](const QString& sql) {
        QList<Row> rows;
        Statement st = db.prepare(sql);
        while (st.next()) {
            QStringList v;
            for (int i = 1; i < st.columnCount(); ++i)
                v << (st.isNull(i) ? QString() : st.text(i));
            rows.append({st.integer(0), v});
        }
        return rows;
    };
    // The rent is read as a whole number because the rental search test writes each rental's index
    // into `rzj` and compares it with the list's ninth cell.
    const QList<Row> rentals = readAll(QStringLiteral("SELECT id, hyid, tsid, CAST(rzj AS INTEGER) FROM zjk"));
    const QList<Row> books = readAll(QStringLiteral("SELECT id, tsid, sm FROM tsk"));
    const QList<Row> members = readAll(QStringLiteral("SELECT id, hyid, hyxm FROM hyk"));
    const QString needle = asciiLower(text);
    QList<std::tuple<qint64, qint64, qint64, QString>> found;
    for (const Row& r : rentals) {
        for (const Row& b : books) {
            // A rental joins a book when their numbers are equal after ASCII folding, so "b-3" on
            // a rental matches book "B-3". An empty or NULL rental number joins nothing.
            if (r.values[1].isEmpty() || asciiLower(b.values[0]) != asciiLower(r.values[1]))
                continue;
            for (const Row& m : members) {
                // Members join the same way on the member number; a rental's member number that no
                // member has drops the rental.
                if (r.values[0].isEmpty() || asciiLower(m.values[0]) != asciiLower(r.values[0]))
                    continue;
                // Choices 21 and 22 search the rental's own member and book numbers, 23 searches
                // the member's name, and anything else searches the book's title.
                const QString searched = choice == 21   ? r.values[0]
                                         : choice == 22 ? r.values[1]
                                         : choice == 23 ? m.values[1]
                                                        : b.values[1];
                // `QString::contains` with an empty needle is true, so an empty search text keeps
                // every joined row.
                if (asciiLower(searched).contains(needle))
                    found.append({r.id, b.id, m.id, r.values[2] + '|' + b.values[1] + '|' + m.values[1]});
            }
        }
    }
    // Tuples sort by rental id, then book id, then member id, so a rental joining both "B-1" and
    // "b-1" yields two rows in book id order.
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& f : found)
        names << std::get<3>(f);
    return names;
}

} // namespace

// Each slot builds its own `TestShop`, so no test sees another's rows. Each `_data` slot feeds
// rows to the slot of the same name.
class MainListsTest : public QObject {
    Q_OBJECT

private slots:
    void layoutsFollowTheirRows();
    void pagesAreSlicesOfTheWholeList_data();
    void pagesAreSlicesOfTheWholeList();
    void wholeOrdersAreDocumented();
    void pagerCounts_data();
    void pagerCounts();
    void rentalCountsKeptWithOddFlags_data();
    void rentalCountsKeptWithOddFlags();
    void rowImagesAndCells();
    void searchTakesTextLiterally_data();
    void searchTakesTextLiterally();
    void searchOfMembersShowsOnePage();
    void rentalSearchAsTheWindowRunsIt_data();
    void rentalSearchAsTheWindowRunsIt();
    void bookCounters();
    void memberAndRentalCounters();
    void rankings();
    void csvBytes();
    void csvOfFilteredList();
    void csvExportCanStop();
};

void MainListsTest::layoutsFollowTheirRows() {
    TestShop shop;
    // Layout kind 1 gives the book list's 14 visible columns; the second is the book number.
    Outcome<QList<ListColumn>> books = ListLayouts::load(shop.db(), 1);
    QVERIFY(books);
    QCOMPARE(books->size(), 14);
    QCOMPARE(books->at(1).caption, s(u"图书编号"));
    // A hidden row drops out; the order is 位置's, not the insertion's.
    QVERIFY(shop.db().exec(QStringLiteral(R"(UPDATE "窗口设置" SET "显示否"=0 WHERE "类型"=2 AND "位置"=3)")));
    // Setting `位置` to -1 moves that column ahead of all others, which is why the first caption
    // checked below is 联系地址.
    QVERIFY(shop.db().exec(QStringLiteral(R"(UPDATE "窗口设置" SET "位置"=-1 WHERE "类型"=2 AND "位置"=11)")));
    Outcome<QList<ListColumn>> members = ListLayouts::load(shop.db(), 2);
    QVERIFY(members);
    // The hidden row is no longer counted among the member columns.
    QCOMPARE(members->size(), 11);
    QCOMPARE(members->first().caption, s(u"联系地址"));
    // With the moved column first, 序号 shifts to index 1 and keeps its width of 72.
    QCOMPARE(members->at(1).caption, s(u"序号"));
    QCOMPARE(members->at(1).width, 72);
    // A kind with no layout rows gives a successful, empty list rather than a failure.
    QVERIFY(ListLayouts::load(shop.db(), 9)->isEmpty());
}

// Each list is paired with eight start positions. Zero and negative positions are turned into
// positions counted from the end by the test, and 10000 lies past the end of every list.
void MainListsTest::pagesAreSlicesOfTheWholeList_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("first");
    const struct {
        const char* name;
        ListKind kind;
        int counter;
    } lists[] = {{"books", ListKind::Books, 0},
                 {"lost books", ListKind::Books, 4},
                 {"new books", ListKind::Books, 5},
                 {"members", ListKind::Members, 0},
                 {"senior members", ListKind::Members, 4},
                 {"rentals", ListKind::Rentals, 0},
                 {"returned rentals", ListKind::Rentals, 1},
                 {"returned unsettled", ListKind::Rentals, 5}};
    for (const auto& l : lists) {
        for (const auto& [where, first] :
             {std::pair{"first", 1}, std::pair{"second", 21}, std::pair{"stride edge", 128},
              std::pair{"after stride", 130}, std::pair{"middle", 200}, std::pair{"near end", -5}, std::pair{"last", 0},
              std::pair{"past end", 10000}})
            QTest::addRow("%s at %s", l.name, where) << int(l.kind) << l.counter << first;
    }
}

void MainListsTest::pagesAreSlicesOfTheWholeList() {
    QFETCH(int, kind);
    QFETCH(int, counter);
    QFETCH(int, first);
    TestShop shop;
    fillShop(shop.db());
    // A fixed date is passed so the list does not depend on the day the test runs.
    const MainList list = MainList::counterList(ListKind(kind), counter, QDate(2026, 3, 10));
    MainListSource whole(shop.db(), list);
    const QList<QStringList> all = everyRow(whole);
    // More than two pages of rows are needed for the start positions to fall inside the list.
    QVERIFY(all.size() > 40);
    // With 120 rows, -5 becomes 115 and 0 becomes 120, the last row alone.
    if (first <= 0)
        first = static_cast<int>(all.size()) + first; // from the end; 0 is the last row
    // A separate source reads the page, so nothing left over from the full walk can supply it.
    MainListSource paged(shop.db(), list);
    Outcome<QList<ListRow>> page = paged.page(first, 20);
    QVERIFY(page);
    // Page positions start at 1 while `mid` starts at 0. Past the end, both sides are empty.
    QCOMPARE(cellsOf(*page), all.mid(first - 1, 20));
}

void MainListsTest::wholeOrdersAreDocumented() {
    TestShop shop;
    fillShop(shop.db());
    MainListSource books(shop.db(), MainList::whole(ListKind::Books));
    const QList<QStringList> rows = everyRow(books);
    // Strictly rising book numbers in column 1 show the whole list is in number order, not in the
    // scrambled id order `fillShop` writes.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY2(rows[i - 1][1] < rows[i][1], qPrintable(rows[i][1]));
    // Counters list books in the order they were entered.
    MainListSource lent(shop.db(), MainList::counterList(ListKind::Books, 2));
    const QList<QStringList> lentRows = everyRow(lent);
    for (int i = 1; i < lentRows.size(); ++i)
        QVERIFY(lentRows[i - 1][0].toInt() < lentRows[i][0].toInt());
    // The fixture has rentals whose book or member is gone: the scroll bar
    // counts them, the rows do not show them.
    MainListSource rentals(shop.db(), MainList::whole(ListKind::Rentals));
    // The pager count is strictly greater than the rows shown, because rentals whose book or
    // member was deleted are counted but not listed.
    QVERIFY(*rentals.pagerCount() > everyRow(rentals).size());
    // `fillShop`'s book delete spares lent books, so the lent counter must list every lent book
    // still in the table.
    QCOMPARE(lentRows.size(), shop.scalar(QStringLiteral("SELECT COUNT(*) FROM tsk WHERE cjh=?"), s(u"出借")).toInt());
}

void MainListsTest::pagerCounts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("sql");
    // The list commands count the whole table; the rental one counts rentals
    // whose book is gone as well.
    QTest::newRow("books") << int(ListKind::Books) << 0 << "SELECT COUNT(*) FROM tsk";
    QTest::newRow("members") << int(ListKind::Members) << 0 << "SELECT COUNT(*) FROM hyk";
    QTest::newRow("rentals") << int(ListKind::Rentals) << 0 << "SELECT COUNT(*) FROM zjk";
    QTest::newRow("lost books") << int(ListKind::Books) << 4 << "SELECT COUNT(*) FROM tsk WHERE cjh='丢失'";
    QTest::newRow("VIP members") << int(ListKind::Members) << 5 << "SELECT COUNT(*) FROM hyk WHERE hylx='VIP会员'";
    // Unlike the whole-rentals count, this counter counts only rentals whose book and member both
    // exist.
    QTest::newRow("unreturned rentals")
        << int(ListKind::Rentals) << 2
        << "SELECT COUNT(*) FROM zjk, tsk, hyk WHERE hyk.hyid=zjk.hyid AND zjk.tsid=tsk.tsid AND hf='未还'";
}

void MainListsTest::pagerCounts() {
    QFETCH(int, kind);
    QFETCH(int, counter);
    QFETCH(QString, sql);
    TestShop shop;
    fillShop(shop.db());
    MainListSource source(shop.db(), MainList::counterList(ListKind(kind), counter));
    Outcome<qint64> n = source.pagerCount();
    QVERIFY(n);
    // The pager count must equal the matching SQL count exactly.
    QCOMPARE(*n, shop.scalar(sql).toLongLong());
}

void MainListsTest::rentalCountsKeptWithOddFlags_data() {
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("sql");
    QTest::newRow("all") << 0 << "SELECT COUNT(*) FROM zjk";
    QTest::newRow("returned") << 1 << "SELECT COUNT(*) FROM zjk WHERE hf='已还'";
    QTest::newRow("out") << 2 << "SELECT COUNT(*) FROM zjk WHERE hf='未还'";
    QTest::newRow("settled") << 3 << "SELECT COUNT(*) FROM zjk WHERE qf='已清'";
    QTest::newRow("unsettled") << 4 << "SELECT COUNT(*) FROM zjk WHERE qf='未清'";
    QTest::newRow("returned, unsettled") << 5 << "SELECT COUNT(*) FROM zjk WHERE qf='未清' AND hf='已还'";
}

// The rental counts come from the figures the database keeps; old data's
// flags the program never writes (none, empty, another word, a trailing
// space) must still be counted exactly as the rows are.
void MainListsTest::rentalCountsKeptWithOddFlags() {
    QFETCH(int, counter);
    QFETCH(QString, sql);
    TestShop shop;
    fillShop(shop.db());
    // Rentals without a book or member are removed first, so the row count at the end can equal
    // the figure.
    QVERIFY(shop.db().exec(QStringLiteral("DELETE FROM zjk WHERE tsid NOT IN (SELECT tsid FROM tsk) "
                                          "OR hyid NOT IN (SELECT hyid FROM hyk)")));
    // The smallest existing book and member numbers make the added rentals join.
    const QString book = shop.scalar(QStringLiteral("SELECT min(tsid) FROM tsk")).toString();
    const QString member = shop.scalar(QStringLiteral("SELECT min(hyid) FROM hyk")).toString();
    // The flag pairs are spliced into the SQL text rather than bound, so NULL is written as a real
    // NULL. The "已还 " value with its trailing space matches neither the returned nor the out
    // count.
    for (const char* flags : {"NULL, NULL", "'', ''", "'还', '清'", "'已还 ', '未清'", "'未还', NULL", "'一', '已清'",
                              "'龥', '未清'", "'A', '已清'"})
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs, hf, qf) "
                                              "VALUES (?, ?, 0.5, '2026-02-01', 10, '旧', %1)")
                                   .arg(QLatin1String(flags)),
                               member, book));
    MainListSource source(shop.db(), MainList::counterList(ListKind::Rentals, counter));
    const Outcome<qint64> n = source.pagerCount();
    QVERIFY_OUTCOME(n);
    QCOMPARE(*n, shop.scalar(sql).toLongLong());
    // The list's rows are as many: every rental here has its book and member.
    QCOMPARE(everyRow(source).size(), *n);
}

void MainListsTest::rowImagesAndCells() {
    TestShop shop;
    insertBook(shop.db(), "A-1", "a", s(u"在库"));
    insertBook(shop.db(), "A-2", "b", s(u"出借"));
    insertBook(shop.db(), "A-3", "c", s(u"丢失"));
    insertMember(shop.db(), "M1", "m", s(u"初级会员"));
    insertMember(shop.db(), "M2", "n", s(u"VIP会员"));
    insertRental(shop.db(), "M1", "A-2", QDate(2026, 3, 1), s(u"未还"), s(u"未清"));
    insertRental(shop.db(), "M2", "A-1", QDate(2026, 3, 2), s(u"已还"), s(u"已清"));
    // Only rental 2, the returned one, gets a return date, days and a total, which the last
    // comparison reads.
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE zjk SET hsrq='2026-03-05', zjts=3, hjzj=1.5 WHERE id=2")));

    MainListSource books(shop.db(), MainList::whole(ListKind::Books));
    QList<int> images;
    const Outcome<QList<ListRow>> firstPage = books.page(1, 20);
    QVERIFY(firstPage);
    for (const ListRow& r : *firstPage)
        images << r.image;
    // Here the in-stock, lent and lost books show images 0, 1 and 2.
    QCOMPARE(images, (QList<int>{0, 1, 2}));
    const ListRow book = books.page(1, 1)->first();
    // The 序号 column shows "1"; dates are written with 年月日; the price 20.0 shows as "20"; and unset
    // columns are empty strings.
    QCOMPARE(book.cells, (QStringList{"1", "A-1", "a", "PY", s(u"2026年1月1日"), "", s(u"武侠类"), "0.5", "20", "0", "",
                                      "", "", s(u"在库")}));
    // The lost-books counter shows every row with the lost picture.
    MainListSource lost(shop.db(), MainList::counterList(ListKind::Books, 4));
    QCOMPARE(lost.page(1, 20)->first().image, 2);

    MainListSource members(shop.db(), MainList::whole(ListKind::Members));
    // The 初级会员 member shows image 3 and the VIP member image 6.
    QCOMPARE(members.page(1, 20)->at(0).image, 3);
    QCOMPARE(members.page(1, 20)->at(1).image, 6);

    MainListSource rentals(shop.db(), MainList::whole(ListKind::Rentals));
    const QList<ListRow> r = *rentals.page(1, 20);
    QCOMPARE(r.size(), 2);
    // Here the unreturned rental shows image 7 and the returned one image 8.
    QCOMPARE(r[0].image, 7);
    QCOMPARE(r[1].image, 8);
    // Not returned: empty return date, days and total.
    QCOMPARE(r[0].cells.mid(5, 5), (QStringList{s(u"2026年3月1日"), "", "", "0.5", ""}));
    // The returned rental shows its return date, 3 days, its rent and the 1.5 total.
    QCOMPARE(r[1].cells.mid(5, 5), (QStringList{s(u"2026年3月2日"), s(u"2026年3月5日"), "3", "0.5", "1.5"}));
}

void MainListsTest::searchTakesTextLiterally_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys"); // field 1 of the matches, in order

    // "0%" finds only "100%纯爱" and not "1000纯爱", so `%` is matched as a character, not as a
    // wildcard.
    QTest::newRow("book title with %") << int(ListKind::Books) << 3 << "0%" << QStringList{"B-1"};
    // "a_b" finds "a_b" but not "axb", so `_` is matched as itself.
    QTest::newRow("book title with _") << int(ListKind::Books) << 3 << "a_b" << QStringList{"B-3"};
    QTest::newRow("book title with quote") << int(ListKind::Books) << 3 << "O'B" << QStringList{"B-5"};
    QTest::newRow("book title with backslash") << int(ListKind::Books) << 3 << "c\\d" << QStringList{"B-6"};
    // Lower-case "b-" finds every "B-" number, so number search ignores case.
    QTest::newRow("book number, any case")
        << int(ListKind::Books) << 1 << "b-" << QStringList{"B-1", "B-2", "B-3", "B-4", "B-5", "B-6"};
    QTest::newRow("book pinyin") << int(ListKind::Books) << 2 << "py"
                                 << QStringList{"B-1", "B-2", "B-3", "B-4", "B-5", "B-6"};
    QTest::newRow("member name with %") << int(ListKind::Members) << 13 << "%" << QStringList{"M2"};
    QTest::newRow("member name with quote") << int(ListKind::Members) << 13 << "'" << QStringList{"M3"};
    QTest::newRow("member number") << int(ListKind::Members) << 11 << "m1" << QStringList{"M1"};
    // Every member's pinyin is "XM", so a literal underscore finds nothing.
    QTest::newRow("member pinyin") << int(ListKind::Members) << 12 << "_" << QStringList{};
    QTest::newRow("rental member number") << int(ListKind::Rentals) << 21 << "m" << QStringList{"M1", "M2", "M3"};
    // No rental's book number contains an underscore, so the search finds nothing.
    QTest::newRow("rental book number with _") << int(ListKind::Rentals) << 22 << "_" << QStringList{};
    QTest::newRow("rental member name with %") << int(ListKind::Rentals) << 23 << "50%" << QStringList{"M2"};
    QTest::newRow("rental title with quote") << int(ListKind::Rentals) << 24 << "O'" << QStringList{"M3"};
    QTest::newRow("rental title with _") << int(ListKind::Rentals) << 24 << "a_" << QStringList{"M1"};
}

void MainListsTest::searchTakesTextLiterally() {
    QFETCH(int, kind);
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    TestShop shop;
    insertBook(shop.db(), "B-1", s(u"100%纯爱"), s(u"在库"));
    insertBook(shop.db(), "B-2", s(u"1000纯爱"), s(u"在库"));
    insertBook(shop.db(), "B-3", "a_b", s(u"在库"));
    insertBook(shop.db(), "B-4", "axb", s(u"在库"));
    insertBook(shop.db(), "B-5", "O'Brien", s(u"在库"));
    insertBook(shop.db(), "B-6", "c\\d", s(u"在库"));
    insertMember(shop.db(), "M1", s(u"张三"), s(u"初级会员"));
    insertMember(shop.db(), "M2", s(u"王50%"), s(u"初级会员"));
    insertMember(shop.db(), "M3", s(u"O'Neil"), s(u"初级会员"));
    insertRental(shop.db(), "M1", "B-3", QDate(2026, 3, 1), s(u"未还"), s(u"未清"));
    insertRental(shop.db(), "M2", "B-1", QDate(2026, 3, 1), s(u"未还"), s(u"未清"));
    insertRental(shop.db(), "M3", "B-5", QDate(2026, 3, 1), s(u"未还"), s(u"未清"));

    const MainList list = MainList::search(ListKind(kind), choice, text);
    MainListSource source(shop.db(), list);
    QStringList found;
    for (const QStringList& row : everyRow(source))
        found << (ListKind(kind) == ListKind::Rentals ? row[0] : row[1]);
    QCOMPARE(found, keys);
}

void MainListsTest::searchOfMembersShowsOnePage() {
    TestShop shop;
    for (int i = 0; i < 30; ++i)
        insertMember(shop.db(), QStringLiteral("M%1").arg(i), QStringLiteral("李%1").arg(i), s(u"初级会员"));
    const MainList list = MainList::search(ListKind::Members, 13, s(u"李"));
    // A member-name search does not show every match at once, while a book-title search does.
    QVERIFY(!list.searchShowsAll());
    QVERIFY(MainList::search(ListKind::Books, 3, "x").searchShowsAll());
    MainListSource source(shop.db(), list);
    const QList<ListRow> page = *source.page(1, 20);
    // Only the first 20 of the 30 matches are read, starting from M0, while the pager counts all
    // 30.
    QCOMPARE(page.size(), 20);
    QCOMPARE(page.first().cells[1], QStringLiteral("M0"));
    QCOMPARE(*source.pagerCount(), 30);
}

void MainListsTest::rentalSearchAsTheWindowRunsIt_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("many"); // more rentals than are read by number

    const struct {
        const char* name;
        int choice;
        QString text;
        bool alsoMany; // run again over more rentals than are read by number
    } cases[] = {
        {"title with a quote", 24, u"O'"_qs, true},
        {"title with %", 24, u"0%"_qs, false},
        {"title with _", 24, u"a_b"_qs, false},
        {"title with a backslash", 24, u"c\\d"_qs, false},
        {"title in other case", 24, u"ABC"_qs, true},
        {"title in Chinese", 24, u"纯爱"_qs, false},
        {"title matching nothing", 24, u"zzz"_qs, true},
        {"title of every book", 24, u""_qs, true},
        {"member name with %", 23, u"50%"_qs, false},
        {"member name, quote", 23, u"'"_qs, true},
        {"member name matching nothing", 23, u"zzz"_qs, false},
        {"member number, any case", 21, u"m1"_qs, true},
        {"member number with _", 21, u"_"_qs, false},
        {"book number, any case", 22, u"b-1"_qs, true},
        {"book number with %", 22, u"%"_qs, false},
    };
    // Each case runs over a few rentals; the cases marked `alsoMany` also run over many.
    for (const auto& c : cases) {
        QTest::addRow("few: %s", c.name) << c.choice << c.text << false;
        if (c.alsoMany)
            QTest::addRow("many: %s", c.name) << c.choice << c.text << true;
    }
}

void MainListsTest::rentalSearchAsTheWindowRunsIt() {
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(bool, many);
    TestShop shop;
    Database& db = shop.db();
    // `writeMany` runs the lambda, which returns false on the first failed insert.
    const bool written = shop.writeMany([&] {
        insertBook(db, "B-1", s(u"100%纯爱"), s(u"在库"));
        // The same number in other case: both rows join (old files; the server's numbers are unique).
        if (!shop.onServer())
            insertBook(db, "b-1", "aBc", s(u"在库"));
        insertBook(db, "B-2", s(u"1000纯爱"), s(u"在库"));
        insertBook(db, "B-3", "a_b", s(u"在库"));
        insertBook(db, "B-4", "axb", s(u"在库"));
        insertBook(db, "B-5", "O'Brien", s(u"在库"));
        insertBook(db, "B-6", "c\\d", s(u"在库"));
        insertBook(db, "B-10", "abc", s(u"在库"));
        insertMember(db, "M1", s(u"张三"), s(u"初级会员"));
        insertMember(db, "m10", s(u"王50%"), s(u"初级会员"));
        insertMember(db, "M3", s(u"O'Neil"), s(u"初级会员"));
        insertMember(db, "M_4", "abc", s(u"初级会员"));
        // The rentals name members and books in other cases than their records ("M10" against
        // "m10", "m3", "b-3"), so the join must fold case. M9 and B-99 match nothing and must
        // never be listed.
        const QStringList rentalMembers = {"M1", "M10", "m3", "M_4", "M9"};                         // M9 is nobody
        const QStringList rentalBooks = {"B-1", "B-2", "b-3", "B-5", "B-6", "B-10", "B-4", "B-99"}; // B-99 is gone
        // Far more rentals than are read by number, or a few; the ids have gaps.
        const int rentals = many ? MainListSource::kIndexedMatches * 2 : 60;
        Statement add =
            db.prepare(QStringLiteral("INSERT INTO zjk (id, hyid, tsid, rzj, jsrq, hf, qf) VALUES (?,?,?,?,?,?,?)"));
        for (int i = 0; i < rentals; ++i) {
            add.reset();
            // The ids are i·3+1, with `kSearchStep` added for every seventh rental, so i=0 gets
            // `kSearchStep`+1, i=1 gets 4 and i=2 gets 7. The rent is i, which names the rental,
            // and the book changes every second rental.
            add.bindAll(qint64(i) * 3 + (i % 7 == 0 ? MainListSource::kSearchStep : 0) + 1,
                        rentalMembers[i % rentalMembers.size()], rentalBooks[(i / 2) % rentalBooks.size()], i,
                        QDate(2026, 3, 1), s(u"未还"), s(u"未清"));
            if (!add.exec())
                return false;
        }
        return true;
    });
    QVERIFY(written);

    const MainList list = MainList::search(ListKind::Rentals, choice, text);
    MainListSource source(db, list);
    QStringList found;
    for (int steps = 0;; ++steps) {
        // A cap of 1000 steps stops a search that never reports done from hanging the test.
        QVERIFY(steps < 1000);
        Outcome<MainListSource::SearchStep> step = source.nextSearchStep(std::numeric_limits<int>::max());
        QVERIFY2(step, qPrintable(step.diagnostic()));
        for (const ListRow& row : step->rows)
            found << row.cells[8] + '|' + row.cells[4] + '|' + row.cells[1];
        if (step->done)
            break;
    }
    const QStringList expected = expectedSearch(db, choice, text);
    // Sizes are compared first, so a mismatch reports the counts before the full lists.
    QCOMPARE(found.size(), expected.size());
    QCOMPARE(found, expected);
}

void MainListsTest::bookCounters() {
    TestShop shop;
    Transaction tx(shop.db());
    for (int i = 0; i < 12; ++i)
        insertBook(shop.db(), QStringLiteral("L-%1").arg(i), "l", s(u"出借"), 0, QDate(2026, 1, 1));
    for (int i = 0; i < 30; ++i) // ten each on 6, 8 (the cut-off day: not new) and 10 March
        insertBook(shop.db(), QStringLiteral("S-%1").arg(i), "s", s(u"在库"), 0,
                   QDate(2026, 3, 6).addDays(qint64{i / 10} * 2));
    // Three lost books take the default stock date of 1 January.
    for (int i = 0; i < 3; ++i)
        insertBook(shop.db(), QStringLiteral("X-%1").arg(i), "x", s(u"丢失"));
    // The 修补 book is stocked after the cutoff but is in none of the counted states.
    insertBook(shop.db(), "Q-1", "q", s(u"修补"), 0, QDate(2026, 3, 15));
    QVERIFY(tx.commit());
    // With the key absent a book stocked in the last six days and today is new.
    const QDate cutoff = newBookCutoff(shop.ctx());
    QCOMPARE(cutoff, QDate(2026, 3, 8));
    Outcome<StatusFigures> f = StatusPanelQueries::figures(shop.db(), ListKind::Books, cutoff);
    QVERIFY(f);
    QCOMPARE(f->title, s(u"图书信息："));
    QCOMPARE(f->captions[3], s(u"丢失图书：      本"));
    // The book in another state is new but counted in no state.
    QCOMPARE(f->numbers, (std::array<qint64, 5>{45, 12, 30, 3, 11}));
    // Setting the new-book days to 30 moves the cutoff back to 13 February.
    QVERIFY(shop.ctx().config().write(ConfigKeys::NewBookDays, "30"));
    QCOMPARE(newBookCutoff(shop.ctx()), QDate(2026, 2, 13));
}

void MainListsTest::memberAndRentalCounters() {
    TestShop shop;
    // With no rows, every figure is zero and the ranking is empty.
    Outcome<StatusFigures> empty = StatusPanelQueries::figures(shop.db(), ListKind::Rentals, {});
    QVERIFY(empty);
    QCOMPARE(empty->numbers, (std::array<qint64, 5>{}));
    QVERIFY(empty->ranking.isEmpty());

    insertMember(shop.db(), "M1", "a", s(u"初级会员"));
    insertMember(shop.db(), "M2", "b", s(u"初级会员"));
    insertMember(shop.db(), "M3", "c", s(u"VIP会员"));
    insertMember(shop.db(), "M4", "d", s(u"钻石会员"));
    Outcome<StatusFigures> m = StatusPanelQueries::figures(shop.db(), ListKind::Members, {});
    QVERIFY(m);
    QCOMPARE(m->captions[4], s(u"VIP 会员：      名"));
    // The figures are total 4, 初级会员 2, the two middle types 0 and VIP 1. The 钻石会员 member counts
    // only in the total.
    QCOMPARE(m->numbers, (std::array<qint64, 5>{4, 2, 0, 0, 1}));

    // Book "A" does not exist, so these figures are shown to come from the rental flags alone.
    insertRental(shop.db(), "M1", "A", QDate(2026, 3, 1), s(u"已还"), s(u"已清"));
    insertRental(shop.db(), "M1", "A", QDate(2026, 3, 1), s(u"已还"), s(u"未清"));
    insertRental(shop.db(), "M1", "A", QDate(2026, 3, 1), s(u"已还"), s(u"未清"));
    insertRental(shop.db(), "M1", "A", QDate(2026, 3, 1), s(u"未还"), s(u"未清"));
    insertRental(shop.db(), "M1", "A", QDate(2026, 3, 1), s(u"未还"), s(u"已清"));
    Outcome<StatusFigures> r = StatusPanelQueries::figures(shop.db(), ListKind::Rentals, {});
    QVERIFY(r);
    QCOMPARE(r->title, s(u"租借信息"));
    // In counter order the figures are returned 3, out 2, settled 2, unsettled 3, and
    // returned-and-unsettled 2.
    QCOMPARE(r->numbers, (std::array<qint64, 5>{3, 2, 2, 3, 2}));
}

void MainListsTest::rankings() {
    TestShop shop;
    for (int i = 0; i < 14; ++i)
        insertBook(shop.db(), QStringLiteral("B-%1").arg(i), QStringLiteral("书%1").arg(i), s(u"在库"), (i * 5) % 14);
    QList<RankingRow> books = *StatusPanelQueries::ranking(shop.db(), ListKind::Books);
    QCOMPARE(books.size(), 10);
    // 书11 is the twelfth book written, so its 序号 is "12".
    QCOMPARE(books.first(), (RankingRow{"12", s(u"书11")})); // 55 % 14 = 13 lendings
    QCOMPARE(books.at(1), (RankingRow{"9", s(u"书8")}));     // 40 % 14 = 12

    insertMember(shop.db(), "M1", "a", s(u"初级会员"), 3);
    insertMember(shop.db(), "M2", "b", s(u"初级会员"), 9);
    insertMember(shop.db(), "M3", "c", s(u"初级会员"), 3);
    QList<RankingRow> members = *StatusPanelQueries::ranking(shop.db(), ListKind::Members);
    // M2 leads with 9. M3 and M1 tie at 3, and M3 is listed first.
    QCOMPARE(members, (QList<RankingRow>{{"2", "b"}, {"3", "c"}, {"1", "a"}}));

    insertRental(shop.db(), "M1", "B-1", QDate(2026, 3, 9), s(u"未还"), s(u"未清"));
    insertRental(shop.db(), "M1", "B-2", QDate(2026, 3, 2), s(u"未还"), s(u"未清"));
    insertRental(shop.db(), "M1", "B-3", QDate(2026, 2, 1), s(u"已还"), s(u"未清"));
    insertRental(shop.db(), "M1", "B-4", QDate(2026, 3, 5), s(u"未还"), s(u"已清"));
    insertRental(shop.db(), "M1", "GONE", QDate(2026, 1, 1), s(u"未还"), s(u"未清"));
    QList<RankingRow> rentals = *StatusPanelQueries::ranking(shop.db(), ListKind::Rentals);
    // Only unreturned rentals whose book exists are ranked, oldest first: rental 2 (2 March),
    // rental 4 (5 March), rental 1 (9 March). Rental 3 is returned and rental 5's book is absent.
    QCOMPARE(rentals, (QList<RankingRow>{{"2", s(u"书2")}, {"4", s(u"书4")}, {"1", s(u"书1")}}));
}

void MainListsTest::csvBytes() {
    // Fields holding a comma, a quote or a line break are quoted, with inner quotes doubled. Plain
    // and empty fields stay bare, text is UTF-8, and no line ending is added.
    QCOMPARE(ListExport::csvLine({"a", "b,c", "say \"hi\"", "two\nlines", "", s(u"书")}),
             QByteArray("a,\"b,c\",\"say \"\"hi\"\"\",\"two\nlines\",,") + QString(s(u"书")).toUtf8());
}

void MainListsTest::csvOfFilteredList() {
    TestShop shop;
    insertBook(shop.db(), "B-1", "plain", s(u"丢失"));
    insertBook(shop.db(), "B-2", "kept", s(u"在库"));
    insertBook(shop.db(), "B-3", "a, \"b\"\nc", s(u"丢失"));
    MainListSource lost(shop.db(), MainList::counterList(ListKind::Books, 4));
    const QString path = shop.path("lost.csv");
    QList<qint64> progress;
    Outcome<qint64> n =
        ListExport::writeCsv(path, {s(u"序号"), s(u"图书编号"), s(u"书名")}, lost, [&](qint64 done, qint64 total) {
            progress << done << total;
            return true;
        });
    QVERIFY(n);
    // Two lost books are written, and progress is reported once here, with 2 of 2.
    QCOMPARE(*n, 2);
    QCOMPARE(progress, (QList<qint64>{2, 2}));
    // The file starts with a UTF-8 byte order mark, rows end in CRLF, and a line break inside a
    // quoted field stays a bare LF. The 序号 cells read 1 and 3, the books' own numbers, not their
    // positions in the filtered list.
    QCOMPARE(shop.fileBytes("lost.csv"), QByteArray("\xEF\xBB\xBF") + s(u"序号,图书编号,书名").toUtf8() +
                                             "\r\n1,B-1,plain\r\n3,B-3,\"a, \"\"b\"\"\nc\"\r\n");
}

void MainListsTest::csvExportCanStop() {
    TestShop shop;
    fillShop(shop.db());
    // A file from an earlier run is removed, so the check at the end reflects only this export.
    QFile::remove(shop.path("all.csv"));
    MainListSource rentals(shop.db(), MainList::whole(ListKind::Rentals));
    Outcome<qint64> n =
        ListExport::writeCsv(shop.path("all.csv"), {"a"}, rentals, [](qint64 done, qint64) { return done < 256; });
    QVERIFY(!n);
    QVERIFY(!QFile::exists(shop.path("all.csv")));
}

// Builds a `main` for the test without a GUI application. The moc output is included because the
// `Q_OBJECT` class lives in this .cpp file.
QTEST_GUILESS_MAIN(MainListsTest)
#include "tst_mainlists.moc"
