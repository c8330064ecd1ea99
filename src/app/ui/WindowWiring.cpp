#include "app/ui/WindowWiring.h"

#include "app/ui/LabelWiring.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RollUpMenu.h"
#include "app/ui/ShellServices.h"
#include "books/BookCatalog.h"
#include "books/BookNotices.h"
#include "books/ui/BookWindow.h"
#include "common/ui/Messages.h"
#include "members/ui/MemberWindow.h"
#include "rental/ui/LookupWindow.h"
#include "rental/ui/RentalWindow.h"
#include "reports/ui/LedgerClearingFlow.h"
#include "reports/ui/MainListController.h"
#include "reports/ui/ProfitStatisticsWindow.h"
#include "reports/ui/ReminderWindow.h"
#include "settings/ui/SettingsWindow.h"
#include "store/AppContext.h"
#include "store/OperatorAccounts.h"
#include "store/ShopChanges.h"

#include <QAction>
#include <QSet>
#include <QTreeWidget>

namespace {

// The tables whose rows the main list, its panel and the rental window show.
const QSet<QString>& shownTables() {
    static const QSet<QString> tables = {QStringLiteral("tsk"), QStringLiteral("hyk"), QStringLiteral("zjk")};
    return tables;
}

// A rental window that shows what the other counters do to its member.
RentalWindow* openRentalWindow(MainWindow& main, QWidget* parent, RentalWindow::Mode mode,
                               const QString& member = QString()) {
    RentalWindow* rental = RentalWindow::open(main.context(), parent, mode, member);
    QObject::connect(&main.context().changes(), &ShopChanges::changed, rental, [rental](const QSet<QString>& tables) {
        if (tables.intersects(shownTables()))
            rental->showChangedElsewhere();
    });
    return rental;
}

// The reminder's double-click settles with that member; however the reminder
// closes, the main window must be there (after the first login it is not yet).
void openReminder(MainWindow& main, bool onlyWhenOverdue) {
    const ReminderWindow::SoundPlayer sound = [&main] { main.services().playSound(Sounds::Reminder); };
    ReminderWindow* reminder = onlyWhenOverdue ? ReminderWindow::openIfOverdue(main.context(), sound, &main)
                                               : ReminderWindow::open(main.context(), sound, &main);
    if (!reminder)
        return;
    QObject::connect(reminder, &ReminderWindow::settleRequested, &main, [&main](const QString& member) {
        // A window of its own, not one of the main window's: the reminder
        // blocks the main window and everything it owns. It goes with the
        // main window all the same.
        RentalWindow* rental = openRentalWindow(main, nullptr, RentalWindow::Mode::Settle, member);
        QObject::connect(&main, &QObject::destroyed, rental, [rental] { delete rental; });
    });
    QObject::connect(reminder, &QDialog::finished, &main, [&main] {
        if (!main.isVisible())
            main.showMaximized();
    });
}

// Several copies chosen in the book list, deleted in one command by the owner.
void deleteChosenBooks(MainWindow& main, MainListController* lists) {
    if (lists->shownList().kind != ListKind::Books)
        return;
    QStringList numbers;
    for (const QTreeWidgetItem* item : main.mainList()->selectedItems())
        numbers.append(item->text(1));
    if (numbers.isEmpty())
        return;
    if (!OperatorAccounts::mayDeleteManyBooks(main.context().operatorName())) {
        Messages::show(&main, BookNotices::deleteManyOwnerOnly());
        return;
    }
    if (!Messages::ask(&main, BookNotices::confirmDeleteMany(numbers.size())))
        return;
    const Outcome<qint64> deleted = BookCatalog(main.context()).removeAll(numbers);
    if (deleted.notice())
        Messages::show(&main, *deleted.notice());
    if (!deleted)
        return;
    lists->showPage();
    lists->refreshPanel();
}

void wireBookDeletion(MainWindow& main, MainListController* lists) {
    QTreeWidget* list = main.mainList();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* remove = new QAction(QStringLiteral("删除选中的图书..."), list);
    remove->setObjectName(QStringLiteral("删除选中图书"));
    remove->setVisible(false);
    list->addAction(remove);
    QObject::connect(lists, &MainListController::listShown, remove,
                     [remove](ListKind kind) { remove->setVisible(kind == ListKind::Books); });
    QObject::connect(remove, &QAction::triggered, &main, [&main, lists] { deleteChosenBooks(main, lists); });
}

// A book or member window opened from a list row, when it opened: a change
// shows on the page, a deletion in the side panel's counts too.
template <typename Window>
void followRowWindow(MainListController* lists, Window* window, void (Window::*modified)(const QString&),
                     void (Window::*deleted)(const QString&)) {
    if (!window)
        return;
    QObject::connect(window, modified, lists, &MainListController::showPage);
    QObject::connect(window, deleted, lists, [lists] {
        lists->showPage();
        lists->refreshPanel();
    });
}

// The main list and the side panel: the main window's controller owns the
// list shown; here its commands and the windows its rows open.
void wireLists(MainWindow& main) {
    MainListController* lists = main.lists();
    main.setCommandHandler(MainCommand::ListBooks, [lists] { lists->showList(ListKind::Books); });
    main.setCommandHandler(MainCommand::ListMembers, [lists] { lists->showList(ListKind::Members); });
    main.setCommandHandler(MainCommand::ListRentals, [lists] { lists->showList(ListKind::Rentals); });
    main.setSearchHandler([lists] { lists->search(); });
    QObject::connect(lists, &MainListController::listShown, &main, [&main, lists] {
        // The export has a list to write from the first list command on.
        main.setCommandHandler(MainCommand::ExportList, [&main, lists] { lists->exportWithDialog(&main); });
        main.setCoverVisible(false);
        main.rollUp()->setCurrentIndex(2);
    });
    QObject::connect(lists, &MainListController::failed, &main,
                     [&main](const Notice& notice) { Messages::show(&main, notice); });
    QObject::connect(lists, &MainListController::openBook, &main, [&main, lists](const QString& number) {
        followRowWindow(lists, BookWindow::openForModify(main.context(), &main, number), &BookWindow::bookModified,
                        &BookWindow::bookDeleted);
    });
    QObject::connect(lists, &MainListController::openMember, &main, [&main, lists](const QString& number) {
        followRowWindow(lists, MemberWindow::openForModify(main.context(), &main, number),
                        &MemberWindow::memberModified, &MemberWindow::memberDeleted);
    });
    wireBookDeletion(main, lists);
    wireLabelPrinting(main, lists);
    QObject::connect(lists, &MainListController::openRentals, &main, [&main](const QString& number) {
        openRentalWindow(main, &main, RentalWindow::Mode::Settle, number);
    });
    // What the other counters on the shop's server do shows without a restart.
    QObject::connect(&main.context().changes(), &ShopChanges::changed, lists, [lists](const QSet<QString>& tables) {
        if (tables.intersects(shownTables()))
            lists->showChangedElsewhere();
    });
}

} // namespace

// One line per window: main.setCommandHandler(MainCommand::..., [&main] { ... });
void wireWindows(MainWindow& main) {
    main.setCommandHandler(MainCommand::AddBook, [&main] { BookWindow::openForAdd(main.context(), &main); });
    main.setCommandHandler(MainCommand::AddMember, [&main] { MemberWindow::openForAdd(main.context(), &main); });
    main.setCommandHandler(MainCommand::TopUp, [&main] {
        MemberWindow::openForTopUp(main.context(), &main, LookupWindow::memberFinder(main.context()));
    });
    main.setCommandHandler(MainCommand::RentalDesk,
                           [&main] { openRentalWindow(main, &main, RentalWindow::Mode::Rent); });
    main.setCommandHandler(MainCommand::Reminder, [&main] { openReminder(main, false); });
    main.setOverdueCheck([&main] { openReminder(main, true); });
    wireLists(main);
    main.setCommandHandler(MainCommand::ProfitStatistics,
                           [&main] { ProfitStatisticsWindow::open(main.context(), &main); });
    // Both check the operator's right themselves and say so.
    main.setCommandHandler(MainCommand::LedgerClearing, [&main] { LedgerClearingFlow::run(main.context(), &main); });
    main.setCommandHandler(MainCommand::Settings, [&main] { SettingsWindow::open(main.context(), &main); });
}
