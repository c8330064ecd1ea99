// Times the main lists on a shop made by bookshop-bench-store (pass its folder):
// first and last pages, the key map, counters and rankings. Not a test.
#include "reports/MainLists.h"
#include "reports/StatusFigures.h"
#include "store/AppContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

// Shared by timeIt and main, so all output goes through one stream.
QTextStream out(stdout);

// Calls fn once and prints its wall time in milliseconds with two decimals, along with the number
// it returned. It then flushes, so each line shows as soon as its step ends.
template <typename Fn>
void timeIt(const char* what, Fn&& fn) {
    QElapsedTimer t;
    t.start();
    const qint64 result = fn();
    out << QStringLiteral("%1: %2 ms (result %3)\n")
               .arg(QString::fromUtf8(what))
               .arg(double(t.nsecsElapsed()) / 1e6, 0, 'f', 2)
               .arg(result);
    out.flush();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bookshop-bench-lists <folder made by bookshop-bench-store>\n";
        return 2;
    }
    AppContext ctx(QString::fromLocal8Bit(argv[1]));
    // Exit code 1 when the shop cannot be opened, and 2 for a missing folder argument.
    if (!ctx.openDatabase())
        return 1;
    for (ListKind kind : {ListKind::Books, ListKind::Members, ListKind::Rentals}) {
        out << "-- " << listTag(kind) << "\n";
        MainListSource source(ctx.db(), MainList::whole(kind));
        qint64 count = 0;
        // count is set here and read by the later steps, so this step must run first. With 1000
        // rows, the page near the end starts at 980 and the middle page at 500.
        timeIt("pager count", [&] { return count = *source.pagerCount(); });
        timeIt("first page", [&] { return source.page(1, 20)->size(); });
        // The same call is repeated on the same source, so comparing the two lines shows how much
        // a repeat costs against the first call.
        timeIt("first page again", [&] { return source.page(1, 20)->size(); });
        timeIt("page near the end (maps the keys)", [&] { return source.page(count - 20, 20)->size(); });
        timeIt("page near the end again", [&] { return source.page(count - 20, 20)->size(); });
        timeIt("middle page", [&] { return source.page(count / 2, 20)->size(); });
        timeIt("counters and ranking", [&] {
            return StatusPanelQueries::figures(ctx.db(), kind, newBookCutoff(ctx))->numbers[0];
        });
        MainListSource filtered(ctx.db(), MainList::counterList(kind, 2, newBookCutoff(ctx)));
        timeIt("counter 2 pager count", [&] { return *filtered.pagerCount(); });
        // pagerCount is called inside the timed lambda, so its cost is part of this line's time.
        timeIt("counter 2 page near the end", [&] { return filtered.page(*filtered.pagerCount() - 20, 20)->size(); });
        MainListSource none(ctx.db(), MainList::search(kind, searchChoices(kind).first().value, "no such"));
        timeIt("search without matches (one page)", [&] { return none.page(1, 20)->size(); });
    }
    return 0;
}
