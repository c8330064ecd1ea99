// The child of the crash test: opens the shop in the folder given and works
// through a counter day from the seed given until it is killed. It says
// "ready" once the shop is open.
#include "CrashDay.h"

#include "TestClocks.h"
#include "store/AppContext.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: crash_day FOLDER SEED [STEPS]\n");
        return 2;
    }
    const unsigned seed = args.at(2).toUInt();
    const int steps = args.size() > 3 ? args.at(3).toInt() : 1000000;
    auto clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addDays(seed % 200));
    AppContext ctx(args.at(1), std::move(clock), std::make_unique<RecordingSystemClock>());
    if (const Outcome<> opened = ctx.openDatabase(); !opened) {
        std::fprintf(stderr, "cannot open the shop: %s\n", qPrintable(opened.diagnostic()));
        return 3;
    }
    ctx.setOperatorName(CrashDay::Operator);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const int committed = CrashDay::run(ctx, seed, steps);
    std::printf("committed %d\n", committed);
    return 0;
}
