/*
 * Tests the main window's list, its side panel and the controller that joins them, laid out
 * together in ListHost over a generated shop. The tests call the controller's showList,
 * showCounter, showPage and search, or drive the search box and scroll bar with keys and mouse.
 * They then compare the shown rows with labels that MainListSource reads for the same MainList,
 * one row at a time. The controller shows one page of rows at a time, and the separate scroll
 * bar's value is the 1-based number of the first row shown. init scripts the message boxes and
 * file dialogs so that no test waits on a modal dialog.
 */
#include "TestShop.h"
#include "WindowDriving.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/ListViews.h"
#include "common/ui/Messages.h"
#include "reports/ui/ListFillers.h"
#include "reports/ui/MainListController.h"
#include "reports/ui/MainListView.h"
#include "reports/ui/SidePanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeWidget>

namespace {

// Builds a QString from a UTF-16 literal so the Chinese texts below can be passed where a QString
// is needed.
QString s(const char16_t* t) {
    return QString::fromUtf16(t);
}

// The main window's list and side panel at their design sizes.
class ListHost : public QWidget {
public:
    // Places the list, its separate scroll bar and the panel at fixed pixel sizes, so the number
    // of rows a page holds is the same on every run.
    explicit ListHost(AppContext& ctx) {
        resize(900, 400);
        list = new MainListView(this);
        list->setGeometry(110, 0, 760, 373);
        list->pager()->setGeometry(872, 0, 17, 373);
        panel = new SidePanel(this);
        panel->setGeometry(0, 0, 104, 373);
        controller = new MainListController(ctx, *list, *panel, this);
        // The search box reaches the controller only through this connection, so a test that
        // presses Enter in the box depends on it.
        connect(panel, &SidePanel::searchRequested, controller, &MainListController::search);
    }
    MainListView* list = nullptr;
    SidePanel* panel = nullptr;
    MainListController* controller = nullptr;
};

// A generated shop of a few thousand rows: books numbered out of entry order,
// gaps in the ids, a book of every state.
void generate(Database& db, int books, int members, int rentals) {
    // All inserts and the final delete run in one transaction, committed at the end, so a
    // generated shop appears whole or not at all.
    Transaction tx(db);
    // 在库 appears twice, so i % 4 makes half the books 在库 and a quarter each 出借 and 丢失.
    const QString states[] = {s(u"在库"), s(u"出借"), s(u"在库"), s(u"丢失")};
    const QString types[] = {s(u"初级会员"), s(u"中级会员"), s(u"高级会员"), s(u"VIP会员")};
    Statement book = db.prepare(
        QStringLiteral("INSERT INTO tsk (tsid, sm, smpy, rkrq, zj, dj, bjcs, cjh) VALUES (?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < books; ++i) {
        book.reset();
        // 7919 shares no factor with 3000, 300 or 50, so each book number from 0 to books-1 is
        // used once, out of entry order; for example i=1 with 3000 books gives 7919 % 3000 = 1919,
        // "01919-1".
        book.bindAll(QStringLiteral("%1-1").arg((i * 7919) % books, 5, 10, QLatin1Char('0')),
                     i == 77 ? s(u"百分之100%") : QStringLiteral("书%1").arg(i), QStringLiteral("S"),
                     QDate(2026, 1, 1).addDays(i % 90), 0.5, 20.0, i % 13, states[i % 4]);
        QVERIFY(book.exec());
    }
    Statement member =
        db.prepare(QStringLiteral("INSERT INTO hyk (hyid, hyxm, xmpy, hylx, jsbs, djrq) VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < members; ++i) {
        member.reset();
        // Book 77's title ends in a percent sign and member 5's name holds an apostrophe, so
        // searches for these characters can be tested.
        member.bindAll(QStringLiteral("H%1").arg(i), i == 5 ? s(u"O'Neil") : QStringLiteral("会员%1").arg(i),
                       QStringLiteral("HY"), types[i % 4], i % 17, QDate(2026, 2, 1));
        QVERIFY(member.exec());
    }
    Statement rental = db.prepare(
        QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs, hf, qf) VALUES (?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < rentals; ++i) {
        rental.reset();
        // Rentals cycle through members in steps of 31 and books in steps of 3; hf alternates with
        // i % 2 and qf with i % 3, so every pairing of the two appears.
        rental.bindAll(QStringLiteral("H%1").arg((i * 31) % members),
                       QStringLiteral("%1-1").arg((i * 3) % books, 5, 10, QLatin1Char('0')), 0.5,
                       QDate(2026, 1, 1).addDays(i % 70), 10.0, s(u"旧"), i % 2 ? s(u"已还") : s(u"未还"),
                       i % 3 ? s(u"已清") : s(u"未清"));
        QVERIFY(rental.exec());
    }
    // Deleting every book whose id leaves 4 when divided by 9 leaves gaps in the ids, but books
    // marked 出借 are kept.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM tsk WHERE id % 9 = 4 AND cjh<>?"), s(u"出借")));
    QVERIFY(tx.commit());
}

// Returns the first cells exactly as shown, leading spaces included; expectedLabels adds the same
// two spaces.
QStringList labels(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// The labels the list must show for rows first.. of a list, read the plain way.
QStringList expectedLabels(Database& db, const MainList& list, qint64 first, int count) {
    MainListSource source(db, list);
    QStringList all;
    // Reads every row of the list in its shown order through MainListSource, apart from the
    // controller, so paging is checked against a separate reading.
    const Outcome<> read = source.forEachRow([&](const ListRow& r) {
        all << QStringLiteral("  ") + r.cells[0];
        return true;
    });
    // A failed read only warns here; the shorter list then fails the comparison in the test that
    // called it.
    if (!read)
        qWarning("%s", qPrintable(read.diagnostic()));
    // first is 1-based like the scroll bar's value; past the end, mid returns fewer than count
    // labels, just as the last page shows fewer rows.
    return all.mid(first - 1, count);
}

// The rows a page shows, below the header and the horizontal scroll bar
// (checked against the list's own layout in tst_listview_ui).
int pageRows(const ListHost& host) {
    return ListFillers::rowsPerPage(host.list);
}

void replaceText(QLineEdit* box, const QString& text) {
    box->setFocus();
    // Ctrl+A then Delete empties the box before typing, so the new text does not add to the old.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    WindowDriving::typeText(box, text);
}

// Types the text over what the box holds, presses Enter and waits for the
// search's last step.
void search(ListHost& host, const QString& text) {
    replaceText(host.panel->searchText(), text);
    QTest::keyClick(host.panel->searchText(), Qt::Key_Return);
    // Searches run in steps from the event loop, so this waits until the controller reports it is
    // no longer searching.
    QTRY_VERIFY(!host.controller->isSearching());
}

} // namespace

class MainListsUiTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test, so messages and file names queued or recorded by one test never
    // reach the next.
    void init() {
        Messages::setScripted(true);
        Messages::clear();
        FileDialogs::setScripted(true);
        FileDialogs::clear();
    }
    void scrollingBooks();
    void scrollBarRule();
    void searching();
    void newSearchReplacesARunningOne();
    void countersFilterAndPage();
    void doubleClicksOpenTheRow();
    void exportOfTheShownList();
    void longTitleShowsCut();
};

void MainListsUiTest::scrollingBooks() {
    TestShop shop;
    generate(shop.db(), 3000, 400, 3000);
    ListHost host(shop.ctx());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    host.controller->showList(ListKind::Books);
    const qint64 books = shop.count("tsk");
    QVERIFY(host.list->pager()->isVisible());
    // The scroll bar has one position per book, so its maximum equals the row count in tsk.
    QCOMPARE(host.list->pager()->maximum(), books);
    QCOMPARE(host.list->columnCount(), 14);
    QCOMPARE(host.list->headerItem()->text(1), s(u"图书编号"));
    const MainList whole = MainList::whole(ListKind::Books);
    const int rows = pageRows(host);
    QVERIFY(rows > 10);
    QCOMPARE(labels(host.list), expectedLabels(shop.db(), whole, 1, rows));

    // The clerk pages down twice with the scroll bar's track, then drags to the middle and the end.
    host.list->pager()->setFocus();
    QTest::keyClick(host.list->pager(), Qt::Key_PageDown);
    QTest::keyClick(host.list->pager(), Qt::Key_PageDown);
    // Each PageDown moves by one page of rows: two presses from 1 reach 1 + 2 × rows.
    QCOMPARE(host.list->pager()->value(), 1 + 2 * rows);
    QCOMPARE(labels(host.list), expectedLabels(shop.db(), whole, 1 + 2 * rows, rows));
    host.list->pager()->setValue(1337);
    QCOMPARE(labels(host.list), expectedLabels(shop.db(), whole, 1337, rows));
    // End moves to the maximum, the last book, where the page starts at the last row and so shows
    // that single row.
    QTest::keyClick(host.list->pager(), Qt::Key_End);
    QCOMPARE(host.list->topLevelItemCount(), 1);
    QCOMPARE(labels(host.list), expectedLabels(shop.db(), whole, books, rows));

    // The status panel belongs to the kind shown.
    QCOMPARE(host.panel->counterBox()->title(), s(u"图书信息："));
    QCOMPARE(host.panel->counterNumber(1)->text(), QString::number(books));
    // The ranking holds ten entries, numbered from 1.
    QCOMPARE(host.panel->ranking()->topLevelItemCount(), 10);
    QCOMPARE(host.panel->ranking()->topLevelItem(0)->text(1), QStringLiteral("1"));
}

void MainListsUiTest::scrollBarRule() {
    TestShop shop;
    ListHost host(shop.ctx());
    host.show();
    // A page's rows with the members' columns.
    host.controller->showList(ListKind::Members);
    const int rows = pageRows(host);
    generate(shop.db(), 5, rows, 0);
    host.controller->showList(ListKind::Members);
    // With exactly a page of members the scroll bar stays hidden; one more member shows it, with a
    // maximum one past the page.
    QVERIFY(!host.list->pager()->isVisible());
    QCOMPARE(host.list->topLevelItemCount(), rows);
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, hylx) VALUES ('Z', 'z', ?)"), s(u"初级会员")));
    host.controller->showList(ListKind::Members);
    QVERIFY(host.list->pager()->isVisible());
    QCOMPARE(host.list->pager()->maximum(), rows + 1);
    QCOMPARE(host.list->topLevelItemCount(), rows);
}

void MainListsUiTest::searching() {
    TestShop shop;
    generate(shop.db(), 3000, 400, 3000);
    ListHost host(shop.ctx());
    host.show();
    // Before any list a search only hides the scroll bar.
    host.list->pager()->show();
    replaceText(host.panel->searchText(), "x");
    QTest::keyClick(host.panel->searchText(), Qt::Key_Return);
    QVERIFY(!host.list->pager()->isVisible());

    host.controller->showList(ListKind::Books);
    QCOMPARE(host.panel->searchChoice()->count(), 3);
    host.panel->searchChoice()->setCurrentIndex(2); // 按图书名称查
    search(host, s(u"书1"));
    QVERIFY(!host.list->pager()->isVisible());
    // Every match of a book search is listed, not just a page.
    const int matches = shop.scalar(QStringLiteral("SELECT COUNT(*) FROM tsk WHERE sm LIKE ?"), s(u"%书1%")).toInt();
    QVERIFY(matches > 20);
    // A book search lists every match at once, so the row count equals the SQL count of titles
    // containing 书1.
    QCOMPARE(host.list->topLevelItemCount(), matches);
    // % is a character like any other.
    search(host, "0%");
    QCOMPARE(host.list->topLevelItemCount(), 1);
    QCOMPARE(host.list->topLevelItem(0)->text(2), s(u"百分之100%"));
    // Paging brings back the whole list.
    host.controller->showPage();
    QCOMPARE(host.list->topLevelItemCount(), pageRows(host));

    host.controller->showList(ListKind::Members);
    host.panel->searchChoice()->setCurrentIndex(2); // 按会员姓名查
    search(host, s(u"会员"));
    // A member search shows only one page even though every member's name contains 会员.
    QCOMPARE(host.list->topLevelItemCount(), pageRows(host)); // one page of members
    search(host, "O'N");
    QCOMPARE(labels(host.list), QStringList{"  6"});
    // An empty text does nothing at all.
    host.list->pager()->show();
    replaceText(host.panel->searchText(), QString());
    QTest::keyClick(host.panel->searchText(), Qt::Key_Return);
    QVERIFY(host.list->pager()->isVisible());
}

void MainListsUiTest::newSearchReplacesARunningOne() {
    TestShop shop;
    generate(shop.db(), 300, 40, 300);
    // A rental far out in the ids: the search reads several steps to reach it.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (id, hyid, tsid, jsrq, hf, qf) VALUES (?,?,?,?,?,?)"),
                           qint64(5 * MainListSource::kSearchStep), "H7", "00003-1", QDate(2026, 3, 1), s(u"未还"),
                           s(u"未清")));
    ListHost host(shop.ctx());
    host.show();
    host.controller->showList(ListKind::Rentals);
    host.panel->searchChoice()->setCurrentIndex(0); // 按会员编号查
    replaceText(host.panel->searchText(), "H7");
    QTest::keyClick(host.panel->searchText(), Qt::Key_Return);
    // Enter only starts the search; the steps run from the event loop, so it is still running at
    // this point.
    QVERIFY(host.controller->isSearching());
    QSignalSpy finished(host.controller, &MainListController::searchFinished);
    search(host, "H39");
    // The spy is made after the H7 search started, and only one finish is seen, so the H7 search
    // that was replaced reports no finish.
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(host.list->topLevelItemCount() > 0);
    for (int i = 0; i < host.list->topLevelItemCount(); ++i)
        QCOMPARE(host.list->topLevelItem(i)->text(0), QStringLiteral("  H39"));
    // Left to run, the first search finds the far rental too.
    search(host, "H7");
    // When the H7 search is left to run to the end, its last row is the far rental, with book
    // 00003-1 in column 3.
    QCOMPARE(host.list->topLevelItem(host.list->topLevelItemCount() - 1)->text(3), QStringLiteral("00003-1"));
}

void MainListsUiTest::countersFilterAndPage() {
    TestShop shop;
    generate(shop.db(), 3000, 400, 3000);
    ListHost host(shop.ctx());
    host.show();
    host.controller->showList(ListKind::Books);
    host.controller->showCounter(4); // 丢失图书
    const qint64 lost = shop.scalar(QStringLiteral("SELECT COUNT(*) FROM tsk WHERE cjh=?"), s(u"丢失")).toLongLong();
    // Counter 4 keeps only lost books, so the scroll bar's range and the panel's number both equal
    // the SQL count of 丢失 books.
    QCOMPARE(host.list->pager()->maximum(), lost);
    QCOMPARE(host.panel->counterNumber(4)->text(), QString::number(lost));
    host.list->pager()->setValue(500);
    for (int i = 0; i < host.list->topLevelItemCount(); ++i)
        QCOMPARE(host.list->topLevelItem(i)->text(13), s(u"丢失"));
    QCOMPARE(labels(host.list), expectedLabels(shop.db(), host.controller->currentList(), 500, pageRows(host)));
    host.controller->showCounter(1);
    QCOMPARE(host.list->pager()->maximum(), shop.count("tsk"));
    // Going back to counter 1 restores every book and returns the scroll bar to the first row.
    QCOMPARE(host.list->pager()->value(), 1);

    host.controller->showList(ListKind::Rentals);
    QCOMPARE(host.panel->counterBox()->title(), s(u"租借信息"));
    host.controller->showCounter(5); // returned but not settled
    // At the last position a single row shows; counter 5 keeps rentals that are returned (已还) but
    // not settled (未清).
    host.list->pager()->setValue(host.list->pager()->maximum());
    QCOMPARE(host.list->topLevelItemCount(), 1);
    const QTreeWidgetItem* last = host.list->topLevelItem(0);
    QCOMPARE(last->text(11), s(u"已还"));
    QCOMPARE(last->text(12), s(u"未清"));
}

void MainListsUiTest::doubleClicksOpenTheRow() {
    TestShop shop;
    generate(shop.db(), 50, 30, 40);
    ListHost host(shop.ctx());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy books(host.controller, &MainListController::openBook);
    QSignalSpy members(host.controller, &MainListController::openMember);
    QSignalSpy rentals(host.controller, &MainListController::openRentals);
    auto doubleClickRow = [&](int row) {
        QTreeWidgetItem* item = host.list->topLevelItem(row);
        const QPoint at = host.list->visualItemRect(item).center();
        // The single click selects the row before the double click, as a clerk's mouse would.
        QTest::mouseClick(host.list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(host.list->viewport(), Qt::LeftButton, {}, at);
        return item;
    };
    host.controller->showList(ListKind::Books);
    QTreeWidgetItem* book = doubleClickRow(3);
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first().first().toString(), book->text(1));
    host.controller->showList(ListKind::Members);
    doubleClickRow(2);
    // Members are listed in the order they were entered, so the third row is member H2.
    QCOMPARE(members.first().first().toString(), QStringLiteral("H2"));
    host.controller->showList(ListKind::Rentals);
    QTreeWidgetItem* rental = doubleClickRow(4);
    // A rental row opens the rentals of its member, whose number is the row's first cell without
    // the leading spaces.
    QCOMPARE(rentals.first().first().toString(), rental->text(0).trimmed());
    QVERIFY(rentals.first().first().toString().startsWith(QLatin1Char('H')));
}

void MainListsUiTest::exportOfTheShownList() {
    TestShop shop;
    generate(shop.db(), 3000, 400, 3000);
    ListHost host(shop.ctx());
    host.show();
    host.controller->showList(ListKind::Rentals);
    host.controller->showCounter(2); // not returned
    // The scripted dialog answers the save request with this path.
    FileDialogs::queueNames({shop.path("unreturned.csv")});
    host.controller->exportAction()->trigger();
    const QByteArray bytes = shop.fileBytes("unreturned.csv");
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" + s(u"会员编号,姓名,会员类型").toUtf8()));
    const qint64 rows = host.list->pager()->maximum();
    // One CRLF-ended line per exported row plus the header line, so the line count is the scroll
    // bar's maximum plus one.
    QCOMPARE(bytes.count("\r\n"), rows + 1);
    QCOMPARE(Messages::shownNotices().size(), 1);
    QCOMPARE(Messages::shownNotices().first().text, s(u"共导出 %1 条记录。").arg(rows));
}

void MainListsUiTest::longTitleShowsCut() {
    // Laying out a title of millions of characters in every paint took the list down.
    TestShop shop;
    // 998 characters, then 𠀀 (two UTF-16 units) just where the cut falls, then more to 100,000.
    QString title = QStringLiteral("三国演义").repeated(249) + QStringLiteral("第一") + QStringLiteral("𠀀");
    // 249 × 4 + 2 = 998 characters, then the two UTF-16 units of 𠀀, make 1000.
    QCOMPARE(title.size(), 1000);
    // Adding 49,500 two-character pieces brings the title to 100,000 characters.
    title += QStringLiteral("演义").repeated(49500);
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES ('7-1', ?)"), title));
    const QString plain(5000, QLatin1Char('x'));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES ('7-2', ?)"), plain));
    ListHost host(shop.ctx());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    host.controller->showList(ListKind::Books);
    QCOMPARE(host.list->topLevelItemCount(), 2);
    QTreeWidgetItem* row = host.list->topLevelItem(0);
    QCOMPARE(row->text(1), QStringLiteral("7-1"));
    QCOMPARE(host.list->headerItem()->text(2), s(u"书名"));
    // The row keeps the whole title; the cell shows its first 999 characters and
    // "…", here 998: the 999th is the first half of 𠀀, which is never split.
    QCOMPARE(row->text(2), title);
    const QModelIndex cell = host.list->model()->index(0, 2);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(host.list->itemDelegateForIndex(cell));
    QVERIFY(delegate);
    const QString shown = delegate->displayText(cell.data(), QLocale());
    // Character 998 starts the surrogate pair, so the cut falls before it at 998 characters
    // instead of 999.
    QVERIFY(title.at(998).isHighSurrogate());
    QCOMPARE(shown, title.first(998) + QChar(0x2026));
    QCOMPARE(delegate->displayText(host.list->model()->index(0, 1).data(), QLocale()), QStringLiteral("7-1"));
    // A title made only of single-unit characters is cut at 999 characters, followed by the
    // ellipsis.
    QCOMPARE(delegate->displayText(host.list->model()->index(1, 2).data(), QLocale()),
             QString(999, QLatin1Char('x')) + QChar(0x2026));
    // It paints, and the column fits to what is shown.
    QVERIFY(!host.list->grab().isNull());
    host.list->resizeColumnToContents(2);
    // Fitting the column to its contents follows the cut text, so the width stays well below the
    // 100,000 characters of the title.
    QVERIFY(host.list->columnWidth(2) < 100000);
}

QTEST_MAIN(MainListsUiTest)
#include "tst_mainlists_ui.moc"
