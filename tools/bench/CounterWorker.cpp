// One counter of `bookshop-bench counters`, run as a child process:
//   bookshop-bench counter-worker <program folder> --slot K --seconds S [--seed X] [--pause MS]
// Opens the shop the folder's settings name (kbt.db or the server), says
// "ready", waits for "go" on its standard input, then works the counter's mix
// through the program's own logic classes for the given time: renting (load
// the member, load the book, rent), returning and settling, topping up an
// account, opening the rental list and searching it. Each slot serves members
// of its own, as different customers stand at different counters; the books
// come from the one shelf, so two counters sometimes want the same copy.
// At the end it prints one JSON line per operation with every time taken and
// the refusals met, and a last line with the money it moved. Any failure other
// than the refusals a clerk meets every day ends it with exit code 1.
#include "Bench.h"

#include "common/CounterNotices.h"
#include "members/MemberAccounts.h"
#include "rental/RentalDesk.h"
#include "rental/RentalNotices.h"
#include "reports/MainLists.h"
#include "store/AppContext.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QThread>

#include <cmath>
#include <deque>
#include <random>

namespace {

// Members each slot serves, apart from every other slot's (and from the
// generated shop's few members with hundreds of books out).
constexpr int kMembersPerSlot = 250;
constexpr int kListRows = 20;
constexpr int kRentalsByTitle = 24; // the rental list's search by title
const QString kOperator = QStringLiteral("书店员工");

// Every time one operation took, and how often the shop said no.
struct OpTimes {
    QList<double> ms;
    QMap<QString, int> refused;
};

class Counter {
public:
    Counter(AppContext& ctx, int slot, quint64 seed) : m_ctx(ctx), m_desk(ctx), m_accounts(ctx), m_rng(seed) {
        for (int j = 0; j < kMembersPerSlot; ++j)
            m_members << Bench::generatedMemberNumber(slot * kMembersPerSlot + j);
    }

    // One step of the mix; false when something failed that a clerk never meets.
    bool step();
    QJsonArray report(const QString& counter) const;
    Money moved() const { return m_moved; }

private:
    bool rentOne();
    bool returnAndSettle();
    bool topUp();
    bool openList();
    bool search();

    // Runs one call, timed; the outcome's refusal (a notice among the
    // expected ones) is counted, anything else is a failure.
    template <typename Call> auto timedCall(const QString& op, Call&& call);
    template <typename T> bool expected(const QString& op, const Outcome<T>& outcome);
    bool fail(const QString& op, const QString& why);

    QString anyMember() { return m_members.at(pick(m_members.size())); }
    int pick(qsizetype n) { return static_cast<int>(std::uniform_int_distribution<qsizetype>(0, n - 1)(m_rng)); }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng); }
    // A copy from the shelf: any of them, the popular titles more often.
    int pickBook() {
        const int rank =
            std::min(Bench::kGeneratedBooks - 1, static_cast<int>(std::pow(unit(), 2.0) * Bench::kGeneratedBooks));
        return static_cast<int>((qint64(rank) * 104'729 + 7) % Bench::kGeneratedBooks);
    }

    AppContext& m_ctx;
    RentalDesk m_desk;
    MemberAccounts m_accounts;
    std::mt19937_64 m_rng;
    QStringList m_members;
    std::deque<QString> m_lentTo; // members this counter lent to, in order, to come back
    QMap<QString, OpTimes> m_ops;
    Money m_moved; // booked on accounts: top-ups in, settling from the account out
};

template <typename Call> auto Counter::timedCall(const QString& op, Call&& call) {
    QElapsedTimer timer;
    timer.start();
    auto outcome = call();
    m_ops[op].ms.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    return outcome;
}

bool Counter::fail(const QString& op, const QString& why) {
    Bench::err() << "counter " << m_ctx.counterName() << ": " << op << " failed: " << why << "\n";
    Bench::err().flush();
    return false;
}

template <typename T> bool Counter::expected(const QString& op, const Outcome<T>& outcome) {
    static const QMap<QString, Notice> refusals = {
        {QStringLiteral("already lent"), RentalNotices::bookLentOut()},
        {QStringLiteral("already settled"), RentalNotices::alreadySettled()},
        {QStringLiteral("busy, try again"), CounterNotices::busy()},
    };
    for (auto it = refusals.begin(); it != refusals.end(); ++it) {
        if (outcome.notice() == it.value()) {
            ++m_ops[op].refused[it.key()];
            return true;
        }
    }
    return fail(op, outcome.diagnostic().isEmpty() && outcome.notice() ? outcome.notice()->text : outcome.diagnostic());
}

bool Counter::rentOne() {
    const QString member = anyMember();
    const Outcome<LoadedMember> loaded =
        timedCall(QStringLiteral("load member"), [&] { return m_desk.loadMember(member); });
    if (!loaded)
        return fail(QStringLiteral("load member"), loaded.diagnostic());
    const QString typed = Bench::generatedBookNumber(pickBook());
    const Outcome<CounterBook> book =
        timedCall(QStringLiteral("load book"), [&] { return m_desk.loadBook(typed, loaded->member.type); });
    if (!book)
        return fail(QStringLiteral("load book"), book.diagnostic());
    if (book->lentOut) { // the window refuses it and asks for another number
        ++m_ops[QStringLiteral("load book")].refused[QStringLiteral("already lent")];
        return true;
    }
    const RentRequest request{member, typed, book->stocked, book->proposed.dailyRent,
                              book->proposed.deposit.value_or(QStringLiteral("0"))};
    const Outcome<qint64> rented = timedCall(QStringLiteral("rent"), [&] { return m_desk.rent(request); });
    if (!rented)
        return expected(QStringLiteral("rent"), rented);
    m_lentTo.push_back(member);
    return true;
}

bool Counter::returnAndSettle() {
    if (m_lentTo.empty())
        return rentOne();
    const QString member = m_lentTo.front();
    m_lentTo.pop_front();
    const Outcome<LoadedMember> loaded =
        timedCall(QStringLiteral("load member"), [&] { return m_desk.loadMember(member); });
    if (!loaded)
        return fail(QStringLiteral("load member"), loaded.diagnostic());
    // The books the member brings back: what is still out, a few at a time.
    SettleRequest request{member, loaded->rentals, {}, unit() < 0.3 ? PaymentMode::Account : PaymentMode::Cash};
    for (const RentalRow& row : loaded->rentals) {
        if (!row.returned && request.ticked.size() < 3)
            request.ticked.insert(row.id);
    }
    if (request.ticked.isEmpty())
        return true;
    const Outcome<Settlement> settled =
        timedCall(QStringLiteral("return and settle"), [&] { return m_desk.settle(request); });
    if (!settled)
        return expected(QStringLiteral("return and settle"), settled);
    if (settled->topUpNeeded) { // the clerk takes cash instead, another time
        ++m_ops[QStringLiteral("return and settle")].refused[QStringLiteral("account short")];
        m_lentTo.push_back(member);
    } else if (request.mode == PaymentMode::Account) {
        m_moved -= settled->rent;
    }
    return true;
}

bool Counter::topUp() {
    const QString member = anyMember();
    const int yuan = 10 * (1 + pick(10));
    const Outcome<> booked = timedCall(QStringLiteral("top up"), [&] {
        return m_accounts.book(AccountDirection::TopUp, member, QString::number(yuan));
    });
    if (!booked)
        return expected(QStringLiteral("top up"), booked);
    m_moved += Money::fromFen(qint64{yuan} * 100);
    return true;
}

// The rental list as the main window opens it: its first page and its count.
bool Counter::openList() {
    const Outcome<qint64> count = timedCall(QStringLiteral("open the rental list"), [&]() -> Outcome<qint64> {
        MainListSource source(m_ctx.db(), MainList::whole(ListKind::Rentals));
        if (Outcome<QList<ListRow>> page = source.page(1, kListRows); !page)
            return Outcome<qint64>::failure(page.notice(), page.diagnostic());
        return source.pagerCount();
    });
    return count ? true : fail(QStringLiteral("open the rental list"), count.diagnostic());
}

// A search of the rentals by a book's title, stepped as the window steps it
// until its first page is full.
bool Counter::search() {
    const QString title = QStringLiteral("书名%1").arg(pickBook() / 5);
    const Outcome<int> shown = timedCall(QStringLiteral("search rentals by title"), [&]() -> Outcome<int> {
        MainListSource source(m_ctx.db(), MainList::search(ListKind::Rentals, kRentalsByTitle, title));
        int rows = 0;
        for (;;) {
            Outcome<MainListSource::SearchStep> step = source.nextSearchStep(kListRows - rows);
            if (!step)
                return Outcome<int>::failure(step.notice(), step.diagnostic());
            rows += static_cast<int>(step->rows.size());
            if (step->done || rows >= kListRows)
                return Outcome<int>::success(rows);
        }
    });
    return shown ? true : fail(QStringLiteral("search rentals by title"), shown.diagnostic());
}

// The mix: mostly lending and taking back, now and then a top-up, a look at
// the list or a search.
bool Counter::step() {
    const double r = unit();
    if (r < 0.40)
        return rentOne();
    if (r < 0.70)
        return returnAndSettle();
    if (r < 0.80)
        return topUp();
    if (r < 0.92)
        return openList();
    return search();
}

QJsonArray Counter::report(const QString& counter) const {
    QJsonArray lines;
    for (auto it = m_ops.begin(); it != m_ops.end(); ++it) {
        QJsonArray ms;
        for (const double t : it->ms)
            ms.append(std::round(t * 1000.0) / 1000.0);
        QJsonObject refused;
        for (auto r = it->refused.begin(); r != it->refused.end(); ++r)
            refused.insert(r.key(), r.value());
        lines.append(QJsonObject{{QStringLiteral("counter"), counter},
                                 {QStringLiteral("op"), it.key()},
                                 {QStringLiteral("ms"), ms},
                                 {QStringLiteral("refused"), refused}});
    }
    return lines;
}

QString option(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

} // namespace

int Bench::counterWorker(const QStringList& args) {
    if (args.size() < 3)
        return 2;
    const int slot = option(args, QStringLiteral("--slot"), QStringLiteral("0")).toInt();
    const double seconds = option(args, QStringLiteral("--seconds"), QStringLiteral("10")).toDouble();
    const int pauseMs = option(args, QStringLiteral("--pause"), QStringLiteral("0")).toInt();
    const quint64 seed = option(args, QStringLiteral("--seed"), QStringLiteral("1")).toULongLong();
    AppContext ctx(args.at(2));
    ctx.setOperatorName(kOperator);
    if (Outcome<> s = ctx.openDatabase(); !s) {
        err() << "counter " << ctx.counterName() << ": cannot open the shop: " << s.diagnostic() << "\n";
        return 1;
    }
    out() << "ready\n";
    out().flush();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().trimmed() != "go")
        return 1;

    Counter counter(ctx, slot, seed + static_cast<quint64>(slot));
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QElapsedTimer running;
    running.start();
    const QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    qint64 steps = 0;
    while (!deadline.hasExpired()) {
        if (!counter.step())
            return 1;
        ++steps;
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
    const double elapsed = static_cast<double>(running.nsecsElapsed()) / 1e9;
    for (const QJsonValue& line : counter.report(ctx.counterName()))
        out() << QJsonDocument(line.toObject()).toJson(QJsonDocument::Compact) << "\n";
    out() << QJsonDocument(QJsonObject{{QStringLiteral("counter"), ctx.counterName()},
                                       {QStringLiteral("steps"), steps},
                                       {QStringLiteral("started"), started},
                                       {QStringLiteral("seconds"), elapsed},
                                       {QStringLiteral("moved_fen"), counter.moved().fen()}})
                 .toJson(QJsonDocument::Compact)
          << "\n";
    out().flush();
    return 0;
}
