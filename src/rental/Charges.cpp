/*
 * Turns settings and dates into charging decisions. Rules::read gathers the [系统] numbers once;
 * marker classes a book as new or old by how long ago it was stocked; period picks the days per
 * charge unit from how many rentals of that marker the member made the same day. running chains
 * dayCount and chargeUnits and multiplies the daily rent by the units. propose and defaultPayment
 * read the member type's terms to fill the rental window.
 */
#include "rental/Charges.h"

#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "common/Numbers.h"
#include "members/Member.h"
#include "members/MemberTerms.h"

#include <cmath>
#include <limits>

namespace {

// Settings are read as numbers and cut toward zero to whole counts; absurd
// values stay within the range of an int.
int whole(double value) {
    // A NaN or infinite setting becomes 0: period then lifts it to 1, and defaultPayment reads it
    // as cash.
    if (!std::isfinite(value))
        return 0;
    const double cut = std::trunc(value);
    // Clamped before the cast, because converting a double outside int's range is undefined
    // behaviour.
    if (cut >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (cut <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(cut);
}

bool atLeast(double count, double threshold) {
    // True unless count falls short of threshold by more than the shared tolerance, so a count
    // equal to the threshold up to rounding still reaches it.
    return !Numbers::clearlyLess(count, threshold);
}

} // namespace

namespace Charges {

Rules Rules::read(const Config& config) {
    Rules rules;
    rules.newBookDays = config.readNumber(ConfigKeys::NewBookDays, QStringLiteral("7"));
    rules.newBookCount = config.readNumber(ConfigKeys::NewBookCount, QStringLiteral("1"));
    rules.newBookPeriod = config.readNumber(ConfigKeys::NewBookPeriod, QStringLiteral("2"));
    rules.oldBookCount = config.readNumber(ConfigKeys::OldBookCount, QStringLiteral("2"));
    rules.oldBookPeriod = config.readNumber(ConfigKeys::OldBookPeriod, QStringLiteral("2"));
    // Kept as text and compared only against "2" in period; any other value, the default "1"
    // included, uses the configured old-book period.
    rules.chargeMode = config.read(ConfigKeys::ChargeMode, QStringLiteral("1"));
    return rules;
}

QString Rules::marker(const QDate& stocked, const QDate& today) const {
    if (!stocked.isValid() || !today.isValid())
        return BookAge::Old;
    // With newBookDays 7, a book stocked 8 days ago gives 8 - 7 = 1, above the tolerance, so old;
    // one stocked 7 days ago gives 0, so new; a stock date after today gives a negative age and
    // stays new.
    const double age = static_cast<double>(stocked.daysTo(today));
    return age - newBookDays > Numbers::kTolerance ? BookAge::Old : BookAge::New;
}

int Rules::period(const QString& marker, int sameDayCount) const {
    int days = 1;
    if (marker == BookAge::Old) {
        // With oldBookCount 2 and oldBookPeriod 3, the second old-book rental of a day gets period
        // 3; in mode "2" with 4 such rentals the period is 4; a lone rental keeps 1.
        if (atLeast(sameDayCount, oldBookCount))
            days = chargeMode == QStringLiteral("2") ? sameDayCount : whole(oldBookPeriod);
    } else if (!Numbers::nearlyEqual(newBookCount, 1.0)) {
        // With a threshold of one book, new books are charged every day whatever
        // their period says.
        if (atLeast(sameDayCount, newBookCount))
            days = whole(newBookPeriod);
    }
    // A period of 0, or a negative one from a mistyped setting, would charge
    // nothing or less than nothing.
    return days < 1 ? 1 : days;
}

ProposedTerms propose(const Config& config, const QString& memberType, Money bookRent) {
    if (memberType == MemberTypes::Vip) {
        const MemberTerms terms = MemberTerms::read(config, memberType);
        // For VIP the configured discount text is the daily rent itself, not a rate.
        return {terms.discount, terms.deposit};
    }
    if (memberType == MemberTypes::Junior || memberType == MemberTypes::Middle || memberType == MemberTypes::Senior) {
        const MemberTerms terms = MemberTerms::read(config, memberType);
        // The rate is a setting, not money: the discounted rent is rounded once, to the fen.
        const double rate = Numbers::toNumber(terms.discount);
        // For example, rent 1.50 at rate 0.85 gives 1.275 before twoDecimals renders it with two
        // decimals.
        return {Money::fromStored(bookRent.toStored() * rate).twoDecimals(), terms.deposit};
    }
    return {QStringLiteral("0.00"), std::nullopt};
}

int dayCount(const QDate& rented, const QDate& today) {
    // An invalid date on either side gives 0 days, which is lifted to 1.
    const qint64 days = rented.isValid() && today.isValid() ? rented.daysTo(today) : 0;
    if (days < 1)
        return 1;
    return days > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(days);
}

int chargeUnits(int days, int period) {
    if (period < 1)
        period = 1;
    if (days < 1)
        days = 1;
    // Ceiling division: 5 days with period 2 gives 2 remainder 1, so 3 units; 4 days give 2.
    return days % period == 0 ? days / period : days / period + 1;
}

Running running(Money dailyRent, const QDate& rented, int period, const QDate& today) {
    Running r;
    r.days = dayCount(rented, today);
    r.units = chargeUnits(r.days, period);
    // A daily rent of 0.50 over 5 days with period 2 is 3 units, so 1.50.
    r.charge = dailyRent * r.units;
    return r;
}

std::optional<PaymentMode> defaultPayment(const Config& config, const QString& memberType) {
    const MemberTerms terms = MemberTerms::read(config, memberType);
    // The value is truncated first, so a setting of 1.7 selects Account.
    switch (whole(Numbers::toNumber(terms.payment))) {
    case 0:
        return PaymentMode::Cash;
    case 1:
        return PaymentMode::Account;
    case 2:
        return PaymentMode::Credit;
    default:
        return std::nullopt;
    }
}

} // namespace Charges
