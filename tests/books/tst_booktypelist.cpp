/*
 * Exercises BookTypes against a TestShop database, checking both the outcome each call returns and
 * the rows it leaves in tslx (type rows with number bh and name mc) and tsk (books, whose lx
 * column holds a type name). Each slot builds a fresh TestShop and uses the type rows it already
 * holds, such as 魔幻类 and 武侠类, finding their ids by name through typeId. Adding, listing, renaming
 * and deleting are covered, including refusals and a book update that fails part way.
 */
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "books/BookNotices.h"
#include "books/BookTypes.h"

#include <QTest>

namespace {

// The name is bound as a parameter rather than spliced into the SQL. If several rows shared the
// name, the query does not fix which id comes back.
qint64 typeId(TestShop& shop, const QString& name) {
    return shop.scalar(u"select id from tslx where mc=?"_qs, name).toLongLong();
}

} // namespace

class BookTypeListTest : public QObject {
    Q_OBJECT

private slots:
    void orderedByNumberAsText();
    void addRefusesEmptyBoxes_data();
    void addRefusesEmptyBoxes();
    void renameMovesEveryBookOfTheType();
    void numberOnlyChangeNamesTheTypeTwice();
    void failingBookUpdateLeavesTheTypeRowToo();
    void deleteLeavesBooksTheirName();
    void valuesStoredAsTyped();
};

void BookTypeListTest::orderedByNumberAsText() {
    TestShop shop;
    // Emptying tslx first means the listing holds only the four rows added below.
    QVERIFY_OUTCOME(shop.db().exec(u"delete from tslx"_qs));
    BookTypes types(shop.ctx());
    for (const auto& [bh, mc] : {std::pair{u"2"_qs, u"二"_qs}, std::pair{u"10"_qs, u"十"_qs},
                                 std::pair{u"2"_qs, u"又二"_qs}, std::pair{u"1"_qs, u"一"_qs}})
        QVERIFY_OUTCOME(types.add(bh, mc));
    // Numbers compare as text, so "1" < "10" < "2": 一 (1), 十 (10), then both rows numbered 2 in
    // the order they were added.
    const QStringList expected{u"一"_qs, u"十"_qs, u"二"_qs, u"又二"_qs}; // 10 before 2; duplicates both kept
    QCOMPARE(types.names(), expected);
}

void BookTypeListTest::addRefusesEmptyBoxes_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Notice>("notice");
    QTest::addColumn<int>("focus");
    // The focus column holds BookTypes::Field as an int so that it fits a plain data column.
    QTest::newRow("no number") << QString() << u"新类"_qs << BookNotices::typeNumberMissing()
                               << int(BookTypes::Field::Number);
    // With both boxes empty, the number is asked for before the name.
    QTest::newRow("no number and no name asks for the number")
        << QString() << QString() << BookNotices::typeNumberMissing() << int(BookTypes::Field::Number);
    QTest::newRow("no name") << u"09"_qs << QString() << BookNotices::typeNameMissing() << int(BookTypes::Field::Name);
}

void BookTypeListTest::addRefusesEmptyBoxes() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(Notice, notice);
    QFETCH(int, focus);
    TestShop shop;
    // Comparing the row count before and after shows that a refused add writes nothing.
    const qint64 before = shop.count(u"tslx"_qs);
    const auto out = BookTypes(shop.ctx()).add(number, name);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), std::optional<Notice>(notice));
    // missingField is checked on the same inputs, so the box a caller should focus agrees with the
    // notice.
    QCOMPARE(int(BookTypes::missingField(number, name)), focus);
    QCOMPARE(shop.count(u"tslx"_qs), before);
}

void BookTypeListTest::renameMovesEveryBookOfTheType() {
    TestShop shop;
    QVERIFY(shop.db().exec(u"insert into tsk (tsid, sm, lx) values ('1-1','a','魔幻类'),('1-2','b','魔幻类'),"
                           "('2-1','c','武侠类')"_qs));
    const qint64 id = typeId(shop, u"魔幻类"_qs);
    // change takes the id, the old name, the new number and the new name. Books of other types,
    // such as 2-1, must keep their lx.
    const auto out = BookTypes(shop.ctx()).change(id, u"魔幻类"_qs, u"01"_qs, u"奇幻类"_qs);
    QVERIFY_OUTCOME(out);
    QCOMPARE(out.notice()->kind, NoticeKind::Information);
    QCOMPARE(out.notice()->title, u"提示信息："_qs);
    QCOMPARE(out.notice()->text, u"图书类型修改成功！库里所有原为［魔幻类］的图书都改为［奇幻类］了！"_qs);
    QCOMPARE(shop.scalar(u"select count(*) from tsk where lx='奇幻类'"_qs).toInt(), 2);
    QCOMPARE(shop.scalar(u"select lx from tsk where tsid='2-1'"_qs).toString(), u"武侠类"_qs);
    QCOMPARE(shop.scalar(u"select mc from tslx where id=?"_qs, id).toString(), u"奇幻类"_qs);
}

void BookTypeListTest::numberOnlyChangeNamesTheTypeTwice() {
    TestShop shop;
    const qint64 id = typeId(shop, u"武侠类"_qs);
    // Keeping the name and changing only the number still reports typeRenamed, with the same name
    // as both old and new.
    const auto out = BookTypes(shop.ctx()).change(id, u"武侠类"_qs, u"99"_qs, u"武侠类"_qs);
    QVERIFY_OUTCOME(out);
    QCOMPARE(out.notice(), BookNotices::typeRenamed(u"武侠类"_qs, u"武侠类"_qs));
    QCOMPARE(shop.scalar(u"select bh from tslx where id=?"_qs, id).toString(), u"99"_qs);
}

void BookTypeListTest::failingBookUpdateLeavesTheTypeRowToo() {
    TestShop shop;
    QVERIFY_OUTCOME(shop.db().exec(u"insert into tsk (tsid, sm, lx) values ('1-1','a','魔幻类')"_qs));
    // With writes to tsk.lx refused, change must fail. The type row also keeps its old name, so
    // the two tables do not drift apart.
    QVERIFY_OUTCOME(shop.refuseWrites(u"UPDATE OF lx ON tsk"_qs));
    const qint64 id = typeId(shop, u"魔幻类"_qs);
    const auto out = BookTypes(shop.ctx()).change(id, u"魔幻类"_qs, u"01"_qs, u"奇幻类"_qs);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), BookNotices::typeBooksUpdateFailed());
    QCOMPARE(shop.scalar(u"select mc from tslx where id=?"_qs, id).toString(), u"魔幻类"_qs);
    QCOMPARE(shop.scalar(u"select lx from tsk"_qs).toString(), u"魔幻类"_qs);
}

void BookTypeListTest::deleteLeavesBooksTheirName() {
    TestShop shop;
    QVERIFY_OUTCOME(shop.db().exec(u"insert into tsk (tsid, sm, lx) values ('1-1','a','魔幻类')"_qs));
    const qint64 before = shop.count(u"tslx"_qs);
    // Deleting a type removes exactly one tslx row and leaves books that still name it untouched.
    const auto out = BookTypes(shop.ctx()).remove(typeId(shop, u"魔幻类"_qs));
    QVERIFY_OUTCOME(out);
    QCOMPARE(out.notice(), BookNotices::typeDeleted());
    QCOMPARE(shop.count(u"tslx"_qs), before - 1);
    QCOMPARE(shop.scalar(u"select lx from tsk"_qs).toString(), u"魔幻类"_qs);
}

void BookTypeListTest::valuesStoredAsTyped() {
    TestShop shop;
    BookTypes types(shop.ctx());
    // A quote and the SQL wildcards % and _ must be stored exactly as typed.
    QVERIFY_OUTCOME(types.add(u"00"_qs, u"it's_%"_qs));
    // The new row is expected first because "00" sorts ahead of the seeded numbers.
    QCOMPARE(types.names().first(), u"it's_%"_qs);
    QVERIFY_OUTCOME(
        shop.db().exec(u"insert into tsk (tsid, sm, lx) values ('1-1','a','it''s_%'),('1-2','b','itXs_a')"_qs));
    const auto out = types.change(typeId(shop, u"it's_%"_qs), u"it's_%"_qs, u"00"_qs, u"100%'"_qs);
    QVERIFY_OUTCOME(out);
    QCOMPARE(shop.scalar(u"select lx from tsk where tsid='1-1'"_qs).toString(), u"100%'"_qs);
    // Book 1-2 has a name close to the old one. Its lx staying unchanged shows that the rename
    // matches names exactly.
    QCOMPARE(shop.scalar(u"select lx from tsk where tsid='1-2'"_qs).toString(), u"itXs_a"_qs); // no wildcards
}

QTEST_GUILESS_MAIN(BookTypeListTest)
#include "tst_booktypelist.moc"
