#pragma once

#include "common/Money.h"
#include "store/ShopWords.h"

#include <QDate>
#include <QString>

#include <optional>

class Config;

// Payment at the return desk.
enum class PaymentMode { Cash, Account, Credit };

// The shop's charging rules, without the database: what a member pays per day
// for a book and leaves as deposit, whether a rental counts as a new-book one,
// how many days of rent a rental has run up and which payment the return desk
// proposes. Every computation reads its keys afresh from the settings file, so a
// saved change applies at the next one; the defaults here are the rules' own.
namespace Charges {

// The [系统] keys of one computation (loading a member reads them once for all
// his rentals).
struct Rules {
    double newBookDays = 7;   // 新旧书: a book stocked at most this many days ago is new
    double newBookCount = 1;  // 新书计费本数
    double newBookPeriod = 2; // 新书计费天数
    double oldBookCount = 2;  // 旧书计费本数
    double oldBookPeriod = 2; // 旧书计费天数
    QString chargeMode;       // 计费方式: "2" makes the old-book period the same-day count

    static Rules read(const Config& config);

    // "新" for a book stocked at most 新旧书 days before today, else "旧".
    // A book without a stock-in date counts as old.
    QString marker(const QDate& stocked, const QDate& today) const;
    // Days per charge unit of a rental, at least 1, from how many rentals of
    // the same marker the member made on its day (itself included).
    int period(const QString& marker, int sameDayCount) const;
};

// What the rental window proposes when a book is loaded: the member's daily
// rent as text and the deposit text, none when the deposit box keeps its text.
struct ProposedTerms {
    QString dailyRent;
    std::optional<QString> deposit;
};
// Discounted book rent with two decimals for the three discount types (the
// rate is a setting and may have more decimals: the product is rounded once to
// the fen), the flat VIP rent exactly as configured; "0.00" and no deposit for
// any other type text.
ProposedTerms propose(const Config& config, const QString& memberType, Money bookRent);

// Whole days from the rental date to today, at least 1: a rental returned the
// day it was made is charged one day, and so is one dated after today (the
// clock was set back), which never yields a negative charge.
int dayCount(const QDate& rented, const QDate& today);
// Every period begun is charged in full.
int chargeUnits(int days, int period);

struct Running {
    int days = 1;
    int units = 1;
    Money charge; // the daily rent times the units, exactly
};
Running running(Money dailyRent, const QDate& rented, int period, const QDate& today);

// [收费方式] of the member type as a payment mode; none for a value other than
// 0, 1 or 2 (the window then leaves its choice as it is).
std::optional<PaymentMode> defaultPayment(const Config& config, const QString& memberType);

} // namespace Charges
