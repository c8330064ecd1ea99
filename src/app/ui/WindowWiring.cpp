#include "app/ui/WindowWiring.h"

#include "app/ui/MainWindow.h"
#include "books/ui/BookWindow.h"
#include "members/ui/MemberWindow.h"

// One line per window: main.setCommandHandler(MainCommand::..., [&main] { ... });
void wireWindows(MainWindow& main) {
    main.setCommandHandler(MainCommand::AddBook, [&main] { BookWindow::openForAdd(main.context(), &main); });
    main.setCommandHandler(MainCommand::AddMember, [&main] { MemberWindow::openForAdd(main.context(), &main); });
    main.setCommandHandler(MainCommand::TopUp, [&main] { MemberWindow::openForTopUp(main.context(), &main); });
}
