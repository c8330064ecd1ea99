// A start on a shop kept on a server that cannot be reached: the server and
// libpq's reason are named, 重试 tries again, 退出 ends; the program never
// falls back to kbt.db or to an empty shop.
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/ui/StartSequence.h"
#include "common/ConfigKeys.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

[[nodiscard]] std::unique_ptr<QTimer> logInAsOwner() {
    return whenModal(QStringLiteral("登录窗口"), [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("登录")), Qt::LeftButton);
    });
}

// The shop's settings point at a socket folder where no server listens.
void pointAtNoServer(ShellHarness& h, const QString& folder) {
    h.shop.ctx().closeDatabase();
    Config& cfg = h.shop.ctx().config();
    QVERIFY(cfg.write(ConfigKeys::DatabaseEngine, ConfigKeys::ServerEngine).ok());
    QVERIFY(cfg.write(ConfigKeys::DatabaseHost, folder).ok());
    if (cfg.read(ConfigKeys::DatabaseName, QString()).isEmpty())
        QVERIFY(cfg.write(ConfigKeys::DatabaseName, QStringLiteral("bookshop")).ok());
}

} // namespace

class ServerStartTest : public WindowTest {
    Q_OBJECT

private slots:
    void unreachableServer_data();
    void unreachableServer();
    void retryFindsTheServerBack();
};

void ServerStartTest::unreachableServer_data() {
    QTest::addColumn<QList<bool>>("answers");
    QTest::newRow("退出 at once") << QList<bool>{false};
    QTest::newRow("重试 in vain, then 退出") << QList<bool>{true, false};
}

void ServerStartTest::unreachableServer() {
    QFETCH(QList<bool>, answers);
    ShellHarness h;
    h.makeBackupFolder();
    QTemporaryDir nowhere;
    pointAtNoServer(h, nowhere.path());
    StartSequence start(h.shop.ctx(), h.services());
    Messages::queueAnswers(answers);
    QVERIFY(!start.run());
    const QList<Messages::Shown> shown = Messages::shown();
    QCOMPARE(shown.size(), answers.size());
    for (const Messages::Shown& box : shown) {
        QVERIFY(box.wasQuestion);
        QCOMPARE(box.notice.kind, NoticeKind::Warning);
        // Where, and libpq's own words for what failed.
        QVERIFY2(box.notice.text.contains(nowhere.path()), qPrintable(box.notice.text));
        QVERIFY2(box.notice.text.contains(QStringLiteral(".s.PGSQL")), qPrintable(box.notice.text));
        QVERIFY(box.notice.text.contains(QStringLiteral("“重试”")));
    }
    QCOMPARE(h.quits, QList<int>{0});
    // Neither the file nor a restore was offered in its place.
    QVERIFY(!h.shop.db().isOpen());
    QVERIFY(FileDialogs::startFolders().isEmpty());
    QVERIFY(!start.mainWindow()->isVisible());
}

void ServerStartTest::retryFindsTheServerBack() {
    ShellHarness h;
    if (!h.shop.onServer())
        QSKIP("no test server (SHOP_TEST_PG)");
    const QString server = h.shop.ctx().config().read(ConfigKeys::DatabaseHost, QString());
    QTemporaryDir nowhere;
    pointAtNoServer(h, nowhere.path());
    // While the question is up the server is found again.
    Messages::queueAnswer([&h, server] { return h.shop.ctx().config().write(ConfigKeys::DatabaseHost, server).ok(); });
    StartSequence start(h.shop.ctx(), h.services());
    const auto login = logInAsOwner();
    QVERIFY(start.run());
    QCOMPARE(Messages::shown().size(), 1);
    QVERIFY(h.quits.isEmpty());
    QVERIFY(h.shop.db().isServer());
    QCOMPARE(h.shop.count(QStringLiteral("yfk")), 2);
    QVERIFY(start.mainWindow()->isVisible());
}

QTEST_MAIN(ServerStartTest)
#include "tst_server_start.moc"
