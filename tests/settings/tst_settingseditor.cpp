// The settings window's rules: its own defaults, the values it saves, the
// owner's right and a save that cannot reach the file.
#include "OutcomeChecks.h"
#include "TestShop.h"

#include "common/GbkCodec.h"
#include "settings/SettingsEditor.h"
#include "settings/SettingsNotices.h"

#include <QDir>
#include <QTest>

namespace {

// The operator name under which every test here passes the editor's right check; onlyTheOwner
// shows that the employee's name or an empty name is refused.
const QString kOwner = QStringLiteral("书店老板");

// Section and key held as UTF-8 C strings and turned into QString with fromUtf8 where they are
// read, since both parts are Chinese text.
struct Key {
    const char* section;
    const char* key;
};

// Everything the window saves, in the order it saves it.
const Key kSaved[] = {
    {"系统", "界面"},         {"系统", "自动备份"},     {"系统", "新旧书"},       {"系统", "提醒天数"},
    {"系统", "计费方式"},     {"系统", "新书计费本数"}, {"系统", "旧书计费本数"}, {"系统", "新书计费天数"},
    {"系统", "旧书计费天数"}, {"打折", "初级会员"},     {"打折", "中级会员"},     {"打折", "高级会员"},
    {"打折", "VIP会员"},      {"押金", "初级会员"},     {"押金", "中级会员"},     {"押金", "高级会员"},
    {"收费方式", "初级会员"}, {"收费方式", "中级会员"}, {"收费方式", "高级会员"}, {"收费方式", "VIP会员"},
};

// Reads every kSaved key in kSaved's order, giving "<absent>" for a key the file lacks, so one
// QCOMPARE against a 20-entry list checks both the values and which keys were written.
QStringList savedTexts(const Config& cfg) {
    QStringList texts;
    for (const Key& k : kSaved)
        texts << cfg.read(QString::fromUtf8(k.section), QString::fromUtf8(k.key), QStringLiteral("<absent>"));
    return texts;
}

} // namespace

class SettingsEditorTest : public QObject {
    Q_OBJECT

private slots:
    void missingFileShowsAndSavesTheWindowsDefaults();
    void storedTextsShownUnchanged();
    void encodings_data();
    void encodings();
    void onlyTheOwner_data();
    void onlyTheOwner();
    void unwritableFileIsReported();
    void textWithoutGbkIsReported();
};

// Loading over a file without the window's keys must write nothing; saving what was loaded then
// writes the window's own defaults, all 20 of them.
void SettingsEditorTest::missingFileShowsAndSavesTheWindowsDefaults() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    // A shop on a server has only its address in the file (none of the window's keys).
    const QByteArray before = shop.fileBytes(QStringLiteral("配置.ini"));
    SettingsEditor editor(shop.ctx());
    const Outcome<SettingsValues> loaded = editor.load();
    QVERIFY_OUTCOME(loaded);
    QCOMPARE(shop.fileBytes(QStringLiteral("配置.ini")), before);

    // Saves the loaded values exactly as they came back, so each saved text is a default chosen by
    // load.
    const Outcome<> saved = editor.save(*loaded);
    QVERIFY2(saved.ok(), qPrintable(saved.diagnostic()));
    QCOMPARE(saved.notice(), SettingsNotices::saved());
    QCOMPARE(saved.notice()->text, QStringLiteral("恭喜！恭喜！系统设置成功！！"));
    // 新书计费天数 and 收费方式/高级会员 are this window's defaults, not the rental desk's.
    QCOMPARE(savedTexts(shop.ctx().config()),
             (QStringList{"1", "1",   "7",   "15",   "1",    "1",    "2", "1", "2", "1",
                          "1", "0.8", "0.5", "5.00", "0.00", "0.00", "0", "0", "1", "1"}));
    // 押金/VIP会员 is never written here: 9 + 4 + 3 + 4 values in all.
    QCOMPARE(shop.ctx().config().read(QStringLiteral("押金"), QStringLiteral("VIP会员"), QStringLiteral("<absent>")),
             QStringLiteral("<absent>"));
    // The file is GBK, so it is decoded before counting. Each saved key adds one key=value line
    // and none of the 20 numbers holds '=': with one address line before, 1 + 20 = 21 signs are
    // expected.
    const QString file = GbkCodec::decode(shop.fileBytes(QStringLiteral("配置.ini")));
    QCOMPARE(file.count(u'='), 20 + GbkCodec::decode(before).count(u'='));
    // The loaded values list as many entries as save writes, which ties load's keys to kSaved.
    QCOMPARE(loaded->entries().size(), 20);
}

// Stored texts come back as written, not parsed: "07" stays "07", "0.80" stays "0.80", and an
// empty value stays empty instead of falling back to a default. Saving them writes the same texts
// back.
void SettingsEditorTest::storedTextsShownUnchanged() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    Config& cfg = shop.ctx().config();
    QVERIFY(cfg.write({{"系统", "新旧书", "07"},
                       {"系统", "提醒天数", ""},
                       {"打折", "高级会员", "0.80"},
                       {"押金", "初级会员", "5"},
                       {"押金", "VIP会员", "9"}}));
    const Outcome<SettingsValues> loaded = SettingsEditor(shop.ctx()).load();
    QVERIFY_OUTCOME(loaded);
    QCOMPARE(loaded->newBookDays, QStringLiteral("07"));
    // Reading with "15" as the fallback and still getting an empty string proves the key is in the
    // file with an empty value, not missing.
    QCOMPARE(loaded->reminderDays, QString()); // present but empty: no default
    // Index 2 is 高级会员, the third 打折 key in kSaved's order, which is where "0.80" was written.
    QCOMPARE(loaded->discounts[2], QStringLiteral("0.80"));
    QCOMPARE(loaded->deposits[0], QStringLiteral("5"));
    QVERIFY_OUTCOME(SettingsEditor(shop.ctx()).save(*loaded));
    QCOMPARE(cfg.read(QStringLiteral("系统"), QStringLiteral("新旧书")), QStringLiteral("07"));
    QCOMPARE(cfg.read(QStringLiteral("系统"), QStringLiteral("提醒天数"), QStringLiteral("15")), QString());
    QCOMPARE(cfg.read(QStringLiteral("押金"), QStringLiteral("VIP会员")), QStringLiteral("9")); // left alone
}

// Each row stores one text and names what a load-then-save writes back. 界面 keeps only its whole
// part ("2.9" gives "2"); 自动备份 turns "0" into "2", while the default test shows "1" kept; 计费方式
// keeps "2" and writes "1" for "3".
void SettingsEditorTest::encodings_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    QTest::newRow("silver style") << "系统"
                                  << "界面"
                                  << "3"
                                  << "3";
    QTest::newRow("style read by its whole part") << "系统"
                                                  << "界面"
                                                  << "2.9"
                                                  << "2";
    QTest::newRow("no backup") << "系统"
                               << "自动备份"
                               << "2"
                               << "2";
    QTest::newRow("backup only for 1") << "系统"
                                       << "自动备份"
                                       << "0"
                                       << "2";
    QTest::newRow("automatic charging") << "系统"
                                        << "计费方式"
                                        << "2"
                                        << "2";
    QTest::newRow("fixed charging for anything but 2") << "系统"
                                                       << "计费方式"
                                                       << "3"
                                                       << "1";
    QTest::newRow("credit for VIP") << "收费方式"
                                    << "VIP会员"
                                    << "2"
                                    << "2";
}

// Stores one raw text, loads and saves with no change in between, then reads what the save left
// for that key.
void SettingsEditorTest::encodings() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, written);
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    QVERIFY_OUTCOME(shop.ctx().config().write(section, key, stored));
    SettingsEditor editor(shop.ctx());
    QVERIFY_OUTCOME(editor.save(*editor.load()));
    QCOMPARE(shop.ctx().config().read(section, key), written);
}

// Two refused callers: another operator's name and no operator at all.
void SettingsEditorTest::onlyTheOwner_data() {
    QTest::addColumn<QString>("operatorName");
    QTest::newRow("the employee") << QStringLiteral("书店员工");
    QTest::newRow("nobody logged in") << QString();
}

// The editor is built and loads while the owner is logged in; only then does the name change. The
// refusals that follow show that the right is checked again on every call, not once when the
// editor is made.
void SettingsEditorTest::onlyTheOwner() {
    QFETCH(QString, operatorName);
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    const QByteArray before = shop.fileBytes(QStringLiteral("配置.ini"));
    SettingsEditor editor(shop.ctx());
    // Loaded as the owner, so the refused save below is given real values and not an empty set.
    const SettingsValues values = *editor.load();
    shop.ctx().setOperatorName(operatorName);
    QCOMPARE(editor.checkRight().notice(), SettingsNotices::noRights());
    QCOMPARE(editor.load().notice(), SettingsNotices::noRights());
    QCOMPARE(editor.load().notice()->text, QStringLiteral("您无权对系统进行设置！"));
    const Outcome<> saved = editor.save(values);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.notice(), SettingsNotices::noRights());
    // A refused save leaves the file byte for byte as it was.
    QCOMPARE(shop.fileBytes(QStringLiteral("配置.ini")), before);
}

void SettingsEditorTest::unwritableFileIsReported() {
    // The tests run as root, to whom a read-only file is writable: a folder
    // in the file's place cannot be written by anyone.
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    // A shop on a server is open already: the file that named it may go.
    if (shop.onServer())
        QVERIFY(QFile::remove(shop.ctx().config().path()));
    // A directory named like the file takes its place; the editor must read and write around it.
    QVERIFY(QDir(shop.folder()).mkdir(QStringLiteral("配置.ini")));
    SettingsEditor editor(shop.ctx());
    const Outcome<SettingsValues> loaded = editor.load();
    QVERIFY_OUTCOME(loaded);
    // Load does not fail on the directory: reminderDays comes back as the window's default "15".
    QCOMPARE(loaded->reminderDays, QStringLiteral("15"));
    const Outcome<> saved = editor.save(*loaded);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.notice(), SettingsNotices::notSaved());
    // The failed save did not replace the directory with a file.
    QVERIFY(QFileInfo(shop.ctx().config().path()).isDir());
    // No temporary file left.
    QCOMPARE(QDir(shop.folder()).entryList(QDir::Files), shop.onServer() ? QStringList() : QStringList{"kbt.db"});
}

// A value with no GBK form makes the whole save fail. The other change in the same save
// (reminderDays 20 to 30) must not reach the file either.
void SettingsEditorTest::textWithoutGbkIsReported() {
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    // Writing 20 first gives the file known bytes, and a value for the refused change to 30 to
    // leave alone.
    QVERIFY_OUTCOME(shop.ctx().config().write(ConfigKeys::ReminderDays, QStringLiteral("20")));
    const QByteArray before = shop.fileBytes(QStringLiteral("配置.ini"));
    SettingsEditor editor(shop.ctx());
    SettingsValues values = *editor.load();
    // The emoji has no GBK encoding, so this is the value that cannot be written.
    values.newBookDays = QStringLiteral("7😀");
    values.reminderDays = QStringLiteral("30");
    const Outcome<> saved = editor.save(values);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.notice(), SettingsNotices::notSaved());
    // All or nothing: the other values were not saved either.
    QCOMPARE(shop.fileBytes(QStringLiteral("配置.ini")), before);
}

// The editor is tested without any widget, so a core application is enough.
QTEST_GUILESS_MAIN(SettingsEditorTest)
#include "tst_settingseditor.moc"
