/*
 * Moves the settings window's values between the configuration and a SettingsValues struct, and
 * checks the operator's right to change settings first. load, save and testConnection each begin
 * with checkRight. load reads every key with a fallback and keeps copies of the label and database
 * settings as they were loaded. entries turns the values back into section, key and value triples,
 * and adds the label and database keys only when they differ from those copies. save checks the
 * label layout and then writes every entry in one call. testConnection opens a separate trial
 * connection to the chosen server.
 */
#include "settings/SettingsEditor.h"

#include "common/ConfigKeys.h"
#include "settings/SettingsNotices.h"
#include "store/AppContext.h"
#include "store/OperatorAccounts.h"
#include "store/ServerText.h"

#include <QSysInfo>

namespace {

// This window's own defaults; the rental desk, for one, reads 新书计费天数 as 2
// and 收费方式/高级会员 as 0 until the settings are first saved.
const std::array<const char16_t*, SettingsValues::kMemberTypes> kDiscountDefaults = {u"1", u"1", u"0.8", u"0.5"};
// This array has one entry fewer than there are member types: the last type in memberTypes() has
// no deposit key. Index i belongs to the type at index i.
const std::array<const char16_t*, SettingsValues::kMemberTypes - 1> kDepositDefaults = {u"5.00", u"0.00", u"0.00"};
// These are list indices stored as text; load reads them through readWhole.
const std::array<const char16_t*, SettingsValues::kMemberTypes> kPaymentDefaults = {u"0", u"0", u"1", u"1"};

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

// A list index from the stored text: the whole part of its number.
int index(const Config& cfg, const ConfigKey& key, const char16_t* fallback) {
    return cfg.readWhole(key, text(fallback));
}
int index(const Config& cfg, const QString& section, const QString& key, const char16_t* fallback) {
    return cfg.readWhole(section, key, text(fallback));
}

// Takes the section and key names from the ConfigKey and pairs them with the value.
ConfigEntry entry(const ConfigKey& key, const QString& value) {
    return {key.sectionName(), key.keyName(), value};
}

} // namespace

// Built once, on the first call. load keeps a stored SSL mode only if it appears in this list.
const QStringList& DatabaseSettings::sslModes() {
    static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

// Each field is trimmed, so spaces typed around a value never reach the connection; the counter
// name is sent as the application name.
ServerAddress DatabaseSettings::address() const {
    ServerAddress a;
    a.host = host.trimmed();
    a.port = port.trimmed();
    a.dbname = dbname.trimmed();
    a.user = user.trimmed();
    a.sslmode = sslMode.trimmed();
    a.applicationName = counterName.trimmed();
    return a;
}

// The order is fixed: index i in discounts, deposits and payments belongs to the type at index i
// here.
const std::array<QString, SettingsValues::kMemberTypes>& SettingsValues::memberTypes() {
    static const std::array<QString, kMemberTypes> types = {MemberTypes::Junior, MemberTypes::Middle,
                                                            MemberTypes::Senior, MemberTypes::Vip};
    return types;
}

QList<ConfigEntry> SettingsValues::entries() const {
    using namespace ConfigKeys;
    // The codes mirror load: AutoBackup "1" means on and "2" off, and ChargeMode "2" means
    // automatic charging and "1" manual.
    QList<ConfigEntry> list = {
        entry(Style, QString::number(style)),
        entry(AutoBackup, autoBackup ? QStringLiteral("1") : QStringLiteral("2")),
        entry(NewBookDays, newBookDays),
        entry(ReminderDays, reminderDays),
        entry(ChargeMode, autoCharge ? QStringLiteral("2") : QStringLiteral("1")),
        entry(NewBookCount, newBookCount),
        entry(OldBookCount, oldBookCount),
        entry(NewBookPeriod, newBookPeriod),
        entry(OldBookPeriod, oldBookPeriod),
    };
    for (int i = 0; i < kMemberTypes; ++i)
        list.append({DiscountSection, memberTypes()[i], discounts[i]});
    for (int i = 0; i < kMemberTypes - 1; ++i)
        list.append({DepositSection, memberTypes()[i], deposits[i]});
    for (int i = 0; i < kMemberTypes; ++i)
        list.append({PaymentSection, memberTypes()[i], QString::number(payments[i])});
    // The label tab's keys only when it changed them: a shop that never prints
    // labels keeps a file without the section.
    if (labels != labelsAsLoaded)
        list.append(Labels::entries(labels));
    // Likewise [数据库]: a shop kept in its file never gets the section.
    if (database != databaseAsLoaded) {
        // All seven database keys are written together once any field differs, each trimmed the
        // same way load trims it.
        list.append(entry(DatabaseEngine, database.onServer ? ServerEngine : FileEngine));
        list.append(entry(DatabaseHost, database.host.trimmed()));
        list.append(entry(DatabasePort, database.port.trimmed()));
        list.append(entry(DatabaseName, database.dbname.trimmed()));
        list.append(entry(DatabaseUser, database.user.trimmed()));
        list.append(entry(DatabaseSslMode, database.sslMode.trimmed()));
        list.append(entry(CounterName, database.counterName.trimmed()));
    }
    return list;
}

// The diagnostic names the refused operator.
Outcome<> SettingsEditor::checkRight() const {
    if (!OperatorAccounts::mayChangeSettings(m_ctx.operatorName()))
        return Outcome<>::failure(SettingsNotices::noRights(), QStringLiteral("operator %1").arg(m_ctx.operatorName()));
    return Outcome<>::success();
}

// The right is checked before anything is read, so a refused operator gets no values.
Outcome<SettingsValues> SettingsEditor::load() const {
    if (Outcome<> right = checkRight(); !right)
        return Outcome<SettingsValues>::failure(right.notice(), right.diagnostic());
    using namespace ConfigKeys;
    const Config& cfg = m_ctx.config();
    SettingsValues v;
    v.style = index(cfg, Style, u"1");
    // A missing key reads as "1" and so as on; any other stored text, "2" included, means off.
    v.autoBackup = cfg.read(AutoBackup, QStringLiteral("1")) == QStringLiteral("1");
    v.newBookDays = cfg.read(NewBookDays, QStringLiteral("7"));
    v.reminderDays = cfg.read(ReminderDays, QStringLiteral("15"));
    // A missing key falls back to "1", which means manual charging.
    v.autoCharge = cfg.read(ChargeMode, QStringLiteral("1")) == QStringLiteral("2");
    v.newBookCount = cfg.read(NewBookCount, QStringLiteral("1"));
    v.oldBookCount = cfg.read(OldBookCount, QStringLiteral("2"));
    v.newBookPeriod = cfg.read(NewBookPeriod, QStringLiteral("1"));
    v.oldBookPeriod = cfg.read(OldBookPeriod, QStringLiteral("2"));
    const auto& types = SettingsValues::memberTypes();
    for (int i = 0; i < SettingsValues::kMemberTypes; ++i)
        v.discounts[i] = cfg.read(DiscountSection, types[i], text(kDiscountDefaults[i]));
    for (int i = 0; i < SettingsValues::kMemberTypes - 1; ++i)
        v.deposits[i] = cfg.read(DepositSection, types[i], text(kDepositDefaults[i]));
    for (int i = 0; i < SettingsValues::kMemberTypes; ++i)
        v.payments[i] = index(cfg, PaymentSection, types[i], kPaymentDefaults[i]);
    // labelsAsLoaded is copied straight from this read, so entries() compares against what the
    // file held.
    v.labels = Labels::readSettings(cfg);
    v.labelsAsLoaded = v.labels;
    // Anything but the server engine after trimming, a missing key included, means the file.
    v.database.onServer = cfg.read(DatabaseEngine, FileEngine).trimmed() == ServerEngine;
    v.database.host = cfg.read(DatabaseHost, QString()).trimmed();
    v.database.port = cfg.read(DatabasePort, QString()).trimmed();
    v.database.dbname = cfg.read(DatabaseName, QString()).trimmed();
    v.database.user = cfg.read(DatabaseUser, QString()).trimmed();
    v.database.sslMode = cfg.read(DatabaseSslMode, QString()).trimmed();
    // An empty or unknown mode is replaced.
    if (!DatabaseSettings::sslModes().contains(v.database.sslMode))
        v.database.sslMode = QStringLiteral("prefer"); // libpq's own default
    v.database.counterName = cfg.read(CounterName, QString()).trimmed();
    // The host name fallback also goes into databaseAsLoaded, so saving without changes writes no
    // [数据库] section.
    if (v.database.counterName.isEmpty())
        v.database.counterName = QSysInfo::machineHostName();
    v.databaseAsLoaded = v.database;
    return Outcome<SettingsValues>::success(v);
}

Outcome<> SettingsEditor::save(const SettingsValues& values) {
    if (Outcome<> right = checkRight(); !right)
        return right;
    // Labels that could not hold a barcode are told now, not at the first print.
    if (values.labels != values.labelsAsLoaded) {
        if (const Labels::GridOrNotice grid = Labels::labelGrid(values.labels); !grid.grid)
            return Outcome<>::failure(grid.notice, QStringLiteral("label settings refused"));
    }
    // A failed write returns the generic notSaved notice and keeps the write's own diagnostic.
    if (Outcome<> s = m_ctx.config().write(values.entries()); !s)
        return Outcome<>::failure(SettingsNotices::notSaved(), s.diagnostic());
    // A changed database section returns the savedForNextStart notice instead of saved.
    if (values.database != values.databaseAsLoaded)
        return Outcome<>::success(SettingsNotices::savedForNextStart());
    return Outcome<>::success(SettingsNotices::saved());
}

Outcome<> SettingsEditor::testConnection(const DatabaseSettings& database) const {
    if (Outcome<> right = checkRight(); !right)
        return right;
    // With the file engine there is nothing to connect to, so the result is a success carrying a
    // notice.
    if (!database.onServer)
        return Outcome<>::success(SettingsNotices::noServerChosen());
    const ServerAddress address = database.address();
    // A separate local Database is used, not the context's open one, and it is closed once the
    // attempt succeeds.
    Database trial;
    if (Outcome<> s = trial.openServer(address); !s)
        return Outcome<>::failure(SettingsNotices::connectionFailed(ServerText::database(address), s.diagnostic()),
                                  QStringLiteral("test connection: ") + s.diagnostic());
    trial.close();
    return Outcome<>::success(SettingsNotices::connectionWorks(ServerText::database(address)));
}
