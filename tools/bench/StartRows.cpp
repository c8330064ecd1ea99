// The start rows of `bookshop-bench run`: the program from its start to the
// login window, warm and cold (the page cache emptied first), against an
// empty Qt program showing one dialog; and the peak memory there.
#include "Bench.h"
#include "Pairs.h"

#include "store/AppContext.h"
#include "store/BackupArchive.h"
#include "store/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <unistd.h>

using namespace Bench;

namespace {

// Runs a program to its login window (BOOKSHOP_EXIT_AT_LOGIN=1 ends it there)
// and gives its wall time and the peak memory it reports.
struct Start {
    double ms = -1;
    double peakKib = -1;
};
Start startToLogin(const QString& program, const QStringList& args) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BOOKSHOP_EXIT_AT_LOGIN"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    child.start(program, args);
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000))
        return {};
    Start s;
    s.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("peak-kib "))
            s.peakKib = line.mid(9).trimmed().toDouble();
    if (child.exitCode() != 0 || s.peakKib < 0)
        return {};
    return s;
}

// The page cache emptied, as after a reboot: root only.
bool dropCaches() {
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

} // namespace

bool Bench::addStartRows(Bed& bed, bool withCold) {
    const QString program = QDir(bed.binDir).filePath(QStringLiteral("bookshop"));
    const QString yardstick = QDir(bed.binDir).filePath(QStringLiteral("bookshop-emptydialog"));
    const QString empty = bed.tmp(QStringLiteral("empty-shop"));
    QDir().mkpath(empty);
    if (!Schema::createDelivered(QDir(empty).filePath(QStringLiteral("kbt.db")), bed.key)) {
        err() << "cannot create an empty shop\n";
        return false;
    }
    // The program waits a second on its splash on purpose; that is left out.
    constexpr double kSplashWait = 1000;
    // Cold starts need root and a /proc/sys that takes the write.
    const bool canDrop = withCold && ::geteuid() == 0 && dropCaches();
    for (const auto& [shopName, shopFolder] :
         {std::pair{QStringLiteral("empty shop"), empty}, std::pair{QStringLiteral("this shop"), bed.folder}}) {
        for (const bool cold : {false, true}) {
            if (cold && !canDrop)
                continue;
            const QString how = cold ? QStringLiteral("cold, ") : QStringLiteral("warm, ");
            bed.add({QStringLiteral("start to the login window, ") + how + shopName +
                         QStringLiteral(" (less the 1 s splash wait)"),
                     QStringLiteral("a Qt program showing one dialog"),
                     [=, key = bed.key] {
                         // As after the clerk's last exit: the file read whole then and noted
                         // (not timed; only when something wrote to it since).
                         AppContext shop(shopFolder);
                         if (!shop.databaseUnchangedSinceChecked() &&
                             BackupArchive::checkShopFile(shop.databasePath(), key, BackupArchive::CheckDepth::Quick))
                             shop.noteDatabaseChecked();
                         if (cold && !dropCaches())
                             return -1.0;
                         const Start s = startToLogin(program, {QStringLiteral("--folder"), shopFolder});
                         return s.ms < 0 ? -1 : s.ms - kSplashWait;
                     },
                     [=] {
                         if (cold && !dropCaches())
                             return -1.0;
                         return startToLogin(yardstick, {}).ms;
                     },
                     {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
        }
        Pair memory{QStringLiteral("peak memory at the login window, ") + shopName,
                    QStringLiteral("a Qt program showing one dialog"),
                    [=] {
                        return startToLogin(program, {QStringLiteral("--folder"), shopFolder}).peakKib;
                    },
                    [=] { return startToLogin(yardstick, {}).peakKib; },
                    {}};
        memory.unit = QStringLiteral("KiB");
        bed.add(std::move(memory));
    }
    return true;
}
