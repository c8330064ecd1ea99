#pragma once

#include "common/Money.h"

#include "common/Outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;

// One title as the entry window holds it. Price and rent stay the boxes' texts:
// whether they are numbers is decided when they are stored.
struct BookFields {
    QDate entryDate; // rkrq
    QString title;   // sm
    QString pinyin;  // smpy
    QString type;    // lx
    QString author;  // zz
    QString price;   // dj, yuan
    QString shelf;   // wz
    QString edition; // bb
    QString note;    // bz
    QString rent;    // zj, daily rent in yuan
};

struct StoredBook {
    QString number; // tsid
    BookFields fields;
    QString state; // cjh
};

// Entering, changing, marking lost and deleting books (table tsk). Every copy of
// a title is a row of its own numbered base-copy.
class BookCatalog {
public:
    explicit BookCatalog(AppContext& ctx) : m_ctx(ctx) {}

    // Stores copies firstCopy..lastCopy of one title under the base number, all
    // or none: a taken number or a failing row rolls back the whole batch.
    // Gives the copies stored, in order.
    Outcome<QStringList> addCopies(const QString& base, const QString& firstCopy, const QString& lastCopy,
                                   const BookFields& fields);
    std::optional<StoredBook> find(const QString& number);

    // Saves the fields of one book and, when asked, marks it lost; both or neither.
    Outcome<> modify(const QString& number, const BookFields& fields, bool markLost);

    // Deletes the book unless it is lent out. Its rentals stay as they are.
    // A refused delete carries its notice; a failed one none.
    Outcome<> remove(const QString& number);
    // Deletes all these books in one transaction, or none of them: refused
    // when any is lent out. Gives the number deleted.
    Outcome<qint64> removeAll(const QStringList& numbers);
    // Copies above this many are asked about before they are stored.
    static constexpr qint64 ManyCopies = 100;
    // The number of copies an add would store when that many needs asking
    // (above ManyCopies and the entry otherwise complete); 0 otherwise.
    static qint64 copiesToConfirm(const QString& base, const QString& firstCopy, const QString& lastCopy,
                                  const BookFields& fields);

    // The base number offered after a batch: one more, at the same width, so a
    // number that outgrows its width keeps only its rightmost digits (999 -> 000).
    static QString nextBaseNumber(const QString& current);
    // The end of the copy range lies below its start (empty counts as 0).
    static bool rangeReversed(const QString& firstCopy, const QString& lastCopy);
    // The start of the copy range as it should stand: "1" when below 1.
    static QString checkedFirstCopy(const QString& firstCopy);
    // A price or rent text as money; none when the text is not an amount to the
    // fen (empty, ".", letters, a sign, a third decimal), which the store refuses.
    static std::optional<Money> money(const QString& text);
    // Money as the entry window shows it: two decimals.
    static QString moneyText(Money value);

    // The base number the entry window offers when it opens (编号/图书编号, empty when absent).
    QString offeredBaseNumber() const;
    Outcome<> keepBaseNumber(const QString& number);

private:
    AppContext& m_ctx;
};
