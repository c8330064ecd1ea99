// The counter: loading members and books, renting, totals, returning and
// settling in the three payment modes, and the lookup.
#include "OutcomeChecks.h"
#include "ShopBuilder.h"
#include "TestShop.h"

#include "common/MoneyNotices.h"
#include "members/MemberAccounts.h"
#include "members/MemberNotices.h"
#include "members/MemberRegistry.h"
#include "rental/Lookup.h"
#include "rental/RentalDesk.h"
#include "rental/RentalNotices.h"

#include <QTest>

#include <functional>

namespace {

// An amount as stored, read to the fen whatever the engine's column type.
template <typename... Args> Money storedMoney(TestShop& shop, const QString& sql, const Args&... args) {
    // The query runs on the shop's own connection, inside any transaction open there.
    Statement st = shop.db().prepare(sql);
    // The arguments bind in order to the '?' placeholders.
    st.bindAll(args...);
    // Only column 0 of the first row is read, as Money; a query with no row gives a zero Money.
    return st.next() ? st.money(0) : Money();
}

// Used as the shop's today: rentals made at the desk are stored with this date, and the running
// charges below count days up to it.
const QDate kToday(2026, 3, 15);

using ShopBuilder::addBook;
using ShopBuilder::addMember;
using ShopBuilder::addRental;

// Every row of the three tables the desk writes, to show that a failed
// operation left them as they were.
QStringList snapshot(TestShop& shop) {
    // Rows are joined cell by cell with '|' and listed table after table.
    QStringList rows;
    // Ordering by id keeps two snapshots of unchanged tables equal line for line.
    for (const char* sql :
         {"SELECT * FROM zjk ORDER BY id", "SELECT * FROM tsk ORDER BY id", "SELECT * FROM hyk ORDER BY id"}) {
        Statement st = shop.db().prepare(QString::fromUtf8(sql));
        while (st.next()) {
            QStringList cells;
            // Every column is turned into text, so any changed cell, NULL or not, shows as a
            // different line.
            for (int c = 0; c < st.columnCount(); ++c)
                cells << st.value(c).toString();
            rows << cells.join(u'|');
        }
    }
    return rows;
}

// Collects the ids of the given rows, used to tick every listed rental at once.
QSet<qint64> idsOf(const QList<RentalRow>& rows) {
    QSet<qint64> ids;
    for (const RentalRow& r : rows)
        ids.insert(r.id);
    return ids;
}

} // namespace

// Registers the two types used as data columns: an operation run against the shop's context, and a
// payment mode.
Q_DECLARE_METATYPE(std::function<bool(AppContext&)>)
Q_DECLARE_METATYPE(PaymentMode)

class RentalDeskTest : public QObject {
    Q_OBJECT

private slots:
    void loadMemberRefuses_data();
    void loadMemberRefuses();
    void loadMemberFillsTheMember();
    void loadMemberListsRentalsWithRunningCharges();
    void sameDayCountCoversEveryRentalOfTheDay();
    void rentalDatedAfterTodayChargesOneDay();
    void loadBook_data();
    void loadBook();
    void loadBookRefusesALentBook();
    void rentWritesRentalBookAndMember();
    void rentedBookIsListedAndRefused();
    void rentRefuses_data();
    void rentRefuses();
    void totalsOverTicks();
    void settle_data();
    void settle();
    void settleHandsBackMemberAndReceipt_data();
    void settleHandsBackMemberAndReceipt();
    void settleAccountShortByOneCentWritesNothing();
    void settleAccountExactBalanceUsesItUp();
    void settleAccountKeepsTopUpMadeAfterLoading();
    void settleAccountBalanceEqualToRent_data();
    void settleAccountBalanceEqualToRent();
    void settleAccountSweepOfEveryTenthFen();
    void settleTwoHundredBooksToTheFen();
    void settleDebtLaterInCash();
    void settleVanishedRentalRollsBack_data();
    void settleVanishedRentalRollsBack();
    void settleNothingTicked();
    void failedReadIsAnError();
    void transactionThatDidNotBeginWritesNothing_data();
    void transactionThatDidNotBeginWritesNothing();
    void lookupMembers_data();
    void lookupMembers();
    void lookupBooks_data();
    void lookupBooks();
};

// Numbers that must not load anybody, with whether a not-found notice is expected.
void RentalDeskTest::loadMemberRefuses_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("notice");
    // An empty number fails without any notice.
    QTest::newRow("empty number: silent") << QString() << false;
    // A number nobody has gets the not-found notice naming it.
    QTest::newRow("unknown number") << QStringLiteral("B002") << true;
    // The number is matched exactly, not as a LIKE pattern, so "A0%" finds nobody although A001
    // exists.
    QTest::newRow("a LIKE wildcard names nobody") << QStringLiteral("A0%") << true;
    // "_" is not a one-character wildcard either.
    QTest::newRow("an underscore names nobody") << QStringLiteral("A_01") << true;
    // A prefix of an existing number is not a match.
    QTest::newRow("a prefix names nobody") << QStringLiteral("A0") << true;
}

// Only A001 exists, so each row's number must fail to load.
void RentalDeskTest::loadMemberRefuses() {
    QFETCH(QString, number);
    QFETCH(bool, notice);
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"));
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> out = desk.loadMember(number);
    // An Outcome that converts to false is a failure; its notice is then checked separately.
    QVERIFY(!out);
    // The notice quotes the number exactly as it was typed.
    if (notice)
        QCOMPARE(out.notice(), std::optional(MemberNotices::notFound(number)));
    else
        QVERIFY(!out.notice());
}

// Loads one member and checks each field the counter fills from the stored row.
void RentalDeskTest::loadMemberFillsTheMember() {
    TestShop shop;
    // A balance of 12.5, to check how the balance text is written.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("高级会员"), 12.5);
    RentalDesk desk(shop.ctx());
    // Typed in lower case: the match ignores case and the stored number is returned.
    const Outcome<LoadedMember> out = desk.loadMember(QStringLiteral("a001")); // case does not matter
    QVERIFY(out);
    const MemberFields& m = out->member;
    // The number comes back as stored, in upper case, not as typed.
    QCOMPARE(m.number, QStringLiteral("A001"));
    QCOMPARE(m.name, QStringLiteral("张三"));
    QCOMPARE(m.type, QStringLiteral("高级会员"));
    // The balance text is the stored amount unpadded: "12.5", not "12.50".
    QCOMPARE(m.balanceText, QStringLiteral("12.5"));
    // The joining date is the one addMember stored; none is passed here.
    QCOMPARE(m.joined, QDate(2026, 1, 1));
    // A member with no rentals still loads, with an empty list.
    QVERIFY(out->rentals.isEmpty());
}

// Builds one member's mix of open, credit-returned and settled rentals, plus another member's, and
// checks which are listed, in what order, with what charges.
void RentalDeskTest::loadMemberListsRentalsWithRunningCharges() {
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"));
    addMember(shop, QStringLiteral("B001"), QStringLiteral("中级会员"));
    // Six books at a rent of 0.5; their titles are "书" followed by the number.
    for (const char* n : {"1-1", "1-2", "1-3", "2-1", "2-2", "3-1"})
        addBook(shop, QString::fromLatin1(n), QStringLiteral("书") + QString::fromLatin1(n), QStringLiteral("S"), 0.5);
    // Six days before today; with the rentals below the ages run six and five days.
    const QDate mar9(2026, 3, 9);
    // Two old books the same day: charged every two days; 6 days is 3 units.
    const qint64 a = addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), mar9, 0.5);
    // With a, two old books the same day make the period 2: 6 days are 3 units of 0.5 = 1.5.
    const qint64 b = addRental(shop, QStringLiteral("A001"), QStringLiteral("1-2"), mar9, 0.5);
    // A new book alone: daily; 5 days.
    const qint64 c = addRental(shop, QStringLiteral("A001"), QStringLiteral("2-1"), QDate(2026, 3, 10), 0.4,
                               QStringLiteral("新"), 5);
    // Returned on credit: stored days and charge, not a running one.
    const qint64 d = addRental(shop, QStringLiteral("A001"), QStringLiteral("2-2"), QDate(2026, 3, 1), 0.5,
                               QStringLiteral("旧"), 0, QStringLiteral("已还"), QStringLiteral("未清"), 3, 1.2);
    // Settled: not listed.
    addRental(shop, QStringLiteral("A001"), QStringLiteral("3-1"), QDate(2026, 3, 2), 0.5, QStringLiteral("旧"), 0,
              QStringLiteral("已还"), QStringLiteral("已清"), 1, 0.5);
    // Another member's rental the same day does not raise A001's count.
    addRental(shop, QStringLiteral("B001"), QStringLiteral("1-3"), QDate(2026, 3, 10), 0.5, QStringLiteral("新"));

    // A desk on the shop's context; loading below reads the rentals from the database.
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> out = desk.loadMember(QStringLiteral("A001"));
    QVERIFY(out);
    const QList<RentalRow>& rows = out->rentals;
    // a, b, c and d: the settled rental and the other member's are left out.
    QCOMPARE(rows.size(), 4);
    // Returned ones first (已 sorts before 未), then by date, old before new.
    QCOMPARE(rows[0].id, d);
    // d was returned on credit, so it shows its stored 3 days and 1.2 instead of a running charge.
    QVERIFY(rows[0].returned);
    QCOMPARE(rows[0].days, 3);
    QCOMPARE(rows[0].charge, yuan(1.2));
    // a and b follow, both rented on the same day; their order is by id here.
    QCOMPARE(rows[1].id, a);
    QCOMPARE(rows[2].id, b);
    for (int i : {1, 2}) {
        // Six days from rental to today with period 2: 3 units of 0.5 each.
        QCOMPARE(rows[i].days, 6);
        QCOMPARE(rows[i].charge, yuan(1.5));
        QCOMPARE(rows[i].marker, QStringLiteral("旧"));
        QVERIFY(!rows[i].returned);
    }
    // c, a new book alone that day, stays daily: 5 days × 0.4 = 2.0; B001's rental that day does
    // not count for it.
    QCOMPARE(rows[3].id, c);
    QCOMPARE(rows[3].days, 5);
    QCOMPARE(rows[3].charge, yuan(2.0));
    // The deposit of 5 passed to addRental comes back as the row's deposit.
    QCOMPARE(rows[3].deposit, yuan(5));
    // The title is read from the book, not from the rental row.
    QCOMPARE(rows[3].title, QStringLiteral("书2-1"));
    QCOMPARE(rows[3].rented, QDate(2026, 3, 10));
}

// Shows that the same-day count takes in every row of the member on that day still in the table,
// settled ones too.
void RentalDeskTest::sameDayCountCoversEveryRentalOfTheDay() {
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"));
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.5);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("二"), QStringLiteral("E"), 0.5);
    // Five days before today.
    const QDate mar10(2026, 3, 10);
    // The other rental of the day is returned and paid, but still in the table:
    // it counts until the ledger is cleared.
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), mar10, 0.5, QStringLiteral("旧"), 0,
              QStringLiteral("已还"), QStringLiteral("已清"), 1, 0.5);
    // The open rental of the same day; alone it would be charged daily.
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-2"), mar10, 0.5);
    RentalDesk desk(shop.ctx());
    Outcome<LoadedMember> out = desk.loadMember(QStringLiteral("A001"));
    QVERIFY(out);
    // Only the open row is listed; the settled one still raises the same-day count.
    QCOMPARE(out->rentals.size(), 1);
    // Five days: with period 2 that is 3 units, with period 1 it would be 5.
    QCOMPARE(out->rentals[0].days, 5);
    QCOMPARE(out->rentals[0].charge, yuan(1.5)); // period 2: 3 units

    // Deleting the settled rows from zjk takes them out of the count.
    QVERIFY(shop.db().exec(QStringLiteral("DELETE FROM zjk WHERE qf='已清'")));
    // Reloading recomputes the running charge with the same-day count now 1.
    out = desk.loadMember(QStringLiteral("A001"));
    QCOMPARE(out->rentals[0].charge, yuan(2.5)); // alone now: daily
}

// A rental dated four days after today, as after the clock was set back.
void RentalDeskTest::rentalDatedAfterTodayChargesOneDay() {
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("中级会员"));
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.5);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), kToday.addDays(4), 0.5);
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> out = desk.loadMember(QStringLiteral("A001"));
    QVERIFY(out);
    // The negative day count is floored at one.
    QCOMPARE(out->rentals[0].days, 1);
    // One day at 0.5, never a negative charge.
    QCOMPARE(out->rentals[0].charge, yuan(0.5));
}

// Loads the same book for different member types and checks the proposed terms.
void RentalDeskTest::loadBook_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("memberType");
    QTest::addColumn<QString>("dailyRent");
    QTest::addColumn<QString>("deposit"); // null: the deposit box keeps its text
    // A junior member: the book's 0.5 as "0.50" and the default deposit "5.00".
    QTest::newRow("junior") << "1-1"
                            << "初级会员"
                            << "0.50"
                            << "5.00";
    // Blanks around the typed number are dropped; a senior member gets 0.8 × 0.5 = "0.40" and no
    // deposit.
    QTest::newRow("blanks around the number are dropped") << "  1-1 "
                                                          << "高级会员"
                                                          << "0.40"
                                                          << "0.00";
    // A VIP member gets the flat "0.5", not derived from the book's rent.
    QTest::newRow("vip flat rent") << "1-1"
                                   << "VIP会员"
                                   << "0.5"
                                   << "0.00";
    // No member loaded: rent "0.00" and no deposit, so the box keeps whatever it shows.
    QTest::newRow("no member loaded") << "1-1" << QString() << "0.00" << QString();
    // A book marked '丢失' loads without a notice; only '出借' counts as lent out.
    QTest::newRow("a lost book loads too") << "9-9"
                                           << "中级会员"
                                           << "0.50"
                                           << "0.00";
}

// Loads the typed number for the row's member type and checks the book's own fields and the
// proposal.
void RentalDeskTest::loadBook() {
    QFETCH(QString, typed);
    QFETCH(QString, memberType);
    QFETCH(QString, dailyRent);
    QFETCH(QString, deposit);
    TestShop shop;
    // The book every row but the last loads, rent 0.5.
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    // The book marked lost, loaded by the last row.
    addBook(shop, QStringLiteral("9-9"), QStringLiteral("笑傲江湖"), QStringLiteral("XAJH"), 0.5,
            QStringLiteral("丢失"));
    RentalDesk desk(shop.ctx());
    const Outcome<CounterBook> out = desk.loadBook(typed, memberType);
    QVERIFY(out);
    // No notice: neither book is lent out.
    QVERIFY(!out.notice());
    QVERIFY(!out->lentOut);
    // The number comes back trimmed, as the rental will store it.
    QCOMPARE(out->number, typed.trimmed());
    // The book's rent as stored, unformatted: "0.5".
    QCOMPARE(out->rent, QStringLiteral("0.5"));
    // Price, author and stocking date are what addBook stored for these books; none is passed
    // here.
    QCOMPARE(out->price, QStringLiteral("20"));
    QCOMPARE(out->author, QStringLiteral("金庸"));
    QCOMPARE(out->stocked, QDate(2026, 1, 1));
    QCOMPARE(out->proposed.dailyRent, dailyRent);
    // A null expected deposit means the proposal carries none.
    QCOMPARE(out->proposed.deposit, deposit.isNull() ? std::optional<QString>() : std::optional(deposit));
}

// A lent-out book is still loaded, with a warning; an unknown or pattern-like number is not.
void RentalDeskTest::loadBookRefusesALentBook() {
    TestShop shop;
    // Marked '出借' as if it were out with another member.
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5,
            QStringLiteral("出借"));
    RentalDesk desk(shop.ctx());
    // The outcome is a success: the counter gets the book together with the lent-out flag and
    // notice.
    const Outcome<CounterBook> lent = desk.loadBook(QStringLiteral("1-1"), QStringLiteral("初级会员"));
    QVERIFY(lent);
    QVERIFY(lent->lentOut);
    QCOMPARE(lent.notice(), std::optional(RentalNotices::bookLentOut()));

    // An unknown number fails; the notice quotes it as typed, blanks included.
    const Outcome<CounterBook> missing = desk.loadBook(QStringLiteral(" 7-7 "), QStringLiteral("初级会员"));
    QVERIFY(!missing);
    QCOMPARE(missing.notice(), std::optional(RentalNotices::bookNotFound(QStringLiteral(" 7-7 "))));
    // A pattern is no number.
    QVERIFY(!desk.loadBook(QStringLiteral("1-%"), QString()));
    // An empty number gives no notice at all.
    QVERIFY(!desk.loadBook(QString(), QString()).notice());
}

// Renting writes one zjk row, marks the book lent and counts it, counts the rental on the member,
// and leaves the balance alone.
void RentalDeskTest::rentWritesRentalBookAndMember() {
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"));
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    // The desk's clock decides the rental date and the new/old age.
    RentalDesk desk(shop.ctx());
    // Stocked exactly 新旧书 (7) days ago: still new. Boxes typed over by hand.
    const Outcome<qint64> out = desk.rent({QStringLiteral("A001"), QStringLiteral(" 1-1  "), kToday.addDays(-7),
                                           QStringLiteral("0.45"), QStringLiteral("3")});
    // QVERIFY2 prints the outcome's diagnostic if the rental fails.
    QVERIFY2(out, qPrintable(out.diagnostic()));
    QVERIFY(!out.notice()); // no success message

    // Every column the rental writes, in one row.
    Statement st =
        shop.db().prepare(QStringLiteral("SELECT id,hyid,tsid,rzj,jsrq,bsyj,xjs,hf,qf,hsrq,zjts,hjzj FROM zjk"));
    QVERIFY(st.next());
    // The returned id is the id of the new row.
    QCOMPARE(st.integer(0), *out);
    QCOMPARE(st.text(1), QStringLiteral("A001"));
    QCOMPARE(st.text(2), QStringLiteral("1-1")); // the trimmed number, as in the update
    // The daily rent as typed, 0.45, not the book's proposed 0.50.
    QCOMPARE(st.number(3), 0.45);
    // The rental date is today from the shop's clock; the request carries only the stocking date.
    QCOMPARE(st.text(4), QStringLiteral("2026-03-15"));
    // The typed deposit, 3, is what the row keeps.
    QCOMPARE(st.number(5), 3.0);
    // Stocked exactly seven days ago, the default boundary: new.
    QCOMPARE(st.text(6), QStringLiteral("新"));
    // hf starts as 未还 and qf as 未清.
    QCOMPARE(st.text(7), QStringLiteral("未还"));
    QCOMPARE(st.text(8), QStringLiteral("未清"));
    // hsrq, zjts and hjzj stay NULL until the book is returned.
    QVERIFY(st.isNull(9) && st.isNull(10) && st.isNull(11));
    // Exactly one row was written.
    QVERIFY(!st.next());
    // The book's cjh is now 出借, which makes the next loadBook report it lent out.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT cjh FROM tsk WHERE tsid='1-1'")).toString(), QStringLiteral("出借"));
    // The book's bjcs counter went up to 1.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT bjcs FROM tsk WHERE tsid='1-1'")).toInt(), 1);
    // The member's jsbs counter went up to 1.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT jsbs FROM hyk WHERE hyid='A001'")).toInt(), 1);
    // zfje still reads 0.0: renting takes no money from the account.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='A001'")).toDouble(), 0.0);

    // One day more than 新旧书: old.
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    // Stocked eight days ago, one past the boundary.
    QVERIFY(desk.rent({QStringLiteral("A001"), QStringLiteral("1-2"), kToday.addDays(-8), QStringLiteral("0.5"),
                       QStringLiteral("0")}));
    // So this rental is stored as old.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT xjs FROM zjk WHERE tsid='1-2'")).toString(), QStringLiteral("旧"));
}

// Rents two books with the terms the desk proposed, as the counter would, then checks the listing
// and that the book now loads as lent out.
void RentalDeskTest::rentedBookIsListedAndRefused() {
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"));
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    RentalDesk desk(shop.ctx());
    // Each book is loaded for a junior member before renting it, as the counter does.
    for (const char* n : {"1-1", "1-2"}) {
        const Outcome<CounterBook> book = desk.loadBook(QString::fromLatin1(n), QStringLiteral("初级会员"));
        // Neither book is out yet.
        QVERIFY(book && !book->lentOut);
        // A junior member is always proposed a deposit, so the optional can be read directly.
        QVERIFY(desk.rent(
            {QStringLiteral("A001"), book->number, book->stocked, book->proposed.dailyRent, *book->proposed.deposit}));
    }
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    // Both rentals are listed.
    QCOMPARE(member->rentals.size(), 2);
    for (const RentalRow& r : member->rentals) {
        // Rented today: one day at 0.5, with the proposed deposit of 5.
        QCOMPARE(r.days, 1);
        QCOMPARE(r.charge, yuan(0.5));
        QCOMPARE(r.deposit, yuan(5.0));
    }
    // Loading the book again now reports it lent out.
    QVERIFY(desk.loadBook(QStringLiteral("1-1"), QStringLiteral("初级会员"))->lentOut);
}

// Requests the desk must refuse, each with the notice it gives; rentRefuses also checks that no
// table changed.
void RentalDeskTest::rentRefuses_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("deposit");
    // Notice is a registered type, so whole notices can be compared.
    QTest::addColumn<Notice>("notice");
    const Notice dbFailed = RentalNotices::databaseFailed();
    // The notice for a book that could not be marked lent; the last two rows end with it.
    const Notice markFailed = RentalNotices::lendMarkFailed();
    // With both numbers missing the book number is checked first.
    QTest::newRow("both numbers empty: the book is asked first") << QString() << QString() << "0.5"
                                                                 << "0" << RentalNotices::bookNumberMissing();
    // A book number of blanks only counts as missing.
    QTest::newRow("blanks only are no book number") << "A001"
                                                    << "   "
                                                    << "0.5"
                                                    << "0" << RentalNotices::bookNumberMissing();
    // A book number alone is not enough.
    QTest::newRow("member number empty") << QString() << "1-1"
                                         << "0.5"
                                         << "0" << RentalNotices::memberNumberMissing();
    // The box names the money notices quote.
    const QString rentBox = RentalNotices::dailyRentBox();
    const QString depositBox = RentalNotices::depositBox();
    // An empty rent box is Money::Problem::Empty.
    QTest::newRow("rent box empty") << "A001"
                                    << "1-1" << QString() << "0"
                                    << MoneyNotices::invalid(rentBox, Money::Problem::Empty);
    // A lone "." is not a number.
    QTest::newRow("deposit box not a number") << "A001"
                                              << "1-1"
                                              << "0.5"
                                              << "." << MoneyNotices::invalid(depositBox, Money::Problem::NotANumber);
    // Negative amounts are refused in either box.
    QTest::newRow("negative rent") << "A001"
                                   << "1-1"
                                   << "-25"
                                   << "0" << MoneyNotices::invalid(rentBox, Money::Problem::Negative);
    QTest::newRow("negative deposit") << "A001"
                                      << "1-1"
                                      << "0.5"
                                      << "-5" << MoneyNotices::invalid(depositBox, Money::Problem::Negative);
    // Amounts have at most two decimals; 5.003 is refused, not rounded.
    QTest::newRow("rent with a third decimal")
        << "A001"
        << "1-1"
        << "5.003"
        << "0" << MoneyNotices::invalid(rentBox, Money::Problem::TooManyDecimals);
    // An amount this large is refused as too large.
    QTest::newRow("absurd deposit") << "A001"
                                    << "1-1"
                                    << "0.5"
                                    << "1000000000" << MoneyNotices::invalid(depositBox, Money::Problem::TooLarge);
    // 2-1 is stored as lent, so renting it is refused even though no loadBook came first.
    QTest::newRow("book lent since it was loaded") << "A001"
                                                   << "2-1"
                                                   << "0.5"
                                                   << "0" << RentalNotices::bookLentOut();
    // A book number that names no book ends with the lend-mark notice.
    QTest::newRow("no such book") << "A001"
                                  << "7-7"
                                  << "0.5"
                                  << "0" << markFailed;
    // An unknown member also ends with the lend-mark notice, and the snapshot proves nothing of
    // the rental was kept.
    QTest::newRow("no such member: the whole rental rolls back") << "Z999"
                                                                 << "1-1"
                                                                 << "0.5"
                                                                 << "0" << markFailed;
}

// The snapshot taken before renting must equal the one after, whatever the refusal.
void RentalDeskTest::rentRefuses() {
    QFETCH(QString, member);
    QFETCH(QString, book);
    QFETCH(QString, rent);
    QFETCH(QString, deposit);
    QFETCH(Notice, notice);
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"));
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    addBook(shop, QStringLiteral("2-1"), QStringLiteral("射雕"), QStringLiteral("SD"), 0.5, QStringLiteral("出借"));
    // Taken after the fixtures, so the comparison covers only what the rental would write.
    const QStringList before = snapshot(shop);
    RentalDesk desk(shop.ctx());
    // The row's texts go in exactly as typed, with today as the stocking date.
    const Outcome<qint64> out = desk.rent({member, book, kToday, rent, deposit});
    QVERIFY(!out);
    QCOMPARE(out.notice(), std::optional(notice));
    // Nothing in zjk, tsk or hyk changed.
    QCOMPARE(snapshot(shop), before);
}

// Totals are computed from rows built in memory; only the 收费方式 setting is read from the shop.
void RentalDeskTest::totalsOverTicks() {
    TestShop shop;
    // 收费方式 1 for a middle member, so the proposal for that type is the account.
    QVERIFY(shop.ctx().config().write(QStringLiteral("收费方式"), QStringLiteral("中级会员"), QStringLiteral("1")));
    RentalDesk desk(shop.ctx());
    // Two open rows (1, 2) and two returned on credit (3, 4); the charge, deposit and returned
    // values are the ones the totals below add up.
    QList<RentalRow> rows(4);
    rows[0] = {1, QStringLiteral("1-1"), {}, {}, 3, yuan(0.5), yuan(1.5), yuan(5), QStringLiteral("旧"), false};
    rows[1] = {2, QStringLiteral("1-2"), {}, {}, 1, yuan(0.1), yuan(0.1), yuan(0.2), QStringLiteral("旧"), false};
    rows[2] = {3, QStringLiteral("1-3"), {}, {}, 3, yuan(0.4), yuan(1.2), yuan(0), QStringLiteral("旧"), true};
    rows[3] = {4, QStringLiteral("1-4"), {}, {}, 1, yuan(0.5), yuan(0.5), yuan(0), QStringLiteral("旧"), true};

    // Ticking the two open rows.
    Totals t = desk.totals(rows, {1, 2}, QStringLiteral("中级会员"));
    // Open ticked rows are returned now.
    QCOMPARE(t.toReturn, (QList<qint64>{1, 2}));
    // No ticked row was already returned, so none is only being settled.
    QVERIFY(t.toSettle.isEmpty());
    // Open rows in the whole list, ticked or not.
    QCOMPARE(t.outstanding, 2);
    QCOMPARE(t.returningNow, 2);
    QCOMPARE(t.owed, yuan(1.7)); // 1.2 and 0.5 left on credit, ticked or not
    // Nothing already returned was ticked, so no debt is paid now.
    QCOMPARE(t.payingNow, yuan(0.0));
    // Deposits of the ticked rows: 5 + 0.2 = 5.2.
    QCOMPARE(t.deposits, yuan(5.2));
    // Rent of the ticked rows: 1.5 + 0.1 = 1.6.
    QCOMPARE(t.rent, yuan(1.6));
    // Proposed from the 收费方式 key written above.
    QCOMPARE(t.proposed, std::optional(PaymentMode::Account));
    // Only open rows are ticked, so credit is offered.
    QVERIFY(t.creditAllowed);

    // One open row and one credit return ticked, for a junior member with no 收费方式 key.
    t = desk.totals(rows, {2, 4}, QStringLiteral("初级会员"));
    QCOMPARE(t.toReturn, QList<qint64>{2});
    QCOMPARE(t.toSettle, QList<qint64>{4});
    // The ticked debt's 0.5 is paid now.
    QCOMPARE(t.payingNow, yuan(0.5));
    // Rent of the ticked rows: 0.1 + 0.5 = 0.6.
    QCOMPARE(t.rent, yuan(0.6));
    // Without a key the proposal is cash.
    QCOMPARE(t.proposed, std::optional(PaymentMode::Cash));
    QVERIFY(!t.creditAllowed); // a debt is not put on credit again

    // Nothing ticked: the totals are empty, but the counts over the whole list are still filled.
    t = desk.totals(rows, {}, QStringLiteral("初级会员"));
    QVERIFY(t.empty());
    QCOMPARE(t.outstanding, 2);
    // The debt of the credit returns is owed whatever is ticked.
    QCOMPARE(t.owed, yuan(1.7));
}

// The payment mode as int, the qf the settled row must end with, and the balance expected
// afterwards.
void RentalDeskTest::settle_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("qf");
    QTest::addColumn<double>("balance");
    // Cash: the rent is paid over the counter and the balance of 10 is untouched.
    QTest::newRow("cash") << int(PaymentMode::Cash) << "已清" << 10.0;
    // Account: 10 − 4.8 = 5.2.
    QTest::newRow("account: the rent comes off the balance") << int(PaymentMode::Account) << "已清" << 5.2;
    // Credit: the row stays 未清 and the balance is untouched.
    QTest::newRow("credit: left owing") << int(PaymentMode::Credit) << "未清" << 10.0;
}

// Two books rented on 3 March, one kept: on 15 March (12 days) the ticked one
// costs 0.4 × 12 = 4.8 at a daily period, its 5.00 deposit comes back.
void RentalDeskTest::settle() {
    QFETCH(int, mode);
    QFETCH(QString, qf);
    QFETCH(double, balance);
    TestShop shop;
    // The member starts with a balance of 10.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("二"), QStringLiteral("E"), 0.4);
    // The ticked rental: rent 0.4, new, deposit 5.
    const qint64 ticked =
        addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 3), 0.4, QStringLiteral("新"), 5);
    // Rented the same day with the same terms, and left out of the ticks.
    const qint64 kept =
        addRental(shop, QStringLiteral("A001"), QStringLiteral("1-2"), QDate(2026, 3, 3), 0.4, QStringLiteral("新"), 5);
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    // The listed rentals go in as loaded, with only the first ticked.
    const Outcome<Settlement> out =
        desk.settle({QStringLiteral("A001"), member->rentals, {ticked}, static_cast<PaymentMode>(mode)});
    QVERIFY2(out, qPrintable(out.diagnostic()));
    QVERIFY(!out->topUpNeeded);
    // The deposit of the ticked row comes back in every mode.
    QCOMPARE(out->deposits, yuan(5.0));
    // 12 days × 0.4 = 4.8.
    QCOMPARE(out->rent, yuan(4.8));
    // The notice states the deposit and rent with two decimals.
    QCOMPARE(out.notice(), std::optional(RentalNotices::settled(QStringLiteral("5.00"), QStringLiteral("4.80"))));

    // The ticked row as stored after settling.
    Statement st = shop.db().prepare(QStringLiteral("SELECT hf,hsrq,hjzj,zjts,qf,bsyj FROM zjk WHERE id=?"));
    st.bindAll(ticked);
    QVERIFY(st.next());
    // hf becomes 已还 in every mode.
    QCOMPARE(st.text(0), QStringLiteral("已还"));
    // The return date is today.
    QCOMPARE(st.text(1), QStringLiteral("2026-03-15"));
    QCOMPARE(st.number(2), 4.8); // to the fen, not the float's 4.800000190734863
    // The day count is stored with the charge.
    QCOMPARE(st.integer(3), 12);
    // qf depends on the mode: 已清 when paid, 未清 on credit.
    QCOMPARE(st.text(4), qf);
    QCOMPARE(st.number(5), 0.0); // deposit refunded in every mode
    // The book goes back on the shelf.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT cjh FROM tsk WHERE tsid='1-1'")).toString(), QStringLiteral("在库"));
    // The balance from the mode's row.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='A001'")).toDouble(), balance);
    // The other rental is untouched.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hf||qf FROM zjk WHERE id=?"), kept).toString(),
             QStringLiteral("未还未清"));
    // The kept row's deposit is still held.
    QCOMPARE(storedMoney(shop, QStringLiteral("SELECT bsyj FROM zjk WHERE id=?"), kept), yuan(5.0));
    // The kept book is still out.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT cjh FROM tsk WHERE tsid='1-2'")).toString(), QStringLiteral("出借"));

    // What stays listed: a credit return with its stored charge, and the kept one.
    const Outcome<LoadedMember> after = desk.loadMember(QStringLiteral("A001"));
    QCOMPARE(after->rentals.size(), qf == QStringLiteral("未清") ? 2 : 1);
}

// What settling hands back is what the database holds afterwards: an awkward
// daily rent of 2.13 for 12 days (25.56) and a deposit of 10.10, beside a debt
// of 6.39 left on credit before, each total read again by its own query.
void RentalDeskTest::settleHandsBackMemberAndReceipt_data() {
    // The payment line, the amount paid, the balance and the debt each mode's receipt must show.
    QTest::addColumn<PaymentMode>("mode");
    QTest::addColumn<QString>("modeLine");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("owed");
    // Cash pays 25.56; the balance stays 100.00 and only the old 6.39 is owed.
    QTest::newRow("cash") << PaymentMode::Cash << "付款方式：现金支付"
                          << "25.56"
                          << "100.00"
                          << "6.39";
    // From the account: 100.00 − 25.56 = 74.44.
    QTest::newRow("from the account") << PaymentMode::Account << "付款方式：帐户上扣"
                                      << "25.56"
                                      << "74.44"
                                      << "6.39";
    // On credit nothing is paid and the debt grows: 6.39 + 25.56 = 31.95.
    QTest::newRow("on credit") << PaymentMode::Credit << "付款方式：欠着先"
                               << "0.00"
                               << "100.00"
                               << "31.95";
}

// Settles one rental beside an older debt and checks the settlement's member, balance, list and
// receipt against separate queries on the stored rows.
void RentalDeskTest::settleHandsBackMemberAndReceipt() {
    QFETCH(PaymentMode, mode);
    QFETCH(QString, modeLine);
    QFETCH(QString, paid);
    QFETCH(QString, balance);
    QFETCH(QString, owed);
    TestShop shop;
    // A balance of 100 and a member name the receipt's member line will show.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 100, QStringLiteral("李四"));
    // Both books rent at 2.13.
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 2.13);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("二"), QStringLiteral("E"), 2.13);
    // Open for 12 days at 2.13: 25.56, daily since it is the member's only rental that day;
    // deposit 10.10.
    const qint64 ticked =
        addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 3), 2.13, BookAge::New, 10.10);
    // Returned on credit earlier: 3 stored days and 6.39 owed.
    const qint64 debt = addRental(shop, QStringLiteral("A001"), QStringLiteral("1-2"), QDate(2026, 3, 1), 2.13,
                                  BookAge::New, 0, RentalFlags::Returned, RentalFlags::Unpaid, 3, 6.39);
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> before = desk.loadMember(QStringLiteral("A001"));
    QVERIFY_OUTCOME(before);
    // Only the open rental is ticked; the debt stays as it is.
    const Outcome<Settlement> out = desk.settle({QStringLiteral("A001"), before->rentals, {ticked}, mode});
    QVERIFY_OUTCOME(out);
    // The balance of 100 covers 25.56.
    QVERIFY(!out->topUpNeeded);

    // The member as stored now.
    const QString storedBalance =
        storedMoney(shop, QStringLiteral("SELECT zfje FROM hyk WHERE hyid='A001'")).twoDecimals();
    QCOMPARE(storedBalance, balance);
    // The member the settlement hands back is the one just settled.
    QCOMPARE(out->after.member.number, QStringLiteral("A001"));
    QCOMPARE(out->after.member.balance.twoDecimals(), storedBalance);
    // Both the member's balance and balanceAfter agree with the stored balance.
    QCOMPARE(out->balanceAfter.twoDecimals(), storedBalance);
    // The rentals still open: the old debt, and the settled one only when it went on credit.
    QList<qint64> open;
    // The unpaid rows of the member, in id order.
    Statement st = shop.db().prepare(QStringLiteral("SELECT id FROM zjk WHERE hyid='A001' AND qf=? ORDER BY id"));
    st.bindAll(RentalFlags::Unpaid);
    while (st.next())
        open << st.integer(0);
    // The ids the settlement lists afterwards.
    QList<qint64> listed;
    for (const RentalRow& row : out->after.rentals)
        listed << row.id;
    // Sorted to compare with the id order of the query.
    std::sort(listed.begin(), listed.end());
    // The settlement lists exactly the rentals still unpaid.
    QCOMPARE(listed, open);
    // The ticked rental stays open only when it went on credit.
    QCOMPARE(open.contains(ticked), mode == PaymentMode::Credit);
    // The old debt is never paid, because it was not ticked.
    QVERIFY(open.contains(debt));

    // The receipt's figures as the rows hold them.
    const QString charge = storedMoney(shop, QStringLiteral("SELECT hjzj FROM zjk WHERE id=?"), ticked).twoDecimals();
    // 12 × 2.13.
    QCOMPARE(charge, QStringLiteral("25.56"));
    // The stored day count matches the 12 days on the receipt.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zjts FROM zjk WHERE id=?"), ticked).toInt(), 12);
    // The debt is the sum of the stored charges of returned, unpaid rows.
    const QString storedOwed =
        storedMoney(shop, QStringLiteral("SELECT SUM(hjzj) FROM zjk WHERE hyid='A001' AND hf=? AND qf=?"),
                    RentalFlags::Returned, RentalFlags::Unpaid)
            .twoDecimals();
    // The receipt's 尚欠租金 must match this sum.
    QCOMPARE(storedOwed, owed);
    const QStringList lines = out->receipt.lines();
    // Index 4 is the member line of the heading.
    QCOMPARE(lines.value(4), QStringLiteral("会员：A001 李四"));
    // mid(6) skips the six heading lines; every money line is built from the stored figures above,
    // not from the settlement's own.
    QCOMPARE(
        lines.mid(6),
        (QStringList{QStringLiteral("1-1 一"), QStringLiteral("日租金：2.13元 天数：12 租金：") + charge + u'元',
                     QStringLiteral("========================"), QStringLiteral("退还押金：10.10元"),
                     QStringLiteral("租金合计：") + charge + u'元', modeLine,
                     QStringLiteral("已付租金：") + paid + u'元', QStringLiteral("帐户余额：") + storedBalance + u'元',
                     QStringLiteral("尚欠租金：") + storedOwed + u'元', QStringLiteral("谢谢惠顾，欢迎再来！")}));
}

// A balance one fen under the rent is refused with a request to top up, and nothing is written.
void RentalDeskTest::settleAccountShortByOneCentWritesNothing() {
    TestShop shop;
    // A balance of 1.19.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 1.19);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    // Three days before today at 0.4: 1.2.
    const qint64 id = addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4);
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    // The running charge the settlement will have to take.
    QCOMPARE(member->rentals[0].charge, yuan(1.2));
    // The snapshot is taken after loading, just before settling.
    const QStringList before = snapshot(shop);
    const Outcome<Settlement> out = desk.settle({QStringLiteral("A001"), member->rentals, {id}, PaymentMode::Account});
    // Not a failure: the outcome succeeds and asks for a top-up.
    QVERIFY(out);
    QVERIFY(out->topUpNeeded);
    // The amounts are in plain form: the balance "1.19", the rent "1.2" and the shortfall "0.01".
    QCOMPARE(out.notice(), std::optional(RentalNotices::accountShort(QStringLiteral("1.19"), QStringLiteral("1.2"),
                                                                     QStringLiteral("0.01"))));
    // Nothing was written.
    QCOMPARE(snapshot(shop), before);
}

// The balance equals the rent, 1.2, and the settlement takes all of it.
void RentalDeskTest::settleAccountExactBalanceUsesItUp() {
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 1.2);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    const qint64 id = addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4);
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    const Outcome<Settlement> out = desk.settle({QStringLiteral("A001"), member->rentals, {id}, PaymentMode::Account});
    // Equal is enough: no top-up.
    QVERIFY(out && !out->topUpNeeded);
    // A balance equal to the rent covers it; what is stored is exactly nothing.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 0.0);
    // The money log books the rent taken and the balance it left.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT member||' '||kind FROM money_log")).toString(),
             QStringLiteral("A001 帐户结算"));
    // The rent taken is booked as a negative amount.
    QCOMPARE(storedMoney(shop, QStringLiteral("SELECT amount FROM money_log")), yuan(-1.2));
    // The booked balance left is zero.
    QCOMPARE(storedMoney(shop, QStringLiteral("SELECT balance FROM money_log")), Money());
}

// The balance is read again when settling, so a top-up made after loading counts.
void RentalDeskTest::settleAccountKeepsTopUpMadeAfterLoading() {
    TestShop shop;
    // A balance of 1.0, less than the 1.2 rent.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 1.0);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    const qint64 id = addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4);
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    // The loaded member shows 1, which alone would not cover 1.2.
    QCOMPARE(member->member.balanceText, QStringLiteral("1"));
    // Another window tops the account up while the rental window shows 1.
    MemberAccounts accounts(shop.ctx());
    // A top-up of 50 through MemberAccounts brings the stored balance to 51.
    QVERIFY(accounts.book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("50")).ok());
    // The rentals are those loaded before the top-up.
    const Outcome<Settlement> out = desk.settle({QStringLiteral("A001"), member->rentals, {id}, PaymentMode::Account});
    QVERIFY(out && !out->topUpNeeded);
    // 51 − 1.2 = 49.8: the top-up is kept and the settlement succeeds.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 49.8);
}

void RentalDeskTest::settleAccountBalanceEqualToRent_data() {
    QTest::addColumn<QString>("amount"); // the balance, and the daily rent typed at the counter
    QTest::addColumn<int>("shortByFen"); // the balance is this much less than the rent
    // Amounts a double cannot hold exactly; each is both balance and one day's rent.
    for (const char* a : {"2.13", "10.10", "36.90", "0.01", "9.81", "999.99", "1000.00"})
        QTest::newRow(a) << QString::fromLatin1(a) << 0;
    // One fen short of 2.13.
    QTest::newRow("2.13 one fen short") << "2.13" << 1;
    QTest::newRow("36.90 one fen short") << "36.90" << 1;
}

// A rental made at the counter today and settled at once costs one day: its
// daily rent. A balance equal to it is accepted and used up; one fen less is
// refused with the exact shortfall and nothing is written.
void RentalDeskTest::settleAccountBalanceEqualToRent() {
    // Each row makes a rental today at the typed rent and settles it at once from an account that
    // holds that rent minus shortByFen fen.
    QFETCH(QString, amount);
    QFETCH(int, shortByFen);
    TestShop shop;
    // The text parses in every row.
    const Money rent = *Money::parse(amount).value;
    // For a row one fen short of 2.13 this is 2.12.
    const Money balance = rent - Money::fromFen(shortByFen);
    // Stored the way addMember expects a balance.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), balance.toStored());
    // The book's own rent does not matter: the rent is typed below.
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 1.0);
    RentalDesk desk(shop.ctx());
    // Rented and settled today: one day at the typed rent.
    const Outcome<qint64> id =
        desk.rent({QStringLiteral("A001"), QStringLiteral("1-1"), QDate(), amount, QStringLiteral("0")});
    QVERIFY2(id, qPrintable(id.diagnostic()));
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    // One day, one unit: the charge equals the rent.
    QCOMPARE(member->rentals[0].charge, rent);
    // Taken before settling, for the refused rows.
    const QStringList before = snapshot(shop);
    const Outcome<Settlement> out = desk.settle({QStringLiteral("A001"), member->rentals, {*id}, PaymentMode::Account});
    QVERIFY(out);
    // The stored balance after settling.
    const double stored = shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble();
    if (shortByFen == 0) {
        QVERIFY(!out->topUpNeeded);
        // Exactly 0, not a tiny leftover of a float subtraction.
        QCOMPARE(stored, 0.0);
        // The stored charge and the booked amount are the rent, to the double.
        QCOMPARE(shop.scalar(QStringLiteral("SELECT hjzj FROM zjk")).toDouble(), rent.toStored());
        QCOMPARE(shop.scalar(QStringLiteral("SELECT amount FROM money_log")).toDouble(), -rent.toStored());
    } else {
        QVERIFY(out->topUpNeeded);
        // The notice carries the plain forms of balance, rent and shortfall.
        QCOMPARE(out.notice(), std::optional(RentalNotices::accountShort(balance.plain(), rent.plain(),
                                                                         Money::fromFen(shortByFen).plain())));
        // A refusal writes nothing.
        QCOMPARE(snapshot(shop), before);
    }
}

// Every tenth fen from 0.01 to 1000.00 (10,000 amounts), each a member whose
// balance equals the rent of the one book he took today: every one is
// accepted and ends at exactly 0, and the money log books exactly the rent.
void RentalDeskTest::settleAccountSweepOfEveryTenthFen() {
    // Each of the ten thousand members gets his own book, rented and settled from his account one
    // after another.
    TestShop shop;
    // Skipped on the server engine.
    if (shop.onServer())
        QSKIP("ten thousand settlements, one round trip per statement, outlast the time limit on the server; "
              "its amounts are exact numeric columns (tst_serverengine)");
    // Thousands of commits: durability is not what this test is about.
    QVERIFY(shop.db().execScript(QStringLiteral("PRAGMA synchronous=OFF")));
    // Amounts go up in steps of ten fen from one fen: 0.01, 0.11, 0.21 and so on.
    constexpr int kAmounts = 10000;
    {
        // One transaction for all setup rows, so thousands of inserts commit at once.
        Transaction tx(shop.db());
        for (int i = 0; i < kAmounts; ++i) {
            // Same formula as the loop below, so member i and book i carry the same amount.
            const Money amount = Money::fromFen(1 + qint64(i) * 10);
            const QString number = QStringLiteral("M%1").arg(i);
            addMember(shop, number, QStringLiteral("初级会员"), amount.toStored());
            // Book i's rent equals member i's balance.
            addBook(shop, QStringLiteral("B%1-1").arg(i), QStringLiteral("书"), QStringLiteral("S"), amount.toStored());
        }
        // The setup must be committed before the desk runs its own transactions.
        QVERIFY(tx.commit());
    }
    RentalDesk desk(shop.ctx());
    int refused = 0;
    // Rent, load, settle from the account, member by member.
    for (int i = 0; i < kAmounts; ++i) {
        const QString number = QStringLiteral("M%1").arg(i);
        const Money amount = Money::fromFen(1 + qint64(i) * 10);
        const Outcome<qint64> id =
            desk.rent({number, QStringLiteral("B%1-1").arg(i), QDate(), amount.twoDecimals(), QStringLiteral("0")});
        QVERIFY(id);
        const Outcome<LoadedMember> member = desk.loadMember(number);
        QVERIFY(member);
        const Outcome<Settlement> out = desk.settle({number, member->rentals, {*id}, PaymentMode::Account});
        QVERIFY(out);
        // Counted, not asserted, so one failure does not stop the sweep.
        if (out->topUpNeeded)
            ++refused;
    }
    // No member was asked to top up.
    QCOMPARE(refused, 0);
    // Checked against the stored rows, not the desk's own figures.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM hyk WHERE zfje<>0")).toInt(), 0);
    // Every rental was settled.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE qf='已清'")).toInt(), kAmounts);
    // Per member, the booked amount in fen is minus the stored charge in fen.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM money_log m JOIN zjk z ON z.hyid=m.member "
                                        "WHERE round(m.amount*100)<>-round(z.hjzj*100)"))
                 .toInt(),
             0);
    // Each charge equals its daily rent, in fen.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE round(hjzj*100)<>round(rzj*100)")).toInt(), 0);
}

// 200 old books rented the same day at 9.81 and returned at once: 1962.00 in
// all, taken from a balance of exactly that, booked and charged alike.
void RentalDeskTest::settleTwoHundredBooksToTheFen() {
    // The member holds exactly 200 × 9.81.
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 1962.00);
    // Two hundred books at 9.81.
    for (int i = 1; i <= 200; ++i)
        addBook(shop, QStringLiteral("7-%1").arg(i), QStringLiteral("书"), QStringLiteral("S"), 9.81);
    RentalDesk desk(shop.ctx());
    // All rented today, long after stocking, with a deposit of 2.13 each.
    for (int i = 1; i <= 200; ++i)
        QVERIFY(desk.rent({QStringLiteral("A001"), QStringLiteral("7-%1").arg(i), QDate(2025, 1, 1),
                           QStringLiteral("9.81"), QStringLiteral("2.13")}));
    // All 200 rentals are listed.
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    QCOMPARE(member->rentals.size(), 200);
    // Ticking every row: 200 × 9.81 = 1962.00, or 196200 fen; 200 × 2.13 = 426.00, or 42600 fen.
    // Rented today, every rental is one unit.
    const Totals t = desk.totals(member->rentals, idsOf(member->rentals), QStringLiteral("初级会员"));
    QCOMPARE(t.rent, Money::fromFen(196200));
    QCOMPARE(t.deposits, Money::fromFen(42600));
    // Everything listed is settled in one call.
    const Outcome<Settlement> out =
        desk.settle({QStringLiteral("A001"), member->rentals, idsOf(member->rentals), PaymentMode::Account});
    QVERIFY(out && !out->topUpNeeded);
    // The notice gives the deposits and rent of the whole visit.
    QCOMPARE(out.notice(), std::optional(RentalNotices::settled(QStringLiteral("426.00"), QStringLiteral("1962.00"))));
    // The balance is used up exactly.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 0.0);
    // The stored charges add up to the rent in fen.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT sum(round(hjzj*100)) FROM zjk")).toDouble(), 196200.0);
    // The first money_log row holds the whole −1962.00.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT amount FROM money_log")).toDouble(), -1962.0);
}

// A rental first returned on credit is later settled from the account; its stored charge and
// return date stay as they were.
void RentalDeskTest::settleDebtLaterInCash() {
    TestShop shop;
    // A balance of 10.
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    // Three days before today at 0.4, old, deposit 5.
    const qint64 id = addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4,
                                QStringLiteral("旧"), 5);
    RentalDesk desk(shop.ctx());
    Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    // Returning on credit stores 3 days and 1.2 and refunds the deposit.
    QVERIFY(desk.settle({QStringLiteral("A001"), member->rentals, {id}, PaymentMode::Credit}));

    // Two days later the debt is still 1.2 for 3 days: it no longer runs.
    shop.clock().set(QDateTime(QDate(2026, 3, 17), QTime(9, 0)));
    // Reloaded two days later.
    member = desk.loadMember(QStringLiteral("A001"));
    QCOMPARE(member->rentals.size(), 1);
    // Still listed as returned and unpaid.
    QVERIFY(member->rentals[0].returned);
    // Still 3 days and 1.2: the stored values, not a running charge.
    QCOMPARE(member->rentals[0].days, 3);
    QCOMPARE(member->rentals[0].charge, yuan(1.2));
    // Ticking the debt alone.
    const Totals t = desk.totals(member->rentals, {id}, member->member.type);
    // A debt cannot go on credit again.
    QVERIFY(!t.creditAllowed);
    QCOMPARE(t.deposits, yuan(0.0)); // refunded at the return

    // Taken before trying credit a second time.
    const QStringList before = snapshot(shop);
    // Refused, and the snapshot proves nothing was written.
    QVERIFY(!desk.settle({QStringLiteral("A001"), member->rentals, {id}, PaymentMode::Credit}));
    QCOMPARE(snapshot(shop), before);

    // Settling from the account.
    const Outcome<Settlement> out = desk.settle({QStringLiteral("A001"), member->rentals, {id}, PaymentMode::Account});
    QVERIFY(out && !out->topUpNeeded);
    // Now paid.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT qf FROM zjk")).toString(), QStringLiteral("已清"));
    // The return date is still the day of the return, not the day of payment.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hsrq FROM zjk")).toString(), QStringLiteral("2026-03-15"));
    // The stored charge stays 1.2.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hjzj FROM zjk")).toDouble(), 1.2);
    // 10 − 1.2 = 8.8.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk")).toDouble(), 8.8);
    // Nothing is left to list.
    QVERIFY(desk.loadMember(QStringLiteral("A001"))->rentals.isEmpty());
}

// Three ways rental 1-2 stops being open between loading and settling.
void RentalDeskTest::settleVanishedRentalRollsBack_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("deleted") << "DELETE FROM zjk WHERE tsid='1-2'";
    QTest::newRow("settled in another window") << "UPDATE zjk SET hf='已还', qf='已清' WHERE tsid='1-2'";
    QTest::newRow("returned on credit in another window") << "UPDATE zjk SET hf='已还' WHERE tsid='1-2'";
}

// Loads two open rentals, changes one behind the desk's back, then settles both.
void RentalDeskTest::settleVanishedRentalRollsBack() {
    QFETCH(QString, meanwhile);
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("二"), QStringLiteral("E"), 0.4);
    // Two rentals the same day, at 0.4 each.
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4, QStringLiteral("旧"), 5);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-2"), QDate(2026, 3, 12), 0.4, QStringLiteral("旧"), 5);
    RentalDesk desk(shop.ctx());
    // The list the desk will settle from is read before the change.
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    // The change happens after loading, as from another window.
    QVERIFY(shop.db().exec(meanwhile));
    // Taken after the change: settling must leave the tables as they now are.
    const QStringList before = snapshot(shop);
    // Both loaded rows are ticked, including the one that has changed.
    const Outcome<Settlement> out =
        desk.settle({QStringLiteral("A001"), member->rentals, idsOf(member->rentals), PaymentMode::Account});
    QVERIFY(!out);
    // Said as it is, not as a damaged database.
    QCOMPARE(out.notice(), std::optional(RentalNotices::alreadySettled()));
    QCOMPARE(snapshot(shop), before);                     // the balance included
    QCOMPARE(shop.count(QStringLiteral("money_log")), 0); // and no booking of the rent
}

// Settling with nothing ticked is refused before anything is written.
void RentalDeskTest::settleNothingTicked() {
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4);
    RentalDesk desk(shop.ctx());
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("A001"));
    const QStringList before = snapshot(shop);
    // An empty set of ticks.
    const Outcome<Settlement> out = desk.settle({QStringLiteral("A001"), member->rentals, {}, PaymentMode::Cash});
    QVERIFY(!out);
    // The notice says nothing was ticked.
    QCOMPARE(out.notice(), std::optional(RentalNotices::nothingTicked()));
    // Nothing was written.
    QCOMPARE(snapshot(shop), before);
}

// A member whose rentals cannot be read is not shown with none (settling
// writes what is shown).
void RentalDeskTest::failedReadIsAnError() {
    // A member with one open rental, so there is something to read.
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4);
    // Renaming tsk makes the load's query fail.
    QVERIFY(shop.db().execScript(QStringLiteral("ALTER TABLE tsk RENAME TO tsk_away")));
    // A temporary desk is enough for one load.
    const Outcome<LoadedMember> out = RentalDesk(shop.ctx()).loadMember(QStringLiteral("A001"));
    QVERIFY(!out);
    // A database error, not a member without rentals.
    QCOMPARE(out.notice(), std::optional(RentalNotices::databaseFailed()));
    // The diagnostic carries the error text.
    QVERIFY(!out.diagnostic().isEmpty());
}

using Operation = std::function<bool(AppContext&)>;

// Five operations that each write; every one must fail when its transaction cannot begin.
void RentalDeskTest::transactionThatDidNotBeginWritesNothing_data() {
    QTest::addColumn<Operation>("operation");
    // Renting 1-2, which is on the shelf.
    QTest::newRow("rent") << Operation([](AppContext& ctx) {
        return RentalDesk(ctx)
            .rent({QStringLiteral("A001"), QStringLiteral("1-2"), QDate(2026, 1, 1), QStringLiteral("0.5"),
                   QStringLiteral("5")})
            .ok();
    });
    // Loading A001 and settling all its rentals from the account.
    QTest::newRow("settle from the account") << Operation([](AppContext& ctx) {
        RentalDesk desk(ctx);
        const Outcome<LoadedMember> m = desk.loadMember(QStringLiteral("A001"));
        return m && desk.settle({QStringLiteral("A001"), m->rentals, idsOf(m->rentals), PaymentMode::Account}).ok();
    });
    // A top-up of 50 on A001.
    QTest::newRow("top-up") << Operation([](AppContext& ctx) {
        return MemberAccounts(ctx).book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("50")).ok();
    });
    // Reading A001, changing phone and balance text, then saving.
    QTest::newRow("member modified") << Operation([](AppContext& ctx) {
        MemberRegistry registry(ctx);
        Outcome<MemberFields> m = registry.read(QStringLiteral("A001"));
        m->phone = QStringLiteral("999");
        m->balanceText = QStringLiteral("1");
        return registry.modify(*m).ok();
    });
    // Deleting B002, who has no rentals.
    QTest::newRow("member deleted") << Operation(
        [](AppContext& ctx) { return MemberRegistry(ctx).remove(QStringLiteral("B002")).ok(); });
}

// BEGIN refused (here: a transaction already open on the connection, whose
// work is then committed): the operation fails, and nothing it meant to write
// has joined the open transaction.
void RentalDeskTest::transactionThatDidNotBeginWritesNothing() {
    // The row's operation, run on the shop's context.
    QFETCH(Operation, operation);
    TestShop shop;
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 10);
    addMember(shop, QStringLiteral("B002"), QStringLiteral("初级会员"), 10);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("一"), QStringLiteral("Y"), 0.4);
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("二"), QStringLiteral("E"), 0.4);
    addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 12), 0.4);
    // Taken before the outer transaction is opened.
    const QStringList before = snapshot(shop);
    // A transaction opened on the connection directly.
    QVERIFY(shop.db().execScript(QStringLiteral("BEGIN")));
    // The operation must report failure.
    QVERIFY(!operation(shop.ctx()));
    // Committing the outer transaction would store anything the operation had written inside it.
    QVERIFY(shop.db().execScript(QStringLiteral("COMMIT")));
    // Nothing was written.
    QCOMPARE(snapshot(shop), before);
    // No money booking either.
    QCOMPARE(shop.count(QStringLiteral("money_log")), 0);
}

// The lookup method as int, the typed text, and the member numbers expected in order.
void RentalDeskTest::lookupMembers_data() {
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // Enums go into int columns and are cast back in lookupMembers.
    const int pinyin = int(Lookup::By::Pinyin);
    const int name = int(Lookup::By::Name);
    // "zs" matches the pinyin codes ZS and ZSF in any case; expected in number order, A001 before
    // A003, though A003 was added first.
    QTest::newRow("pinyin, part, any case") << pinyin << "zs" << QStringList{"A001", "A003"};
    // A part of the name matches.
    QTest::newRow("name, part") << name << "三" << QStringList{"A001", "A003"};
    // A quote in the text matches a name with a quote.
    QTest::newRow("name with a quote") << name << "O'B" << QStringList{"A002"};
    // "%" matches only the name that contains it, not every name.
    QTest::newRow("% is a plain character") << name << "%" << QStringList{"A004"};
    // "_" also matches only the name that contains it.
    QTest::newRow("_ is a plain character") << name << "_" << QStringList{"A005"};
    // No match is a success with an empty list.
    QTest::newRow("nothing found") << name << "李" << QStringList{};
}

// Adds five members, one for each case, and looks them up by the row's method and text.
void RentalDeskTest::lookupMembers() {
    QFETCH(int, by);
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    TestShop shop;
    // Added first, yet listed after A001.
    addMember(shop, QStringLiteral("A003"), QStringLiteral("VIP会员"), 3, QStringLiteral("张三丰"),
              QStringLiteral("ZSF"));
    addMember(shop, QStringLiteral("A001"), QStringLiteral("初级会员"), 0, QStringLiteral("张三"),
              QStringLiteral("ZS"));
    addMember(shop, QStringLiteral("A002"), QStringLiteral("初级会员"), 0, QStringLiteral("O'Brien"),
              QStringLiteral("OB"));
    addMember(shop, QStringLiteral("A004"), QStringLiteral("初级会员"), 0, QStringLiteral("百分%百"),
              QStringLiteral("BFB"));
    addMember(shop, QStringLiteral("A005"), QStringLiteral("初级会员"), 0, QStringLiteral("下_划"),
              QStringLiteral("XH"));
    // The lookup runs on the database directly, not through the desk.
    Lookup lookup(shop.db());
    const Outcome<QList<Lookup::Member>> out = lookup.members(static_cast<Lookup::By>(by), text);
    QVERIFY(out);
    QStringList found;
    for (const Lookup::Member& m : *out)
        found << m.number;
    QCOMPARE(found, numbers);
    // Empty text fails instead of returning a list.
    QVERIFY(!lookup.members(Lookup::By::Name, QString())); // the list stays as it was
}

// Books on the shelf only: lent and lost books must not be found.
void RentalDeskTest::lookupBooks_data() {
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // "tl" matches TLBB; 1-2 is lent and 1-4 is lost, so only 1-1 and 1-3 come back, in number
    // order.
    QTest::newRow("pinyin, on the shelf only") << int(Lookup::By::Pinyin) << "tl" << QStringList{"1-1", "1-3"};
    // The same by name.
    QTest::newRow("name, lent and lost left out") << int(Lookup::By::Name) << "天龙" << QStringList{"1-1", "1-3"};
    // A single quote matches a title with a quote.
    QTest::newRow("a quote") << int(Lookup::By::Name) << "'" << QStringList{"5-1"};
}

// Adds five books, two of them lent or lost, and looks them up.
void RentalDeskTest::lookupBooks() {
    QFETCH(int, by);
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    TestShop shop;
    // Added first, yet listed after 1-1.
    addBook(shop, QStringLiteral("1-3"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    addBook(shop, QStringLiteral("1-1"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5);
    // Lent out.
    addBook(shop, QStringLiteral("1-2"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5,
            QStringLiteral("出借"));
    // Lost.
    addBook(shop, QStringLiteral("1-4"), QStringLiteral("天龙八部"), QStringLiteral("TLBB"), 0.5,
            QStringLiteral("丢失"));
    // A title with quotes.
    addBook(shop, QStringLiteral("5-1"), QStringLiteral("Rock 'n' Roll"), QStringLiteral("RNR"), 0.5);
    Lookup lookup(shop.db());
    const Outcome<QList<Lookup::Book>> out = lookup.books(static_cast<Lookup::By>(by), text);
    QVERIFY(out);
    QStringList found;
    for (const Lookup::Book& b : *out)
        found << b.number;
    QCOMPARE(found, numbers);
    // Type and shelf are what addBook stored for these books; none is passed here.
    if (!out->isEmpty()) {
        QCOMPARE(out->first().type, QStringLiteral("武侠类"));
        QCOMPARE(out->first().shelf, QStringLiteral("A1"));
    }
}

// Builds a GUI-less main that runs every private slot of RentalDeskTest.
QTEST_GUILESS_MAIN(RentalDeskTest)
#include "tst_rentaldesk.moc"
