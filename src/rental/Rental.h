#pragma once

#include "common/Money.h"
#include "members/Member.h"
#include "rental/Charges.h"
#include "store/ShopWords.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// One outstanding rental of a member as the rental window lists it: still out
// and running up rent, or returned on credit with its charge fixed.
struct RentalRow {
    qint64 id = 0;   // zjk.id
    QString book;    // zjk.tsid
    QString title;   // tsk.sm
    QDate rented;    // zjk.jsrq
    int days = 1;    // the day count so far, or zjts once returned
    Money dailyRent; // zjk.rzj
    Money charge;    // the running charge, or hjzj once returned
    Money deposit;   // zjk.bsyj
    QString marker;  // zjk.xjs: 新 or 旧
    bool returned = false;

    QString returnedFlag() const { return returned ? RentalFlags::Returned : RentalFlags::Out; }
};

// A member with every rental not yet settled, in the order the window lists them.
struct LoadedMember {
    MemberFields member;
    QList<RentalRow> rentals;
};

// A book loaded at the counter with what renting it would cost this member.
struct CounterBook {
    QString number; // tsk.tsid as stored
    QDate stocked;  // rkrq
    QString title;
    QString pinyin;
    QString edition;
    QString rent;  // the book's own daily rent as number text
    QString price; // as number text
    QString shelf;
    QString author;
    QString type;
    Charges::ProposedTerms proposed;
    // Lent out and not back: the window refuses it, clears the book boxes and
    // asks for the number again.
    bool lentOut = false;
};

struct RentRequest {
    QString member;
    QString book; // as typed; blanks around it are dropped as when loading it
    QDate stocked;
    QString dailyRent; // what the boxes hold: the proposal or what the clerk typed over it
    QString deposit;
};

// What the ticks add up to.
struct Totals {
    QList<qint64> toReturn; // ticked rentals still out, in list order
    QList<qint64> toSettle; // ticked rentals returned on credit, in list order
    int outstanding = 0;    // rentals still out, ticked or not
    int returningNow = 0;   // ticked rentals still out
    Money owed;             // every charge left on credit, ticked or not
    Money payingNow;        // the ticked ones among them
    Money deposits;         // deposits of the ticked rentals
    Money rent;             // charges of the ticked rentals
    // The member type's payment, none when the setting names no mode.
    std::optional<PaymentMode> proposed;
    // A debt left on credit once is not put on credit again.
    bool creditAllowed = true;

    bool empty() const { return toReturn.isEmpty() && toSettle.isEmpty(); }
    static Totals compute(const QList<RentalRow>& rows, const QSet<qint64>& ticked);
};

struct SettleRequest {
    QString member;
    QList<RentalRow> rentals; // as listed: their days and charges are what is written
    QSet<qint64> ticked;
    PaymentMode mode = PaymentMode::Cash;
};
