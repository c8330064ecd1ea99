// Makes a program folder holding a shop of realistic size and shape: books
// stocked over the years, members of every type, rentals with rising dates
// whose traffic falls on a few popular titles and members, and the counters
// kept by the program (lend counts, borrowed counts, lent flags) agreeing with
// the rentals.
#include "Bench.h"

#include "common/Money.h"
#include "common/Numbers.h"
#include "store/AppContext.h"
#include "store/BulkLoad.h"
#include "store/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kBooks = Bench::kGeneratedBooks;
constexpr int kCopiesPerTitle = 5;
constexpr int kMembers = Bench::kGeneratedMembers;
constexpr int kHeavyMembers = 3;
constexpr int kHeavyOpen = 500;
constexpr int kYears = 8;
constexpr int kBatch = 50'000;

const char* const kTypes[] = {"魔幻类", "修真类", "网游类", "军事类", "都市类", "言情类", "漫画类", "武侠类"};
const char* const kMemberTypes[] = {"初级会员", "中级会员", "高级会员", "VIP会员"};

QString bookNumber(int book) {
    return QStringLiteral("%1-%2").arg(book / kCopiesPerTitle, 6, 10, QLatin1Char('0')).arg(book % kCopiesPerTitle + 1);
}
QString memberNumber(int member) {
    return QStringLiteral("%1").arg(member + 1, 6, 10, QLatin1Char('0'));
}

// A skewed pick in [0, n): u^power crowds the picks at the low end, and a
// fixed shuffle of the indexes spreads the favourites over the whole table.
struct SkewedPick {
    int n;
    double power;
    qint64 stride; // coprime with n
    int operator()(std::mt19937_64& rng) const {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        const int rank = std::min(n - 1, static_cast<int>(std::pow(u, power) * n));
        return static_cast<int>((rank * stride + 7) % n);
    }
};

struct BookState {
    qint32 firstDay = -1; // days since the shop's start of its first rental
    qint32 lent = 0;
    bool out = false;
};
struct MemberState {
    qint32 firstDay = -1;
    qint32 borrowed = 0;
};

} // namespace

int Bench::generate(const QString& folder, qint64 rentals, quint64 seed) {
    QDir().mkpath(folder);
    AppContext ctx(QDir(folder).absolutePath());
    if (QFile::exists(ctx.databasePath())) {
        err() << "refusing to overwrite " << ctx.databasePath() << "\n";
        return 1;
    }
    if (Outcome<> s = Schema::createDelivered(ctx.databasePath(), ctx.databaseKey()); !s) {
        err() << "cannot create the shop: " << s.diagnostic() << "\n";
        return 1;
    }
    if (Outcome<> s = ctx.openDatabase(); !s) {
        err() << "cannot open the shop: " << s.diagnostic() << "\n";
        return 1;
    }
    Database& db = ctx.db();
    // Only this tool's connection: a large cache keeps the index updates in memory.
    // A new file that is thrown away when the tool stops half-way: no need to
    // wait for the disk after every batch.
    static_cast<void>(db.execScript(QStringLiteral("PRAGMA cache_size=-262144; PRAGMA synchronous=OFF")));
    // The rows go in without the large tables' indexes and triggers, which are
    // made again at the end, as the import of an old shop does.
    Outcome<IndexesSetAside> aside =
        IndexesSetAside::take(db, {QStringLiteral("tsk"), QStringLiteral("hyk"), QStringLiteral("zjk")});
    if (!aside) {
        err() << "cannot set the indexes aside: " << aside.diagnostic() << "\n";
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    std::mt19937_64 rng(seed);
    const QDate today = QDate::currentDate();
    const QDate start = today.addYears(-kYears);
    const qint64 span = start.daysTo(today);

    const SkewedPick pickBook{kBooks, 3.0, 104'729};
    const SkewedPick pickMember{kMembers, 2.5, 7'919};
    std::vector<BookState> books(kBooks);
    std::vector<MemberState> members(kMembers);

    // A few members with a long list of books out: the rental desk's worst case.
    std::vector<int> heavy;
    for (int i = 0; i < kHeavyMembers; ++i)
        heavy.push_back(kMembers - 1 - i * 997);
    const qint64 heavyEach = std::min<qint64>(kHeavyOpen, rentals / 20);
    // Their open rentals fall into the last tenth of the rentals, spread out.
    const qint64 heavyWindow = std::max<qint64>(1, rentals / 10);
    const qint64 heavyFrom = rentals - heavyWindow;
    const qint64 heavyTotal = heavyEach * kHeavyMembers;
    qint64 heavyDone = 0;

    const QString kOut = QStringLiteral("未还"), kBack = QStringLiteral("已还");
    const QString kPaid = QStringLiteral("已清"), kUnpaid = QStringLiteral("未清");
    const QString kNew = QStringLiteral("新"), kOld = QStringLiteral("旧");

    std::uniform_real_distribution<double> unit(0.0, 1.0);
    qint64 openCount = 0, creditCount = 0;
    for (qint64 done = 0; done < rentals;) {
        Transaction tx(db);
        Statement insert = db.prepare(QStringLiteral(
            "INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs,hf,hsrq,zjts,hjzj,qf) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        const qint64 batchEnd = std::min(rentals, done + kBatch);
        for (; done < batchEnd; ++done) {
            const qint32 day = static_cast<qint32>(done * span / std::max<qint64>(1, rentals));
            const QDate rented = start.addDays(day);
            // Heavy members' open rentals: evenly over the window, until each has its share.
            bool heavyOpen = false;
            int member = 0;
            if (done >= heavyFrom && heavyDone < heavyTotal &&
                (done - heavyFrom) * heavyTotal / heavyWindow >= heavyDone) {
                heavyOpen = true;
                member = heavy[heavyDone % kHeavyMembers];
            } else {
                member = pickMember(rng);
            }
            int book = pickBook(rng);
            for (int tries = 0; books[book].out && tries < 20; ++tries)
                book = pickBook(rng);
            if (books[book].out) // a crowd of favourites all out: any book on the shelf
                while (books[book].out)
                    book = (book + 1) % kBooks;
            // About one rental in a hundred is still out, more of them recent.
            const double recent = static_cast<double>(done) / static_cast<double>(rentals);
            const bool open = heavyOpen || unit(rng) < 0.002 + 0.016 * recent * recent;
            const double rent = 0.3 + 0.1 * static_cast<int>(unit(rng) * 6);
            const QString marker = unit(rng) < 0.15 ? kNew : kOld;

            insert.reset();
            insert.bind(1, memberNumber(member)).bind(2, bookNumber(book)).bind(3, Money::fromStored(rent));
            insert.bind(4, rented).bind(6, marker);
            if (open) {
                insert.bind(5, 10.0 + 10.0 * static_cast<int>(unit(rng) * 4)).bind(7, kOut);
                insert.bindNull(8).bindNull(9).bindNull(10).bind(11, kUnpaid);
                books[book].out = true;
                ++openCount;
                if (heavyOpen)
                    ++heavyDone;
            } else {
                // Most books come back within a week or two; a few stay long.
                // ... and none comes back after today.
                const int days = std::min<int>(1 + static_cast<int>(std::pow(unit(rng), 2.0) * 40),
                                               std::max<qint64>(1, rented.daysTo(today)));
                const bool credit = unit(rng) < 0.004;
                insert.bind(5, 0.0).bind(7, kBack).bind(8, rented.addDays(days)).bind(9, days);
                insert.bind(10, Money::fromStored(rent * days)).bind(11, credit ? kUnpaid : kPaid);
                creditCount += credit ? 1 : 0;
            }
            if (Outcome<> s = insert.exec(); !s) {
                err() << "insert failed: " << s.diagnostic() << "\n";
                return 1;
            }
            if (books[book].firstDay < 0)
                books[book].firstDay = day;
            ++books[book].lent;
            if (members[member].firstDay < 0)
                members[member].firstDay = day;
            ++members[member].borrowed;
        }
        if (Outcome<> s = tx.commit(); !s) {
            err() << "commit failed: " << s.diagnostic() << "\n";
            return 1;
        }
    }

    {
        Transaction tx(db);
        Statement insert =
            db.prepare(QStringLiteral("INSERT INTO tsk (tsid,sm,smpy,rkrq,bb,lx,zj,dj,bjcs,zz,wz,bz,cjh) "
                                      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int b = 0; b < kBooks; ++b) {
            const BookState& state = books[b];
            // Stocked before its first rental; never-rented copies any time.
            const qint32 stocked = state.firstDay >= 0 ? std::max(0, state.firstDay - static_cast<int>(unit(rng) * 60))
                                                       : static_cast<qint32>(unit(rng) * span);
            const int title = b / kCopiesPerTitle;
            const QString lost = QStringLiteral("丢失");
            const bool isLost = !state.out && unit(rng) < 0.003;
            insert.reset();
            insert.bindAll(bookNumber(b), QStringLiteral("书名%1").arg(title), QStringLiteral("SM%1").arg(title),
                           start.addDays(stocked), QStringLiteral("第%1版").arg(1 + title % 3),
                           QString::fromUtf8(kTypes[title % 8]), Money::fromStored(0.3 + 0.1 * (title % 6)),
                           Money::fromStored(15.0 + title % 30), static_cast<qint64>(state.lent),
                           QStringLiteral("作者%1").arg(title % 5000), QStringLiteral("架%1").arg(title % 200),
                           QString(), state.out ? QStringLiteral("出借") : (isLost ? lost : QStringLiteral("在库")));
            if (Outcome<> s = insert.exec(); !s) {
                err() << "insert failed: " << s.diagnostic() << "\n";
                return 1;
            }
        }
        Statement member =
            db.prepare(QStringLiteral("INSERT INTO hyk (hyid,hyxm,xmpy,hyxb,hylx,zfje,jsbs,djrq,lxhm,yxzj,lxdz) "
                                      "VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        for (int m = 0; m < kMembers; ++m) {
            const MemberState& state = members[m];
            const qint32 joined = state.firstDay >= 0 ? std::max(0, state.firstDay - static_cast<int>(unit(rng) * 30))
                                                      : static_cast<qint32>(unit(rng) * span);
            member.reset();
            member.bindAll(memberNumber(m), QStringLiteral("会员%1").arg(m), QStringLiteral("HY%1").arg(m),
                           QString::fromUtf8(m % 3 == 0 ? "女" : "男"), QString::fromUtf8(kMemberTypes[m % 4]),
                           Money::fromStored(static_cast<int>(unit(rng) * 200)), static_cast<qint64>(state.borrowed),
                           start.addDays(joined), QStringLiteral("13%1").arg(100000000 + m), QStringLiteral("身份证"),
                           QStringLiteral("某市某路%1号").arg(m % 900));
            if (Outcome<> s = member.exec(); !s) {
                err() << "insert failed: " << s.diagnostic() << "\n";
                return 1;
            }
        }
        if (Outcome<> s = tx.commit(); !s) {
            err() << "commit failed: " << s.diagnostic() << "\n";
            return 1;
        }
    }
    if (Outcome<> s = aside->restore(); !s) {
        err() << "cannot make the indexes again: " << s.diagnostic() << "\n";
        return 1;
    }
    ctx.closeDatabase();
    out() << "generated " << kBooks << " books, " << kMembers << " members, " << rentals << " rentals (" << openCount
          << " out, " << creditCount << " on credit, " << heavyEach << " out for each of members";
    for (int h : heavy)
        out() << " " << memberNumber(h);
    out() << ") in " << timer.elapsed() << " ms\n";
    out().flush();
    return 0;
}

QString Bench::heavyMember() {
    return memberNumber(kMembers - 1);
}

QString Bench::generatedBookNumber(int book) {
    return bookNumber(book);
}

QString Bench::generatedMemberNumber(int member) {
    return memberNumber(member);
}
