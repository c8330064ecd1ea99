#pragma once

#include <QString>

#include <optional>

// Every command of the main window: menu entries, toolbar buttons, roll-up items
// and the tray menu all come down to one of these. The captions are
// MainMenus' (ShowAgain is the tray menu's 显 示). Exit asks first; Compact's
// entry is present but hidden; ExportList writes the list shown as CSV.
enum class MainCommand {
    AddBook,
    AddMember,
    RentalDesk,
    TopUp,
    Away,
    Exit,
    ListBooks,
    ListMembers,
    ListRentals,
    ExportList,
    Reminder,
    ProfitStatistics,
    LedgerClearing,
    Relogin,
    ChangePassword,
    Settings,
    Backup,
    Restore,
    Compact,
    Help,
    About,
    ImportOldData,
    ImportBooksCsv,
    ImportMembersCsv,
    MoveDatabase,
    ShowAgain,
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
