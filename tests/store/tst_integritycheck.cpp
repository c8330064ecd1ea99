// The thorough check of a shop file, shared by two connections on two threads,
// refuses what the engine's one whole integrity check refuses: an index whose
// entries are not its table's rows (which the quick check does not see) and
// pages no table or index uses (which a check of one table does not see).
#include "ShopBuilder.h"

#include "store/BackupArchive.h"
#include "store/IntegrityCheck.h"

#include <QTest>

namespace {

const QString kKey = QStringLiteral("5274");

// Makes an index again on other columns, then gives it back the program's
// definition: its pages hold entries that are not its rows'.
QString indexOnOtherColumns(const QString& index, const QString& table, const QString& own, const QString& other) {
    return QStringLiteral("DROP INDEX %1; CREATE INDEX %1 ON %2(%4); PRAGMA writable_schema=ON; "
                          "UPDATE sqlite_master SET sql=replace(sql, '(%4)', '(%3)') WHERE name='%1'; "
                          "PRAGMA writable_schema=OFF;")
        .arg(index, table, own, other);
}

// The first row of a check the engine runs whole.
QString engineSays(Database& db, const QString& pragma) {
    Statement st = db.prepare(pragma);
    return st.next() ? st.text(0) : QStringLiteral("no answer: %1").arg(st.error());
}

} // namespace

class IntegrityCheckTest : public QObject {
    Q_OBJECT

private slots:
    void findsWhatTheWholeCheckFinds_data();
    void findsWhatTheWholeCheckFinds();
};

void IntegrityCheckTest::findsWhatTheWholeCheckFinds_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("quickSeesIt");
    QTest::addColumn<QString>("found"); // what the first problem names; empty for a sound file

    QTest::newRow("a sound shop") << QString() << false << QString();
    QTest::newRow("the rentals' index of books on members")
        << indexOnOtherColumns(QStringLiteral("zjk_tsid"), QStringLiteral("zjk"), QStringLiteral("tsid"),
                               QStringLiteral("hyid"))
        << false << QStringLiteral("missing from index zjk_tsid");
    QTest::newRow("the books' index of types on titles")
        << indexOnOtherColumns(QStringLiteral("tsk_lx"), QStringLiteral("tsk"), QStringLiteral("lx"),
                               QStringLiteral("sm"))
        << false << QStringLiteral("missing from index tsk_lx");
    // The rentals' part comes first, whichever thread ends first.
    QTest::newRow("both") << indexOnOtherColumns(QStringLiteral("tsk_lx"), QStringLiteral("tsk"), QStringLiteral("lx"),
                                                 QStringLiteral("sm")) +
                                 indexOnOtherColumns(QStringLiteral("zjk_tsid"), QStringLiteral("zjk"),
                                                     QStringLiteral("tsid"), QStringLiteral("hyid"))
                          << false << QStringLiteral("missing from index zjk_tsid");
    // The index is gone from the schema (which only costs speed); its pages stay.
    QTest::newRow("pages no tree uses")
        << QStringLiteral("PRAGMA writable_schema=ON; DELETE FROM sqlite_master WHERE name='zjk_hyid'; "
                          "PRAGMA writable_schema=OFF;")
        << true << QStringLiteral("never used");
    // A table the program does not make: the whole check runs, and finds it first.
    QTest::newRow("a table of someone else's with a wrong index")
        << QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, a TEXT, b TEXT); "
                          "INSERT INTO notes (a, b) VALUES ('x', 'y'); CREATE INDEX notes_a ON notes(a); ") +
               indexOnOtherColumns(QStringLiteral("notes_a"), QStringLiteral("notes"), QStringLiteral("a"),
                                   QStringLiteral("b"))
        << false << QStringLiteral("missing from index notes_a");
}

void IntegrityCheckTest::findsWhatTheWholeCheckFinds() {
    QFETCH(QString, damage);
    QFETCH(bool, quickSeesIt);
    QFETCH(QString, found);
    TestShop shop;
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Member{.number = QStringLiteral("M1")}));
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Book{.number = QStringLiteral("B1")}));
    QVERIFY_OUTCOME(ShopBuilder::add(shop.db(), ShopBuilder::Rental{.member = QStringLiteral("M1"),
                                                                    .book = QStringLiteral("B1"),
                                                                    .rented = QDate(2026, 3, 1)}));
    if (!damage.isEmpty())
        QVERIFY_OUTCOME(shop.db().execScript(damage));
    shop.ctx().closeDatabase();
    const QString file = shop.ctx().databasePath();

    Database db;
    QVERIFY_OUTCOME(db.open(file, kKey));
    const bool damaged = !found.isEmpty();
    QCOMPARE(engineSays(db, QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok"), damaged);
    QCOMPARE(engineSays(db, QStringLiteral("PRAGMA quick_check")) != QStringLiteral("ok"), quickSeesIt);

    const Outcome<IntegrityCheck::Findings> split = IntegrityCheck::thorough(db, kKey);
    QVERIFY_OUTCOME(split);
    QCOMPARE(split->damage.isEmpty(), !damaged);
    QVERIFY2(split->damage.contains(found), qPrintable(split->damage));

    // The file is refused as damaged, before its schema is looked at.
    db.close();
    const Outcome<> checked = BackupArchive::checkShopFile(file, kKey, BackupArchive::CheckDepth::Thorough);
    QCOMPARE(bool(checked), !damaged);
    if (damaged)
        QVERIFY2(checked.diagnostic().startsWith(QStringLiteral("is damaged: ")), qPrintable(checked.diagnostic()));
}

QTEST_GUILESS_MAIN(IntegrityCheckTest)
#include "tst_integritycheck.moc"
