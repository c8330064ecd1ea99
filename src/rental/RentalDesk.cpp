#include "rental/RentalDesk.h"

#include "common/CounterNotices.h"
#include "common/MoneyNotices.h"
#include "members/MemberNotices.h"
#include "members/MemberRegistry.h"
#include "members/MoneyLog.h"
#include "rental/RentalNotices.h"
#include "store/AppContext.h"
#include "store/ShopWords.h"
#include "store/SqlDialect.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

Outcome<Settlement> databaseFailure(const QString& why) {
    return Outcome<Settlement>::failure(RentalNotices::databaseFailed(), why);
}

// Steps a locking read through all its rows (each is held from then on); its error, if any.
QString readToEnd(Statement& st) {
    while (st.next()) {
    }
    return st.error();
}

} // namespace

Outcome<LoadedMember> RentalDesk::loadMember(const QString& number) {
    if (number.isEmpty())
        return Outcome<LoadedMember>::failure(std::nullopt);
    Database& db = m_ctx.db();

    Outcome<MemberFields> member = MemberRegistry(m_ctx).read(number);
    if (!member && !member.diagnostic().isEmpty())
        return Outcome<LoadedMember>::failure(RentalNotices::databaseFailed(), member.diagnostic());
    // A row without a name is no member at the counter.
    if (!member || member->name.isEmpty())
        return Outcome<LoadedMember>::failure(MemberNotices::notFound(number));

    LoadedMember loaded;
    loaded.member = *member;
    const MemberFields& m = loaded.member;

    const Charges::Rules rules = Charges::Rules::read(m_ctx.config());
    const QDate today = m_ctx.clock().today();

    // One query from the member's own index entries: the open rentals, and for
    // each one not yet returned how many rentals of its marker the member made
    // that day (every rental still in the table counted, returned, settled or
    // not). The || '' keeps the planner off the flags' index, which would walk
    // every open rental of the shop for the sake of the order.
    Statement rentals = db.prepare(QStringLiteral(
        "SELECT zjk.id,zjk.tsid,tsk.sm,zjk.jsrq,zjk.rzj,zjk.bsyj,zjk.xjs,zjk.hf,zjk.zjts,zjk.hjzj,"
        "CASE WHEN zjk.hf=?1 THEN 0 ELSE (SELECT COUNT(*) FROM zjk AS d "
        "WHERE d.hyid=zjk.hyid AND d.jsrq IS NOT DISTINCT FROM zjk.jsrq AND d.xjs IS NOT DISTINCT FROM zjk.xjs) END "
        "FROM zjk CROSS JOIN tsk WHERE zjk.hyid=?2 AND zjk.qf=?3 AND zjk.tsid=tsk.tsid "
        "ORDER BY zjk.hf || '',zjk.jsrq,zjk.xjs DESC,zjk.id"));
    rentals.bindAll(RentalFlags::Returned, m.number, RentalFlags::Unpaid);
    while (rentals.next()) {
        RentalRow row;
        rentals.readAll(row.id, row.book, row.title, row.rented, row.dailyRent, row.deposit, row.marker);
        row.returned = rentals.text(7) == RentalFlags::Returned;
        if (row.returned) {
            row.days = static_cast<int>(rentals.integer(8));
            row.charge = rentals.money(9);
        } else {
            const int count = std::max(1, static_cast<int>(rentals.integer(10)));
            const Charges::Running running =
                Charges::running(row.dailyRent, row.rented, rules.period(row.marker, count), today);
            row.days = running.days;
            row.charge = running.charge;
        }
        loaded.rentals.append(row);
    }
    // A count that could not be read would shorten the charging period shown,
    // and settling writes what is shown: a failed read is an error.
    if (!rentals.error().isEmpty())
        return Outcome<LoadedMember>::failure(RentalNotices::databaseFailed(), rentals.error());
    return Outcome<LoadedMember>::success(loaded);
}

Outcome<CounterBook> RentalDesk::loadBook(const QString& typedNumber, const QString& memberType) {
    if (typedNumber.isEmpty())
        return Outcome<CounterBook>::failure(std::nullopt);
    Statement st = m_ctx.db().prepare(
        QStringLiteral("SELECT tsid,rkrq,sm,smpy,bb,zj,dj,wz,zz,lx,cjh FROM tsk WHERE tsid=? ORDER BY id LIMIT 1"));
    st.bindAll(typedNumber.trimmed());
    if (!st.next() || st.text(2).isEmpty())
        return Outcome<CounterBook>::failure(RentalNotices::bookNotFound(typedNumber), st.error());

    CounterBook book;
    book.number = st.text(0);
    if (st.text(10) == BookStates::Lent) {
        book.lentOut = true;
        return Outcome<CounterBook>::success(book, RentalNotices::bookLentOut());
    }
    book.stocked = st.date(1);
    book.title = st.text(2);
    book.pinyin = st.text(3);
    book.edition = st.text(4);
    book.rent = st.money(5).plain();
    book.price = st.money(6).plain();
    book.shelf = st.text(7);
    book.author = st.text(8);
    book.type = st.text(9);
    book.proposed = Charges::propose(m_ctx.config(), memberType, st.money(5));
    return Outcome<CounterBook>::success(book);
}

Outcome<qint64> RentalDesk::rent(const RentRequest& request) {
    const QString book = request.book.trimmed();
    if (book.isEmpty())
        return Outcome<qint64>::failure(RentalNotices::bookNumberMissing());
    if (request.member.isEmpty())
        return Outcome<qint64>::failure(RentalNotices::memberNumberMissing());

    // Only money the shop can book: a negative rent would pay the member for
    // reading, a third decimal would be dropped without a word.
    const Money::Parsed dailyRent = Money::parse(request.dailyRent);
    if (!dailyRent)
        return Outcome<qint64>::failure(MoneyNotices::invalid(RentalNotices::dailyRentBox(), dailyRent.problem),
                                        QStringLiteral("daily rent %1").arg(request.dailyRent));
    const Money::Parsed deposit = Money::parse(request.deposit);
    if (!deposit)
        return Outcome<qint64>::failure(MoneyNotices::invalid(RentalNotices::depositBox(), deposit.problem),
                                        QStringLiteral("deposit %1").arg(request.deposit));

    const QDate today = m_ctx.clock().today();
    const QString marker = Charges::Rules::read(m_ctx.config()).marker(request.stocked, today);
    Database& db = m_ctx.db();
    // Two counters may lend the same copy at once: the one that comes second
    // waits for the first (FOR UPDATE), then finds the copy lent and lends
    // nothing. A try the server breaks off (a deadlock) is made again.
    return db.retryOnConflict(
        [&]() -> Outcome<qint64> {
            Transaction tx(db);
            if (!tx.isActive())
                return Outcome<qint64>::failure(RentalNotices::databaseFailed(), db.lastError());
            // The member's row first, then the copy's: every transaction that
            // touches a member takes his row before anything else, so two of
            // them never wait for each other in a circle.
            const QString lock = SqlDialect::forUpdate(db);
            Statement member = db.prepare(QStringLiteral("SELECT id FROM hyk WHERE hyid=?") + lock);
            member.bindAll(request.member);
            if (const QString why = readToEnd(member); !why.isEmpty())
                return Outcome<qint64>::failure(RentalNotices::databaseFailed(), why);
            Statement copy = db.prepare(QStringLiteral("SELECT cjh FROM tsk WHERE tsid=?") + lock);
            copy.bindAll(book);
            bool lentMeanwhile = false;
            while (copy.next())
                lentMeanwhile = lentMeanwhile || copy.text(0) == BookStates::Lent;
            if (!copy.error().isEmpty())
                return Outcome<qint64>::failure(RentalNotices::databaseFailed(), copy.error());
            // Lent at another counter or window since it was loaded here.
            if (lentMeanwhile)
                return Outcome<qint64>::failure(RentalNotices::bookLentOut(),
                                                QStringLiteral("book %1 lent meanwhile").arg(book));

            const Outcome<> inserted =
                db.exec(QStringLiteral("INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs) VALUES (?,?,?,?,?,?)"),
                        request.member, book, *dailyRent.value, today, *deposit.value, marker);
            if (!inserted)
                return Outcome<qint64>::failure(RentalNotices::databaseFailed(), inserted.diagnostic());
            const qint64 id = db.lastInsertId();

            // Only a book still on the shelf is lent; one that is gone lends nothing.
            const Outcome<> lent =
                db.exec(QStringLiteral("UPDATE tsk SET bjcs=bjcs+1, cjh=? WHERE tsid=? AND cjh IS DISTINCT FROM ?"),
                        BookStates::Lent, book, BookStates::Lent);
            if (!lent || db.changes() != 1)
                return Outcome<qint64>::failure(RentalNotices::lendMarkFailed(),
                                                lent ? QStringLiteral("book %1 not on the shelf").arg(book)
                                                     : lent.diagnostic());
            const Outcome<> counted =
                db.exec(QStringLiteral("UPDATE hyk SET jsbs=jsbs+1 WHERE hyid=?"), request.member);
            if (!counted || db.changes() != 1)
                return Outcome<qint64>::failure(RentalNotices::lendMarkFailed(),
                                                counted ? QStringLiteral("no member %1").arg(request.member)
                                                        : counted.diagnostic());
            if (const Outcome<> committed = tx.commit(); !committed)
                return Outcome<qint64>::failure(RentalNotices::databaseFailed(), committed.diagnostic());
            return Outcome<qint64>::success(id);
        },
        CounterNotices::busy());
}

Totals RentalDesk::totals(const QList<RentalRow>& rentals, const QSet<qint64>& ticked,
                          const QString& memberType) const {
    Totals t = Totals::compute(rentals, ticked);
    t.proposed = Charges::defaultPayment(m_ctx.config(), memberType);
    return t;
}

Outcome<Settlement> RentalDesk::settle(const SettleRequest& request) {
    const Totals totals = Totals::compute(request.rentals, request.ticked);
    if (totals.empty())
        return Outcome<Settlement>::failure(RentalNotices::nothingTicked());
    if (request.mode == PaymentMode::Credit && !totals.creditAllowed)
        return Outcome<Settlement>::failure(std::nullopt, QStringLiteral("a debt cannot go on credit again"));

    const QString settledFlag = request.mode == PaymentMode::Credit ? RentalFlags::Unpaid : RentalFlags::Paid;
    Database& db = m_ctx.db();
    // Two counters may settle the same member, or the same rentals, at once:
    // the member's row and then the ticked rentals are locked (FOR UPDATE on
    // a server) before anything is decided, so the second counter waits for
    // the first and then decides on what the first left. A try the server
    // breaks off (a deadlock) is made again from the start.
    return db.retryOnConflict(
        [&]() -> Outcome<Settlement> {
            Settlement done;
            done.deposits = totals.deposits;
            done.rent = totals.rent;
            Transaction tx(db);
            if (!tx.isActive())
                return databaseFailure(db.lastError());
            const QString lock = SqlDialect::forUpdate(db);

            // The balance stored now: a top-up booked at another counter since
            // the member was loaded here is not lost.
            Statement read = db.prepare(QStringLiteral("SELECT zfje FROM hyk WHERE hyid=?") + lock);
            read.bindAll(request.member);
            if (!read.next())
                return databaseFailure(read.error().isEmpty() ? QStringLiteral("no member %1").arg(request.member)
                                                              : read.error());
            const Money balance = read.money(0);
            if (const QString why = readToEnd(read); !why.isEmpty())
                return databaseFailure(why);

            // Every ticked rental as it is stored now, held until the end: one
            // settled, returned or deleted meanwhile stops the settling before
            // any money moves.
            QJsonArray ids;
            for (const qint64 id : totals.toReturn)
                ids.append(id);
            for (const qint64 id : totals.toSettle)
                ids.append(id);
            Statement flags = db.prepare(QStringLiteral("SELECT id, hf, qf FROM zjk WHERE id IN (%1) ORDER BY id")
                                             .arg(SqlDialect::numbersFromJson(db)) +
                                         lock);
            flags.bindAll(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
            QHash<qint64, std::pair<QString, QString>> stored;
            while (flags.next())
                stored.insert(flags.integer(0), {flags.text(1), flags.text(2)});
            if (!flags.error().isEmpty())
                return databaseFailure(flags.error());
            const auto gone = [&](qint64 id, const QString& returned) {
                return stored.value(id) != std::pair{returned, RentalFlags::Unpaid};
            };
            for (const qint64 id : totals.toReturn) {
                if (gone(id, RentalFlags::Out))
                    return Outcome<Settlement>::failure(RentalNotices::alreadySettled(),
                                                        QStringLiteral("rental %1 no longer out").arg(id));
            }
            for (const qint64 id : totals.toSettle) {
                if (gone(id, RentalFlags::Returned))
                    return Outcome<Settlement>::failure(RentalNotices::alreadySettled(),
                                                        QStringLiteral("rental %1 no longer owed").arg(id));
            }

            if (request.mode == PaymentMode::Account) {
                // Compared and taken in fen: a balance equal to the rent covers it and is used up.
                if (balance < totals.rent) {
                    done.topUpNeeded = true;
                    done.balanceAfter = balance;
                    return Outcome<Settlement>::success(
                        done, RentalNotices::accountShort(balance.plain(), totals.rent.plain(),
                                                          (totals.rent - balance).plain()));
                }
                done.balanceAfter = balance - totals.rent;
                const Outcome<> paid =
                    db.exec(QStringLiteral("UPDATE hyk SET zfje=? WHERE hyid=?"), done.balanceAfter, request.member);
                if (!paid)
                    return databaseFailure(paid.diagnostic());
                if (const Outcome<> logged =
                        MoneyLog::recordMove(m_ctx, request.member, MoneyLog::Kinds::Settle, -totals.rent);
                    !logged)
                    return databaseFailure(logged.diagnostic());
            }

            QHash<qint64, const RentalRow*> byId;
            for (const RentalRow& row : request.rentals)
                byId.insert(row.id, &row);
            const QDate today = m_ctx.clock().today();

            // Each update names a rental in the state it was listed in; one
            // changed meanwhile changes no row and stops the whole settling.
            Statement giveBack = db.prepare(QStringLiteral("UPDATE zjk SET hf=?, hsrq=?, hjzj=?, zjts=?, qf=?, bsyj=0 "
                                                           "WHERE id=? AND hf=? AND qf=?"));
            Statement shelve = db.prepare(QStringLiteral("UPDATE tsk SET cjh=? WHERE tsid=?"));
            for (const qint64 id : totals.toReturn) {
                const RentalRow& row = *byId.value(id);
                giveBack.reset();
                giveBack.bindAll(RentalFlags::Returned, today, row.charge, row.days, settledFlag, row.id,
                                 RentalFlags::Out, RentalFlags::Unpaid);
                if (const Outcome<> s = giveBack.exec(); !s)
                    return databaseFailure(s.diagnostic());
                if (db.changes() != 1)
                    return Outcome<Settlement>::failure(RentalNotices::alreadySettled(),
                                                        QStringLiteral("rental %1 no longer out").arg(id));
                shelve.reset();
                shelve.bindAll(BookStates::OnShelf, row.book);
                if (const Outcome<> s = shelve.exec(); !s)
                    return databaseFailure(s.diagnostic());
            }
            Statement settleDebt =
                db.prepare(QStringLiteral("UPDATE zjk SET qf=?, bsyj=0 WHERE id=? AND hf=? AND qf=?"));
            for (const qint64 id : totals.toSettle) {
                settleDebt.reset();
                settleDebt.bindAll(settledFlag, id, RentalFlags::Returned, RentalFlags::Unpaid);
                if (const Outcome<> s = settleDebt.exec(); !s)
                    return databaseFailure(s.diagnostic());
                if (db.changes() != 1)
                    return Outcome<Settlement>::failure(RentalNotices::alreadySettled(),
                                                        QStringLiteral("rental %1 no longer owed").arg(id));
            }
            // What the window shows next, as this transaction leaves it.
            Outcome<LoadedMember> after = loadMember(request.member);
            if (!after)
                return databaseFailure(after.diagnostic().isEmpty()
                                           ? QStringLiteral("member %1 not read back").arg(request.member)
                                           : after.diagnostic());
            done.after = *after;
            done.balanceAfter = done.after.member.balance;
            done.receipt =
                Receipt::forSettlement(receiptHeader(), request.rentals, request.ticked, request.mode, done.after);
            if (const Outcome<> committed = tx.commit(); !committed)
                return databaseFailure(committed.diagnostic());
            return Outcome<Settlement>::success(
                done, RentalNotices::settled(totals.deposits.twoDecimals(), totals.rent.twoDecimals()));
        },
        CounterNotices::busy());
}

Receipt::Header RentalDesk::receiptHeader() const {
    return {Receipts::shopName(m_ctx.config()), m_ctx.clock().now(), m_ctx.operatorName()};
}
