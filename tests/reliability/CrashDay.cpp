/*
 * Drives a shop through a random day of counter work that the seed fully determines, then lists
 * every rule the stored data breaks. generateShop fills the shop with books B000… and members
 * M000… from a fixed seed. run then takes the given number of steps, moves the fixed clock forward
 * before each one and counts the actions that commit; each action reads the current rows, so later
 * steps depend on earlier ones. violations reads one snapshot and checks file integrity, kept
 * figures, lent books against rentals, archive counts and the money log chain. run needs the
 * context's clock to be a FixedClock, and violations returns an empty list when every rule holds.
 */
#include "CrashDay.h"

#include "KeptFiguresCheck.h"

#include "TestClocks.h"
#include "books/BookCatalog.h"
#include "members/MemberAccounts.h"
#include "members/MemberRegistry.h"
#include "rental/RentalDesk.h"
#include "reports/LedgerClearing.h"
#include "store/AppContext.h"
#include "store/ShopWords.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <random>

namespace {

using Rng = std::mt19937;

// Runs sql and returns the first column of each row as text, in the order the query yields them.
QStringList column(AppContext& ctx, const QString& sql) {
    QStringList values;
    Statement st = ctx.db().prepare(sql);
    while (st.next())
        values << st.text(0);
    return values;
}

// Picks one entry uniformly, index 0 to size-1 inclusive; an empty list gives an empty QString,
// which the callers pass on as the number.
QString pick(Rng& rng, const QStringList& from) {
    if (from.isEmpty())
        return {};
    return from.at(std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(rng));
}

// Draws 1 to maxFen hundredths and writes them with two decimals: 1205 gives "12.05", 7 gives
// "0.07". The result is never zero, and money(rng, 150) is at most "1.50".
QString money(Rng& rng, int maxFen) {
    const int fen = std::uniform_int_distribution<int>(1, maxFen)(rng);
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// Entry date is a fixed start day plus 0 to 80 days; price is at most 50.00 and rent at most 1.50,
// the other fields are fixed.
BookFields bookFields(Rng& rng, const QString& title) {
    BookFields f;
    f.entryDate = QDate(2026, 1, 1).addDays(std::uniform_int_distribution<int>(0, 80)(rng));
    f.title = title;
    f.pinyin = QStringLiteral("cs");
    f.type = QStringLiteral("武侠类");
    f.author = QStringLiteral("作者");
    f.price = money(rng, 5000);
    f.shelf = QStringLiteral("A1");
    f.edition = QStringLiteral("1");
    f.rent = money(rng, 150);
    return f;
}

// Member type is drawn from the first four entries of MemberTypes::all; the balance text runs from
// 0.01 to 200.00.
MemberFields memberFields(Rng& rng, const QString& number) {
    MemberFields m;
    m.joined = QDate(2026, 1, 2);
    m.number = number;
    m.name = QStringLiteral("会员%1").arg(number);
    m.pinyin = QStringLiteral("hy");
    m.sex = QStringLiteral("男");
    m.phone = QStringLiteral("1390000");
    m.type = MemberTypes::all.at(std::uniform_int_distribution<int>(0, 3)(rng));
    m.balanceText = money(rng, 20000);
    return m;
}

// Picks any member and any book whose cjh is not 出借 (IS DISTINCT FROM keeps NULL rows too).
// loadMember comes first because loadBook needs the member type. Returns false without renting if
// either load fails or the book reports lentOut; the deposit is 0 when none is proposed.
bool rent(AppContext& ctx, Rng& rng) {
    RentalDesk desk(ctx);
    const QString member = pick(rng, column(ctx, QStringLiteral("SELECT hyid FROM hyk ORDER BY id")));
    const QString book =
        pick(rng, column(ctx, QStringLiteral("SELECT tsid FROM tsk WHERE cjh IS DISTINCT FROM '出借' ORDER BY id")));
    const Outcome<LoadedMember> loaded = desk.loadMember(member);
    if (!loaded)
        return false;
    const Outcome<CounterBook> counter = desk.loadBook(book, loaded.value().member.type);
    if (!counter || counter.value().lentOut)
        return false;
    const CounterBook& b = counter.value();
    RentRequest request;
    request.member = member;
    request.book = b.number;
    request.stocked = b.stocked;
    request.dailyRent = b.proposed.dailyRent;
    request.deposit = b.proposed.deposit.value_or(QStringLiteral("0"));
    return desk.rent(request).ok();
}

// Picks among members with a zjk row that has hf 未还 or qf 未清. Each rental is ticked with chance
// 0.6, and the first one when none was.
bool settle(AppContext& ctx, Rng& rng) {
    RentalDesk desk(ctx);
    const QString member = pick(
        rng, column(ctx, QStringLiteral("SELECT DISTINCT hyid FROM zjk WHERE hf='未还' OR qf='未清' ORDER BY hyid")));
    const Outcome<LoadedMember> loaded = desk.loadMember(member);
    if (!loaded || loaded.value().rentals.isEmpty())
        return false;
    SettleRequest request;
    request.member = member;
    request.rentals = loaded.value().rentals;
    for (const RentalRow& row : request.rentals) {
        if (std::bernoulli_distribution(0.6)(rng))
            request.ticked.insert(row.id);
    }
    if (request.ticked.isEmpty())
        request.ticked.insert(request.rentals.first().id);
    // 0, 1 and 2 choose cash, account and credit; credit falls back to cash when Totals reports
    // creditAllowed false.
    const int mode = std::uniform_int_distribution<int>(0, 2)(rng);
    request.mode = mode == 0 ? PaymentMode::Cash : mode == 1 ? PaymentMode::Account : PaymentMode::Credit;
    if (request.mode == PaymentMode::Credit && !Totals::compute(request.rentals, request.ticked).creditAllowed)
        request.mode = PaymentMode::Cash;
    const Outcome<Settlement> done = desk.settle(request);
    // A settlement reporting topUpNeeded counts as not committed.
    return done && !done.value().topUpNeeded;
}

// Books 0.01 to 100.00 in the given direction for any member.
bool book(AppContext& ctx, Rng& rng, AccountDirection direction) {
    const QString member = pick(rng, column(ctx, QStringLiteral("SELECT hyid FROM hyk ORDER BY id")));
    return MemberAccounts(ctx).book(direction, member, money(rng, 10000)).ok();
}

bool addMember(AppContext& ctx, Rng& rng, const QString& number) {
    return MemberRegistry(ctx).add(memberFields(rng, number)).ok();
}

// Sets a random seven-digit phone, and in half the cases a new balance text of up to 300.00.
bool modifyMember(AppContext& ctx, Rng& rng) {
    MemberRegistry registry(ctx);
    const QString member = pick(rng, column(ctx, QStringLiteral("SELECT hyid FROM hyk ORDER BY id")));
    Outcome<MemberFields> m = registry.read(member);
    if (!m)
        return false;
    m->phone = QString::number(std::uniform_int_distribution<int>(1000000, 9999999)(rng));
    if (std::bernoulli_distribution(0.5)(rng))
        m->balanceText = money(rng, 30000);
    return registry.modify(*m).ok();
}

bool removeMember(AppContext& ctx, Rng& rng) {
    // Only members without rentals can go; the others are refused.
    const QString member = pick(rng, column(ctx, QStringLiteral("SELECT hyid FROM hyk ORDER BY id")));
    return MemberRegistry(ctx).remove(member).ok();
}

// Writes a note from 改0 to 改999 and a new rent. Lost is asked for in one case in ten, and never
// for a book whose state is Lent.
bool modifyBook(AppContext& ctx, Rng& rng) {
    BookCatalog catalog(ctx);
    const QString number = pick(rng, column(ctx, QStringLiteral("SELECT tsid FROM tsk ORDER BY id")));
    const std::optional<StoredBook> stored = catalog.find(number);
    if (!stored)
        return false;
    BookFields f = stored->fields;
    f.note = QStringLiteral("改%1").arg(std::uniform_int_distribution<int>(0, 999)(rng));
    f.rent = money(rng, 150);
    // A clerk marks a book lost only when it is not out with a member.
    const bool lost = stored->state != BookStates::Lent && std::bernoulli_distribution(0.1)(rng);
    return catalog.modify(number, f, lost).ok();
}

// Calls addCopies with the new base number and 1 and 3 as given.
bool addBooks(AppContext& ctx, Rng& rng, const QString& base) {
    return BookCatalog(ctx).addCopies(base, QStringLiteral("1"), QStringLiteral("3"), bookFields(rng, base)).ok();
}

// The owner clears the ledger now and then: settled rentals leave zjk for the
// archive. The clerk is back at the counter afterwards.
bool clearLedger(AppContext& ctx) {
    // Runs the clearing as CrashDay::Owner and then restores the clerk, even when the clearing
    // fails, so later steps run under the clerk's name again.
    const QString clerk = ctx.operatorName();
    ctx.setOperatorName(CrashDay::Owner);
    const bool ok = LedgerClearing(ctx).clear().ok();
    ctx.setOperatorName(clerk);
    return ok;
}

} // namespace

// The fixed seed 12345 makes each call build the same shop. Numbers are zero-padded to three
// digits: i = 7 gives B007 and M007. Stops at the first failure and returns false, leaving the
// rows added so far.
bool CrashDay::generateShop(AppContext& ctx, int books, int members) {
    Rng rng(12345);
    ctx.setOperatorName(Operator);
    for (int i = 0; i < books; ++i) {
        const QString base = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        if (!BookCatalog(ctx).addCopies(base, QStringLiteral("1"), QStringLiteral("1"), bookFields(rng, base)))
            return false;
    }
    for (int i = 0; i < members; ++i) {
        if (!addMember(ctx, rng, QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'))))
            return false;
    }
    return true;
}

// Each step draws one of 15 equally likely numbers: 0 to 3 rent (4 in 15), 4 to 6 settle (3 in
// 15), then one number each for top-up, refund, add, modify and remove member, modify book, add
// books, and 14 for a ledger clearing.
int CrashDay::run(AppContext& ctx, unsigned seed, int steps) {
    Rng rng(seed);
    // The static_cast does not check its type, so the context's clock must be a FixedClock.
    auto& clock = static_cast<FixedClock&>(ctx.clock());
    int committed = 0;
    for (int step = 0; step < steps; ++step) {
        // Moves the clock forward by 1 minute to 6 hours, so each step happens after the one
        // before.
        clock.set(clock.now().addSecs(std::uniform_int_distribution<int>(60, 6 * 3600)(rng)));
        // Seed 7 at step 3 gives 7x3, making member N7x3 and books C7x3, new for each step of a
        // run.
        const QString fresh = QStringLiteral("%1x%2").arg(seed).arg(step);
        bool ok = false;
        switch (std::uniform_int_distribution<int>(0, 14)(rng)) {
        case 0:
        case 1:
        case 2:
        case 3:
            ok = rent(ctx, rng);
            break;
        case 4:
        case 5:
        case 6:
            ok = settle(ctx, rng);
            break;
        case 7:
            ok = book(ctx, rng, AccountDirection::TopUp);
            break;
        case 8:
            ok = book(ctx, rng, AccountDirection::Refund);
            break;
        case 9:
            ok = addMember(ctx, rng, QStringLiteral("N") + fresh);
            break;
        case 10:
            ok = modifyMember(ctx, rng);
            break;
        case 11:
            ok = removeMember(ctx, rng);
            break;
        case 12:
            ok = modifyBook(ctx, rng);
            break;
        case 13:
            ok = addBooks(ctx, rng, QStringLiteral("C") + fresh);
            break;
        default:
            ok = clearLedger(ctx);
            break;
        }
        // Failed or refused steps are counted out but the run goes on.
        committed += ok ? 1 : 0;
    }
    return committed;
}

namespace {

// Each row sql returns names one breaching record and is appended as "what: value"; a statement
// that cannot be prepared, or an error met while stepping, is reported as a failed query.
void listBreaches(Database& db, const QString& what, const QString& sql, QStringList& out) {
    Statement st = db.prepare(sql);
    if (!st.isValid())
        out << QStringLiteral("%1: query failed: %2").arg(what, st.error());
    while (st.next())
        out << QStringLiteral("%1: %2").arg(what, st.text(0));
    if (!st.error().isEmpty())
        out << QStringLiteral("%1: query failed: %2").arg(what, st.error());
}

// Treats two amounts as equal within 0.001, so double rounding such as 0.1 + 0.2 against 0.3 is no
// breach.
bool sameMoney(double a, double b) {
    return std::abs(a - b) < 0.001;
}

} // namespace

QStringList CrashDay::violations(Database& db) {
    QStringList out;
    // One state of the shop, whatever other counters commit while it is read.
    Transaction snapshot(db, Transaction::Kind::Snapshot);
    // A server keeps its own pages whole (its write-ahead log); the file is checked here.
    if (!db.isServer()) {
        Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        if (!check.next() || check.text(0) != QStringLiteral("ok"))
            out << QStringLiteral("integrity_check: %1 %2").arg(check.text(0), check.error());
    }
    // The counts and sums kept with every write equal the rows, whatever was killed.
    out << keptFigureBreaches(db);

    // A lent book needs exactly one unreturned rental; zero and two are both reported.
    listBreaches(db, QStringLiteral("lent book without exactly one unreturned rental"),
                 QStringLiteral("SELECT tsid FROM tsk WHERE cjh='出借' AND "
                                "(SELECT count(*) FROM zjk WHERE zjk.tsid=tsk.tsid AND hf='未还')<>1"),
                 out);
    // The converse: each unreturned rental must point to a book whose cjh is 出借.
    listBreaches(db, QStringLiteral("unreturned rental whose book is not lent"),
                 QStringLiteral("SELECT id FROM zjk WHERE hf='未还' AND NOT EXISTS "
                                "(SELECT 1 FROM tsk WHERE tsk.tsid=zjk.tsid AND cjh='出借')"),
                 out);
    // Ledger clearing takes settled rentals out of zjk into the archive: they
    // still count.
    listBreaches(db, QStringLiteral("member loan count"),
                 QStringLiteral("SELECT hyid FROM hyk WHERE jsbs<>(SELECT count(*) FROM zjk WHERE zjk.hyid=hyk.hyid)"
                                "+(SELECT count(*) FROM zjk_archive a WHERE a.hyid=hyk.hyid)"),
                 out);
    // A book's bjcs must equal its live plus archived rentals, as jsbs must for a member.
    listBreaches(db, QStringLiteral("book lend count"),
                 QStringLiteral("SELECT tsid FROM tsk WHERE bjcs<>(SELECT count(*) FROM zjk WHERE zjk.tsid=tsk.tsid)"
                                "+(SELECT count(*) FROM zjk_archive a WHERE a.tsid=tsk.tsid)"),
                 out);
    // A clearing moves rows, so no id may sit in zjk and zjk_archive at once.
    listBreaches(db, QStringLiteral("rental both live and archived"),
                 QStringLiteral("SELECT a.id FROM zjk_archive a JOIN zjk ON zjk.id=a.id"), out);
    // Only rows with qf 已清 may be archived.
    listBreaches(db, QStringLiteral("archived rental not settled"),
                 QStringLiteral("SELECT id FROM zjk_archive WHERE qf<>'已清'"), out);
    // Each clearing logged what it moved and booked; the last one's sum is the shop's.
    listBreaches(
        db, QStringLiteral("clearing whose log disagrees with its archive"),
        QStringLiteral("SELECT c.id FROM ledger_clearing c WHERE c.rentals<>(SELECT count(*) FROM zjk_archive a "
                       "WHERE a.clearing_id=c.id) OR abs(c.amount-(SELECT coalesce(sum(round(hjzj*100)),0) "
                       "FROM zjk_archive a WHERE a.clearing_id=c.id)/100.0)>0.001"),
        out);
    // kbt row 1 must hold the newest clearing's amount; the check is skipped until some clearing
    // exists. The check above sums hjzj in rounded hundredths before dividing, so float drift
    // across many rows cannot give a false breach.
    listBreaches(db, QStringLiteral("shop's booked rent is not the last clearing's"),
                 QStringLiteral("SELECT ye FROM kbt WHERE id=1 AND EXISTS (SELECT 1 FROM ledger_clearing) AND "
                                "abs(ye-(SELECT amount FROM ledger_clearing ORDER BY id DESC LIMIT 1))>0.001"),
                 out);
    // Every rental with hf 已还 must carry hsrq.
    listBreaches(db, QStringLiteral("returned rental without its return date"),
                 QStringLiteral("SELECT id FROM zjk WHERE hf='已还' AND hsrq IS NULL"), out);

    // Each entry's balance is the previous one plus its amount; the last is the stored balance.
    QHash<QString, double> lastBalance;
    // Ordered by id so each entry follows the previous one for the same member.
    Statement log = db.prepare(QStringLiteral("SELECT member, amount, balance, id FROM money_log ORDER BY id"));
    while (log.next()) {
        // Upper-cased so member numbers differing only in letter case count as one member; the
        // member read below does the same.
        const QString member = log.text(0).toUpper();
        // A member's first entry starts from 0: amount 50 must give balance 50.
        const double before = lastBalance.value(member, 0.0);
        if (!sameMoney(before + log.number(1), log.number(2)))
            out << QStringLiteral("money log entry %1 of %2: %3 + %4 != %5")
                       .arg(log.integer(3))
                       .arg(member)
                       .arg(before)
                       .arg(log.number(1))
                       .arg(log.number(2));
        // Keeps the logged balance, not the computed sum, so one bad entry is reported once and
        // the next is checked against it.
        lastBalance.insert(member, log.number(2));
    }
    if (!log.error().isEmpty())
        out << QStringLiteral("money log: %1").arg(log.error());
    // A member with no log entries must have a balance of 0.
    Statement members = db.prepare(QStringLiteral("SELECT hyid, zfje FROM hyk"));
    QSet<QString> present;
    while (members.next()) {
        const QString member = members.text(0).toUpper();
        present.insert(member);
        if (!sameMoney(members.number(1), lastBalance.value(member, 0.0)))
            out << QStringLiteral("balance of %1: %2, the money log says %3")
                       .arg(member)
                       .arg(members.number(1))
                       .arg(lastBalance.value(member, 0.0));
    }
    // A member gone from hyk must have left a last logged balance of 0.
    for (auto it = lastBalance.cbegin(); it != lastBalance.cend(); ++it) {
        if (!present.contains(it.key()) && !sameMoney(it.value(), 0))
            out << QStringLiteral("deleted member %1 left %2 in the money log").arg(it.key()).arg(it.value());
    }
    return out;
}
