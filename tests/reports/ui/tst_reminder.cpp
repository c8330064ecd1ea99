// The reminder window driven as a clerk would: texts, double-click, Enter and
// Escape; marking rows as reminded and exporting the list.
#include "TestShop.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "common/ConfigKeys.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/ui/ReminderWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

using WindowDriving::child;

namespace {

// Drives the reminder window against a TestShop database as a clerk would, checking its texts,
// layout, mouse and key handling, the marks it saves and the CSV it exports. Rows are seeded
// through stockOverdue, and the small helpers read back the status bar labels, a row's mark and an
// exported file parsed by Python's csv module. Tests that call shop() and opened() use what the
// WindowTest base provides. The others build their own TestShop and open or construct the window
// themselves.
void stockOverdue(TestShop& shop, int count) {
    QVERIFY(shop.db().exec(u"INSERT INTO hyk (hyid, hyxm, lxhm) VALUES ('0007', '王五', '13700000007')"_qs));
    QVERIFY(shop.db().exec(u"INSERT INTO tsk (tsid, sm) VALUES ('9-1', '西游记')"_qs));
    // Every row is lent a day further back than the last, starting 20 days before the reference
    // day, so count 3 gives rows 20, 21 and 22 days out.
    for (int i = 0; i < count; ++i)
        QVERIFY(shop.db().exec(u"INSERT INTO zjk (hyid, tsid, jsrq, hf, bsyj) VALUES ('0007', '9-1', ?, '未还', 10)"_qs,
                               QDate(2026, 3, 15).addDays(-20 - i)));
}

// Collects the text of every QLabel found under the status bar, in the order findChildren returns
// them; the test expects the day label before the count message.
QStringList statusTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* l : child<QStatusBar>(w, "状态条1")->findChildren<QLabel*>())
        texts.append(l->text());
    return texts;
}

// Column 8 is the 已提醒 column: the mark text, or empty when the row has not been marked.
QString markOf(QWidget* w, int row) {
    return child<QTreeWidget>(w, "超级列表框1")->topLevelItem(row)->text(8);
}

// Reads a CSV file with Python's csv module, a reader we did not write: the
// rows as lists of fields, the byte-order mark dropped.
QList<QStringList> readCsv(const QString& path) {
    // The script comes in through -c with the CSV path as sys.argv[1]; utf-8-sig strips a leading
    // BOM and newline='' lets csv handle quoted line breaks and CRLF itself.
    QProcess python;
    python.start(u"python3"_qs, {u"-c"_qs,
                                 u"import csv, json, sys\n"
                                 u"with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                 u"    json.dump(list(csv.reader(f)), sys.stdout)\n"_qs,
                                 path});
    // No limit of its own: however slow the machine, the test program's time limit bounds it.
    if (!python.waitForFinished(-1) || python.exitCode() != 0)
        return {};
    // An empty list from the failure path above can never equal an expected list, because the
    // expected one always starts with its header row.
    QList<QStringList> rows;
    // json.dump writes the rows as an array of arrays of strings; output that does not parse as
    // JSON gives an empty array and so no rows.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields.append(field.toString());
        rows.append(fields);
    }
    return rows;
}

} // namespace

// The name passed to WindowTest is the same one that every mark shows after the day.
class ReminderWindowTest : public WindowTest {
    Q_OBJECT
public:
    ReminderWindowTest() : WindowTest(u"书店员工"_qs) {}

private slots:
    void textsRepeatTheDaysAsWritten();
    void rowsAndColumns();
    void doubleClickAsksForTheMembersRentals();
    void enterConfirmsEscapeCloses();
    void soundOnOpen();
    void notOpenedAtLoginWhenNothingIsOverdue();
    void marksChosenRowsAndKeepsThem_data();
    void marksChosenRowsAndKeepsThem();
    void keyboardMarksWithSpaceAndEnterStillConfirms();
    void exportWritesTheListAsShown();
    void exportCancelledWritesNothing();
};

// The days are stored as 07 and must appear as 07 in both the heading and the status message, not
// reformatted to 7.
void ReminderWindowTest::textsRepeatTheDaysAsWritten() {
    TestShop shop;
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, u"07"_qs));
    stockOverdue(shop, 2);
    // Opened with an empty sound callback and no parent; the window is closed explicitly at the
    // end.
    ReminderWindow* w = ReminderWindow::open(shop.ctx(), {}, nullptr);
    QCOMPARE(w->objectName(), u"提醒器"_qs);
    QCOMPARE(w->windowTitle(), u"提醒器！"_qs);
    QCOMPARE(child<QLabel>(w, "标签1")->text(), u"出借时间超过07天的图书"_qs);
    QCOMPARE(statusTexts(w),
             (QStringList{u"2026年3月15日"_qs, u"总共有 2 本超过 07 天没还的图书！双击可看到相应信息！！"_qs}));
    w->close();
}

// Built on the stack rather than through open(), and never shown; only its size, columns and row
// texts are read.
void ReminderWindowTest::rowsAndColumns() {
    TestShop shop;
    stockOverdue(shop, 1);
    ReminderWindow w(shop.ctx(), {});
    QCOMPARE(w.size(), QSize(522, 355));
    auto* list = child<QTreeWidget>(&w, "超级列表框1");
    // The rental's six columns first, as designed; phone, days and mark after them.
    QCOMPARE(list->columnCount(), 9);
    QCOMPARE(list->headerItem()->text(3), u"图   书   名   称"_qs);
    QCOMPARE(list->columnWidth(3), 200);
    QCOMPARE(list->headerItem()->text(6), u"联系号码"_qs);
    QCOMPARE(list->headerItem()->text(7), u"超期天数"_qs);
    QCOMPARE(list->headerItem()->text(8), u"已提醒"_qs);
    QCOMPARE(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    // Of column 0 only the two leading spaces and, below, its icon are checked, not the number
    // itself.
    QVERIFY(row->text(0).startsWith(u"  "_qs));
    QCOMPARE(row->text(1), u"0007"_qs);
    QCOMPARE(row->text(2), u"王五"_qs);
    QCOMPARE(row->text(3), u"西游记"_qs);
    QCOMPARE(row->text(4), u"2026年2月23日"_qs);
    // Column 5 is the 10 stored in bsyj for the seeded row.
    QCOMPARE(row->text(5), u"10"_qs);
    QVERIFY(!row->icon(0).isNull());
    QCOMPARE(row->text(6), u"13700000007"_qs);
    QCOMPARE(row->text(7), u"5"_qs); // 20 days out, 15 allowed
    QCOMPARE(row->text(8), QString());
}

// A click first makes the row current, as a clerk's first press would, before the double click on
// the same point.
void ReminderWindowTest::doubleClickAsksForTheMembersRentals() {
    TestShop shop;
    stockOverdue(shop, 1);
    ReminderWindow w(shop.ctx(), {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy settle(&w, &ReminderWindow::settleRequested);
    auto* list = child<QTreeWidget>(&w, "超级列表框1");
    const QRect rect = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // Exactly one settleRequested, carrying the member id shown in column 1.
    QCOMPARE(settle.size(), 1);
    QCOMPARE(settle.first().first().toString(), u"0007"_qs);
    QVERIFY(w.isVisible()); // the reminder stays behind the rental window
}

// Both keys must finish the dialog exactly once and end with it deleted; the inner scope retires
// the first window's spy and pointer before the second window opens.
void ReminderWindowTest::enterConfirmsEscapeCloses() {
    TestShop shop;
    stockOverdue(shop, 1);
    {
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

// No rows are seeded: the callback runs once from the constructor itself, even with nothing
// overdue and the window never shown.
void ReminderWindowTest::soundOnOpen() {
    TestShop shop;
    int played = 0;
    ReminderWindow w(shop.ctx(), [&] { ++played; });
    QCOMPARE(played, 1);
}

// openIfOverdue returns null while no row qualifies, and a modal window once one does.
void ReminderWindowTest::notOpenedAtLoginWhenNothingIsOverdue() {
    TestShop shop;
    QVERIFY(!ReminderWindow::openIfOverdue(shop.ctx(), {}, nullptr));
    stockOverdue(shop, 1);
    ReminderWindow* w = ReminderWindow::openIfOverdue(shop.ctx(), {}, nullptr);
    QVERIFY(w);
    QVERIFY(w->isModal());
    w->close();
}

void ReminderWindowTest::marksChosenRowsAndKeepsThem_data() {
    QTest::addColumn<QList<int>>("selected"); // rows ctrl-clicked; none: only the current row
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("marked");
    // A current of -1 means no current row is set.
    QTest::newRow("two rows selected") << QList<int>{0, 2} << -1 << QList<int>{0, 2};
    QTest::newRow("one row selected") << QList<int>{1} << -1 << QList<int>{1};
    QTest::newRow("no selection: the current row") << QList<int>{} << 2 << QList<int>{2};
    // Nothing selected and nothing current: the button marks nothing and still shows no message.
    QTest::newRow("no current row") << QList<int>{} << -1 << QList<int>{};
}

// Ctrl-clicks add each row without dropping earlier ones; with no clicks the selection is cleared
// and the current item set with NoUpdate, so that row becomes current without being selected.
void ReminderWindowTest::marksChosenRowsAndKeepsThem() {
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QList<int>, marked);
    stockOverdue(shop(), 3);
    auto* w = opened(ReminderWindow::open(shop().ctx(), {}, nullptr));
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    for (const int r : selected)
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->topLevelItem(r)).center());
    if (selected.isEmpty()) {
        list->clearSelection();
        list->setCurrentItem(current >= 0 ? list->topLevelItem(current) : nullptr, 0, QItemSelectionModel::NoUpdate);
    }
    // Guards the setup: the selection must hold exactly the clicked rows, so the marks below
    // follow the button's rule and not a stray selection.
    QCOMPARE(list->selectedItems().size(), selected.size());
    // Selected rows are marked; only when none are selected is the current row marked instead.
    WindowDriving::click(w, "btnMarkReminded");
    for (int r = 0; r < 3; ++r)
        QCOMPARE(markOf(w, r), marked.contains(r) ? u"2026年3月15日 书店员工"_qs : QString());
    // One reminder_mark row per marked list row.
    QCOMPARE(shop().count(u"reminder_mark"_qs), marked.size());
    // Marking, even of nothing, shows no message box.
    QVERIFY(Messages::shown().isEmpty());
    w->close();

    // A later opening shows the same marks from the database.
    auto* again = opened(ReminderWindow::open(shop().ctx(), {}, nullptr));
    for (int r = 0; r < 3; ++r)
        QCOMPARE(markOf(again, r), marked.contains(r) ? u"2026年3月15日 书店员工"_qs : QString());
}

// Home makes the first row current and selected; Tab then moves focus to the marking button, where
// Space presses it.
void ReminderWindowTest::keyboardMarksWithSpaceAndEnterStillConfirms() {
    stockOverdue(shop(), 2);
    QPointer<ReminderWindow> w = ReminderWindow::open(shop().ctx(), {}, nullptr);
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home); // the first row becomes current and selected
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "btnMarkReminded"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(markOf(w, 0), u"2026年3月15日 书店员工"_qs);
    QCOMPARE(markOf(w, 1), QString());
    // Enter on the marking button is still 确 定.
    QSignalSpy finished(w.data(), &QDialog::finished);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    // Still one mark: the Return above did not press the marking button again.
    QCOMPARE(shop().count(u"reminder_mark"_qs), 1);
    QTRY_VERIFY(!w);
}

// Marks list row 1 only, then exports. The expected file is built from the list's own texts,
// trimmed, under a fixed header, so the CSV must match what is shown cell for cell.
void ReminderWindowTest::exportWritesTheListAsShown() {
    stockOverdue(shop(), 2);
    // A title with a comma and a quote takes the quoting path.
    QVERIFY(shop().db().exec(u"UPDATE tsk SET sm='西游记, \"新版\"' WHERE tsid='9-1'"_qs));
    auto* w = opened(ReminderWindow::open(shop().ctx(), {}, nullptr));
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    list->setCurrentItem(list->topLevelItem(1));
    WindowDriving::click(w, "btnMarkReminded");
    const QString path = shop().path(u"提醒.csv"_qs);
    // The next save dialog answers with this path, and startFolders records where it was opened.
    FileDialogs::queueNames({path});
    WindowDriving::click(w, "btnExportCsv");
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{shop().folder()});

    QList<QStringList> expected{{u"序号"_qs, u"编号"_qs, u"会员姓名"_qs, u"图   书   名   称"_qs, u"借书日期"_qs,
                                 u"押  金"_qs, u"联系号码"_qs, u"超期天数"_qs, u"已提醒"_qs}};
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList row;
        for (int c = 0; c < list->columnCount(); ++c)
            row.append(list->topLevelItem(r)->text(c).trimmed());
        expected.append(row);
    }
    // expected[0] is the header, so expected[2] is list row 1, the marked one.
    QCOMPARE(expected[2][8], u"2026年3月15日 书店员工"_qs);
    // expected[1] is list row 0, whose title holds both a comma and quotes.
    QCOMPARE(expected[1][3], u"西游记, \"新版\""_qs);
    QCOMPARE(readCsv(path), expected);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The UTF-8 byte-order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Three CRLF line ends, one for the header and one for each of the two rows, so the quoted
    // title adds no line break.
    QCOMPARE(bytes.count("\r\n"), 3);
    QCOMPARE(Messages::shownNotices().size(), 1);
    QCOMPARE(Messages::shownNotices().first().text, u"共导出 2 条记录。"_qs);
}

// The dialog answers with an empty name: it is opened once, no message follows and no CSV appears
// in the shop folder.
void ReminderWindowTest::exportCancelledWritesNothing() {
    stockOverdue(shop(), 1);
    auto* w = opened(ReminderWindow::open(shop().ctx(), {}, nullptr));
    FileDialogs::queueNames({QString()});
    // From the list's context menu this time.
    child<QAction>(child<QTreeWidget>(w, "超级列表框1"), "导出列表")->trigger();
    QCOMPARE(FileDialogs::startFolders().size(), 1);
    QVERIFY(Messages::shown().isEmpty());
    QCOMPARE(QDir(shop().folder()).entryList({u"*.csv"_qs}), QStringList());
}

QTEST_MAIN(ReminderWindowTest)
#include "tst_reminder.moc"
