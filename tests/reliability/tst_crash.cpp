// Kills a child working a counter day with SIGKILL at random moments and checks
// after each kill that the shop it left behind is whole. The run lasts
// CRASH_TEST_SECONDS (20 by default) and at least CRASH_TEST_MIN_KILLS kills
// (100 by default); set them higher for a long run.
#include "CrashDay.h"

#include "TestShop.h"
#include "store/AppContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <random>
#include <thread>

namespace {

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

class CrashTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shopSurvivesKillsAtRandomMoments();
    void uninterruptedDayKeepsTheShopWhole();
    void killsDuringFileOperationsNeedNoOldBackup();
    void severalCountersSurviveKills();
};

void CrashTest::initTestCase() {
    // A kill leaves the page cache to the kernel, so the disk below does not
    // change what is proved; on tmpfs a commit's fsyncs cost nothing and many
    // more kills fit in the time.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        qputenv("TMPDIR", "/dev/shm");
}

// Without kills the checks must hold too, or a kill proves nothing.
void CrashTest::uninterruptedDayKeepsTheShopWhole() {
    TestShop shop;
    QVERIFY(CrashDay::generateShop(shop.ctx(), 20, 8));
    const int committed = CrashDay::run(shop.ctx(), 7, 400);
    QVERIFY2(committed > 200, qPrintable(QString::number(committed)));
    QCOMPARE(CrashDay::violations(shop.db()), QStringList());
    QVERIFY(shop.count(QStringLiteral("zjk")) > 0);
    QVERIFY(shop.scalar(QStringLiteral("SELECT count(*) FROM money_log WHERE kind='帐户结算'")).toInt() > 0);
    // The owner cleared the ledger and settled rentals went to the archive.
    QVERIFY(shop.count(QStringLiteral("ledger_clearing")) > 0);
    QVERIFY(shop.count(QStringLiteral("zjk_archive")) > 0);
}

void CrashTest::shopSurvivesKillsAtRandomMoments() {
    if (!TestShop::testServer().isEmpty())
        QSKIP("one counter's kills are the file's case; on the server several counters are killed");
    const int seconds = setting("CRASH_TEST_SECONDS", 20);
    const int minKills = setting("CRASH_TEST_MIN_KILLS", 100);

    TestShop shop;
    QVERIFY(CrashDay::generateShop(shop.ctx(), 40, 12));

    std::mt19937 rng(20260315);
    QElapsedTimer elapsed;
    elapsed.start();
    int kills = 0;
    int beforeReady = 0;
    while (elapsed.elapsed() < seconds * 1000LL || kills < minKills) {
        const unsigned seed = rng();
        QProcess child;
        child.start(QStringLiteral(CRASH_DAY), {shop.folder(), QString::number(seed)});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        // Now and then the kill lands while the shop is still being opened
        // (and a hot journal rolled back).
        const bool early = std::bernoulli_distribution(0.1)(rng);
        if (early) {
            ++beforeReady;
        } else {
            QVERIFY2(child.waitForReadyRead(20000), qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
            QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        }
        // Opening takes the child about a tenth of a second; after that a step
        // of the day takes about a millisecond.
        const int pause = std::uniform_int_distribution<int>(0, early ? 150000 : 60000)(rng);
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
        QVERIFY2(child.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the child ended by itself: %1")
                                .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        ++kills;

        // The check's connection stays open: its next read finds a journal the
        // child left and rolls it back, as a fresh open (the next child's, and
        // every tenth kill here) does. Opening costs the key derivation.
        if (kills % 10 == 0) {
            shop.ctx().closeDatabase();
            const Outcome<> opened = shop.ctx().openDatabase();
            QVERIFY2(opened,
                     qPrintable(QStringLiteral("kill %1 (seed %2): %3").arg(kills).arg(seed).arg(opened.diagnostic())));
        }
        const QStringList broken = CrashDay::violations(shop.db());
        QVERIFY2(broken.isEmpty(),
                 qPrintable(QStringLiteral("kill %1 (seed %2):\n%3").arg(kills).arg(seed).arg(broken.join('\n'))));
    }
    shop.ctx().closeDatabase();
    QVERIFY(shop.ctx().openDatabase());
    const qint64 rentals = shop.count(QStringLiteral("zjk"));
    const qint64 bookings = shop.count(QStringLiteral("money_log"));
    const qint64 archived = shop.count(QStringLiteral("zjk_archive"));
    const qint64 clearings = shop.count(QStringLiteral("ledger_clearing"));
    qInfo("%d kills (%d while opening) in %.1f s, 0 violations; the shop ended with %lld rentals, %lld archived by "
          "%lld ledger clearings and %lld money log entries",
          kills, beforeReady, elapsed.elapsed() / 1000.0, rentals, archived, clearings, bookings);
    // The children did real work between the kills.
    QVERIFY(rentals > 0);
}

namespace {

// What may stay in the folder after the start's repair: the shop's own files
// and complete archives, never a leftover of the operation the kill stopped.
QStringList strays(const QString& folder) {
    static const QList<std::pair<QString, QRegularExpression>> allowed{
        {QString(), QRegularExpression(QStringLiteral("^(kbt\\.db(-journal|\\.checked)?|bookshop\\.lock)$"))},
        {QStringLiteral("备份"),
         QRegularExpression(
             QStringLiteral("^(手动|自动备份|自动备份-\\d{8}|恢复前-\\d{8}-\\d{6}|升级前-\\d{8}-\\d{6})\\.bf$"))},
        // The child's own scratch file for turning the shop back to old pages.
        {QStringLiteral("外面"), QRegularExpression(QStringLiteral("^(外面\\.bf|旧页\\.db(-journal)?)$"))},
    };
    QStringList found;
    for (const auto& [sub, names] : allowed) {
        const QDir dir(QDir(folder).filePath(sub));
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!names.match(name).hasMatch())
                found << QDir(sub).filePath(name);
        }
    }
    return found;
}

} // namespace

// Kills during backup (into 备份 and elsewhere), restore, compaction and the
// exit backup: the next start must find a shop that opens, whole, without an
// old backup, and no file the killed operation left.
void CrashTest::killsDuringFileOperationsNeedNoOldBackup() {
    if (!TestShop::testServer().isEmpty())
        QSKIP("the shop's file operations: a server shop has none");
    const int minKills = setting("CRASH_TEST_FILE_KILLS", 40);
    TestShop shop;
    QVERIFY(CrashDay::generateShop(shop.ctx(), 30, 10));
    QVERIFY(QDir(shop.folder()).mkpath(QStringLiteral("备份")));
    QVERIFY(QDir(shop.folder()).mkpath(QStringLiteral("外面")));
    shop.ctx().closeDatabase();

    // The start after each kill checks the shop's file in the real checker.
    shop.ctx().setCheckerProgram(QStringLiteral(CHECKER));
    std::mt19937 rng(20261213);
    int repaired = 0;
    int removed = 0;
    int duringUpgrade = 0;
    for (int kills = 1; kills <= minKills; ++kills) {
        const unsigned seed = rng();
        QProcess child;
        child.start(QStringLiteral(FILE_DAY), {shop.folder(), QString::number(seed)});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        QVERIFY2(child.waitForReadyRead(20000), qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        // A file operation on this shop takes some tens of milliseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 800000)(rng)));
        QVERIFY2(child.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the child ended by itself: %1")
                                .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        const QList<QByteArray> said = child.readAllStandardOutput().trimmed().split('\n');
        if (said.last() == "operation 5")
            ++duringUpgrade;

        // The next start: the folder is free, repaired, and the shop opens.
        QCOMPARE(shop.ctx().lockFolder(), FolderLock::Result::Taken);
        const FolderRecovery::Report report = shop.ctx().recoverFolder();
        repaired += report.putBack.size();
        removed += report.removed.size();
        const Outcome<> opened = shop.ctx().openDatabase(AppContext::OpenCheck::Quick);
        QVERIFY2(opened,
                 qPrintable(QStringLiteral("kill %1 (seed %2): %3").arg(kills).arg(seed).arg(opened.diagnostic())));
        const QStringList left = strays(shop.folder());
        QVERIFY2(left.isEmpty(),
                 qPrintable(QStringLiteral("kill %1 (seed %2) left: %3").arg(kills).arg(seed).arg(left.join(' '))));
        const QStringList broken = CrashDay::violations(shop.db());
        QVERIFY2(broken.isEmpty(),
                 qPrintable(QStringLiteral("kill %1 (seed %2):\n%3").arg(kills).arg(seed).arg(broken.join('\n'))));
        shop.ctx().closeDatabase();
        shop.ctx().unlockFolder(); // the next child's start takes it
    }
    qInfo("%d kills during file operations (%d of them while the shop was turned to old pages or upgraded); the starts "
          "after them put %d files back and removed %d leftovers",
          minKills, duringUpgrade, repaired, removed);
}

namespace {

// A counter process working its day on the shop in folder until it is killed.
struct Counter {
    std::unique_ptr<QProcess> process;
    unsigned seed = 0;
};

Counter startCounter(const QString& folder, unsigned seed) {
    Counter c{std::make_unique<QProcess>(), seed};
    c.process->start(QStringLiteral(CRASH_DAY), {folder, QString::number(seed)});
    return c;
}

QString whatItSaid(QProcess& p) {
    return QString::fromLocal8Bit(p.readAllStandardError());
}

} // namespace

// Several counters work on one server shop at once (renting, settling, top-ups,
// ledger clearing) and one of them is killed at random moments while the
// others go on: after each kill the shop the server holds must be whole, and
// the other counters must not have been stopped by what the killed one left
// (its locks go with its connection).
void CrashTest::severalCountersSurviveKills() {
    if (TestShop::testServer().isEmpty())
        QSKIP("several counters share a shop on a server only");
    const int seconds = setting("CRASH_TEST_SECONDS", 20);
    const int minKills = setting("CRASH_TEST_COUNTER_KILLS", 30);
    constexpr int kCounters = 3;

    TestShop shop;
    // Few books and members: the counters meet on the same rows often.
    QVERIFY(CrashDay::generateShop(shop.ctx(), 24, 8));
    std::mt19937 rng(20261214);
    std::vector<Counter> counters;
    for (int i = 0; i < kCounters; ++i)
        counters.push_back(startCounter(shop.folder(), rng()));
    for (Counter& c : counters) {
        QVERIFY2(c.process->waitForReadyRead(30000), qPrintable(whatItSaid(*c.process)));
        QCOMPARE(c.process->readLine().trimmed(), QByteArray("ready"));
    }
    QElapsedTimer elapsed;
    elapsed.start();
    int kills = 0;
    while (elapsed.elapsed() < seconds * 1000LL || kills < minKills) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150000)(rng)));
        for (Counter& c : counters)
            QVERIFY2(
                c.process->state() == QProcess::Running,
                qPrintable(QStringLiteral("counter %1 ended by itself: %2").arg(c.seed).arg(whatItSaid(*c.process))));
        Counter& victim = counters[std::uniform_int_distribution<std::size_t>(0, counters.size() - 1)(rng)];
        victim.process->kill();
        QVERIFY(victim.process->waitForFinished(10000));
        ++kills;
        const QStringList broken = CrashDay::violations(shop.db());
        QVERIFY2(
            broken.isEmpty(),
            qPrintable(QStringLiteral("kill %1 (counter %2):\n%3").arg(kills).arg(victim.seed).arg(broken.join('\n'))));
        victim = startCounter(shop.folder(), rng());
        QVERIFY2(victim.process->waitForReadyRead(30000), qPrintable(whatItSaid(*victim.process)));
        QCOMPARE(victim.process->readLine().trimmed(), QByteArray("ready"));
    }
    for (Counter& c : counters) {
        c.process->kill();
        QVERIFY(c.process->waitForFinished(10000));
    }
    QCOMPARE(CrashDay::violations(shop.db()), QStringList());
    const qint64 rentals = shop.count(QStringLiteral("zjk")) + shop.count(QStringLiteral("zjk_archive"));
    qInfo("%d kills among %d counters in %.1f s, 0 violations; %lld rentals made, %lld money log entries", kills,
          kCounters, elapsed.elapsed() / 1000.0, rentals, shop.count(QStringLiteral("money_log")));
    QVERIFY(rentals > 0);
}

QTEST_GUILESS_MAIN(CrashTest)
#include "tst_crash.moc"
