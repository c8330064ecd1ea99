/*
 * Turns the main window's toolbar indices and roll-up (group, item) pairs into commands, captions
 * and picture indices by looking them up in constant tables, and works out where resizing puts the
 * window's parts. Toolbar lookups search by each button's own place number. Roll-up lookups index
 * a group and then its item list, after range checks. An index that finds nothing gives no
 * command, an empty caption, picture -1 or a count of 0.
 */
#include "app/MainCommands.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

// The toolbar's buttons by their place on it; the places between them
// (0, 5, 11 and 14) are separators.
struct ToolbarButton {
    // The place on the toolbar, which is what callers pass. After the first separator it no longer
    // equals the entry's position in kToolbar.
    int index;
    const char16_t* caption;
    // The picture index does not follow the place: place 3 shows picture 3, but place 9 shows 8
    // and place 12 shows 11.
    int image;
    MainCommand command;
};

constexpr ToolbarButton kToolbar[] = {
    {1, u"新书入库", 0, MainCommand::AddBook},          {2, u"会员登记", 1, MainCommand::AddMember},
    {3, u"租借管理", 3, MainCommand::RentalDesk},       {4, u"会员充值", 4, MainCommand::TopUp},
    {6, u"图书管理", 5, MainCommand::ListBooks},        {7, u"会员管理", 6, MainCommand::ListMembers},
    {8, u"租借列表", 7, MainCommand::ListRentals},      {9, u"利润统计", 8, MainCommand::ProfitStatistics},
    {10, u"帐簿清算", 10, MainCommand::LedgerClearing}, {12, u"离开一下", 11, MainCommand::Away},
    {13, u"退出系统", 12, MainCommand::Exit},
};

struct RollupItem {
    const char16_t* caption;
    int image;
    MainCommand command;
};

constexpr std::array<RollupItem, 4> kDailyItems{{
    {u"租借管理", 0, MainCommand::RentalDesk},
    {u"新书入库", 1, MainCommand::AddBook},
    {u"会员登记", 2, MainCommand::AddMember},
    {u"会员充值", 3, MainCommand::TopUp},
}};

constexpr std::array<RollupItem, 5> kDataItems{{
    {u"图书管理", 4, MainCommand::ListBooks},
    {u"会员管理", 5, MainCommand::ListMembers},
    {u"租借列表", 6, MainCommand::ListRentals},
    {u"利润统计", 7, MainCommand::ProfitStatistics},
    {u"帐簿清算", 9, MainCommand::LedgerClearing},
}};

struct RollupGroup {
    const char16_t* caption;
    std::span<const RollupItem> items;
};

// The third group's empty span makes rollupItemCount(2) return 0 and gives no command for any item
// in it.
constexpr std::array<RollupGroup, MainCommands::kRollupGroups> kRollupGroups{{
    {u"日常操作", kDailyItems}, {u"数据管理", kDataItems}, {u"统计信息", {}}, // the side panel only
}};

const RollupGroup* rollupGroup(int group) {
    if (group < 0 || group >= MainCommands::kRollupGroups)
        return nullptr;
    return &kRollupGroups[static_cast<size_t>(group)];
}

// The item is checked against its own group's length. (1, 4) is LedgerClearing, while (0, 4) is
// out of range because the daily group has four items.
const RollupItem* rollupItem(int group, int item) {
    const RollupGroup* g = rollupGroup(group);
    if (!g || item < 0 || item >= static_cast<int>(g->items.size()))
        return nullptr;
    return &g->items[static_cast<size_t>(item)];
}

// Linear search on the index field over the eleven buttons, so a separator place such as 5 matches
// none.
const ToolbarButton* toolbarButton(int index) {
    const auto* b = std::find_if(std::begin(kToolbar), std::end(kToolbar),
                                 [index](const ToolbarButton& button) { return button.index == index; });
    return b == std::end(kToolbar) ? nullptr : b;
}

} // namespace

std::optional<MainCommand> MainCommands::forToolbarButton(int index) {
    const ToolbarButton* b = toolbarButton(index);
    if (!b)
        return std::nullopt;
    return b->command;
}

// Separators are exactly the places 0 to 14 that have no button (0, 5, 11 and 14). An index
// outside that range, such as 15, is neither separator nor button.
bool MainCommands::isToolbarSeparator(int index) {
    return index >= 0 && index < MainCommands::kToolbarButtons && !toolbarButton(index);
}

QString MainCommands::toolbarCaption(int index) {
    const ToolbarButton* b = toolbarButton(index);
    return b ? QString::fromUtf16(b->caption) : QString();
}

int MainCommands::toolbarImage(int index) {
    const ToolbarButton* b = toolbarButton(index);
    return b ? b->image : -1;
}

std::optional<MainCommand> MainCommands::forRollupItem(int group, int item) {
    const RollupItem* r = rollupItem(group, item);
    if (!r)
        return std::nullopt;
    return r->command;
}

QString MainCommands::rollupGroupCaption(int group) {
    const RollupGroup* g = rollupGroup(group);
    return g ? QString::fromUtf16(g->caption) : QString();
}

int MainCommands::rollupItemCount(int group) {
    const RollupGroup* g = rollupGroup(group);
    return g ? static_cast<int>(g->items.size()) : 0;
}

QString MainCommands::rollupItemCaption(int group, int item) {
    const RollupItem* r = rollupItem(group, item);
    return r ? QString::fromUtf16(r->caption) : QString();
}

int MainCommands::rollupItemImage(int group, int item) {
    const RollupItem* r = rollupItem(group, item);
    return r ? r->image : -1;
}

// Example: clientHeight 600 and windowWidth 800 give h 543 and w 782. That makes the list 646 by
// 531 and puts the pager at 766 with height 515. A client height of 50 makes h negative, and every
// height is then held at 0.
MainGeometry MainGeometry::compute(int clientHeight, int windowWidth) {
    const int h = clientHeight - 57;
    const int w = windowWidth - 18;
    auto atLeast0 = [](int v) { return std::max(v, 0); };
    MainGeometry g;
    g.rollupHeight = atLeast0(h - 12);
    g.frameWidth = atLeast0(w);
    g.frameHeight = atLeast0(h);
    g.listWidth = atLeast0(w - 136);
    g.listHeight = atLeast0(h - 12);
    g.pagerLeft = atLeast0(w - 16);
    g.pagerHeight = atLeast0(h - 28);
    return g;
}
