// The charging rules: member daily rent and deposit, new/old marker, charging
// period, day count, units, running charge and the proposed payment.
#include "TestShop.h"

#include "common/Config.h"
#include "rental/Charges.h"

#include <QTemporaryDir>
#include <QTest>

// Registers the optional payment mode as a metatype so defaultPayment_data can use it as a column
// type and defaultPayment can QFETCH it; an empty optional stands for "leave the current choice
// alone".
Q_DECLARE_METATYPE(std::optional<PaymentMode>)

// One worked charge: the settings, the member and the book, when it was
// rented and listed, and what the rules make of it.
struct RentalCase {
    // Semicolon-separated "group/key=value" items handed to applySettings; the null string used by
    // most rows writes nothing, so every key keeps its default.
    QString settings;
    // Member type text handed to Charges::propose; the rows cover the four types the rules know.
    QString type;
    // The book's own rent in yuan, the base that propose scales for most types; the VIP rows show
    // the VIP rent does not follow it.
    double bookRent;
    // The stocked date is the rental date minus this many days: 2 makes the book new and 30 makes
    // it old under the default 新旧书 of 7.
    int stockedDaysBefore;
    // How many of the member's rentals fall on the rental day; Rules::period compares it with the
    // 本数 thresholds and, in mode 2, uses it as the period.
    int sameDay;
    // rented is the day the book went out; listed is the day the running charge is computed for,
    // and may lie before rented.
    QDate rented;
    QDate listed;
    // Expected proposed rent text; rental() also parses it and uses it as the rental's daily rent,
    // so it must always be a valid amount.
    QString dailyRent;
    // Expected proposed deposit text, compared as written: configured deposits appear as typed
    // ("3"), defaults with two decimals ("5.00").
    QString deposit;
    // Expected marker text, 新 or 旧.
    QString marker;
    // The expected charging period, followed by the day count (never below 1), the units (days
    // divided by period, rounded up) and the charge (units times the daily rent).
    int period;
    int days;
    int units;
    double charge;
};
// Lets a whole RentalCase travel as one QTest column instead of fourteen separate ones.
Q_DECLARE_METATYPE(RentalCase)

namespace {

// "系统/计费方式=2;打折/VIP会员=1" into the settings file.
void applySettings(Config& config, const QString& settings) {
    // Items are split on ';' and empty pieces are dropped, so a null or empty settings string
    // writes nothing and a trailing ';' is harmless.
    for (const QString& item : settings.split(u';', Qt::SkipEmptyParts)) {
        // The path is the text before the first '='; everything after that '=' is the value, so a
        // value may itself contain '='.
        const QString path = item.section(u'=', 0, 0);
        // The first '/' segment is the group and the rest the key: "系统/新书计费本数=1" writes key 新书计费本数
        // in group 系统 with value 1. A failed write fails the test, though QVERIFY returns only
        // from this helper.
        QVERIFY(config.write(path.section(u'/', 0, 0), path.section(u'/', 1), item.section(u'=', 1)));
    }
}

} // namespace

// Charging rules exercised directly against a settings file in a temporary directory, with no
// database.
class ChargesTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every test function run, once per data row, so each row starts with
    // no settings file and every key absent.
    void init() {
        // The temporary directory must exist, or every config() below would point into nowhere.
        QVERIFY(m_dir.isValid());
        // Removing a file that does not exist simply fails and is ignored; the point is that the
        // previous row's writes never leak into the next.
        QFile::remove(m_dir.filePath(QStringLiteral("配置.ini")));
    }

    // Each foo_data slot builds the rows that QTest then feeds one at a time to foo.
    void rental_data();
    void rental();
    void marker_data();
    void marker();
    void proposeForOtherTypes_data();
    void proposeForOtherTypes();
    void defaultPayment_data();
    void defaultPayment();
    // The only test without data rows: it writes settings between two reads on one Config object.
    void rulesReadTheFileEveryTime();

private:
    // Each call builds a new Config on the same file inside m_dir, so what one Config wrote is
    // what the next one reads; nothing is held between calls.
    Config config() const { return Config(m_dir.filePath(QStringLiteral("配置.ini"))); }
    // Lives as long as the test object, so the directory and its settings file outlast single
    // rows; init clears the file for that reason.
    QTemporaryDir m_dir;
};

// A whole rental from the book's loading to its listing on a later day. An old
// book is one stocked 30 days before the rental, a new one 2 days before.
void ChargesTest::rental_data() {
    // One column holds the whole case; the row name says what it shows.
    QTest::addColumn<RentalCase>("c");

    // Base rental date for most rows; the rows differ only in how many days later the book is
    // listed.
    const QDate may3(2026, 5, 3);
    // A null QString: applySettings writes nothing for it, so these rows run on the defaults.
    const QString none;
    // The worked examples, every key absent.
    QTest::newRow("junior, new book, three days")
        << RentalCase{none, "初级会员", 0.5, 2, 1, may3, QDate(2026, 5, 6), "0.50", "5.00", "新", 1, 3, 3, 1.5};
    // Listed on the rental day: the day count is 1, not 0, so the charge is one day at 0.50.
    QTest::newRow("junior, new book, back the same day: one day")
        << RentalCase{none, "初级会员", 0.5, 2, 1, may3, may3, "0.50", "5.00", "新", 1, 1, 1, 0.5};
    // Two old books the same day reach the default old-book threshold: period 2, and 4 days make 2
    // units, 2 × 0.50 = 1.00; a middle member's default deposit is 0.00.
    QTest::newRow("middle, two old books, 4 days: 2 units")
        << RentalCase{none, "中级会员", 0.5, 30, 2, may3, QDate(2026, 5, 7), "0.50", "0.00", "旧", 2, 4, 2, 1.0};
    // Five days with period 2: 5 / 2 rounded up is 3 units, so 3 × 0.50 = 1.50 although the third
    // period has only begun.
    QTest::newRow("middle, two old books, 5 days: a begun period counts")
        << RentalCase{none, "中级会员", 0.5, 30, 2, may3, QDate(2026, 5, 8), "0.50", "0.00", "旧", 2, 5, 3, 1.5};
    // A senior member's default rent is 0.8 × 0.50 = 0.40; one old book alone stays daily, so 3
    // days cost 3 × 0.40 = 1.20.
    QTest::newRow("senior, one old book: 0.8 of the rent")
        << RentalCase{none, "高级会员", 0.5, 30, 1, may3, QDate(2026, 5, 6), "0.40", "0.00", "旧", 1, 3, 3, 1.2};
    // Mode 2 uses the same-day count as the period: 3 books, 7 days, 7 / 3 rounded up is 3 units
    // of 0.5 = 1.50. The VIP rent "0.5" comes through unformatted and ignores the book's 2.00.
    QTest::newRow("vip, mode 2: the period is the same-day count") << RentalCase{
        "系统/计费方式=2", "VIP会员", 2.0, 30, 3, may3, QDate(2026, 5, 10), "0.5", "0.00", "旧", 3, 7, 3, 1.5};
    // Mode 1 uses the configured old-book period, 2 by default: 7 days make 4 units, 4 × 0.5 =
    // 2.00, although the same-day count is 3.
    QTest::newRow("vip, mode 1: the configured period") << RentalCase{
        "系统/计费方式=1", "VIP会员", 2.0, 30, 3, may3, QDate(2026, 5, 10), "0.5", "0.00", "旧", 2, 7, 4, 2.0};

    // Edge cases.
    QTest::newRow("rented after today (clock set back): one day, never negative")
        << RentalCase{none, "初级会员", 0.5, 30, 1, QDate(2026, 5, 10), may3, "0.50", "5.00", "旧", 1, 1, 1, 0.5};
    // Old books, same-day count 2, listed on the rental day: one day with period 2 is still one
    // begun period, so 1 unit of 0.50.
    QTest::newRow("old books, two the same day, listed the same day: one unit")
        << RentalCase{none, "中级会员", 0.5, 30, 2, may3, may3, "0.50", "0.00", "旧", 2, 1, 1, 0.5};
    // With 新书计费本数 at 1, four new books the same day still charge daily: period 1 despite 新书计费天数=5,
    // so 4 days make 4 units and 2.00.
    QTest::newRow("new books: a threshold of one ignores the new-book period")
        << RentalCase{"系统/新书计费本数=1;系统/新书计费天数=5",
                      "中级会员",
                      0.5,
                      2,
                      4,
                      may3,
                      QDate(2026, 5, 7),
                      "0.50",
                      "0.00",
                      "新",
                      1,
                      4,
                      4,
                      2.0};
    // Two new books meet a threshold of 2, so the new-book period of 3 applies: 4 days make 2
    // units, 2 × 0.50 = 1.00.
    QTest::newRow("new books: threshold 2 reached uses the new-book period")
        << RentalCase{"系统/新书计费本数=2;系统/新书计费天数=3",
                      "中级会员",
                      0.5,
                      2,
                      2,
                      may3,
                      QDate(2026, 5, 7),
                      "0.50",
                      "0.00",
                      "新",
                      3,
                      4,
                      2,
                      1.0};
    // One new book under a threshold of 2: period 1, so 4 days make 4 units and 2.00.
    QTest::newRow("new books: threshold 2 not reached, daily") << RentalCase{"系统/新书计费本数=2;系统/新书计费天数=3",
                                                                             "中级会员",
                                                                             0.5,
                                                                             2,
                                                                             1,
                                                                             may3,
                                                                             QDate(2026, 5, 7),
                                                                             "0.50",
                                                                             "0.00",
                                                                             "新",
                                                                             1,
                                                                             4,
                                                                             4,
                                                                             2.0};
    // With 旧书计费本数 at 1 a single old rental reaches the threshold and gets the default old-book
    // period of 2: 4 days, 2 units, 1.00.
    QTest::newRow("old books: a threshold of one counts the rental itself") << RentalCase{
        "系统/旧书计费本数=1", "中级会员", 0.5, 30, 1, may3, QDate(2026, 5, 7), "0.50", "0.00", "旧", 2, 4, 2, 1.0};
    // Mode 2 with one old book below the default threshold stays daily: period 1, 4 units, 2.00.
    QTest::newRow("mode 2 below the old-book threshold: daily") << RentalCase{
        "系统/计费方式=2", "中级会员", 0.5, 30, 1, may3, QDate(2026, 5, 7), "0.50", "0.00", "旧", 1, 4, 4, 2.0};
    // A fractional period is truncated, not rounded: 2.9 gives period 2, so 4 days make 2 units
    // and 1.00.
    QTest::newRow("period 2.9 is cut to 2") << RentalCase{
        "系统/旧书计费天数=2.9", "中级会员", 0.5, 30, 2, may3, QDate(2026, 5, 7), "0.50", "0.00", "旧", 2, 4, 2, 1.0};
    // A period of 0 is raised to 1, which keeps the division in the unit count away from zero: 4
    // units, 2.00.
    QTest::newRow("period 0 becomes 1") << RentalCase{
        "系统/旧书计费天数=0", "中级会员", 0.5, 30, 2, may3, QDate(2026, 5, 7), "0.50", "0.00", "旧", 1, 4, 4, 2.0};
    // A negative period is raised to 1 as well, so the charge stays 4 × 0.50 = 2.00 rather than
    // going negative.
    QTest::newRow("a negative period becomes 1, never a negative charge") << RentalCase{
        "系统/旧书计费天数=-3", "中级会员", 0.5, 30, 2, may3, QDate(2026, 5, 7), "0.50", "0.00", "旧", 1, 4, 4, 2.0};
    // 打折 0.75 on a book rent of 1.00 gives 0.75; the configured deposit comes back as typed, "3",
    // not "3.00". Listed the next day: one day, 0.75.
    QTest::newRow("configured discount and deposit") << RentalCase{"打折/初级会员=0.75;押金/初级会员=3",
                                                                   "初级会员",
                                                                   1.0,
                                                                   30,
                                                                   1,
                                                                   may3,
                                                                   QDate(2026, 5, 4),
                                                                   "0.75",
                                                                   "3",
                                                                   "旧",
                                                                   1,
                                                                   1,
                                                                   1,
                                                                   0.75};
    // For a VIP member 打折 is the rent itself: "1.00" as written, ignoring the book's 0.50; one day
    // costs 1.00.
    QTest::newRow("vip rent taken verbatim from the file") << RentalCase{"打折/VIP会员=1.00;押金/VIP会员=2",
                                                                         "VIP会员",
                                                                         0.5,
                                                                         30,
                                                                         1,
                                                                         may3,
                                                                         QDate(2026, 5, 4),
                                                                         "1.00",
                                                                         "2",
                                                                         "旧",
                                                                         1,
                                                                         1,
                                                                         1,
                                                                         1.0};
}

// Traces one row through every rule in order: settings written, terms proposed, rules read, marker
// and period derived, then the running charge.
void ChargesTest::rental() {
    QFETCH(RentalCase, c);
    // The row is unpacked into named locals so the steps below read like the worked example.
    const QString settings = c.settings;
    const QString type = c.type;
    const double bookRent = c.bookRent;
    const int stockedDaysBefore = c.stockedDaysBefore;
    const int sameDay = c.sameDay;
    const QDate rented = c.rented;
    const QDate listed = c.listed;
    const QString dailyRent = c.dailyRent;
    const QString deposit = c.deposit;
    const QString marker = c.marker;
    const int period = c.period;
    const int days = c.days;
    const int units = c.units;
    const double charge = c.charge;

    Config cfg = config();
    // The settings must be written before propose and Rules::read, which read them from the file.
    applySettings(cfg, settings);

    // Proposes the rent and deposit a new rental of this book would get for this member type.
    const Charges::ProposedTerms proposed = Charges::propose(cfg, type, yuan(bookRent));
    QCOMPARE(proposed.dailyRent, dailyRent);
    // For each of the four types a deposit is always proposed; proposeForOtherTypes covers the
    // case where none is.
    QCOMPARE(proposed.deposit, std::optional<QString>(deposit));

    // The rules are read after the settings were written, so they see this row's keys.
    const Charges::Rules rules = Charges::Rules::read(cfg);
    // The stocked date is derived from the rental date, and the rental date plays the role of
    // today in the new/old decision.
    const QString rentedAs = rules.marker(rented.addDays(-stockedDaysBefore), rented);
    QCOMPARE(rentedAs, marker);
    // The period is asked with the marker just derived and the row's same-day count, as the desk
    // would when a rental is listed.
    QCOMPARE(rules.period(rentedAs, sameDay), period);

    // The rental keeps the proposed rent as its daily rent.
    const Charges::Running r = Charges::running(*Money::parse(dailyRent).value, rented, period, listed);
    // Days run from rented to listed, at least one: 3 days for three days later, 1 for the same
    // day or a listing date before the rental.
    QCOMPARE(r.days, days);
    // Units are the days divided by the period, rounded up.
    QCOMPARE(r.units, units);
    // The charge is units times the daily rent parsed from dailyRent, compared as Money to avoid
    // float comparison.
    QCOMPARE(r.charge, yuan(charge));
    // Every row, including the clock set back and the zero or negative periods, must leave a
    // charge above zero.
    QVERIFY(r.charge > Money());
}

// Ages are days between stocking and today; the 新旧书 setting is the largest age still counted as
// new.
void ChargesTest::marker_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("marker");
    // Stocked today: age 0, new.
    QTest::newRow("stocked today") << QString() << 0 << "新";
    // The default 新旧书 is 7, and the boundary itself is new.
    QTest::newRow("exactly 新旧书 days ago is still new") << QString() << 7 << "新";
    // Age 8 is past the default boundary of 7, so old.
    QTest::newRow("one day more is old") << QString() << 8 << "旧";
    // A configured 30 moves the boundary: age 30 is still new.
    QTest::newRow("configured 30 days") << "系统/新旧书=30" << 30 << "新";
    // With 0 only a book stocked today would be new; one day old is already old.
    QTest::newRow("configured 0 days: yesterday is old") << "系统/新旧书=0" << 1 << "旧";
    // A stocking date after today gives a negative age, which is treated as new.
    QTest::newRow("stocked after today counts as new") << QString() << -3 << "新";
}

void ChargesTest::marker() {
    QFETCH(QString, settings);
    QFETCH(int, age);
    QFETCH(QString, marker);
    Config cfg = config();
    applySettings(cfg, settings);
    // A fixed today keeps the derived stocking dates independent of the real clock.
    const QDate today(2026, 3, 15);
    // The stocking date is today minus age, so a negative age puts it in the future.
    QCOMPARE(Charges::Rules::read(cfg).marker(today.addDays(-age), today), marker);
}

void ChargesTest::proposeForOtherTypes_data() {
    QTest::addColumn<QString>("type");
    // A null type stands for the counter with no member loaded.
    QTest::newRow("no member loaded") << QString();
    // A type text outside the four the rules know.
    QTest::newRow("a type outside the four") << QStringLiteral("普通会员");
}

void ChargesTest::proposeForOtherTypes() {
    QFETCH(QString, type);
    // No settings were written, so these are the defaults for a type without rules.
    const Charges::ProposedTerms proposed = Charges::propose(config(), type, yuan(3.0));
    // The proposed rent falls back to "0.00" whatever the book's rent of 3.00.
    QCOMPARE(proposed.dailyRent, QStringLiteral("0.00"));
    QVERIFY(!proposed.deposit); // the deposit box keeps its text
}

void ChargesTest::defaultPayment_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value"); // null: key absent
    QTest::addColumn<std::optional<PaymentMode>>("mode");
    // A null QString means the 收费方式 key is not written at all.
    const QString absent;
    // Without a key every member type, VIP included, is proposed cash.
    QTest::newRow("absent: cash for every type, also VIP") << "VIP会员" << absent << std::optional(PaymentMode::Cash);
    QTest::newRow("absent: cash for senior") << "高级会员" << absent << std::optional(PaymentMode::Cash);
    // The stored number selects the mode: 0 cash, 1 account, 2 credit.
    QTest::newRow("0 cash") << "初级会员"
                            << "0" << std::optional(PaymentMode::Cash);
    QTest::newRow("1 account") << "中级会员"
                               << "1" << std::optional(PaymentMode::Account);
    QTest::newRow("2 credit") << "高级会员"
                              << "2" << std::optional(PaymentMode::Credit);
    // A fractional value is truncated: 1.9 reads as 1, account.
    QTest::newRow("1.9 is cut to account") << "高级会员"
                                           << "1.9" << std::optional(PaymentMode::Account);
    // A number outside 0 to 2 gives an empty optional, so the desk leaves the operator's choice as
    // it is.
    QTest::newRow("3 leaves the choice alone") << "初级会员"
                                               << "3" << std::optional<PaymentMode>();
    // Negative values also fall outside the range and leave the choice alone.
    QTest::newRow("-1 leaves the choice alone") << "初级会员"
                                                << "-1" << std::optional<PaymentMode>();
    // The key is read for any type text, not only the four the charging rules know.
    QTest::newRow("any type text has a key") << "普通会员"
                                             << "1" << std::optional(PaymentMode::Account);
}

void ChargesTest::defaultPayment() {
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(std::optional<PaymentMode>, mode);
    Config cfg = config();
    // The key is written under group 收费方式 with the member type as its name, only for rows that set
    // a value.
    if (!value.isNull())
        QVERIFY(cfg.write(QStringLiteral("收费方式"), type, value));
    // Compared as an optional, so an empty result only matches the rows expecting no proposal.
    QCOMPARE(Charges::defaultPayment(cfg, type), mode);
}

// Proves neither propose nor Rules::read caches the file: a change written between two calls on
// one Config shows up at once.
void ChargesTest::rulesReadTheFileEveryTime() {
    Config cfg = config();
    // Default senior rent: 0.8 of a book rent of 1.00, "0.80".
    QCOMPARE(Charges::propose(cfg, QStringLiteral("高级会员"), yuan(1.0)).dailyRent, QStringLiteral("0.80"));
    // Two old books the same day reach the default threshold, and the default old-book period is
    // 2.
    QCOMPARE(Charges::Rules::read(cfg).period(BookAge::Old, 2), 2);
    // Both keys are changed on the same Config the reads above used.
    applySettings(cfg, QStringLiteral("打折/高级会员=0.6;系统/旧书计费天数=4"));
    // The new 打折 of 0.6 gives "0.60" on the very next call.
    QCOMPARE(Charges::propose(cfg, QStringLiteral("高级会员"), yuan(1.0)).dailyRent, QStringLiteral("0.60"));
    // The new 旧书计费天数 of 4 is seen by a fresh Rules::read on the same Config.
    QCOMPARE(Charges::Rules::read(cfg).period(BookAge::Old, 2), 4);
}

// Builds a main that starts a QCoreApplication, with no GUI, and runs every private slot of
// ChargesTest.
QTEST_GUILESS_MAIN(ChargesTest)
#include "tst_charges.moc"
