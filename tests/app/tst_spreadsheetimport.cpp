// Books and members from a shop's spreadsheet: encodings and separators, the
// columns matched and remembered, every row's problem, all or nothing.
#include "TestShop.h"
#include "app/SpreadsheetImport.h"
#include "common/CsvText.h"
#include "common/GbkCodec.h"
#include "store/Database.h"

#include <QtTest>

using Kind = SpreadsheetImport::Kind;

namespace {

// A header and two rows. The first row leaves the number empty; the second quotes a title
// containing a comma, writes its date with slashes and brings its own number, 88. Copies 3 and 1
// give 4 records.
const QString kBooks = QStringLiteral("书名,作者,单价,日租金,册数,入库日期,编号\r\n"
                                      "天龙八部,金庸,28.50,0.5,3,2024-05-01,\r\n"
                                      "\"围城, 新版\",钱锺书,20,0.3,1,2024/6/2,88\r\n");

} // namespace

class TestSpreadsheetImport : public QObject {
    Q_OBJECT

private slots:
    void readsEveryEncoding_data();
    void readsEveryEncoding();
    void booksNumberedAsTheBookWindowWould();
    void rowProblems_data();
    void rowProblems();
    void badRowsStopEverythingUnlessSkipped();
    void membersWithBalances();
    void mappingIsRemembered();
};

void TestSpreadsheetImport::readsEveryEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    // The same UTF-8 bytes led by a byte-order mark must still parse as UTF-8 with the same cells.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + kBooks.toUtf8() << int(CsvText::Encoding::Utf8);
    QTest::newRow("UTF-8") << kBooks.toUtf8() << int(CsvText::Encoding::Utf8);
    QTest::newRow("GBK") << *GbkCodec::encode(kBooks) << int(CsvText::Encoding::Gbk);
    // Tab variant: drop the quotes, turn every comma into a tab, then put back the comma the title
    // lost (it had become "围城\t 新版").
    QString tabs = kBooks;
    tabs.replace(QStringLiteral("\"围城, 新版\""), QStringLiteral("围城, 新版"))
        .replace(QLatin1Char(','), QLatin1Char('\t'));
    tabs.replace(QStringLiteral("围城\t 新版"), QStringLiteral("围城, 新版"));
    QTest::newRow("GBK, tabs") << *GbkCodec::encode(tabs) << int(CsvText::Encoding::Gbk);
}

void TestSpreadsheetImport::readsEveryEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    const CsvText::Table table = CsvText::parse(bytes);
    QCOMPARE(int(table.encoding), encoding);
    // The header and both data rows; the comma inside the title must not split the row.
    QCOMPARE(table.rows.size(), 3);
    QCOMPARE(table.rows[0].value(0), QStringLiteral("书名"));
    QCOMPARE(table.rows[2].value(0), QStringLiteral("围城, 新版"));
    QCOMPARE(table.rows[2].value(6), QStringLiteral("88"));
}

void TestSpreadsheetImport::booksNumberedAsTheBookWindowWould() {
    TestShop shop;
    // The stored next base number is 0007.
    QVERIFY(shop.ctx().config().write(QStringLiteral("编号"), QStringLiteral("图书编号"), QStringLiteral("0007")));
    // 0007 is taken already: the next free base number is used.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES ('0007-1', '旧书')")));
    SpreadsheetImport import(shop.ctx(), Kind::Books);
    const CsvText::Table table = CsvText::parse(kBooks.toUtf8());
    const auto mapping = import.guess(table.rows[0]);
    QVERIFY(import.check(table, mapping).problems.isEmpty());
    const auto stored = import.store(table, mapping, false);
    QVERIFY(stored.ok());
    // Two rows make four records: the first row's three copies, then the single copy numbered from
    // its own 88.
    QCOMPARE(stored->rows, 2);
    QCOMPARE(stored->records, 4);
    Statement st = shop.db().prepare(QStringLiteral("SELECT tsid FROM tsk ORDER BY id"));
    QStringList numbers;
    while (st.next())
        numbers << st.text(0);
    // Ordered by id: the pre-inserted 0007-1 comes first. The first row's copies then take 0008,
    // the next free base, as 0008-1 to 0008-3, and the 88 row becomes 88-1.
    QCOMPARE(numbers.join(u' '), QStringLiteral("0007-1 0008-1 0008-2 0008-3 88-1"));
    // The title's initials in pinyin are stored as its search letters.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT smpy FROM tsk WHERE tsid = '0008-2'")).toString(),
             QStringLiteral("TLBB"));
    // The slashed 2024/6/2 is stored in ISO form.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT rkrq FROM tsk WHERE tsid = '88-1'")).toString(),
             QStringLiteral("2024-06-02"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zj FROM tsk WHERE tsid = '0008-3'")).toDouble(), 0.5);
    // The counter moves past the base the import used, from 0008 to 0009.
    QCOMPARE(shop.ctx().config().read(QStringLiteral("编号"), QStringLiteral("图书编号")), QStringLiteral("0009"));
}

void TestSpreadsheetImport::rowProblems_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("what");
    QTest::newRow("missing title") << 0 << "书名,单价\n,12\n"
                                   << "书名"
                                   << "没有书名";
    // Three decimal places aren't an amount in fen, so 12.345 is refused.
    QTest::newRow("bad money") << 0 << "书名,单价\n书,12.345\n"
                               << "单价"
                               << "金额不对";
    QTest::newRow("letters for money") << 0 << "书名,日租金\n书,五角\n"
                                       << "日租金"
                                       << "金额不对";
    // A1 counts as used because A1-1 exists; for members, m1 clashes with the stored M1.
    QTest::newRow("book number used") << 0 << "书名,编号\n书,A1\n"
                                      << "图书编号"
                                      << "编号已经用过";
    QTest::newRow("book number twice") << 0 << "书名,编号\n书,9\n书,9\n"
                                       << "图书编号"
                                       << "编号已经用过";
    QTest::newRow("unreadable date") << 0 << "书名,入库日期\n书,去年\n"
                                     << "入库日期"
                                     << "日期读不出来";
    QTest::newRow("copies") << 0 << "书名,册数\n书,0\n"
                            << "册数"
                            << "册数不对";
    QTest::newRow("member number used") << 1 << "会员编号,姓名\nm1,张三\n"
                                        << "会员编号"
                                        << "编号已经用过";
    QTest::newRow("member without name") << 1 << "会员编号,姓名\nZ9,\n"
                                         << "姓名"
                                         << "没有姓名";
    QTest::newRow("member type") << 1 << "会员编号,姓名,会员类型\nZ9,张三,金卡\n"
                                 << "会员类型"
                                 << "不认识的会员类型";
    // The problem names the field, 帐户金额, not the spreadsheet's 余额 header.
    QTest::newRow("balance") << 1 << "会员编号,姓名,余额\nZ9,张三,1.2.3\n"
                             << "帐户金额"
                             << "金额不对";
}

void TestSpreadsheetImport::rowProblems() {
    QFETCH(int, kind);
    QFETCH(QString, csv);
    QFETCH(QString, field);
    QFETCH(QString, what);
    TestShop shop;
    // These two rows make the "number used" cases clash.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO tsk (tsid, sm) VALUES ('A1-1', '书')")));
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES ('M1', '会员')")));
    SpreadsheetImport import(shop.ctx(), Kind(kind));
    const CsvText::Table table = CsvText::parse(csv.toUtf8());
    const auto checked = import.check(table, import.guess(table.rows[0]));
    QVERIFY(!checked.problems.isEmpty());
    // Only the last problem is checked; "book number twice" reports on its second 9.
    QCOMPARE(checked.problems.last().field, field);
    QCOMPARE(checked.problems.last().what, what);
    QCOMPARE(checked.problems.last().line, int(table.rows.size()));
}

void TestSpreadsheetImport::badRowsStopEverythingUnlessSkipped() {
    TestShop shop;
    SpreadsheetImport import(shop.ctx(), Kind::Books);
    const CsvText::Table table =
        CsvText::parse(QStringLiteral("书名,单价\n好书,10\n,12\n另一本,abc\n末一本,1\n").toUtf8());
    const auto mapping = import.guess(table.rows[0]);
    // Without skipping, one bad row refuses the whole store and writes no book.
    const auto refused = import.store(table, mapping, false);
    QVERIFY(!refused.ok());
    QCOMPARE(shop.count(QStringLiteral("tsk")), 0);
    const auto stored = import.store(table, mapping, true);
    QVERIFY(stored.ok());
    // With skipping, the two good rows are stored and the two bad ones counted as skipped.
    QCOMPARE(stored->rows, 2);
    QCOMPARE(stored->skipped, 2);
    QCOMPARE(shop.count(QStringLiteral("tsk")), 2);
    const QByteArray report = SpreadsheetImport::reportCsv(import.check(table, mapping).problems);
    // The report starts with a UTF-8 byte-order mark and a row, column, content, problem header;
    // each line holds the cell as it was read.
    QVERIFY(report.startsWith("\xEF\xBB\xBF行,列,内容,问题\r\n"));
    QVERIFY(report.contains("3,书名,,没有书名"));
    QVERIFY(report.contains(QStringLiteral("4,单价,abc,金额不对").toUtf8()));
}

void TestSpreadsheetImport::membersWithBalances() {
    TestShop shop;
    SpreadsheetImport import(shop.ctx(), Kind::Members);
    const QString csv = QStringLiteral("卡号\t姓名\t性别\t会员类型\t余额\t电话\n"
                                       "V01\t王五\t男\tVIP会员\t50.5\t138\n"
                                       "V02\t赵六\t女\t\t\t\n");
    // GBK with tab separators, and 卡号 rather than 会员编号 as the header for the member number.
    const CsvText::Table table = CsvText::parse(*GbkCodec::encode(csv));
    const auto stored = import.store(table, import.guess(table.rows[0]), false);
    QVERIFY(stored.ok());
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid = 'V01'")).toDouble(), 50.5);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT xmpy FROM hyk WHERE hyid = 'V01'")).toString(), QStringLiteral("WW"));
    // An empty member-type cell falls back to the default type instead of becoming a problem.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hylx FROM hyk WHERE hyid = 'V02'")).toString(),
             QStringLiteral("初级会员"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT djrq FROM hyk WHERE hyid = 'V02'")).toString(),
             QStringLiteral("2026-03-15"));
    // The opening balance is in the money log, as the member window leaves it.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM money_log WHERE member = 'V01'")).toInt(), 1);
}

void TestSpreadsheetImport::mappingIsRemembered() {
    TestShop shop;
    SpreadsheetImport import(shop.ctx(), Kind::Books);
    const QStringList header{QStringLiteral("名字"), QStringLiteral("价钱"), QStringLiteral("书名")};
    // `guess` maps field index to column index: field 1 finds 书名 in column 2, and field 4 has no
    // matching header, so -1.
    auto mapping = import.guess(header);
    QCOMPARE(mapping.value(1), 2); // by its header
    QCOMPARE(mapping.value(4), -1);
    mapping[1] = 0;
    mapping[4] = 1;
    // After `remember`, a fresh import given the same header returns the stored choices instead of
    // its guesses.
    QVERIFY(import.remember(header, mapping));
    const auto again = SpreadsheetImport(shop.ctx(), Kind::Books).guess(header);
    QCOMPARE(again.value(1), 0);
    QCOMPARE(again.value(4), 1);
}

QTEST_GUILESS_MAIN(TestSpreadsheetImport)
#include "tst_spreadsheetimport.moc"
