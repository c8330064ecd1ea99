// The settings window's database tab driven as the owner does: typing the
// server's address, choosing the engine and SSL mode with the keys, 测试连接
// with what is on screen, and "确 定" writing [数据库].
#include "TestShop.h"
#include "WindowDriving.h"

#include "common/ConfigKeys.h"
#include "common/ui/Messages.h"
#include "settings/SettingsNotices.h"
#include "settings/ui/SettingsWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using WindowDriving::child;

namespace {

QString stored(TestShop& shop, const ConfigKey& key) {
    return shop.ctx().config().read(key, QStringLiteral("<absent>"));
}

// The window as the owner opens it, on the database tab.
QPointer<SettingsWindow> openOnTheTab(TestShop& shop) {
    shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    QPointer<SettingsWindow> w = SettingsWindow::open(shop.ctx(), nullptr);
    if (!w || !QTest::qWaitForWindowActive(w))
        qFatal("the settings window did not open");
    auto* tabs = child<QTabWidget>(w, "高级选择夹1");
    tabs->setCurrentWidget(child<QWidget>(w, "数据库页"));
    return w;
}

void typeInto(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    WindowDriving::typeText(box, text);
}

// Picks the entry of a list by moving down to it with the arrow keys.
void chooseWithKeys(QComboBox* list, const QString& entry) {
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    while (list->currentText() != entry && list->currentIndex() < list->count() - 1)
        QTest::keyClick(list, Qt::Key_Down);
}

// The server's boxes as a clerk fills them in.
void fillInServer(SettingsWindow* w, const QString& host) {
    chooseWithKeys(child<QComboBox>(w, "引擎组合框"), QStringLiteral("PostgreSQL"));
    typeInto(child<QLineEdit>(w, "主机框"), host);
    typeInto(child<QLineEdit>(w, "库名框"), QStringLiteral("postgres"));
    typeInto(child<QLineEdit>(w, "用户框"), QStringLiteral("shop_test"));
    chooseWithKeys(child<QComboBox>(w, "SSL模式组合框"), QStringLiteral("disable"));
}

} // namespace

class DatabaseTabTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setScripted(true); }
    void init() { Messages::clear(); }
    void cleanup();
    void design();
    void typedValuesAreSavedForTheNextStart();
    void cancelLeavesTheSectionAlone();
    void testConnection_data();
    void testConnection();
    void silentServerLeavesTheWindowPainting();
};

void DatabaseTabTest::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<SettingsWindow*>(w))
            delete w;
    }
}

void DatabaseTabTest::design() {
    TestShop shop(TestShop::Keep::InFile);
    QPointer<SettingsWindow> w = openOnTheTab(shop);
    auto* engine = child<QComboBox>(w, "引擎组合框");
    QCOMPARE(engine->count(), 2);
    QCOMPARE(engine->itemText(0), QStringLiteral("文件"));
    QCOMPARE(engine->itemText(1), QStringLiteral("PostgreSQL"));
    QCOMPARE(engine->currentIndex(), 0);
    auto* ssl = child<QComboBox>(w, "SSL模式组合框");
    QCOMPARE(ssl->count(), 6);
    QCOMPARE(ssl->currentText(), QStringLiteral("prefer"));
    QCOMPARE(child<QLineEdit>(w, "柜台名框")->text(), QSysInfo::machineHostName());
    // The file needs no server: its boxes wait until PostgreSQL is chosen.
    QVERIFY(!child<QLineEdit>(w, "主机框")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "测试连接")->isEnabled());
    // No password box anywhere; where it lives instead is said.
    for (const QLineEdit* box : w->findChildren<QLineEdit*>())
        QVERIFY2(box->echoMode() == QLineEdit::Normal, qPrintable(box->objectName()));
    QVERIFY(child<QLabel>(w, "密码说明")->text().contains(QStringLiteral("~/.pgpass")));
    QVERIFY(child<QLabel>(w, "生效说明")->text().contains(QStringLiteral("下次启动")));
    QCOMPARE(w->size(), QSize(355, 231));
}

void DatabaseTabTest::typedValuesAreSavedForTheNextStart() {
    TestShop shop(TestShop::Keep::InFile);
    QPointer<SettingsWindow> w = openOnTheTab(shop);
    fillInServer(w, QStringLiteral("shop.lan"));
    QVERIFY(child<QLineEdit>(w, "主机框")->isEnabled());
    typeInto(child<QLineEdit>(w, "端口框"), QStringLiteral("54x33"));
    typeInto(child<QLineEdit>(w, "柜台名框"), QStringLiteral("前台"));
    QTest::mouseClick(child<QPushButton>(w, "确定"), Qt::LeftButton);
    QTRY_VERIFY(!w);
    QCOMPARE(Messages::shownNotices(), QList<Notice>{SettingsNotices::savedForNextStart()});
    QCOMPARE(stored(shop, ConfigKeys::DatabaseEngine), QStringLiteral("PostgreSQL"));
    QCOMPARE(stored(shop, ConfigKeys::DatabaseHost), QStringLiteral("shop.lan"));
    QCOMPARE(stored(shop, ConfigKeys::DatabasePort), QStringLiteral("5433")); // digits only
    QCOMPARE(stored(shop, ConfigKeys::DatabaseName), QStringLiteral("postgres"));
    QCOMPARE(stored(shop, ConfigKeys::DatabaseUser), QStringLiteral("shop_test"));
    QCOMPARE(stored(shop, ConfigKeys::DatabaseSslMode), QStringLiteral("disable"));
    QCOMPARE(stored(shop, ConfigKeys::CounterName), QStringLiteral("前台"));
    // The program goes on with the file it opened until it is started again.
    QVERIFY(!shop.db().isServer());
}

void DatabaseTabTest::cancelLeavesTheSectionAlone() {
    TestShop shop(TestShop::Keep::InFile);
    QPointer<SettingsWindow> w = openOnTheTab(shop);
    fillInServer(w, QStringLiteral("shop.lan"));
    QTest::mouseClick(child<QPushButton>(w, "取消"), Qt::LeftButton);
    QTRY_VERIFY(!w);
    QCOMPARE(stored(shop, ConfigKeys::DatabaseEngine), QStringLiteral("<absent>"));
}

void DatabaseTabTest::testConnection_data() {
    QTest::addColumn<bool>("reachable");
    QTest::newRow("the tests' server") << true;
    QTest::newRow("a socket folder with no server") << false;
}

void DatabaseTabTest::testConnection() {
    QFETCH(bool, reachable);
    if (reachable && TestShop::testServer().isEmpty())
        QSKIP("no test server (SHOP_TEST_PG)");
    TestShop shop(TestShop::Keep::InFile);
    QTemporaryDir empty;
    const QString host = reachable ? TestShop::testServer() : empty.path();
    QPointer<SettingsWindow> w = openOnTheTab(shop);
    fillInServer(w, host);
    QTest::mouseClick(child<QPushButton>(w, "测试连接"), Qt::LeftButton);
    const QList<Notice> shown = Messages::shownNotices();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.constFirst().title, QStringLiteral("测试连接"));
    QVERIFY2(shown.constFirst().text.contains(host), qPrintable(shown.constFirst().text));
    QCOMPARE(shown.constFirst().text.startsWith(QStringLiteral("连接成功")), reachable);
    QCOMPARE(shown.constFirst().kind, reachable ? NoticeKind::Information : NoticeKind::Warning);
    // Trying saved nothing and left the window open with what was typed.
    QVERIFY(w);
    QCOMPARE(child<QLineEdit>(w, "主机框")->text(), host);
    QCOMPARE(stored(shop, ConfigKeys::DatabaseHost), QStringLiteral("<absent>"));
}

// A server that takes the connection and never answers keeps the try
// waiting until libpq gives up: the window must go on painting meanwhile.
void DatabaseTabTest::silentServerLeavesTheWindowPainting() {
    TestShop shop(TestShop::Keep::InFile);
    QTemporaryDir folder;
    // Listening, never accepting: the kernel completes the connection and the
    // startup message goes unanswered.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(silent >= 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral(".s.PGSQL.5432")));
    QVERIFY(path.size() < static_cast<qsizetype>(sizeof(where.sun_path)));
    std::memcpy(where.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    QVERIFY(::bind(silent, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0);
    QVERIFY(::listen(silent, 4) == 0);
    const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
    QPointer<SettingsWindow> w = openOnTheTab(shop);
    fillInServer(w, folder.path());
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    QTest::mouseClick(child<QPushButton>(w, "测试连接"), Qt::LeftButton);
    // The click returned only when the try ended; events ran all along.
    QVERIFY2(ticks > 10, qPrintable(QString::number(ticks)));
    const QList<Notice> shown = Messages::shownNotices();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.constFirst().kind, NoticeKind::Warning);
    QVERIFY(w);
}

QTEST_MAIN(DatabaseTabTest)
#include "tst_databasetab.moc"
