/*
 * Drives the book window through its widgets, found by object name, and checks what reaches the
 * tsk table, the settings and the recorded notices. Each test opens one window with openAdd or
 * openModify, and both keep it in m_window so a test can wait for the window to be destroyed.
 * WindowTest supplies shop(), opened() and the operator name given to the constructor.
 * Messages::shownNotices collects what a step showed, and queueAnswers gives the answers to its
 * questions. Add mode writes one row per copy number in the range and then advances the number;
 * modify mode edits, marks lost or deletes one stored book.
 */
#include "WindowDriving.h"
#include "WindowTest.h"

#include "books/BookNotices.h"
#include "books/ui/BookTypesWindow.h"
#include "books/ui/BookWindow.h"
#include "common/ConfigNotices.h"
#include "common/ui/Messages.h"
#include "store/SchemaCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using WindowDriving::child;
using WindowDriving::click;
using WindowDriving::replaceText;
using WindowDriving::typeText;

namespace {

// Shorthand for the line-edit lookups by object name, which are most of the widget lookups here.
QLineEdit* box(QWidget* w, const char* name) {
    return child<QLineEdit>(w, name);
}

// Lists the tsid of every row in id order, so a test can compare the copy numbers against an
// expected sequence in the order they were inserted.
QStringList bookNumbers(TestShop& shop) {
    QStringList out;
    Statement st = shop.db().prepare(u"select tsid from tsk order by id"_qs);
    while (st.next())
        out.append(st.text(0));
    return out;
}

// Writes a picture of the window only when SHOP_SHOTS_DIR is set; otherwise an ordinary run leaves
// no files behind.
void saveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("SHOP_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // A failed save marks the test failed, but QVERIFY only returns from this helper, so the
    // calling test carries on.
    QVERIFY(w->grab().save(QDir(dir).filePath(name)));
}

} // namespace

class BookWindowTest : public WindowTest {
    Q_OBJECT

public:
    // The operator name given here is the one addWindowAsDesigned expects to find in the status
    // bar as 操作员：书店员工.
    BookWindowTest() : WindowTest(u"书店员工"_qs) {}

private slots:

    void addWindowAsDesigned();
    void inputLimits();
    void pinyinFollowsTheTitle();
    void batchOfThreeCopies();
    void copiesThreeToFive();
    void takenCopyInTheMiddleWritesNothing();
    void failingCopyWritesNothing();
    void emptyPriceOrRentFails_data();
    void emptyPriceOrRentFails();
    void numberOutgrowsItsWidth();
    void requiredFields_data();
    void requiredFields();
    void copyRangeBoxes();
    void reversedRangeRefusedOnAdd();
    void rangeNotCheckedWhenTheWindowLosesFocus_data();
    void rangeNotCheckedWhenTheWindowLosesFocus();
    void clearTickedEmptiesTheTitleFields();
    void clearUntickedKeepsEveryField();
    void numberSavedWhenClosed();
    void numberNotKeptIsReported();
    void textsRoundTrip();
    void typesButtonOpensTypesWindowAndListReloads();
    void activationReloadsTypesKeepingTheChosenOne();

    void modifyWindowAsDesigned();
    void modifyKeepsStoredTypeOnActivation();
    void modifySaves();
    void modifyMarksLost();
    void modifyWithEmptyPriceFails();
    void deleteAskedFirst();
    void deleteRefusedWhileLent();
    void deleteLostBook();
    void openForModifyUnknownBook();

    void typedNumbersReplaceThePrefilledOnes_data();
    void typedNumbersReplaceThePrefilledOnes();
    void tabLeavesTheNote();

private:
    BookWindow* openAdd();
    BookWindow* openModify(const QString& number);
    // Inserts one fixed row (三国志, SGZ, price 25.5, rent 0.8, date 2025-08-01) under the given
    // number, state (cjh) and type (lx); the modify tests compare the window's fields against
    // these values.
    void addOneBook(const QString& number, const QString& state = u"在库"_qs, const QString& type = u"魔幻类"_qs);

    // Held in a QPointer so it turns null once the window is deleted;
    // QTRY_VERIFY(m_window.isNull()) waits on that after the window is closed.
    QPointer<BookWindow> m_window;
};

BookWindow* BookWindowTest::openAdd() {
    m_window = opened(BookWindow::openForAdd(shop().ctx(), nullptr));
    return m_window;
}

BookWindow* BookWindowTest::openModify(const QString& number) {
    m_window = opened(BookWindow::openForModify(shop().ctx(), nullptr, number));
    return m_window;
}

void BookWindowTest::addOneBook(const QString& number, const QString& state, const QString& type) {
    // As in saveShot, a failed insert fails the test but does not stop the caller.
    QVERIFY(shop().db().exec(u"insert into tsk (tsid,sm,smpy,lx,zz,dj,wz,bb,bz,zj,rkrq,cjh) "
                             "values (?,'三国志','SGZ',?,'陈寿',25.5,'A-3','第1版','精装',0.8,'2025-08-01',?)"_qs,
                             number, type, state));
}

void BookWindowTest::addWindowAsDesigned() {
    // The stored next number is written before the window opens, so the number box starts with
    // 000123 instead of empty.
    QVERIFY(shop().ctx().config().write(u"编号"_qs, u"图书编号"_qs, u"000123"_qs));
    BookWindow* w = openAdd();
    QCOMPARE(w->objectName(), u"图书登记窗口"_qs);
    QCOMPARE(w->windowTitle(), u"图书登记窗口"_qs);
    QCOMPARE(w->size(), QSize(376, 339));
    QVERIFY(w->isModal());
    QCOMPARE(box(w, "图书编号框")->text(), u"000123"_qs);
    QCOMPARE(box(w, "变量框1")->text(), u"1"_qs);
    QCOMPARE(box(w, "变量框2")->text(), u"1"_qs);
    QCOMPARE(child<QLabel>(w, "透明标签6")->text(), u"━"_qs);
    QCOMPARE(box(w, "单价框")->text(), u"0.00"_qs);
    QCOMPARE(box(w, "租金框")->text(), u"1.00"_qs);
    // The same date comes back as rkrq = 2026-03-15 in batchOfThreeCopies, so this default is what
    // gets stored when the clerk does not touch it.
    QCOMPARE(child<QDateEdit>(w, "日期框1")->date(), QDate(2026, 3, 15));
    auto* type = child<QComboBox>(w, "组合框1");
    QVERIFY(!type->isEditable());
    QCOMPARE(type->currentText(), u"魔幻类"_qs);
    // The combo holds one entry for each tslx row, and it cannot be edited in add mode.
    QCOMPARE(type->count(), shop().count(u"tslx"_qs));
    QCOMPARE(child<QPushButton>(w, "按钮1")->text(), u"…"_qs);
    QCOMPARE(child<QCheckBox>(w, "清除")->text(), u"清除"_qs);
    QVERIFY(!child<QCheckBox>(w, "清除")->isChecked());
    QCOMPARE(child<QPushButton>(w, "添加")->text(), u"添  加"_qs);
    QVERIFY(!child<QPushButton>(w, "删除")->isVisible());
    QCOMPARE(child<QPushButton>(w, "退出")->text(), u"退  出"_qs);
    const QList<QLabel*> panels = child<QStatusBar>(w, "状态条1")->findChildren<QLabel*>();
    // The operator panel is looked for among all status-bar labels, so its position in the bar
    // does not matter.
    QVERIFY(std::any_of(panels.begin(), panels.end(), [](QLabel* l) { return l->text() == u"操作员：书店员工"_qs; }));
    const std::pair<const char*, const char*> captions[] = {
        {"标签7", "图书编号："},  {"标签9", "书    名："},  {"标签14", "图书版本："},
        {"标签11", "图书单价："}, {"标签12", "图书作者："}, {"标签1", "入库时间："},
        {"标签3", "日 租 金："},  {"标签8", "书架位置："},  {"标签13", "图书类型："}};
    // The captions are narrow literals, so each one is turned into a QString from UTF-8 before the
    // comparison.
    for (const auto& [name, caption] : captions)
        QCOMPARE(child<QLabel>(w, name)->text(), QString::fromUtf8(caption));
    saveShot(w, u"book_add.png"_qs);
}

void BookWindowTest::inputLimits() {
    BookWindow* w = openAdd();
    QLineEdit* number = box(w, "图书编号框");
    number->setFocus();
    // Trace: letters, '-' and the space are dropped and the digits 1234567890123 remain, of which
    // only the first ten fit.
    QTest::keyClicks(number, u"12ab-3 4567890123"_qs);
    QCOMPARE(number->text(), u"1234567890"_qs); // digits only, at most 10
    QLineEdit* first = box(w, "变量框1");
    replaceText(first, u"9x99999999999999999"_qs);
    QCOMPARE(first->text(), u"999999999999999"_qs); // at most 15
    QLineEdit* price = box(w, "单价框");
    // Trace: 'a' is dropped, the first point is kept, the second point is refused and the 4 is
    // kept, which gives 12.34.
    replaceText(price, u"1a2.3.4"_qs);
    QCOMPARE(price->text(), u"12.34"_qs); // decimal numbers only
    const std::pair<const char*, int> lengths[] = {
        {"书名框", 50}, {"图书版本框", 30}, {"作者框", 20}, {"书架位置框", 20}};
    for (const auto& [name, length] : lengths)
        QCOMPARE(box(w, name)->maxLength(), length);
    auto* remarks = child<QPlainTextEdit>(w, "备注框");
    QCOMPARE(remarks->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The remarks hold no more than a restore takes back: a paste is cut there.
    const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\n');
    // Each line is 100 characters (99 x and a line break), and the clipboard gets five lines more
    // than the cap holds.
    QApplication::clipboard()->setText(line.repeated(SchemaCheck::kMaxValueLength / line.size() + 5));
    remarks->setFocus();
    QTest::keyClick(remarks, Qt::Key_V, Qt::ControlModifier);
    // Expected: as many whole lines as fit, then the start of the next one. For example, a cap of
    // 1050 would keep 10 lines and 50 characters.
    QCOMPARE(remarks->toPlainText(), line.repeated(SchemaCheck::kMaxValueLength / line.size()) +
                                         line.left(SchemaCheck::kMaxValueLength % line.size()));
}

void BookWindowTest::pinyinFollowsTheTitle() {
    BookWindow* w = openAdd();
    QLineEdit* title = box(w, "书名框");
    QLineEdit* pinyin = box(w, "书名拼音框");
    title->setFocus();
    typeText(title, u"DOS入门"_qs);
    // DOS stays as typed and each of the two Chinese characters adds one upper-case initial.
    QCOMPARE(pinyin->text(), u"DOSRM"_qs);
    replaceText(title, u"中华人民共和国万岁万万岁"_qs);
    // Twelve characters give twelve initials; the ten-character limit applies only to typing into
    // the pinyin box, as the end of this test shows.
    QCOMPARE(pinyin->text(), u"ZHRMGHGWSWWS"_qs); // not cut to 10
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Delete);
    // Emptying the title also empties the derived pinyin.
    QCOMPARE(pinyin->text(), QString());
    // Typed letters show in upper case, and typing stops at 10.
    pinyin->setFocus();
    QTest::keyClicks(pinyin, u"abcdefghijkl"_qs);
    QCOMPARE(pinyin->text(), u"ABCDEFGHIJ"_qs);
}

void BookWindowTest::batchOfThreeCopies() {
    BookWindow* w = openAdd();
    // The spy is attached before the click so that the single emission for the batch is caught.
    QSignalSpy added(w, &BookWindow::booksAdded);
    replaceText(box(w, "图书编号框"), u"000123"_qs);
    // The first copy box already holds 1, so this sets the range to copies 1 to 3.
    replaceText(box(w, "变量框2"), u"3"_qs);
    replaceText(box(w, "书名框"), u"三国志"_qs);
    replaceText(box(w, "作者框"), u"陈寿"_qs);
    replaceText(box(w, "单价框"), u"25.5"_qs);
    child<QComboBox>(w, "组合框1")->setCurrentText(u"武侠类"_qs);
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BookNotices::added()});
    // Each copy is stored as the base number, a dash and the copy number.
    const QStringList numbers{u"000123-1"_qs, u"000123-2"_qs, u"000123-3"_qs};
    QCOMPARE(bookNumbers(shop()), numbers);
    // Checks every stored field at once: smpy is derived from the title, zj = 1 comes from the
    // rent default 1.00, rkrq from the default date, and cjh is 在库 for a new book.
    QCOMPARE(shop()
                 .scalar(u"select count(*) from tsk where sm='三国志' and smpy='SGZ' and lx='武侠类' and "
                         "zz='陈寿' and dj=25.5 and zj=1 and rkrq='2026-03-15' and cjh='在库'"_qs)
                 .toInt(),
             3);
    // Advancing keeps the six-digit width with its leading zeros: 000123 becomes 000124.
    QCOMPARE(box(w, "图书编号框")->text(), u"000124"_qs);
    QCOMPARE(added.count(), 1);
    // The batch sends one signal, and its first argument lists all three copy numbers in order.
    QCOMPARE(added.first().first().toStringList(), numbers);
    QVERIFY(w->isVisible()); // ready for the next title
}

void BookWindowTest::copiesThreeToFive() {
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"42"_qs);
    replaceText(box(w, "变量框1"), u"3"_qs);
    replaceText(box(w, "变量框2"), u"5"_qs);
    replaceText(box(w, "书名框"), u"书"_qs);
    click(w, "添加");
    // Copies 3 to 5 of a base with no leading zeros; the base is used exactly as typed.
    QCOMPARE(bookNumbers(shop()), (QStringList{u"42-3"_qs, u"42-4"_qs, u"42-5"_qs}));
}

void BookWindowTest::takenCopyInTheMiddleWritesNothing() {
    // The middle copy of the coming range is already taken.
    addOneBook(u"000123-2"_qs);
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"000123"_qs);
    replaceText(box(w, "变量框2"), u"3"_qs);
    replaceText(box(w, "书名框"), u"新书"_qs);
    click(w, "添加");
    // The warning names the taken copy. Copy 000123-1 was not written either, so a range goes in
    // whole or not at all.
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{warning(u"出错信息："_qs, u"图书编号 ［000123-2 ］已经被使用，清换个编号！"_qs)});
    QCOMPARE(bookNumbers(shop()), QStringList{u"000123-2"_qs});
    // Number and title stay as they were, so the clerk can change the number and add again.
    QCOMPARE(box(w, "图书编号框")->text(), u"000123"_qs);
    QCOMPARE(box(w, "书名框")->text(), u"新书"_qs);
}

void BookWindowTest::failingCopyWritesNothing() {
    // The trigger aborts the insert of the second copy only; the count of 0 below shows that the
    // first copy, 8-1, was taken back too.
    QVERIFY(shop().db().execScript(u"CREATE TRIGGER refuse BEFORE INSERT ON tsk WHEN NEW.tsid='8-2' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"8"_qs);
    replaceText(box(w, "变量框2"), u"3"_qs);
    replaceText(box(w, "书名框"), u"书"_qs);
    click(w, "添加");
    // A failed write gives a plain error, which differs from the warning for a number that is
    // already taken.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{plain(u"出错信息："_qs, u"图书添加出错，请重新来过！"_qs)});
    QCOMPARE(shop().count(u"tsk"_qs), 0);
    // The number does not advance after a failed add.
    QCOMPARE(box(w, "图书编号框")->text(), u"8"_qs);
}

void BookWindowTest::emptyPriceOrRentFails_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty price") << u"单价框"_qs << QString();
    QTest::newRow("empty rent") << u"租金框"_qs << QString();
    // A lone point passes the decimal filter as text but is no number, so it fails like an empty
    // box.
    QTest::newRow("price a lone point") << u"单价框"_qs << u"."_qs;
}

void BookWindowTest::emptyPriceOrRentFails() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"000123"_qs);
    replaceText(box(w, "书名框"), u"书"_qs);
    // The box name comes from the data row and is handed to the lookup as a C string.
    replaceText(box(w, control.toUtf8().constData()), text);
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BookNotices::addFailed()});
    QCOMPARE(shop().count(u"tsk"_qs), 0);
    QCOMPARE(box(w, "图书编号框")->text(), u"000123"_qs);
}

void BookWindowTest::numberOutgrowsItsWidth() {
    BookWindow* w = openAdd();
    // 999 + 1 needs four digits; the number keeps its three-digit width and becomes 000.
    replaceText(box(w, "图书编号框"), u"999"_qs);
    replaceText(box(w, "书名框"), u"书"_qs);
    click(w, "添加");
    QCOMPARE(bookNumbers(shop()), QStringList{u"999-1"_qs});
    QCOMPARE(box(w, "图书编号框")->text(), u"000"_qs);
}

void BookWindowTest::requiredFields_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("title");
    // With no stored next number the box opens empty, and it stays empty in this row.
    QTest::newRow("no number (no setting)") << QString() << u"书"_qs;
    QTest::newRow("no title") << u"1"_qs << QString();
}

void BookWindowTest::requiredFields() {
    QFETCH(QString, number);
    QFETCH(QString, title);
    BookWindow* w = openAdd();
    QCOMPARE(box(w, "图书编号框")->text(), QString()); // no default
    replaceText(box(w, "图书编号框"), number);
    replaceText(box(w, "书名框"), title);
    click(w, "添加");
    // Either missing field gives the same notice, and nothing is written.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{info(u"提示信息："_qs, u"图书编号和书名是必填的！！"_qs)});
    QCOMPARE(shop().count(u"tsk"_qs), 0);
}

void BookWindowTest::copyRangeBoxes() {
    BookWindow* w = openAdd();
    QLineEdit* first = box(w, "变量框1");
    QLineEdit* last = box(w, "变量框2");
    QLineEdit* title = box(w, "书名框");
    // Both an empty box and 0 are put back to 1 once the focus moves on to the title.
    for (const QString& text : {QString(), u"0"_qs}) {
        replaceText(first, text);
        title->setFocus();
        QCOMPARE(first->text(), u"1"_qs);
    }
    // First copy 5 and last copy 3 make a reversed range, which is checked when the last box loses
    // focus.
    replaceText(first, u"5"_qs);
    replaceText(last, u"3"_qs);
    title->setFocus();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BookNotices::copyRangeReversed()});
    QCOMPARE(last->text(), u"3"_qs); // nothing corrected
    // The warning does not pull the focus back; it stays on the title the clerk moved to.
    QVERIFY(title->hasFocus());
}

void BookWindowTest::reversedRangeRefusedOnAdd() {
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"1"_qs);
    replaceText(box(w, "书名框"), u"书"_qs);
    QLineEdit* last = box(w, "变量框2");
    // setText gives the box no focus, so no focus-out check runs. An empty last copy with first
    // copy 1 then counts as reversed at Add.
    last->setText(QString()); // never entered: no focus check
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BookNotices::copyRangeReversed()});
    QCOMPARE(shop().count(u"tsk"_qs), 0);
    // When Add refuses the range, the focus goes to the last-copy box.
    QVERIFY(last->hasFocus());
}

void BookWindowTest::rangeNotCheckedWhenTheWindowLosesFocus_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("window closed") << u"close"_qs;
    QTest::newRow("another window activated") << u"other"_qs;
}

// Leaving the box means moving the focus inside the window; a window that
// closes or goes to the background shows no copy-range warning.
void BookWindowTest::rangeNotCheckedWhenTheWindowLosesFocus() {
    QFETCH(QString, how);
    BookWindow* w = openAdd();
    box(w, "变量框1")->setText(u"5"_qs);
    QLineEdit* last = box(w, "变量框2");
    last->setText(u"3"_qs);
    // A tab focus reason makes it look as if the clerk tabbed into the box, so losing the window
    // focus later is a real focus-out.
    last->setFocus(Qt::TabFocusReason);
    QVERIFY(last->hasFocus());
    // Declared before the branch so the other window lives until the check at the end.
    QWidget other;
    if (how == u"close"_qs) {
        w->close();
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    // The focus left the box in both ways, yet no notice was recorded.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{});
}

void BookWindowTest::clearTickedEmptiesTheTitleFields() {
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"5"_qs);
    replaceText(box(w, "变量框2"), u"2"_qs);
    replaceText(box(w, "书名框"), u"书名"_qs);
    replaceText(box(w, "作者框"), u"作者"_qs);
    replaceText(box(w, "图书版本框"), u"版本"_qs);
    replaceText(box(w, "单价框"), u"9.9"_qs);
    replaceText(box(w, "租金框"), u"0.5"_qs);
    replaceText(box(w, "书架位置框"), u"B2"_qs);
    child<QPlainTextEdit>(w, "备注框")->setPlainText(u"备注"_qs);
    // Index 2 picks a type other than the default, so the check below shows the type is kept
    // rather than reset.
    child<QComboBox>(w, "组合框1")->setCurrentIndex(2);
    const QString type = child<QComboBox>(w, "组合框1")->currentText();
    // A real mouse click toggles the box the way a clerk would.
    QTest::mouseClick(child<QCheckBox>(w, "清除"), Qt::LeftButton);
    click(w, "添加");
    // Range 1 to 2 gives two rows.
    QCOMPARE(shop().count(u"tsk"_qs), 2);
    for (const char* name : {"书名框", "书名拼音框", "作者框", "图书版本框"})
        QCOMPARE(box(w, name)->text(), QString());
    QCOMPARE(child<QPlainTextEdit>(w, "备注框")->toPlainText(), QString());
    // The price goes back to its 0.00 default, while rent, shelf, range and type keep what the
    // clerk set.
    QCOMPARE(box(w, "单价框")->text(), u"0.00"_qs);
    QCOMPARE(box(w, "租金框")->text(), u"0.5"_qs);
    QCOMPARE(box(w, "书架位置框")->text(), u"B2"_qs);
    QCOMPARE(box(w, "变量框2")->text(), u"2"_qs);
    QCOMPARE(child<QComboBox>(w, "组合框1")->currentText(), type);
    // The number still advances, from 5 to 6.
    QCOMPARE(box(w, "图书编号框")->text(), u"6"_qs);
}

void BookWindowTest::clearUntickedKeepsEveryField() {
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"5"_qs);
    replaceText(box(w, "书名框"), u"书名"_qs);
    replaceText(box(w, "作者框"), u"作者"_qs);
    replaceText(box(w, "单价框"), u"9.9"_qs);
    click(w, "添加");
    QCOMPARE(box(w, "书名框")->text(), u"书名"_qs);
    // The pinyin is derived from the kept title.
    QCOMPARE(box(w, "书名拼音框")->text(), u"SM"_qs);
    QCOMPARE(box(w, "作者框")->text(), u"作者"_qs);
    QCOMPARE(box(w, "单价框")->text(), u"9.9"_qs);
    // The same title again under the advanced number.
    click(w, "添加");
    // The second Add reuses every kept field under the advanced number, with the range still 1 to
    // 1.
    QCOMPARE(bookNumbers(shop()), (QStringList{u"5-1"_qs, u"6-1"_qs}));
}

void BookWindowTest::numberSavedWhenClosed() {
    BookWindow* w = openAdd();
    // Typed but never used for an Add: closing still stores it as the next number.
    replaceText(box(w, "图书编号框"), u"0077"_qs); // typed, never used
    click(w, "退出");
    // QTRY polls while events are processed, so the window may be destroyed after click() has
    // returned.
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(shop().ctx().config().read(u"编号"_qs, u"图书编号"_qs), u"0077"_qs);

    // Modify mode leaves the setting alone.
    addOneBook(u"9-1"_qs);
    // Closing in modify mode must not overwrite the stored number with this book's number.
    w = openModify(u"9-1"_qs);
    click(w, "退出");
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(shop().ctx().config().read(u"编号"_qs, u"图书编号"_qs), u"0077"_qs);
}

// A settings file that cannot be written is said, not passed over in silence.
void BookWindowTest::numberNotKeptIsReported() {
    // A folder with the settings file's name makes the write on close fail.
    QVERIFY(QDir(shop().folder()).mkdir(u"配置.ini"_qs)); // a folder where the file belongs
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"0077"_qs);
    click(w, "退出");
    QTRY_VERIFY(m_window.isNull());
    // The failure is reported as a notice when the window closes.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ConfigNotices::numberNotKept()});
}

void BookWindowTest::textsRoundTrip() {
    // Quotes, percent, underscore, brackets and dashes must be stored and read back exactly as
    // typed.
    const QString title = u"It's 100%_x'); --"_qs;
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"3"_qs);
    replaceText(box(w, "书名框"), title);
    replaceText(box(w, "作者框"), u"O'Brien%"_qs);
    replaceText(box(w, "书架位置框"), u"_'"_qs);
    child<QPlainTextEdit>(w, "备注框")->setPlainText(u"第一行 '\n第二行 %"_qs);
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BookNotices::added()});
    w->close();
    QTRY_VERIFY(m_window.isNull());
    // Reopening in modify mode reads every field back from tsk.
    w = openModify(u"3-1"_qs);
    QVERIFY(w);
    QCOMPARE(box(w, "书名框")->text(), title);
    // The pinyin upper-cases ASCII letters and keeps the other characters as they are.
    QCOMPARE(box(w, "书名拼音框")->text(), u"IT'S 100%_X'); --"_qs);
    QCOMPARE(box(w, "作者框")->text(), u"O'Brien%"_qs);
    QCOMPARE(box(w, "书架位置框")->text(), u"_'"_qs);
    QCOMPARE(child<QPlainTextEdit>(w, "备注框")->toPlainText(), u"第一行 '\n第二行 %"_qs);
}

void BookWindowTest::typesButtonOpensTypesWindowAndListReloads() {
    BookWindow* w = openAdd();
    auto* type = child<QComboBox>(w, "组合框1");
    type->setCurrentText(u"网游类"_qs);
    click(w, "按钮1");
    // The types window is looked up as a child of the book window, and it must be modal while it
    // is open.
    QPointer<QWidget> types = w->findChild<QWidget*>(u"图书类型管理窗口"_qs);
    QVERIFY(types);
    QVERIFY(types->isVisible());
    QVERIFY(types->isModal());
    // With code 00 the new type is expected at index 0 once the list reloads.
    replaceText(box(types, "编号框"), u"00"_qs);
    replaceText(box(types, "类型框"), u"科幻类"_qs);
    click(types, "添加按钮");
    click(types, "退出按钮");
    // A QPointer again, so the test waits until the types window is destroyed.
    QTRY_VERIFY(types.isNull());
    // Closing the types window hands activation back to the book window, which reloads the list.
    QCOMPARE(type->itemText(0), u"科幻类"_qs);
    QCOMPARE(type->currentText(), u"网游类"_qs); // the chosen type stays
}

// Every message box hands the activation back: the list is read again, and the
// chosen type stays for the next title while it exists.
void BookWindowTest::activationReloadsTypesKeepingTheChosenOne() {
    BookWindow* w = openAdd();
    auto* type = child<QComboBox>(w, "组合框1");
    type->setCurrentText(u"言情类"_qs);
    // The new type is inserted behind the window's back, so only the reload on activation can show
    // it.
    QVERIFY(shop().db().exec(u"insert into tslx (bh, mc) values ('00', '新类型')"_qs));
    // A WindowActivate event is sent directly instead of switching windows, which gives the same
    // reload without waiting for the window system.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    QCOMPARE(type->itemText(0), u"新类型"_qs);
    QCOMPARE(type->currentText(), u"言情类"_qs);

    QVERIFY(shop().db().exec(u"delete from tslx where mc='言情类'"_qs));
    QApplication::sendEvent(w, &activate);
    // Once the chosen type is gone, the selection falls back to the first entry.
    QCOMPARE(type->currentIndex(), 0);
    QCOMPARE(type->currentText(), u"新类型"_qs);
}

void BookWindowTest::modifyWindowAsDesigned() {
    addOneBook(u"000123-1"_qs, u"在库"_qs, u"武侠类"_qs);
    BookWindow* w = openModify(u"000123-1"_qs);
    QVERIFY(w);
    // Modify mode is not modal, unlike add mode.
    QVERIFY(!w->isModal());
    QCOMPARE(w->windowTitle(), u"修改图书信息"_qs);
    QCOMPARE(child<QPushButton>(w, "添加")->text(), u"修 改"_qs);
    // Without the range boxes the buttons are laid out again; these x positions are the expected
    // layout.
    QCOMPARE(child<QPushButton>(w, "添加")->x(), 70);
    QCOMPARE(child<QPushButton>(w, "退出")->x(), 238);
    QVERIFY(child<QPushButton>(w, "删除")->isVisible());
    QCOMPARE(child<QCheckBox>(w, "清除")->text(), u"丢失"_qs);
    // The number identifies the stored row, so it cannot be changed in this mode.
    QVERIFY(!box(w, "图书编号框")->isEnabled());
    for (const char* name : {"变量框1", "变量框2", "透明标签6"})
        QVERIFY(!child<QWidget>(w, name)->isVisible());
    QVERIFY(child<QComboBox>(w, "组合框1")->isEditable());
    QCOMPARE(box(w, "图书编号框")->text(), u"000123-1"_qs);
    QCOMPARE(box(w, "书名框")->text(), u"三国志"_qs);
    QCOMPARE(box(w, "书名拼音框")->text(), u"SGZ"_qs);
    QCOMPARE(child<QComboBox>(w, "组合框1")->currentText(), u"武侠类"_qs);
    QCOMPARE(box(w, "作者框")->text(), u"陈寿"_qs);
    // Prices are shown with two decimals: 25.5 becomes 25.50 and 0.8 becomes 0.80.
    QCOMPARE(box(w, "单价框")->text(), u"25.50"_qs);
    QCOMPARE(box(w, "书架位置框")->text(), u"A-3"_qs);
    QCOMPARE(box(w, "图书版本框")->text(), u"第1版"_qs);
    QCOMPARE(child<QPlainTextEdit>(w, "备注框")->toPlainText(), u"精装"_qs);
    QCOMPARE(box(w, "租金框")->text(), u"0.80"_qs);
    QCOMPARE(child<QDateEdit>(w, "日期框1")->date(), QDate(2025, 8, 1));
    saveShot(w, u"book_modify.png"_qs);
}

// The type list is read again on activation; the type the book carries stays shown.
void BookWindowTest::modifyKeepsStoredTypeOnActivation() {
    // 旧类型 is not in tslx, so the combo must be editable to show it.
    addOneBook(u"1-1"_qs, u"在库"_qs, u"旧类型"_qs);
    BookWindow* w = openModify(u"1-1"_qs);
    auto* type = child<QComboBox>(w, "组合框1");
    QCOMPARE(type->currentText(), u"旧类型"_qs);
    QVERIFY(shop().db().exec(u"insert into tslx (bh, mc) values ('00', '新类型')"_qs));
    // A real switch to another window and back, not a sent event, triggers the reload here.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(type->itemText(0), u"新类型"_qs);
    // The stored type is still shown after the reload, even though it is not in the list.
    QCOMPARE(type->currentText(), u"旧类型"_qs);
    click(w, "添加");
    // Saving without touching the combo keeps the type the book carries.
    QCOMPARE(shop().scalar(u"select lx from tsk where tsid='1-1'"_qs).toString(), u"旧类型"_qs);
}

void BookWindowTest::modifySaves() {
    addOneBook(u"1-1"_qs);
    addOneBook(u"1-2"_qs);
    BookWindow* w = openModify(u"1-1"_qs);
    // The spy is attached before the save that emits bookModified.
    QSignalSpy modified(w, &BookWindow::bookModified);
    replaceText(box(w, "书名框"), u"水浒传"_qs);
    replaceText(box(w, "单价框"), u"30"_qs);
    replaceText(box(w, "租金框"), u"1.5"_qs);
    child<QComboBox>(w, "组合框1")->setCurrentText(u"言情类"_qs);
    child<QDateEdit>(w, "日期框1")->setDate(QDate(2024, 12, 25));
    click(w, "添加");
    // The notice is recorded first, and then the window closes.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{info(u"提示信息"_qs, u"图书信息修改成功！恭喜！恭喜！"_qs)});
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(modified.count(), 1);
    Statement st = shop().db().prepare(u"select sm,smpy,dj,zj,lx,rkrq,cjh from tsk where tsid='1-1'"_qs);
    QVERIFY(st.next());
    QCOMPARE(st.text(0), u"水浒传"_qs);
    QCOMPARE(st.text(1), u"SHC"_qs); // 传 reads chuan first
    QCOMPARE(st.number(2), 30.0);
    QCOMPARE(st.number(3), 1.5);
    QCOMPARE(st.text(4), u"言情类"_qs);
    QCOMPARE(st.text(5), u"2024-12-25"_qs);
    QCOMPARE(st.text(6), u"在库"_qs); // unticked: the state stays
    // Only the opened book changed; 1-2 still holds the inserted title.
    QCOMPARE(shop().scalar(u"select sm from tsk where tsid='1-2'"_qs).toString(), u"三国志"_qs);
}

void BookWindowTest::modifyMarksLost() {
    addOneBook(u"1-1"_qs);
    BookWindow* w = openModify(u"1-1"_qs);
    // In modify mode the same checkbox is labelled 丢失, and ticking it sets the state.
    QTest::mouseClick(child<QCheckBox>(w, "清除"), Qt::LeftButton);
    click(w, "添加");
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(shop().scalar(u"select cjh from tsk where tsid='1-1'"_qs).toString(), u"丢失"_qs);
}

void BookWindowTest::modifyWithEmptyPriceFails() {
    addOneBook(u"1-1"_qs);
    BookWindow* w = openModify(u"1-1"_qs);
    replaceText(box(w, "书名框"), u"不该保存"_qs);
    replaceText(box(w, "单价框"), QString());
    // Lost is ticked too, to show that a failed save changes neither the title nor the state.
    QTest::mouseClick(child<QCheckBox>(w, "清除"), Qt::LeftButton);
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{warning(u"出错信息"_qs, u"图书修改不成功！可能是数据库正在被其它程序占用！"_qs)});
    // The window stays open after a failed save.
    QVERIFY(w->isVisible());
    QCOMPARE(shop().scalar(u"select sm from tsk where tsid='1-1'"_qs).toString(), u"三国志"_qs);
    QCOMPARE(shop().scalar(u"select cjh from tsk where tsid='1-1'"_qs).toString(), u"在库"_qs);
}

void BookWindowTest::deleteAskedFirst() {
    addOneBook(u"1-1"_qs);
    BookWindow* w = openModify(u"1-1"_qs);
    QSignalSpy deleted(w, &BookWindow::bookDeleted);
    // The queued false answers the confirmation question with no.
    Messages::queueAnswers({false});
    click(w, "删除");
    const QList<Messages::Shown> shown = Messages::shown();
    QCOMPARE(shown.size(), 1);
    // The one recorded entry is the question itself, and nothing is deleted after a no.
    QVERIFY(shown.first().wasQuestion);
    QCOMPARE(shown.first().notice, plain(u"提示信息："_qs, u"图书删除后将不可恢复，是否真的要删除"_qs));
    QCOMPARE(shop().count(u"tsk"_qs), 1);
    QVERIFY(w->isVisible());

    // This time the answer is yes: the row goes, the window closes and bookDeleted carries the
    // number.
    Messages::queueAnswers({true});
    click(w, "删除");
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(shop().count(u"tsk"_qs), 0);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().toString(), u"1-1"_qs);
}

void BookWindowTest::deleteRefusedWhileLent() {
    addOneBook(u"1-1"_qs, u"出借"_qs);
    BookWindow* w = openModify(u"1-1"_qs);
    // Yes is queued, but the question comes before the lent check.
    Messages::queueAnswers({true});
    click(w, "删除");
    // Two entries: the question, then the refusal. The book stays and the window stays open.
    QCOMPARE(Messages::shownNotices().size(), 2);
    QCOMPARE(Messages::shownNotices().last(), warning(u"提示信息"_qs, u"此书出借还没还呢，不可以删除！"_qs));
    QCOMPARE(shop().count(u"tsk"_qs), 1);
    QVERIFY(w->isVisible());
}

void BookWindowTest::deleteLostBook() {
    // A lost book can be deleted, unlike a lent one.
    addOneBook(u"1-1"_qs, u"丢失"_qs);
    openModify(u"1-1"_qs);
    Messages::queueAnswers({true});
    // m_window is used here directly instead of the returned pointer.
    click(m_window, "删除");
    QTRY_VERIFY(m_window.isNull());
    QCOMPARE(shop().count(u"tsk"_qs), 0);
}

void BookWindowTest::openForModifyUnknownBook() {
    // An unknown number gives a null window instead of an empty form.
    QVERIFY(!BookWindow::openForModify(shop().ctx(), nullptr, u"nope-1"_qs));
}

void BookWindowTest::typedNumbersReplaceThePrefilledOnes_data() {
    QTest::addColumn<QByteArray>("boxName");
    // Tab from 图书版本框 should land in the price box, and Shift+Tab from 组合框1 in the rent box.
    QTest::addColumn<QByteArray>("reachedBy"); // "click", or the box a Tab (Shift+Tab) starts from
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("stored");
    QTest::newRow("click into the price, type 59.80")
        << QByteArray("单价框") << QByteArray("click") << false << u"59.80"_qs << u"dj"_qs << 59.8;
    QTest::newRow("click into the rent, type 0.5")
        << QByteArray("租金框") << QByteArray("click") << false << u"0.5"_qs << u"zj"_qs << 0.5;
    QTest::newRow("Tab into the price, type 12")
        << QByteArray("单价框") << QByteArray("图书版本框") << false << u"12"_qs << u"dj"_qs << 12.0;
    QTest::newRow("Shift+Tab into the rent, type 2")
        << QByteArray("租金框") << QByteArray("组合框1") << true << u"2"_qs << u"zj"_qs << 2.0;
}

// A clerk goes into a box that holds 0.00 or 1.00 and types the number: the
// number typed is what is stored.
void BookWindowTest::typedNumbersReplaceThePrefilledOnes() {
    QFETCH(QByteArray, boxName);
    QFETCH(QByteArray, reachedBy);
    QFETCH(bool, backwards);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(double, stored);
    BookWindow* w = openAdd();
    replaceText(box(w, "图书编号框"), u"7"_qs);
    replaceText(box(w, "书名框"), u"书名"_qs);
    QLineEdit* target = box(w, boxName.constData());
    // Typing goes straight after reaching the box. If the prefilled 0.00 or 1.00 stayed, the typed
    // digits would not produce the expected stored value.
    if (reachedBy == "click") {
        QTest::mouseClick(target, Qt::LeftButton);
    } else {
        QWidget* from = child(w, reachedBy.constData());
        // The starting widget gets the focus as if reached by Tab, so the next key press moves on
        // in tab order.
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    // Checks the focus first, so a wrong tab order fails here and not later at the stored value.
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClicks(target, typed);
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BookNotices::added()});
    // Only one row exists, so the unfiltered select reads the value that was just added.
    QCOMPARE(shop().scalar(u"select %1 from tsk"_qs.arg(column)).toDouble(), stored);
}

// Tab in the note goes on to the next control; the note gets no tab character.
void BookWindowTest::tabLeavesTheNote() {
    BookWindow* w = openAdd();
    auto* note = child<QPlainTextEdit>(w, "备注框");
    // A QPlainTextEdit takes mouse clicks on its viewport, so the click goes there.
    QTest::mouseClick(note->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), note);
    QTest::keyClicks(note, u"ab"_qs);
    QTest::keyClick(note, Qt::Key_Tab);
    QCOMPARE(note->toPlainText(), u"ab"_qs);
    // The next stop after the note in tab order is the 清除 checkbox.
    QCOMPARE(QApplication::focusWidget(), child(w, "清除"));
}

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(BookWindowTest)
#include "tst_bookwindow.moc"
