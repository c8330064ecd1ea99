/*
 * Adds three hidden actions to the main list, two for books and one for members. Each time
 * listShown fires, it shows only those that fit the kind of list on screen. Every trigger checks
 * the shown list's kind again before opening a printing window. The numbers come from column 1 of
 * the selected rows or, for every book, from each row the shown list's source yields.
 */
#include "app/ui/LabelWiring.h"

#include "app/ui/MainWindow.h"
#include "books/ui/BookLabelPrinting.h"
#include "common/LabelPlan.h"
#include "common/ui/Messages.h"
#include "members/ui/MemberCardPrinting.h"
#include "reports/MainLists.h"
#include "reports/ui/MainListController.h"
#include "store/AppContext.h"

#include <QAction>
#include <QTreeWidget>

namespace {

// The number column of the book and member lists.
constexpr int kNumberColumn = 1;

// In the order selectedItems returns; empty when nothing is selected.
QStringList chosenNumbers(MainWindow& main) {
    QStringList numbers;
    for (const QTreeWidgetItem* item : main.mainList()->selectedItems())
        numbers.append(item->text(kNumberColumn));
    return numbers;
}

// Every row of what the list shows, not only the page on screen.
void printEveryShownCopy(MainWindow& main, MainListController* lists) {
    // Reads through the list's source rather than the tree, so rows not loaded on screen are
    // counted too.
    MainListSource source(main.context().db(), lists->shownList());
    QStringList numbers;
    const Outcome<> read = source.forEachRow([&numbers](const ListRow& row) {
        numbers.append(row.cells.value(kNumberColumn));
        // True for every row, so the whole list is read.
        return true;
    });
    // A failed read is reported and no printing window opens.
    if (!read) {
        Messages::report(&main, Labels::nothingToLabel(), read.diagnostic());
        return;
    }
    BookLabelPrinting::open(main.context(), &main, numbers);
}

QAction* listAction(QTreeWidget* list, const QString& caption, const char* name) {
    // Owned by the list and hidden until a listShown signal shows it.
    auto* action = new QAction(caption, list);
    action->setObjectName(QString::fromUtf8(name));
    action->setVisible(false);
    list->addAction(action);
    return action;
}

} // namespace

void wireLabelPrinting(MainWindow& main, MainListController* lists) {
    QTreeWidget* list = main.mainList();
    QAction* chosenBooks = listAction(list, QStringLiteral("打印选中图书的标签..."), "打印选中图书标签");
    QAction* allBooks = listAction(list, QStringLiteral("打印列表中全部图书的标签..."), "打印全部图书标签");
    QAction* chosenMembers = listAction(list, QStringLiteral("打印选中会员的会员卡..."), "打印选中会员卡");
    // With the list as the connection's context, the handler is dropped once the list is
    // destroyed.
    QObject::connect(lists, &MainListController::listShown, list, [=](ListKind kind) {
        chosenBooks->setVisible(kind == ListKind::Books);
        allBooks->setVisible(kind == ListKind::Books);
        chosenMembers->setVisible(kind == ListKind::Members);
    });
    QObject::connect(chosenBooks, &QAction::triggered, &main, [&main, lists] {
        // Guards against an action triggered while a list of another kind is shown.
        if (lists->shownList().kind == ListKind::Books)
            BookLabelPrinting::open(main.context(), &main, chosenNumbers(main));
    });
    QObject::connect(allBooks, &QAction::triggered, &main, [&main, lists] {
        if (lists->shownList().kind == ListKind::Books)
            printEveryShownCopy(main, lists);
    });
    QObject::connect(chosenMembers, &QAction::triggered, &main, [&main, lists] {
        if (lists->shownList().kind == ListKind::Members)
            MemberCardPrinting::open(main.context(), &main, chosenNumbers(main));
    });
}
