#pragma once

#include "common/ui/FocusLeft.h"
#include "members/MemberAccounts.h"
#include "members/MemberRegistry.h"

#include <QWidget>

#include <functional>
#include <memory>

class AppContext;

namespace Ui {
class MemberWindow;
}

// 会员登记窗口: enters members one after the other (add), changes or deletes one
// (modify), or finds a member to top up or refund the account (account mode,
// from the menu or from the rental desk).
class MemberWindow : public QWidget {
    Q_OBJECT

public:
    enum class Mode {
        Add,
        Modify,
        Account,
        RentalAccount // opened from the rental window
    };
    // Opens a finder for the window's 查找会员 button; the finder loads its pick
    // with loadMemberNumber. Given by the opener, which knows the finder (a
    // floor above this one); empty: the button only says it was clicked.
    using MemberFinder = std::function<void(MemberWindow& window)>;

    // Add mode, application-modal; offers the number kept from the last time.
    static MemberWindow* openForAdd(AppContext& ctx, QWidget* parent);
    // Modify mode for the member with this number (hyid), not modal. Null when
    // there is no such member.
    static MemberWindow* openForModify(AppContext& ctx, QWidget* parent, const QString& memberNumber);
    // Account mode from the main menu, not modal, with the finder 查找会员 opens.
    static MemberWindow* openForTopUp(AppContext& ctx, QWidget* parent, MemberFinder finder);
    // Account mode from the rental desk with the member loaded; closing the
    // window emits closedForRental so the desk reloads the member.
    static MemberWindow* openForRental(AppContext& ctx, QWidget* parent, const QString& memberNumber,
                                       MemberFinder finder);

    ~MemberWindow() override;

    Mode mode() const { return m_mode; }
    // The mode as the shop calls it: "添加", "修改", "充值", "租借to充值".
    static QString tagOf(Mode mode);
    QString memberNumber() const;

    // Loads the member whose number is in the number box (account modes and
    // modify; nothing in add mode or with an empty box). The lookup window and
    // the top-up window call it; it is also run when the number box loses focus.
    void loadMember();
    // The lookup window's pick: puts the number into the box and loads it.
    void loadMemberNumber(const QString& memberNumber);

signals:
    void closedForRental(const QString& memberNumber);
    void memberModified(const QString& memberNumber);
    // The main list refills itself at its current position.
    void memberDeleted(const QString& memberNumber);
    // 查找会员 was clicked: the lookup window (tag "会员充值") opens from here.
    void memberLookupRequested();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    MemberWindow(AppContext& ctx, Mode mode, QWidget* parent);
    void setUpControls();
    void setUpEnter();
    void enterAccountMode();
    void showMember(const MemberFields& member);
    MemberFields fields() const;
    void rebuildTermsNote();
    void addMember();
    void saveMember();
    void deleteMember();
    void openAccountBooking(AccountDirection direction);
    void keepOfferedNumber();
    void printCard();
    void placeCardButtonRight();

    AppContext& m_ctx;
    Mode m_mode;
    MemberRegistry m_registry;
    bool m_loading = false;
    bool m_numberKept = false;
    QString m_justAdded;  // the card of a new member is printed after the add
    Money m_shownBalance; // the stored balance the box was last filled with

    std::unique_ptr<Ui::MemberWindow> m_ui;
    MemberFinder m_finder;
    FocusLeft m_focusLeft; // last: gone before the controls it watches
};
