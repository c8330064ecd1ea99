#pragma once

#include "TestClocks.h"
#include "common/Money.h"
#include "store/AppContext.h"

#include <QHash>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Money in a failed comparison reads as its two-decimal text.
inline char* toString(const Money& money) {
    return qstrdup(qPrintable(money.twoDecimals()));
}

// An amount written as yuan in a test.
inline Money yuan(double value) {
    return Money::fromStored(value);
}

// A program folder of its own for one test: a fresh delivered database, a
// fixed clock and a system clock that never touches the machine. When the
// environment names the tests' PostgreSQL server (SHOP_TEST_PG, its socket
// folder; see pg_server.sh), the shop is a fresh database of its own on that
// server instead of kbt.db, named in the folder's 配置.ini.
class TestShop {
public:
    // Where the shop is kept: as the environment says, or in kbt.db whatever it says.
    enum class Keep { AsConfigured, InFile };
    explicit TestShop(const QDateTime& now = QDateTime(QDate(2026, 3, 15), QTime(10, 30)),
                      Keep keep = Keep::AsConfigured);
    explicit TestShop(Keep keep) : TestShop(QDateTime(QDate(2026, 3, 15), QTime(10, 30)), keep) {}
    ~TestShop();

    // The tests' server's socket folder, empty when the tests run on the file.
    static QString testServer();
    // Where a database of the tests' server is (dbname "postgres" by default).
    static ServerAddress serverAddress(const QString& dbname = QStringLiteral("postgres"));
    // A fresh, empty database on the tests' server; its name.
    static QString newServerDatabase(const QString& templateName = QString());
    static void dropServerDatabase(const QString& name);
    bool onServer() const { return !m_serverDatabase.isEmpty(); }

    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    AppContext& ctx() { return *m_ctx; }
    Database& db() { return m_ctx->db(); }
    FixedClock& clock() { return *m_clock; }
    RecordingSystemClock& systemClock() { return *m_systemClock; }

    // One value of the first row of a query with bound arguments.
    template <typename... Args> QVariant scalar(const QString& sql, const Args&... args) {
        Statement st = db().prepare(sql);
        st.bindAll(args...);
        return st.next() ? st.value(0) : QVariant();
    }
    qint64 count(const QString& table);
    // Makes every write of event ("INSERT ON tsk", "UPDATE OF cjh ON tsk")
    // for which when holds (NEW. and OLD. as in SQL) fail with "refused", as
    // a full disk would: a trigger in the engine's own words.
    Outcome<> refuseWrites(const QString& event, const QString& when = QString());
    // Takes refuseWrites' trigger on table away.
    Outcome<> allowWrites(const QString& table);
    // Runs write, which adds many rows, in one transaction. On the server the
    // kept figures are counted once after it: kept row by row, each update of
    // the same few kept_figure rows would walk all its earlier versions.
    bool writeMany(const std::function<bool()>& write);

    // The shop as it is now, kept aside under name (a copy of kbt.db in the
    // folder, or a database copied on the server), for putBack to put in its
    // place as a restore would. Fails the test when it cannot be made.
    void keepCopy(const QString& name);
    // Closes the shop and opens the copy kept under name in its place.
    void putBack(const QString& name);

    // Bytes of a file in the folder (empty when absent).
    QByteArray fileBytes(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_serverDatabase;
    QHash<QString, QString> m_serverCopies; // kept copies by name: their databases
    FixedClock* m_clock = nullptr;
    RecordingSystemClock* m_systemClock = nullptr;
    std::unique_ptr<AppContext> m_ctx;
};
