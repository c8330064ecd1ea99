// Pages of the main lists after the rows under them changed. A list keeps its
// position map between pages; every page must still be the list's rows at
// that position, read here by a plain LIMIT/OFFSET over the list's order.
#include "TestShop.h"

#include "books/BookCatalog.h"
#include "members/MemberRegistry.h"
#include "reports/LedgerClearing.h"
#include "reports/MainLists.h"

#include <QFile>
#include <QTest>

namespace {

QString s(const char16_t* t) {
    return QString::fromUtf16(t);
}

// Pages of an odd size, so that they do not line up with the map's stride.
constexpr int kPageRows = 23;

// The rental list's rows, joined as the list joins them.
const QString kRentalSql = QStringLiteral("SELECT zjk.hyid, zjk.tsid, zjk.hf, zjk.qf FROM zjk, tsk, hyk "
                                          "WHERE hyk.hyid=zjk.hyid AND zjk.tsid=tsk.tsid %1 ORDER BY zjk.id");
const QList<int> kRentalCells = {0, 3, 11, 12};

// Books numbered out of entry order, members of which only the first 400
// rent, rentals of every state; a few rentals lose their book on the way.
void generate(Database& db) {
    Transaction tx(db);
    const QString states[] = {s(u"在库"), s(u"出借"), s(u"在库"), s(u"丢失")};
    const QString types[] = {s(u"初级会员"), s(u"中级会员"), s(u"高级会员"), s(u"VIP会员")};
    Statement book =
        db.prepare(QStringLiteral("INSERT INTO tsk (tsid, sm, smpy, rkrq, zj, cjh) VALUES (?,?,'S',?,0.5,?)"));
    for (int i = 0; i < 1500; ++i) {
        book.reset();
        book.bindAll(QStringLiteral("%1-1").arg((i * 7919) % 1500, 5, 10, QLatin1Char('0')),
                     QStringLiteral("书%1").arg(i), QDate(2026, 1, 1).addDays(i % 60), states[i % 4]);
        QVERIFY(book.exec());
    }
    Statement member = db.prepare(QStringLiteral("INSERT INTO hyk (hyid, hyxm, hylx) VALUES (?,?,?)"));
    for (int i = 0; i < 700; ++i) {
        member.reset();
        member.bindAll(QStringLiteral("H%1").arg(i), QStringLiteral("会员%1").arg(i), types[i % 4]);
        QVERIFY(member.exec());
    }
    Statement rental =
        db.prepare(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, hf, qf, hjzj) VALUES (?,?,0.5,?,?,?,1.5)"));
    for (int i = 0; i < 3000; ++i) {
        rental.reset();
        rental.bindAll(QStringLiteral("H%1").arg((i * 31) % 400),
                       QStringLiteral("%1-1").arg((i * 3) % 1500, 5, 10, QLatin1Char('0')),
                       QDate(2026, 1, 1).addDays(i % 70), i % 2 ? s(u"已还") : s(u"未还"),
                       i % 2 && i % 3 ? s(u"已清") : s(u"未清"));
        QVERIFY(rental.exec());
    }
    QVERIFY(tx.commit());
}

QStringList texts(Statement& st, int columns) {
    QStringList row;
    for (int c = 0; c < columns; ++c)
        row.append(st.text(c));
    return row;
}

// Rows first .. first + count - 1 of a plain query, by OFFSET.
QList<QStringList> plainPage(Database& db, const QString& sql, qint64 first, int count) {
    Statement st = db.prepare(sql + QStringLiteral(" LIMIT ? OFFSET ?"));
    st.bindAll(qint64(count), first - 1);
    QList<QStringList> rows;
    while (st.next())
        rows.append(texts(st, st.columnCount()));
    if (!st.error().isEmpty())
        qWarning("%s", qPrintable(st.error()));
    return rows;
}

qint64 plainCount(Database& db, const QString& sql) {
    Statement st = db.prepare(QStringLiteral("SELECT count(*) FROM (%1) AS listed").arg(sql));
    return st.next() ? st.integer(0) : -1;
}

QList<QStringList> shownPage(MainListSource& source, qint64 first, int count, const QList<int>& cells) {
    QList<QStringList> rows;
    const Outcome<QList<ListRow>> page = source.page(first, count);
    if (!page)
        qWarning("%s", qPrintable(page.diagnostic()));
    for (const ListRow& r : page ? *page : QList<ListRow>()) {
        QStringList row;
        for (int c : cells)
            row.append(r.cells.value(c));
        rows.append(row);
    }
    return rows;
}

// Pages through the list from position 1 to past `upTo`, as the scroll bar's
// track does, and compares every page; also one page at an odd position.
void compareEveryPage(Database& db, MainListSource& source, const QString& sql, const QList<int>& cells, qint64 upTo,
                      const char* stage) {
    for (qint64 first = 1; first <= upTo + kPageRows; first += kPageRows) {
        const QList<QStringList> shown = shownPage(source, first, kPageRows, cells);
        const QList<QStringList> expected = plainPage(db, sql, first, kPageRows);
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1: page at %2 differs: shown %3 rows, expected %4")
                                                   .arg(stage)
                                                   .arg(first)
                                                   .arg(shown.size())
                                                   .arg(expected.size())));
    }
    QCOMPARE(shownPage(source, 1000, kPageRows, cells), plainPage(db, sql, 1000, kPageRows));
}

QStringList column(Database& db, const QString& sql) {
    Statement st = db.prepare(sql);
    QStringList out;
    while (st.next())
        out.append(st.text(0));
    return out;
}

} // namespace

class ListChangesTest : public QObject {
    Q_OBJECT

private slots:
    void changeCountFollowsWrites();
    void pagesAfterChanges_data();
    void pagesAfterChanges();
};

void ListChangesTest::changeCountFollowsWrites() {
    TestShop shop;
    Database& db = shop.db();
    const qint64 start = db.changeCount();
    Statement read = db.prepare(QStringLiteral("SELECT count(*) FROM tsk"));
    QVERIFY(read.next());
    QCOMPARE(db.changeCount(), start);
    QVERIFY(db.exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES ('1-1'), ('1-2')")));
    // The two rows and, on the file, once for each the books' count kept by
    // its trigger (the server counts the rows a statement names).
    const qint64 added = db.changeCount();
    QCOMPARE(added, start + (shop.onServer() ? 2 : 4));
    {
        // Rolled back, the rows may still have moved meanwhile: counted.
        Transaction tx(db);
        QVERIFY(db.exec(QStringLiteral("DELETE FROM tsk")));
    }
    QVERIFY(db.changeCount() > added);
    // Closed and opened again (a restore), the count never goes back.
    const qint64 beforeClose = db.changeCount();
    shop.ctx().closeDatabase();
    QVERIFY(shop.ctx().openDatabase());
    QVERIFY(db.changeCount() > beforeClose);
}

void ListChangesTest::pagesAfterChanges_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("sql"); // the list's rows in its order
    QTest::addColumn<QList<int>>("cells");
    const QList<int> idAndNumber = {0, 1};
    QTest::newRow("books by number") << 1 << 0 << QStringLiteral("SELECT id, tsid FROM tsk ORDER BY tsid")
                                     << idAndNumber;
    QTest::newRow("books on the shelf") << 1 << 3 << s(u"SELECT id, tsid FROM tsk WHERE cjh='在库' ORDER BY id")
                                        << idAndNumber;
    QTest::newRow("members") << 2 << 0 << QStringLiteral("SELECT id, hyid FROM hyk ORDER BY id") << idAndNumber;
    QTest::newRow("senior members") << 2 << 4 << s(u"SELECT id, hyid FROM hyk WHERE hylx='高级会员' ORDER BY id")
                                    << idAndNumber;
    QTest::newRow("rentals") << 3 << 0 << kRentalSql.arg(QString()) << kRentalCells;
    QTest::newRow("returned") << 3 << 1 << kRentalSql.arg(s(u"AND zjk.hf='已还'")) << kRentalCells;
    QTest::newRow("not returned") << 3 << 2 << kRentalSql.arg(s(u"AND zjk.hf='未还'")) << kRentalCells;
    QTest::newRow("settled") << 3 << 3 << kRentalSql.arg(s(u"AND zjk.qf='已清'")) << kRentalCells;
    QTest::newRow("returned, not settled")
        << 3 << 5 << kRentalSql.arg(s(u"AND zjk.qf='未清' AND zjk.hf='已还'")) << kRentalCells;
}

void ListChangesTest::pagesAfterChanges() {
    QFETCH(int, kind);
    QFETCH(int, counter);
    QFETCH(QString, sql);
    QFETCH(QList<int>, cells);
    TestShop shop;
    Database& db = shop.db();
    generate(db);
    shop.ctx().setOperatorName(s(u"书店老板"));
    shop.keepCopy(QStringLiteral("earlier.db"));

    // One source for the whole test, as the main window keeps one while the
    // clerk pages; its map is made by the first deep page.
    const auto listKind = static_cast<ListKind>(kind);
    MainListSource source(db, counter ? MainList::counterList(listKind, counter) : MainList::whole(listKind));
    qint64 rows = plainCount(db, sql);
    QVERIFY(rows > KeysetPages::kStride);
    compareEveryPage(db, source, sql, cells, rows, "before");

    // Books deleted in the middle of the list, some of them rented before.
    const QStringList books =
        column(db, s(u"SELECT tsid FROM tsk WHERE cjh<>'出借' ORDER BY tsid LIMIT 30 OFFSET 100"));
    QCOMPARE(books.size(), 30);
    BookCatalog catalog(shop.ctx());
    for (const QString& number : books)
        QVERIFY(catalog.remove(number));
    compareEveryPage(db, source, sql, cells, rows, "books deleted");

    // Members without rentals deleted.
    const QStringList members =
        column(db, QStringLiteral("SELECT hyid FROM hyk WHERE hyid NOT IN (SELECT hyid FROM zjk) LIMIT 20 OFFSET 30"));
    QCOMPARE(members.size(), 20);
    MemberRegistry registry(shop.ctx());
    for (const QString& number : members)
        QVERIFY(registry.remove(number));
    compareEveryPage(db, source, sql, cells, rows, "members deleted");

    // 40 rentals returned at the counter (their rows as the rental desk writes them).
    QVERIFY(db.exec(s(u"UPDATE zjk SET hf='已还', hsrq=?, zjts=3, hjzj=1.5 WHERE id IN "
                      u"(SELECT id FROM zjk WHERE hf='未还' ORDER BY id LIMIT 40 OFFSET 60)"),
                    QDate(2026, 3, 15)));
    QCOMPARE(db.changes(), 40);
    compareEveryPage(db, source, sql, cells, rows, "rentals returned");

    // The ledger clearing takes every settled rental out.
    const Outcome<ClearingResult> cleared = LedgerClearing(shop.ctx()).clear();
    QVERIFY2(cleared, qPrintable(cleared.diagnostic()));
    QVERIFY(cleared->rentals > 0);
    compareEveryPage(db, source, sql, cells, rows, "ledger cleared");

    // New rows early in the book numbers and at the end of the rentals.
    QVERIFY(
        db.exec(s(u"INSERT INTO tsk (tsid, sm, cjh) VALUES ('00000-7', '新书', '在库'), ('00001-8', '新书', '在库')")));
    QVERIFY(db.exec(s(u"INSERT INTO zjk (hyid, tsid, jsrq, hf, qf) VALUES ('H3', '00000-7', ?, '已还', '未清')"),
                    QDate(2026, 3, 15)));
    compareEveryPage(db, source, sql, cells, rows, "rows added");

    // A restore puts an earlier shop in its place: the same connection object, other rows.
    shop.putBack(QStringLiteral("earlier.db"));
    rows = plainCount(db, sql);
    compareEveryPage(db, source, sql, cells, rows, "restored");
}

QTEST_GUILESS_MAIN(ListChangesTest)
#include "tst_listchanges.moc"
