// Reading the old program's Access files through libmdb, and the test files'
// writer proved against mdbtools' own command line; Jet 4 files and Jet 3
// (Access 97) ones, whose text is in the Chinese Windows code page.
#include "JetWriter.h"
#include "store/AccessFile.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using JetWriter::Column;
using JetWriter::Type;
using JetWriter::Version;

namespace {

// Each test that uses this gets two rows, so its body runs once on a Jet 4 file and once on a Jet
// 3 file.
void bothVersions() {
    QTest::addColumn<Version>("version");
    QTest::newRow("Jet 4") << Version::Jet4;
    QTest::newRow("Jet 3") << Version::Jet3;
}

// Builds 40 numbered lines of CJK text, each ending in CRLF, so the memo read back must match
// character for character, line breaks included.
QString longRemark() {
    QString s;
    for (int i = 0; i < 40; ++i)
        s += QStringLiteral("第%1行：金庸《天龙八部》\r\n").arg(i);
    return s; // well over 255 characters, with line breaks
}

// The three rows cover every column type. Row 2 has an empty but non-null text, a currency given
// as a raw Ten, and no date or memo. Row 3 has a null text, a null Int and a date with a time.
// nextAutoNumber is 12 while the largest id is 7, so the reader can only report 12 by taking it
// from the table's own data.
JetWriter::Table sampleTable() {
    JetWriter::Table t;
    t.name = QStringLiteral("样表");
    t.columns = {{QStringLiteral("id"), Type::Long, 0, true}, {QStringLiteral("mc"), Type::Text, 50},
                 {QStringLiteral("je"), Type::Currency},      {QStringLiteral("sz"), Type::Double},
                 {QStringLiteral("rq"), Type::DateTime},      {QStringLiteral("ok"), Type::Bool},
                 {QStringLiteral("bz"), Type::Memo},          {QStringLiteral("n"), Type::Int}};
    t.rows = {
        {1, QStringLiteral("天龙八部"), 12.345, 0.1, QDate(2005, 1, 5), true, longRemark(), 3},
        {2, QStringLiteral(""), QVariant::fromValue(JetWriter::Ten{999999900}), 99999.99, QVariant(), false, QVariant(),
         -2},
        {7, QVariant(), 0.7, 12.345, QDateTime(QDate(2024, 2, 29), QTime(13, 30)), true, QStringLiteral("短"),
         QVariant()},
    };
    t.nextAutoNumber = 12;
    return t;
}

} // namespace

class TestAccessFile : public QObject {
    Q_OBJECT

private slots:
    void readsWhatWasWritten_data() { bothVersions(); }
    void readsWhatWasWritten();
    void mdbExportReadsTheSame_data() { bothVersions(); }
    void mdbExportReadsTheSame();
    void manyRowsOverManyPages_data() { bothVersions(); }
    void manyRowsOverManyPages();
    void refusesWhatIsNotAccess_data();
    void refusesWhatIsNotAccess();
    void refusesADamagedPage();

private:
    // One temporary folder serves every test function. Each writes under its own file name, except
    // the rows of refusesWhatIsNotAccess, which rewrite not.mdb with Truncate.
    QTemporaryDir m_dir;
};

void TestAccessFile::readsWhatWasWritten() {
    QFETCH(Version, version);
    const QString path = m_dir.filePath(QStringLiteral("a.mdb"));
    // The file is written by the test writer and read back only through AccessFile, so the checks
    // below compare the reader against known input.
    QVERIFY(JetWriter::write(path, {sampleTable()}, QStringLiteral("5274"), version));
    QVERIFY(AccessFile::looksLikeAccess(path));
    AccessFile file;
    const Outcome<> opened = file.open(path);
    QVERIFY2(opened, qPrintable(opened.diagnostic()));
    QCOMPARE(file.isJet3(), version == Version::Jet3);
    QCOMPARE(file.tableNames(), QStringList{QStringLiteral("样表")});
    AccessFile::TableInfo info;
    QList<QVariantList> rows;
    const Outcome<> read = file.readTable(QStringLiteral("样表"), &info, [&](const QVariantList& r) {
        rows.append(r);
        return true;
    });
    QVERIFY2(read, qPrintable(read.diagnostic()));
    QCOMPARE(info.declaredRows, 3);
    QCOMPARE(info.nextAutoNumber, 12);
    QCOMPARE(info.columns.size(), 8);
    QCOMPARE(info.columns[2].type, AccessFile::ColumnType::Currency);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0][0].toLongLong(), 1);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("天龙八部"));
    // Currency comes back as a scaled integer: 12.345 × 10000 = 123450. Row 2's raw Ten of
    // 999999900 is read unchanged.
    QCOMPARE(rows[0][2].toLongLong(), 123450);
    QCOMPARE(rows[0][3].toDouble(), 0.1);
    // A DateTime reads as a day count held in a double. A date with no time has no fractional
    // part.
    QCOMPARE(rows[0][4].toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2005, 1, 5))));
    QCOMPARE(rows[0][5].toBool(), true);
    QCOMPARE(rows[0][6].toString(), longRemark());
    QCOMPARE(rows[0][7].toLongLong(), 3);
    // Here an empty text stays distinct from null, which mdb-export's output cannot show.
    QVERIFY(!rows[1][1].isNull());
    QCOMPARE(rows[1][1].toString(), QString());
    QCOMPARE(rows[1][2].toLongLong(), 999999900);
    QVERIFY(rows[1][4].isNull());
    QCOMPARE(rows[1][5].toBool(), false);
    QVERIFY(rows[1][6].isNull());
    QCOMPARE(rows[1][7].toLongLong(), -2);
    QVERIFY(rows[2][1].isNull());
    // The time 13:30 adds 13.5 / 24 = 0.5625 of a day to the day count.
    QCOMPARE(rows[2][4].toDouble(), QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29)) + 13.5 / 24.0);
    QVERIFY(rows[2][7].isNull());
}

// The writer is trusted only because an independent reader, mdbtools' own
// mdb-ver, mdb-schema and mdb-export, reads its files the same way.
void TestAccessFile::mdbExportReadsTheSame() {
    QFETCH(Version, version);
    if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
        QSKIP("mdb-export (Debian mdbtools) is not installed");
    const QString path = m_dir.filePath(QStringLiteral("b.mdb"));
    QVERIFY(JetWriter::write(path, {sampleTable()}, QStringLiteral("5274"), version));
    // run returns the literal "failed" on a timeout after 60 s, a crash or a non-zero exit. A
    // broken tool then fails the comparisons below instead of yielding empty output.
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Tells mdbtools to decode Jet 3 text as CP936, the code page the writer uses for it.
        env.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP936"));
        env.remove(QStringLiteral("MDB_ICONV"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("failed");
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    QCOMPARE(run(QStringLiteral("mdb-ver"), {path}).trimmed(),
             version == Version::Jet3 ? QStringLiteral("JET3") : QStringLiteral("JET4"));
    const QString schema = run(QStringLiteral("mdb-schema"), {path});
    QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE [样表]")), qPrintable(schema));
    // mdb-schema puts three tabs between the column name and its type, and the declared length 50
    // must come through.
    QVERIFY2(schema.contains(QStringLiteral("[mc]\t\t\tText (50)")), qPrintable(schema));
    QVERIFY2(schema.contains(QStringLiteral("[je]\t\t\tCurrency")), qPrintable(schema));
    const QStringList lines =
        run(QStringLiteral("mdb-export"), {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                                           QStringLiteral("-d"), QStringLiteral("|"), path, QStringLiteral("样表")})
            .split(QLatin1Char('\n'));
    // QStringList::value gives an empty string for a missing line, so short output fails the
    // comparison instead of indexing out of range.
    QCOMPARE(lines.value(0), QStringLiteral("id|mc|je|sz|rq|ok|bz|n"));
    // -T fixes the date format, and currency prints with four decimals, so 12.345 appears as
    // 12.3450.
    QVERIFY2(lines.value(1).startsWith(QStringLiteral("1|\"天龙八部\"|12.3450|0.1|")), qPrintable(lines.value(1)));
    QVERIFY2(lines.value(1).contains(QStringLiteral("|\"2005-01-05 00:00:00\"|1|\"第0行：金庸《天龙八部》")),
             qPrintable(lines.value(1)));
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral("第39行：金庸《天龙八部》")));
    // mdb-export writes an empty text as it writes NULL.
    QVERIFY2(all.contains(QStringLiteral("\n2||99999.9900|99999.99")), qPrintable(all));
    // This is row 2's tail: a null date, false printed as 0, a null memo, then -2.
    QVERIFY2(all.contains(QStringLiteral("||0||-2\n")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("7||0.7000|12.345|\"2024-02-29 13:30:00\"|1|\"短\"|")), qPrintable(all));
}

void TestAccessFile::manyRowsOverManyPages() {
    QFETCH(Version, version);
    JetWriter::Table t;
    t.name = QStringLiteral("zjk");
    t.columns = {{QStringLiteral("id"), Type::Long, 0, true}, {QStringLiteral("hyid"), Type::Text, 10}};
    for (int i = 1; i <= 20000; ++i)
        t.rows.append({i, QStringLiteral("会员%1").arg(i % 97)});
    const QString path = m_dir.filePath(QStringLiteral("c.mdb"));
    QVERIFY(JetWriter::write(path, {t}, QString(), version));
    AccessFile file;
    QVERIFY(file.open(path));
    AccessFile::TableInfo info;
    qint64 sum = 0;
    qint64 count = 0;
    QVERIFY(file.readTable(QStringLiteral("zjk"), &info, [&](const QVariantList& r) {
        sum += r[0].toLongLong();
        ++count;
        return true;
    }));
    QCOMPARE(count, 20000);
    // 20000 × 20001 / 2 = 200010000, computed in qint64. Skipping a page or reading one twice
    // changes both the count and the sum.
    QCOMPARE(sum, qint64(20000) * 20001 / 2);
}

void TestAccessFile::refusesWhatIsNotAccess_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // The explicit length 26 keeps the embedded NUL and the bytes after it.
    QTest::newRow("text") << QByteArray("SQLite format 3\0 and more", 26);
    QTest::newRow("encrypted shop") << QByteArray(8192, '\x5a');
    // Keeps only the first 4096 bytes of a real file, so open may still succeed while the table's
    // pages are gone.
    QTest::newRow("header only") << JetWriter::build({sampleTable()}, QString()).left(4096);
}

void TestAccessFile::refusesWhatIsNotAccess() {
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("not.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    AccessFile file;
    Outcome<> s = file.open(path);
    // Open is allowed to pass. Reading the table must then be the step that fails.
    if (s) {
        AccessFile::TableInfo info;
        s = file.readTable(QStringLiteral("样表"), &info, [](const QVariantList&) { return true; });
    }
    QVERIFY(!s);
}

void TestAccessFile::refusesADamagedPage() {
    JetWriter::Table t = sampleTable();
    QByteArray bytes = JetWriter::build({t}, QString());
    // The last page is the table's only data page: its row count and offsets go.
    const int last = int(bytes.size()) - JetWriter::kPageSize;
    // Checks the first byte of the page before overwriting it, so a change in the writer's layout
    // fails here instead of silently damaging some other page.
    QCOMPARE(bytes.at(last), char(0x01));
    // The file still opens because the damage is limited to one data page, but reading the table
    // has to report it.
    bytes.replace(last + 12, 8, QByteArray(8, '\xff'));
    const QString path = m_dir.filePath(QStringLiteral("d.mdb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    AccessFile file;
    QVERIFY(file.open(path));
    AccessFile::TableInfo info;
    const Outcome<> s = file.readTable(QStringLiteral("样表"), &info, [](const QVariantList&) { return true; });
    QVERIFY(!s);
}

QTEST_GUILESS_MAIN(TestAccessFile)
#include "tst_accessfile.moc"
