#pragma once

#include <QString>

// Every section and key of 配置.ini, with its value format. Readers pass their
// own default at the call site: two readers of one key may differ on purpose.
struct ConfigKey {
    const char16_t* section;
    const char16_t* key;
    QString sectionName() const { return QString::fromUtf16(section); }
    QString keyName() const { return QString::fromUtf16(key); }
};

namespace ConfigKeys {

// [系统]
inline constexpr ConfigKey Style{u"系统", u"界面"};                 // whole number: 0 none, 1 blue, 2 green, 3 silver
inline constexpr ConfigKey AutoBackup{u"系统", u"自动备份"};        // "1" back up at exit, "2" don't
inline constexpr ConfigKey NewBookDays{u"系统", u"新旧书"};         // whole days a stocked book counts as new
inline constexpr ConfigKey ReminderDays{u"系统", u"提醒天数"};      // whole days after which a rental is overdue
inline constexpr ConfigKey ChargeMode{u"系统", u"计费方式"};        // "2" automatic old-book period, "1" fixed
inline constexpr ConfigKey NewBookCount{u"系统", u"新书计费本数"};  // whole number of new books
inline constexpr ConfigKey OldBookCount{u"系统", u"旧书计费本数"};  // whole number of old books
inline constexpr ConfigKey NewBookPeriod{u"系统", u"新书计费天数"}; // whole days: new-book charging period
inline constexpr ConfigKey OldBookPeriod{u"系统", u"旧书计费天数"}; // whole days: old-book charging period
inline constexpr ConfigKey DatabaseKey{u"系统", u"数据库口令"};     // text: the database file's key

// [打折] factor on the daily rent per member type; VIP会员 is a flat daily rent in yuan.
// [押金] deposit per rented book in yuan, per member type.
// [收费方式] default payment at the return desk: "0" cash, "1" account, "2" credit.
inline const QString DiscountSection = QStringLiteral("打折");
inline const QString DepositSection = QStringLiteral("押金");
inline const QString PaymentSection = QStringLiteral("收费方式");

// [编号] the number box's text when the book or member window closed after adding.
inline constexpr ConfigKey NextBookNumber{u"编号", u"图书编号"};
inline constexpr ConfigKey NextMemberNumber{u"编号", u"会员编号"};

// [备份]
inline constexpr ConfigKey DatedBackupDays{u"备份", u"保留天数"}; // whole number of dated automatic backups kept

// [小票] receipts at the rental counter.
inline constexpr ConfigKey ReceiptShopName{u"小票", u"店名"};      // text printed at the top
inline constexpr ConfigKey ReceiptPaper{u"小票", u"纸张"};         // "58", "80" (thermal roll, mm) or "A5"
inline constexpr ConfigKey ReceiptAutoPrint{u"小票", u"自动打印"}; // "1" after every rental and settling, else "0"
inline constexpr ConfigKey ReceiptOutput{u"小票", u"输出"};        // "打印机" the system printer, "PDF" a file

// [标签] book labels and member cards.
inline constexpr ConfigKey LabelPaper{u"标签", u"纸张"};          // "A4" label sheets, "卷筒" a roll label printer
inline constexpr ConfigKey LabelRows{u"标签", u"行数"};           // whole number of label rows on a sheet
inline constexpr ConfigKey LabelColumns{u"标签", u"列数"};        // whole number of label columns on a sheet
inline constexpr ConfigKey LabelMarginTop{u"标签", u"上下边距"};  // mm above the first and below the last row
inline constexpr ConfigKey LabelMarginLeft{u"标签", u"左右边距"}; // mm left of the first and right of the last column
inline constexpr ConfigKey LabelRowGap{u"标签", u"行间距"};       // mm between rows
inline constexpr ConfigKey LabelColumnGap{u"标签", u"列间距"};    // mm between columns
inline constexpr ConfigKey LabelRollWidth{u"标签", u"卷筒宽"};    // mm, one roll label
inline constexpr ConfigKey LabelRollHeight{u"标签", u"卷筒高"};   // mm, one roll label
inline constexpr ConfigKey LabelCardPaper{u"标签", u"会员卡"};    // "A4" ten cards a sheet, "单张" one card a page

// [数据库] where the shop is kept; absent, in kbt.db in the program folder.
// The password is never a setting: libpq reads it from the user's ~/.pgpass
// or pg_service.conf.
inline constexpr ConfigKey DatabaseEngine{u"数据库", u"引擎"}; // "文件" (kbt.db) or "PostgreSQL"
inline constexpr ConfigKey DatabaseHost{u"数据库", u"主机"};   // server name, address or Unix socket folder
inline constexpr ConfigKey DatabasePort{u"数据库", u"端口"};   // whole number, libpq's default when empty
inline constexpr ConfigKey DatabaseName{u"数据库", u"库名"};   // the shop's database on the server
inline constexpr ConfigKey DatabaseUser{u"数据库", u"用户"};   // the server's user name
inline constexpr ConfigKey DatabaseSslMode{u"数据库",
                                           u"SSL模式"}; // libpq's sslmode: disable, prefer, require, verify-full…
inline constexpr ConfigKey CounterName{u"数据库", u"柜台名"}; // this counter's name, shown to the server
inline const QString FileEngine = QStringLiteral("文件");
inline const QString ServerEngine = QStringLiteral("PostgreSQL");

// The documented database key, used while the setting is absent.
inline const QString DefaultDatabaseKey = QStringLiteral("5274");

} // namespace ConfigKeys
