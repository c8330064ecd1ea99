// The import row of `bookshop-bench run`: moving an old shop in from its
// Access file of the bench shop's size (its books, members and rentals), as
// the program does it (read by bookshop-readold, written, checked by
// bookshop-check and counted again), against mdb-export writing the same
// file's seven tables to CSV. The Access file is written once, untimed, by
// the tests' Jet writer.
#include "Bench.h"
#include "Pairs.h"

#include "JetWriter.h"
#include "OldShop.h"

#include "store/IsolatedCheck.h"
#include "store/OldShopReader.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

using namespace Bench;

namespace {

// An old shop of the given size: every rental's member and book exist, one
// in a hundred is still out.
QList<JetWriter::Table> oldShopOfSize(qint64 books, qint64 members, qint64 rentals) {
    // Starts from the empty old shop's tables and only gives the three named tables generated
    // rows; every other table keeps exactly what OldShop::empty() returns for it.
    QList<JetWriter::Table> tables = OldShop::empty().tables();
    // Clamped to at least one so that the rental rows' `i % bookCount` and `i % memberCount` below
    // never divide by zero, even when the bench shop has no books or members.
    const qint64 bookCount = std::max<qint64>(1, books);
    const qint64 memberCount = std::max<qint64>(1, members);
    for (JetWriter::Table& t : tables) {
        if (t.name == QStringLiteral("tsk")) {
            t.madeRows = bookCount;
            // Book i gets id i + 1 and the book number "i+1-1", the same form the rental rows
            // build, so rental i points at book i % bookCount + 1. For example, with 1000 books,
            // rental 1234 refers to "235-1". The note column is set on every twentieth book and
            // null on the rest.
            t.makeRow = [](qint64 i) -> QVariantList {
                return {i + 1,
                        QStringLiteral("%1-1").arg(i + 1),
                        QStringLiteral("图书%1").arg(i + 1),
                        QStringLiteral("TS"),
                        QDate(2015, 1, 1).addDays(i % 3000),
                        QStringLiteral("三联版"),
                        QStringLiteral("武侠类"),
                        0.5,
                        20.0 + double(i % 50),
                        qint64(i % 30),
                        QStringLiteral("作者"),
                        QStringLiteral("甲架"),
                        i % 20 == 0 ? QVariant(QStringLiteral("书角有折痕")) : QVariant(),
                        QStringLiteral("在库")};
            };
        } else if (t.name == QStringLiteral("hyk")) {
            t.madeRows = memberCount;
            // Member i is numbered "M" followed by i + 1, the same number the rental rows rebuild
            // from i % memberCount + 1. With 300 members, rental 1234 belongs to "M35".
            t.makeRow = [](qint64 i) -> QVariantList {
                return {i + 1,
                        QStringLiteral("M%1").arg(i + 1),
                        QStringLiteral("会员%1").arg(i + 1),
                        QStringLiteral("HY"),
                        QStringLiteral("男"),
                        QStringLiteral("初级会员"),
                        1.25 * double(i % 100),
                        qint64(i % 5),
                        QDate(2012, 1, 1).addDays(i % 4000),
                        QStringLiteral("13800000000"),
                        QVariant(),
                        QStringLiteral("北京路%1号").arg(i % 500)};
            };
        } else if (t.name == QStringLiteral("zjk")) {
            t.madeRows = rentals;
            t.makeRow = [bookCount, memberCount](qint64 i) -> QVariantList {
                // Every hundredth rental, starting with i = 0, is still out: it has no return
                // date, 20.0 in the sixth column, and the unreturned and uncleared status texts.
                // Every other rental is returned two days after it was lent (2016-01-03 against
                // 2016-01-01, both shifted by i % 3500).
                const bool out = i % 100 == 0;
                return {i + 1,
                        QStringLiteral("M%1").arg(i % memberCount + 1),
                        QStringLiteral("%1-1").arg(i % bookCount + 1),
                        0.5,
                        QDate(2016, 1, 1).addDays(i % 3500),
                        out ? 20.0 : 0.0,
                        QStringLiteral("旧"),
                        out ? QStringLiteral("未还") : QStringLiteral("已还"),
                        out ? QVariant() : QVariant(QDate(2016, 1, 3).addDays(i % 3500)),
                        2,
                        1.0,
                        out ? QStringLiteral("未清") : QStringLiteral("已清")};
            };
        }
    }
    return tables;
}

// mdb-export writing each of the seven tables into a CSV file of its own.
double exportAll(const QString& file, const QString& csvFolder) {
    // The seven tables that the row's reference label promises. Their order only decides the order
    // in which the child processes run.
    static const char* const kTables[] = {"tsk", "hyk", "zjk", "tslx", "yfk", "kbt", "窗口设置"};
    double total = 0;
    for (const char* table : kTables) {
        QProcess child;
        // Each table gets a CSV of its own in the scratch folder. The file is removed after it is
        // timed, so repeated runs do not fill the folder.
        const QString csv = csvFolder + QStringLiteral("/%1.csv").arg(QString::fromUtf8(table));
        child.setStandardOutputFile(csv);
        QElapsedTimer t;
        // The timer starts before the child is launched, so the reference is charged for process
        // start-up as well as the export.
        t.start();
        child.start(QStringLiteral("mdb-export"), {file, QString::fromUtf8(table)});
        // If any table's export fails to start within ten seconds, or exits non-zero, the whole
        // measurement returns -1, which the runner reads as a failure. waitForFinished(-1) waits
        // without a time limit.
        if (!child.waitForStarted(10000) || !child.waitForFinished(-1) || child.exitCode() != 0)
            return -1;
        // Per-table times are summed in milliseconds. Removing the CSV happens outside the timed
        // span.
        total += static_cast<double>(t.nsecsElapsed()) / 1e6;
        QFile::remove(csv);
    }
    return total;
}

} // namespace

void Bench::addImportRow(Bed& bed) {
    // The Access file is sized to the bench shop. These counts become the generated row counts,
    // and `rentals` is also the figure the import must reproduce for its run to count.
    const qint64 books = scalar(bed.db, QStringLiteral("SELECT count(*) FROM tsk"));
    const qint64 members = scalar(bed.db, QStringLiteral("SELECT count(*) FROM hyk"));
    const qint64 rentals = scalar(bed.db, QStringLiteral("SELECT count(*) FROM zjk"));
    const QString old = bed.tmp(QStringLiteral("old-shop.mdb"));
    const QString key = bed.key;
    const QString scratch = bed.scratch;
    // Writes the Access file only when it does not exist yet. Both sides call this first, so
    // whichever runs first pays for the write, and it always happens before any timer starts. The
    // lambda captures by value because the row outlives this function's locals.
    auto ensureOld = [=] {
        return QFile::exists(old) ||
               JetWriter::write(old, oldShopOfSize(books, members, rentals), QStringLiteral("5274"));
    };
    bed.add({QStringLiteral("import of an old shop's Access file of this size (read apart, written, checked)"),
             QStringLiteral("mdb-export of its seven tables to CSV"),
             [=] {
                 if (!ensureOld())
                     return -1.0;
                 OldShopReader::Programs programs;
                 programs.reader = OldShopReader::installedReader();
                 programs.checker = IsolatedCheck::installedChecker();
                 // If the installed reader or checker program cannot be found, the run counts as
                 // failed rather than being skipped.
                 if (programs.reader.isEmpty() || programs.checker.isEmpty())
                     return -1.0;
                 const QString target = scratch + QStringLiteral("/kbt.db.import");
                 OldShopImport::Result result;
                 QElapsedTimer t;
                 t.start();
                 // Only the conversion itself is timed. Finding the programs above and discarding
                 // the result below both fall outside the timed span.
                 const bool ok = OldShopReader::convert(programs, old, target, key, &result).ok();
                 const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
                 // The result is discarded whether or not the conversion succeeded. The check
                 // below then reads only the rental count stored in `result`.
                 OldShopImport::discard(result);
                 // A conversion that reports success but wrote a different number of rentals than
                 // the bench shop holds is also returned as a failure (-1).
                 return ok && result.written.rentals == rentals ? ms : -1.0;
             },
             [=] { return ensureOld() ? exportAll(old, scratch) : -1.0; },
             {Goal::RatioAtMost, 1.5, -1, QStringLiteral("≤ 1.5× reference")}});
}
