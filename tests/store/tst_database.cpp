// The store on the real encrypted database: values, lookups, defaults, transactions.
#include "TestShop.h"

#include "common/DateText.h"
#include "store/BackupService.h"
#include "store/PasswordHash.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows its
// companion slot reads with QFETCH, one run per row; every test builds its own TestShop, so no
// rows or open transactions carry from one test to the next.
class DatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void textRoundTripsUnchanged_data();
    void textRoundTripsUnchanged();
    void likeWithoutWildcardsIgnoresCase();
    void columnsAreKnownBeforeTheFirstRow();
    void likeWildcardsStillMatch();
    void datesCompareAsDates();
    void sumOverNoRowsHasNoValue();
    void newRowsGetTheirDefaults();
    void failingStatementRollsBackTheTransaction();
    void transactionCommitsWhenAllSucceed();
    void nestedTransactionJoinsTheOuter_data();
    void nestedTransactionJoinsTheOuter();
    void failedQueryBehavesAsEmpty();
    void deliveredFileIsEncryptedWithTheConfiguredKey();
    void deliveredSeedRows();
    void migrateIsIdempotentAndRefusesNewerFiles();
    void earlierVersionGainsTheClearingHistory();
    void startReadsWholeOnlyAFileNotReadWholeAtExit_data();
    void startReadsWholeOnlyAFileNotReadWholeAtExit();
    void openRefusesMissingAndEmptyFiles();
    void createNeverOverwrites();
    void passwordHashes_data();
    void passwordHashes();
    void displayDates_data();
    void displayDates();
};

// The rows hold text that would break SQL assembled by hand: a quote, the LIKE wildcards % and _,
// a string shaped like a second statement, multibyte text with a line break, and a null QString.
void DatabaseTest::textRoundTripsUnchanged_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("single quote") << QStringLiteral("O'Brien's 书");
    QTest::newRow("percent and underscore") << QStringLiteral("100%_off");
    QTest::newRow("sql lookalike") << QStringLiteral("x'); DROP TABLE tsk; --");
    QTest::newRow("chinese and newline") << QStringLiteral("三国志\n第二行");
    QTest::newRow("empty") << QString();
}

void DatabaseTest::textRoundTripsUnchanged() {
    QFETCH(QString, text);
    TestShop shop;
    // The same text is bound into two columns, so one can be read back exactly and the other
    // matched by equality, with the ? placeholders carrying the quote as data rather than as SQL
    // syntax.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm, bz) VALUES (?,?,?)"), QStringLiteral("1-1"), text,
                           text));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT sm FROM tsk WHERE tsid=?"), QStringLiteral("1-1")).toString(), text);
    // A LIKE lookup with the same text finds it when it holds no wildcard of its own.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM tsk WHERE bz=?"), text).toInt(), 1);
    // For the null-QString row, the equality count above only reaches one if the value is stored
    // and bound as something equal to itself, because SQL NULL never equals NULL. This whole-table
    // count confirms the insert made exactly one row.
    QCOMPARE(shop.count(QStringLiteral("tsk")), 1);
}

// "A001" is found by "a001", so LIKE folds ASCII case. "A00" finds nothing, because a pattern
// without % must match the whole value.
void DatabaseTest::likeWithoutWildcardsIgnoresCase() {
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES (?,?)"), QStringLiteral("A001"),
                           QStringLiteral("张三")));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE hyid LIKE ?"), QStringLiteral("a001")).toString(),
             QStringLiteral("张三"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM hyk WHERE hyid LIKE ?"), QStringLiteral("A00")).toInt(),
             0);
}

void DatabaseTest::likeWildcardsStillMatch() {
    TestShop shop;
    for (const char* title : {"三国志", "三国演义", "水浒传"})
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (sm) VALUES (?)"), QString::fromUtf8(title)));
    // "%三国%" matches the two titles that contain 三国 anywhere and skips 水浒传, giving 2.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM tsk WHERE sm LIKE ?"), QStringLiteral("%三国%")).toInt(),
             2);
}

void DatabaseTest::datesCompareAsDates() {
    TestShop shop;
    // As display texts 2005-12-25 would sort before 2005-8-1; stored dates must not.
    const QList<QDate> dates{QDate(2005, 8, 1), QDate(2005, 12, 25), QDate(2005, 1, 5), QDate(2006, 2, 1)};
    for (const QDate& d : dates)
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid, jsrq) VALUES ('m', ?)"), d));
    // Compared as dates, 2005-1-5 and 2005-8-1 fall before 2005-9-1, giving 2. Compared as text,
    // "2005-12-25" would also sort before "2005-9-1" (since '1' < '9') and give 3.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE jsrq < ?"), QDate(2005, 9, 1)).toInt(), 2);
    // The comparison is strict, so 2005-8-1 itself is excluded and only 2005-12-25 and 2006-2-1
    // count.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE jsrq > ?"), QDate(2005, 8, 1)).toInt(), 2);
    Statement st = shop.db().prepare(QStringLiteral("SELECT jsrq FROM zjk ORDER BY jsrq"));
    QList<QDate> sorted;
    // Each date is read back as a QDate, so the ORDER BY on the stored form must give
    // chronological order.
    while (st.next())
        sorted << st.date(0);
    QCOMPARE(sorted, (QList<QDate>{QDate(2005, 1, 5), QDate(2005, 8, 1), QDate(2005, 12, 25), QDate(2006, 2, 1)}));
}

void DatabaseTest::sumOverNoRowsHasNoValue() {
    TestShop shop;
    Statement st = shop.db().prepare(QStringLiteral("SELECT sum(hjzj) FROM zjk WHERE qf=?"));
    st.bind(1, QStringLiteral("已清"));
    // An aggregate without GROUP BY yields one row even when the WHERE matches nothing, so next()
    // succeeds.
    QVERIFY(st.next());
    QVERIFY(st.isNull(0));
    // The sum is NULL, which isNull reports, yet number() turns it into 0.0, so a caller adding
    // totals needs no null check.
    QCOMPARE(st.number(0), 0.0);
}

// Each insert names only a few columns, so every other column checked below takes the schema's
// default.
void DatabaseTest::newRowsGetTheirDefaults() {
    TestShop shop;
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES (?,?)"), QStringLiteral("000001-1"),
                           QStringLiteral("书")));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES (?,?)"), QStringLiteral("A1"),
                           QStringLiteral("人")));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, rzj, jsrq, bsyj, xjs) VALUES (?,?,?,?,?,?)"),
                           QStringLiteral("A1"), QStringLiteral("000001-1"), 0.5, QDate(2026, 3, 1), 5.0,
                           QStringLiteral("新")));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT cjh FROM tsk")).toString(), QStringLiteral("在库"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT bjcs FROM tsk")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT jsbs FROM hyk")).toInt(), 0);
    // The row holds "A1" but "a1" is bound and the count is still one, so hyid also compares
    // without case under =, not only under LIKE.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE hyid=? AND qf=?"), QStringLiteral("a1"),
                         QStringLiteral("未清"))
                 .toInt(),
             1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM zjk WHERE hf=?"), QStringLiteral("未还")).toInt(), 1);
    // Dates and computed amounts stay NULL, not zero, until something sets them.
    QVERIFY(shop.scalar(QStringLiteral("SELECT hsrq FROM zjk")).isNull());
    QVERIFY(shop.scalar(QStringLiteral("SELECT zjts FROM zjk")).isNull());
    QVERIFY(shop.scalar(QStringLiteral("SELECT hjzj FROM zjk")).isNull());
}

void DatabaseTest::failingStatementRollsBackTheTransaction() {
    TestShop shop;
    {
        Transaction tx(shop.db());
        // isActive confirms the guard really began a transaction, so the rollback checked below is
        // the guard's doing.
        QVERIFY(tx.isActive());
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("1-1")));
        QVERIFY(shop.db().exec(QStringLiteral("UPDATE hyk SET zfje = zfje + ?"), 10.0));
        // A failing statement does not end the transaction by itself; the two earlier writes are
        // undone only when the guard leaves scope uncommitted.
        QVERIFY(!shop.db().exec(QStringLiteral("INSERT INTO no_such_table VALUES (?)"), 1));
        // Leaving the scope without commit rolls back.
    }
    // Zero rows shows the insert made before the failure was rolled back with the rest.
    QCOMPARE(shop.count(QStringLiteral("tsk")), 0);
    // And the connection is usable afterwards.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("1-2")));
    QCOMPARE(shop.count(QStringLiteral("tsk")), 1);
}

void DatabaseTest::transactionCommitsWhenAllSucceed() {
    TestShop shop;
    {
        Transaction tx(shop.db());
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("1-1")));
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("1-2")));
        // Committing before the guard's scope ends is what keeps the rows; without it the
        // destructor would roll them back as in the test above.
        QVERIFY(tx.commit());
    }
    QCOMPARE(shop.count(QStringLiteral("tsk")), 2);
}

void DatabaseTest::nestedTransactionJoinsTheOuter_data() {
    QTest::addColumn<bool>("innerFails");
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    // rows is the tsk count expected once both guards have ended: 2 only when neither guard was
    // abandoned and the outer one commits.
    QTest::addColumn<int>("rows");
    QTest::newRow("both commit") << false << true << true << 2;
    QTest::newRow("inner statement fails, inner left uncommitted") << true << false << true << 0;
    QTest::newRow("inner rolled back without a failure") << false << false << true << 0;
    QTest::newRow("outer not committed undoes the committed inner") << false << true << false << 0;
}

void DatabaseTest::nestedTransactionJoinsTheOuter() {
    QFETCH(bool, innerFails);
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(int, rows);
    TestShop shop;
    {
        Transaction outer(shop.db());
        QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("1-1")));
        {
            Transaction inner(shop.db());
            // The inner guard reports itself active even though the outer one is already open on
            // the same connection.
            QVERIFY(inner.isActive());
            QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("1-2")));
            if (innerFails)
                QVERIFY(!shop.db().exec(QStringLiteral("INSERT INTO no_such_table VALUES (?)"), 1));
            if (innerCommits)
                QVERIFY(inner.commit()); // leaves the work to the outer transaction
        }
        // The outer transaction is still open after the inner guard ended.
        QVERIFY(shop.db().exec(QStringLiteral("UPDATE tsk SET sm=? WHERE tsid=?"), QStringLiteral("t"),
                               QStringLiteral("1-1")));
        // The outer commit is expected to succeed only in the row where rows is 2. An inner guard
        // that ended without commit leaves the outer commit returning false with all work undone.
        // With no outer commit at all, the inner commit by itself keeps nothing.
        if (outerCommits)
            QCOMPARE(bool(outer.commit()), rows == 2);
    }
    QCOMPARE(shop.count(QStringLiteral("tsk")), qint64(rows));
    // The connection takes a fresh transaction afterwards.
    Transaction again(shop.db());
    // A fresh guard works whichever way the nested pair ended, so the connection is left outside
    // any transaction.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("2-1")));
    QVERIFY(again.commit());
    QCOMPARE(shop.count(QStringLiteral("tsk")), qint64(rows + 1));
}

void DatabaseTest::failedQueryBehavesAsEmpty() {
    TestShop shop;
    Statement st = shop.db().prepare(QStringLiteral("SELECT nonsense FROM nowhere"));
    // A failed prepare still returns a Statement, one that reports itself invalid and holds the
    // error text.
    QVERIFY(!st.isValid());
    QVERIFY(!st.error().isEmpty());
    // The failed Statement then acts as an empty result: next() and exec() return false, and text
    // and number give empty and zero, so callers can read from it without a separate error path.
    QVERIFY(!st.next());
    QCOMPARE(st.text(0), QString());
    QCOMPARE(st.number(0), 0.0);
    QVERIFY(!st.exec());
    shop.ctx().closeDatabase();
    // After the database is closed, prepare gives the same empty Statement instead of failing
    // hard.
    Statement closed = shop.db().prepare(QStringLiteral("SELECT 1"));
    QVERIFY(!closed.next());
}

void DatabaseTest::deliveredFileIsEncryptedWithTheConfiguredKey() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kbt.db"));
    QVERIFY(Schema::createDelivered(path, QStringLiteral("5274")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with the header "SQLite format 3"; the delivered file must not,
    // since its first page is encrypted.
    QVERIFY(!f.read(16).startsWith("SQLite format 3"));
    f.close();
    Database db;
    // Both a wrong key and an empty key are refused, and the failed open leaves db closed rather
    // than half open.
    QVERIFY(!db.open(path, QStringLiteral("5275")));
    QVERIFY(!db.isOpen());
    QVERIFY(!db.open(path, QString()));
    QVERIFY(db.open(path, QStringLiteral("5274")));
    // The filter drops the engine's own sqlite tables. Ordering by name puts "窗口设置" last, because
    // its UTF-8 bytes sort above ASCII.
    Statement st = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                             "'sqlite%' ORDER BY name"));
    QStringList tables;
    while (st.next())
        tables << st.text(0);
    // The seven tables of the shop, plus the clearing log, the archive of cleared rentals, the money log,
    // the reminder marks and the kept counts and sums.
    QCOMPARE(tables, (QStringList{"hyk", "kbt", "kept_figure", "ledger_clearing", "money_log", "reminder_mark", "tsk",
                                  "tslx", "yfk", "zjk", "zjk_archive", "窗口设置"}));
}

void DatabaseTest::deliveredSeedRows() {
    TestShop shop;
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM kbt WHERE id=1 AND ye=0")).toInt(), 1);
    QCOMPARE(shop.count(QStringLiteral("kbt")), 1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT yfm FROM yfk WHERE id=1")).toString(), QStringLiteral("书店老板"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT yfm FROM yfk WHERE id=2")).toString(), QStringLiteral("书店员工"));
    Statement types = shop.db().prepare(QStringLiteral("SELECT mc FROM tslx ORDER BY bh"));
    QStringList names;
    while (types.next())
        names << types.text(0);
    // Ordering by bh must give exactly the eight seeded types in this sequence.
    QCOMPARE(names, (QStringList{"魔幻类", "修真类", "网游类", "军事类", "都市类", "言情类", "漫画类", "武侠类"}));
    // Each layout has exactly one column per field of its list's query, all shown.
    for (const auto& [kind, fields] : {std::pair{1, 14}, std::pair{2, 12}, std::pair{3, 13}}) {
        QCOMPARE(shop.scalar(QStringLiteral(R"(SELECT count(*) FROM "窗口设置" WHERE "显示否"=1 AND "类型"=?)"), kind)
                     .toInt(),
                 fields);
    }
    // The first column of layout 3 by position is the one titled 会员编号.
    QCOMPARE(shop.scalar(QStringLiteral(R"(SELECT "标题" FROM "窗口设置" WHERE "类型"=3 ORDER BY "位置" LIMIT 1)"))
                 .toString(),
             QStringLiteral("会员编号"));
}

// A reader of every column (the lists' whole-list walk) asks how many there
// are before it steps to the first row.
void DatabaseTest::columnsAreKnownBeforeTheFirstRow() {
    TestShop shop;
    Statement st = shop.db().prepare(QStringLiteral("SELECT id, tsid, sm FROM tsk WHERE tsid=?"));
    st.bindAll(QStringLiteral("1-1"));
    // Column count and names are available right after prepare and bind, before next() has stepped
    // the statement.
    QCOMPARE(st.columnCount(), 3);
    QCOMPARE(st.columnName(2), QStringLiteral("sm"));
    QVERIFY(!st.next());
    // next() returning false with an empty error tells "no rows" apart from a failed query.
    QVERIFY(st.error().isEmpty());
}

void DatabaseTest::migrateIsIdempotentAndRefusesNewerFiles() {
    TestShop shop;
    QCOMPARE(shop.db().userVersion(), Schema::kCurrentVersion);
    // Running migrate on a file already at the current version changes nothing; the eight seeded
    // tslx rows are not inserted again.
    QVERIFY(Schema::migrate(shop.db()));
    QCOMPARE(shop.count(QStringLiteral("tslx")), 8);
    QVERIFY(shop.db().setUserVersion(Schema::kCurrentVersion + 1));
    // A file marked newer than this program knows is refused rather than migrated.
    QVERIFY(!Schema::migrate(shop.db()));
}

void DatabaseTest::earlierVersionGainsTheClearingHistory() {
    // A shop file of the version before the clearing history, with its rows.
    TestShop shop;
    // Dropping the two newer tables and setting the user version to 2 recreates the shape of the
    // earlier file, with a cleared zjk row and a nonzero balance to see through the upgrade.
    QVERIFY(shop.db().execScript(QStringLiteral("DROP TABLE zjk_archive; DROP TABLE ledger_clearing;")));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, hjzj, qf) VALUES ('A1', 'B1', 3, '已清')")));
    QVERIFY(shop.db().exec(QStringLiteral("UPDATE kbt SET ye=12.5 WHERE id=1")));
    QVERIFY(shop.db().setUserVersion(2));

    QVERIFY(Schema::migrate(shop.db()));
    QCOMPARE(shop.db().userVersion(), Schema::kCurrentVersion);
    // Migration recreates both tables empty; the cleared row stays in zjk rather than being moved
    // into zjk_archive, and the kbt balance of 12.5 survives.
    QCOMPARE(shop.count(QStringLiteral("zjk_archive")), 0);
    QCOMPARE(shop.count(QStringLiteral("ledger_clearing")), 0);
    QCOMPARE(shop.count(QStringLiteral("zjk")), 1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT ye FROM kbt WHERE id=1")).toDouble(), 12.5);
}

void DatabaseTest::openRefusesMissingAndEmptyFiles() {
    QTemporaryDir dir;
    Database db;
    QVERIFY(!db.open(dir.filePath(QStringLiteral("kbt.db")), QStringLiteral("5274")));
    // The failed open must not leave a new empty file behind at the missing path.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("kbt.db"))));
    QFile empty(dir.filePath(QStringLiteral("empty.db")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QVERIFY(!db.open(empty.fileName(), QStringLiteral("5274")));
    QFile junk(dir.filePath(QStringLiteral("junk.db")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // 4096 bytes of 'x' have neither a valid header nor decrypt with the key, so open refuses them
    // like the empty file.
    QVERIFY(!db.open(junk.fileName(), QStringLiteral("5274")));
}

void DatabaseTest::createNeverOverwrites() {
    TestShop shop;
    if (shop.onServer())
        QSKIP("kbt.db only: on the server the shop is made in an empty database");
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid) VALUES (?)"), QStringLiteral("1-1")));
    // The database is closed first, so the bytes compared are the committed file and
    // createDelivered is not racing an open connection.
    shop.ctx().closeDatabase();
    const QByteArray before = shop.fileBytes(QStringLiteral("kbt.db"));
    // createDelivered fails on an existing path, and the byte comparison shows it left the file
    // untouched.
    QVERIFY(!Schema::createDelivered(shop.ctx().databasePath(), QStringLiteral("5274")));
    QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), before);
}

// The rows show that verification is exact: case and a trailing space matter, and an empty
// password is valid yet distinct from any non-empty one.
void DatabaseTest::passwordHashes_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << "Abc123"
                          << "Abc123" << true;
    QTest::newRow("case differs") << "Abc123"
                                  << "abc123" << false;
    QTest::newRow("empty is a password") << ""
                                         << "" << true;
    QTest::newRow("empty stored, text typed") << ""
                                              << "x" << false;
    QTest::newRow("text stored, empty typed") << "x"
                                              << "" << false;
    QTest::newRow("quote and chinese") << "老板's"
                                       << "老板's" << true;
    QTest::newRow("trailing space counts") << "pw"
                                           << "pw " << false;
}

void DatabaseTest::passwordHashes() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    const QString hash = PasswordHash::hash(stored);
    QVERIFY(!hash.isEmpty());
    // The "$argon2id$" prefix is the standard encoded form of an Argon2id hash, which carries its
    // own parameters and salt.
    QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
    // Short texts may turn up in the random salt by chance; longer ones must not be there.
    QVERIFY(stored.size() < 4 || !hash.contains(stored));
    QCOMPARE(PasswordHash::verify(hash, typed), accepted);
}

void DatabaseTest::displayDates_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no leading zeros") << QDate(2005, 8, 1) << "2005年8月1日";
    QTest::newRow("two-digit month and day") << QDate(2005, 12, 25) << "2005年12月25日";
    // An invalid QDate shows as an empty cell. The checks below also require it to survive the
    // stored form and come back invalid.
    QTest::newRow("no value is an empty cell") << QDate() << "";
}

void DatabaseTest::displayDates() {
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    QCOMPARE(DateText::display(date), shown);
    QCOMPARE(DateText::displayStored(DateText::toStore(date)), shown);
    // The round trip through toStore and fromStore must return the same QDate, so a stored value
    // never loses its day or month.
    QCOMPARE(DateText::fromStore(DateText::toStore(date)), date);
}

void DatabaseTest::startReadsWholeOnlyAFileNotReadWholeAtExit_data() {
    QTest::addColumn<bool>("checkedAtExit"); // the exit read it whole and noted it
    QTest::addColumn<bool>("touchedSince");  // its modification time moved since
    QTest::addColumn<bool>("opens");
    QTest::newRow("never read whole: read now") << false << false << false;
    QTest::newRow("read whole at exit, changed since: read now") << true << true << false;
    QTest::newRow("read whole at exit, the same file: the start reads what it needs") << true << false << true;
}

// A page far from anything the start reads is torn. Unless kbt.db is the very
// file the last exit read whole, the start reads every page and refuses it;
// the same file as at exit opens at once, and the torn page is refused when
// it is read, never used.
void DatabaseTest::startReadsWholeOnlyAFileNotReadWholeAtExit() {
    QFETCH(bool, checkedAtExit);
    QFETCH(bool, touchedSince);
    QFETCH(bool, opens);
    TestShop shop;
    if (shop.onServer())
        QSKIP("pages of kbt.db: the server keeps its own files");
    // autoBackup needs the backup folder to exist before it can run.
    QVERIFY(QDir().mkpath(shop.ctx().backupFolder()));
    {
        Transaction tx(shop.db());
        // 3000 rows, each with 200 characters of lxdz, spread the members over many 4096-byte
        // pages, so the page torn below lies far from anything a quick open reads.
        for (int i = 0; i < 3000; ++i)
            QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm, lxdz) VALUES (?, ?, ?)"),
                                   QStringLiteral("M%1").arg(i), QStringLiteral("会员%1").arg(i),
                                   QString(200, QLatin1Char('x'))));
        QVERIFY(tx.commit());
    }
    // Closing before the backup and the raw write makes both act on the whole committed file.
    shop.ctx().closeDatabase();
    if (checkedAtExit) {
        // autoBackup reads the file whole and leaves the kbt.db.checked mark that the later open
        // compares against.
        BackupService(shop.ctx()).autoBackup();
        QVERIFY(QFileInfo::exists(shop.path(QStringLiteral("kbt.db.checked"))));
    }
    const QString path = shop.ctx().databasePath();
    // The modification time is taken before the raw write, because the write moves it. It is then
    // set back, or moved 5 seconds on, to choose the case.
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // size - 8192 is the start of the second-to-last page, which the 4096 bytes of 'x'
        // overwrite entirely.
        QVERIFY(file.seek(file.size() - 2 * 4096)); // a page of the members' rows
        file.write(QByteArray(4096, 'x'));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(touchedSince ? modified.addSecs(5) : modified, QFileDevice::FileModificationTime));
    file.close();

    // Only the row where the mark matches an unchanged file opens quickly; in the other rows the
    // full read meets the torn page and the open fails.
    QCOMPARE(shop.ctx().openDatabase(AppContext::OpenCheck::Quick).ok(), opens);
    if (opens) {
        Statement all = shop.db().prepare(QStringLiteral("SELECT max(length(lxdz)) FROM hyk"));
        // Reading the longest lxdz reaches every hyk page, so the torn page surfaces as an error
        // here instead of as wrong data.
        QVERIFY(!all.next());
        QVERIFY(!all.error().isEmpty());
    }
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(DatabaseTest)
#include "tst_database.moc"
