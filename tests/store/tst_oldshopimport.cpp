// Moving in from the old program's Access database: every row of the seven
// tables, the rules a row may break, and the refusals that leave every file
// as it was. The old files are made by the tests' Jet writer: Jet 4, and Jet 3
// (Access 97) with its text in GBK, which must come over as Jet 4's does.
#include "OldShop.h"
#include "ShopDump.h"
#include "TestShop.h"
#include "store/BackupArchive.h"
#include "store/Database.h"
#include "store/KeptFigures.h"
#include "store/OldShopImport.h"
#include "store/OldShopReader.h"
#include "store/PasswordHash.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QtTest>

using JetWriter::Version;
using OldShopImport::Problem;

namespace {

// The key for the new shop files and the password for the old ones alike.
const QString kKey = QStringLiteral("5274");
// The separate reader program and its checker, both taken from build-time definitions and handed
// to OldShopReader::convert.
const QString kReader = QStringLiteral(READER);
const QString kChecker = QStringLiteral(CHECKER);

// A reader program that misbehaves as a file crafted against libmdb could
// make the real one: a shell script in a folder of its own.
class FakeReader {
public:
    // Writes "#!/bin/sh", then the body, into a file named reader, then makes it readable and
    // executable by its owner only. The scripts in the data rows treat "$2" as the new file they
    // were asked to write.
    explicit FakeReader(const QString& body) {
        QFile script(path());
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("reader")); }

private:
    // Holds the script; the folder and the script go when the FakeReader is destroyed.
    QTemporaryDir m_dir;
};

// An unreadable or missing file reads as an empty array, so a comparison with real bytes still
// fails.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Matches on table, id, column and problem text. The original value and the action taken are not
// looked at.
bool hasProblem(const QList<Problem>& problems, const QString& table, const QString& id, const QString& column,
                const QString& what) {
    for (const Problem& p : problems)
        if (p.table == table && p.id == id && p.column == column && p.what == what)
            return true;
    return false;
}

// The forms an old shop's file comes in. A Jet 3 file's header may name no
// code page; its text is GBK all the same.
void oldFileForms() {
    // Code page 0 stands for a header that names none, as the third row's name says.
    QTest::addColumn<Version>("version");
    QTest::addColumn<int>("codePage");
    QTest::newRow("Jet 4") << Version::Jet4 << 936;
    QTest::newRow("Jet 3") << Version::Jet3 << 936;
    QTest::newRow("Jet 3, no code page named") << Version::Jet3 << 0;
}

bool writeOld(const OldShop& shop, const QString& path, Version version, int codePage) {
    // The code page is stamped on both versions, Jet 4 and Jet 3 alike.
    QByteArray bytes = JetWriter::build(shop.tables(), kKey, version);
    JetWriter::setCodePage(&bytes, codePage);
    QFile f(path);
    // Truncates any earlier file, and counts a short write as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The typical shop with Chinese in every text column: each text without it
// is given some, the same everywhere so that rentals still name their books
// and members.
OldShop chineseEverywhere() {
    OldShop shop = OldShop::typical();
    // Covers all seven tables. Dates, numbers, NULLs and empty strings are left alone.
    for (QList<QVariantList>* table :
         {&shop.books, &shop.members, &shop.rentals, &shop.types, &shop.operators, &shop.earnings, &shop.layouts})
        for (QVariantList& row : *table)
            for (QVariant& value : row)
                if (value.metaType().id() == QMetaType::QString && !value.toString().isEmpty()) {
                    const QString text = value.toString();
                    // Only texts made wholly of ASCII get the prefix. Texts that already hold
                    // Chinese keep their value, so the operator passwords checked later stay as
                    // written.
                    bool ascii = true;
                    for (QChar c : text)
                        ascii = ascii && c.unicode() < 0x80;
                    // The same prefix goes before the same text wherever it stands, so a rental's
                    // member and book numbers still match the rows they point to.
                    if (ascii)
                        value = QStringLiteral("甲") + text;
                }
    return shop;
}

// Every row of every table of a new shop file, as text; the operators'
// password hashes (salted) left out.
QStringList contents(const QString& file) {
    Database db;
    // A file that will not open yields a one-line list naming it, so comparing two dumps fails
    // instead of passing empty.
    if (!db.open(file, kKey))
        return {QStringLiteral("cannot open %1").arg(file)};
    // The password hashes are salted afresh on each import, so two imports of one shop would
    // differ there even when everything else matches.
    return shopDump(db, {QStringLiteral("yfk.yfmm")});
}

// One line per problem, its six fields joined by '|', used both for failure messages and to
// compare two problem lists.
QString problemList(const QList<Problem>& problems) {
    QStringList lines;
    for (const Problem& p : problems)
        lines.append(QStringList{p.table, p.id, p.column, p.value, p.what, p.done}.join(QLatin1Char('|')));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Each test writes an old shop with JetWriter, converts it with OldShopImport, either in this
// process or through OldShopReader's separate programs, then opens the new file. It checks the
// rows, the figures and the problem report. Refusals must leave every file as it was.
class TestOldShopImport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void everyRowComesOver_data() { oldFileForms(); }
    void everyRowComesOver();
    void figuresBeforeAndAfter_data() { oldFileForms(); }
    void figuresBeforeAndAfter();
    void jet3ComesOverAsJet4_data();
    void jet3ComesOverAsJet4();
    void rowsThatBreakTheRules_data();
    void rowsThatBreakTheRules();
    void refusedLeavesNothing_data();
    void refusedLeavesNothing();
    void emptyShop();
    void oldBackupHoldingAnAccessFile_data() { oldFileForms(); }
    void oldBackupHoldingAnAccessFile();
    void installKeepsTheOldAccessFile();
    void installKeepsTheCurrentShopAsBackup();
    void largeShop();
    void commandLineTool();
    void readerApartGivesTheSameResult_data() { oldFileForms(); }
    void readerApartGivesTheSameResult();
    void readerApartPassesItsRefusalOn();
    void misbehavingReaderIsARefusal_data();
    void misbehavingReaderIsARefusal();

private:
    QString convertTypical(OldShopImport::Result* result);
    QString writeTypical();
    // Made afresh for every test function and every data row, so file counts in it start from
    // nothing.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOldShopImport::init() {
    // QtTest calls init before each data row as well as each test function, so no row sees
    // another's files.
    m_dir = std::make_unique<QTemporaryDir>();
}

// The typical shop's old file in the current test's form.
QString TestOldShopImport::writeTypical() {
    QFETCH(Version, version);
    QFETCH(int, codePage);
    const QString old = m_dir->filePath(QStringLiteral("old.mdb"));
    return writeOld(OldShop::typical(), old, version, codePage) ? old : QString();
}

// Returns the new file's path, or an empty string when either the write or the conversion failed;
// the result is filled in by convert.
QString TestOldShopImport::convertTypical(OldShopImport::Result* result) {
    const QString old = writeTypical();
    if (old.isEmpty())
        return {};
    const QString target = m_dir->filePath(QStringLiteral("new.db"));
    const Outcome<> s = OldShopImport::convert(old, target, kKey, result);
    return s ? target : QString();
}

void TestOldShopImport::everyRowComesOver() {
    OldShopImport::Result result;
    const QString file = convertTypical(&result);
    QVERIFY(!file.isEmpty());
    Database db;
    QVERIFY(db.open(file, kKey));
    // Returns the first column of the first row, or an invalid QVariant when the query gives no
    // row.
    auto one = [&db](const QString& sql) {
        Statement st = db.prepare(sql);
        return st.next() ? st.value(0) : QVariant();
    };
    // Texts, memo with line breaks, ids kept.
    QCOMPARE(one(QStringLiteral("SELECT sm FROM tsk WHERE id = 1")).toString(), QStringLiteral("天龙八部"));
    QCOMPARE(one(QStringLiteral("SELECT bz FROM tsk WHERE id = 1")).toString(),
             OldShop::typical().books[0][12].toString());
    // A length over 255 shows the memo came over whole and was not cut to a text column's size.
    QVERIFY(one(QStringLiteral("SELECT length(bz) FROM tsk WHERE id = 1")).toInt() > 255);
    QCOMPARE(one(QStringLiteral("SELECT lxdz FROM hyk WHERE id = 1")).toString(), QStringLiteral("北京路1号"));
    QCOMPARE(one(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM zjk ORDER BY id)")).toString(),
             QStringLiteral("10,11,12"));
    // Dates: the date part; NULL stays NULL.
    QCOMPARE(one(QStringLiteral("SELECT rkrq FROM tsk WHERE id = 2")).toString(), QStringLiteral("2005-01-05"));
    QVERIFY(one(QStringLiteral("SELECT rkrq FROM tsk WHERE id = 3")).isNull());
    QVERIFY(one(QStringLiteral("SELECT hsrq FROM zjk WHERE id = 10")).isNull());
    // Money to the fen: 0.1, 0.7, 99999.99 exactly, 12.345 rounded half away from zero.
    QCOMPARE(one(QStringLiteral("SELECT zj FROM tsk WHERE id = 1")).toDouble(), 0.1);
    QCOMPARE(one(QStringLiteral("SELECT zj FROM tsk WHERE id = 2")).toDouble(), 0.7);
    // 12.345 yuan is not a whole fen; it becomes 12.35, and the problem list records it for that
    // row.
    QCOMPARE(one(QStringLiteral("SELECT zj FROM tsk WHERE id = 3")).toDouble(), 12.35);
    QCOMPARE(one(QStringLiteral("SELECT dj FROM tsk WHERE id = 3")).toDouble(), 99999.99);
    // Pinyin keys kept as stored, made only where empty.
    QCOMPARE(one(QStringLiteral("SELECT smpy FROM tsk WHERE id = 1")).toString(), QStringLiteral("TLBB"));
    QCOMPARE(one(QStringLiteral("SELECT smpy FROM tsk WHERE id = 2")).toString(), QStringLiteral("TLBB"));
    QCOMPARE(one(QStringLiteral("SELECT xmpy FROM hyk WHERE id = 5")).toString(), QStringLiteral("LS"));
    // The next rental number goes on from the old file's, not from the largest left.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO zjk (hyid, tsid) VALUES ('A001', '2-1')")));
    // The insert lets the database choose the id, which shows the counter the import left behind.
    QCOMPARE(db.lastInsertId(), 40);
    // Operators: Argon2id hashes of the old clear passwords.
    const QString owner = one(QStringLiteral("SELECT yfmm FROM yfk WHERE id = 1")).toString();
    QVERIFY(owner.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(PasswordHash::verify(owner, QStringLiteral("老板密码8")));
    // Operator 2 had no password, so its hash must verify against the empty string.
    QVERIFY(PasswordHash::verify(one(QStringLiteral("SELECT yfmm FROM yfk WHERE id = 2")).toString(), QString()));
    // The report must not carry an old clear password.
    QVERIFY(!OldShopImport::reportCsv(result.problems).contains(QStringLiteral("老板密码8").toUtf8()));
    // Layouts as they stood; the program's own tables start empty.
    QCOMPARE(one(QStringLiteral("SELECT group_concat([显示否]) FROM [窗口设置] WHERE [类型] = 2")).toString(),
             QStringLiteral("1,1,0"));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM zjk_archive")).toInt(), 0);
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM money_log")).toInt(), 0);
    QCOMPARE(one(QStringLiteral("SELECT ye FROM kbt WHERE id = 1")).toDouble(), 1234.56);
    // The counts the lists keep are those of the rows loaded.
    const Outcome<> kept = KeptFigures::verify(db);
    QVERIFY2(kept, qPrintable(kept.diagnostic()));
    // What changed on the way is listed.
    QVERIFY2(hasProblem(result.problems, QStringLiteral("tsk"), QStringLiteral("3"), QStringLiteral("zj"),
                        QStringLiteral("不是整分的金额")),
             qPrintable(problemList(result.problems)));
    QVERIFY(hasProblem(result.problems, QStringLiteral("tsk"), QStringLiteral("2"), QStringLiteral("rkrq"),
                       QStringLiteral("日期带有时间")));
    QVERIFY(hasProblem(result.problems, QStringLiteral("yfk"), QStringLiteral("2"), QStringLiteral("yfmm"),
                       QStringLiteral("没有密码")));
    // 0.1 is an exact fen, so row 1 must not be listed as a problem even though it has no exact
    // double.
    QVERIFY(!hasProblem(result.problems, QStringLiteral("tsk"), QStringLiteral("1"), QStringLiteral("zj"),
                        QStringLiteral("不是整分的金额")));
}

void TestOldShopImport::figuresBeforeAndAfter() {
    OldShopImport::Result result;
    QVERIFY(!convertTypical(&result).isEmpty());
    // Worked out by hand from OldShop::typical().
    OldShopImport::Figures expected;
    expected.books = 3;
    expected.members = 2;
    expected.rentals = 3;
    expected.types = 2;
    expected.operators = 2;
    expected.earnings = 1;
    expected.layouts = 9;
    // 17050 fen is the 170.50 yuan that the summary line is checked for below.
    expected.balances = Money::fromFen(17050);
    expected.deposits = Money::fromFen(3000);
    expected.booksOut = 1;
    expected.credit = Money::fromFen(400);
    expected.income = Money::fromFen(123456);
    QVERIFY(result.found == expected);
    QVERIFY(result.written == expected);
    QVERIFY(OldShopImport::summary(result).contains(QStringLiteral("会员帐户余额合计 170.50 元")));
}

void TestOldShopImport::jet3ComesOverAsJet4_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<bool>("apart");
    // Each of the three shops is converted both in this process and by the reader program apart,
    // which makes six rows.
    for (const bool apart : {false, true}) {
        const char* how = apart ? "reader apart" : "in this process";
        QTest::addRow("typical shop, %s", how) << false << 936 << apart;
        QTest::addRow("Chinese in every text, %s", how) << true << 936 << apart;
        QTest::addRow("Chinese in every text, no code page named, %s", how) << true << 0 << apart;
    }
}

// The same shop written as Jet 3 and as Jet 4: the same rows, figures and report.
void TestOldShopImport::jet3ComesOverAsJet4() {
    QFETCH(bool, chinese);
    QFETCH(int, codePage);
    QFETCH(bool, apart);
    const OldShop shop = chinese ? chineseEverywhere() : OldShop::typical();
    // Index 0 holds the Jet 4 conversion and index 1 the Jet 3 one, in both arrays.
    OldShopImport::Result results[2];
    QString files[2];
    const Version versions[2] = {Version::Jet4, Version::Jet3};
    for (int v = 0; v < 2; ++v) {
        const QString old = m_dir->filePath(QStringLiteral("old%1.mdb").arg(v));
        QVERIFY(writeOld(shop, old, versions[v], codePage));
        files[v] = m_dir->filePath(QStringLiteral("new%1.db").arg(v));
        const Outcome<> s = apart ? OldShopReader::convert({kReader, kChecker}, old, files[v], kKey, &results[v])
                                  : OldShopImport::convert(old, files[v], kKey, &results[v]);
        QVERIFY2(s, qPrintable(s.diagnostic()));
        // The result must say which version it read.
        QCOMPARE(results[v].jet3, versions[v] == Version::Jet3);
    }
    QVERIFY(results[1].found == results[0].found);
    QVERIFY(results[1].written == results[0].written);
    QCOMPARE(OldShopImport::reportCsv(results[1].problems), OldShopImport::reportCsv(results[0].problems));
    QCOMPARE(OldShopImport::summary(results[1]), OldShopImport::summary(results[0]));
    const QStringList jet4 = contents(files[0]);
    // Guards against two dumps that are equal only because both are nearly empty.
    QVERIFY(jet4.size() > 20);
    QCOMPARE(contents(files[1]), jet4);
    Database db;
    QVERIFY(db.open(files[1], kKey));
    Statement st = db.prepare(QStringLiteral("SELECT yfmm FROM yfk WHERE id = 1"));
    QVERIFY(st.next());
    // The first operator's hash in the Jet 3 file verifies against the shop's clear password, so
    // that password was read as the right Chinese text before hashing.
    QVERIFY(PasswordHash::verify(st.text(0), shop.operators[0][2].toString()));
}

void TestOldShopImport::rowsThatBreakTheRules_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("what");
    // Each row gives the change to make, then the problem the import must list: its table, row id,
    // column and text.
    QTest::newRow("duplicate book number") << 0 << "tsk"
                                           << "4"
                                           << "tsid"
                                           << "图书编号重复";
    QTest::newRow("duplicate member number, other case") << 1 << "hyk"
                                                         << "6"
                                                         << "hyid"
                                                         << "会员编号重复";
    QTest::newRow("rental of a missing member") << 2 << "zjk"
                                                << "13"
                                                << "hyid"
                                                << "租借的会员不存在";
    QTest::newRow("rental of a missing book") << 3 << "zjk"
                                              << "13"
                                              << "tsid"
                                              << "租借的图书不存在";
    QTest::newRow("unknown book state") << 4 << "tsk"
                                        << "3"
                                        << "cjh"
                                        << "不认识的标记";
    QTest::newRow("unknown member type") << 5 << "hyk"
                                         << "5"
                                         << "hylx"
                                         << "不认识的标记";
    QTest::newRow("negative balance") << 6 << "hyk"
                                      << "5"
                                      << "zfje"
                                      << "帐户余额是负数";
    QTest::newRow("NULL title") << 7 << "tsk"
                                << "3"
                                << "sm"
                                << "没有书名";
    QTest::newRow("NULL returned flag") << 8 << "zjk"
                                        << "12"
                                        << "hf"
                                        << "不认识的标记";
}

void TestOldShopImport::rowsThatBreakTheRules() {
    QFETCH(int, change);
    QFETCH(QString, table);
    QFETCH(QString, id);
    QFETCH(QString, column);
    QFETCH(QString, what);
    OldShop shop = OldShop::typical();
    // Row values are indexed by column position, as the problem rows show. Rentals have id 0,
    // member number 1, book number 2 and returned flag 7; members have number 1, type 5 and
    // balance 6; books have title 2 and state 13.
    switch (change) {
    case 0:
        shop.books.append(shop.books[0]);
        // A copy of book 1 under a new id 4 but the same book number.
        shop.books.last()[0] = 4;
        break;
    case 1:
        shop.members.append(shop.members[0]);
        shop.members.last()[0] = 6;
        shop.members.last()[1] = QStringLiteral("a001");
        break;
    case 2:
        shop.rentals.append(shop.rentals[0]);
        shop.rentals.last()[0] = 13;
        // A member number no member holds.
        shop.rentals.last()[1] = QStringLiteral("Z999");
        break;
    case 3:
        shop.rentals.append(shop.rentals[0]);
        shop.rentals.last()[0] = 13;
        shop.rentals.last()[2] = QStringLiteral("9-9");
        break;
    case 4:
        shop.books[2][13] = QStringLiteral("借出");
        break;
    case 5:
        shop.members[1][5] = QStringLiteral("钻石会员");
        break;
    case 6:
        shop.members[1][6] = -5.0;
        break;
    case 7:
        shop.books[2][2] = QVariant();
        break;
    case 8:
        shop.rentals[2][7] = QVariant();
        break;
    }
    const QString old = m_dir->filePath(QStringLiteral("old.mdb"));
    // OldShop::write writes the file in its own default form.
    QVERIFY(shop.write(old));
    OldShopImport::Result result;
    const Outcome<> s = OldShopImport::convert(old, m_dir->filePath(QStringLiteral("new.db")), kKey, &result);
    QVERIFY2(s, qPrintable(s.diagnostic()));
    // The rule-breaking row is listed as a problem and the import still succeeds.
    QVERIFY2(hasProblem(result.problems, table, id, column, what), qPrintable(problemList(result.problems)));
    // Imported as it stands, the lists' kept counts (rentals of missing books or members too) with it.
    Database db;
    QVERIFY(db.open(result.newFile, kKey));
    const Outcome<> kept = KeptFigures::verify(db);
    QVERIFY2(kept, qPrintable(kept.diagnostic()));
    db.close();
    // No row is dropped: the written counts equal the rows put in the old file.
    QCOMPARE(result.written.books, qint64(shop.books.size()));
    QCOMPARE(result.written.members, qint64(shop.members.size()));
    QCOMPARE(result.written.rentals, qint64(shop.rentals.size()));
    const QByteArray csv = OldShopImport::reportCsv(result.problems);
    // The report is UTF-8 with a byte-order mark; its header names table, id, column, original
    // value, problem and action, and ends in CRLF.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF表,编号,列,原值,问题,处理\r\n"));
    QVERIFY(csv.contains(what.toUtf8()));
}

void TestOldShopImport::refusedLeavesNothing_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("no operators") << 0;
    QTest::newRow("no earnings row") << 1;
    QTest::newRow("not an Access file") << 2;
    QTest::newRow("damaged page") << 3;
    QTest::newRow("a table missing") << 4;
    QTest::newRow("a rental without a number") << 5;
    QTest::newRow("Access 97 read in another code page") << 6;
}

void TestOldShopImport::refusedLeavesNothing() {
    QFETCH(int, kind);
    OldShop shop = OldShop::typical();
    // Named kbt.db like the current shop file, so a refusal must not disturb a file of that name
    // either.
    const QString old = m_dir->filePath(QStringLiteral("kbt.db"));
    QByteArray bytes;
    if (kind == 0)
        shop.operators.clear();
    if (kind == 1)
        shop.earnings.clear();
    // Rental row 1 is given a NULL id.
    if (kind == 5)
        shop.rentals[1][0] = QVariant();
    QList<JetWriter::Table> tables = shop.tables();
    if (kind == 4)
        tables.removeAt(1);
    bytes = JetWriter::build(tables, kKey, kind == 6 ? JetWriter::Version::Jet3 : JetWriter::Version::Jet4);
    // Someone's environment names a Western code page for Access 97 files.
    const QByteArray charset = qgetenv("MDB_JET3_CHARSET");
    // Puts the variable back as it was, even when a QVERIFY below returns early. A null value
    // means it was unset, and it is then unset again rather than set to empty.
    const auto restore = qScopeGuard([&charset] {
        if (charset.isNull())
            qunsetenv("MDB_JET3_CHARSET");
        else
            qputenv("MDB_JET3_CHARSET", charset);
    });
    if (kind == 6)
        qputenv("MDB_JET3_CHARSET", "CP1252");
    if (kind == 2)
        bytes = QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x11');
    if (kind == 3) {
        // The last page holds the layouts' rows: their row offsets go.
        const int last = int(bytes.size()) - JetWriter::kPageSize;
        bytes.replace(last + 12, 10, QByteArray(10, '\xff'));
    }
    QFile f(old);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Taken after the old file is written, so that any new or leftover file shows up in the
    // comparison below.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    OldShopImport::Result result;
    const Outcome<> s = OldShopImport::convert(old, m_dir->filePath(QStringLiteral("new.db")), kKey, &result);
    QVERIFY(!s);
    QVERIFY(!s.diagnostic().isEmpty());
    if (kind == 6)
        QCOMPARE(s.diagnostic(), QStringLiteral("旧数据库是 Access 97 格式，里面的中文按 CP1252 读不出来（环境变量 "
                                                "MDB_JET3_CHARSET），没有导入。"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
    // The old file must be byte for byte as written.
    QCOMPARE(bytesOf(old), bytes);
}

void TestOldShopImport::emptyShop() {
    const QString old = m_dir->filePath(QStringLiteral("old.mdb"));
    QVERIFY(OldShop::empty().write(old));
    OldShopImport::Result result;
    QVERIFY(OldShopImport::convert(old, m_dir->filePath(QStringLiteral("new.db")), kKey, &result));
    QCOMPARE(result.written.books, 0);
    // Even the empty shop holds two operators, and they come over.
    QCOMPARE(result.written.operators, 2);
    QVERIFY(result.written.balances.isZero());
    QVERIFY(BackupArchive::checkShopFile(result.newFile, kKey, BackupArchive::CheckDepth::Thorough));
}

void TestOldShopImport::oldBackupHoldingAnAccessFile() {
    const QString old = writeTypical();
    QVERIFY(!old.isEmpty());
    const QString archive = m_dir->filePath(QStringLiteral("旧备份.bf"));
    // The old Access file packed into one of the program's .bf backup archives, which convert is
    // handed in its place.
    QVERIFY(BackupArchive::pack(old, archive));
    OldShopImport::Result result;
    const Outcome<> s = OldShopImport::convert(archive, m_dir->filePath(QStringLiteral("new.db")), kKey, &result);
    QVERIFY2(s, qPrintable(s.diagnostic()));
    QCOMPARE(result.written.rentals, 3);
    QCOMPARE(result.written.credit, Money::fromFen(400));
    // Nothing of the unpacking is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 3);
}

void TestOldShopImport::installKeepsTheOldAccessFile() {
    // The shop copied its old program folder over: kbt.db is the Access file.
    const QString folder = m_dir->path();
    const QString current = m_dir->filePath(QStringLiteral("kbt.db"));
    QVERIFY(OldShop::typical().write(current));
    QVERIFY(QDir(folder).mkdir(QStringLiteral("备份")));
    const QByteArray oldBytes = bytesOf(current);
    OldShopImport::Result result;
    QVERIFY(OldShopImport::convert(current, m_dir->filePath(QStringLiteral("kbt.db.import")), kKey, &result));
    // convert writes only to the .import file and leaves kbt.db untouched; only install replaces
    // it.
    QCOMPARE(bytesOf(current), oldBytes);
    OldShopImport::Installed installed;
    // install names its files from this time, formatted as yyyyMMdd-hhmmss.
    const QDateTime now(QDate(2026, 5, 20), QTime(9, 30, 5));
    QVERIFY(OldShopImport::install(folder, result, now, &installed));
    // The safety copy of an Access file is the old file itself, under 备份 with the .mdb extension.
    QCOMPARE(installed.safetyCopy, m_dir->filePath(QStringLiteral("备份/旧数据-20260520-093005.mdb")));
    QCOMPARE(bytesOf(installed.safetyCopy), oldBytes);
    QCOMPARE(installed.report, m_dir->filePath(QStringLiteral("备份/导入报告-20260520-093005.csv")));
    QVERIFY(bytesOf(installed.report).startsWith("\xEF\xBB\xBF"));
    // After install the .import file is gone and kbt.db is now a new shop file that passes the
    // thorough check.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("kbt.db.import"))));
    QVERIFY(BackupArchive::checkShopFile(current, kKey, BackupArchive::CheckDepth::Thorough));
}

void TestOldShopImport::installKeepsTheCurrentShopAsBackup() {
    TestShop shop;
    const QString key = shop.ctx().databaseKey();
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid, hyxm) VALUES ('Q1', '今天的会员')")));
    // The current shop's database is closed before install replaces its file.
    shop.ctx().closeDatabase();
    const QString old = shop.path(QStringLiteral("旧店.mdb"));
    QVERIFY(OldShop::typical().write(old));
    OldShopImport::Result result;
    QVERIFY(OldShopImport::convert(old, shop.path(QStringLiteral("kbt.db.import")), key, &result));
    OldShopImport::Installed installed;
    QVERIFY(OldShopImport::install(shop.folder(), result, QDateTime(QDate(2026, 5, 20), QTime(9, 30)), &installed));
    // When the current shop is already a new shop file, the safety copy is a .bf archive instead.
    QCOMPARE(installed.safetyCopy, shop.path(QStringLiteral("备份/导入前-20260520-093000.bf")));
    // The safety copy restores the shop as it was.
    const QString restored = shop.path(QStringLiteral("restored.db"));
    QVERIFY(BackupArchive::unpack(installed.safetyCopy, restored, key));
    Database was;
    QVERIFY(was.open(restored, key));
    Statement st = was.prepare(QStringLiteral("SELECT count(*) FROM hyk WHERE hyid = 'Q1'"));
    QVERIFY(st.next());
    QCOMPARE(st.integer(0), 1);
    QVERIFY(shop.ctx().openDatabase());
    // Reopened, the shop holds only the imported members; Q1 is gone.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT count(*) FROM hyk")).toInt(), 2);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk WHERE id = 5")).toString(), QStringLiteral("李四"));
}

void TestOldShopImport::largeShop() {
    OldShop shop = OldShop::empty();
    // Member m has balance 1.25 × m yuan, which gives the balance total checked below.
    for (int m = 1; m <= 200; ++m)
        shop.members.append({m, QStringLiteral("M%1").arg(m), QStringLiteral("会员%1").arg(m), QVariant(),
                             QStringLiteral("男"), QStringLiteral("初级会员"), 1.25 * m, 0, QDate(2020, 1, 1),
                             QVariant(), QVariant(), QVariant()});
    for (int b = 1; b <= 2000; ++b)
        shop.books.append({b, QStringLiteral("%1-1").arg(b), QStringLiteral("书%1").arg(b), QStringLiteral("S"),
                           QDate(2020, 1, 1), QVariant(), QStringLiteral("武侠类"), 0.5, 20.0, 0, QVariant(),
                           QVariant(), QVariant(), QStringLiteral("在库")});
    qint64 depositFen = 0;
    qint64 out = 0;
    for (int r = 1; r <= 100000; ++r) {
        // Every hundredth rental is still out, with a deposit of r mod 7 yuan. For example rental
        // 100 carries 2 yuan and rental 700 carries 0, so 1000 rentals are out.
        const bool isOut = r % 100 == 0;
        const int depositYuan = isOut ? r % 7 : 0;
        depositFen += qint64(depositYuan) * 100;
        out += isOut ? 1 : 0;
        shop.rentals.append({r, QStringLiteral("M%1").arg(r % 200 + 1), QStringLiteral("%1-1").arg(r % 2000 + 1), 0.5,
                             QDate(2019, 1, 1).addDays(r % 2500), double(depositYuan), QStringLiteral("旧"),
                             isOut ? QStringLiteral("未还") : QStringLiteral("已还"), QVariant(), 3, 1.5,
                             isOut ? QStringLiteral("未清") : QStringLiteral("已清")});
    }
    const QString old = m_dir->filePath(QStringLiteral("old.mdb"));
    QVERIFY(shop.write(old));
    OldShopImport::Result result;
    qint64 lastDone = 0;
    OldShopImport::Options options;
    // Keeps the last count reported; returning true lets the import go on.
    options.progress = [&lastDone](qint64 done, qint64) {
        lastDone = done;
        return true;
    };
    const Outcome<> s = OldShopImport::convert(old, m_dir->filePath(QStringLiteral("new.db")), kKey, &result, options);
    QVERIFY2(s, qPrintable(s.diagnostic()));
    QCOMPARE(result.written.rentals, 100000);
    QCOMPARE(result.written.booksOut, out);
    QCOMPARE(result.written.deposits, Money::fromFen(depositFen));
    // The sum of 1.25 × m over m = 1..200 is 1.25 × 20100 = 25125 yuan, which is 2512500 fen.
    QCOMPARE(result.written.balances, Money::fromFen(125 * 200 * 201 / 2));
    // Progress counts rows over all seven tables: the rentals, members and books put in, plus the
    // empty shop's 2 types, 2 operators, 1 earnings row and 9 layouts.
    QCOMPARE(lastDone, 100000 + 200 + 2000 + 2 + 2 + 1 + 9);
}

void TestOldShopImport::commandLineTool() {
    const QString folder = m_dir->path();
    const QString current = m_dir->filePath(QStringLiteral("kbt.db"));
    QVERIFY(OldShop::typical().write(current));
    const QByteArray oldBytes = bytesOf(current);
    // Returns the tool's exit code, or -1 after two minutes without finishing, in which case the
    // output is left as it was.
    auto run = [&](const QStringList& args, QString* output) {
        QProcess p;
        p.start(QStringLiteral(IMPORT_TOOL), args);
        if (!p.waitForFinished(120000))
            return -1;
        *output = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString output;
    // A dry run prints the summary and problems, exits 0, and leaves the file unchanged without
    // even creating the 备份 folder.
    QCOMPARE(run({current, QStringLiteral("--folder"), folder, QStringLiteral("--dry-run")}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("赊帐租金")), qPrintable(output));
    QVERIFY(output.contains(QStringLiteral("4.00")));
    QVERIFY(output.contains(QStringLiteral("不是整分的金额")));
    QCOMPARE(bytesOf(current), oldBytes);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("备份"))));

    // A real run replaces kbt.db, keeps one safety copy of the old bytes and removes the .import
    // file.
    QCOMPARE(run({current, QStringLiteral("--folder"), folder}, &output), 0);
    QVERIFY(BackupArchive::checkShopFile(current, kKey, BackupArchive::CheckDepth::Thorough));
    const QStringList kept =
        QDir(m_dir->filePath(QStringLiteral("备份"))).entryList({QStringLiteral("旧数据-*.mdb")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(bytesOf(m_dir->filePath(QStringLiteral("备份/")) + kept.first()), oldBytes);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("kbt.db.import"))));

    // A file named kbt.db that is not the old program's: refused, nothing changed.
    const QByteArray shopBytes = bytesOf(current);
    QVERIFY(QDir(folder).mkdir(QStringLiteral("其它")));
    const QString other = m_dir->filePath(QStringLiteral("其它/kbt.db"));
    QFile junk(other);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x11'));
    junk.close();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // The tool exits 1 for the refusal, and neither the current shop nor the folder's files
    // change.
    QCOMPARE(run({other, QStringLiteral("--folder"), folder}, &output), 1);
    QCOMPARE(bytesOf(current), shopBytes);
    QCOMPARE(QDir(folder).entryList(QDir::Files), files);
}

void TestOldShopImport::readerApartGivesTheSameResult() {
    const QString old = writeTypical();
    QVERIFY(!old.isEmpty());
    OldShopImport::Result here;
    QVERIFY(OldShopImport::convert(old, m_dir->filePath(QStringLiteral("here.db")), kKey, &here));
    OldShopImport::Result apart;
    // Starts at -1 so that a reader that never reports progress fails the check below.
    qint64 lastDone = -1;
    OldShopImport::Options options;
    options.progress = [&lastDone](qint64 done, qint64) {
        lastDone = done;
        return true;
    };
    const QString target = m_dir->filePath(QStringLiteral("apart.db"));
    const Outcome<> s = OldShopReader::convert({kReader, kChecker}, old, target, kKey, &apart, options);
    QVERIFY2(s, qPrintable(s.diagnostic()));
    QCOMPARE(apart.newFile, target);
    QVERIFY(apart.found == here.found);
    QVERIFY(apart.written == here.written);
    QCOMPARE(apart.jet3, here.jet3);
    QFETCH(Version, version);
    QCOMPARE(apart.jet3, version == Version::Jet3);
    QCOMPARE(problemList(apart.problems), problemList(here.problems));
    // The same row total as figuresBeforeAndAfter's figures: 3 books, 2 members, 3 rentals, 2
    // types, 2 operators, 1 earnings row and 9 layouts.
    QCOMPARE(lastDone, 3 + 2 + 3 + 2 + 2 + 1 + 9);
    QVERIFY(BackupArchive::checkShopFile(target, kKey, BackupArchive::CheckDepth::Thorough));
}

void TestOldShopImport::readerApartPassesItsRefusalOn() {
    OldShop shop = OldShop::typical();
    // With no operators the old file is refused, in this process and apart alike.
    shop.operators.clear();
    const QString old = m_dir->filePath(QStringLiteral("old.mdb"));
    QVERIFY(shop.write(old));
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    OldShopImport::Result here;
    const Outcome<> inProcess = OldShopImport::convert(old, m_dir->filePath(QStringLiteral("new.db")), kKey, &here);
    OldShopImport::Result apart;
    // The same target path as the in-process run; it must not exist after either refusal.
    const Outcome<> s =
        OldShopReader::convert({kReader, kChecker}, old, m_dir->filePath(QStringLiteral("new.db")), kKey, &apart);
    QVERIFY(!s);
    // The reader program's refusal reaches the caller word for word.
    QCOMPARE(s.diagnostic(), inProcess.diagnostic());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
}

void TestOldShopImport::misbehavingReaderIsARefusal_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("silenceLimitMs"); // 0: as the program has it
    // Each leaves a half-written new file behind, as a reader stopped halfway would.
    const QString partial = QStringLiteral("echo half > \"$2\"; echo half > \"$2-journal\"; ");
    QTest::newRow("crashes") << partial + QStringLiteral("kill -SEGV $$") << QStringLiteral("意外退出") << 0;
    QTest::newRow("aborts") << partial + QStringLiteral("kill -ABRT $$") << QStringLiteral("意外退出") << 0;
    // exec makes sleep the reader process itself, so stopping it leaves no child running. The
    // limit of 1000 ms keeps the test short.
    QTest::newRow("hangs") << partial + QStringLiteral("exec sleep 600") << QStringLiteral("没有回应") << 1000;
    QTest::newRow("says garbage") << partial + QStringLiteral("echo 'Segmentation fault'") << QStringLiteral("结果不对")
                                  << 0;
    QTest::newRow("stops mid-line") << partial + QStringLiteral("printf 'progress 1'") << QStringLiteral("结果不对")
                                    << 0;
    QTest::newRow("fails without a word") << partial + QStringLiteral("exit 3") << QStringLiteral("退出码 3") << 0;
    QTest::newRow("says it is done without figures")
        << partial + QStringLiteral("echo done") << QStringLiteral("结果不对") << 0;
    QTest::newRow("figures out of range")
        << partial + QStringLiteral("echo 'figures {\"books\":-1}'; echo done") << QStringLiteral("结果不对") << 0;
    QTest::newRow("claims figures its file does not hold")
        << QStringLiteral("\"%1\" \"$@\" | sed 's/\"books\":3/\"books\":4/'").arg(kReader) << QStringLiteral("不符")
        << 0;
    QTest::newRow("hands over what is no shop file")
        << QStringLiteral("\"%1\" \"$@\" && rm \"$2\" && ln -s /etc/hostname \"$2\"").arg(kReader)
        << QStringLiteral("结果不对") << 0;
}

void TestOldShopImport::misbehavingReaderIsARefusal() {
    QFETCH(QString, script);
    QFETCH(QString, said);
    QFETCH(int, silenceLimitMs);
    const QString old = m_dir->filePath(QStringLiteral("kbt.db"));
    QVERIFY(OldShop::typical().write(old));
    const QByteArray oldBytes = bytesOf(old);
    // QDir::System is included so that leftover special entries such as broken links are counted
    // as well.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files | QDir::System);
    const FakeReader reader(script);
    OldShopReader::Programs programs{reader.path(), kChecker};
    // 0 keeps the limit OldShopReader::Programs starts with.
    if (silenceLimitMs > 0)
        programs.silenceLimitMs = silenceLimitMs;
    OldShopImport::Result result;
    const Outcome<> s =
        OldShopReader::convert(programs, old, m_dir->filePath(QStringLiteral("kbt.db.import")), kKey, &result);
    QVERIFY(!s);
    QVERIFY2(s.diagnostic().contains(said), qPrintable(s.diagnostic()));
    // A refusal names no new file in the result.
    QVERIFY(result.newFile.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System), before);
    QCOMPARE(bytesOf(old), oldBytes);
}

QTEST_GUILESS_MAIN(TestOldShopImport)
#include "tst_oldshopimport.moc"
