// The settings file: GBK on disk, every read sees the file as it is, readers' own defaults, safe writes,
// only a regular file of sane size read.
#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "common/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// Drives Config against a file in a fresh temporary folder per test, both through Config's own
// writes and through bytes put on disk directly.
class ConfigTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a new folder, so the settings file starts out missing; replacing the pointer
    // removes the previous folder.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void missingFileGivesEachReaderItsDefault();
    void aSavedChangeAppliesAtTheNextRead();
    void writeCreatesFileSectionAndKey();
    void fileIsGbkOnDisk();
    void readsAFileWrittenInGbkByHand();
    void unencodableValueIsRefusedAndChangesNothing();
    void damagedFileNeverStopsReaders();
    void writeLeavesNoTemporaryFiles();
    void bytesThatAreNotGbkSurviveAWrite_data();
    void bytesThatAreNotGbkSurviveAWrite();
    void utf8SignatureHidesNoSection_data();
    void utf8SignatureHidesNoSection();
    void textsThatWouldBreakTheLinesAreRefused_data();
    void textsThatWouldBreakTheLinesAreRefused();
    void fileThatCannotBeReadIsLeftAlone_data();
    void fileThatCannotBeReadIsLeftAlone();
    void textToNumber_data();
    void textToNumber();
    void somethingElseInTheFilesPlace_data();
    void somethingElseInTheFilesPlace();
    void fileIsReadOncePerChange();

private:
    // Returns an empty array when the file cannot be opened, which is why the permission test
    // restores access before comparing.
    QByteArray fileBytes() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Truncates, so the file holds exactly the given bytes, and checks that all of them were
    // written.
    void writeBytes(const QByteArray& bytes) const {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QString iniPath() const { return m_dir->filePath(QStringLiteral("配置.ini")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ConfigTest::missingFileGivesEachReaderItsDefault() {
    // No file exists yet, so every read takes its default.
    const Config cfg(iniPath());
    // Two readers of one key with different defaults each get their own.
    QCOMPARE(cfg.read(ConfigKeys::NewBookDays, QStringLiteral("7")), QStringLiteral("7"));
    QCOMPARE(cfg.read(ConfigKeys::NewBookDays, QStringLiteral("-7")), QStringLiteral("-7"));
    QCOMPARE(cfg.read(ConfigKeys::NextBookNumber), QString());
    // readNumber turns the default text "15" into 15.0.
    QCOMPARE(cfg.readNumber(ConfigKeys::ReminderDays, QStringLiteral("15")), 15.0);
    // Reading never creates the file.
    QVERIFY(!QFile::exists(iniPath()));
}

void ConfigTest::aSavedChangeAppliesAtTheNextRead() {
    // Two Config objects on one path: the reader sees each of the writer's saves without being
    // told.
    Config writer(iniPath());
    const Config reader(iniPath());
    QVERIFY(writer.write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    QCOMPARE(reader.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("20"));
    QVERIFY(writer.write(ConfigKeys::ReminderDays, QStringLiteral("30")));
    QCOMPARE(reader.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("30"));
    // Another key of the same section still gets its reader's default.
    QCOMPARE(reader.read(ConfigKeys::AutoBackup, QStringLiteral("1")), QStringLiteral("1"));
}

void ConfigTest::writeCreatesFileSectionAndKey() {
    Config cfg(iniPath());
    // One section receives two keys, added with a key of another section written in between.
    QVERIFY(cfg.write(QStringLiteral("打折"), QStringLiteral("高级会员"), QStringLiteral("0.8")));
    // A value with quote, percent and underscore characters comes back unchanged.
    QVERIFY(cfg.write(ConfigKeys::NextMemberNumber, QStringLiteral("A'01%_")));
    QVERIFY(cfg.write(QStringLiteral("打折"), QStringLiteral("VIP会员"), QStringLiteral("0.5")));
    QCOMPARE(cfg.read(QStringLiteral("打折"), QStringLiteral("高级会员"), QStringLiteral("1")), QStringLiteral("0.8"));
    QCOMPARE(cfg.read(ConfigKeys::NextMemberNumber), QStringLiteral("A'01%_"));
    QCOMPARE(cfg.read(QStringLiteral("打折"), QStringLiteral("VIP会员"), QStringLiteral("1")), QStringLiteral("0.5"));
}

void ConfigTest::fileIsGbkOnDisk() {
    Config cfg(iniPath());
    QVERIFY(cfg.write(ConfigKeys::NextBookNumber, QStringLiteral("000123")));
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 编号 and 图书编号 in GBK, not UTF-8.
    QVERIFY(bytes.contains(QByteArray::fromHex("b1e0bac5")));
    QVERIFY(bytes.contains(QByteArray::fromHex("cdbccae9b1e0bac5") + "=000123"));
    QVERIFY(!bytes.contains(QStringLiteral("编号").toUtf8()));
}

void ConfigTest::readsAFileWrittenInGbkByHand() {
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written by hand with CRLF line ends and blanks around one '=': both are accepted, and 提醒天数
    // reads 20.
    f.write(*GbkCodec::encode(QStringLiteral("[系统]\r\n界面=3\r\n提醒天数 = 20\r\n\r\n[收费方式]\r\nVIP会员=2\r\n")));
    f.close();
    const Config cfg(iniPath());
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("3"));
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("20"));
    QCOMPARE(cfg.read(QStringLiteral("收费方式"), QStringLiteral("VIP会员"), QStringLiteral("0")), QStringLiteral("2"));
    // A key absent from an existing section still gives the reader's default.
    QCOMPARE(cfg.read(QStringLiteral("收费方式"), QStringLiteral("初级会员"), QStringLiteral("0")),
             QStringLiteral("0"));
}

void ConfigTest::unencodableValueIsRefusedAndChangesNothing() {
    Config cfg(iniPath());
    QVERIFY(cfg.write(ConfigKeys::NextMemberNumber, QStringLiteral("A01")));
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // An emoji has no GBK form: refused rather than written as "?".
    QVERIFY(!cfg.write(ConfigKeys::NextMemberNumber, QStringLiteral("A\U0001F600")));
    // The refused write left the file byte for byte as it was, and the earlier value is still
    // read.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(cfg.read(ConfigKeys::NextMemberNumber), QStringLiteral("A01"));
}

void ConfigTest::damagedFileNeverStopsReaders() {
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The 18 bytes do not form readable settings, so the read below takes the default.
    f.write(QByteArray("\xff\xfe\x00garbage[[[\n==\n\x81", 18));
    f.close();
    Config cfg(iniPath());
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("1"));
    // A write still succeeds and leaves a readable file.
    QVERIFY(cfg.write(ConfigKeys::Style, QStringLiteral("2")));
    // After the write the new value is read back.
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("2"));
}

void ConfigTest::writeLeavesNoTemporaryFiles() {
    Config cfg(iniPath());
    for (int i = 0; i < 5; ++i)
        QVERIFY(cfg.write(ConfigKeys::ReminderDays, QString::number(i)));
    // Five writes leave only the settings file, so nothing used along the way stays in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("配置.ini")});
}

namespace {
// The encode result is dereferenced without a check, so only texts that have a GBK form belong
// here.
QByteArray gbk(const QString& text) {
    return *GbkCodec::encode(text);
}
} // namespace

void ConfigTest::bytesThatAreNotGbkSurviveAWrite_data() {
    QTest::addColumn<QByteArray>("line"); // a line of 编号 that is not all GBK
    QTest::addColumn<QString>("key");     // the line's key as read
    const QString member = QStringLiteral("会员编号");
    // The key column is how Config reads the line's key; in the value rows that key is simply
    // 会员编号.
    QTest::newRow("broken pair in a value") << gbk("会员编号=A") + "\x81 B" << member;
    QTest::newRow("two high bytes that are no pair") << gbk("会员编号=A") + "\xfe\xff" + "1" << member;
    QTest::newRow("lone lead byte ending the line") << gbk("会员编号=A01") + "\x81" << member;
    QTest::newRow("NUL inside a value") << gbk("会员编号=A") + QByteArray("\0B", 2) << member;
    // A byte with no GBK form reads as U+10FF00 plus the byte's value, so 0x81 becomes U+10FF81
    // inside the key and can be written back as the same byte.
    QTest::newRow("broken pair in a key")
        << gbk("会员") + "\x81 " + gbk("编号=A01")
        << QStringLiteral("会员") + QString::fromUcs4(U"\U0010FF81") + QStringLiteral(" 编号");
}

void ConfigTest::bytesThatAreNotGbkSurviveAWrite() {
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    // The odd line sits in the [编号] section, which the write of the next book number also changes.
    writeBytes(gbk("[系统]\n界面=3\n\n[编号]\n") + line + "\n");
    Config cfg(iniPath());
    // Outcome carries a diagnostic that is printed if the write fails.
    const Outcome<> written = cfg.write(ConfigKeys::NextBookNumber, QStringLiteral("000123"));
    QVERIFY2(written, qPrintable(written.diagnostic()));
    // Writing another key of the same section keeps the odd line byte for byte.
    QVERIFY(fileBytes().contains(line + "\n"));
    QCOMPARE(cfg.read(ConfigKeys::NextBookNumber), QStringLiteral("000123"));
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("3"));
    // A window that reads the odd value and saves it again writes the same bytes.
    const QByteArray before = fileBytes();
    const QString section = QStringLiteral("编号");
    // The odd value is read under the key as Config gives it, including any kept raw bytes.
    const QString odd = cfg.read(section, key);
    QVERIFY(!odd.isEmpty());
    QVERIFY(cfg.write(section, key, odd));
    // Writing back what was read reproduces the same bytes, so a round trip through a window does
    // not damage the line.
    QCOMPARE(fileBytes(), before);
}

void ConfigTest::utf8SignatureHidesNoSection_data() {
    QTest::addColumn<QByteArray>("text");    // what follows the signature
    QTest::addColumn<QByteArray>("written"); // how 提醒天数 appears after a write
    QTest::newRow("GBK after the signature") << gbk("[系统]\r\n界面=3\r\n") << gbk("提醒天数=20");
    QTest::newRow("UTF-8 after the signature")
        << QStringLiteral("[系统]\r\n界面=3\r\n").toUtf8() << QStringLiteral("提醒天数=20").toUtf8();
}

void ConfigTest::utf8SignatureHidesNoSection() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    // The signature is written straight before the first section header.
    writeBytes("\xEF\xBB\xBF" + text);
    Config cfg(iniPath());
    // The [系统] header right after the signature must still be found.
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("3"));
    QVERIFY(cfg.write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("3"));
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("20"));
    const QByteArray after = fileBytes();
    // The signature stays, still followed directly by the first header.
    QVERIFY(after.startsWith("\xEF\xBB\xBF["));
    // The new key is written in the encoding the text after the signature uses: GBK stays GBK and
    // UTF-8 stays UTF-8.
    QVERIFY(after.contains(written));
}

void ConfigTest::textsThatWouldBreakTheLinesAreRefused_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString s = QStringLiteral("编号");
    const QString k = QStringLiteral("图书编号");
    // A line break in a value would add lines, and so new sections and keys, to the file.
    QTest::newRow("LF in a value") << s << k << QStringLiteral("A-1\n[系统]\n数据库口令=injected");
    QTest::newRow("CR in a value") << s << k << QStringLiteral("A-1\r[系统]\r数据库口令=injected");
    QTest::newRow("CRLF in a value") << s << k << QStringLiteral("A-1\r\n[系统]\r\n数据库口令=injected");
    QTest::newRow("LF in a key") << s << QStringLiteral("x\n[系统]\n数据库口令") << QStringLiteral("injected");
    QTest::newRow("LF in a section") << QStringLiteral("系统]\n数据库口令=injected\n[编号") << k << QStringLiteral("1");
    // A '=' in a key or a ']' in a section name would move where the key or section ends when the
    // file is read again.
    QTest::newRow("= in a key") << QStringLiteral("系统") << QStringLiteral("数据库口令=injected")
                                << QStringLiteral("1");
    QTest::newRow("] in a section") << QStringLiteral("系统]") << k << QStringLiteral("1");
    // A kept raw byte never writes an ASCII byte such as a line break.
    QTest::newRow("raw line feed in a value")
        << s << k << QStringLiteral("A-1") + QString::fromUcs4(U"\U0010FF0A") + QStringLiteral("[系统]");
}

void ConfigTest::textsThatWouldBreakTheLinesAreRefused() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    Config cfg(iniPath());
    // A known value is written first, so the file exists and the refused write can be compared
    // with it.
    QVERIFY(cfg.write(ConfigKeys::NextBookNumber, QStringLiteral("000100")));
    const QByteArray before = fileBytes();
    // The write is refused and leaves the file as it was.
    QVERIFY(!cfg.write(section, key, value));
    QCOMPARE(fileBytes(), before);
    // No 数据库口令 key has appeared in [系统], and the earlier value is still read.
    QCOMPARE(cfg.read(QStringLiteral("系统"), QStringLiteral("数据库口令"), QStringLiteral("none")),
             QStringLiteral("none"));
    QCOMPARE(cfg.read(ConfigKeys::NextBookNumber), QStringLiteral("000100"));
}

void ConfigTest::fileThatCannotBeReadIsLeftAlone_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("read refused") << "refused";
    QTest::newRow("no read permission") << "chmod";
    QTest::newRow("a folder in its place") << "folder";
}

void ConfigTest::fileThatCannotBeReadIsLeftAlone() {
    QFETCH(QString, how);
    Config cfg(iniPath());
    QVERIFY(cfg.write(ConfigKeys::Style, QStringLiteral("3")));
    QVERIFY(cfg.write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    const QByteArray before = fileBytes();
    // With a folder in its place the file cannot be read back for a comparison; the test checks
    // that the write fails and the folder remains, then returns.
    if (how == "folder") {
        QVERIFY(QFile::remove(iniPath()));
        QVERIFY(QDir().mkdir(iniPath()));
        QVERIFY(!cfg.write(ConfigKeys::NextBookNumber, QStringLiteral("000123")));
        QVERIFY(QFileInfo(iniPath()).isDir());
        return;
    }
    if (how == "refused") {
        // The file reader is replaced by one that reports a failed read with an empty optional.
        cfg.setFileReader([](const QString&) { return std::optional<QByteArray>(); });
    } else {
        // Removes every permission, so opening for read should fail.
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::Permissions()));
        QFile probe(iniPath());
        if (probe.open(QIODevice::ReadOnly)) // root reads it all the same
            QSKIP("this user can read a file without read permission");
    }
    // An unreadable file gives the defaults, even though it holds 界面=3.
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("1"));
    // The write is refused, because writing without reading would drop the keys already stored.
    QVERIFY(!cfg.write(ConfigKeys::NextBookNumber, QStringLiteral("000123")));
    // Read permission comes back before the comparison; otherwise fileBytes would return an empty
    // array.
    QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(fileBytes(), before);
}

void ConfigTest::textToNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("whole") << "15" << 15.0;
    QTest::newRow("decimal") << "0.8" << 0.8;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "12." << 12.0;
    QTest::newRow("negative") << "-7" << -7.0;
    QTest::newRow("leading blanks") << "  3" << 3.0;
    // The number is read from the front of the text until the first character that cannot continue
    // it: 12abc gives 12 and 1.2.3 gives 1.2.
    QTest::newRow("numeric prefix") << "12abc" << 12.0;
    QTest::newRow("two points") << "1.2.3" << 1.2;
    // An exponent counts, and a dangling e is ignored, so 5e gives 5.
    QTest::newRow("exponent") << "1e2" << 100.0;
    QTest::newRow("dangling exponent") << "5e" << 5.0;
    QTest::newRow("sign only") << "-" << 0.0;
    // Only ASCII digits count: full-width digits give 0, the same as letters do.
    QTest::newRow("full-width digits") << "１２" << 0.0;
}

void ConfigTest::textToNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(Numbers::toNumber(text), number);
}

void ConfigTest::somethingElseInTheFilesPlace_data() {
    QTest::addColumn<QString>("thing");
    QTest::newRow("a FIFO nobody writes") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("a file over the size cap") << "huge";
    QTest::newRow("a link to nowhere") << "dangling";
}

void ConfigTest::somethingElseInTheFilesPlace() {
    QFETCH(QString, thing);
    // The path in the local file-system encoding, for the POSIX calls below.
    const QByteArray path = QFile::encodeName(iniPath());
    QByteArray huge;
    if (thing == "fifo") {
        // Nobody writes to this FIFO, so a blocking open or read of it would wait.
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    } else if (thing == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), iniPath()));
    } else if (thing == "dangling") {
        // The link points at a file that does not exist in the temporary folder.
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere.ini")), iniPath()));
    } else {
        // Readable settings at the top, then a few MiB of comment lines.
        huge = GbkCodec::encode(QStringLiteral("[系统]\r\n界面=3\r\n")).value();
        // Lines of 1023 ';' plus a line break are 1024 bytes each, added until the file is more
        // than three times the size cap.
        while (huge.size() <= 3 * Config::kSizeCap)
            huge += QByteArray(1023, ';') + '\n';
        // The top of the file holds readable settings, yet the read must give the defaults: an
        // oversized file is ignored as a whole, not read in part.
        writeBytes(huge);
    }
    Config cfg(iniPath());
    // Each reader gets its default at once; on another thread, so that a read
    // that hangs fails here instead of stopping the test program.
    auto reading = std::async(std::launch::async, [&cfg] {
        // Both reads run in the worker thread, which holds cfg by reference.
        return QStringList{cfg.read(ConfigKeys::Style, QStringLiteral("1")),
                           cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15"))};
    });
    // Declared after the future, so the guard runs before the future's destructor, which would
    // otherwise block on a stuck read. The guard also runs when a check returns early.
    const auto unblock = qScopeGuard([&] {
        // After get() the future is no longer valid, so once the result has been taken the guard
        // does nothing.
        if (!reading.valid())
            return;
        // A reader stuck in the FIFO's open or read gets its end of file.
        if (thing == "fifo" && reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            // A non-blocking open for write succeeds only while a reader is waiting on the FIFO;
            // closing it at once gives that reader end of file.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        // Waits so the thread ends before cfg, which it refers to, goes out of scope.
        reading.wait();
    });
    // Polls the future with events processed for up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 60000);
    // Each reader got its own default, so 界面=3 at the top of the oversized file was not used.
    QCOMPARE(reading.get(), (QStringList{QStringLiteral("1"), QStringLiteral("15")}));
    // A save would replace what is there unseen: refused, and it stays as it was.
    QVERIFY(!cfg.write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    // The saved-write refusal above is checked through what now sits at the path.
    const QFileInfo after(iniPath());
    if (thing == "fifo") {
        struct stat st {};
        // lstat looks at the link or node itself, so it sees the FIFO without opening it.
        QCOMPARE(::lstat(path.constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    } else if (thing == "zero") {
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
    } else if (thing == "dangling") {
        QVERIFY(after.isSymLink());
        // The refused write did not create the link's target either.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("nowhere.ini"))));
    } else {
        // The oversized file still holds every byte it had.
        QCOMPARE(fileBytes(), huge);
    }
}

void ConfigTest::fileIsReadOncePerChange() {
    // A second Config on the same path makes the changes that cfg has to notice.
    Config writer(iniPath());
    QVERIFY(writer.write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    Config cfg(iniPath());
    int loads = 0;
    // Wraps the plain file read with a counter, so the test can see how often the file is loaded.
    cfg.setFileReader([&loads](const QString& path) -> std::optional<QByteArray> {
        ++loads;
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(f.readAll()) : std::nullopt;
    });
    // A window reads a dozen settings: the file is read once.
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("20"));
        QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("1"));
    }
    // 24 reads over 12 rounds, and one load.
    QCOMPARE(loads, 1);
    // A save through any Config of the process applies at the next read, even
    // one of the same length within the same tick of the file's clock.
    QVERIFY(writer.write(ConfigKeys::ReminderDays, QStringLiteral("30")));
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("30"));
    // One more load for the change, and the value changed from 20 to 30 while keeping the same
    // length.
    QCOMPARE(loads, 2);
    // So does a change made by hand, in place.
    const QByteArray edited = fileBytes().replace("30", "45") + "\r\n";
    // The value changes from 30 to 45, and the added line break makes the file two bytes longer.
    writeBytes(edited);
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("45"));
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("45"));
    // Two reads after the edit cost one load between them.
    QCOMPARE(loads, 3);
    // Gone: every reader's default, and back when it comes back.
    QVERIFY(QFile::remove(iniPath()));
    // With the file removed, the reader's default comes back.
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("15"));
    // The writer starts again from the missing file, so the new file holds only Style.
    QVERIFY(writer.write(ConfigKeys::Style, QStringLiteral("2")));
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("2"));
    // ReminderDays was lost with the removed file, so its default is read.
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("15"));
}

// The tests need no widgets, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
