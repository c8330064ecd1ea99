// Where the shop is kept, as the settings keep it ([数据库]): read with its
// defaults, written back only when changed, and the trial connection.
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "common/ConfigKeys.h"
#include "settings/SettingsEditor.h"
#include "settings/SettingsNotices.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks how SettingsEditor loads and saves the [数据库] settings kept in the shop's configuration
// file, and how it tries a connection. load must give defaults when nothing is stored and read an
// unknown SSL mode as prefer. save must write the database keys only when something changed, never
// a password, and update the context's address while its notice says the change applies at the
// next start. testConnection reports success, or failure with libpq's reason, in its notice, saves
// nothing and answers an employee with noRights. kOwner is the operator allowed to change
// settings.
const QString kOwner = QStringLiteral("书店老板");

// Reads with the fallback <absent>, so a test can tell an unwritten key from one written empty.
QString stored(Config& cfg, const ConfigKey& key) {
    return cfg.read(key, QStringLiteral("<absent>"));
}

} // namespace

class DatabaseSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsWithoutTheSection();
    void roundTrip_data();
    void roundTrip();
    void unchangedTabWritesNoSection();
    void unknownSslModeReadsAsLibpqsDefault();
    void trialConnection_data();
    void trialConnection();
    void trialConnectionOnlyForTheOwner();
};

// With no [数据库] section, load gives the file engine, prefer, the machine's host name as counter
// name and an empty host.
void DatabaseSettingsTest::defaultsWithoutTheSection() {
    TestShop shop(TestShop::Keep::InFile);
    shop.ctx().setOperatorName(kOwner);
    const Outcome<SettingsValues> loaded = SettingsEditor(shop.ctx()).load();
    QVERIFY_OUTCOME(loaded);
    QVERIFY(!loaded->database.onServer);
    QCOMPARE(loaded->database.sslMode, QStringLiteral("prefer"));
    QCOMPARE(loaded->database.counterName, QSysInfo::machineHostName());
    QVERIFY(loaded->database.host.isEmpty());
}

void DatabaseSettingsTest::roundTrip_data() {
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<QString>("counter");
    // The port is a string: the socket row stores it empty and reads it back empty.
    QTest::newRow("a server by name") << true << "shop.lan"
                                      << "5433"
                                      << "verify-full"
                                      << "前台";
    QTest::newRow("a local socket folder") << true << "/var/run/postgresql"
                                           << ""
                                           << "disable"
                                           << "柜台2";
    // With onServer false the host and port are still stored as typed, while the engine reads 文件.
    QTest::newRow("back to the file") << false << "shop.lan"
                                      << "5432"
                                      << "require"
                                      << "一号";
}

void DatabaseSettingsTest::roundTrip() {
    QFETCH(bool, onServer);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, sslMode);
    QFETCH(QString, counter);
    TestShop shop(TestShop::Keep::InFile);
    shop.ctx().setOperatorName(kOwner);
    SettingsEditor editor(shop.ctx());
    SettingsValues values = *editor.load();
    values.database.onServer = onServer;
    values.database.host = host;
    values.database.port = port;
    values.database.dbname = QStringLiteral("bookshop");
    values.database.user = QStringLiteral("clerk");
    values.database.sslMode = sslMode;
    values.database.counterName = counter;
    const Outcome<> saved = editor.save(values);
    QVERIFY_OUTCOME(saved);
    // The connection the program holds is the one it started with.
    QCOMPARE(saved.notice(), SettingsNotices::savedForNextStart());

    Config& cfg = shop.ctx().config();
    QCOMPARE(stored(cfg, ConfigKeys::DatabaseEngine), onServer ? QStringLiteral("PostgreSQL") : QStringLiteral("文件"));
    QCOMPARE(stored(cfg, ConfigKeys::DatabaseHost), host);
    QCOMPARE(stored(cfg, ConfigKeys::DatabasePort), port);
    QCOMPARE(stored(cfg, ConfigKeys::DatabaseSslMode), sslMode);
    QCOMPARE(stored(cfg, ConfigKeys::CounterName), counter);
    // The context follows the save at once, and the counter name becomes the address's application
    // name.
    QCOMPARE(shop.ctx().databaseOnServer(), onServer);
    const ServerAddress address = shop.ctx().serverAddress();
    QCOMPARE(address.host, host);
    QCOMPARE(address.dbname, QStringLiteral("bookshop"));
    QCOMPARE(address.user, QStringLiteral("clerk"));
    QCOMPARE(address.applicationName, counter);

    const Outcome<SettingsValues> again = editor.load();
    QVERIFY_OUTCOME(again);
    // A second load returns exactly what was saved, field for field.
    QCOMPARE(again->database, values.database);
    // No password is ever written, whatever was typed where.
    QVERIFY(!QString::fromUtf8(shop.fileBytes(QStringLiteral("配置.ini"))).contains(QStringLiteral("password")));
}

void DatabaseSettingsTest::unchangedTabWritesNoSection() {
    TestShop shop(TestShop::Keep::InFile);
    shop.ctx().setOperatorName(kOwner);
    SettingsEditor editor(shop.ctx());
    // Saving what was loaded, unchanged, gives the plain saved notice and leaves both the engine
    // and the counter name unwritten.
    const Outcome<> saved = editor.save(*editor.load());
    QCOMPARE(saved.notice(), SettingsNotices::saved());
    QCOMPARE(stored(shop.ctx().config(), ConfigKeys::DatabaseEngine), QStringLiteral("<absent>"));
    QCOMPARE(stored(shop.ctx().config(), ConfigKeys::CounterName), QStringLiteral("<absent>"));
}

void DatabaseSettingsTest::unknownSslModeReadsAsLibpqsDefault() {
    TestShop shop(TestShop::Keep::InFile);
    shop.ctx().setOperatorName(kOwner);
    // Any stored value outside the modes load accepts reads back as prefer.
    QVERIFY_OUTCOME(shop.ctx().config().write(ConfigKeys::DatabaseSslMode, QStringLiteral("sometimes")));
    QCOMPARE(SettingsEditor(shop.ctx()).load()->database.sslMode, QStringLiteral("prefer"));
}

void DatabaseSettingsTest::trialConnection_data() {
    QTest::addColumn<bool>("reachable");
    QTest::newRow("the tests' server") << true;
    QTest::newRow("a socket folder with no server") << false;
}

void DatabaseSettingsTest::trialConnection() {
    QFETCH(bool, reachable);
    // Only the reachable row needs the server from TestShop::testServer(); the other row uses an
    // empty temporary folder.
    if (reachable && TestShop::testServer().isEmpty())
        QSKIP("no test server (SHOP_TEST_PG)");
    TestShop shop(TestShop::Keep::InFile);
    shop.ctx().setOperatorName(kOwner);
    QTemporaryDir empty;
    DatabaseSettings database;
    database.onServer = true;
    // A host starting with a slash is a socket folder to libpq, and the empty folder has no
    // socket, which makes the failure reason name .s.PGSQL.
    database.host = reachable ? TestShop::testServer() : empty.path();
    database.dbname = QStringLiteral("postgres");
    database.user = QStringLiteral("shop_test");
    database.sslMode = QStringLiteral("disable");
    database.counterName = QStringLiteral("前台");
    const Outcome<> tried = SettingsEditor(shop.ctx()).testConnection(database);
    QCOMPARE(tried.ok(), reachable);
    // Both outcomes carry a notice naming the host and the database.
    QVERIFY(tried.notice());
    const QString text = tried.notice()->text;
    QVERIFY2(text.contains(database.host), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("postgres")), qPrintable(text));
    if (reachable) {
        QCOMPARE(tried.notice()->kind, NoticeKind::Information);
        QVERIFY(text.startsWith(QStringLiteral("连接成功")));
    } else {
        QCOMPARE(tried.notice()->kind, NoticeKind::Warning);
        QVERIFY(text.startsWith(QStringLiteral("连接失败")));
        // libpq's own reason, word for word.
        QVERIFY2(text.contains(QStringLiteral("原因：")) && text.contains(QStringLiteral(".s.PGSQL")),
                 qPrintable(text));
    }
    // Nothing was saved by trying.
    QCOMPARE(stored(shop.ctx().config(), ConfigKeys::DatabaseHost), QStringLiteral("<absent>"));
}

void DatabaseSettingsTest::trialConnectionOnlyForTheOwner() {
    TestShop shop(TestShop::Keep::InFile);
    shop.ctx().setOperatorName(QStringLiteral("书店员工"));
    DatabaseSettings database;
    database.onServer = true;
    // An employee gets only the noRights notice, even for an address with no host at all.
    QCOMPARE(SettingsEditor(shop.ctx()).testConnection(database).notice(), SettingsNotices::noRights());
}

QTEST_GUILESS_MAIN(DatabaseSettingsTest)
#include "tst_databasesettings.moc"
