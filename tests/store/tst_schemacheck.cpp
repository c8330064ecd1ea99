// Crafted shops: a database with the right key whose schema is not the
// program's (a view in a table's place, a trigger of someone else's, a table
// more) or that holds an absurdly long value. A restore refuses it and replaces
// nothing; as kbt.db at start it counts as damaged. Shops the program itself
// made at an older version still restore and open.
#include "KeptFiguresCheck.h"
#include "TestShop.h"

#include "store/BackupArchive.h"
#include "store/BackupService.h"
#include "store/Schema.h"
#include "store/SchemaCheck.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString kLongValue =
    QStringLiteral("UPDATE tsk SET sm = (SELECT substr(hex(zeroblob(%1)), 1, %2)) WHERE tsid='1-1';");

// What versions 6 and 7 added, taken away again to make an older file.
const QString kBeforeVersion6 =
    QStringLiteral("ALTER TABLE money_log DROP COLUMN counter; DROP INDEX zjk_member_day; ") + keptFiguresDropped();

} // namespace

class SchemaCheckTest : public QObject {
    Q_OBJECT

private slots:
    void craftedShopIsRefused_data();
    void craftedShopIsRefused();
};

void SchemaCheckTest::craftedShopIsRefused_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("opensAtStart"); // the start reads the schema, not every row

    const qint64 limit = SchemaCheck::kMaxValueLength;
    QTest::newRow("reminder_mark as a view")
        << "DROP TABLE reminder_mark; CREATE VIEW reminder_mark AS SELECT a.id AS rental_id, a.jsrq AS reminded_on, "
           "a.hyid AS operator FROM zjk a, zjk b, zjk c;"
        << false << false;
    QTest::newRow("trigger on zjk")
        << "CREATE TRIGGER slow AFTER INSERT ON zjk BEGIN UPDATE hyk SET zfje = zfje + 1; END;" << false << false;
    QTest::newRow("money_log as a view with an INSTEAD OF trigger")
        << "DROP TABLE money_log; CREATE VIEW money_log AS SELECT id, '' AS at, '' AS operator, hyid AS member, "
           "'' AS kind, 0 AS amount, zfje AS balance FROM hyk; CREATE TRIGGER money_log_no_update INSTEAD OF INSERT "
           "ON money_log BEGIN SELECT 1; END;"
        << false << false;
    QTest::newRow("an extra table") << "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);" << false << false;
    QTest::newRow("an extra index") << "CREATE INDEX hyk_lxhm ON hyk(lxhm);" << false << false;
    QTest::newRow("an index of the program on other columns")
        << "DROP INDEX tsk_lx; CREATE INDEX tsk_lx ON tsk(lx, sm);" << false << false;
    QTest::newRow("a column more") << "ALTER TABLE tsk ADD COLUMN extra TEXT;" << false << false;
    QTest::newRow("the money log's guard gone") << "DROP TRIGGER money_log_no_delete;" << false << false;
    QTest::newRow("a table missing at its version") << "DROP TABLE reminder_mark;" << false << false;
    QTest::newRow("a version newer than the program") << "PRAGMA user_version = 99;" << false << false;
    QTest::newRow("a title one character too long") << kLongValue.arg(limit).arg(limit + 1) << false << true;

    QTest::newRow("as the program made it") << "" << true << true;
    QTest::newRow("a title as long as allowed") << kLongValue.arg(limit).arg(limit) << true << true;
    QTest::newRow("made before the reminder marks (version 4)")
        << kBeforeVersion6 + "DROP TABLE reminder_mark; PRAGMA user_version = 4;" << true << true;
    QTest::newRow("made before the ledger archive (version 2)")
        << kBeforeVersion6 +
               "DROP TABLE reminder_mark; DROP TABLE money_log; DROP TABLE zjk_archive; DROP TABLE ledger_clearing; "
               "DROP INDEX zjk_qf_hjzj; DROP INDEX zjk_bsyj; DROP INDEX hyk_zfje; PRAGMA user_version = 2;"
        << true << true;
    QTest::newRow("an early version 2 without zjk_id")
        << kBeforeVersion6 +
               "DROP TABLE reminder_mark; DROP TABLE money_log; DROP TABLE zjk_archive; DROP TABLE ledger_clearing; "
               "DROP INDEX zjk_qf_hjzj; DROP INDEX zjk_bsyj; DROP INDEX hyk_zfje; DROP INDEX zjk_id; "
               "PRAGMA user_version = 2;"
        << true << true;
    QTest::newRow("planner statistics") << "ANALYZE;" << true << true;
}

void SchemaCheckTest::craftedShopIsRefused() {
    QFETCH(QString, script);
    QFETCH(bool, accepted);
    QFETCH(bool, opensAtStart);
    TestShop shop;
    QVERIFY(QDir().mkpath(shop.ctx().backupFolder()));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES ('1-1', '三国志')")));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES ('A001', '张三')")));
    shop.ctx().closeDatabase();

    // The crafted shop: a copy of this one, changed with the right key.
    const QString crafted = shop.path(QStringLiteral("crafted.db"));
    QVERIFY(QFile::copy(shop.ctx().databasePath(), crafted));
    {
        Database db;
        QVERIFY(db.open(crafted, shop.ctx().databaseKey()));
        QVERIFY(db.execScript(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES ('B002', '李四');") + script));
    }
    const QString archive = shop.path(QStringLiteral("crafted.bf"));
    QVERIFY(BackupArchive::pack(crafted, archive));

    const QByteArray before = shop.fileBytes(QStringLiteral("kbt.db"));
    BackupService service(shop.ctx());
    QCOMPARE(service.restore(archive).ok(), accepted);
    const QStringList safetyCopies = QDir(shop.ctx().backupFolder()).entryList(QDir::Files);
    QCOMPARE(safetyCopies.size(), accepted ? 1 : 0);
    QVERIFY(shop.db().isOpen());
    // The shop's own member is there either way; the crafted one only after a restore.
    QCOMPARE(shop.count(QStringLiteral("hyk")), accepted ? 2 : 1);
    shop.ctx().closeDatabase();
    if (!accepted)
        QCOMPARE(shop.fileBytes(QStringLiteral("kbt.db")), before);

    // The same file found as kbt.db at start.
    QFile::remove(shop.ctx().databasePath());
    QVERIFY(QFile::copy(crafted, shop.ctx().databasePath()));
    QCOMPARE(shop.ctx().openDatabase(AppContext::OpenCheck::Quick).ok(), opensAtStart);
    QCOMPARE(shop.db().isOpen(), opensAtStart);
}

QTEST_GUILESS_MAIN(SchemaCheckTest)
#include "tst_schemacheck.moc"
