/*
 * Stores and reads the books of table tsk: batch entry of numbered copies, lookup, modification
 * with an optional lost mark, single and batch deletion, and static helpers for copy ranges, base
 * numbers and money text. Each write touching several rows opens a Transaction first and calls
 * tx.commit() only as its last step, so every failure returns before anything is committed. Price
 * and rent travel as text and become Money only through money(), and back through moneyText().
 * copiesToConfirm() applies the same early checks as addCopies(), so a caller can ask about a
 * large batch before storing it.
 */
#include "books/BookCatalog.h"

#include "books/BookNotices.h"
#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "common/Numbers.h"
#include "store/AppContext.h"
#include "store/ShopWords.h"

#include <cmath>

Outcome<QStringList> BookCatalog::addCopies(const QString& base, const QString& firstCopy, const QString& lastCopy,
                                            const BookFields& fields) {
    // The required fields are checked before the range, so an entry with no title reports
    // requiredMissing even when its range is also reversed.
    if (base.isEmpty() || fields.title.isEmpty())
        return Outcome<QStringList>::failure(BookNotices::requiredMissing());
    if (rangeReversed(firstCopy, lastCopy))
        return Outcome<QStringList>::failure(BookNotices::copyRangeReversed());

    // Both ends are truncated toward zero: "2.9" to "5" stores copies 2, 3, 4 and 5. The start is
    // not raised to 1 here; checkedFirstCopy() does that separately.
    const auto first = static_cast<qint64>(std::trunc(Numbers::toNumber(firstCopy)));
    const auto last = static_cast<qint64>(std::trunc(Numbers::toNumber(lastCopy)));
    // Parsed once for the whole batch but checked inside the loop, after the first count and
    // before the first insert, so a bad amount fails without storing a row.
    const std::optional<Money> price = money(fields.price);
    const std::optional<Money> rent = money(fields.rent);
    // Numbers are built from the trimmed base, while numberTaken() is given the base as typed.
    const QString trimmedBase = base.trimmed();
    const auto failed = [](const QString& why) { return Outcome<QStringList>::failure(BookNotices::addFailed(), why); };

    Database& db = m_ctx.db();
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db.lastError());
    // Both statements are prepared once and then reset and rebound for each copy.
    Statement taken = db.prepare(QStringLiteral("select COUNT(*) from tsk where tsid=?"));
    Statement insert = db.prepare(
        QStringLiteral("Insert into tsk (rkrq,tsid,sm,smpy,lx,zz,dj,wz,bb,bz,zj) values (?,?,?,?,?,?,?,?,?,?,?)"));
    QStringList numbers;
    for (qint64 copy = first; copy <= last; ++copy) {
        // Base "A12" with copies 1 to 3 gives "A12-1", "A12-2" and "A12-3".
        const QString number = trimmedBase + QLatin1Char('-') + QString::number(copy);
        taken.reset();
        taken.bind(1, number);
        // A count that cannot be read is a failure, not a taken number.
        if (!taken.next())
            return failed(taken.error());
        // A nonzero count stops the batch at this copy; the copies inserted before it in this
        // transaction are never committed.
        if (taken.integer(0) != 0)
            return Outcome<QStringList>::failure(BookNotices::numberTaken(base, copy));
        // A price or rent that is no number cannot be stored: the row fails.
        if (!price || !rent)
            return failed(QStringLiteral("price or rent is not a number"));
        insert.reset();
        insert.bindAll(fields.entryDate, number, fields.title, fields.pinyin, fields.type, fields.author, *price,
                       fields.shelf, fields.edition, fields.note, *rent);
        if (Outcome<> s = insert.exec(); !s) {
            // Another counter added the same number since the count: the
            // server's unique index refuses the second row.
            if (db.lastErrorIsDuplicate())
                return Outcome<QStringList>::failure(BookNotices::numberTaken(base, copy), s.diagnostic());
            // Any other insert error is reported as a failed add, carrying the statement's
            // diagnostic.
            return failed(s.diagnostic());
        }
        numbers.append(number);
    }
    if (Outcome<> s = tx.commit(); !s)
        return failed(s.diagnostic());
    // The numbers come back in copy order, together with the added notice.
    return Outcome<QStringList>::success(numbers, BookNotices::added());
}

// Gives nullopt both when no row matches and when the read itself fails; the two cases are not
// told apart.
std::optional<StoredBook> BookCatalog::find(const QString& number) {
    Statement st =
        m_ctx.db().prepare(QStringLiteral("select rkrq,sm,smpy,lx,zz,dj,wz,bb,bz,zj,tsid,cjh from tsk where tsid=?"));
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
    // Stored amounts become two-decimal text, the form the entry window shows and money() reads
    // back.
    f.price = moneyText(Money::fromStored(st.number(QStringLiteral("dj"))));
    f.shelf = st.text(QStringLiteral("wz"));
    f.edition = st.text(QStringLiteral("bb"));
    f.note = st.text(QStringLiteral("bz"));
    f.rent = moneyText(Money::fromStored(st.number(QStringLiteral("zj"))));
    return book;
}

Outcome<> BookCatalog::modify(const QString& number, const BookFields& fields, bool markLost) {
    const std::optional<Money> price = money(fields.price);
    const std::optional<Money> rent = money(fields.rent);
    // Amounts are checked before the transaction opens, so bad input touches nothing.
    if (!price || !rent)
        return Outcome<>::failure(BookNotices::modifyFailed(), QStringLiteral("price or rent is not a number"));
    Database& db = m_ctx.db();
    Transaction tx(db);
    if (!tx.isActive())
        return Outcome<>::failure(BookNotices::modifyFailed(), db.lastError());
    Outcome<> s = db.exec(QStringLiteral("Update tsk set rkrq=?, sm=?, smpy=?, lx=?, zz=?, dj=?, wz=?, bb=?, bz=?, "
                                         "zj=? where tsk.tsid=?"),
                          fields.entryDate, fields.title, fields.pinyin, fields.type, fields.author, *price,
                          fields.shelf, fields.edition, fields.note, *rent, number);
    // A book deleted meanwhile is not reported as saved.
    if (s && db.changes() == 0)
        s = Outcome<>::failure(QStringLiteral("no such book"));
    // The lost mark runs inside the same transaction as the field update and only when that update
    // succeeded and changed a row.
    if (s && markLost)
        s = db.exec(QStringLiteral("Update tsk set cjh=? where tsid=?"), BookStates::Lost, number);
    if (s)
        s = tx.commit();
    // Any failure, whether in the transaction, either update or the commit, gives the same
    // modifyFailed notice with its diagnostic.
    if (!s)
        return Outcome<>::failure(BookNotices::modifyFailed(), s.diagnostic());
    return Outcome<>::success(BookNotices::modified());
}

Outcome<> BookCatalog::remove(const QString& number) {
    Database& db = m_ctx.db();
    Statement st = db.prepare(QStringLiteral("select cjh from tsk where tsid=?"));
    st.bind(1, number);
    // A missing row or a failed read gives an empty state, so the delete still runs and reports
    // success.
    const QString state = st.next() ? st.text(0) : QString();
    if (state == BookStates::Lent)
        return Outcome<>::failure(BookNotices::deleteRefusedLent());
    if (Outcome<> s = db.exec(QStringLiteral("delete from tsk where tsid=?"), number); !s)
        return Outcome<>::failure(std::nullopt, s.diagnostic());
    return Outcome<>::success();
}

// Works in two passes inside one transaction: the first counts every lent copy, so the refusal can
// name how many, and the second deletes.
Outcome<qint64> BookCatalog::removeAll(const QStringList& numbers) {
    const auto failed = [](const QString& why) {
        return Outcome<qint64>::failure(BookNotices::deleteManyFailed(), why);
    };
    Database& db = m_ctx.db();
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db.lastError());
    // Read inside the transaction, so no book is lent between check and delete.
    Statement state = db.prepare(QStringLiteral("select cjh from tsk where tsid=?"));
    qint64 lent = 0;
    for (const QString& number : numbers) {
        state.reset();
        state.bind(1, number);
        if (!state.next()) {
            // An empty error tells a missing row apart from a failed read.
            if (!state.error().isEmpty())
                return failed(state.error());
            continue; // gone meanwhile
        }
        if (state.text(0) == BookStates::Lent)
            ++lent;
    }
    if (lent > 0)
        return Outcome<qint64>::failure(BookNotices::deleteManyRefusedLent(lent));
    Statement remove = db.prepare(QStringLiteral("delete from tsk where tsid=?"));
    qint64 deleted = 0;
    for (const QString& number : numbers) {
        remove.reset();
        remove.bind(1, number);
        if (Outcome<> s = remove.exec(); !s)
            return failed(s.diagnostic());
        // Summing changes() means a number listed twice, or one already gone, adds nothing: three
        // numbers with one gone give 2.
        deleted += db.changes();
    }
    if (Outcome<> s = tx.commit(); !s)
        return failed(s.diagnostic());
    return Outcome<qint64>::success(deleted);
}

qint64 BookCatalog::copiesToConfirm(const QString& base, const QString& firstCopy, const QString& lastCopy,
                                    const BookFields& fields) {
    // Uses the same early checks as addCopies(), so it gives 0 whenever the add would fail before
    // storing anything.
    if (base.isEmpty() || fields.title.isEmpty() || rangeReversed(firstCopy, lastCopy))
        return 0;
    const double copies = std::trunc(Numbers::toNumber(lastCopy)) - std::trunc(Numbers::toNumber(firstCopy)) + 1;
    // Copies "1" to "150" give 150, which is above 100, so 150 is returned; "1" to "100" give 100,
    // which is not above, so 0.
    return copies > double(ManyCopies) ? static_cast<qint64>(copies) : 0;
}

QString BookCatalog::nextBaseNumber(const QString& current) {
    const qsizetype width = current.size();
    const auto next = static_cast<qint64>(std::trunc(Numbers::toNumber(current))) + 1;
    // "0099" has width 4: the next value, 100, is padded with zeros and cut to its last four
    // characters, giving "0100". An empty current has width 0 and gives an empty result.
    return (QString(15, QLatin1Char('0')) + QString::number(next)).right(width);
}

bool BookCatalog::rangeReversed(const QString& firstCopy, const QString& lastCopy) {
    // Equal ends count as a one-copy range, not a reversed one.
    return Numbers::clearlyLess(Numbers::toNumber(lastCopy), Numbers::toNumber(firstCopy));
}

QString BookCatalog::checkedFirstCopy(const QString& firstCopy) {
    // "0" or "-3" becomes "1"; any other text is returned as given, untrimmed.
    return Numbers::clearlyLess(Numbers::toNumber(firstCopy), 1) ? QStringLiteral("1") : firstCopy;
}

std::optional<Money> BookCatalog::money(const QString& text) {
    // Only the parsed value is kept; anything else in the parse result is dropped.
    return Money::parse(text).value;
}

QString BookCatalog::moneyText(Money value) {
    return value.twoDecimals();
}

QString BookCatalog::offeredBaseNumber() const {
    return m_ctx.config().read(ConfigKeys::NextBookNumber);
}

// Writes the same configuration key that offeredBaseNumber() reads.
Outcome<> BookCatalog::keepBaseNumber(const QString& number) {
    return m_ctx.config().write(ConfigKeys::NextBookNumber, number);
}
