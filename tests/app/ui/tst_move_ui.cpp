// 数据管理 → 搬移数据库 as the owner meets it: the question, the copy behind
// the progress window, both sides' figures, the choice of the next start.
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/MoveMessages.h"
#include "app/ShellMessages.h"
#include "common/ConfigKeys.h"
#include "common/ui/Messages.h"
#include "store/ServerText.h"

#include <QAction>
#include <QFile>
#include <QTest>

// Each case builds its own ShellHarness, so one case's shop and operator never reach the next.
class MoveUiTest : public WindowTest {
    Q_OBJECT

private slots:
    void onlyTheOwner();
    void fileShopWithoutAServerSaysWhatToFillIn();
    void serverShopComesBackIntoKbtDb();
};

// An employee is turned away with the no-rights notice alone. The two yes answers are queued so
// that no question could wait on the clerk, and the comparison still requires that single notice.
void MoveUiTest::onlyTheOwner() {
    ShellHarness h;
    h.shop.ctx().setOperatorName(OperatorAccounts::employee());
    auto main = h.makeMain();
    Messages::queueAnswers({true, true});
    main->action(MainCommand::MoveDatabase)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ShellMessages::noRights()});
}

// On a file shop with no server configured, the owner gets only the notice naming what to fill in.
// No answers are queued, and the list must hold exactly that one notice.
void MoveUiTest::fileShopWithoutAServerSaysWhatToFillIn() {
    ShellHarness h;
    if (h.shop.onServer())
        QSKIP("a file shop's case");
    h.shop.ctx().setOperatorName(OperatorAccounts::owner());
    auto main = h.makeMain();
    main->action(MainCommand::MoveDatabase)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MoveMessages::noServerSet()});
}

// The member with a negative stored amount is the figure traced through the move. It must appear
// as -2.13 in the second notice, which reports both sides' figures, and must read back unchanged
// from the file copy.
void MoveUiTest::serverShopComesBackIntoKbtDb() {
    ShellHarness h;
    if (!h.shop.onServer())
        QSKIP("no test server (SHOP_TEST_PG)");
    h.shop.ctx().setOperatorName(OperatorAccounts::owner());
    QVERIFY(h.shop.db()
                .exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, zfje) VALUES (?, ?, ?)"), QStringLiteral("A001"),
                      QStringLiteral("张三"), Money::fromStored(-2.13))
                .ok());
    auto main = h.makeMain();
    Messages::queueAnswers({true, true}); // move, then open kbt.db from the next start
    main->action(MainCommand::MoveDatabase)->trigger();
    const QList<Notice> shown = Messages::shownNotices();
    // Four notices, in order: the question naming the server database and the target path, the
    // copy's figures, the question about the next start, and the confirmation.
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(0), MoveMessages::toFileQuestion(ServerText::database(h.shop.ctx().serverAddress()),
                                                       h.shop.ctx().databasePath()));
    QCOMPARE(shown.at(1).title, QStringLiteral("搬移数据库"));
    QVERIFY2(shown.at(1).text.contains(QStringLiteral("-2.13")), qPrintable(shown.at(1).text));
    QCOMPARE(shown.at(2), MoveMessages::switchToFileQuestion());
    QCOMPARE(shown.at(3), MoveMessages::switched());
    // The config now names the file engine for the next start, while the running connection stays
    // on the server.
    QCOMPARE(h.shop.ctx().config().read(ConfigKeys::DatabaseEngine), ConfigKeys::FileEngine);
    // The server's shop is untouched and still the one in use until the next start.
    QVERIFY(h.shop.db().isServer());
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);

    // The file at databasePath is opened on its own with the shop's key, apart from the running
    // context, to prove that the copy carries the member's name and amount.
    Database file;
    QVERIFY(file.open(h.shop.ctx().databasePath(), h.shop.ctx().databaseKey()).ok());
    Statement st = file.prepare(QStringLiteral("SELECT hyxm, zfje FROM hyk WHERE hyid='A001'"));
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("张三"));
    QCOMPARE(st.money(1), Money::fromStored(-2.13));
}

QTEST_MAIN(MoveUiTest)
#include "tst_move_ui.moc"
