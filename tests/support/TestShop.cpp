#include "TestShop.h"

#include "store/Schema.h"

#include <QFile>
#include <QTest>

namespace {

// Building a database hashes the operators' passwords, which is slow on
// purpose; each test process builds one and copies it.
QString templateDatabase() {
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

} // namespace

TestShop::TestShop(const QDateTime& now) {
    QFile::copy(templateDatabase(), m_dir.filePath(QStringLiteral("kbt.db")));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("kbt.db")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto clock = std::make_unique<FixedClock>(now);
    auto systemClock = std::make_unique<RecordingSystemClock>();
    m_clock = clock.get();
    m_systemClock = systemClock.get();
    m_ctx = std::make_unique<AppContext>(m_dir.path(), std::move(clock), std::move(systemClock));
    const Outcome<> s = m_ctx->openDatabase();
    if (!s)
        qFatal("cannot open the test database: %s", qPrintable(s.diagnostic()));
}

qint64 TestShop::count(const QString& table) {
    // Table names come from the tests themselves.
    return scalar(QStringLiteral("SELECT count(*) FROM [%1]").arg(table)).toLongLong();
}

QByteArray TestShop::fileBytes(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
