// Books by the batch: a long copy range is asked about first, and the book
// list deletes several chosen copies in one command.
#include "ShellHarness.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "app/ui/WindowWiring.h"
#include "books/BookNotices.h"
#include "books/ui/BookWindow.h"
#include "common/ui/Messages.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

// Lets Notice serve as a QTest data column and as a QFETCH target.
Q_DECLARE_METATYPE(Notice)

using WindowDriving::child;

class BookBatchTest : public WindowTest {
    Q_OBJECT

public:
    // Every slot runs as the operator 书店老板.
    BookBatchTest() : WindowTest(u"书店老板"_qs) {}

private slots:
    void longRangeAskedFirst_data();
    void longRangeAskedFirst();
    void chosenCopiesDeletedInOneCommand_data();
    void chosenCopiesDeletedInOneCommand();
};

void BookBatchTest::longRangeAskedFirst_data() {
    QTest::addColumn<QString>("last");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("stored");
    // 100 copies is the largest range stored without a question. At 101 the answer decides: yes
    // stores all 101, no stores none.
    QTest::newRow("100 copies: no question") << "100" << QList<bool>{} << false << 100;
    QTest::newRow("101 copies, yes") << "101" << QList<bool>{true} << true << 101;
    QTest::newRow("101 copies, no") << "101" << QList<bool>{false} << true << 0;
}

void BookBatchTest::longRangeAskedFirst() {
    QFETCH(QString, last);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, asked);
    QFETCH(int, stored);
    BookWindow* w = opened(BookWindow::openForAdd(shop().ctx(), nullptr));
    child<QLineEdit>(w, "图书编号框")->setText(u"000123"_qs);
    child<QLineEdit>(w, "书名框")->setText(u"三国志"_qs);
    // 变量框2 holds the last copy number of the range, and 图书编号框 holds the first.
    WindowDriving::replaceText(child<QLineEdit>(w, "变量框2"), last);
    // Answers are queued before the click so that the question is answered without a dialog
    // waiting. The list is empty when no question is expected.
    Messages::queueAnswers(answers);
    WindowDriving::click(w, "添加");
    const QList<Messages::Shown> shown = Messages::shown();
    QVERIFY(!shown.isEmpty());
    // When no question is expected, the first message shown must not be one.
    QCOMPARE(shown.first().wasQuestion, asked);
    if (asked)
        QCOMPARE(shown.first().notice, BookNotices::confirmManyCopies(last.toInt()));
    // tsk starts empty here, so the count equals the number of copies stored: 0 after answering
    // no.
    QCOMPARE(shop().count(u"tsk"_qs), qint64(stored));
    // After a stored batch the number box moves on from 000123 to 000124, keeping its zero
    // padding. A refused batch leaves it as it was.
    QCOMPARE(child<QLineEdit>(w, "图书编号框")->text(), stored ? u"000124"_qs : u"000123"_qs);
}

void BookBatchTest::chosenCopiesDeletedInOneCommand_data() {
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<Notice>("told");
    QTest::addColumn<QStringList>("left");
    // Copy 5-3 is lent (出借) and is left out of shelf. 5-2 is lost (丢失) but is still deletable.
    const QStringList all{u"5-1"_qs, u"5-2"_qs, u"5-3"_qs, u"5-4"_qs};
    const QStringList shelf{u"5-1"_qs, u"5-2"_qs, u"5-4"_qs};
    QTest::newRow("three, yes") << "书店老板" << shelf << QList<bool>{true} << BookNotices::confirmDeleteMany(3)
                                << QStringList{u"5-3"_qs};
    QTest::newRow("three, no") << "书店老板" << shelf << QList<bool>{false} << BookNotices::confirmDeleteMany(3) << all;
    // Choosing all four includes the lent copy, so nothing is deleted and the refusal counts one
    // lent copy.
    QTest::newRow("one lent among them") << "书店老板" << all << QList<bool>{true}
                                         << BookNotices::deleteManyRefusedLent(1) << all;
    // The employee is refused as not the owner, even after answering yes.
    QTest::newRow("the employee") << "书店员工" << shelf << QList<bool>{true} << BookNotices::deleteManyOwnerOnly()
                                  << all;
}

// Rows chosen with Ctrl+click, then the list's 删除选中的图书.
void BookBatchTest::chosenCopiesDeletedInOneCommand() {
    QFETCH(QString, operatorName);
    QFETCH(QStringList, chosen);
    QFETCH(QList<bool>, answers);
    QFETCH(Notice, told);
    QFETCH(QStringList, left);
    ShellHarness h;
    // The operator is set before the main window is made.
    h.shop.ctx().setOperatorName(operatorName);
    QVERIFY(h.shop.db().exec(u"INSERT INTO tsk (tsid, sm, cjh) VALUES ('5-1', '红楼梦', '在库'), "
                             "('5-2', '红楼梦', '丢失'), ('5-3', '红楼梦', '出借'), ('5-4', '红楼梦', '在库')"_qs));
    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    // Waits for the window to be active so that the mouse clicks below reach the list.
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    main->runCommand(MainCommand::ListBooks);
    QTreeWidget* list = main->mainList();
    QCOMPARE(list->topLevelItemCount(), 4);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        // Column 1 holds the copy id. The click lands at x 20 on the row's vertical centre, and
        // Ctrl adds the row to the selection instead of replacing it.
        if (chosen.contains(item->text(1)))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              QPoint(20, list->visualItemRect(item).center().y()));
    }
    // Confirms that the clicks chose exactly the wanted rows before acting on them.
    QCOMPARE(list->selectedItems().size(), chosen.size());
    auto* remove = list->findChild<QAction*>(u"删除选中图书"_qs);
    QVERIFY(remove && remove->isVisible());
    Messages::queueAnswers(answers);
    remove->trigger();
    // As for one book: the question first, then the refusal.
    QVERIFY(!Messages::shownNotices().isEmpty());
    // The last notice is compared because a question may be shown before the refusal.
    QCOMPARE(Messages::shownNotices().constLast(), told);
    QStringList stored;
    Statement st = h.shop.db().prepare(u"SELECT tsid FROM tsk ORDER BY tsid"_qs);
    while (st.next())
        stored.append(st.text(0));
    QCOMPARE(stored, left);
    // The list is refilled after the command, so its row count must match the table.
    QCOMPARE(list->topLevelItemCount(), int(left.size()));
}

QTEST_MAIN(BookBatchTest)
#include "tst_bookbatch.moc"
