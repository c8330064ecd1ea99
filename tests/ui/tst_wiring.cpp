// The main window's commands open the catalogue and member windows in the right mode.
#include "tst_shell_harness.h"

#include "common/ui/Messages.h"
#include "app/ui/WindowWiring.h"
#include "books/ui/BookWindow.h"
#include "members/ui/MemberWindow.h"

#include <QTest>

class WiringTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setScripted(true); }
    void init() { Messages::clear(); }
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
};

void WiringTest::commandsOpenTheirWindows_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("新书入库") << int(MainCommand::AddBook) << "图书登记窗口" << "图书登记窗口";
    QTest::newRow("会员登记") << int(MainCommand::AddMember) << "会员登记窗口" << "会员登记窗口";
    QTest::newRow("会员充值") << int(MainCommand::TopUp) << "会员登记窗口" << "会员充值窗口";
}

void WiringTest::commandsOpenTheirWindows() {
    QFETCH(int, command);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    ShellHarness h;
    auto main = h.makeMain();
    wireWindows(*main);
    main->runCommand(static_cast<MainCommand>(command));
    QWidget* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == window && w->isVisible())
            opened = w;
    }
    QVERIFY(opened);
    QCOMPARE(opened->windowTitle(), caption);
    opened->close();
    QTRY_VERIFY(!opened->isVisible());
    QCOMPARE(Messages::shownNotices(), QList<Notice>());
}

QTEST_MAIN(WiringTest)
#include "tst_wiring.moc"
