#include "app/ui/WindowWiring.h"

#include "app/ui/MainWindow.h"
#include "app/ui/ShellServices.h"
#include "books/ui/BookWindow.h"
#include "members/ui/MemberWindow.h"
#include "rental/ui/LookupWindow.h"
#include "rental/ui/RentalWindow.h"
#include "reports/ui/ReminderWindow.h"

namespace {

// The reminder's double-click settles with that member; however the reminder
// closes, the main window must be there (after the first login it is not yet).
void openReminder(MainWindow& main, bool onlyWhenOverdue) {
    const ReminderWindow::SoundPlayer sound = [&main] { main.services().playSound(Sounds::Reminder); };
    ReminderWindow* reminder = onlyWhenOverdue ? ReminderWindow::openIfOverdue(main.context(), sound, &main)
                                               : ReminderWindow::open(main.context(), sound, &main);
    if (!reminder)
        return;
    QObject::connect(reminder, &ReminderWindow::settleRequested, &main, [&main](const QString& member) {
        RentalWindow::open(main.context(), &main, RentalWindow::Mode::Settle, member);
    });
    QObject::connect(reminder, &QDialog::finished, &main, [&main] {
        if (!main.isVisible())
            main.showMaximized();
    });
}

} // namespace

// One line per window: main.setCommandHandler(MainCommand::..., [&main] { ... });
void wireWindows(MainWindow& main) {
    main.setCommandHandler(MainCommand::AddBook, [&main] { BookWindow::openForAdd(main.context(), &main); });
    main.setCommandHandler(MainCommand::AddMember, [&main] { MemberWindow::openForAdd(main.context(), &main); });
    main.setCommandHandler(MainCommand::TopUp, [&main] {
        LookupWindow::serve(main.context(), MemberWindow::openForTopUp(main.context(), &main));
    });
    main.setCommandHandler(MainCommand::RentalDesk,
                           [&main] { RentalWindow::open(main.context(), &main, RentalWindow::Mode::Rent); });
    main.setCommandHandler(MainCommand::Reminder, [&main] { openReminder(main, false); });
    main.setOverdueCheck([&main] { openReminder(main, true); });
}
