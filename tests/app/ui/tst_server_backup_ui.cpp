// 数据备份 and 数据压缩 on a shop kept on the server, as the owner meets them:
// the same dialog and messages as the file's, the server's own dump, and
// compaction left to the server.
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/ShellMessages.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"

#include <QAction>
#include <QFile>
#include <QTest>

class ServerBackupUiTest : public WindowTest {
    Q_OBJECT

private slots:
    void backupIsTheServersDump();
    void compactionIsLeftToTheServer();
};

void ServerBackupUiTest::backupIsTheServersDump() {
    ShellHarness h;
    if (!h.shop.onServer())
        QSKIP("no test server (SHOP_TEST_PG)");
    h.makeBackupFolder();
    h.shop.ctx().setOperatorName(OperatorAccounts::owner());
    auto main = h.makeMain();
    const QString archive = h.backupPath(QStringLiteral("今天.bf"));
    FileDialogs::queueNames({archive});
    main->action(MainCommand::Backup)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ShellMessages::backupDone()});
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{h.shop.ctx().backupFolder()});
    QFile dump(archive);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QCOMPARE(dump.read(5), QByteArray("PGDMP"));
    QVERIFY(h.shop.db().isServer()); // open again for the next command
}

void ServerBackupUiTest::compactionIsLeftToTheServer() {
    ShellHarness h;
    if (!h.shop.onServer())
        QSKIP("no test server (SHOP_TEST_PG)");
    auto main = h.makeMain();
    main->action(MainCommand::Compact)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ShellMessages::compactionIsTheServers()});
    QVERIFY(h.quits.isEmpty());
    QVERIFY(h.shop.db().isServer());
}

QTEST_MAIN(ServerBackupUiTest)
#include "tst_server_backup_ui.moc"
