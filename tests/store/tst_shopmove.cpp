// Moving a shop from its file onto an empty server database and back into a
// new file: every row with its id, amounts exact to the fen (2.13, 10.10,
// negative balances), the server's counters past the ids, the kept figures
// right, and nothing half-written when the copy fails. Both sides are read
// here with the test's own queries, not the mover's.
#include "OutcomeChecks.h"
#include "ShopBuilder.h"
#include "TestShop.h"

#include "store/KeptFigures.h"
#include "store/Schema.h"
#include "store/ShopMove.h"
#include "store/ShopMoveNotices.h"
#include "store/SqlDialect.h"

#include "common/ConfigKeys.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace ShopBuilder;

namespace {

// An empty database of the tests' server for one test, dropped after it.
struct ServerDatabase {
    // Members are initialised in declaration order, so name gets a fresh database before address
    // is built from it; moving these two lines would build the address from an empty name.
    QString name = TestShop::newServerDatabase();
    ServerAddress address = TestShop::serverAddress(name);
    // The QTest macros fail a test by returning from it, so the destructor still drops the
    // database when a check in the middle fails.
    ~ServerDatabase() { TestShop::dropServerDatabase(name); }
    // qFatal ends the whole test run rather than failing one test, since no later check could run
    // without the moved shop.
    void open(Database& db) const {
        if (!db.openServer(address))
            qFatal("cannot open the moved shop on the test server");
    }
};

// A small shop with the amounts that go wrong first: fractions of a yuan a
// float would not keep, a balance below zero, a rental archived by a clearing,
// a gap in the ids where a book was deleted.
void fillAwkwardShop(Database& db) {
    // The three balances, 2.13 + 10.10 - 3.07, are the 9.16 that the other tests check on both
    // sides.
    QVERIFY_OUTCOME(add(db, Member{.number = QStringLiteral("A001"), .balance = 2.13}));
    QVERIFY_OUTCOME(add(db, Member{.number = QStringLiteral("A002"), .type = MemberTypes::Vip, .balance = 10.10}));
    QVERIFY_OUTCOME(
        add(db, Member{.number = QStringLiteral("A003"), .balance = -3.07, .name = QStringLiteral("李四")}));
    QVERIFY_OUTCOME(add(db, Book{.number = QStringLiteral("B001"), .dailyRent = 0.35, .price = 10.10}));
    QVERIFY_OUTCOME(add(db, Book{.number = QStringLiteral("B002"), .dailyRent = 2.13, .price = 29.99}));
    QVERIFY_OUTCOME(add(db, Book{.number = QStringLiteral("B003"), .title = QStringLiteral("已删")}));
    QVERIFY_OUTCOME(add(db, Book{.number = QStringLiteral("B004"), .dailyRent = 0.10}));
    // Deleting B003 after B004 was added leaves the book ids 1, 2 and 4, so ontoTheServerAndBack
    // expects the next book to get 5, not 3 or 4.
    QVERIFY_OUTCOME(db.exec(QStringLiteral("DELETE FROM tsk WHERE tsid='B003'")));
    // The first rental is the one reminder_mark and zjk_archive point to by id 1.
    QVERIFY_OUTCOME(add(db, Rental{.member = QStringLiteral("A001"),
                                   .book = QStringLiteral("B001"),
                                   .rented = QDate(2026, 3, 1),
                                   .dailyRent = 0.35,
                                   .deposit = 5}));
    // Its charge of 10.10 and the third rental's 2.13 add up to the 12.23 that
    // reportNamesEveryTableAndAmount expects as the hjzj sum.
    QVERIFY_OUTCOME(add(db, Rental{.member = QStringLiteral("A002"),
                                   .book = QStringLiteral("B002"),
                                   .rented = QDate(2026, 3, 2),
                                   .dailyRent = 2.13,
                                   .returned = RentalFlags::Returned,
                                   .settled = RentalFlags::Paid,
                                   .days = 5,
                                   .charge = 10.10}));
    // This third rental, id 3, is the one failedCopyLeavesNoHalfShop gives a day the server cannot
    // read.
    QVERIFY_OUTCOME(add(db, Rental{.member = QStringLiteral("A003"),
                                   .book = QStringLiteral("B004"),
                                   .rented = QDate(2026, 3, 3),
                                   .returned = RentalFlags::Returned,
                                   .days = 3,
                                   .charge = 2.13}));
    // The amounts are bound through Money rather than as doubles, so the file holds the value
    // Money stores for -3.07.
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO money_log (at,operator,member,kind,amount,balance) "
                                           "VALUES (?,?,?,?,?,?)"),
                            QStringLiteral("2026-03-02 10:00:00"), QStringLiteral("书店老板"), QStringLiteral("A003"),
                            QStringLiteral("充值"), Money::fromStored(-3.07), Money::fromStored(-3.07)));
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO ledger_clearing (cleared_at,operator,amount,rentals) "
                                           "VALUES (?,?,?,?)"),
                            QStringLiteral("2026-02-28 18:00:00"), QStringLiteral("书店老板"), Money::fromStored(12.23),
                            1));
    // The archive row is written with its id and clearing_id fixed at 1, tying it to the clearing
    // inserted just before.
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO zjk_archive (id,hyid,tsid,rzj,jsrq,bsyj,xjs,hf,hsrq,zjts,hjzj,"
                                           "qf,clearing_id) VALUES (1,'A001','B001',2.13,'2026-02-01',0,'旧',"
                                           "'已还','2026-02-03',2,4.26,'已清',1)")));
    QVERIFY_OUTCOME(db.exec(QStringLiteral("INSERT INTO reminder_mark (rental_id,reminded_on,operator) VALUES "
                                           "(1,'2026-03-14','书店员工')")));
    // This puts a negative amount in kbt's row 1, which kCompared compares to the fen.
    QVERIFY_OUTCOME(db.exec(QStringLiteral("UPDATE kbt SET ye=? WHERE id=1"), Money::fromStored(-0.01)));
}

// money holds 0-based positions in the columns list; for hyk, position 4 is zfje.
struct Rows {
    const char* table;
    const char* columns; // the first one orders the rows
    QList<int> money;    // positions of amounts, compared to the fen
};

// compareShops fails on any table here that is empty in the first shop, so a table added to this
// list needs rows in the test shop. The non-ASCII column names of 窗口设置 are quoted here because the
// text is pasted into the SQL as it stands.
const Rows kCompared[] = {
    {"hyk", "id,hyid,hyxm,hylx,zfje,djrq", {4}},
    {"tsk", "id,tsid,sm,zj,dj,cjh,rkrq", {3, 4}},
    {"zjk", "id,hyid,tsid,rzj,jsrq,bsyj,hf,qf,zjts,hjzj", {3, 5, 9}},
    {"zjk_archive", "id,hyid,rzj,hjzj,clearing_id", {2, 3}},
    {"ledger_clearing", "id,cleared_at,amount,rentals", {2}},
    {"money_log", "id,at,member,kind,amount,balance", {4, 5}},
    {"reminder_mark", "rental_id,reminded_on,operator", {}},
    {"kbt", "id,ye", {1}},
    {"yfk", "id,yfm,yfmm", {}},
    {"tslx", "id,bh,mc", {}},
    {"窗口设置", "id,\"标题\",\"列宽\",\"位置\",\"类型\"", {}},
};

// Every row of a table as text, amounts to the fen, dates as ISO days.
QStringList rowsOf(Database& db, const Rows& r) {
    QStringList out;
    const QString table = QString::fromUtf8(r.table);
    const QString columns = QString::fromUtf8(r.columns);
    // Only the table name is quoted by the query, while the columns go in as given. ORDER BY 1
    // sorts both sides by the first listed column so the lists line up row for row.
    Statement st = db.prepare(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY 1").arg(columns, table));
    while (st.next()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (r.money.contains(i) ? Money::fromStored(st.number(i)).twoDecimals() : st.text(i));
        out << row.join(u'|');
    }
    return out;
}

// a is the reference. A table with no rows in a fails with the table's name, and the first table
// that differs ends the loop.
void compareShops(Database& a, Database& b) {
    for (const Rows& r : kCompared) {
        const QStringList left = rowsOf(a, r);
        QVERIFY2(!left.isEmpty(), r.table);
        QCOMPARE(rowsOf(b, r), left);
    }
}

// Summing in Money rather than in double keeps 2.13 + 10.10 - 3.07 at exactly 9.16.
Money balances(Database& db) {
    Statement st = db.prepare(QStringLiteral("SELECT zfje FROM hyk"));
    Money sum;
    while (st.next())
        sum += Money::fromStored(st.number(0));
    return sum;
}

// The dialect's table-count query is bound with tsk. The result is true only when a row comes back
// with a nonzero count, and failedCopyLeavesNoHalfShop relies on it to tell that no shop tables
// were created.
bool holdsTables(Database& db) {
    Statement st = db.prepare(SqlDialect::tableCount(SqlDialect::of(db)));
    st.bindAll(QStringLiteral("tsk"));
    return st.next() && st.integer(0) != 0;
}

} // namespace

class ShopMoveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void ontoTheServerAndBack();
    void reportNamesEveryTableAndAmount();
    void refusesAServerThatHoldsAShop();
    void refusesAnExistingFile();
    void failedCopyLeavesNoHalfShop_data();
    void failedCopyLeavesNoHalfShop();
    void commandLineTool();
};

// init runs before every test function, so without a configured server each test is skipped rather
// than failed.
void ShopMoveTest::init() {
    if (TestShop::testServer().isEmpty())
        QSKIP("no test server (SHOP_TEST_PG)");
}

void ShopMoveTest::ontoTheServerAndBack() {
    TestShop shop(TestShop::Keep::InFile);
    fillAwkwardShop(shop.db());
    QCOMPARE(balances(shop.db()), Money::fromStored(9.16));

    ServerDatabase server;
    QList<qint64> progress;
    // The callback records only the rows done and ignores the second argument. The last value
    // recorded must equal the report's total rows.
    const Outcome<ShopMove::Report> up =
        ShopMove::toServer(shop.db(), server.address, [&progress](qint64 done, qint64) { progress << done; });
    QVERIFY_OUTCOME(up);
    QVERIFY(up->matches());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.constLast(), up->rows());

    Database onServer;
    server.open(onServer);
    compareShops(shop.db(), onServer);
    QCOMPARE(balances(onServer), Money::fromStored(9.16));
    QCOMPARE(onServer.userVersion(), Schema::kCurrentVersion);
    QVERIFY_OUTCOME(KeptFigures::verify(onServer));
    QVERIFY_OUTCOME(Schema::verifyShop(onServer));
    // The next book gets an id past every one copied, the deleted one's included.
    QVERIFY_OUTCOME(add(onServer, Book{.number = QStringLiteral("B005")}));
    // The server's counter must be past the highest id copied (4), so the next id is 5 and the
    // deleted book's 3 is not reused.
    QCOMPARE(onServer.lastInsertId(), qint64{5});
    // ... and is counted: the figures are kept again after the copy.
    QVERIFY_OUTCOME(KeptFigures::verify(onServer));

    const QString back = shop.path(QStringLiteral("back.db"));
    // The file is written with the shop's own key, and the same key opens it again below.
    const Outcome<ShopMove::Report> down = ShopMove::toFile(onServer, back, shop.ctx().databaseKey());
    QVERIFY_OUTCOME(down);
    QVERIFY(down->matches());
    // After a successful copy no ".moving" file is left beside the target.
    QVERIFY(!QFile::exists(back + QStringLiteral(".moving")));
    Database file;
    QVERIFY_OUTCOME(file.open(back, shop.ctx().databaseKey()));
    QCOMPARE(file.userVersion(), Schema::kCurrentVersion);
    compareShops(onServer, file);
    QCOMPARE(balances(file), Money::fromStored(9.16));
    QVERIFY_OUTCOME(KeptFigures::verify(file));
    QVERIFY_OUTCOME(add(file, Book{.number = QStringLiteral("B006")}));
    // B005 took id 5 on the server and was copied back, so the file's counter gives the next book
    // 6.
    QCOMPARE(file.lastInsertId(), qint64{6});
}

void ShopMoveTest::reportNamesEveryTableAndAmount() {
    TestShop shop(TestShop::Keep::InFile);
    fillAwkwardShop(shop.db());
    ServerDatabase server;
    const Outcome<ShopMove::Report> up = ShopMove::toServer(shop.db(), server.address);
    QVERIFY_OUTCOME(up);
    // The report holds one TableFigures per table that ShopMove::tables() names.
    QCOMPARE(up->tables.size(), ShopMove::tables().size());
    for (const ShopMove::TableFigures& t : up->tables) {
        if (t.table == QStringLiteral("hyk")) {
            QCOMPARE(t.sourceRows, qint64{3});
            QCOMPARE(t.targetRows, qint64{3});
            QCOMPARE(t.sums.size(), 1);
            QCOMPARE(t.sums.constFirst().source, Money::fromStored(9.16));
            QCOMPARE(t.sums.constFirst().target, Money::fromStored(9.16));
        }
        if (t.table == QStringLiteral("zjk")) {
            QCOMPARE(t.sourceRows, qint64{3});
            // In zjk the third sum is the hjzj column, and its target total is 12.23.
            QCOMPARE(t.sums.at(2).column, QStringLiteral("hjzj"));
            QCOMPARE(t.sums.at(2).target, Money::fromStored(12.23));
        }
    }
    const QString text = up->text();
    QVERIFY2(text.contains(QStringLiteral("9.16")) && text.contains(QStringLiteral("money_log")), qPrintable(text));
    // The report must contain no "≠", which would mark a figure that differs between the two
    // sides.
    QVERIFY(!text.contains(QStringLiteral("≠")));
}

// A reminder mark is deleted from the file before the second copy, so a second copy that wrote
// anything would change the server's count of one.
void ShopMoveTest::refusesAServerThatHoldsAShop() {
    TestShop shop(TestShop::Keep::InFile);
    fillAwkwardShop(shop.db());
    ServerDatabase server;
    QVERIFY_OUTCOME(ShopMove::toServer(shop.db(), server.address));
    QVERIFY_OUTCOME(shop.db().exec(QStringLiteral("DELETE FROM reminder_mark")));
    const Outcome<ShopMove::Report> again = ShopMove::toServer(shop.db(), server.address);
    QVERIFY(!again.ok());
    QVERIFY(again.notice());
    // The refusal has to name the server database it found already holding a shop.
    QVERIFY2(again.notice()->text.contains(server.name), qPrintable(again.notice()->text));
    Database onServer;
    server.open(onServer);
    Statement marks = onServer.prepare(QStringLiteral("SELECT count(*) FROM reminder_mark"));
    QVERIFY(marks.next());
    QCOMPARE(marks.integer(0), qint64{1}); // the first copy, untouched
}

// The target here is the shop's own database file, which must come through the refusal byte for
// byte unchanged.
void ShopMoveTest::refusesAnExistingFile() {
    TestShop shop(TestShop::Keep::InFile);
    ServerDatabase server;
    QVERIFY_OUTCOME(ShopMove::toServer(shop.db(), server.address));
    Database onServer;
    server.open(onServer);
    const QByteArray before = shop.fileBytes(QStringLiteral("kbt.db"));
    const Outcome<ShopMove::Report> down = ShopMove::toFile(onServer, shop.ctx().databasePath(), QStringLiteral("k"));
    QVERIFY(!down.ok());
    QCOMPARE(down.notice(), ShopMoveNotices::fileExists(shop.ctx().databasePath()));
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), before);
}

void ShopMoveTest::failedCopyLeavesNoHalfShop_data() {
    QTest::addColumn<bool>("toServer");
    // Each row's text is the test's name, and its bool picks the copy direction.
    QTest::newRow("onto the server: a day the server cannot read") << true;
    QTest::newRow("into a file: a table gone from the server") << false;
}

void ShopMoveTest::failedCopyLeavesNoHalfShop() {
    QFETCH(bool, toServer);
    TestShop shop(TestShop::Keep::InFile);
    fillAwkwardShop(shop.db());
    ServerDatabase server;
    if (toServer) {
        // The file takes any text for a day; the server's date column does not.
        // The rentals are copied after the books and members.
        QVERIFY_OUTCOME(shop.db().exec(QStringLiteral("UPDATE zjk SET jsrq='3月1日' WHERE id=3")));
        const Outcome<ShopMove::Report> up = ShopMove::toServer(shop.db(), server.address);
        QVERIFY(!up.ok());
        QCOMPARE(up.notice(), ShopMoveNotices::failed());
        Database onServer;
        server.open(onServer);
        // Neither tables nor a user version may remain, so nothing of the failed copy was kept on
        // the server.
        QVERIFY(!holdsTables(onServer));
        QCOMPARE(onServer.userVersion(), 0);
        // Once put right, the same empty database takes the shop.
        QVERIFY_OUTCOME(shop.db().exec(QStringLiteral("UPDATE zjk SET jsrq='2026-03-03' WHERE id=3")));
        // The same database that the failed copy used now takes the whole shop.
        QVERIFY_OUTCOME(ShopMove::toServer(shop.db(), server.address));
        return;
    }
    QVERIFY_OUTCOME(ShopMove::toServer(shop.db(), server.address));
    Database onServer;
    server.open(onServer);
    // The last table copied is missing: everything before it was written.
    QVERIFY_OUTCOME(onServer.execScript(QStringLiteral("DROP TABLE reminder_mark")));
    const QString target = shop.path(QStringLiteral("new.db"));
    const Outcome<ShopMove::Report> down = ShopMove::toFile(onServer, target, shop.ctx().databaseKey());
    QVERIFY(!down.ok());
    QCOMPARE(down.notice(), ShopMoveNotices::failed());
    // On failure neither the target nor its ".moving" file may remain.
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".moving")));
}

namespace {

struct ToolRun {
    // exitCode stays -1 with empty output when the tool does not finish in time.
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& arguments) {
    QProcess tool;
    // MOVE_TOOL has to expand to a string literal, because QStringLiteral takes it as one.
    tool.start(QStringLiteral(MOVE_TOOL), arguments);
    ToolRun run;
    // The wait is 120000 ms, two minutes.
    if (!tool.waitForFinished(120000))
        return run;
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

} // namespace

void ShopMoveTest::commandLineTool() {
    TestShop shop(TestShop::Keep::InFile);
    fillAwkwardShop(shop.db());
    shop.ctx().closeDatabase();
    ServerDatabase server;
    Config& cfg = shop.ctx().config();
    // The tool finds the server through the shop's config, so the host, database name and user are
    // written there first.
    QVERIFY_OUTCOME(cfg.write(ConfigKeys::DatabaseHost, server.address.host));
    QVERIFY_OUTCOME(cfg.write(ConfigKeys::DatabaseName, server.name));
    QVERIFY_OUTCOME(cfg.write(ConfigKeys::DatabaseUser, server.address.user));

    const ToolRun up =
        runTool({QStringLiteral("--folder"), shop.folder(), QStringLiteral("--to-server"), QStringLiteral("--switch")});
    QVERIFY2(up.exitCode == 0, qPrintable(up.err));
    // hyk: three rows on either side, the balances 9.16 on either side.
    QVERIFY2(up.out.contains(QRegularExpression(QStringLiteral("hyk\\s+3\\s+3\\n\\s+zfje\\s+9\\.16\\s+9\\.16\\n"))),
             qPrintable(up.out));
    QVERIFY(!up.out.contains(QStringLiteral("≠")));
    QCOMPARE(cfg.read(ConfigKeys::DatabaseEngine), ConfigKeys::ServerEngine);

    const ToolRun again = runTool({QStringLiteral("--folder"), shop.folder(), QStringLiteral("--to-server")});
    // A refused copy exits with 1 and names the server database on standard error.
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(server.name), qPrintable(again.err));

    const QString back = shop.path(QStringLiteral("back.db"));
    // The copy back into a file goes to the path given after --file.
    const ToolRun down = runTool(
        {QStringLiteral("--folder"), shop.folder(), QStringLiteral("--to-file"), QStringLiteral("--file"), back});
    QVERIFY2(down.exitCode == 0, qPrintable(down.err));
    Database file;
    QVERIFY_OUTCOME(file.open(back, shop.ctx().databaseKey()));
    Database onServer;
    server.open(onServer);
    compareShops(onServer, file);

    // When neither --to-server nor --to-file is given, the tool exits with 2.
    QCOMPARE(runTool({QStringLiteral("--folder"), shop.folder()}).exitCode, 2);
}

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(ShopMoveTest)
#include "tst_shopmove.moc"
