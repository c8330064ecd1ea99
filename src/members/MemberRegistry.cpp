#include "members/MemberRegistry.h"

#include "common/MoneyNotices.h"
#include "common/Numbers.h"
#include "members/MemberNotices.h"
#include "members/MoneyLog.h"
#include "store/AppContext.h"
#include "store/SqlDialect.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A balance box that holds no money: text that is no number keeps the
// window's own failure message; an amount not to the fen or out of bounds is
// named.
Notice balanceRefusal(Money::Problem problem, const Notice& failed) {
    if (problem == Money::Problem::Empty || problem == Money::Problem::NotANumber)
        return failed;
    return MoneyNotices::invalid(QStringLiteral("帐户金额"), problem);
}

// A member always has a type: an empty type box stands for the first one.
QString typeOrFirst(const QString& type) {
    return type.trimmed().isEmpty() ? MemberTypes::Junior : type;
}

} // namespace

QString MemberRegistry::offeredNumber() const {
    return m_ctx.config().read(ConfigKeys::NextMemberNumber);
}

Outcome<> MemberRegistry::keepOfferedNumber(const QString& number) {
    return m_ctx.config().write(ConfigKeys::NextMemberNumber, number);
}

QString MemberRegistry::advancedNumber(const QString& used) {
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (!digitsOnly.match(used.trimmed()).hasMatch())
        return used;
    const double value = Numbers::toNumber(used);
    if (Numbers::nearlyZero(value))
        return used;
    QString digits = QString::number(std::trunc(value + 1), 'f', 0);
    if (digits == QStringLiteral("-0"))
        digits = QStringLiteral("0");
    return (QString(15, u'0') + digits).right(used.size());
}

Outcome<> MemberRegistry::add(const MemberFields& m) {
    const QString number = m.number.trimmed();
    // A number of blanks alone would become an empty number nobody can load.
    if (number.isEmpty() || m.name.isEmpty())
        return Outcome<>::failure(MemberNotices::requiredMissing());

    Database& db = m_ctx.db();
    Transaction tx(db);
    if (!tx.isActive())
        return Outcome<>::failure(MemberNotices::addFailed(), db.lastError());
    Statement count = db.prepare(QStringLiteral("SELECT COUNT(hyid) FROM hyk WHERE hyid=?"));
    count.bindAll(number);
    // A count that cannot be read is a failure, not a free number.
    if (!count.next())
        return Outcome<>::failure(MemberNotices::addFailed(), count.error());
    if (count.integer(0) != 0)
        return Outcome<>::failure(MemberNotices::numberTaken());

    // The balance box only takes money; an empty box fails the add as a
    // malformed insert would, anything else not to the fen is named.
    const Money::Parsed balance = Money::parse(m.balanceText, Money::Sign::MayBeNegative);
    if (!balance)
        return Outcome<>::failure(balanceRefusal(balance.problem, MemberNotices::addFailed()),
                                  QStringLiteral("balance %1").arg(m.balanceText));

    const Outcome<> inserted = db.exec(
        QStringLiteral(
            "INSERT INTO hyk (djrq,hyid,hyxm,xmpy,hyxb,lxhm,yxzj,lxdz,hylx,zfje) VALUES (?,?,?,?,?,?,?,?,?,?)"),
        m.joined, number, m.name, m.pinyin, m.sex, m.phone, m.document, m.address, typeOrFirst(m.type), *balance.value);
    // Another counter added the same number since the count: the server's
    // unique index refuses the second row.
    if (!inserted && db.lastErrorIsDuplicate())
        return Outcome<>::failure(MemberNotices::numberTaken(), inserted.diagnostic());
    if (!inserted)
        return Outcome<>::failure(MemberNotices::addFailed(), inserted.diagnostic());
    if (!balance.value->isZero()) {
        if (const Outcome<> logged = MoneyLog::recordMove(m_ctx, number, MoneyLog::Kinds::Opening, *balance.value);
            !logged)
            return Outcome<>::failure(MemberNotices::addFailed(), logged.diagnostic());
    }
    if (const Outcome<> committed = tx.commit(); !committed)
        return Outcome<>::failure(MemberNotices::addFailed(), committed.diagnostic());
    return Outcome<>::success(MemberNotices::added());
}

Outcome<> MemberRegistry::modify(const MemberFields& m) {
    const Money::Parsed typed = Money::parse(m.balanceText, Money::Sign::MayBeNegative);
    if (!typed)
        return Outcome<>::failure(balanceRefusal(typed.problem, MemberNotices::modifyFailed()),
                                  QStringLiteral("balance %1").arg(m.balanceText));
    // The clerk changed the balance only when the box no longer says what was
    // loaded; otherwise the stored balance is left alone, so a settlement or
    // top-up booked meanwhile elsewhere is kept.
    const bool balanceChanged = *typed.value != m.balance;

    Database& db = m_ctx.db();
    Transaction tx(db);
    if (!tx.isActive())
        return Outcome<>::failure(MemberNotices::modifyFailed(), db.lastError());
    if (balanceChanged) {
        // Held until the end (FOR UPDATE on a server): a booking at another
        // counter waits, instead of landing between the check and the update.
        Statement stored = db.prepare(QStringLiteral("SELECT zfje FROM hyk WHERE hyid=? ORDER BY id LIMIT 1") +
                                      SqlDialect::forUpdate(db));
        stored.bindAll(m.number);
        if (!stored.next())
            return Outcome<>::failure(MemberNotices::modifyFailed(), stored.error().isEmpty()
                                                                         ? QStringLiteral("no member %1").arg(m.number)
                                                                         : stored.error());
        // Typed over a balance that has moved since: the clerk's figure was
        // worked out from a value that no longer holds.
        if (const Money now = stored.money(0); now != m.balance)
            return Outcome<>::failure(
                MemberNotices::balanceMoved(now.plain()),
                QStringLiteral("balance moved from %1 to %2").arg(m.balance.plain(), now.plain()));
        // Logged before the update: the entry needs the balance it replaces.
        if (const Outcome<> logged = MoneyLog::recordSet(m_ctx, m.number, MoneyLog::Kinds::Adjust, *typed.value);
            !logged)
            return Outcome<>::failure(MemberNotices::modifyFailed(), logged.diagnostic());
    }
    const Outcome<> updated =
        balanceChanged
            ? db.exec(QStringLiteral("UPDATE hyk SET djrq=?, hyxm=?, xmpy=?, hyxb=?, lxhm=?, yxzj=?, lxdz=?, hylx=?, "
                                     "zfje=? WHERE hyid=?"),
                      m.joined, m.name, m.pinyin, m.sex, m.phone, m.document, m.address, typeOrFirst(m.type),
                      *typed.value, m.number)
            : db.exec(QStringLiteral("UPDATE hyk SET djrq=?, hyxm=?, xmpy=?, hyxb=?, lxhm=?, yxzj=?, lxdz=?, hylx=? "
                                     "WHERE hyid=?"),
                      m.joined, m.name, m.pinyin, m.sex, m.phone, m.document, m.address, typeOrFirst(m.type), m.number);
    // A member deleted meanwhile is not reported as saved.
    if (!updated || db.changes() == 0)
        return Outcome<>::failure(MemberNotices::modifyFailed(), updated.diagnostic());
    if (const Outcome<> committed = tx.commit(); !committed)
        return Outcome<>::failure(MemberNotices::modifyFailed(), committed.diagnostic());
    return Outcome<>::success(MemberNotices::modified());
}

Outcome<MemberFields> MemberRegistry::load(const QString& number) const {
    Statement count = m_ctx.db().prepare(QStringLiteral("SELECT COUNT(hyid) FROM hyk WHERE hyid=?"));
    count.bindAll(number);
    if (!count.next() || count.integer(0) != 1)
        return Outcome<MemberFields>::failure(MemberNotices::notFound(number), count.error());
    Outcome<MemberFields> member = read(number);
    if (!member)
        return Outcome<MemberFields>::failure(MemberNotices::notFound(number));
    // The number as typed: equal to the stored one but for case.
    member->number = number;
    return member;
}

Outcome<MemberFields> MemberRegistry::read(const QString& number) const {
    Statement st = m_ctx.db().prepare(QStringLiteral(
        "SELECT hyid,djrq,hyxm,xmpy,hyxb,lxhm,yxzj,lxdz,hylx,zfje FROM hyk WHERE hyid=? ORDER BY id LIMIT 1"));
    st.bindAll(number);
    if (!st.next())
        return Outcome<MemberFields>::failure(st.error());
    MemberFields m;
    st.readAll(m.number, m.joined, m.name, m.pinyin, m.sex, m.phone, m.document, m.address, m.type, m.balance);
    m.balanceText = m.balance.plain();
    return Outcome<MemberFields>::success(m);
}

bool MemberRegistry::hasRentals(const QString& number) const {
    Statement st = m_ctx.db().prepare(QStringLiteral("SELECT COUNT(*) FROM zjk WHERE hyid=?"));
    st.bindAll(number);
    return st.next() && st.integer(0) != 0;
}

Outcome<> MemberRegistry::remove(const QString& number) {
    Database& db = m_ctx.db();
    Transaction tx(db);
    if (!tx.isActive())
        return Outcome<>::failure(std::nullopt, db.lastError());
    {
        // Held until the end (FOR UPDATE on a server): a booking or a rental
        // at another counter waits, instead of landing between the checks,
        // the closing entry that books the balance out, and the delete.
        Statement held = db.prepare(QStringLiteral("SELECT id FROM hyk WHERE hyid=?") + SqlDialect::forUpdate(db));
        held.bindAll(number);
        while (held.next()) {
        }
        if (!held.error().isEmpty())
            return Outcome<>::failure(std::nullopt, held.error());
    }
    if (hasRentals(number))
        return Outcome<>::failure(MemberNotices::stillHasRentals());
    // Money still in the account leaves the books with the member.
    if (const Outcome<> logged = MoneyLog::recordSet(m_ctx, number, MoneyLog::Kinds::Close, Money()); !logged)
        return Outcome<>::failure(std::nullopt, logged.diagnostic());
    const Outcome<> deleted = db.exec(QStringLiteral("DELETE FROM hyk WHERE hyid=?"), number);
    if (!deleted)
        return Outcome<>::failure(std::nullopt, deleted.diagnostic());
    if (Outcome<> committed = tx.commit(); !committed)
        return Outcome<>::failure(std::nullopt, committed.diagnostic());
    return Outcome<>::success();
}
