/*
 * Drives the book types window through its widgets. It checks the design values, that choosing a
 * row fills the number and name boxes, and that the add, change and delete buttons show the
 * expected Messages notices and leave tslx and tsk as expected. rows reads the list and tableRows
 * reads tslx in the same "label|number|name" shape, ordered by bh then id, so comparing the two
 * shows that the list mirrors the table in that order. Each slot opens the window through open()
 * and picks rows with selectRow, which clicks a row found by its name.
 */
#include "WindowDriving.h"
#include "WindowTest.h"

#include "books/BookNotices.h"
#include "books/ui/BookTypesWindow.h"
#include "common/ui/Messages.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

using WindowDriving::child;
using WindowDriving::click;
using WindowDriving::replaceText;
using WindowDriving::typeText;

namespace {

// Every row of the list as "label|number|name".
QStringList rows(QWidget* w) {
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // Column 0 is compared with tableRows' two spaces plus the id, so the label column is
        // expected to show the id that way.
        out.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
    }
    return out;
}

QStringList tableRows(TestShop& shop) {
    QStringList out;
    // Ordering by bh then id places rows that share a number in the order they were inserted.
    Statement st = shop.db().prepare(u"select id,bh,mc from tslx order by bh, id"_qs);
    while (st.next())
        out.append(u"  "_qs + st.text(0) + u'|' + st.text(1) + u'|' + st.text(2));
    return out;
}

} // namespace

class BookTypesWindowTest : public WindowTest {
    Q_OBJECT

public:
    BookTypesWindowTest() : WindowTest(u"书店老板"_qs) {}

private slots:

    void asDesigned();
    void currentRowFillsTheBoxes();
    void addType();
    void addRefused_data();
    void addRefused();
    void renameAcrossBooks();
    void failingBookUpdateChangesNothing();
    void deleteAnsweredNo();
    void deleteKeepsBooksTheirType();
    void changeAndDeleteNeedACurrentRow();
    void everyRowCarriesTheSameImage();

private:
    QWidget* open();
    void selectRow(const QString& name);

    // A QPointer becomes null if the window is deleted, so it never dangles between slots.
    QPointer<BookTypesWindow> m_window;
};

QWidget* BookTypesWindowTest::open() {
    m_window = opened(BookTypesWindow::open(shop().ctx(), nullptr));
    return m_window;
}

void BookTypesWindowTest::selectRow(const QString& name) {
    auto* list = child<QTreeWidget>(m_window, "超级列表框1");
    // Matches the name exactly in column 2, the type column.
    const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly, 2);
    // On failure QVERIFY returns only from this helper; the slot is still marked failed.
    QVERIFY(!found.isEmpty());
    const QRect r = list->visualItemRect(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    // Proves that the click made the row current, which later steps rely on.
    QCOMPARE(list->currentItem(), found.first());
}

void BookTypesWindowTest::asDesigned() {
    QWidget* w = open();
    QCOMPARE(w->windowTitle(), u"图书类型管理窗口"_qs);
    QCOMPARE(w->size(), QSize(261, 281));
    QVERIFY(w->isModal());
    QCOMPARE(child<QLabel>(w, "标签1")->text(), u"编号："_qs);
    QCOMPARE(child<QLabel>(w, "标签2")->text(), u"类型："_qs);
    QCOMPARE(child<QLineEdit>(w, "编号框")->maxLength(), 5);
    QCOMPARE(child<QLineEdit>(w, "类型框")->maxLength(), 10);
    QLineEdit* number = child<QLineEdit>(w, "编号框");
    number->setFocus();
    // Letters are refused and the length limit of 5 drops the last digit, leaving "12345".
    QTest::keyClicks(number, u"1a2b3456"_qs);
    QCOMPARE(number->text(), u"12345"_qs);
    const std::pair<const char*, const char*> buttons[] = {
        {"添加按钮", "添 加"}, {"修改按钮", "修 改"}, {"删除按钮", "删 除"}, {"退出按钮", "退 出"}};
    for (const auto& [name, caption] : buttons)
        QCOMPARE(child<QPushButton>(w, name)->text(), QString::fromUtf8(caption));
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    QCOMPARE(list->columnCount(), 3);
    QCOMPARE(list->headerItem()->text(0), QString());
    QCOMPARE(list->headerItem()->text(1), u"编号"_qs);
    QCOMPARE(list->headerItem()->text(2), u"图书类型"_qs);
    QCOMPARE(list->header()->sectionSize(0), 25);
    QCOMPARE(list->header()->sectionSize(1), 60);
    QCOMPARE(list->header()->sectionSize(2), 90);
    QCOMPARE(list->header()->sectionResizeMode(1), QHeaderView::Fixed);
    QCOMPARE(rows(w), tableRows(shop()));
    QCOMPARE(rows(w).first().section(u'|', 2), u"魔幻类"_qs);
    const QList<QLabel*> panels = child<QStatusBar>(w, "状态条1")->findChildren<QLabel*>();
    QVERIFY(std::any_of(panels.begin(), panels.end(), [](QLabel* l) { return l->text() == u"操作员：书店老板"_qs; }));

    // A screenshot is saved only when SHOP_SHOTS_DIR is set, with 网游类 selected so that a row shows
    // as chosen.
    const QString dir = qEnvironmentVariable("SHOP_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        selectRow(u"网游类"_qs);
        QVERIFY(w->grab().save(QDir(dir).filePath(u"book_types.png"_qs)));
    }
}

void BookTypesWindowTest::currentRowFillsTheBoxes() {
    QWidget* w = open();
    selectRow(u"军事类"_qs);
    // The seeded type 军事类 has number 04.
    QCOMPARE(child<QLineEdit>(w, "编号框")->text(), u"04"_qs);
    QCOMPARE(child<QLineEdit>(w, "类型框")->text(), u"军事类"_qs);
}

void BookTypesWindowTest::addType() {
    QWidget* w = open();
    const qint64 before = shop().count(u"tslx"_qs);
    replaceText(child<QLineEdit>(w, "编号框"), u"02"_qs); // a number already used is allowed
    replaceText(child<QLineEdit>(w, "类型框"), u"科'幻%_"_qs);
    click(w, "添加按钮");
    // A successful add shows no message at all.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{});
    QCOMPARE(shop().count(u"tslx"_qs), before + 1);
    QCOMPARE(rows(w), tableRows(shop()));
    const QStringList names = [&] {
        QStringList out;
        for (const QString& row : rows(w))
            out.append(row.section(u'|', 2));
        return out;
    }();
    // Listed next to the other type numbered 02.
    QCOMPARE(names.indexOf(u"科'幻%_"_qs), names.indexOf(u"修真类"_qs) + 1);
}

void BookTypesWindowTest::addRefused_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Notice>("notice");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no number") << QString() << u"新类"_qs
                               << info(u"提示信息："_qs, u"请先填好要添加的类型编号，编号为显示顺序，最好不要重复！"_qs)
                               << u"编号框"_qs;
    QTest::newRow("no name") << u"09"_qs << QString() << info(u"提示信息："_qs, u"请先填好要添加的类型名称！"_qs)
                             << u"类型框"_qs;
}

void BookTypesWindowTest::addRefused() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(Notice, notice);
    QFETCH(QString, focus);
    QWidget* w = open();
    const QStringList before = tableRows(shop());
    replaceText(child<QLineEdit>(w, "编号框"), number);
    replaceText(child<QLineEdit>(w, "类型框"), name);
    click(w, "添加按钮");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{notice});
    QCOMPARE(tableRows(shop()), before);
    // child takes a const char*, so the name is converted to UTF-8.
    QVERIFY(child<QLineEdit>(w, focus.toUtf8().constData())->hasFocus());
}

void BookTypesWindowTest::renameAcrossBooks() {
    QVERIFY(shop().db().exec(u"insert into tsk (tsid, sm, lx) values ('1-1','a','魔幻类'),('1-2','b','魔幻类'),"
                             "('2-1','c','武侠类')"_qs));
    QWidget* w = open();
    selectRow(u"魔幻类"_qs);
    replaceText(child<QLineEdit>(w, "类型框"), u"奇幻类"_qs);
    click(w, "修改按钮");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{
                 info(u"提示信息："_qs, u"图书类型修改成功！库里所有原为［魔幻类］的图书都改为［奇幻类］了！"_qs)});
    QCOMPARE(shop().scalar(u"select count(*) from tsk where lx='奇幻类'"_qs).toInt(), 2);
    QCOMPARE(shop().scalar(u"select lx from tsk where tsid='2-1'"_qs).toString(), u"武侠类"_qs);
    // The old name disappears from tslx while both of its books move to the new one.
    QCOMPARE(shop().scalar(u"select count(*) from tslx where mc='魔幻类'"_qs).toInt(), 0);
    QCOMPARE(rows(w), tableRows(shop()));
}

void BookTypesWindowTest::failingBookUpdateChangesNothing() {
    QVERIFY(shop().db().exec(u"insert into tsk (tsid, sm, lx) values ('1-1','a','魔幻类')"_qs));
    // The trigger aborts any update of tsk.lx, so the book update inside change fails.
    QVERIFY(shop().db().execScript(u"CREATE TRIGGER refuse BEFORE UPDATE OF lx ON tsk "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
    QWidget* w = open();
    const QStringList before = tableRows(shop());
    selectRow(u"魔幻类"_qs);
    replaceText(child<QLineEdit>(w, "类型框"), u"奇幻类"_qs);
    click(w, "修改按钮");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{info(u"提示信息："_qs, u"修改图书库时出错！"_qs)});
    // The type table is unchanged too, not only the book row.
    QCOMPARE(tableRows(shop()), before);
    QCOMPARE(shop().scalar(u"select lx from tsk"_qs).toString(), u"魔幻类"_qs);
}

void BookTypesWindowTest::deleteAnsweredNo() {
    QWidget* w = open();
    const QStringList before = tableRows(shop());
    selectRow(u"都市类"_qs);
    Messages::queueAnswers({false});
    click(w, "删除按钮");
    const QList<Messages::Shown> shown = Messages::shown();
    // Answering no gives exactly one message, the warning question, and nothing afterward.
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().wasQuestion);
    QCOMPARE(shown.first().notice,
             warning(u"提示信息："_qs, u"不推荐使用删除功能，尤其是对已经使过的类型！是否确定要删除此类型！"_qs));
    QCOMPARE(tableRows(shop()), before);
    // rows and tableRows share a format, so the list can be compared with the table snapshot
    // directly.
    QCOMPARE(rows(w), before);
}

void BookTypesWindowTest::deleteKeepsBooksTheirType() {
    QVERIFY(shop().db().exec(u"insert into tsk (tsid, sm, lx) values ('1-1','a','都市类')"_qs));
    QWidget* w = open();
    selectRow(u"都市类"_qs);
    Messages::queueAnswers({true});
    click(w, "删除按钮");
    // The last notice is compared because the confirmation question comes first.
    QCOMPARE(Messages::shownNotices().last(), info(u"提示信息："_qs, u"数据已经删除，将不可恢复！"_qs));
    QCOMPARE(shop().scalar(u"select count(*) from tslx where mc='都市类'"_qs).toInt(), 0);
    // The book keeps the deleted type's name.
    QCOMPARE(shop().scalar(u"select lx from tsk"_qs).toString(), u"都市类"_qs);
    QCOMPARE(rows(w), tableRows(shop()));
}

// Without a current row (at opening and after a refill) change and delete cannot act.
void BookTypesWindowTest::changeAndDeleteNeedACurrentRow() {
    QWidget* w = open();
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    // Clearing the current item leaves both buttons disabled.
    list->setCurrentItem(nullptr);
    QVERIFY(!child<QPushButton>(w, "修改按钮")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "删除按钮")->isEnabled());
    const QStringList before = tableRows(shop());
    replaceText(child<QLineEdit>(w, "编号框"), u"01"_qs);
    replaceText(child<QLineEdit>(w, "类型框"), u"奇幻类"_qs);
    // A queued yes would be used if delete asked its question. No notices afterward shows that the
    // disabled buttons did nothing.
    Messages::queueAnswers({true});
    click(w, "修改按钮");
    click(w, "删除按钮");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{});
    QCOMPARE(tableRows(shop()), before);

    selectRow(u"修真类"_qs);
    QVERIFY(child<QPushButton>(w, "修改按钮")->isEnabled());
    click(w, "修改按钮"); // the refill leaves no row current
    // The single notice is the change's success message.
    QCOMPARE(Messages::shownNotices().size(), 1);
    QVERIFY(!list->currentItem());
    QVERIFY(!child<QPushButton>(w, "修改按钮")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "删除按钮")->isEnabled());
}

void BookTypesWindowTest::everyRowCarriesTheSameImage() {
    QWidget* w = open();
    auto* list = child<QTreeWidget>(w, "超级列表框1");
    QVERIFY(list->topLevelItemCount() > 1);
    // Each row's column 0 icon is compared as a 16 by 16 image with the first row's, which must
    // not be empty.
    const QImage first = list->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
    QVERIFY(!first.isNull());
    for (int i = 1; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->icon(0).pixmap(16, 16).toImage(), first);
}

QTEST_MAIN(BookTypesWindowTest)
#include "tst_booktypes.moc"
