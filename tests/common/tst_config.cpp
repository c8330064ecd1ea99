// The settings file: GBK on disk, read afresh, readers' own defaults, safe writes.
#include "common/Config.h"
#include "common/ConfigKeys.h"
#include "common/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class ConfigTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void missingFileGivesEachReaderItsDefault();
    void readsAreNeverCached();
    void writeCreatesFileSectionAndKey();
    void fileIsGbkOnDisk();
    void readsAFileWrittenInGbkByHand();
    void unencodableValueIsRefusedAndChangesNothing();
    void damagedFileNeverStopsReaders();
    void writeLeavesNoTemporaryFiles();
    void textToNumber_data();
    void textToNumber();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("配置.ini")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void ConfigTest::missingFileGivesEachReaderItsDefault() {
    const Config cfg(iniPath());
    // Two readers of one key with different defaults each get their own.
    QCOMPARE(cfg.read(ConfigKeys::NewBookDays, QStringLiteral("7")), QStringLiteral("7"));
    QCOMPARE(cfg.read(ConfigKeys::NewBookDays, QStringLiteral("-7")), QStringLiteral("-7"));
    QCOMPARE(cfg.read(ConfigKeys::NextBookNumber), QString());
    QCOMPARE(cfg.readNumber(ConfigKeys::ReminderDays, QStringLiteral("15")), 15.0);
    QVERIFY(!QFile::exists(iniPath()));
}

void ConfigTest::readsAreNeverCached() {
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
    QVERIFY(cfg.write(QStringLiteral("打折"), QStringLiteral("高级会员"), QStringLiteral("0.8")));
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
    f.write(*GbkCodec::encode(QStringLiteral("[系统]\r\n界面=3\r\n提醒天数 = 20\r\n\r\n[收费方式]\r\nVIP会员=2\r\n")));
    f.close();
    const Config cfg(iniPath());
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("3"));
    QCOMPARE(cfg.read(ConfigKeys::ReminderDays, QStringLiteral("15")), QStringLiteral("20"));
    QCOMPARE(cfg.read(QStringLiteral("收费方式"), QStringLiteral("VIP会员"), QStringLiteral("0")), QStringLiteral("2"));
    QCOMPARE(cfg.read(QStringLiteral("收费方式"), QStringLiteral("初级会员"), QStringLiteral("0")), QStringLiteral("0"));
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
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(cfg.read(ConfigKeys::NextMemberNumber), QStringLiteral("A01"));
}

void ConfigTest::damagedFileNeverStopsReaders() {
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xff\xfe\x00garbage[[[\n==\n\x81", 18));
    f.close();
    Config cfg(iniPath());
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("1"));
    // A write still succeeds and leaves a readable file.
    QVERIFY(cfg.write(ConfigKeys::Style, QStringLiteral("2")));
    QCOMPARE(cfg.read(ConfigKeys::Style, QStringLiteral("1")), QStringLiteral("2"));
}

void ConfigTest::writeLeavesNoTemporaryFiles() {
    Config cfg(iniPath());
    for (int i = 0; i < 5; ++i)
        QVERIFY(cfg.write(ConfigKeys::ReminderDays, QString::number(i)));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("配置.ini")});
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
    QTest::newRow("numeric prefix") << "12abc" << 12.0;
    QTest::newRow("two points") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "1e2" << 100.0;
    QTest::newRow("dangling exponent") << "5e" << 5.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("full-width digits") << "１２" << 0.0;
}

void ConfigTest::textToNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(Numbers::toNumber(text), number);
}

QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
