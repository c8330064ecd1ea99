#pragma once

#include "members/ui/MemberWindow.h"
#include "rental/Lookup.h"

#include <QWidget>

#include <memory>

class AppContext;
namespace Ui {
class LookupWindow;
}

// 查找窗口: finds a book on the shelf or a member by pinyin initials or part of
// the name; a double-click hands the number to the window that asked and closes.
class LookupWindow : public QWidget {
    Q_OBJECT

public:
    // Who asked: the rental window for a book or a member, or the member window
    // in account mode.
    enum class Mode {
        RentalBook,   // "租借图书"
        RentalMember, // "租借会员"
        MemberAccount // "会员充值"
    };

    // Modal over the opener; connect picked() to take the number.
    static LookupWindow* open(AppContext& ctx, QWidget* parent, Mode mode);
    // The finder a member window in account mode is opened with: its 查找
    // button opens the lookup over it and loads the pick.
    static MemberWindow::MemberFinder memberFinder(AppContext& ctx);

    ~LookupWindow() override;

    Mode mode() const { return m_mode; }
    void search();

signals:
    void picked(const QString& number);

private:
    LookupWindow(AppContext& ctx, Mode mode, QWidget* parent);
    bool booksShown() const { return m_mode == Mode::RentalBook; }

    AppContext& m_ctx;
    Mode m_mode;
    Lookup m_lookup;
    std::unique_ptr<Ui::LookupWindow> m_ui;
};
