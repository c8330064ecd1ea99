// The tests' Jet writer read by two readers that share no code: libmdb (as
// the program reads, through AccessFile) and the npm package mdb-reader.
// Both must see the same tables, columns and rows, value by value, and libmdb
// the texts the writer was given; a file only libmdb happens to accept would
// prove nothing about old shops' files. Both versions: mdb-reader reads Jet 3
// text as Windows-1252 whatever the file's code page, so there it must see
// the GBK bytes the writer was given read that way.
// Skipped when node or mdb-reader is missing (tools/setup.sh installs both).
#include "JetWriter.h"
#include "OldShop.h"

#include "store/AccessFile.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using JetWriter::Column;
using JetWriter::Table;
using JetWriter::Type;
using JetWriter::Version;

namespace {

// The one password the writer puts in every file and that the node dump script is given to open
// it.
const QString kPassword = QStringLiteral("5274");

// Builds a table with a name and columns only; callers fill in the rows themselves.
Table table(const QString& name, const QList<Column>& columns) {
    Table t;
    t.name = name;
    t.columns = columns;
    return t;
}

// Every text of the typical shop made Chinese, punctuation and full-width letters included.
QList<Table> chineseEverywhere() {
    QList<Table> tables = OldShop::typical().tables();
    // Only Text and Memo columns are rewritten, so numbers, dates and money keep the typical
    // shop's values. The row number goes into each text so that no two rows of a column read
    // alike.
    for (Table& t : tables)
        for (int c = 0; c < t.columns.size(); ++c)
            if (t.columns[c].type == Type::Text || t.columns[c].type == Type::Memo)
                for (int r = 0; r < t.rows.size(); ++r)
                    t.rows[r][c] = QStringLiteral("《笑傲江湖》第%1册，全角ＡＢＣ：繁體「書」").arg(r + 1);
    return tables;
}

QList<Table> memos() {
    // Mixes Chinese punctuation into the memo so both readers have to carry multi-byte characters
    // past the text-column length.
    const QString line = QStringLiteral("书脊破损，已用胶带粘好。");
    QString longMemo;
    // Each round adds the line twice, once ended by CRLF and once by a bare LF, so the memo keeps
    // both kinds of break. It stops only once it is longer than 300 characters, which is well past
    // 255.
    while (longMemo.size() <= 300)
        longMemo += line + QStringLiteral("\r\n") + line + QLatin1Char('\n');
    Table t = table(QStringLiteral("备注"), {{QStringLiteral("id"), Type::Long}, {QStringLiteral("bz"), Type::Memo}});
    // The rows sit around the edges: a long memo, and 256 CJK characters against 255 ASCII ones,
    // so the lengths fall either side of 255. They also set an empty string apart from a NULL.
    t.rows = {{1, longMemo},
              {2, QString(256, QChar(0x4e66))},
              {3, QString(255, QLatin1Char('x'))},
              {4, QStringLiteral("")},
              {5, QVariant()}};
    return {t};
}

QList<Table> dates() {
    Table t =
        table(QStringLiteral("日期"), {{QStringLiteral("id"), Type::Long}, {QStringLiteral("rq"), Type::DateTime}});
    // NULLs come both first and in the middle of the column. Row 3 carries a time of day, and row
    // 4 is 1899-12-30, which is day zero of the Jet count and so stores as 0.0.
    t.rows = {{1, QVariant()},          {2, QDate(2005, 1, 5)}, {3, QDateTime(QDate(2005, 1, 5), QTime(18, 30))},
              {4, QDate(1899, 12, 30)}, {5, QVariant()},        {6, QDate(2079, 6, 6)}};
    return {t};
}

QList<Table> money() {
    Table t =
        table(QStringLiteral("金额"), {{QStringLiteral("id"), Type::Long}, {QStringLiteral("zj"), Type::Currency}});
    // Values such as 0.1 and 0.7 have no exact double, so the readers must agree on them in
    // ten-thousandths. The list also takes in zero, a negative amount, a NULL and a value handed
    // over as JetWriter::Ten.
    t.rows = {{1, 0.1}, {2, 0.7},   {3, 12.345},     {4, 99999.99},
              {5, 0.0}, {6, -0.01}, {7, QVariant()}, {8, QVariant::fromValue(JetWriter::Ten{922337203685477})}};
    return {t};
}

QList<Table> duplicateNumbers() {
    OldShop shop = OldShop::typical();
    // Appends an exact copy of the first book, same id and number. The copied member's number is
    // then set to lower-case a001, so both tables hold a repeated key.
    shop.books.append(shop.books[0]);
    shop.members.append(shop.members[0]);
    shop.members.last()[1] = QStringLiteral("a001");
    return shop.tables();
}

QList<Table> everyFixedType() {
    // One column of each fixed-width type. The long column is given the writer's two extra column
    // settings, passed as they stand.
    Table t = table(QStringLiteral("types"), {{QStringLiteral("b"), Type::Bool},
                                              {QStringLiteral("y"), Type::Byte},
                                              {QStringLiteral("i"), Type::Int},
                                              {QStringLiteral("l"), Type::Long, 50, true},
                                              {QStringLiteral("f"), Type::Single},
                                              {QStringLiteral("d"), Type::Double}});
    // The first two rows hit the ends of each integer range and pair them with awkward floats. The
    // third row is NULL everywhere except in the long column.
    t.rows = {{true, 0, -32768, -2147483647, 1.5, 0.1},
              {false, 255, 32767, 2147483647, -0.25, -1e300},
              {QVariant(), QVariant(), QVariant(), 7, QVariant(), QVariant()}};
    return {t};
}

// Maps a data-row name to its tables. Any name not matched here, "every fixed type" included,
// falls through to everyFixedType.
QList<Table> fixture(const QString& name) {
    if (name == QStringLiteral("empty shop"))
        return OldShop::empty().tables();
    if (name == QStringLiteral("typical shop"))
        return OldShop::typical().tables();
    if (name == QStringLiteral("Chinese text"))
        return chineseEverywhere();
    if (name == QStringLiteral("memos"))
        return memos();
    if (name == QStringLiteral("dates"))
        return dates();
    if (name == QStringLiteral("money"))
        return money();
    if (name == QStringLiteral("duplicate numbers"))
        return duplicateNumbers();
    return everyFixedType();
}

// The type names the dump script reports for each column, compared with the writer's types one
// column at a time.
const char* readerType(Type t) {
    switch (t) {
    case Type::Bool:
        return "boolean";
    case Type::Byte:
        return "byte";
    case Type::Int:
        return "integer";
    case Type::Long:
        return "long";
    case Type::Currency:
        return "currency";
    case Type::Single:
        return "float";
    case Type::Double:
        return "double";
    case Type::DateTime:
        return "datetime";
    case Type::Text:
        return "text";
    case Type::Memo:
        return "memo";
    }
    return "";
}

// mdb-reader's currency text ("-12.345") in ten-thousandths, exactly.
bool tenThousandths(const QString& text, qint64* out) {
    QString s = text;
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    const QStringList parts = s.split(QLatin1Char('.'));
    // More than one dot, or more than four decimals, cannot be an exact ten-thousandth, so such
    // text is refused.
    if (parts.size() > 2 || (parts.size() == 2 && parts[1].size() > 4))
        return false;
    bool ok = false;
    qint64 v = parts[0].toLongLong(&ok) * 10000;
    if (!ok)
        return false;
    // A trailing dot such as "5." leaves an empty fraction, which adds nothing. leftJustified pads
    // on the right, so ".1" counts as 1000 and not as 1.
    if (parts.size() == 2 && !parts[1].isEmpty())
        v += parts[1].leftJustified(4, QLatin1Char('0')).toLongLong(&ok);
    *out = negative ? -v : v;
    return ok;
}

// A text as mdb-reader reads it from a Jet 3 file: the GBK bytes taken for
// Windows-1252, its five unassigned bytes as U+FFFD.
QString asWindows1252(const QString& text) {
    // Encodes the text to the GBK bytes the writer stores, then decodes those bytes as
    // Windows-1252, which is how mdb-reader reads Jet 3 text.
    QStringEncoder gbk("GBK");
    QStringDecoder windows1252("windows-1252");
    QString read = windows1252.decode(gbk.encode(text));
    // Assigned bytes in 0x80–0x9F decode to other characters (0x80 to the euro sign). Only the
    // characters the decoder leaves in U+0080–U+009F are turned into U+FFFD here.
    for (QChar& c : read)
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9f)
            c = QChar(0xfffd);
    return read;
}

// A text or name as mdb-reader gives it.
QString theirText(Version version, const QString& text) {
    // Jet 4 text is Unicode in the file, so mdb-reader sees it unchanged. Only Jet 3 text and
    // names go through the Windows-1252 reading.
    return version == Version::Jet3 ? asWindows1252(text) : text;
}

// The same value from both readers; why not, when they differ.
QString difference(Version version, Type type, const QVariant& mdb, const QJsonValue& other) {
    // Returns an empty string when the two readers agree, and otherwise a line holding both
    // values. The JSON value is wrapped in an array because a QJsonDocument can hold only an array
    // or an object.
    const QString both = QStringLiteral("libmdb %1, mdb-reader %2")
                             .arg(mdb.isNull() ? QStringLiteral("NULL") : mdb.toString(),
                                  QString::fromUtf8(QJsonDocument(QJsonArray{other}).toJson(QJsonDocument::Compact)));
    // libmdb has no NULL for yes/no: the bit is the value.
    if (type != Type::Bool && (mdb.isNull() || other.isNull()))
        return mdb.isNull() && other.isNull() ? QString() : both;
    switch (type) {
    case Type::Bool:
        return other.isBool() && other.toBool() == mdb.toBool() ? QString() : both;
    case Type::Byte:
    case Type::Int:
    case Type::Long:
        // JSON numbers arrive as doubles, so the integer is widened for the comparison. That is
        // exact at these magnitudes, which stay far below 2^53.
        return other.isDouble() && other.toDouble() == double(mdb.toLongLong()) ? QString() : both;
    case Type::Single:
    case Type::Double:
        // Compared exactly, with no tolerance: both readers must decode the same bits.
        return other.isDouble() && other.toDouble() == mdb.toDouble() ? QString() : both;
    case Type::Currency: {
        qint64 ten = 0;
        // libmdb hands currency over as whole ten-thousandths. For example mdb-reader's "12.345"
        // must parse to 123450, and libmdb must give 123450 too.
        return other.isString() && tenThousandths(other.toString(), &ten) && ten == mdb.toLongLong() ? QString() : both;
    }
    case Type::DateTime: {
        // Days since 1899-12-30 against milliseconds since 1970 (UTC).
        const double ms = std::round((mdb.toDouble() - 25569.0) * 86400000.0);
        return other.isDouble() && std::abs(other.toDouble() - ms) < 1.0 ? QString() : both;
    }
    case Type::Text:
    case Type::Memo:
        // mdb-reader's text must be libmdb's text as theirText turns it for this version. libmdb's
        // text itself is checked against the written value by the caller.
        return other.isString() && other.toString() == theirText(version, mdb.toString()) ? QString() : both;
    }
    return both;
}

} // namespace

// Writes each fixture with JetWriter, in each Jet version, then reads it through AccessFile and
// through a node script running mdb-reader. The two results are compared table by table, column by
// column and value by value.
class JetCrossCheckTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bothReadersSeeTheSame_data();
    void bothReadersSeeTheSame();

private:
    // Path of the node executable, found in initTestCase; it stays empty until then.
    QString m_node;
    // The folder holding the installed npm modules, taken from a build-time definition.
    const QString m_modules = QStringLiteral(MDB_READER_MODULES);
};

// A QSKIP here skips every test function of the class, so with no node or no mdb-reader nothing is
// run and nothing fails.
void JetCrossCheckTest::initTestCase() {
    m_node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (m_node.isEmpty())
        QSKIP("cross-check skipped: node is not installed (tools/setup.sh installs it)");
    if (!QFile::exists(m_modules + QStringLiteral("/mdb-reader/package.json")))
        QSKIP(
            "cross-check skipped: mdb-reader is not installed in third_party/mdb-reader (tools/setup.sh installs it)");
}

// Each of the eight fixtures is run once per version, which makes sixteen rows.
void JetCrossCheckTest::bothReadersSeeTheSame_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Version>("version");
    for (const char* name : {"empty shop", "typical shop", "Chinese text", "memos", "dates", "money",
                             "duplicate numbers", "every fixed type"}) {
        QTest::addRow("%s, Jet 4", name) << QString::fromUtf8(name) << Version::Jet4;
        QTest::addRow("%s, Jet 3", name) << QString::fromUtf8(name) << Version::Jet3;
    }
}

void JetCrossCheckTest::bothReadersSeeTheSame() {
    QFETCH(QString, name);
    QFETCH(Version, version);
    const QList<Table> tables = fixture(name);
    // The temporary directory and the file in it are removed when the test row ends.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.mdb"));
    QVERIFY(JetWriter::write(file, tables, kPassword, version));

    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script's dates come out as milliseconds since 1970. Forcing UTC matches the UTC
    // conversion in difference, whatever zone the machine is in.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    node.setProcessEnvironment(env);
    // The script gets the module folder, the file and the password as its arguments, and prints
    // one JSON array of tables on standard output.
    node.start(m_node, {QStringLiteral(DUMP_SCRIPT), m_modules, file, kPassword});
    // Allows two minutes before taking the run as failed.
    QVERIFY(node.waitForFinished(120000));
    const QByteArray said = node.readAllStandardOutput();
    // On failure the script's standard error becomes the message.
    QVERIFY2(node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0,
             node.readAllStandardError().constData());
    QJsonParseError error;
    const QJsonArray other = QJsonDocument::fromJson(said, &error).array();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    AccessFile mdb;
    QVERIFY(mdb.open(file));
    // libmdb must recognise the version the writer was asked for.
    QCOMPARE(mdb.isJet3(), version == Version::Jet3);
    QStringList written;
    QStringList theirs;
    // libmdb must give the names as written, while mdb-reader gives them as theirText turns them;
    // the two expected lists are built side by side.
    for (const Table& t : tables) {
        written.append(t.name);
        theirs.append(theirText(version, t.name));
    }
    QStringList seen;
    for (const QJsonValue& t : other)
        seen.append(t.toObject().value(QStringLiteral("name")).toString());
    // Table order is checked here because the loop below pairs mdb-reader's tables with the
    // written ones by position.
    QCOMPARE(seen, theirs);
    QCOMPARE(mdb.tableNames(), written);

    for (qsizetype t = 0; t < tables.size(); ++t) {
        const Table& table = tables[t];
        const QJsonObject theirs = other[t].toObject();
        const QJsonArray columns = theirs.value(QStringLiteral("columns")).toArray();
        // mdb-reader must report the same column count, and for each column the name and the type
        // name that readerType gives.
        QCOMPARE(columns.size(), table.columns.size());
        for (qsizetype c = 0; c < columns.size(); ++c) {
            QCOMPARE(columns[c].toObject().value(QStringLiteral("name")).toString(),
                     theirText(version, table.columns[c].name));
            QCOMPARE(columns[c].toObject().value(QStringLiteral("type")).toString(),
                     QString::fromLatin1(readerType(table.columns[c].type)));
        }
        QList<QVariantList> ours;
        AccessFile::TableInfo info;
        // Gathers every row libmdb yields for the table; the callback returns true each time.
        const Outcome<> read = mdb.readTable(table.name, &info, [&ours](const QVariantList& values) {
            ours.append(values);
            return true;
        });
        QVERIFY2(read, qPrintable(read.diagnostic()));
        QCOMPARE(info.columns.size(), table.columns.size());
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            QCOMPARE(info.columns[c].name, table.columns[c].name);
        const QJsonArray rows = theirs.value(QStringLiteral("rows")).toArray();
        // Both readers must return exactly the written number of rows, no more and no fewer.
        QCOMPARE(ours.size(), table.rows.size());
        QCOMPARE(rows.size(), table.rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            QCOMPARE(row.size(), table.columns.size());
            for (qsizetype c = 0; c < row.size(); ++c) {
                const Type type = table.columns[c].type;
                // Texts are held to the exact written value on libmdb's side, which mdb-reader's
                // Windows-1252 reading cannot show for Jet 3.
                if (type == Type::Text || type == Type::Memo)
                    QCOMPARE(ours[r].value(c), table.rows[r].value(c));
                // The failure message names the table, the row counted from 1, the column and both
                // values.
                const QString why = difference(version, type, ours[r].value(c), row[c]);
                QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1 row %2 column %3: %4")
                                                       .arg(table.name)
                                                       .arg(r + 1)
                                                       .arg(table.columns[c].name, why)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(JetCrossCheckTest)
#include "tst_jetcrosscheck.moc"
