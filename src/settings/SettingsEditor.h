#pragma once

#include "common/Config.h"
#include "common/LabelSheet.h"
#include "common/Outcome.h"

#include <QString>
#include <QStringList>

#include <array>

class AppContext;
struct ServerAddress;

// Where the shop is kept ([数据库]), as the database tab shows it. Never a
// password: libpq reads that from the user's ~/.pgpass or pg_service.conf.
struct DatabaseSettings {
    // The SSL modes libpq knows, in the order of the tab's list.
    static const QStringList& sslModes();

    bool onServer = false; // 引擎: "PostgreSQL" ticked, "文件" not
    QString host;          // 主机: a name, an address or a Unix socket folder
    QString port;          // 端口
    QString dbname;        // 库名
    QString user;          // 用户
    QString sslMode;       // SSL模式: one of sslModes(), "prefer" when unset
    QString counterName;   // 柜台名: this machine's host name when unset

    // The server these values name, as libpq is given it.
    ServerAddress address() const;
    friend bool operator==(const DatabaseSettings&, const DatabaseSettings&) = default;
};

// Everything the settings window edits, as the window shows it: texts as
// stored, choices as list indexes, ticks as flags.
struct SettingsValues {
    // Member types in the order of the window's rows.
    static constexpr int kMemberTypes = 4;
    static const std::array<QString, kMemberTypes>& memberTypes();

    int style = 1;                                  // 系统/界面: the style list's index
    bool autoBackup = true;                         // 系统/自动备份: "1" ticked, "2" not
    QString newBookDays;                            // 系统/新旧书
    QString reminderDays;                           // 系统/提醒天数
    bool autoCharge = false;                        // 系统/计费方式: "2" ticked, "1" not
    QString newBookCount;                           // 系统/新书计费本数
    QString oldBookCount;                           // 系统/旧书计费本数
    QString newBookPeriod;                          // 系统/新书计费天数
    QString oldBookPeriod;                          // 系统/旧书计费天数
    std::array<QString, kMemberTypes> discounts;    // 打折/<type>; VIP会员 is the flat daily rent
    std::array<QString, kMemberTypes - 1> deposits; // 押金/<type> but VIP会员, which is never shown here
    std::array<int, kMemberTypes> payments{};       // 收费方式/<type>: the payment list's index
    Labels::SheetSettings labels;                   // [标签]: label sheets and member cards
    Labels::SheetSettings labelsAsLoaded;           // written back only when labels differ
    DatabaseSettings database;                      // [数据库]
    DatabaseSettings databaseAsLoaded;              // written back only when the database tab differs

    // The values "确 定" writes, in the order it writes them.
    QList<ConfigEntry> entries() const;
};

// The rules of the settings window: only the owner may open it; it reads each
// key with its own defaults (some differ from other readers' on purpose) and
// writes all of them back at once.
class SettingsEditor {
public:
    explicit SettingsEditor(AppContext& ctx) : m_ctx(ctx) {}

    Outcome<> checkRight() const;
    // The values to show, read afresh; refused for anyone but the owner.
    Outcome<SettingsValues> load() const;
    // Writes the 20 values in one replacement of the file. When the file
    // cannot be written nothing is saved and the failure is reported.
    Outcome<> save(const SettingsValues& values);
    // Opens a connection with these values (saved or not) and closes it
    // again: the notice says plainly whether it worked, naming the server and
    // libpq's reason when not. Refused for anyone but the owner.
    Outcome<> testConnection(const DatabaseSettings& database) const;

private:
    AppContext& m_ctx;
};
