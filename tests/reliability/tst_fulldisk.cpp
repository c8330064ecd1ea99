// Renting, settling and booking money on a disk that fills up: a file-size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored) makes every write past the given offset
// fail as a full disk would, also for root. The operation fails with its
// message and leaves the shop as it was; where the limit stops the first write,
// the database file is unchanged byte for byte.
#include "CrashDay.h"

#include "TestShop.h"
#include "members/MemberAccounts.h"
#include "members/MemberNotices.h"
#include "members/MemberRegistry.h"
#include "rental/RentalDesk.h"
#include "rental/RentalNotices.h"
#include "reports/ListExport.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using Operation = std::function<std::optional<Notice>(AppContext&)>;
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(QList<Notice>)

namespace {

// While it lives, no regular file can be written past the limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

// Every row the counter touches, as text.
QStringList content(TestShop& shop) {
    QStringList rows;
    for (const char* table : {"tsk", "hyk", "zjk", "money_log"}) {
        Statement st =
            shop.db().prepare(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QString::fromLatin1(table)));
        while (st.next()) {
            QStringList values;
            for (int c = 0; c < st.columnCount(); ++c)
                values << st.text(c);
            rows << QString::fromLatin1(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// A member with money, a book on the shelf and one rental out.
void fillShop(TestShop& shop) {
    QVERIFY(CrashDay::generateShop(shop.ctx(), 6, 2));
    RentalDesk desk(shop.ctx());
    const Outcome<CounterBook> book = desk.loadBook(QStringLiteral("B000-1"), MemberTypes::Junior);
    QVERIFY(book);
    QVERIFY(desk.rent({QStringLiteral("M000"), QStringLiteral("B000-1"), book->stocked, QStringLiteral("0.5"),
                       QStringLiteral("10")}));
}

std::optional<Notice> settleAll(AppContext& ctx, PaymentMode mode) {
    RentalDesk desk(ctx);
    const Outcome<LoadedMember> member = desk.loadMember(QStringLiteral("M000"));
    if (!member)
        return warning(QStringLiteral("test"), QStringLiteral("member not loaded"));
    QSet<qint64> ticked;
    for (const RentalRow& row : member->rentals)
        ticked.insert(row.id);
    const Outcome<Settlement> out = desk.settle({QStringLiteral("M000"), member->rentals, ticked, mode});
    return out ? std::nullopt : out.notice();
}

std::optional<Notice> rentAnother(AppContext& ctx) {
    RentalDesk desk(ctx);
    const Outcome<CounterBook> book = desk.loadBook(QStringLiteral("B001-1"), MemberTypes::Junior);
    if (!book)
        return warning(QStringLiteral("test"), QStringLiteral("book not loaded"));
    const Outcome<qint64> out = desk.rent(
        {QStringLiteral("M000"), QStringLiteral("B001-1"), book->stocked, QStringLiteral("0.5"), QStringLiteral("5")});
    return out ? std::nullopt : out.notice();
}

std::optional<Notice> topUp(AppContext& ctx) {
    const Outcome<> out = MemberAccounts(ctx).book(AccountDirection::TopUp, QStringLiteral("M001"), "25");
    return out ? std::nullopt : out.notice();
}

std::optional<Notice> modifyMember(AppContext& ctx) {
    MemberRegistry registry(ctx);
    Outcome<MemberFields> m = registry.read(QStringLiteral("M001"));
    if (!m)
        return warning(QStringLiteral("test"), QStringLiteral("member not read"));
    m->balanceText = QStringLiteral("1.5");
    const Outcome<> out = registry.modify(*m);
    return out ? std::nullopt : out.notice();
}

void addOperations() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QList<Notice>>("notices"); // the message of the step that failed
    QTest::newRow("renting") << Operation(rentAnother)
                             << QList<Notice>{RentalNotices::databaseFailed(), RentalNotices::lendMarkFailed()};
    QTest::newRow("settling in cash") << Operation([](AppContext& c) { return settleAll(c, PaymentMode::Cash); })
                                      << QList<Notice>{RentalNotices::databaseFailed()};
    QTest::newRow("settling from the account")
        << Operation([](AppContext& c) { return settleAll(c, PaymentMode::Account); })
        << QList<Notice>{RentalNotices::databaseFailed()};
    QTest::newRow("settling on credit") << Operation([](AppContext& c) { return settleAll(c, PaymentMode::Credit); })
                                        << QList<Notice>{RentalNotices::databaseFailed()};
    QTest::newRow("top-up") << Operation(topUp) << QList<Notice>{MemberNotices::topUpFailed()};
    QTest::newRow("balance typed over") << Operation(modifyMember) << QList<Notice>{MemberNotices::modifyFailed()};
}

} // namespace

class FullDiskTest : public QObject {
    Q_OBJECT

private slots:
    void fullDiskFailsWithoutWriting_data() { addOperations(); }
    void fullDiskFailsWithoutWriting();
    void diskFillingAtAnyOffsetIsAllOrNothing_data() { addOperations(); }
    void diskFillingAtAnyOffsetIsAllOrNothing();
    void exportOfShownRowsKeepsTheOldFile();
};

void FullDiskTest::fullDiskFailsWithoutWriting() {
    QFETCH(Operation, operation);
    QFETCH(QList<Notice>, notices);
    TestShop shop;
    fillShop(shop);
    const QStringList before = content(shop);
    const QByteArray bytes = shop.fileBytes(QStringLiteral("kbt.db"));
    std::optional<Notice> shown;
    {
        FileSizeLimit full(0);
        QVERIFY(full.isSet());
        shown = operation(shop.ctx());
    }
    QVERIFY(shown);
    QCOMPARE(*shown, notices.first());
    shop.ctx().closeDatabase();
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), bytes);
    QVERIFY(!QFile::exists(shop.path(QStringLiteral("kbt.db-journal"))));
    QVERIFY(shop.ctx().openDatabase());
    QCOMPARE(content(shop), before);
}

// The disk fills at every offset in turn, in the journal and in the database
// file: each attempt either completes or fails with its message and changes
// nothing, and the shop stays whole.
void FullDiskTest::diskFillingAtAnyOffsetIsAllOrNothing() {
    QFETCH(Operation, operation);
    QFETCH(QList<Notice>, notices);
    TestShop shop;
    fillShop(shop);
    const QStringList before = content(shop);
    const qint64 size = QFileInfo(shop.path(QStringLiteral("kbt.db"))).size();
    int failed = 0;
    int completed = 0;
    // The journal's header takes 512 bytes, then each page with its frame: one
    // stop inside every page.
    for (qint64 limit = 512; limit <= size + Database::kPageSize; limit += Database::kPageSize) {
        std::optional<Notice> shown;
        {
            FileSizeLimit full(static_cast<rlim_t>(limit));
            QVERIFY(full.isSet());
            shown = operation(shop.ctx());
        }
        // Reopened as after a restart: a journal left behind is rolled back.
        shop.ctx().closeDatabase();
        QVERIFY(shop.ctx().openDatabase());
        const QString where = QStringLiteral("limit %1 of %2").arg(limit).arg(size);
        QVERIFY2(CrashDay::violations(shop.db()).isEmpty(),
                 qPrintable(where + QLatin1Char(' ') + CrashDay::violations(shop.db()).join(QLatin1Char(' '))));
        if (!shown) {
            ++completed;
            break; // the operation fits: larger limits change nothing
        }
        ++failed;
        QVERIFY2(shown && notices.contains(*shown), qPrintable(where + QLatin1Char(' ') + shown->text));
        QVERIFY2(content(shop) == before, qPrintable(where));
    }
    QVERIFY(failed > 0);
    QCOMPARE(completed, 1);
    qInfo("%d full-disk faults injected, each refused cleanly", failed);
}

// The reminder's export writes rows it already holds: they all sit in the
// file's buffer until the end, where a full disk must still be noticed.
void FullDiskTest::exportOfShownRowsKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("提醒.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const QList<QStringList> rows(200, QStringList{QStringLiteral("A001"), QStringLiteral("三国演义")});
    std::optional<Outcome<qint64>> written;
    {
        FileSizeLimit limit(0);
        QVERIFY(limit.isSet());
        written = ListExport::writeCsv(path, {QStringLiteral("编号"), QStringLiteral("书名")}, rows);
    }
    QVERIFY(!*written);
    QCOMPARE(written->notice(), error(QStringLiteral("出错信息"), QStringLiteral("导出失败，文件无法写入！")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("提醒.csv")});
}

QTEST_GUILESS_MAIN(FullDiskTest)
#include "tst_fulldisk.moc"
