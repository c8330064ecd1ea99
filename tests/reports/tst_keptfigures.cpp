// The counts and sums kept with every write (kept_figure) against the rows
// themselves, counted here: after a counter day of every kind of clerk's
// work, after writes of odd values, after a ledger clearing, after restores
// of the shop's own and of an older file, and after the recount repair.
#include "CrashDay.h"
#include "KeptFiguresCheck.h"
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "reports/LedgerClearing.h"
#include "store/BackupArchive.h"
#include "store/BackupService.h"
#include "store/KeptFigures.h"
#include "store/Schema.h"

#include <QDir>
#include <QTest>

namespace {

// Gathers every mismatch between a kept figure and a fresh count from keptFigureBreaches and fails
// with all of them, one per line, so a single run shows every broken figure. The do/while(false)
// makes the macro one statement, safe after an unbraced if. QVERIFY2 returns on failure, so the
// macro only works inside a function returning void, as Qt test slots do.
#define QVERIFY_KEPT(db)                                                                                               \
    do {                                                                                                               \
        const QStringList breaches = keptFigureBreaches(db);                                                           \
        QVERIFY2(breaches.isEmpty(), qPrintable(breaches.join(QLatin1Char('\n'))));                                    \
    } while (false)

} // namespace

// Each slot builds its own TestShop, so no figures or rows carry over between cases; the slots
// that skip on the server do so before any data is made.
class KeptFiguresTest : public QObject {
    Q_OBJECT

private slots:
    void counterDayKeepsEveryFigure_data();
    void counterDayKeepsEveryFigure();
    void oddWritesKeepEveryFigure_data();
    void oddWritesKeepEveryFigure();
    void ledgerClearingKeepsEveryFigure();
    void restoreCountsAfresh();
    void olderFileIsCountedWhenMigrated();
    void recountRepairs();
    void rentalsWithoutBookOrMemberCountedWhenMigrated();
};

// Three seeds give three different counter days, one row each.
void KeptFiguresTest::counterDayKeepsEveryFigure_data() {
    QTest::addColumn<unsigned>("seed");
    for (const unsigned seed : {1u, 7u, 23u})
        QTest::addRow("seed %u", seed) << seed;
}

void KeptFiguresTest::counterDayKeepsEveryFigure() {
    QFETCH(unsigned, seed);
    TestShop shop;
    QVERIFY(CrashDay::generateShop(shop.ctx(), 40, 20));
    QVERIFY_KEPT(shop.db());
    // Rentals, returns, settling in cash, from the account and on credit,
    // top-ups, members changed and removed, books lost, clearings: one step
    // at a time, each checked.
    for (int step = 0; step < 120; ++step) {
        // Each step runs with seed seed * 1000 + step, so every step is its own checked unit.
        // Since step stays below 1000, the three rows never share a step seed: seed 7 at step 5
        // uses 7005, and seed 23 at step 119 uses 23119.
        CrashDay::run(shop.ctx(), seed * 1000 + step, 1);
        QVERIFY_KEPT(shop.db());
    }
}

void KeptFiguresTest::oddWritesKeepEveryFigure_data() {
    QTest::addColumn<QString>("script");
    // Rows marked true are skipped on the server in oddWritesKeepEveryFigure.
    QTest::addColumn<bool>("fileOnly"); // the file takes any value in any column; the server's columns are typed
    QTest::newRow("flags and amounts NULL")
        << u"INSERT INTO zjk (hyid, tsid, hf, qf, hjzj, bsyj) VALUES ('A', '1-1', NULL, NULL, NULL, NULL);"_qs << false;
    QTest::newRow("odd flags")
        << u"INSERT INTO zjk (hyid, tsid, hf, qf, hjzj) VALUES ('A', '1-1', '半还', '已清 ', 3);"_qs << false;
    QTest::newRow("amounts at the rounding edge")
        << u"INSERT INTO zjk (hyid, tsid, hf, qf, hjzj, bsyj) VALUES ('A', '1-1', '已还', '已清', 0.00005, -0.00005);"
           "INSERT INTO hyk (hyid, hylx, zfje) VALUES ('Z', 'VIP会员', 12345.67895);"_qs
        << false;
    QTest::newRow("amounts as text")
        << u"INSERT INTO zjk (hjzj, qf) VALUES ('abc', '已清'); UPDATE hyk SET zfje='1.5元';"_qs << true;
    QTest::newRow("flags flipped both ways")
        << u"UPDATE zjk SET hf=CASE hf WHEN '已还' THEN '未还' ELSE '已还' END, qf=CASE qf WHEN '已清' THEN '未清' ELSE '已清' END;"_qs
        << false;
    QTest::newRow("amounts changed")
        << u"UPDATE zjk SET hjzj=hjzj*3+0.01, bsyj=bsyj/7; UPDATE hyk SET zfje=zfje-0.015;"_qs << false;
    // Only columns no figure depends on change here, so every figure must stay as it was.
    QTest::newRow("other columns only") << u"UPDATE zjk SET jsrq='2026-1-1', tsid=tsid||'x'; UPDATE tsk SET sm='x';"_qs
                                        << false;
    QTest::newRow("books change state") << u"UPDATE tsk SET cjh=CASE cjh WHEN '在库' THEN '丢失' ELSE '在库' END;"_qs
                                        << false;
    QTest::newRow("members change type")
        << u"UPDATE hyk SET hylx='高级会员' WHERE id % 2 = 0; UPDATE hyk SET hylx=NULL WHERE id % 3 = 0;"_qs << false;
    QTest::newRow("rows copied in bulk")
        << u"INSERT INTO zjk (hyid, tsid, hf, qf, hjzj, bsyj) SELECT hyid, tsid, hf, qf, hjzj, bsyj FROM zjk;"
           "INSERT INTO tsk (tsid, cjh) SELECT tsid || 'c', cjh FROM tsk; INSERT INTO hyk (hyid, hylx, zfje) SELECT hyid || 'c', hylx, zfje FROM hyk;"_qs
        << false;
    // After this every kept count and sum must agree with empty tables.
    QTest::newRow("everything deleted") << u"DELETE FROM zjk; DELETE FROM tsk; DELETE FROM hyk;"_qs << false;
    // Rentals without their book or member: a count the file keeps.
    QTest::newRow("books and members deleted under their rentals")
        << u"DELETE FROM tsk WHERE id % 3 = 0; DELETE FROM hyk WHERE id % 2 = 0;"_qs << true;
    // Every third book is deleted and put back with its number upper-cased, so its rentals' book
    // numbers now differ from the book's only in case.
    QTest::newRow("a deleted book put back under another case")
        << u"CREATE TEMP TABLE gone AS SELECT tsid, cjh FROM tsk WHERE id % 3 = 0; DELETE FROM tsk WHERE id % 3 = 0;"
           "INSERT INTO tsk (tsid, cjh) SELECT upper(tsid), cjh FROM gone; DROP TABLE gone;"_qs
        << true;
    QTest::newRow("numbers changed, in case only and for good")
        << u"UPDATE tsk SET tsid=upper(tsid) WHERE id % 2 = 0; UPDATE tsk SET tsid=tsid || 'z' WHERE id % 5 = 0;"
           "UPDATE hyk SET hyid=lower(hyid) WHERE id % 2 = 1; UPDATE hyk SET hyid=hyid || 'm' WHERE id % 4 = 0;"_qs
        << true;
    // Every fourth book is copied, then the lowest id of each number seen twice (case ignored) is
    // deleted, so each such number ends with its newer copy.
    QTest::newRow("a book number twice, then once again")
        << u"INSERT INTO tsk (tsid, cjh) SELECT tsid, cjh FROM tsk WHERE id % 4 = 0;"
           "DELETE FROM tsk WHERE id IN (SELECT min(id) FROM tsk GROUP BY lower(tsid) HAVING count(*) > 1);"_qs
        << true;
    // Rentals with a NULL member and book, and with a member and book that exist nowhere; later
    // updates move some existing rentals the same way.
    QTest::newRow("rentals of no book and no member")
        << u"INSERT INTO zjk (hyid, tsid, hf, qf) VALUES (NULL, NULL, '已还', '已清'), ('nobody', 'nothing', '未还', "
           u"'未清');"
           "UPDATE zjk SET hyid='nobody' WHERE id % 7 = 0; UPDATE zjk SET tsid=NULL WHERE id % 11 = 0;"_qs
        << true;
    // The delete and update are undone by the rollback to the savepoint, so any change the
    // triggers made to the figures must be undone with them.
    QTest::newRow("a transaction rolled back")
        << u"BEGIN; SAVEPOINT s; DELETE FROM zjk; UPDATE hyk SET zfje=0; ROLLBACK TO s; RELEASE s; COMMIT;"_qs << false;
}

void KeptFiguresTest::oddWritesKeepEveryFigure() {
    QFETCH(QString, script);
    QFETCH(bool, fileOnly);
    TestShop shop;
    // The skip comes before the shop is generated, so skipped rows cost no setup.
    if (fileOnly && shop.onServer())
        QSKIP("a case of the file only: values the server's typed columns refuse, or a count it does not keep");
    QVERIFY(CrashDay::generateShop(shop.ctx(), 30, 12));
    CrashDay::run(shop.ctx(), 5, 60);
    // Checking before the script means any breach found afterwards comes from the script alone.
    QVERIFY_KEPT(shop.db());
    QVERIFY_OUTCOME(shop.db().execScript(script));
    QVERIFY_KEPT(shop.db());
}

void KeptFiguresTest::ledgerClearingKeepsEveryFigure() {
    TestShop shop;
    QVERIFY(CrashDay::generateShop(shop.ctx(), 40, 20));
    CrashDay::run(shop.ctx(), 11, 150);
    const qint64 settled = shop.scalar(u"SELECT count(*) FROM zjk WHERE qf='已清'"_qs).toLongLong();
    // Without settled rentals the clearing would have nothing to do and the check after it would
    // prove nothing.
    QVERIFY(settled > 0);
    shop.ctx().setOperatorName(CrashDay::Owner);
    LedgerClearing clearing(shop.ctx());
    QVERIFY_OUTCOME(clearing.clear());
    // The clearing leaves no settled rentals, and the figures must follow that bulk change.
    QCOMPARE(shop.scalar(u"SELECT count(*) FROM zjk WHERE qf='已清'"_qs).toLongLong(), 0);
    QVERIFY_KEPT(shop.db());
}

void KeptFiguresTest::restoreCountsAfresh() {
    TestShop shop;
    if (shop.onServer())
        QSKIP("archives of kbt.db: the server's database is backed up by its server's own tools");
    // The backup folder has to exist before the service writes into it.
    QVERIFY(QDir().mkpath(shop.ctx().backupFolder()));
    QVERIFY(CrashDay::generateShop(shop.ctx(), 30, 12));
    CrashDay::run(shop.ctx(), 3, 60);
    BackupService service(shop.ctx());
    const QString archive = shop.path(u"day.bf"_qs);
    QVERIFY_OUTCOME(service.backup(archive));
    // The shop goes on, then the morning's archive comes back.
    CrashDay::run(shop.ctx(), 4, 60);
    // The restore brings back the earlier state over the later day's work, so the figures must
    // match the restored rows, not the ones just replaced.
    QVERIFY_OUTCOME(service.restore(archive));
    QVERIFY_KEPT(shop.db());

    // An archive whose figures were written wrong by hand (triggers gone for a
    // moment) is counted afresh when it comes back.
    shop.ctx().closeDatabase();
    const QString crafted = shop.path(u"crafted.db"_qs);
    QVERIFY(QFile::copy(shop.ctx().databasePath(), crafted));
    {
        Database db;
        QVERIFY_OUTCOME(db.open(crafted, shop.ctx().databaseKey()));
        // Each figure is raised by 5 through a direct update of kept_figure, leaving the figures
        // wrong for the rows.
        QVERIFY_OUTCOME(db.execScript(u"UPDATE kept_figure SET n = n + 5;"_qs));
        // Confirms the copy is really broken, so the clean check after restoring shows the figures
        // were counted afresh.
        QVERIFY(!keptFigureBreaches(db).isEmpty());
    }
    const QString craftedArchive = shop.path(u"crafted.bf"_qs);
    QVERIFY_OUTCOME(BackupArchive::pack(crafted, craftedArchive));
    // The shop is opened again before the restore, since the service restores into the shop's
    // context.
    QVERIFY_OUTCOME(shop.ctx().openDatabase());
    QVERIFY_OUTCOME(service.restore(craftedArchive));
    QVERIFY_KEPT(shop.db());
}

void KeptFiguresTest::olderFileIsCountedWhenMigrated() {
    TestShop shop;
    QVERIFY(CrashDay::generateShop(shop.ctx(), 30, 12));
    CrashDay::run(shop.ctx(), 9, 80);
    // The file as the version before the kept figures left it.
    QVERIFY_OUTCOME(shop.db().execScript(
        u"ALTER TABLE money_log DROP COLUMN counter; "_qs +
        (shop.onServer() ? u"DROP TRIGGER kept_zjk ON zjk; DROP TRIGGER kept_tsk ON tsk; DROP TRIGGER kept_hyk ON hyk; "
                           "DROP TABLE kept_figure;"_qs
                         : keptFiguresDropped())));
    // One version below kKeptFiguresVersion makes the next open run the step that builds the
    // figures.
    QVERIFY_OUTCOME(shop.db().setUserVersion(Schema::kKeptFiguresVersion - 1));
    shop.ctx().closeDatabase();
    QVERIFY_OUTCOME(shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    // Reaching kCurrentVersion shows every later step ran too.
    QCOMPARE(shop.db().userVersion(), Schema::kCurrentVersion);
    QVERIFY_KEPT(shop.db());
    // More work after migrating shows the figures are kept from then on, not only counted once.
    CrashDay::run(shop.ctx(), 10, 40);
    QVERIFY_KEPT(shop.db());
}

void KeptFiguresTest::recountRepairs() {
    TestShop shop;
    QVERIFY(CrashDay::generateShop(shop.ctx(), 30, 12));
    CrashDay::run(shop.ctx(), 2, 60);
    // verify succeeds on a freshly worked shop, so the failure after the next write is due to that
    // write.
    QVERIFY_OUTCOME(KeptFigures::verify(shop.db()));
    // One figure is lowered by one, the smallest mismatch verify must catch.
    QVERIFY_OUTCOME(shop.db().execScript(u"UPDATE kept_figure SET n = n - 1 WHERE name = 'zjk.hf=已还';"_qs));
    QVERIFY(!KeptFigures::verify(shop.db()));
    QVERIFY_OUTCOME(KeptFigures::recount(shop.db()));
    QVERIFY_OUTCOME(KeptFigures::verify(shop.db()));
    QVERIFY_KEPT(shop.db());
}

// A file kept before the count of rentals without their book or member:
// the count is made when it opens, and kept from then on.
void KeptFiguresTest::rentalsWithoutBookOrMemberCountedWhenMigrated() {
    TestShop shop;
    if (shop.onServer())
        QSKIP("the server does not keep this count: its lists look for such rentals each time");
    QVERIFY(CrashDay::generateShop(shop.ctx(), 30, 12));
    CrashDay::run(shop.ctx(), 3, 60);
    QString dropped;
    // The underscores are escaped because _ matches any single character in LIKE.
    Statement triggers = shop.db().prepare(
        u"SELECT name FROM sqlite_master WHERE type='trigger' AND name LIKE 'kept\\_%\\_orphan\\_%' ESCAPE '\\'"_qs);
    while (triggers.next())
        dropped += QStringLiteral("DROP TRIGGER %1; ").arg(triggers.text(0));
    // Exactly 15 such triggers must be found, so a change in how many exist, or in their names,
    // fails here first.
    QCOMPARE(dropped.count(u"DROP"_qs), 15);
    QVERIFY_OUTCOME(shop.db().execScript(dropped + u"ALTER TABLE money_log DROP COLUMN counter; "
                                                   "DELETE FROM kept_figure WHERE name='zjk.without_book_or_member';"
                                                   "DELETE FROM tsk WHERE id % 4 = 0;"_qs));
    // One version below kWithoutBookOrMemberVersion makes the next open run the step that makes
    // this count.
    QVERIFY_OUTCOME(shop.db().setUserVersion(Schema::kWithoutBookOrMemberVersion - 1));
    shop.ctx().closeDatabase();
    QVERIFY_OUTCOME(shop.ctx().openDatabase(AppContext::OpenCheck::Quick));
    QCOMPARE(shop.db().userVersion(), Schema::kCurrentVersion);
    // The count is above zero because books were deleted under their rentals.
    QVERIFY(shop.scalar(u"SELECT n FROM kept_figure WHERE name='zjk.without_book_or_member'"_qs).toLongLong() > 0);
    QVERIFY_KEPT(shop.db());
    QVERIFY_OUTCOME(
        shop.db().execScript(u"INSERT INTO tsk (tsid, cjh) SELECT tsid || '', '在库' FROM zjk WHERE id % 2 = 0;"_qs));
    QVERIFY_KEPT(shop.db());
}

QTEST_GUILESS_MAIN(KeptFiguresTest)
#include "tst_keptfigures.moc"
