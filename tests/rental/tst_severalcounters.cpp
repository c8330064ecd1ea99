// Several counters on one shop kept on a server: each is a program of its own
// with its own connection, working on the same rows at the same time. Every
// operation keeps its meaning: a copy is lent once, no booking of a balance
// is lost, a rental is settled once, numbers stay unique, and the ledger
// clearing takes each settled rental exactly once.
#include "KeptFiguresCheck.h"
#include "OutcomeChecks.h"
#include "ShopBuilder.h"
#include "TestShop.h"

#include "books/BookCatalog.h"
#include "books/BookNotices.h"
#include "common/CounterNotices.h"
#include "members/MemberAccounts.h"
#include "members/MemberNotices.h"
#include "members/MemberRegistry.h"
#include "rental/RentalDesk.h"
#include "rental/RentalNotices.h"
#include "reports/LedgerClearing.h"
#include "store/KeptFigures.h"

#include <QMutex>
#include <QTest>
#include <QThread>

#include <functional>
#include <latch>
#include <memory>

namespace {

// What one counter's operations ended with, read after its thread has ended.
struct Tally {
    int succeeded = 0;
    QList<qint64> settled; // the rentals this counter settled
    QList<std::optional<Notice>> refusals;
    QStringList diagnostics;

    template <typename T> void note(const Outcome<T>& outcome) {
        if (outcome) {
            ++succeeded;
        } else {
            refusals.append(outcome.notice());
            diagnostics.append(outcome.diagnostic());
        }
    }
};

// Runs each work at a counter of its own: a program on a thread of its own,
// opening the shop of the test's folder (its own connection to the server),
// as the given operator. The works start together and all have ended on return.
using CounterWork = std::function<void(AppContext& ctx, Tally& tally)>;

QList<Tally> atCounters(TestShop& shop, const QList<CounterWork>& works,
                        const QString& operatorName = OperatorNames::Employee) {
    QList<Tally> tallies(works.size());
    std::latch ready(static_cast<std::ptrdiff_t>(works.size()));
    std::vector<std::unique_ptr<QThread>> threads;
    for (qsizetype i = 0; i < works.size(); ++i) {
        threads.emplace_back(QThread::create([&, i] {
            AppContext ctx(shop.folder(), std::make_unique<FixedClock>(shop.clock().now()),
                           std::make_unique<RecordingSystemClock>());
            ctx.setOperatorName(operatorName);
            const Outcome<> opened = ctx.openDatabase();
            ready.arrive_and_wait();
            if (!opened) {
                tallies[i].note(opened);
                return;
            }
            works[i](ctx, tallies[i]);
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        thread->wait();
    return tallies;
}

// Every refusal was one of these notices (none at all also passes).
bool onlyRefusedWith(const QList<Tally>& tallies, const QList<Notice>& allowed) {
    for (const Tally& t : tallies) {
        for (qsizetype i = 0; i < t.refusals.size(); ++i) {
            if (!t.refusals[i] || !allowed.contains(*t.refusals[i])) {
                qWarning("refused otherwise: %s",
                         qPrintable(OutcomeChecks::describe(t.refusals[i], t.diagnostics.value(i))));
                return false;
            }
        }
    }
    return true;
}

int succeeded(const QList<Tally>& tallies) {
    int n = 0;
    for (const Tally& t : tallies)
        n += t.succeeded;
    return n;
}

// The rows of a member's open rentals as the counter lists them, all ticked.
SettleRequest settleAll(RentalDesk& desk, const QString& member, PaymentMode mode) {
    SettleRequest request;
    request.member = member;
    request.mode = mode;
    const Outcome<LoadedMember> loaded = desk.loadMember(member);
    if (!loaded)
        return request;
    request.rentals = loaded->rentals;
    for (const RentalRow& row : loaded->rentals)
        request.ticked.insert(row.id);
    return request;
}

// Whether a connection of the server waits for a lock another one holds.
bool someoneWaits(Database& watcher) {
    Statement waiting = watcher.prepare(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted"));
    return waiting.next() && waiting.integer(0) > 0;
}

} // namespace

class SeveralCountersTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void copyIsLentOnce();
    void balanceKeepsEveryBooking();
    void rentalIsSettledOnce();
    void rentalSettledElsewhereChangesNothing();
    void numberAddedMeanwhileIsTaken_data();
    void numberAddedMeanwhileIsTaken();
    void clearingTakesEachSettledRentalOnce();
    void writeUnderWayHoldsNoOtherCounter();
};

void SeveralCountersTest::init() {
    if (TestShop::testServer().isEmpty())
        QSKIP("several counters share a shop only on a server (SHOP_TEST_PG; ctest runs this as its _pg test)");
}

void SeveralCountersTest::copyIsLentOnce() {
    TestShop shop;
    ShopBuilder::addMember(shop, QStringLiteral("A001"), MemberTypes::Junior);
    ShopBuilder::addMember(shop, QStringLiteral("B001"), MemberTypes::Junior);
    constexpr int copies = 12;
    for (int i = 1; i <= copies; ++i)
        ShopBuilder::addBook(shop, QStringLiteral("1-%1").arg(i), QStringLiteral("书"), QStringLiteral("S"), 0.5);

    // Both counters loaded the same copies while they were on the shelf and lend them.
    const auto lendAll = [](const QString& member) -> CounterWork {
        return [member](AppContext& ctx, Tally& tally) {
            RentalDesk desk(ctx);
            for (int i = 1; i <= copies; ++i)
                tally.note(desk.rent({member, QStringLiteral("1-%1").arg(i), QDate(2026, 1, 1), QStringLiteral("0.5"),
                                      QStringLiteral("0")}));
        };
    };
    const QList<Tally> tallies = atCounters(shop, {lendAll(QStringLiteral("A001")), lendAll(QStringLiteral("B001"))});

    QCOMPARE(succeeded(tallies), copies);
    QVERIFY(onlyRefusedWith(tallies, {RentalNotices::bookLentOut()}));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk")).toInt(), copies);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(DISTINCT tsid) FROM zjk")).toInt(), copies);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM tsk WHERE bjcs=1 AND cjh=?"), BookStates::Lent).toInt(),
             copies);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT sum(jsbs) FROM hyk")).toInt(), copies);
}

void SeveralCountersTest::balanceKeepsEveryBooking() {
    TestShop shop;
    ShopBuilder::addMember(shop, QStringLiteral("A001"), MemberTypes::Junior, 100);
    ShopBuilder::addBook(shop, QStringLiteral("1-1"), QStringLiteral("书"), QStringLiteral("S"), 0.5);
    // Debts left on credit, each 2.13: two counters take them from the
    // account, one debt at a time, while two others top up 10.10 at a time.
    const int debts = 16;
    for (int i = 0; i < debts; ++i)
        ShopBuilder::addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 1), 0.71,
                               BookAge::Old, 0, RentalFlags::Returned, RentalFlags::Unpaid, 3, 2.13);
    constexpr int topUps = 12;

    const auto settleDebts = [](int parity) -> CounterWork {
        return [parity](AppContext& ctx, Tally& tally) {
            RentalDesk desk(ctx);
            const SettleRequest all = settleAll(desk, QStringLiteral("A001"), PaymentMode::Account);
            for (const RentalRow& row : all.rentals) {
                if (row.id % 2 != parity)
                    continue;
                SettleRequest one = all;
                one.ticked = {row.id};
                tally.note(desk.settle(one));
            }
        };
    };
    const CounterWork topUp = [](AppContext& ctx, Tally& tally) {
        MemberAccounts accounts(ctx);
        for (int i = 0; i < topUps; ++i)
            tally.note(accounts.book(AccountDirection::TopUp, QStringLiteral("A001"), QStringLiteral("10.10")));
    };
    const QList<Tally> tallies = atCounters(shop, {settleDebts(0), settleDebts(1), topUp, topUp});

    QVERIFY(onlyRefusedWith(tallies, {}));
    QCOMPARE(succeeded(tallies), debts + 2 * topUps);
    const Money expected = yuan(100) + yuan(10.10) * (qint64{2} * topUps) - yuan(2.13) * debts;
    QCOMPARE(Money::fromStored(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='A001'")).toDouble()),
             expected);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE qf=?"), RentalFlags::Paid).toInt(), debts);
    // The money log holds every booking, and each row the balance it left.
    Statement log = shop.db().prepare(QStringLiteral("SELECT amount, balance FROM money_log ORDER BY id"));
    Money running = yuan(100);
    int rows = 0;
    while (log.next()) {
        running += log.money(0);
        QCOMPARE(log.money(1), running);
        ++rows;
    }
    QCOMPARE(rows, debts + 2 * topUps);
    QCOMPARE(running, expected);
}

void SeveralCountersTest::rentalIsSettledOnce() {
    TestShop shop;
    ShopBuilder::addMember(shop, QStringLiteral("A001"), MemberTypes::Junior, 50);
    const int rentals = 10;
    for (int i = 1; i <= rentals; ++i) {
        ShopBuilder::addBook(shop, QStringLiteral("1-%1").arg(i), QStringLiteral("书"), QStringLiteral("S"), 0.5);
        ShopBuilder::addRental(shop, QStringLiteral("A001"), QStringLiteral("1-%1").arg(i), QDate(2026, 3, 14), 0.5);
    }
    RentalDesk desk(shop.ctx());
    Money charges;
    for (const RentalRow& row : settleAll(desk, QStringLiteral("A001"), PaymentMode::Account).rentals)
        charges += row.charge;
    QVERIFY(charges > Money());
    // Both counters list the same rentals and take each one back on its own, from the account.
    const CounterWork settleEach = [](AppContext& ctx, Tally& tally) {
        RentalDesk desk(ctx);
        const SettleRequest all = settleAll(desk, QStringLiteral("A001"), PaymentMode::Account);
        for (const RentalRow& row : all.rentals) {
            SettleRequest one = all;
            one.ticked = {row.id};
            tally.note(desk.settle(one));
        }
    };
    const QList<Tally> tallies = atCounters(shop, {settleEach, settleEach});

    QCOMPARE(succeeded(tallies), rentals);
    QVERIFY(onlyRefusedWith(tallies, {RentalNotices::alreadySettled()}));
    // Each rental's charge taken once.
    QCOMPARE(Money::fromStored(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='A001'")).toDouble()),
             yuan(50) - charges);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM money_log")).toInt(), rentals);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM tsk WHERE cjh=?"), BookStates::OnShelf).toInt(), rentals);
}

void SeveralCountersTest::rentalSettledElsewhereChangesNothing() {
    TestShop shop;
    ShopBuilder::addMember(shop, QStringLiteral("A001"), MemberTypes::Junior, 50);
    ShopBuilder::addBook(shop, QStringLiteral("1-1"), QStringLiteral("书"), QStringLiteral("S"), 0.5);
    ShopBuilder::addBook(shop, QStringLiteral("1-2"), QStringLiteral("书"), QStringLiteral("S"), 0.5);
    ShopBuilder::addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 14), 0.5);
    ShopBuilder::addRental(shop, QStringLiteral("A001"), QStringLiteral("1-2"), QDate(2026, 3, 14), 0.5);

    // The second counter, a program of its own on the same shop.
    AppContext other(shop.folder(), std::make_unique<FixedClock>(shop.clock().now()),
                     std::make_unique<RecordingSystemClock>());
    QVERIFY_OUTCOME(other.openDatabase());
    RentalDesk here(shop.ctx());
    RentalDesk there(other);
    // Both ticked both rentals; the other counter settles one of them first.
    const SettleRequest ticked = settleAll(here, QStringLiteral("A001"), PaymentMode::Account);
    SettleRequest first = settleAll(there, QStringLiteral("A001"), PaymentMode::Cash);
    first.ticked = {first.rentals.first().id};
    QVERIFY_OUTCOME(there.settle(first));

    const Outcome<Settlement> late = here.settle(ticked);
    QVERIFY(!late);
    QCOMPARE(late.notice(), std::optional(RentalNotices::alreadySettled()));
    QCOMPARE(Money::fromStored(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='A001'")).toDouble()),
             yuan(50));
    QCOMPARE(shop.count(QStringLiteral("money_log")), 0);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE hf=?"), RentalFlags::Out).toInt(), 1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT cjh FROM tsk WHERE tsid='1-2'")).toString(), BookStates::Lent);
}

void SeveralCountersTest::numberAddedMeanwhileIsTaken_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<Notice>("notice");
    QTest::newRow("member") << "hyk"
                            << "hyid" << MemberNotices::numberTaken();
    QTest::newRow("book") << "tsk"
                          << "tsid" << BookNotices::numberTaken(QStringLiteral("7"), 1);
}

void SeveralCountersTest::numberAddedMeanwhileIsTaken() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(Notice, notice);
    TestShop shop;
    const bool member = table == QStringLiteral("hyk");
    const QString number = member ? QStringLiteral("A001") : QStringLiteral("7-1");

    // One counter has added the number and not yet committed: the other one's
    // check finds the number free, and its row waits on the unique index.
    Transaction adding(shop.db());
    QVERIFY_OUTCOME(member ? ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = number})
                           : ShopBuilder::add(shop.db(), ShopBuilder::Book{.number = number}));
    std::optional<Outcome<>> added;
    std::unique_ptr<QThread> counter(QThread::create([&] {
        AppContext ctx(shop.folder(), std::make_unique<FixedClock>(shop.clock().now()),
                       std::make_unique<RecordingSystemClock>());
        if (const Outcome<> opened = ctx.openDatabase(); !opened) {
            added = opened;
            return;
        }
        if (member) {
            MemberFields fields;
            fields.joined = QDate(2026, 3, 15);
            fields.number = number;
            fields.name = QStringLiteral("李四");
            fields.type = MemberTypes::Junior;
            fields.balanceText = QStringLiteral("0");
            added = MemberRegistry(ctx).add(fields);
        } else {
            BookFields fields;
            fields.title = QStringLiteral("书");
            fields.price = QStringLiteral("20");
            fields.rent = QStringLiteral("0.5");
            const Outcome<QStringList> copies =
                BookCatalog(ctx).addCopies(QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("1"), fields);
            added = copies ? Outcome<>::success() : Outcome<>::failedAs(copies);
        }
    }));
    counter->start();
    Database watcher;
    QVERIFY_OUTCOME(watcher.openServer(
        TestShop::serverAddress(shop.scalar(QStringLiteral("SELECT current_database()")).toString())));
    QTRY_VERIFY_WITH_TIMEOUT(someoneWaits(watcher), 20000);
    QVERIFY_OUTCOME(adding.commit());
    counter->wait();

    QVERIFY(added && !*added);
    QCOMPARE(added->notice(), std::optional(notice));
    // The test's own names.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2=?").arg(table, column), number).toInt(), 1);
}

void SeveralCountersTest::clearingTakesEachSettledRentalOnce() {
    TestShop shop;
    constexpr int perCounter = 15;
    for (const QString& m : {QStringLiteral("A001"), QStringLiteral("B001")}) {
        ShopBuilder::addMember(shop, m, MemberTypes::Junior);
        for (int i = 1; i <= perCounter; ++i)
            ShopBuilder::addBook(shop, QStringLiteral("%1-%2").arg(m).arg(i), QStringLiteral("书"), QStringLiteral("S"),
                                 0.5);
    }
    // Settled rentals from before, ready for the first clearing.
    QSet<qint64> settled;
    for (int i = 0; i < 5; ++i)
        settled << ShopBuilder::addRental(shop, QStringLiteral("A001"), QStringLiteral("A001-1"), QDate(2026, 3, 1),
                                          0.71, BookAge::Old, 0, RentalFlags::Returned, RentalFlags::Paid, 3, 2.13);

    // Two counters lend each of their books and take it back in cash at once,
    // while the owner clears the ledger again and again.
    const auto lendAndTakeBack = [](const QString& member) -> CounterWork {
        return [member](AppContext& ctx, Tally& tally) {
            RentalDesk desk(ctx);
            for (int i = 1; i <= perCounter; ++i) {
                const Outcome<qint64> lent = desk.rent({member, QStringLiteral("%1-%2").arg(member).arg(i),
                                                        QDate(2026, 1, 1), QStringLiteral("0.5"), QStringLiteral("1")});
                tally.note(lent);
                if (!lent)
                    continue;
                const SettleRequest all = settleAll(desk, member, PaymentMode::Cash);
                const Outcome<Settlement> settled = desk.settle(all);
                tally.note(settled);
                if (settled)
                    tally.settled.append(all.ticked.values());
            }
        };
    };
    const CounterWork clearing = [](AppContext& ctx, Tally& tally) {
        ctx.setOperatorName(OperatorNames::Owner);
        for (int i = 0; i < 8; ++i)
            tally.note(LedgerClearing(ctx).clear());
    };
    const QList<Tally> tallies =
        atCounters(shop, {lendAndTakeBack(QStringLiteral("A001")), lendAndTakeBack(QStringLiteral("B001")), clearing});
    QVERIFY(onlyRefusedWith(tallies, {CounterNotices::busy()}));
    const QList<Tally> last = atCounters(shop, {clearing}, OperatorNames::Owner);
    QVERIFY(onlyRefusedWith(last, {}));

    // Every settled rental is in the archive once, none is left behind and none was lost.
    for (const Tally& t : tallies)
        settled.unite(QSet<qint64>(t.settled.cbegin(), t.settled.cend()));
    QSet<qint64> archived;
    Statement archive = shop.db().prepare(QStringLiteral("SELECT id FROM zjk_archive"));
    while (archive.next())
        archived.insert(archive.integer(0));
    QCOMPARE(shop.count(QStringLiteral("zjk_archive")), archived.size());
    QCOMPARE(archived, settled);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE qf=?"), RentalFlags::Paid).toInt(), 0);
    // Each clearing booked what it archived, to the fen.
    Statement clearings = shop.db().prepare(QStringLiteral(
        "SELECT c.amount, c.rentals, (SELECT count(*) FROM zjk_archive a WHERE a.clearing_id=c.id), "
        "(SELECT coalesce(sum(a.hjzj),0) FROM zjk_archive a WHERE a.clearing_id=c.id) FROM ledger_clearing c"));
    Money booked;
    while (clearings.next()) {
        QCOMPARE(clearings.integer(1), clearings.integer(2));
        QCOMPARE(clearings.money(0), clearings.money(3));
        booked += clearings.money(0);
    }
    QCOMPARE(booked, Money::fromStored(shop.scalar(QStringLiteral("SELECT sum(hjzj) FROM zjk_archive")).toDouble()));
    QCOMPARE(keptFigureBreaches(shop.db()), QStringList());
}

// Every write changes the same few kept figures. A counter whose settling is
// still under way (its transaction open) holds them only from its commit on:
// another counter lends, settles and tops up for other members meanwhile
// without waiting for it, and the figures add both up.
void SeveralCountersTest::writeUnderWayHoldsNoOtherCounter() {
    TestShop shop;
    ShopBuilder::addMember(shop, QStringLiteral("A001"), MemberTypes::Junior);
    ShopBuilder::addMember(shop, QStringLiteral("B001"), MemberTypes::Junior, 20);
    for (const char* book : {"1-1", "1-2", "1-3"})
        ShopBuilder::addBook(shop, QString::fromLatin1(book), QStringLiteral("书"), QStringLiteral("S"), 0.5);
    ShopBuilder::addRental(shop, QStringLiteral("A001"), QStringLiteral("1-1"), QDate(2026, 3, 14), 0.5);
    ShopBuilder::addRental(shop, QStringLiteral("B001"), QStringLiteral("1-2"), QDate(2026, 3, 14), 0.5);

    AppContext other(shop.folder(), std::make_unique<FixedClock>(shop.clock().now()),
                     std::make_unique<RecordingSystemClock>());
    QVERIFY_OUTCOME(other.openDatabase());
    RentalDesk there(other);
    {
        // Here A001's book comes back, and the transaction is still open.
        Transaction underWay(shop.db());
        QVERIFY_OUTCOME(shop.db().exec(QStringLiteral("UPDATE zjk SET hf=?, qf=? WHERE hyid='A001'"),
                                       RentalFlags::Returned, RentalFlags::Paid));
        QVERIFY_OUTCOME(shop.db().exec(QStringLiteral("UPDATE tsk SET cjh=? WHERE tsid='1-1'"), BookStates::OnShelf));
        QVERIFY_OUTCOME(there.rent({QStringLiteral("B001"), QStringLiteral("1-3"), QDate(2026, 1, 1),
                                    QStringLiteral("0.5"), QStringLiteral("0")}));
        QVERIFY_OUTCOME(there.settle(settleAll(there, QStringLiteral("B001"), PaymentMode::Account)));
        QVERIFY_OUTCOME(
            MemberAccounts(other).book(AccountDirection::TopUp, QStringLiteral("B001"), QStringLiteral("10")));
        QVERIFY_OUTCOME(underWay.commit());
    }
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE hf=?"), RentalFlags::Out).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM tsk WHERE cjh=?"), BookStates::OnShelf).toInt(), 3);
    QCOMPARE(keptFigureBreaches(shop.db()), QStringList());
}

QTEST_GUILESS_MAIN(SeveralCountersTest)
#include "tst_severalcounters.moc"
