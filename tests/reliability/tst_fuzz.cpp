// The two readers of files that come from outside the program, fed mutated
// inputs from a seeded random mutator: the settings file (GBK INI) and the
// backup archive. No input may crash them, hang them or make them write
// anything but their own file in the program folder. The run is a fixed number
// of inputs (FUZZ_INPUTS, 3000 settings files and 1500 archives by default),
// cut short by a time budget (FUZZ_SECONDS per reader, 20 by default); the
// seed is FUZZ_SEED (fixed by default), so a failure repeats.
#include "TestShop.h"

#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "common/GbkCodec.h"
#include "store/BackupArchive.h"

#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every file and folder under root with its size and bytes' hash: what a run
// may not change outside the files it owns.
QStringList tree(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        out << QStringLiteral("%1 %2 %3")
                   .arg(QDir(root).relativeFilePath(path))
                   .arg(info.isDir() ? -1 : info.size())
                   .arg(info.isFile() ? qHash(readAll(path)) : 0);
    }
    out.sort();
    return out;
}

// Byte-level mutations in the manner of coverage fuzzers, without the coverage:
// flips, random and boundary bytes, insertions and deletions, repeated and
// spliced stretches, tokens of the format, truncation.
class Mutator {
public:
    Mutator(unsigned seed, QList<QByteArray> tokens) : m_rng(seed), m_tokens(std::move(tokens)) {}

    int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    QByteArray mutate(QByteArray data, const QList<QByteArray>& corpus) {
        const int rounds = 1 + below(4);
        for (int r = 0; r < rounds; ++r) {
            const int at = below(int(data.size()) + 1);
            switch (below(10)) {
            case 0:
                if (!data.isEmpty())
                    data[at % data.size()] = char(data[at % data.size()] ^ (1 << below(8)));
                break;
            case 1:
                if (!data.isEmpty())
                    data[at % data.size()] = char(below(256));
                break;
            case 2: {
                static const char boundary[] = {'\0', '\x7f', '\x80', '\x81', '\xfe', '\xff', '\r', '\n', '\t'};
                data.insert(at, boundary[below(sizeof boundary)]);
                break;
            }
            case 3: {
                QByteArray random(1 + below(16), '\0');
                for (char& c : random)
                    c = char(below(256));
                data.insert(at, random);
                break;
            }
            case 4:
                data.remove(at, 1 + below(32));
                break;
            case 5: {
                const int len = 1 + below(64);
                data.insert(at, data.mid(below(int(data.size())), len));
                break;
            }
            case 6:
                data.insert(at, m_tokens.at(below(int(m_tokens.size()))));
                break;
            case 7:
                data.truncate(at);
                break;
            case 8: {
                const QByteArray& other = corpus.at(below(int(corpus.size())));
                data = data.left(at) + other.mid(below(int(other.size())));
                break;
            }
            default:
                // A long run: a long line, now and then a huge one.
                data.insert(at, QByteArray(1 + below(below(10) == 0 ? 70000 : 500),
                                           m_tokens.at(below(int(m_tokens.size()))).at(0)));
                break;
            }
        }
        return data;
    }

private:
    std::mt19937 m_rng;
    QList<QByteArray> m_tokens;
};

QByteArray gbk(const QString& text) {
    return GbkCodec::encode(text).value_or(QByteArray());
}

// Settings files as the shop has them, in GBK and with a UTF-8 signature.
QList<QByteArray> settingsCorpus() {
    const QString shop = QStringLiteral("[系统]\r\n界面=1\r\n自动备份=1\r\n新旧书=30\r\n提醒天数=15\r\n计费方式=1\r\n"
                                        "新书计费本数=1\r\n旧书计费本数=2\r\n[打折]\r\n普通会员=1\r\n高级会员=0.9\r\n"
                                        "VIP会员=0.5\r\n[押金]\r\n普通会员=10\r\n[收费方式]\r\n普通会员=0\r\n"
                                        "[备份]\r\n保留天数=7\r\n[数据库]\r\n编号=A0001\r\n");
    return {gbk(shop), QByteArray("\xEF\xBB\xBF") + shop.toUtf8(),
            gbk(QStringLiteral("; 注释\n[系统]\n提醒天数 = 20 \n[系统]\n提醒天数=21\n=空键\n[]\n无节=1\n"))};
}

// The reads the program makes of its settings, all together.
QStringList readEverything(const Config& cfg) {
    QStringList values;
    for (const char* section : {"系统", "打折", "押金", "收费方式", "备份", "数据库"}) {
        for (const char* key : {"界面", "自动备份", "新旧书", "提醒天数", "普通会员", "VIP会员", "保留天数", "编号"}) {
            values << cfg.read(QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("-"));
        }
    }
    return values;
}

// A zip archive made with libzip from (name, bytes) entries.
QByteArray zipOf(const QString& folder, const QList<std::pair<QByteArray, QByteArray>>& entries) {
    const QString path = QDir(folder).filePath(QStringLiteral("made.zip"));
    QFile::remove(path);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return {};
    QList<QByteArray> kept; // libzip reads the buffers when it closes
    for (const auto& [name, bytes] : entries) {
        kept << bytes;
        zip_source_t* src = zip_source_buffer(za, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        if (!src || zip_file_add(za, name.constData(), src, ZIP_FL_ENC_RAW) < 0) {
            if (src)
                zip_source_free(src);
        }
    }
    zip_close(za);
    const QByteArray bytes = readAll(path);
    QFile::remove(path);
    return bytes;
}

// Sets every size field of the zip's headers (local and central) to value.
QByteArray withDeclaredSize(QByteArray zip, quint32 value) {
    auto put = [&](qsizetype at) {
        for (int i = 0; i < 4 && at + i < zip.size(); ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xff);
    };
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4))
        put(at + 22); // uncompressed size of the local header
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
        put(at + 24); // uncompressed size in the central directory
    return zip;
}

} // namespace

class FuzzTest : public QObject {
    Q_OBJECT

private slots:
    void settingsFileReader();
    void backupArchiveReader();
};

void FuzzTest::settingsFileReader() {
    const int inputs = setting("FUZZ_INPUTS", 3000);
    const int seconds = setting("FUZZ_SECONDS", 20);
    const unsigned seed = unsigned(setting("FUZZ_SEED", 20261213));
    const QList<QByteArray> corpus = settingsCorpus();
    Mutator mutator(seed, {"[", "]", "=", ";", "#", "\r\n", "\n", "\r", QByteArray(1, '\0'), "\xEF\xBB\xBF", "<<<END\n",
                           "\\", "\"", gbk(QStringLiteral("系统")), "\x81", "\xA1\xA1", "\xFF\xFF"});

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("shop")));
    QVERIFY(writeAll(root.filePath(QStringLiteral("outside.txt")), "left alone"));
    const QString ini = root.filePath(QStringLiteral("shop/配置.ini"));

    QElapsedTimer elapsed;
    elapsed.start();
    int tried = 0;
    int saved = 0;
    int refused = 0;
    while (tried < inputs && elapsed.elapsed() < seconds * 1000LL) {
        const QByteArray input = mutator.mutate(corpus.at(mutator.below(int(corpus.size()))), corpus);
        QVERIFY(writeAll(ini, input));
        const QStringList before = tree(root.path());
        Config cfg(ini);
        const QStringList values = readEverything(cfg);
        (void)cfg.readNumber(QStringLiteral("系统"), QStringLiteral("提醒天数"), QStringLiteral("15"));
        QCOMPARE(tree(root.path()), before); // reading writes nothing

        // A save either keeps its value (and every other setting) or refuses
        // and leaves the file as it was.
        const QString value = mutator.below(2) ? QStringLiteral("12") : QStringLiteral("书店");
        const QString where = QStringLiteral("input %1 (seed %2)").arg(tried).arg(seed);
        const Outcome<> written = cfg.write(QStringLiteral("备份"), QStringLiteral("保留天数"), value);
        if (written) {
            ++saved;
            QVERIFY2(cfg.read(QStringLiteral("备份"), QStringLiteral("保留天数")) == value, qPrintable(where));
            const QStringList now = readEverything(cfg);
            QStringList expected = values;
            // 备份/保留天数 is the only setting to change.
            const int at = 4 * 8 + 6;
            expected[at] = value;
            QVERIFY2(now == expected, qPrintable(where));
        } else {
            ++refused;
            QVERIFY2(readAll(ini) == input, qPrintable(where + QLatin1Char(' ') + written.diagnostic()));
        }
        QStringList after = tree(root.path());
        QCOMPARE(after.size(), before.size()); // no file left beside it
        QVERIFY(after.filter(QStringLiteral("outside.txt")) == before.filter(QStringLiteral("outside.txt")));
        ++tried;
    }
    QVERIFY(tried > 0);
    qInfo("%d settings files tried in %.1f s: %d saves kept, %d refused, 0 faults", tried, elapsed.elapsed() / 1000.0,
          saved, refused);
}

void FuzzTest::backupArchiveReader() {
    const int inputs = setting("FUZZ_INPUTS", 1500);
    const int seconds = setting("FUZZ_SECONDS", 20);
    const unsigned seed = unsigned(setting("FUZZ_SEED", 20261213));

    // A real shop's database and its backup.
    TestShop shop;
    const QString key = shop.ctx().databaseKey();
    shop.ctx().closeDatabase();
    const QByteArray database = shop.fileBytes(QStringLiteral("kbt.db"));
    QVERIFY(!database.isEmpty());

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("shop/备份")));
    QVERIFY(writeAll(root.filePath(QStringLiteral("outside.txt")), "left alone"));
    const QString target = root.filePath(QStringLiteral("shop/kbt.db"));
    const QString archive = root.filePath(QStringLiteral("shop/备份/in.bf"));
    const QByteArray other = QByteArray("not the shop ").repeated(50);
    const QByteArray escape = QFile::encodeName(root.filePath(QStringLiteral("escaped")));

    // Well-formed archives with hostile names and sizes, then the mutations of them.
    const QByteArray good = zipOf(root.path(), {{"kbt.db", database}});
    QList<QByteArray> corpus = {
        good,
        zipOf(root.path(), {{"../kbt.db", database}, {"kbt.db", database}}),
        zipOf(root.path(), {{"../outside.txt", other}, {"../../escaped", other}, {escape, other}}),
        zipOf(root.path(), {{escape, other}, {"kbt.db", database}, {"kbt.db/../../escaped", other}}),
        zipOf(root.path(), {{"/kbt.db", database}, {"kbt.db/", {}}, {"./kbt.db", database}}),
        zipOf(root.path(), {{"kbt.db", other}}),
        zipOf(root.path(), {{"kbt.db", QByteArray(4 << 20, '\0')}}), // packs small, unpacks large
        withDeclaredSize(good, 0xFFFFFFFFu),
        withDeclaredSize(good, 1),
        withDeclaredSize(good, 0),
    };
    Mutator mutator(seed, {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "PK\x06\x06", "kbt.db", "../", "/",
                           QByteArray(4, '\xff'), QByteArray(8, '\xff'), QByteArray(4, '\0')});

    QElapsedTimer elapsed;
    elapsed.start();
    int tried = 0;
    int restored = 0;
    for (; tried < inputs && elapsed.elapsed() < seconds * 1000LL; ++tried) {
        // The hand-made archives first, as they are, then mutations.
        const QByteArray input = tried < corpus.size()
                                     ? corpus.at(tried)
                                     : mutator.mutate(corpus.at(mutator.below(int(corpus.size()))), corpus);
        QVERIFY(writeAll(target, "the shop before"));
        QVERIFY(writeAll(archive, input));
        const QStringList before = tree(root.path());
        const Outcome<> s = BackupArchive::unpack(archive, target, key);
        const QStringList after = tree(root.path());
        const QString where = QStringLiteral("archive %1 (seed %2)").arg(tried).arg(seed);
        if (s) {
            // Only a whole, sound shop replaces the target.
            ++restored;
            QVERIFY2(readAll(target) == database, qPrintable(where));
            QVERIFY2(before.filter(QStringLiteral("kbt.db ")).size() == 1, qPrintable(where));
            QStringList unchanged = after;
            unchanged.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("shop/kbt.db ")); });
            QStringList was = before;
            was.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("shop/kbt.db ")); });
            QVERIFY2(unchanged == was, qPrintable(where));
        } else {
            QVERIFY2(after == before, qPrintable(where + QLatin1Char(' ') + s.diagnostic() + QLatin1Char('\n') +
                                                 after.join(QLatin1Char('\n'))));
        }
        QVERIFY2(!QFile::exists(QFile::decodeName(escape)), qPrintable(where));
        QVERIFY2(!QFile::exists(QStringLiteral("/kbt.db")), qPrintable(where));
    }
    QVERIFY(tried >= corpus.size());
    QVERIFY(restored >= 1); // the good archive, at least
    qInfo("%d backup archives tried in %.1f s: %d restored a sound shop, %d refused, nothing written elsewhere", tried,
          elapsed.elapsed() / 1000.0, restored, tried - restored);
}

QTEST_GUILESS_MAIN(FuzzTest)
#include "tst_fuzz.moc"
