// The child of the read-only and full-disk tests: opens the shop in the folder
// given, as whatever user and with whatever limits its parent set, and runs one
// operation. It prints "done", or "failed" and the message the operator would
// get (a notice's title and text, or a file operation's reason).
#include "CrashDay.h"

#include "TestClocks.h"
#include "rental/RentalDesk.h"
#include "reports/ListExport.h"
#include "reports/MainLists.h"
#include "settings/SettingsEditor.h"
#include "store/AppContext.h"
#include "store/BackupService.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// What one operation came to: whether it was done, and otherwise the message the operator would
// have been shown.
struct Result {
    bool done = false;
    QString message;
};

// Turns any outcome into a Result. A failure that carries a notice gives the notice's title and
// text on two lines, and any other failure gives its diagnostic.
template <typename T> Result from(const Outcome<T>& out) {
    if (out)
        return {true, {}};
    return {false, out.notice() ? out.notice()->title + QLatin1Char('\n') + out.notice()->text : out.diagnostic()};
}

// Rents copy B001-1 to member M000 as a junior, passing on the stocked value from the book's load.
// If the load fails, that failure is the result and no rental is tried.
Result rent(AppContext& ctx) {
    RentalDesk desk(ctx);
    const Outcome<CounterBook> book = desk.loadBook(QStringLiteral("B001-1"), MemberTypes::Junior);
    if (!book)
        return from(book);
    return from(desk.rent(
        {QStringLiteral("M000"), QStringLiteral("B001-1"), book->stocked, QStringLiteral("0.5"), QStringLiteral("5")}));
}

// Ticks every rental the load of M000 returns and settles them all in the mode given. A failed
// load is returned in place of a settlement.
Result settle(AppContext& ctx, PaymentMode mode) {
    RentalDesk desk(ctx);
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("M000"));
    if (!member)
        return from(member);
    QSet<qint64> ticked;
    for (const RentalRow& row : member->rentals)
        ticked.insert(row.id);
    return from(desk.settle({QStringLiteral("M000"), member->rentals, ticked, mode}));
}

// Loads the settings and saves them back with only reminderDays changed to 9.
Result saveSettings(AppContext& ctx) {
    SettingsEditor editor(ctx);
    Outcome<SettingsValues> values = editor.load();
    if (!values)
        return from(values);
    SettingsValues changed = *values;
    changed.reminderDays = QStringLiteral("9");
    return from(editor.save(changed));
}

// Matches the operation by its exact name. An unknown name gives a failed result naming it, not an
// early exit.
Result run(AppContext& ctx, const QString& operation) {
    const QString backups = QDir(ctx.folder()).filePath(QStringLiteral("备份"));
    if (operation == QLatin1String("rent"))
        return rent(ctx);
    if (operation == QLatin1String("settle-cash"))
        return settle(ctx, PaymentMode::Cash);
    if (operation == QLatin1String("settle-account"))
        return settle(ctx, PaymentMode::Account);
    if (operation == QLatin1String("settle-credit"))
        return settle(ctx, PaymentMode::Credit);
    if (operation == QLatin1String("settings"))
        return saveSettings(ctx);
    // Writes the whole book list to 图书.csv in the shop's folder under two column headings.
    if (operation == QLatin1String("export")) {
        MainListSource books(ctx.db(), MainList::whole(ListKind::Books));
        return from(ListExport::writeCsv(QDir(ctx.folder()).filePath(QStringLiteral("图书.csv")),
                                         {QStringLiteral("序号"), QStringLiteral("图书编号")}, books, {}));
    }
    if (operation == QLatin1String("backup"))
        return from(BackupService(ctx).backup(QDir(backups).filePath(QStringLiteral("新备份.bf"))));
    if (operation == QLatin1String("restore"))
        return from(BackupService(ctx).restore(QDir(backups).filePath(QStringLiteral("旧备份.bf"))));
    return {false, QStringLiteral("no operation %1").arg(operation)};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: fault_op FOLDER OPERATION\n");
        return 2;
    }
    // The clock is fixed at one moment, so every run sees the same time.
    auto clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(11, 0)));
    AppContext ctx(args.at(1), std::move(clock), std::make_unique<RecordingSystemClock>());
    // When the shop cannot be opened, the child exits with 3 and writes no done or failed line.
    if (const Outcome<> opened = ctx.openDatabase(); !opened) {
        std::fprintf(stderr, "cannot open the shop: %s\n", qPrintable(opened.diagnostic()));
        return 3;
    }
    ctx.setOperatorName(CrashDay::Owner);
    const Result result = run(ctx, args.at(2));
    // The exit code is 0 whether or not the operation worked, so the parent must read the first
    // output line. The message follows it with no trailing newline.
    std::fputs(result.done ? "done\n" : "failed\n", stdout);
    std::fputs(result.message.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return 0;
}
