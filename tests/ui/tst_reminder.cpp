// The reminder window driven as a clerk would: texts, double-click, Enter and Escape.
#include "TestShop.h"
#include "WindowDriving.h"

#include "common/ConfigKeys.h"
#include "reports/ui/ReminderWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

using WindowDriving::child;

namespace {

// Adds member 0007 and book 9-1 once, then count unreturned rentals of that book to that member,
// each with a deposit of 10, lent 20, 21, 22… days before 2026-03-15; for count 2 the lending
// dates are 2026-02-23 and 2026-02-22. The member and book rows are inserted on every call, so
// call it at most once per shop.
void stockOverdue(TestShop& shop, int count) {
    QVERIFY(shop.db().exec(u"INSERT INTO hyk (hyid, hyxm) VALUES ('0007', '王五')"_qs));
    QVERIFY(shop.db().exec(u"INSERT INTO tsk (tsid, sm) VALUES ('9-1', '西游记')"_qs));
    for (int i = 0; i < count; ++i)
        QVERIFY(shop.db().exec(u"INSERT INTO zjk (hyid, tsid, jsrq, hf, bsyj) VALUES ('0007', '9-1', ?, '未还', 10)"_qs,
                               QDate(2026, 3, 15).addDays(-20 - i)));
}

// Collects the text of each QLabel under the status bar named 状态条1, in the order findChildren
// returns them; the checks below expect the date first and the count second.
QStringList statusTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* l : child<QStatusBar>(w, "状态条1")->findChildren<QLabel*>())
        texts.append(l->text());
    return texts;
}

} // namespace

class ReminderWindowTest : public QObject {
    Q_OBJECT
private slots:
    void textsRepeatTheDaysAsWritten();
    void rowsAndColumns();
    void doubleClickAsksForTheMembersRentals();
    void enterConfirmsEscapeCloses();
    void soundOnOpen();
    void notOpenedAtLoginWhenNothingIsOverdue();
};

void ReminderWindowTest::textsRepeatTheDaysAsWritten() {
    TestShop shop;
    // The setting is stored as "07" with its leading zero, and both the label and the status text
    // below must repeat it exactly as written rather than as the number 7.
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, u"07"_qs));
    stockOverdue(shop, 2);
    ReminderWindow* w = ReminderWindow::open(shop.ctx(), {}, nullptr);
    QCOMPARE(w->objectName(), u"提醒器"_qs);
    QCOMPARE(w->windowTitle(), u"提醒器！"_qs);
    QCOMPARE(child<QLabel>(w, "标签1")->text(), u"出借时间超过07天的图书"_qs);
    // With two overdue rentals stocked above, the status count reads 2, and the date shown is the
    // same 2026-03-15 that stockOverdue counts back from.
    QCOMPARE(statusTexts(w),
             (QStringList{u"2026年3月15日"_qs, u"总共有 2 本超过 07 天没还的图书！双击可看到相应信息！！"_qs}));
    w->close();
}

void ReminderWindowTest::rowsAndColumns() {
    TestShop shop;
    stockOverdue(shop, 1);
    // Built directly rather than through open, so the window lives on the stack and is checked
    // without being shown.
    ReminderWindow w(shop.ctx(), {});
    QCOMPARE(w.size(), QSize(522, 355));
    auto* list = child<QTreeWidget>(&w, "超级列表框1");
    QCOMPARE(list->columnCount(), 6);
    QCOMPARE(list->headerItem()->text(3), u"图   书   名   称"_qs);
    QCOMPARE(list->columnWidth(3), 200);
    QCOMPARE(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    // The first column holds only padding spaces plus the icon checked at the end of this test.
    QVERIFY(row->text(0).startsWith(u"  "_qs));
    QCOMPARE(row->text(1), u"0007"_qs);
    QCOMPARE(row->text(2), u"王五"_qs);
    QCOMPARE(row->text(3), u"西游记"_qs);
    // 2026-03-15 minus 20 days gives 2026-02-23, the lending date of the single stocked rental.
    QCOMPARE(row->text(4), u"2026年2月23日"_qs);
    QCOMPARE(row->text(5), u"10"_qs);
    QVERIFY(!row->icon(0).isNull());
}

void ReminderWindowTest::doubleClickAsksForTheMembersRentals() {
    TestShop shop;
    stockOverdue(shop, 1);
    ReminderWindow w(shop.ctx(), {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy settle(&w, &ReminderWindow::settleRequested);
    auto* list = child<QTreeWidget>(&w, "超级列表框1");
    const QRect rect = list->visualItemRect(list->topLevelItem(0));
    // A single click first selects the row, as a clerk's first press would, before the double
    // click that must emit settleRequested once with the member number.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(settle.size(), 1);
    QCOMPARE(settle.first().first().toString(), u"0007"_qs);
    QVERIFY(w.isVisible()); // the reminder stays behind the rental window
}

void ReminderWindowTest::enterConfirmsEscapeCloses() {
    TestShop shop;
    stockOverdue(shop, 1);
    {
        // A QPointer is used because a window returned by open removes itself after it closes; the
        // pointer turns null then, which QTRY_VERIFY waits for.
        QPointer<ReminderWindow> w = ReminderWindow::open(shop.ctx(), {}, nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QSignalSpy finished(w.data(), &QDialog::finished);
        QTest::keyClick(w, Qt::Key_Return); // the default button is 确 定
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QTRY_VERIFY(!w);
    }
    QPointer<ReminderWindow> w = ReminderWindow::open(shop.ctx(), {}, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QSignalSpy finished(w.data(), &QDialog::finished);
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(finished.size(), 1); // the opener shows the main window either way
    QTRY_VERIFY(!w);
}

void ReminderWindowTest::soundOnOpen() {
    TestShop shop;
    int played = 0;
    // No rentals are stocked here, so the sound callback must run exactly once during construction
    // even when nothing is overdue.
    ReminderWindow w(shop.ctx(), [&] { ++played; });
    QCOMPARE(played, 1);
}

void ReminderWindowTest::notOpenedAtLoginWhenNothingIsOverdue() {
    TestShop shop;
    // On an empty shop no window is made and null comes back; once a single overdue rental exists,
    // a modal window is returned.
    QVERIFY(!ReminderWindow::openIfOverdue(shop.ctx(), {}, nullptr));
    stockOverdue(shop, 1);
    ReminderWindow* w = ReminderWindow::openIfOverdue(shop.ctx(), {}, nullptr);
    QVERIFY(w);
    QVERIFY(w->isModal());
    w->close();
}

QTEST_MAIN(ReminderWindowTest)
#include "tst_reminder.moc"
