#pragma once

#include <QString>

#include <optional>

// Every command of the main window: menu entries, toolbar buttons, roll-up items
// and the tray menu all come down to one of these.
enum class MainCommand {
    AddBook,          // 新书入库
    AddMember,        // 会员登记
    RentalDesk,       // 租借管理
    TopUp,            // 会员充值
    Away,             // 暂时离开
    Exit,             // 退出系统 (asks first)
    ListBooks,        // 图书管理
    ListMembers,      // 会员管理
    ListRentals,      // 租借列表
    ExportList,       // 导出列表 (the list shown, as CSV)
    Reminder,         // 提  醒  器
    ProfitStatistics, // 利润统计
    LedgerClearing,   // 帐簿清算
    Relogin,          // 重新登录
    ChangePassword,   // 修改密码
    Settings,         // 系统设置
    Backup,           // 数据备份
    Restore,          // 还原数据
    Compact,          // 数据压缩 (hidden entry)
    Help,             // 帮助
    About,            // 关于
    ImportOldData,    // 导入旧数据 (moving in from the old program)
    ImportBooksCsv,   // 导入图书表格 (books from a spreadsheet)
    ImportMembersCsv, // 导入会员表格 (members from a spreadsheet)
    MoveDatabase,     // 搬移数据库 (the shop onto a server and back)
    ShowAgain,        // tray menu 显 示
};

namespace MainCommands {

inline constexpr int kToolbarButtons = 15;
inline constexpr int kRollupGroups = 3;

// The toolbar passes the clicked button's index; separators and unknown
// indices have no command.
std::optional<MainCommand> forToolbarButton(int index);
bool isToolbarSeparator(int index);
// Caption (and tip) and picture index of a toolbar button; empty for separators.
QString toolbarCaption(int index);
int toolbarImage(int index);

// The roll-up menu passes (group, item); group 2 holds the side panel only.
std::optional<MainCommand> forRollupItem(int group, int item);
QString rollupGroupCaption(int group);
int rollupItemCount(int group);
QString rollupItemCaption(int group, int item);
int rollupItemImage(int group, int item);

} // namespace MainCommands

// Where the resizing puts the main window's parts, from the client-area height
// (below the menu bar) and the window width. Negative sizes are held at 0.
struct MainGeometry {
    int rollupHeight = 0;
    int frameWidth = 0; // 分组框1
    int frameHeight = 0;
    int listWidth = 0; // 超级列表框1 and 图片框1
    int listHeight = 0;
    int pagerLeft = 0; // 纵向滚动条1
    int pagerHeight = 0;

    static MainGeometry compute(int clientHeight, int windowWidth);
    friend bool operator==(const MainGeometry&, const MainGeometry&) = default;
};
