/*
 * Unit tests of BookCatalog's logic for the book register: parsing money and copy ranges,
 * numbering copies, adding batches, and finding, modifying and deleting books. The static helpers
 * are checked against tables of inputs. The other calls run against a fresh TestShop database, and
 * the tests read tsk and zjk back with SQL to see what was stored. Each operation returns an
 * Outcome with ok, a value and an optional Notice. The tests hold that a refused or failed call
 * writes nothing: a whole batch or multi-delete is rolled back when one row fails.
 */
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "books/BookCatalog.h"
#include "books/BookNotices.h"

#include <QTest>

namespace {

// One set of fields that passes every check. Money is given as text, and tests change a single
// field to provoke a refusal.
BookFields sampleBook() {
    BookFields f;
    f.entryDate = QDate(2026, 3, 15);
    f.title = u"三国志"_qs;
    f.pinyin = u"SGZ"_qs;
    f.type = u"魔幻类"_qs;
    f.author = u"陈寿"_qs;
    f.price = u"25.50"_qs;
    f.shelf = u"A-3"_qs;
    f.edition = u"第1版"_qs;
    f.note = u"精装"_qs;
    f.rent = u"0.80"_qs;
    return f;
}

// Returns tsid ordered by id, that is, in insertion order, so a test can check both which rows
// exist and the order they were added in.
QStringList bookNumbers(TestShop& shop) {
    QStringList out;
    Statement st = shop.db().prepare(u"select tsid from tsk order by id"_qs);
    while (st.next())
        out.append(st.text(0));
    return out;
}

} // namespace

class BookCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void closedDatabaseIsAFailureNotATakenNumber();
    void nextBaseNumber_data();
    void nextBaseNumber();
    void money_data();
    void money();
    void copyRangeChecks();

    void batchStoresEveryCopyWithAllColumns();
    void batchOfOneCopy();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void takenNumberRollsBackTheWholeBatch();
    void failingRowRollsBackTheWholeBatch();
    void bookNumberLookupIgnoresCase();
    void textsAreStoredAsTyped();

    void modifySavesAndMarksLost();
    void modifyWithBadPriceChangesNothing();
    void modifyFailureLeavesNoLostMark();
    void modifyOfDeletedBookIsNotReportedAsSaved();
    void deleteRefusedWhileLent_data();
    void deleteRefusedWhileLent();
    void deleteSeveralAllOrNone_data();
    void deleteSeveralAllOrNone();
    void longCopyRangeNeedsAsking_data();
    void longCopyRangeNeedsAsking();

    void baseNumberSetting();
};

void BookCatalogTest::nextBaseNumber_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    // The width is kept: "0099" becomes "0100". Past its width the number wraps instead of
    // growing, so "999" becomes "000".
    QTest::newRow("leading zeros kept") << u"000123"_qs << u"000124"_qs;
    QTest::newRow("carry into a zero") << u"0099"_qs << u"0100"_qs;
    QTest::newRow("one digit") << u"7"_qs << u"8"_qs;
    QTest::newRow("outgrows its width: 999 -> 000") << u"999"_qs << u"000"_qs;
    QTest::newRow("ten digits outgrow") << u"9999999999"_qs << u"0000000000"_qs;
    QTest::newRow("ten digits") << u"0000000009"_qs << u"0000000010"_qs;
}

void BookCatalogTest::nextBaseNumber() {
    QFETCH(QString, current);
    QFETCH(QString, next);
    QCOMPARE(BookCatalog::nextBaseNumber(current), next);
}

void BookCatalogTest::money_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("fen");
    // Money is held in fen: "12.50" is 1250, "3." is 300 and ".5" is 50.
    QTest::newRow("two decimals") << u"12.50"_qs << true << qint64(1250);
    QTest::newRow("whole") << u"20"_qs << true << qint64(2000);
    QTest::newRow("trailing point") << u"3."_qs << true << qint64(300);
    QTest::newRow("leading point") << u".5"_qs << true << qint64(50);
    QTest::newRow("awkward fen") << u"2.13"_qs << true << qint64(213);
    QTest::newRow("empty fails") << QString() << false << qint64(0);
    QTest::newRow("point alone fails") << u"."_qs << false << qint64(0);
    QTest::newRow("letters fail") << u"abc"_qs << false << qint64(0);
    QTest::newRow("number then letters fail") << u"12abc"_qs << false << qint64(0);
    QTest::newRow("two points fail") << u"1.2.3"_qs << false << qint64(0);
    // At most two decimals are accepted, and a minus sign is refused.
    QTest::newRow("third decimal fails") << u"1.005"_qs << false << qint64(0);
    QTest::newRow("negative fails") << u"-3"_qs << false << qint64(0);
}

void BookCatalogTest::money() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, fen);
    const std::optional<Money> m = BookCatalog::money(text);
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->fen(), fen);
}

void BookCatalogTest::copyRangeChecks() {
    // rangeReversed is true when the last copy is below the first. An empty last counts as 0, so
    // "1" to "" is reversed.
    QVERIFY(!BookCatalog::rangeReversed(u"1"_qs, u"1"_qs));
    QVERIFY(!BookCatalog::rangeReversed(u"3"_qs, u"5"_qs));
    QVERIFY(BookCatalog::rangeReversed(u"5"_qs, u"3"_qs));
    QVERIFY(BookCatalog::rangeReversed(u"1"_qs, QString()));
    // An empty or zero first copy is taken as 1.
    QCOMPARE(BookCatalog::checkedFirstCopy(QString()), u"1"_qs);
    QCOMPARE(BookCatalog::checkedFirstCopy(u"0"_qs), u"1"_qs);
    QCOMPARE(BookCatalog::checkedFirstCopy(u"4"_qs), u"4"_qs);
}

void BookCatalogTest::batchStoresEveryCopyWithAllColumns() {
    TestShop shop;
    BookCatalog catalog(shop.ctx());
    // Copy numbers are the base, a hyphen and each copy from 3 to 5: 000123-3, 000123-4, 000123-5.
    const auto out = catalog.addCopies(u"000123"_qs, u"3"_qs, u"5"_qs, sampleBook());
    QCOMPARE(out.ok(), true);
    // A successful add also carries a notice, of kind Information.
    QCOMPARE(out.notice(), BookNotices::added());
    QCOMPARE(out.notice()->kind, NoticeKind::Information);
    const QStringList expected{u"000123-3"_qs, u"000123-4"_qs, u"000123-5"_qs};
    QCOMPARE(out.value(), expected);
    QCOMPARE(bookNumbers(shop), expected); // inserted in that order

    Statement st =
        shop.db().prepare(u"select rkrq,sm,smpy,lx,zz,dj,wz,bb,bz,zj,cjh,bjcs from tsk where tsid='000123-4'"_qs);
    QVERIFY(st.next());
    QCOMPARE(st.text(0), u"2026-03-15"_qs);
    QCOMPARE(st.text(1), u"三国志"_qs);
    QCOMPARE(st.text(2), u"SGZ"_qs);
    QCOMPARE(st.text(3), u"魔幻类"_qs);
    QCOMPARE(st.text(4), u"陈寿"_qs);
    // The price text "25.50" is stored as the number 25.5, and the rent "0.80" as 0.8.
    QCOMPARE(st.number(5), 25.5);
    QCOMPARE(st.text(6), u"A-3"_qs);
    QCOMPARE(st.text(7), u"第1版"_qs);
    QCOMPARE(st.text(8), u"精装"_qs);
    QCOMPARE(st.number(9), 0.8);
    QCOMPARE(st.text(10), u"在库"_qs); // the schema's defaults
    // bjcs is not among the fields given, so it reads 0 from the schema's default.
    QCOMPARE(st.integer(11), 0);
}

void BookCatalogTest::batchOfOneCopy() {
    TestShop shop;
    BookCatalog catalog(shop.ctx());
    QCOMPARE(catalog.addCopies(u"000123"_qs, u"1"_qs, u"1"_qs, sampleBook()).ok(), true);
    QCOMPARE(bookNumbers(shop), QStringList{u"000123-1"_qs});
}

// A batch of copies refused before anything is written, and the notice it gets.
struct RefusedBook {
    QString base;
    QString title;
    QString first;
    QString last;
    QString price;
    QString rent;
    Notice notice;
};
Q_DECLARE_METATYPE(RefusedBook)

void BookCatalogTest::refusedBeforeWriting_data() {
    QTest::addColumn<RefusedBook>("c");
    // A missing base number or title gives requiredMissing, a reversed range gives
    // copyRangeReversed, and unparsable money gives addFailed.
    QTest::newRow("no base number") << RefusedBook{
        QString(), u"书"_qs, u"1"_qs, u"1"_qs, u"1"_qs, u"1"_qs, BookNotices::requiredMissing()};
    QTest::newRow("no title") << RefusedBook{
        u"1"_qs, QString(), u"1"_qs, u"1"_qs, u"1"_qs, u"1"_qs, BookNotices::requiredMissing()};
    QTest::newRow("end below start") << RefusedBook{
        u"1"_qs, u"书"_qs, u"5"_qs, u"3"_qs, u"1"_qs, u"1"_qs, BookNotices::copyRangeReversed()};
    QTest::newRow("empty end counts as 0")
        << RefusedBook{u"1"_qs, u"书"_qs, u"1"_qs, QString(), u"1"_qs, u"1"_qs, BookNotices::copyRangeReversed()};
    QTest::newRow("empty price") << RefusedBook{
        u"1"_qs, u"书"_qs, u"1"_qs, u"3"_qs, QString(), u"1"_qs, BookNotices::addFailed()};
    QTest::newRow("empty rent") << RefusedBook{
        u"1"_qs, u"书"_qs, u"1"_qs, u"3"_qs, u"1"_qs, QString(), BookNotices::addFailed()};
    QTest::newRow("price a lone point") << RefusedBook{
        u"1"_qs, u"书"_qs, u"1"_qs, u"1"_qs, u"."_qs, u"1"_qs, BookNotices::addFailed()};
}

void BookCatalogTest::refusedBeforeWriting() {
    QFETCH(RefusedBook, c);
    const QString base = c.base;
    const QString title = c.title;
    const QString first = c.first;
    const QString last = c.last;
    const QString price = c.price;
    const QString rent = c.rent;
    const Notice notice = c.notice;
    TestShop shop;
    BookFields f = sampleBook();
    f.title = title;
    f.price = price;
    f.rent = rent;
    // The base and the copy range are passed separately from the fields, which carry title, price
    // and rent.
    const auto out = BookCatalog(shop.ctx()).addCopies(base, first, last, f);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), notice);
    QCOMPARE(shop.count(u"tsk"_qs), 0);
}

void BookCatalogTest::takenNumberRollsBackTheWholeBatch() {
    TestShop shop;
    // 000123-2 already exists. Adding copies 1 to 3 collides at the second copy, and the notice
    // names the taken number.
    QVERIFY_OUTCOME(shop.db().exec(u"insert into tsk (tsid, sm) values ('000123-2', '旧书')"_qs));
    const auto out = BookCatalog(shop.ctx()).addCopies(u"000123"_qs, u"1"_qs, u"3"_qs, sampleBook());
    QVERIFY(!out.ok());
    QCOMPARE(out.notice()->kind, NoticeKind::Warning);
    QCOMPARE(out.notice()->title, u"出错信息："_qs);
    QCOMPARE(out.notice()->text, u"图书编号 ［000123-2 ］已经被使用，清换个编号！"_qs);
    // Only the old row is left, so copy 000123-1, written before the collision, was rolled back.
    QCOMPARE(bookNumbers(shop), QStringList{u"000123-2"_qs});
}

void BookCatalogTest::failingRowRollsBackTheWholeBatch() {
    TestShop shop;
    // Inserts of tsid 7-3, the third of four copies, are refused. None of the four stays, and the
    // notice is addFailed, of kind Plain.
    QVERIFY_OUTCOME(shop.refuseWrites(u"INSERT ON tsk"_qs, u"NEW.tsid='7-3'"_qs));
    const auto out = BookCatalog(shop.ctx()).addCopies(u"7"_qs, u"1"_qs, u"4"_qs, sampleBook());
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), BookNotices::addFailed());
    QCOMPARE(out.notice()->kind, NoticeKind::Plain);
    QCOMPARE(shop.count(u"tsk"_qs), 0);
}

void BookCatalogTest::bookNumberLookupIgnoresCase() {
    TestShop shop;
    QVERIFY_OUTCOME(shop.db().exec(u"insert into tsk (tsid, sm, dj, zj) values ('AB-1', '书', 12.5, 1)"_qs));
    BookCatalog catalog(shop.ctx());
    // The lookup ignores letter case. Money is given back with two decimals: 12.5 becomes "12.50"
    // and 1 becomes "1.00".
    const auto book = catalog.find(u"ab-1"_qs);
    QVERIFY(book.has_value());
    QCOMPARE(book->number, u"AB-1"_qs);
    QCOMPARE(book->fields.price, u"12.50"_qs);
    QCOMPARE(book->fields.rent, u"1.00"_qs);
    QVERIFY(!catalog.find(u"AB-%"_qs).has_value()); // no wildcard in a book number
    // A copy number taken in other letter case is taken.
    QCOMPARE(catalog.addCopies(u"ab"_qs, u"1"_qs, u"1"_qs, sampleBook()).notice(),
             std::optional<Notice>(BookNotices::numberTaken(u"ab"_qs, 1)));
}

void BookCatalogTest::textsAreStoredAsTyped() {
    TestShop shop;
    BookFields f = sampleBook();
    // Quotes, %, _ and text that looks like SQL must come back exactly as typed.
    f.title = u"It's 100% a_b \"quoted\"'); drop table tsk;--"_qs;
    f.author = u"O'Brien"_qs;
    f.note = u"%_'"_qs;
    BookCatalog catalog(shop.ctx());
    QCOMPARE(catalog.addCopies(u"1"_qs, u"1"_qs, u"1"_qs, f).ok(), true);
    const auto book = catalog.find(u"1-1"_qs);
    QVERIFY(book.has_value());
    QCOMPARE(book->fields.title, f.title);
    QCOMPARE(book->fields.author, f.author);
    QCOMPARE(book->fields.note, f.note);
}

void BookCatalogTest::modifySavesAndMarksLost() {
    TestShop shop;
    BookCatalog catalog(shop.ctx());
    QCOMPARE(catalog.addCopies(u"5"_qs, u"1"_qs, u"2"_qs, sampleBook()).ok(), true);
    BookFields f = sampleBook();
    f.title = u"新书名"_qs;
    f.price = u"30"_qs;
    f.entryDate = QDate(2025, 1, 5);
    // The third argument false leaves the copy 在库. Passed as true on the second call, it marks the
    // copy lost (丢失).
    auto out = catalog.modify(u"5-1"_qs, f, false);
    QVERIFY_OUTCOME(out);
    QCOMPARE(out.notice(), BookNotices::modified());
    QCOMPARE(shop.scalar(u"select sm from tsk where tsid='5-1'"_qs).toString(), u"新书名"_qs);
    QCOMPARE(shop.scalar(u"select dj from tsk where tsid='5-1'"_qs).toDouble(), 30.0);
    QCOMPARE(shop.scalar(u"select rkrq from tsk where tsid='5-1'"_qs).toString(), u"2025-01-05"_qs);
    QCOMPARE(shop.scalar(u"select cjh from tsk where tsid='5-1'"_qs).toString(), u"在库"_qs);
    QCOMPARE(shop.scalar(u"select sm from tsk where tsid='5-2'"_qs).toString(), u"三国志"_qs); // other copy untouched

    QVERIFY_OUTCOME(catalog.modify(u"5-1"_qs, f, true));
    QCOMPARE(shop.scalar(u"select cjh from tsk where tsid='5-1'"_qs).toString(), u"丢失"_qs);
}

void BookCatalogTest::modifyWithBadPriceChangesNothing() {
    TestShop shop;
    BookCatalog catalog(shop.ctx());
    QCOMPARE(catalog.addCopies(u"5"_qs, u"1"_qs, u"1"_qs, sampleBook()).ok(), true);
    BookFields f = sampleBook();
    f.title = u"不该保存"_qs;
    // An empty price fails the whole modify: neither the title nor the lost mark is saved.
    f.price.clear();
    const auto out = catalog.modify(u"5-1"_qs, f, true);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), BookNotices::modifyFailed());
    QCOMPARE(out.notice()->kind, NoticeKind::Warning);
    QCOMPARE(shop.scalar(u"select sm from tsk where tsid='5-1'"_qs).toString(), u"三国志"_qs);
    QCOMPARE(shop.scalar(u"select cjh from tsk where tsid='5-1'"_qs).toString(), u"在库"_qs);
}

// The lost mark and the fields are saved together: a failing mark is reported, not swallowed.
void BookCatalogTest::modifyFailureLeavesNoLostMark() {
    TestShop shop;
    BookCatalog catalog(shop.ctx());
    QCOMPARE(catalog.addCopies(u"5"_qs, u"1"_qs, u"1"_qs, sampleBook()).ok(), true);
    // Only the update of cjh is refused. The title saved with it is rolled back too, and the call
    // fails.
    QVERIFY_OUTCOME(shop.refuseWrites(u"UPDATE OF cjh ON tsk"_qs));
    BookFields f = sampleBook();
    f.title = u"改了"_qs;
    const auto out = catalog.modify(u"5-1"_qs, f, true);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), BookNotices::modifyFailed());
    QCOMPARE(shop.scalar(u"select sm from tsk where tsid='5-1'"_qs).toString(), u"三国志"_qs);
}

// The window was opened on a book that has gone since: nothing is saved, so nothing is reported saved.
void BookCatalogTest::modifyOfDeletedBookIsNotReportedAsSaved() {
    TestShop shop;
    BookCatalog catalog(shop.ctx());
    QCOMPARE(catalog.addCopies(u"5"_qs, u"1"_qs, u"1"_qs, sampleBook()).ok(), true);
    // 5-2 was never added, so the update touches nothing and must report modifyFailed.
    const auto out = catalog.modify(u"5-2"_qs, sampleBook(), true);
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), BookNotices::modifyFailed());
    QCOMPARE(shop.count(u"tsk"_qs), 1);
    QCOMPARE(shop.scalar(u"select cjh from tsk where tsid='5-1'"_qs).toString(), u"在库"_qs);
}

void BookCatalogTest::deleteRefusedWhileLent_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("on the shelf") << u"在库"_qs << true;
    QTest::newRow("lost") << u"丢失"_qs << true;
    // Only a lent copy is refused. Shelf and lost copies are deleted, and their rentals in zjk
    // remain.
    QTest::newRow("lent") << u"出借"_qs << false;
}

void BookCatalogTest::deleteRefusedWhileLent() {
    QFETCH(QString, state);
    QFETCH(bool, deleted);
    TestShop shop;
    QVERIFY_OUTCOME(shop.db().exec(u"insert into tsk (tsid, sm, cjh) values ('9-1', '书', ?)"_qs, state));
    QVERIFY_OUTCOME(shop.db().exec(u"insert into zjk (hyid, tsid) values ('A1', '9-1')"_qs));
    const auto out = BookCatalog(shop.ctx()).remove(u"9-1"_qs);
    QCOMPARE(out.ok(), deleted);
    QCOMPARE(shop.count(u"tsk"_qs), deleted ? 0 : 1);
    QCOMPARE(shop.count(u"zjk"_qs), 1); // rentals stay
    if (deleted)
        QVERIFY(!out.notice().has_value());
    else
        QCOMPARE(out.notice(), std::optional<Notice>(BookNotices::deleteRefusedLent()));
}

void BookCatalogTest::baseNumberSetting() {
    TestShop shop;
    BookCatalog catalog(shop.ctx());
    // With nothing kept yet, no base number is offered.
    QCOMPARE(catalog.offeredBaseNumber(), QString()); // no default
    QVERIFY(catalog.keepBaseNumber(u"000124"_qs));
    QCOMPARE(catalog.offeredBaseNumber(), u"000124"_qs);
    // keepBaseNumber writes to the shop's config, read back here with 编号 and 图书编号.
    QCOMPARE(shop.ctx().config().read(u"编号"_qs, u"图书编号"_qs), u"000124"_qs);
}

// A count that cannot be read says nothing about the number: the add failed.
void BookCatalogTest::closedDatabaseIsAFailureNotATakenNumber() {
    TestShop shop;
    // With the database closed, the check for taken numbers cannot run. The result must be
    // addFailed and not numberTaken.
    shop.db().close();
    const auto out = BookCatalog(shop.ctx()).addCopies(u"000123"_qs, u"1"_qs, u"1"_qs, sampleBook());
    QVERIFY(!out.ok());
    QCOMPARE(out.notice(), BookNotices::addFailed());
}

void BookCatalogTest::deleteSeveralAllOrNone_data() {
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<qint64>("lentChosen");
    // 9-3 and 9-5 are lent. "one gone meanwhile" asks for 8-8, which never existed: it is skipped,
    // not refused, and only 9-1 is deleted.
    QTest::newRow("shelf and lost") << QStringList{u"9-1"_qs, u"9-2"_qs, u"9-4"_qs} << true
                                    << QStringList{u"9-3"_qs, u"9-5"_qs} << qint64(0);
    QTest::newRow("one lent among them: none deleted")
        << QStringList{u"9-1"_qs, u"9-3"_qs, u"9-4"_qs} << false
        << QStringList{u"9-1"_qs, u"9-2"_qs, u"9-3"_qs, u"9-4"_qs, u"9-5"_qs} << qint64(1);
    QTest::newRow("two lent") << QStringList{u"9-3"_qs, u"9-5"_qs} << false
                              << QStringList{u"9-1"_qs, u"9-2"_qs, u"9-3"_qs, u"9-4"_qs, u"9-5"_qs} << qint64(2);
    QTest::newRow("one gone meanwhile") << QStringList{u"9-1"_qs, u"8-8"_qs} << true
                                        << QStringList{u"9-2"_qs, u"9-3"_qs, u"9-4"_qs, u"9-5"_qs} << qint64(0);
}

// Several copies deleted in one transaction, refused whole when any is lent.
void BookCatalogTest::deleteSeveralAllOrNone() {
    QFETCH(QStringList, chosen);
    QFETCH(bool, ok);
    QFETCH(QStringList, left);
    QFETCH(qint64, lentChosen);
    TestShop shop;
    QVERIFY(shop.db().exec(u"insert into tsk (tsid, sm, cjh) values ('9-1', '书', '在库'), ('9-2', '书', '丢失'), "
                           "('9-3', '书', '出借'), ('9-4', '书', '在库'), ('9-5', '书', '出借')"_qs));
    // A rental on 9-1. Deleting the book must leave it in zjk.
    QVERIFY(shop.db().exec(u"insert into zjk (hyid, tsid) values ('A1', '9-1')"_qs));
    const Outcome<qint64> out = BookCatalog(shop.ctx()).removeAll(chosen);
    QCOMPARE(out.ok(), ok);
    QStringList stored = bookNumbers(shop);
    stored.sort();
    QCOMPARE(stored, left);
    QCOMPARE(shop.count(u"zjk"_qs), 1); // rentals stay
    if (ok) {
        // The value is the number of books deleted. For "shelf and lost" that is 5 - 2 = 3, and
        // for "one gone meanwhile" 5 - 4 = 1.
        QCOMPARE(out.value(), qint64(5 - left.size()));
        QVERIFY(!out.notice().has_value());
    } else {
        // The refusal notice carries the number of lent copies among those chosen, 1 or 2 here.
        QCOMPARE(out.notice(), std::optional<Notice>(BookNotices::deleteManyRefusedLent(lentChosen)));
    }
}

void BookCatalogTest::longCopyRangeNeedsAsking_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("asked");
    // copiesToConfirm returns the number of copies when it exceeds 100, and 0 otherwise. From 50
    // to 200 is 200 - 50 + 1 = 151.
    QTest::newRow("100 copies: not asked") << u"7"_qs << u"1"_qs << u"100"_qs << u"书"_qs << qint64(0);
    QTest::newRow("101 copies") << u"7"_qs << u"1"_qs << u"101"_qs << u"书"_qs << qint64(101);
    QTest::newRow("from 50 to 200") << u"7"_qs << u"50"_qs << u"200"_qs << u"书"_qs << qint64(151);
    // A 15-digit last copy is counted exactly as a qint64.
    QTest::newRow("15 digits") << u"7"_qs << u"1"_qs << u"999999999999999"_qs << u"书"_qs << qint64(999999999999999);
    // A batch that would be refused anyway (reversed range, no title or no base number) returns 0,
    // so the operator is not asked first.
    QTest::newRow("reversed: refused, not asked") << u"7"_qs << u"300"_qs << u"1"_qs << u"书"_qs << qint64(0);
    QTest::newRow("no title: refused, not asked") << u"7"_qs << u"1"_qs << u"500"_qs << QString() << qint64(0);
    QTest::newRow("no number: refused, not asked") << QString() << u"1"_qs << u"500"_qs << u"书"_qs << qint64(0);
}

void BookCatalogTest::longCopyRangeNeedsAsking() {
    QFETCH(QString, base);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, title);
    QFETCH(qint64, asked);
    BookFields f = sampleBook();
    f.title = title;
    QCOMPARE(BookCatalog::copiesToConfirm(base, first, last, f), asked);
}

// QTEST_GUILESS_MAIN runs the slots in an application without a GUI, because nothing here opens a
// window.
QTEST_GUILESS_MAIN(BookCatalogTest)
#include "tst_bookcatalog.moc"
