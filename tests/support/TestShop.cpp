/*
 * Gives each test a throwaway shop: a temporary folder holding either a copy of a SQLite file
 * built once per process, or a fresh PostgreSQL database cloned from a template built once per
 * process, plus a fixed clock and a recording system clock handed to an AppContext that opens it.
 * The template builders and the admin connection are function statics, so their cost is paid once
 * and they outlive every TestShop. keepCopy and putBack snapshot and restore the shop by file copy
 * or by server template, closing the context's connection first. The destructor resets the context
 * before dropping the server databases it made.
 */
#include "TestShop.h"

#include "OutcomeChecks.h"

#include "store/KeptFigures.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace {

// Building a database hashes the operators' passwords, which is slow on
// purpose; each test process builds one and copies it.
QString templateDatabase() {
    // Static, so the built file lives until the process ends; a failed build aborts the whole test
    // program, not just one test.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("kbt.db"));
        const Outcome<> s = Schema::createDelivered(p, ConfigKeys::DefaultDatabaseKey);
        if (!s)
            qFatal("cannot build the test database: %s", qPrintable(s.diagnostic()));
        return p;
    }();
    return path;
}

// The same on the server: one shop database per test process, each test's
// database made from it as a template.
QString templateServerDatabase() {
    // The lambda runs once; its database then serves as the TEMPLATE for every TestShop, and
    // PostgreSQL refuses to copy a template that has open connections, so db here is a local that
    // goes out of scope when the lambda returns.
    static const QString name = [] {
        const QString n = TestShop::newServerDatabase();
        Database db;
        const Outcome<> opened = db.openServer(TestShop::serverAddress(n));
        if (!opened)
            qFatal("cannot reach the test server: %s", qPrintable(opened.diagnostic()));
        const Outcome<> s = Schema::createOnServer(db);
        if (!s)
            qFatal("cannot build the test database on the server: %s", qPrintable(s.diagnostic()));
        return n;
    }();
    return name;
}

// One connection to the server's "postgres" database, opened on first use and reused for every
// CREATE and DROP, since PostgreSQL cannot drop the database a session is connected to.
Database& serverAdmin() {
    static Database admin;
    if (!admin.isOpen()) {
        const Outcome<> s = admin.openServer(TestShop::serverAddress());
        if (!s)
            qFatal("cannot reach the test server: %s", qPrintable(s.diagnostic()));
    }
    return admin;
}

} // namespace

QString TestShop::testServer() {
    return qEnvironmentVariable("SHOP_TEST_PG");
}

ServerAddress TestShop::serverAddress(const QString& dbname) {
    ServerAddress address;
    address.host = testServer();
    address.user = QStringLiteral("shop_test");
    address.dbname = dbname;
    return address;
}

// With made counting calls in this process, a process with pid 4321 gets shop_4321_1, then
// shop_4321_2, and so on.
QString TestShop::newServerDatabase(const QString& templateName) {
    static int made = 0;
    // Unique over the processes that share the server: tests run in parallel.
    const QString name = QStringLiteral("shop_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    // Names are the tests' own; CREATE DATABASE takes no parameters.
    const QString sql = templateName.isEmpty()
                            ? QStringLiteral("CREATE DATABASE %1").arg(name)
                            : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, templateName);
    if (const Outcome<> s = serverAdmin().execScript(sql); !s)
        qFatal("cannot make a database on the test server: %s", qPrintable(s.diagnostic()));
    return name;
}

// The outcome is discarded; WITH (FORCE) ends other sessions on that database so the drop is not
// blocked by them.
void TestShop::dropServerDatabase(const QString& name) {
    // What is left behind goes with the server's folder at the end of the run.
    static_cast<void>(serverAdmin().execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)));
}

// Keep::InFile, or an empty SHOP_TEST_PG, takes the file branch. On the server the settings file
// is written before the context is made, so openDatabase finds the server database named there.
TestShop::TestShop(const QDateTime& now, Keep keep) {
    if (!testServer().isEmpty() && keep == Keep::AsConfigured) {
        m_serverDatabase = newServerDatabase(templateServerDatabase());
        Config config(m_dir.filePath(QStringLiteral("配置.ini")));
        const ServerAddress address = serverAddress(m_serverDatabase);
        const Outcome<> written = config.write(
            {{ConfigKeys::DatabaseEngine.sectionName(), ConfigKeys::DatabaseEngine.keyName(), ConfigKeys::ServerEngine},
             {ConfigKeys::DatabaseHost.sectionName(), ConfigKeys::DatabaseHost.keyName(), address.host},
             {ConfigKeys::DatabaseName.sectionName(), ConfigKeys::DatabaseName.keyName(), address.dbname},
             {ConfigKeys::DatabaseUser.sectionName(), ConfigKeys::DatabaseUser.keyName(), address.user}});
        if (!written)
            qFatal("cannot write the test settings: %s", qPrintable(written.diagnostic()));
    } else {
        // The permissions are set so the copy is owner-writable whatever the copied file's
        // permissions were.
        QFile::copy(templateDatabase(), m_dir.filePath(QStringLiteral("kbt.db")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("kbt.db")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    auto clock = std::make_unique<FixedClock>(now);
    auto systemClock = std::make_unique<RecordingSystemClock>();
    // Raw pointers are taken before ownership moves into the context; they stay valid as long as
    // m_ctx lives.
    m_clock = clock.get();
    m_systemClock = systemClock.get();
    m_ctx = std::make_unique<AppContext>(m_dir.path(), std::move(clock), std::move(systemClock));
    const Outcome<> s = m_ctx->openDatabase();
    if (!s)
        qFatal("cannot open the test database: %s", qPrintable(s.diagnostic()));
}

TestShop::~TestShop() {
    // The context goes first so its connection is gone before its database is dropped.
    m_ctx.reset();
    if (onServer())
        dropServerDatabase(m_serverDatabase);
    for (const QString& copy : std::as_const(m_serverCopies))
        dropServerDatabase(copy);
}

void TestShop::keepCopy(const QString& name) {
    if (!onServer()) {
        QVERIFY(QFile::copy(m_ctx->databasePath(), path(name)));
        return;
    }
    // The server copies a database nobody is connected to.
    m_ctx->closeDatabase();
    // The copy is made from m_serverDatabase as a template, which is why the context was closed
    // just above; the name is kept so the destructor drops the copy too.
    m_serverCopies.insert(name, newServerDatabase(m_serverDatabase));
    QVERIFY_OUTCOME(m_ctx->openDatabase());
}

void TestShop::putBack(const QString& name) {
    m_ctx->closeDatabase();
    if (onServer()) {
        QVERIFY(m_serverCopies.contains(name));
        // Pointing the configured database name at the copy makes the reopen below open it; the
        // database used until now is still dropped by the destructor under m_serverDatabase.
        QVERIFY_OUTCOME(m_ctx->config().write(ConfigKeys::DatabaseName, m_serverCopies.value(name)));
    } else {
        QVERIFY(QFile::remove(m_ctx->databasePath()));
        QVERIFY(QFile::copy(path(name), m_ctx->databasePath()));
    }
    QVERIFY_OUTCOME(m_ctx->openDatabase());
}

qint64 TestShop::count(const QString& table) {
    // Table names come from the tests themselves.
    return scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toLongLong();
}

Outcome<> TestShop::refuseWrites(const QString& event, const QString& when) {
    if (onServer()) {
        // PostgreSQL triggers must call a function, so one named refuse is created or replaced
        // first; when, if given, is wrapped as WHEN (…).
        return db().execScript(
            QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'refused'; END $$; "
                           "CREATE TRIGGER refuse BEFORE %1 FOR EACH ROW %2 EXECUTE FUNCTION refuse()")
                .arg(event, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
    }
    // SQLite takes the condition after the event, e.g. "UPDATE OF cjh ON tsk WHEN NEW.cjh = 'x'".
    return db().execScript(
        QStringLiteral("CREATE TRIGGER refuse BEFORE %1 %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(event, when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when)));
}

Outcome<> TestShop::allowWrites(const QString& table) {
    // SQLite trigger names are unique per database, so the name alone drops it; PostgreSQL names
    // them per table and needs ON table.
    return db().execScript(onServer() ? QStringLiteral("DROP TRIGGER refuse ON ") + table
                                      : QStringLiteral("DROP TRIGGER refuse"));
}

bool TestShop::writeMany(const std::function<bool()>& write) {
    {
        // Any failing step returns false with tx left uncommitted; the inner scope ends tx before
        // the recount, so the recount runs outside it.
        Transaction tx(db());
        if (!tx.isActive() || !KeptFigures::keepOnServer(db(), false) || !write() ||
            !KeptFigures::keepOnServer(db(), true) || !tx.commit())
            return false;
    }
    // On the file there is nothing to recount, so success of the transaction is the result.
    return !onServer() || KeptFigures::recount(db()).ok();
}

QByteArray TestShop::fileBytes(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
