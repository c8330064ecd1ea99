// The lists as a clerk sees them: every row a page fills shows whole, at the
// design size and maximised; dates and book numbers are never cut; a column
// the clerk widened or narrowed by hand keeps that width for the session.
#include "ShellHarness.h"
#include "WindowDriving.h"

#include "app/ui/WindowWiring.h"
#include "common/DateText.h"
#include "common/ui/Messages.h"
#include "rental/ui/RentalWindow.h"
#include "reports/ui/ReminderWindow.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

namespace {

QString s(const char16_t* t) {
    return QString::fromUtf16(t);
}

// Book numbers with two-digit copy numbers and dates late in the year, the
// longest texts their columns get.
void generate(Database& db) {
    Transaction tx(db);
    for (int i = 0; i < 150; ++i) {
        const QString book = QStringLiteral("%1-%2").arg(100 + i, 6, 10, QLatin1Char('0')).arg(10 + i % 20);
        const QDate day = QDate(2025, 12, 10).addDays(i % 20);
        QVERIFY(db.exec(s(u"INSERT INTO tsk (tsid, sm, rkrq, zj, cjh) VALUES (?,?,?,0.5,'出借')"), book,
                        QStringLiteral("书%1").arg(i), day));
        QVERIFY(db.exec(s(u"INSERT INTO hyk (hyid, hyxm, hylx, djrq) VALUES (?,?,'初级会员',?)"),
                        QStringLiteral("A%1").arg(i % 150, 3, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                        day));
        QVERIFY(db.exec(s(u"INSERT INTO zjk (hyid, tsid, rzj, jsrq, hsrq, hf, qf, xjs) "
                          u"VALUES (?,?,0.5,?,?,?,'未清','旧')"),
                        QStringLiteral("A%1").arg(i % 3, 3, 10, QLatin1Char('0')), book, day,
                        i % 2 ? day.addDays(1) : QDate(), i % 2 ? s(u"已还") : s(u"未还")));
    }
    QVERIFY(tx.commit());
}

// The room a cell's text needs in the list's font, as the style lays it out:
// a margin each side.
int textRoom(const QTreeWidget* list, const QString& text) {
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

// Every text of these columns fits its column.
void textsShowWhole(const QTreeWidget* list, const QList<int>& columns) {
    for (int c : columns) {
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QString text = list->topLevelItem(r)->text(c);
            QVERIFY2(
                list->columnWidth(c) >= textRoom(list, text),
                qPrintable(QStringLiteral("column %1 (%2 px) cuts \"%3\"").arg(c).arg(list->columnWidth(c)).arg(text)));
        }
    }
}

// Every filled row lies inside the rows' area from top to bottom, none under
// the header or the horizontal scroll bar.
void rowsShowWhole(const QTreeWidget* list) {
    const int height = list->viewport()->height();
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QRect row = list->visualItemRect(list->topLevelItem(r));
        QVERIFY2(row.top() >= 0 && row.bottom() < height,
                 qPrintable(QStringLiteral("row %1 of %2 is cut: the rows' area is %3 px high, the row ends at %4")
                                .arg(r + 1)
                                .arg(list->topLevelItemCount())
                                .arg(height)
                                .arg(row.bottom() + 1)));
    }
}

QStringList column(const QTreeWidget* list, int c) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(c);
    out.sort();
    return out;
}

QStringList booksOf(TestShop& shop, const QString& member) {
    QStringList out;
    Statement st = shop.db().prepare(QStringLiteral("SELECT tsid FROM zjk WHERE hyid=?"));
    st.bindAll(member);
    while (st.next())
        out << st.text(0);
    out.sort();
    return out;
}

// Waits until the list has moved its rows' area for the columns it now has
// (the scroll bar comes or goes from the event loop).
void settle(QTreeWidget* list) {
    const bool needsBar = list->header()->length() > list->contentsRect().width();
    QTRY_COMPARE(list->horizontalScrollBar()->isVisible(), needsBar);
    QTRY_COMPARE(list->viewport()->geometry().top(), list->header()->geometry().bottom() + 1);
}

QStringList labels(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0).trimmed();
    return out;
}

// The list's first fields from position `first` on, read plainly in the list's order.
QStringList plainLabels(Database& db, int kind, int first, int count) {
    const QString order[] = {{},
                             QStringLiteral("SELECT id FROM tsk ORDER BY tsid"),
                             QStringLiteral("SELECT id FROM hyk ORDER BY id"),
                             QStringLiteral("SELECT zjk.hyid FROM zjk, tsk, hyk WHERE hyk.hyid=zjk.hyid AND "
                                            "zjk.tsid=tsk.tsid ORDER BY zjk.id")};
    Statement st = db.prepare(order[kind] + QStringLiteral(" LIMIT ? OFFSET ?"));
    st.bindAll(count, first - 1);
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

// Drags the right edge of a column's header to give it `width`.
void dragColumnEdge(QHeaderView* header, int column, int width) {
    QWidget* grip = header->viewport();
    const int y = header->height() / 2;
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int to = edge + width - header->sectionSize(column);
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(grip, QPoint((edge + to) / 2, y));
    QTest::mouseMove(grip, QPoint(to, y));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(to, y));
}

const MainCommand kCommands[] = {MainCommand::ListBooks, MainCommand::ListBooks, MainCommand::ListMembers,
                                 MainCommand::ListRentals};

} // namespace

class ListViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setScripted(true); }
    void init() { Messages::clear(); }
    void cleanup() {
        // A failed check must not leave a window behind for the next test.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->parentWidget() && (qobject_cast<RentalWindow*>(w) || qobject_cast<ReminderWindow*>(w)))
                delete w;
        }
    }
    void pagesShowWhole_data();
    void pagesShowWhole();
    void widthsSetByHandStay();
    void rentalAndReminderColumns();
};

void ListViewTest::pagesShowWhole_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("client"); // outer width, height below the menu bar; empty: maximised
    QTest::addColumn<QList<int>>("wholeColumns");
    const QList<int> columns[] = {{}, {1, 4}, {8}, {3, 5, 6}};
    const char* names[] = {"", "books", "members", "rentals"};
    for (int kind = 1; kind <= 3; ++kind) {
        QTest::addRow("%s at the design size", names[kind]) << kind << QSize(700, 454) << columns[kind];
        QTest::addRow("%s maximised", names[kind]) << kind << QSize() << columns[kind];
        QTest::addRow("%s at 1920 x 1080", names[kind]) << kind << QSize(1920, 1080) << columns[kind];
    }
}

void ListViewTest::pagesShowWhole() {
    QFETCH(int, kind);
    QFETCH(QSize, client);
    QFETCH(QList<int>, wholeColumns);
    ShellHarness h;
    generate(h.shop.db());
    auto main = h.makeMain();
    wireWindows(*main);
    if (client.isEmpty()) {
        main->showMaximized();
        QTRY_VERIFY(main->isMaximized());
    } else {
        main->show();
        const int frameMargin = main->frameGeometry().width() - main->width();
        main->resize(client.width() - frameMargin, client.height() + main->menuBar()->sizeHint().height());
    }
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    main->runCommand(kCommands[kind]);
    QTreeWidget* list = main->mainList();
    settle(list);

    // As many rows as show whole, every one of them whole.
    const int fit = list->viewport()->height() / 18;
    QVERIFY(fit > 0);
    QTRY_COMPARE(list->topLevelItemCount(), fit);
    rowsShowWhole(list);
    textsShowWhole(list, wholeColumns);
    QCOMPARE(labels(list), plainLabels(h.shop.db(), kind, 1, fit));

    // A page down on the scroll bar: the next page starts right after the last row shown.
    QScrollBar* pager = main->pager();
    QVERIFY(pager->isVisible());
    pager->setFocus();
    QTest::keyClick(pager, Qt::Key_PageDown);
    QCOMPARE(pager->value(), 1 + fit);
    settle(list);
    QCOMPARE(labels(list), plainLabels(h.shop.db(), kind, 1 + fit, fit));
    rowsShowWhole(list);
    textsShowWhole(list, wholeColumns);
}

void ListViewTest::widthsSetByHandStay() {
    ShellHarness h;
    generate(h.shop.db());
    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    main->runCommand(MainCommand::ListRentals);
    QTreeWidget* list = main->mainList();
    QHeaderView* header = list->header();
    const int bookNumberFits = list->columnWidth(3);

    // The clerk widens 姓名 and narrows 图书编号 below its texts, on purpose.
    dragColumnEdge(header, 1, list->columnWidth(1) + 40);
    const int name = list->columnWidth(1);
    QVERIFY(name > 100);
    dragColumnEdge(header, 3, 50);
    QCOMPARE(list->columnWidth(3), 50);

    // Paging, another list and this one again: the widths stay.
    main->pager()->setValue(30);
    QCOMPARE(list->columnWidth(3), 50);
    main->runCommand(MainCommand::ListBooks);
    QCOMPARE(list->headerItem()->text(3), s(u"拼音"));
    QCOMPARE(list->columnWidth(3), 70); // as the books' layout has it
    textsShowWhole(list, {1, 4});
    main->runCommand(MainCommand::ListRentals);
    QCOMPARE(list->columnWidth(1), name);
    QCOMPARE(list->columnWidth(3), 50);
    QVERIFY(bookNumberFits > 50);
    // The rows still show whole with the new widths.
    settle(list);
    QCOMPARE(list->topLevelItemCount(), list->viewport()->height() / 18);
    rowsShowWhole(list);
}

// The rental window's book numbers and dates, and the reminder's dates.
void ListViewTest::rentalAndReminderColumns() {
    ShellHarness h;
    generate(h.shop.db());
    QPointer<RentalWindow> rental =
        RentalWindow::open(h.shop.ctx(), nullptr, RentalWindow::Mode::Settle, QStringLiteral("A001"));
    QVERIFY(QTest::qWaitForWindowExposed(rental));
    auto* list = WindowDriving::child<QTreeWidget>(rental, "超级列表框1");
    QCOMPARE(column(list, 1), booksOf(h.shop, QStringLiteral("A001")));
    QVERIFY(column(list, 1).contains(QStringLiteral("000101-11")));
    textsShowWhole(list, {1, 3});

    // Narrowed by hand, the book number stays narrow when the member is loaded again.
    dragColumnEdge(list->header(), 1, 40);
    QCOMPARE(list->columnWidth(1), 40);
    auto* member = WindowDriving::child<QLineEdit>(rental, "会员编号");
    WindowDriving::replaceText(member, QStringLiteral("A002"));
    QTest::keyClick(member, Qt::Key_Tab);
    QTRY_COMPARE(column(list, 1), booksOf(h.shop, QStringLiteral("A002")));
    QCOMPARE(list->columnWidth(1), 40);
    textsShowWhole(list, {3});
    rental->close();

    // Lent three months before today (2026-03-15): all of them overdue.
    QPointer<ReminderWindow> reminder = ReminderWindow::open(h.shop.ctx(), {}, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(reminder));
    auto* overdue = WindowDriving::child<QTreeWidget>(reminder, "超级列表框1");
    QCOMPARE(overdue->topLevelItemCount(), 75);
    textsShowWhole(overdue, {4});
    reminder->close();
}

QTEST_MAIN(ListViewTest)
#include "tst_listview_ui.moc"
