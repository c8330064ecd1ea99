#include "books/BookCatalog.h"

#include "common/Config.h"
#include "common/Numbers.h"
#include "common/ConfigKeys.h"
#include "books/BookNotices.h"
#include "store/Database.h"

#include <cmath>

const QString BookCatalog::StateLent = QStringLiteral("出借");
const QString BookCatalog::StateLost = QStringLiteral("丢失");

BookCatalog::AddOutcome BookCatalog::addCopies(const QString& base, const QString& firstCopy, const QString& lastCopy,
                                               const BookFields& fields) {
    if (base.isEmpty() || fields.title.isEmpty())
        return {AddResult::MissingFields, BookNotices::requiredMissing(), {}};
    if (rangeReversed(firstCopy, lastCopy))
        return {AddResult::RangeReversed, BookNotices::copyRangeReversed(), {}};

    const auto first = static_cast<qint64>(std::trunc(Numbers::toNumber(firstCopy)));
    const auto last = static_cast<qint64>(std::trunc(Numbers::toNumber(lastCopy)));
    const std::optional<double> price = money(fields.price);
    const std::optional<double> rent = money(fields.rent);
    const QString trimmedBase = base.trimmed();

    Transaction tx(m_db);
    Statement taken = m_db.prepare(QStringLiteral("select COUNT(*) from tsk where tsid=?"));
    Statement insert = m_db.prepare(
        QStringLiteral("Insert into tsk (rkrq,tsid,sm,smpy,lx,zz,dj,wz,bb,bz,zj) values (?,?,?,?,?,?,?,?,?,?,?)"));
    QStringList numbers;
    for (qint64 copy = first; copy <= last; ++copy) {
        const QString number = trimmedBase + QLatin1Char('-') + QString::number(copy);
        taken.reset();
        taken.bind(1, number);
        if (!taken.next() || taken.integer(0) != 0)
            return {AddResult::NumberTaken, BookNotices::numberTaken(base, copy), {}};
        // A price or rent that is no number cannot be stored: the row fails.
        if (!price || !rent || !tx.isActive())
            return {AddResult::InsertFailed, BookNotices::addFailed(), {}};
        insert.reset();
        insert.bindAll(fields.entryDate, number, fields.title, fields.pinyin, fields.type, fields.author, *price,
                       fields.shelf, fields.edition, fields.note, *rent);
        if (!insert.exec())
            return {AddResult::InsertFailed, BookNotices::addFailed(), {}};
        numbers.append(number);
    }
    if (!tx.commit())
        return {AddResult::InsertFailed, BookNotices::addFailed(), {}};
    return {AddResult::Stored, BookNotices::added(), numbers};
}

std::optional<StoredBook> BookCatalog::find(const QString& number) {
    Statement st =
        m_db.prepare(QStringLiteral("select rkrq,sm,smpy,lx,zz,dj,wz,bb,bz,zj,tsid,cjh from tsk where tsid=?"));
    st.bind(1, number);
    if (!st.next())
        return std::nullopt;
    StoredBook book;
    book.number = st.text(QStringLiteral("tsid"));
    book.state = st.text(QStringLiteral("cjh"));
    BookFields& f = book.fields;
    f.entryDate = st.date(QStringLiteral("rkrq"));
    f.title = st.text(QStringLiteral("sm"));
    f.pinyin = st.text(QStringLiteral("smpy"));
    f.type = st.text(QStringLiteral("lx"));
    f.author = st.text(QStringLiteral("zz"));
    f.price = moneyText(st.number(QStringLiteral("dj")));
    f.shelf = st.text(QStringLiteral("wz"));
    f.edition = st.text(QStringLiteral("bb"));
    f.note = st.text(QStringLiteral("bz"));
    f.rent = moneyText(st.number(QStringLiteral("zj")));
    return book;
}

BookCatalog::ChangeOutcome BookCatalog::modify(const QString& number, const BookFields& fields, bool markLost) {
    const std::optional<double> price = money(fields.price);
    const std::optional<double> rent = money(fields.rent);
    if (!price || !rent)
        return {false, BookNotices::modifyFailed()};
    Transaction tx(m_db);
    Status s = m_db.exec(QStringLiteral("Update tsk set rkrq=?, sm=?, smpy=?, lx=?, zz=?, dj=?, wz=?, bb=?, bz=?, "
                                        "zj=? where tsk.tsid=?"),
                         fields.entryDate, fields.title, fields.pinyin, fields.type, fields.author, *price,
                         fields.shelf, fields.edition, fields.note, *rent, number);
    // A book deleted meanwhile is not reported as saved.
    if (s && m_db.changes() == 0)
        s = Status::failure(QStringLiteral("no such book"));
    if (s && markLost)
        s = m_db.exec(QStringLiteral("Update tsk set cjh=? where tsid=?"), StateLost, number);
    if (s)
        s = tx.commit();
    if (!s)
        return {false, BookNotices::modifyFailed()};
    return {true, BookNotices::modified()};
}

BookCatalog::RemoveOutcome BookCatalog::remove(const QString& number) {
    Statement st = m_db.prepare(QStringLiteral("select cjh from tsk where tsid=?"));
    st.bind(1, number);
    const QString state = st.next() ? st.text(0) : QString();
    if (state == StateLent)
        return {false, BookNotices::deleteRefusedLent()};
    return {bool(m_db.exec(QStringLiteral("delete from tsk where tsid=?"), number)), std::nullopt};
}

QString BookCatalog::nextBaseNumber(const QString& current) {
    const qsizetype width = current.size();
    const auto next = static_cast<qint64>(std::trunc(Numbers::toNumber(current))) + 1;
    return (QString(15, QLatin1Char('0')) + QString::number(next)).right(width);
}

bool BookCatalog::rangeReversed(const QString& firstCopy, const QString& lastCopy) {
    return Numbers::clearlyLess(Numbers::toNumber(lastCopy), Numbers::toNumber(firstCopy));
}

QString BookCatalog::checkedFirstCopy(const QString& firstCopy) {
    return Numbers::clearlyLess(Numbers::toNumber(firstCopy), 1) ? QStringLiteral("1") : firstCopy;
}

std::optional<double> BookCatalog::money(const QString& text) {
    return Numbers::parseAmount(text);
}

QString BookCatalog::moneyText(double value) {
    return Numbers::twoDecimals(value);
}

QString BookCatalog::offeredBaseNumber(const Config& config) {
    return config.read(ConfigKeys::NextBookNumber);
}

Status BookCatalog::keepBaseNumber(Config& config, const QString& number) {
    return config.write(ConfigKeys::NextBookNumber, number);
}
