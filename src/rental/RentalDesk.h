#pragma once

#include "common/Outcome.h"
#include "rental/Receipt.h"
#include "rental/Rental.h"

class AppContext;

// What settling did, and all the rental window shows afterwards.
struct Settlement {
    // The account does not cover the rent: nothing was written; the window
    // shows the notice and opens the member window for a top-up.
    bool topUpNeeded = false;
    Money deposits;     // to refund
    Money rent;         // collected, taken from the account or left owing
    Money balanceAfter; // the account as stored afterwards
    // Settled: the member as stored afterwards (balance and all) with the
    // rentals still open, and the receipt of the settling.
    LoadedMember after;
    Receipt receipt;
};

// The shop counter: loading a member with his outstanding rentals and their
// running charges, loading a book from the shelf, renting it, adding up the
// ticked rentals and returning and settling them in cash, from the account or on
// credit. Member and book numbers name exactly one row (compared with =, case
// ignored); every change is one transaction, all or nothing.
class RentalDesk {
public:
    explicit RentalDesk(AppContext& ctx) : m_ctx(ctx) {}

    // Fails without a notice for an empty number, with the not-found notice for
    // a number of no member. Runs the same three queries however many rentals
    // the member has, and reads the charging settings once.
    Outcome<LoadedMember> loadMember(const QString& number);

    // The book with blanks around the number dropped, and the member daily rent
    // and deposit renting it would propose for the member type. Fails without a
    // notice for an empty number, with the not-found notice (naming the number
    // as typed) for no such book. A lent book loads with lentOut set and the
    // refusal notice; a lost one loads like one on the shelf.
    Outcome<CounterBook> loadBook(const QString& typedNumber, const QString& memberType);

    // Records the rental dated today, marks the book lent and counts the loan for
    // book and member. Gives the new rental's id. A book that is no longer on
    // the shelf or a member who is gone refuses the whole rental.
    Outcome<qint64> rent(const RentRequest& request);

    // The sums of the ticked rentals and the member type's proposed payment.
    Totals totals(const QList<RentalRow>& rentals, const QSet<qint64>& ticked, const QString& memberType) const;

    // Returns the ticked rentals still out (their shown days and charge are
    // written, the books go back on the shelf, the deposits are cleared) and
    // settles the ticked debts, paid or left on credit. From the account the
    // balance stored now is used, not the one shown: when it does not cover the
    // rent nothing is written and the value says a top-up is needed. A rental
    // settled or deleted meanwhile rolls everything back; no money moves. The
    // value carries the member as the settling left him and its receipt, read
    // in the same transaction.
    Outcome<Settlement> settle(const SettleRequest& request);

    // The shop, the time now and the operator, as every receipt is headed.
    Receipt::Header receiptHeader() const;

private:
    AppContext& m_ctx;
};
