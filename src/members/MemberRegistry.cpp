#include "members/MemberRegistry.h"

#include "common/Numbers.h"
#include "members/MemberNotices.h"
#include "members/MoneyLog.h"
#include "store/AppContext.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A member always has a type: an empty type box stands for the first one.
QString typeOrFirst(const QString& type) {
    return type.trimmed().isEmpty() ? MemberTypes::Junior : type;
}

} // namespace

QString MemberRegistry::offeredNumber() const {
    return m_ctx.config().read(ConfigKeys::NextMemberNumber);
}

Status MemberRegistry::keepOfferedNumber(const QString& number) {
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
    Statement count = db.prepare(QStringLiteral("SELECT COUNT(hyid) FROM hyk WHERE hyid=?"));
    count.bindAll(number);
    // A count that cannot be read is a failure, not a free number.
    if (!count.next())
        return Outcome<>::failure(MemberNotices::addFailed(), count.error());
    if (count.integer(0) != 0)
        return Outcome<>::failure(MemberNotices::numberTaken());

    // The balance box only takes decimal text; anything short of a number fails
    // the add as a malformed insert would.
    const std::optional<double> balance = Numbers::parseAmount(m.balanceText);
    if (!balance)
        return Outcome<>::failure(MemberNotices::addFailed(), QStringLiteral("balance is not a number"));

    const Status inserted =
        db.exec(QStringLiteral(
                    "INSERT INTO hyk (djrq,hyid,hyxm,xmpy,hyxb,lxhm,yxzj,lxdz,hylx,zfje) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                m.joined, number, m.name, m.pinyin, m.sex, m.phone, m.document, m.address, typeOrFirst(m.type),
                Numbers::toFen(*balance));
    if (!inserted)
        return Outcome<>::failure(MemberNotices::addFailed(), inserted.error());
    if (!Numbers::nearlyZero(*balance)) {
        if (const Status logged = MoneyLog::recordMove(m_ctx, number, MoneyLog::Kinds::Opening, *balance); !logged)
            return Outcome<>::failure(MemberNotices::addFailed(), logged.error());
    }
    if (const Status committed = tx.commit(); !committed)
        return Outcome<>::failure(MemberNotices::addFailed(), committed.error());
    return Outcome<>::success(MemberNotices::added());
}

Outcome<> MemberRegistry::modify(const MemberFields& m) {
    const std::optional<double> balance = Numbers::parseAmount(m.balanceText);
    if (!balance)
        return Outcome<>::failure(MemberNotices::modifyFailed());
    Database& db = m_ctx.db();
    Transaction tx(db);
    // Logged before the update: the entry needs the balance it replaces.
    const Status logged = MoneyLog::recordSet(m_ctx, m.number, MoneyLog::Kinds::Adjust, *balance);
    if (!logged)
        return Outcome<>::failure(MemberNotices::modifyFailed(), logged.error());
    const Status updated = db.exec(QStringLiteral("UPDATE hyk SET djrq=?, hyxm=?, xmpy=?, hyxb=?, lxhm=?, yxzj=?, "
                                                  "lxdz=?, hylx=?, zfje=? WHERE hyid=?"),
                                   m.joined, m.name, m.pinyin, m.sex, m.phone, m.document, m.address,
                                   typeOrFirst(m.type), Numbers::toFen(*balance), m.number);
    // A member deleted meanwhile is not reported as saved.
    if (!updated || db.changes() == 0)
        return Outcome<>::failure(MemberNotices::modifyFailed(), updated.error());
    if (const Status committed = tx.commit(); !committed)
        return Outcome<>::failure(MemberNotices::modifyFailed(), committed.error());
    return Outcome<>::success(MemberNotices::modified());
}

Outcome<MemberFields> MemberRegistry::load(const QString& number) const {
    Statement count = m_ctx.db().prepare(QStringLiteral("SELECT COUNT(hyid) FROM hyk WHERE hyid=?"));
    count.bindAll(number);
    if (!count.next() || count.integer(0) != 1)
        return Outcome<MemberFields>::failure(MemberNotices::notFound(number), count.error());
    std::optional<MemberFields> member = read(number);
    if (!member)
        return Outcome<MemberFields>::failure(MemberNotices::notFound(number));
    return Outcome<MemberFields>::success(*member);
}

std::optional<MemberFields> MemberRegistry::read(const QString& number) const {
    Statement st = m_ctx.db().prepare(
        QStringLiteral("SELECT djrq,hyxm,xmpy,hyxb,lxhm,yxzj,lxdz,hylx,zfje FROM hyk WHERE hyid=? LIMIT 1"));
    st.bindAll(number);
    if (!st.next())
        return std::nullopt;
    MemberFields m;
    m.number = number;
    m.joined = st.date(0);
    m.name = st.text(1);
    m.pinyin = st.text(2);
    m.sex = st.text(3);
    m.phone = st.text(4);
    m.document = st.text(5);
    m.address = st.text(6);
    m.type = st.text(7);
    m.balanceText = Numbers::general(st.number(8));
    return m;
}

bool MemberRegistry::hasRentals(const QString& number) const {
    Statement st = m_ctx.db().prepare(QStringLiteral("SELECT COUNT(*) FROM zjk WHERE hyid=?"));
    st.bindAll(number);
    return st.next() && st.integer(0) != 0;
}

Outcome<> MemberRegistry::remove(const QString& number) {
    Database& db = m_ctx.db();
    Transaction tx(db);
    if (hasRentals(number))
        return Outcome<>::failure(MemberNotices::stillHasRentals());
    // Money still in the account leaves the books with the member.
    if (const Status logged = MoneyLog::recordSet(m_ctx, number, MoneyLog::Kinds::Close, 0); !logged)
        return Outcome<>::failure(std::nullopt, logged.error());
    const Status deleted = db.exec(QStringLiteral("DELETE FROM hyk WHERE hyid=?"), number);
    if (!deleted)
        return Outcome<>::failure(std::nullopt, deleted.error());
    if (Status committed = tx.commit(); !committed)
        return Outcome<>::failure(std::nullopt, committed.error());
    return Outcome<>::success();
}
