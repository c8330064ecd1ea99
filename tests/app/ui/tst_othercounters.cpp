// Several counters on one shop kept on a server: what another counter does
// shows at this one without anybody touching it, in the main list's page,
// the side panel's counters and an open rental window, where nothing the
// clerk is in the middle of is lost.
#include "OutcomeChecks.h"
#include "ShellHarness.h"
#include "ShopBuilder.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "app/ui/WindowWiring.h"
#include "common/ui/Messages.h"
#include "members/MemberAccounts.h"
#include "rental/RentalDesk.h"
#include "rental/ui/RentalWindow.h"
#include "reports/ui/MainListController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace {

// Generous: each wait ends as soon as the window shows it.
constexpr int kShownWithinMs = 10000;

// Another program on the same shop, with its own connection.
std::unique_ptr<AppContext> otherCounter(TestShop& shop) {
    auto other = std::make_unique<AppContext>(shop.folder(), std::make_unique<FixedClock>(shop.clock().now()),
                                              std::make_unique<RecordingSystemClock>());
    other->setOperatorName(OperatorNames::Employee);
    const Outcome<> opened = other->openDatabase();
    if (!opened)
        qWarning("the other counter did not open: %s", qPrintable(opened.diagnostic()));
    return opened ? std::move(other) : nullptr;
}

QWidget* visibleWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return w;
    }
    return nullptr;
}

// The rental ids of the rows the rental window shows, in order.
QList<qint64> shownRentals(const RentalWindow* rental) {
    QList<qint64> ids;
    for (const RentalRow& row : rental->rentals())
        ids.append(row.id);
    return ids;
}

} // namespace

class OtherCountersTest : public WindowTest {
    Q_OBJECT

private slots:
    void anotherCountersRentalShowsHere_data();
    void anotherCountersRentalShowsHere();
};

void OtherCountersTest::anotherCountersRentalShowsHere_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("typing a book number") << u"图书编号框"_qs;
    // A box the member's fields fill: what the clerk types stays all the same.
    QTest::newRow("typing into the member's phone") << u"联系号码框"_qs;
}

void OtherCountersTest::anotherCountersRentalShowsHere() {
    QFETCH(QString, box);
    ShellHarness h;
    if (!h.shop.onServer())
        QSKIP("the counters share a shop on a server only");
    Database& db = h.shop.db();
    QVERIFY_OUTCOME(ShopBuilder::add(db, ShopBuilder::Member{.number = u"M1"_qs, .balance = 50}));
    for (const QString& book : {u"B1"_qs, u"B2"_qs, u"B3"_qs})
        QVERIFY_OUTCOME(ShopBuilder::add(db, ShopBuilder::Book{.number = book}));
    const qint64 first = ShopBuilder::addRental(h.shop, u"M1"_qs, u"B1"_qs, QDate(2026, 3, 1), 0.5);
    const qint64 second = ShopBuilder::addRental(h.shop, u"M1"_qs, u"B2"_qs, QDate(2026, 3, 5), 0.5);

    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    main->runCommand(MainCommand::ListRentals);
    QTreeWidget* list = main->mainList();
    auto* outCounter = main->findChild<QLabel*>(u"标签2"_qs); // 未还图书
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(outCounter->text(), u"2"_qs);

    // The clerk has the member's rentals open, is typing into a box, the
    // cursor in the middle of the text, and has ticked the second rental.
    emit main->lists()->openRentals(u"M1"_qs);
    auto* rental = qobject_cast<RentalWindow*>(visibleWindow(u"图书租借管理窗口"_qs));
    QVERIFY(rental);
    QVERIFY(QTest::qWaitForWindowActive(rental));
    QCOMPARE(shownRentals(rental), (QList<qint64>{first, second}));
    auto* entry = rental->findChild<QLineEdit*>(box);
    QVERIFY(entry);
    WindowDriving::replaceText(entry, u"B9-1"_qs);
    entry->setCursorPosition(2);
    auto* rows = WindowDriving::child<QTreeWidget>(rental, "超级列表框1");
    rows->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QCOMPARE(rental->ticked(), QSet<qint64>{second});
    QCOMPARE(QApplication::focusWidget(), entry);

    // Another counter rents the third book to the same member and tops up his account.
    std::unique_ptr<AppContext> other = otherCounter(h.shop);
    QVERIFY(other);
    const Outcome<qint64> third = RentalDesk(*other).rent({u"M1"_qs, u"B3"_qs, QDate(2026, 1, 1), u"0.50"_qs, u"0"_qs});
    QVERIFY_OUTCOME(third);
    QVERIFY_OUTCOME(MemberAccounts(*other).book(AccountDirection::TopUp, u"M1"_qs, u"30"_qs));

    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 3, kShownWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(outCounter->text(), u"3"_qs, kShownWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(shownRentals(rental), (QList<qint64>{first, second, *third}), kShownWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(WindowDriving::child<QLineEdit>(rental, "帐户金额框")->text(), u"80"_qs, kShownWithinMs);
    QCOMPARE(rows->topLevelItemCount(), 3);
    QCOMPARE(rental->ticked(), QSet<qint64>{second});
    QCOMPARE(rows->topLevelItem(1)->checkState(0), Qt::Checked);
    QCOMPARE(entry->text(), u"B9-1"_qs);
    QCOMPARE(entry->cursorPosition(), 2);
    QCOMPARE(QApplication::focusWidget(), entry);
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
    rental->close();
}

QTEST_MAIN(OtherCountersTest)
#include "tst_othercounters.moc"
