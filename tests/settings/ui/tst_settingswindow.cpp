// The settings window driven as the owner does: what it shows, what "确 定"
// saves, what "取 消" and Escape leave alone, the tips and the refusals.
#include "TestShop.h"
#include "WindowDriving.h"

#include "common/ui/Messages.h"
#include "settings/SettingsNotices.h"
#include "settings/ui/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

using WindowDriving::child;

namespace {

// The name openAsOwner logs in with; any other name or none makes SettingsWindow::open refuse.
const QString kOwner = QStringLiteral("书店老板");

// Reads one section/key pair given as UTF-8 text, returning "<absent>" when the key is missing, so
// tests can tell an unwritten key from one written empty.
QString stored(TestShop& shop, const char* section, const char* key) {
    return shop.ctx().config().read(QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("<absent>"));
}

// The window at its design size with the focus in it, as the owner opens it.
QPointer<SettingsWindow> openAsOwner(TestShop& shop) {
    // Set before opening because open checks the right at once and returns no window to anyone
    // else.
    shop.ctx().setOperatorName(kOwner);
    QPointer<SettingsWindow> w = SettingsWindow::open(shop.ctx(), nullptr);
    // qFatal stops the whole run, since every test drives this window; waiting until it is active
    // makes the key clicks that follow reach it.
    if (!w || !QTest::qWaitForWindowActive(w))
        qFatal("the settings window did not open");
    return w;
}

// Clicks into a box that already holds text, wipes it with Backspace and types.
void retype(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    // Backspace from the end one character at a time until the box is empty; for "15" that is two
    // presses, so no selection behaviour of the box is relied on.
    QTest::keyClick(box, Qt::Key_End);
    while (!box->text().isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    // keyClicks sends each character as a key press, so the box's own filtering and length limit
    // apply, which boxesTakeOnlyNumbers relies on.
    QTest::keyClicks(box, text);
}

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Scripted mode is set once for the run; init clears what was recorded, so each test's
    // shownNotices holds only its own notices.
    void initTestCase() { Messages::setScripted(true); }
    void init() { Messages::clear(); }
    void cleanup();
    void refusedToAnyoneButTheOwner_data();
    void refusedToAnyoneButTheOwner();
    void designAndDefaults();
    void okOnAMissingFileWritesTheValuesShown();
    void editsAsTheOwnerTypesThem();
    void boxesTakeOnlyNumbers_data();
    void boxesTakeOnlyNumbers();
    void longStoredValuesShownAndKeptWhole_data();
    void longStoredValuesShownAndKeptWhole();
    void leavingWithoutSaving_data();
    void leavingWithoutSaving();
    void tips_data();
    void tips();
    void unwritableFileIsReportedAndTheWindowStays();
    void labelTab_data();
    void labelTab();
};

// Qt calls this after every test function and every data row.
void SettingsWindowTest::cleanup() {
    // A failed check must not leave a modal window behind for the next test.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<SettingsWindow*>(w))
            delete w;
    }
}

void SettingsWindowTest::refusedToAnyoneButTheOwner_data() {
    QTest::addColumn<QString>("operatorName");
    QTest::newRow("the employee") << QStringLiteral("书店员工");
    QTest::newRow("nobody logged in") << QString();
}

// Opening as anyone but the owner yields no window, one warning with the window's title and text,
// and no modal widget left behind.
void SettingsWindowTest::refusedToAnyoneButTheOwner() {
    QFETCH(QString, operatorName);
    TestShop shop;
    shop.ctx().setOperatorName(operatorName);
    QVERIFY(!SettingsWindow::open(shop.ctx(), nullptr));
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{warning(QStringLiteral("提示信息："), QStringLiteral("您无权对系统进行设置！"))});
    QVERIFY(!QApplication::activeModalWidget());
}

void SettingsWindowTest::designAndDefaults() {
    TestShop shop;
    QPointer<SettingsWindow> w = openAsOwner(shop);
    QCOMPARE(w->objectName(), QStringLiteral("设置窗口"));
    QCOMPARE(w->windowTitle(), QStringLiteral("设置窗口"));
    // The client area only; the design's figure includes the frame.
    QCOMPARE(w->size(), QSize(355, 231)); // designed 363 x 263 with its frame
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    auto* tabs = child<QTabWidget>(w, "高级选择夹1");
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QStringLiteral("系统设置"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("会员设置"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("标签打印"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("数据库"));
    QCOMPARE(child<QPushButton>(w, "确定")->text(), QStringLiteral("确 定"));
    QCOMPARE(child<QPushButton>(w, "取消")->text(), QStringLiteral("取 消"));
    QCOMPARE(child<QStatusBar>(w, "状态条1")->currentMessage(),
             QStringLiteral("鼠标放在相应的框里，这里会出现提信息！"));
    auto* style = child<QComboBox>(w, "界面组合框");
    QCOMPARE(style->count(), 4);
    QCOMPARE(style->itemText(3), QStringLiteral("银色风格"));
    // The stored default "1" shows as 蓝色风格, and the list index is the stored number:
    // okOnAMissingFileWritesTheValuesShown writes "1", and two Downs to index 3, 银色风格, are saved
    // as "3".
    QCOMPARE(style->currentText(), QStringLiteral("蓝色风格"));
    // A ticked 选择框1 is saved as 自动备份 "1"; a ticked 选择框2 is saved as 计费方式 "2".
    QVERIFY(child<QCheckBox>(w, "选择框1")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "选择框2")->isChecked());
    QCOMPARE(child<QLineEdit>(w, "新书计费天数")->text(), QStringLiteral("1"));        // not the rental desk's 2
    // 组合框3 holds 收费方式/高级会员; 帐户扣 is what the editor's default "1" shows, while 收现金 in 组合框1 is "0".
    QCOMPARE(child<QComboBox>(w, "组合框3")->currentText(), QStringLiteral("帐户扣")); // not the desk's cash
    QCOMPARE(child<QComboBox>(w, "组合框1")->currentText(), QStringLiteral("收现金"));
    QCOMPARE(child<QLineEdit>(w, "押金1")->text(), QStringLiteral("5.00"));
    QCOMPARE(child<QLineEdit>(w, "VIP租金")->text(), QStringLiteral("0.5"));
    QCOMPARE(child<QComboBox>(w, "组合框4")->itemText(2), QStringLiteral("欠着先"));
    // The result is not used: each call only looks up the named frame or label through child.
    for (const char* name : {"分组框1", "分组框2", "分组框3", "外形框1", "外形框2", "外形框3", "外形框4", "标签14"})
        child<QWidget>(w, name);
    QVERIFY(!QFile::exists(shop.ctx().config().path())); // opening writes nothing
}

// "确 定" on a window opened over no file writes the defaults it showed and gives the saved notice
// before the window goes.
void SettingsWindowTest::okOnAMissingFileWritesTheValuesShown() {
    TestShop shop;
    QPointer<SettingsWindow> w = openAsOwner(shop);
    QTest::mouseClick(child<QPushButton>(w, "确定"), Qt::LeftButton);
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{info(QStringLiteral("提示信息："), QStringLiteral("恭喜！恭喜！系统设置成功！！"))});
    // Polls with events processed until the QPointer goes null, that is until the window has been
    // destroyed.
    QTRY_VERIFY(w.isNull());
    QCOMPARE(stored(shop, "系统", "新书计费天数"), QStringLiteral("1"));
    QCOMPARE(stored(shop, "收费方式", "高级会员"), QStringLiteral("1"));
    QCOMPARE(stored(shop, "系统", "界面"), QStringLiteral("1"));
    QCOMPARE(stored(shop, "系统", "自动备份"), QStringLiteral("1"));
    QCOMPARE(stored(shop, "押金", "初级会员"), QStringLiteral("5.00"));
    // This key is never written by the window, so it stays missing.
    QCOMPARE(stored(shop, "押金", "VIP会员"), QStringLiteral("<absent>"));
}

void SettingsWindowTest::editsAsTheOwnerTypesThem() {
    TestShop shop;
    // A known "15" in the box, so retype below really wipes a value before typing "20".
    QVERIFY(shop.ctx().config().write(ConfigKeys::ReminderDays, QStringLiteral("15")));
    QPointer<SettingsWindow> w = openAsOwner(shop);

    retype(child<QLineEdit>(w, "提醒时间框"), QStringLiteral("20"));
    // Tab moves on to the charging boxes, each already holding its value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "新书计费本数"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
    QCOMPARE(child<QLineEdit>(w, "新书计费本数")->text(), QStringLiteral("10"));

    // The style chosen from the keyboard, the backup unticked, automatic charging ticked.
    auto* style = child<QComboBox>(w, "界面组合框");
    style->setFocus(Qt::TabFocusReason);
    QTest::keyClick(style, Qt::Key_Down);
    QTest::keyClick(style, Qt::Key_Down);
    QCOMPARE(style->currentText(), QStringLiteral("银色风格"));
    // Each click toggles its box: backup unticked is saved as 自动备份 "2", automatic charging ticked
    // as 计费方式 "2".
    QTest::mouseClick(child<QCheckBox>(w, "选择框1"), Qt::LeftButton);
    QTest::mouseClick(child<QCheckBox>(w, "选择框2"), Qt::LeftButton);

    // Index 1 is the 会员设置 page; its boxes must be shown before they are clicked or typed into.
    child<QTabWidget>(w, "高级选择夹1")->setCurrentIndex(1);
    // 折扣3 holds 打折/高级会员, checked as "0.75" after saving.
    retype(child<QLineEdit>(w, "折扣3"), QStringLiteral("0.75"));
    auto* vipPayment = child<QComboBox>(w, "组合框4");
    vipPayment->setFocus(Qt::TabFocusReason);
    // 组合框4 starts at 帐户扣, stored as "1"; one Down moves to index 2, 欠着先, saved as 收费方式/VIP会员 "2".
    QTest::keyClick(vipPayment, Qt::Key_Down);
    // Enter in a box saves, as "确 定" does.
    retype(child<QLineEdit>(w, "押金2"), QStringLiteral("2.5"));
    // Return in 押金2, 押金/中级会员, saves every change made above at once, giving one saved notice and a
    // closed window.
    QTest::keyClick(child<QLineEdit>(w, "押金2"), Qt::Key_Return);

    QCOMPARE(Messages::shownNotices(), QList<Notice>{SettingsNotices::saved()});
    QTRY_VERIFY(w.isNull());
    QCOMPARE(stored(shop, "系统", "提醒天数"), QStringLiteral("20"));
    QCOMPARE(stored(shop, "系统", "新书计费本数"), QStringLiteral("10"));
    QCOMPARE(stored(shop, "系统", "界面"), QStringLiteral("3"));
    QCOMPARE(stored(shop, "系统", "自动备份"), QStringLiteral("2"));
    QCOMPARE(stored(shop, "系统", "计费方式"), QStringLiteral("2"));
    QCOMPARE(stored(shop, "打折", "高级会员"), QStringLiteral("0.75"));
    QCOMPARE(stored(shop, "押金", "中级会员"), QStringLiteral("2.5"));
    QCOMPARE(stored(shop, "收费方式", "VIP会员"), QStringLiteral("2"));
}

// Each row types text into one box and names what the box keeps: "1a.5-" keeps "15", 25 nines keep
// 20, "0.8.5x" keeps "0.85" with its second point dropped, and "-1.5" keeps "1.5".
void SettingsWindowTest::boxesTakeOnlyNumbers_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("days: digits only") << "新旧书框"
                                       << "1a.5-"
                                       << "15";
    QTest::newRow("reminder days: at most 20 characters") << "提醒时间框" << QString(25, u'9') << QString(20, u'9');
    QTest::newRow("discount: one decimal point") << "折扣1"
                                                 << "0.8.5x"
                                                 << "0.85";
    QTest::newRow("VIP rent: no sign") << "VIP租金"
                                       << "-1.5"
                                       << "1.5";
}

void SettingsWindowTest::boxesTakeOnlyNumbers() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TestShop shop;
    QPointer<SettingsWindow> w = openAsOwner(shop);
    // The box's object name is Chinese, so it is looked up by its UTF-8 bytes.
    auto* edit = child<QLineEdit>(w, box.toUtf8().constData());
    auto* tabs = child<QTabWidget>(w, "高级选择夹1");
    // Selects the tab page that holds the box, so the check below sees it shown before retype
    // clicks into it.
    for (int page = 0; page < tabs->count(); ++page) {
        if (tabs->widget(page)->isAncestorOf(edit))
            tabs->setCurrentIndex(page);
    }
    QVERIFY(edit->isVisible());
    retype(edit, typed);
    QCOMPARE(edit->text(), kept);
    // Closed without saving; cleanup deletes the window if this is never reached.
    w->close();
}

// A value written by hand may be longer than a box lets the owner type: it
// is shown whole and "确 定" writes it back unchanged, beside a typed change.
void SettingsWindowTest::longStoredValuesShownAndKeptWhole_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    // Each value is longer than typing allows: 提醒时间框 keeps at most 20 typed characters, and 30 are
    // stored for it here.
    QTest::newRow("新旧书, 25 characters of leading zeros")
        << "系统"
        << "新旧书"
        << "新旧书框" << QStringLiteral("0000000000000000000000007");
    QTest::newRow("提醒天数, 30 digits") << "系统"
                                         << "提醒天数"
                                         << "提醒时间框" << QString(30, u'9');
    QTest::newRow("旧书计费天数, 21 characters") << "系统"
                                                 << "旧书计费天数"
                                                 << "旧书计费天数" << QString(21, u'2');
    QTest::newRow("折扣, 24 characters") << "打折"
                                         << "初级会员"
                                         << "折扣1" << QStringLiteral("0.8000000000000000000001");
    QTest::newRow("押金, 22 characters") << "押金"
                                         << "中级会员"
                                         << "押金2" << QStringLiteral("1.00000000000000000005");
}

void SettingsWindowTest::longStoredValuesShownAndKeptWhole() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, box);
    QFETCH(QString, value);
    TestShop shop;
    // Written straight to the configuration, going round the box's typing limits.
    QVERIFY(shop.ctx().config().write(section, key, value));
    QPointer<SettingsWindow> w = openAsOwner(shop);
    // Shown whole, not cut to what the box would let the owner type.
    QCOMPARE(child<QLineEdit>(w, box.toUtf8().constData())->text(), value);
    // Another box changed by typing, as a save usually comes with one.
    const char* other = box == QStringLiteral("提醒时间框") ? "新旧书框" : "提醒时间框";
    retype(child<QLineEdit>(w, other), QStringLiteral("9"));
    QTest::mouseClick(child<QPushButton>(w, "确定"), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(Messages::shownNotices(), QList<Notice>{SettingsNotices::saved()});
    // The save wrote the long value back unchanged beside the typed change.
    QCOMPARE(shop.ctx().config().read(section, key), value);
}

void SettingsWindowTest::leavingWithoutSaving_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("取 消 clicked") << false;
    QTest::newRow("Escape") << true;
}

// Both ways out close the window after a typed change, show no message and create no configuration
// file.
void SettingsWindowTest::leavingWithoutSaving() {
    QFETCH(bool, escape);
    TestShop shop;
    QPointer<SettingsWindow> w = openAsOwner(shop);
    // A real unsaved change, so leaving has something it could have written.
    retype(child<QLineEdit>(w, "新旧书框"), QStringLiteral("30"));
    if (escape)
        QTest::keyClick(child<QLineEdit>(w, "新旧书框"), Qt::Key_Escape);
    else
        QTest::mouseClick(child<QPushButton>(w, "取消"), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    QVERIFY(Messages::shown().isEmpty());
    QVERIFY(!QFile::exists(shop.ctx().config().path()));
}

// byFocus chooses how a control shows its tip: true on gaining focus, false on the mouse entering
// it.
void SettingsWindowTest::tips_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("byFocus");
    QTest::addColumn<QString>("tip");
    QTest::newRow("style list on focus") << "界面组合框" << true
                                         << "请选择您要的风格，不推荐用无风格，嘻，因为很难看会！";
    QTest::newRow("new-book days on focus") << "新旧书框" << true << "入库时间在此天数以内的书为新书！";
    QTest::newRow("reminder days on focus") << "提醒时间框" << true << "出借超过此天数还未还的书将自动提醒！";
    QTest::newRow("old-book period on focus")
        << "旧书计费天数" << true << "在此设置旧书多少天计一次费（如果为1则每天都计费）";
    QTest::newRow("backup box under the mouse") << "选择框1" << false << "选中它，每次关闭软件前都将自动为您备份数据！";
    QTest::newRow("automatic box under the mouse") << "选择框2" << false << "根据当天所借旧书本数自动计费！";
    QTest::newRow("discount on focus") << "折扣2" << true << "设置【中级会员】的折扣率，请用‘0.X’表示！";
    QTest::newRow("deposit on focus") << "押金3" << true << "设置【高级会员】借一本书所需的押金！";
    QTest::newRow("VIP payment under the mouse")
        << "组合框4" << false << "设置【VIP会员】的默认收款方式，在还书的时候还可以改的！";
}

// Meets the control the other way first and expects no change, then the right way and expects its
// tip, then moves the focus to "确 定" and expects the tip to stay.
void SettingsWindowTest::tips() {
    QFETCH(QString, control);
    QFETCH(bool, byFocus);
    QFETCH(QString, tip);
    TestShop shop;
    QPointer<SettingsWindow> w = openAsOwner(shop);
    auto* statusBar = child<QStatusBar>(w, "状态条1");
    auto* c = child<QWidget>(w, control.toUtf8().constData());
    const QString before = statusBar->currentMessage();
    // The other way of meeting the control leaves the status bar alone.
    if (byFocus) {
        // A QEvent::Enter sent straight to the control is what the mouse entering it delivers.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(c, &enter);
    } else {
        c->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(statusBar->currentMessage(), before);
    if (byFocus) {
        c->setFocus(Qt::TabFocusReason);
    } else {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(c, &enter);
    }
    QCOMPARE(statusBar->currentMessage(), tip);
    // The tip stays when the control is left for one without a tip.
    child<QWidget>(w, "确定")->setFocus(Qt::TabFocusReason);
    QCOMPARE(statusBar->currentMessage(), tip);
    w->close();
}

void SettingsWindowTest::unwritableFileIsReportedAndTheWindowStays() {
    // A folder in the file's place: not even root can write the file.
    TestShop shop;
    // Made before the window opens, so the save meets the directory where the file should be.
    QVERIFY(QDir(shop.folder()).mkdir(QStringLiteral("配置.ini")));
    QPointer<SettingsWindow> w = openAsOwner(shop);
    retype(child<QLineEdit>(w, "提醒时间框"), QStringLiteral("20"));
    QTest::mouseClick(child<QPushButton>(w, "确定"), Qt::LeftButton);
    // One notice, not saved, and unlike a refused right the window stays open.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{SettingsNotices::notSaved()});
    QVERIFY(w && w->isVisible());
    QCOMPARE(child<QLineEdit>(w, "提醒时间框")->text(), QStringLiteral("20")); // nothing typed is lost
    // The failed save left the directory in place.
    QVERIFY(QFileInfo(shop.ctx().config().path()).isDir());
    w->close();
    // Closing without saving still destroys the window.
    QTRY_VERIFY(w.isNull());
}

// Each row acts on the label tab and names the five [标签] values expected after "确 定", or none;
// refused means the window stays and reports the label as too small.
void SettingsWindowTest::labelTab_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("written"); // 行数, 列数, 上下边距, 纸张, 卷筒宽; empty: no [标签] at all
    QTest::addColumn<bool>("refused");
    QTest::newRow("unchanged: no section written") << "none" << QStringList{} << false;
    QTest::newRow("4×10 chosen by name") << "preset" << QStringList{"10", "4", "8.5", "A4", "50"} << false;
    QTest::newRow("rows typed: an own sheet") << "rows" << QStringList{"6", "3", "4.5", "A4", "50"} << false;
    QTest::newRow("roll 40 wide") << "roll" << QStringList{"8", "3", "4.5", "卷筒", "40"} << false;
    QTest::newRow("20 rows cannot hold a barcode") << "tiny" << QStringList{} << true;
}

void SettingsWindowTest::labelTab() {
    QFETCH(QString, action);
    QFETCH(QStringList, written);
    QFETCH(bool, refused);
    TestShop shop;
    QPointer<SettingsWindow> w = openAsOwner(shop);
    // Index 2 is the 标签打印 page.
    child<QTabWidget>(w, "高级选择夹1")->setCurrentIndex(2);
    auto* preset = child<QComboBox>(w, "标签规格组合框");
    // Nothing saved yet: the common 3×8 sheet.
    QCOMPARE(preset->currentText(), QStringLiteral("3×8"));
    QCOMPARE(child<QLineEdit>(w, "标签行数框")->text(), QStringLiteral("8"));
    QCOMPARE(child<QLineEdit>(w, "上下边距框")->text(), QStringLiteral("4.5"));
    // The roll width box stays disabled until the paper is 卷筒.
    QVERIFY(!child<QLineEdit>(w, "卷筒宽框")->isEnabled());
    if (action == QStringLiteral("preset")) {
        preset->setFocus();
        // Two Downs from 3×8 reach the 4×10 sheet, and the column box follows at once with 4; it
        // is written as 10 rows, 4 columns and 8.5 margin.
        QTest::keyClick(preset, Qt::Key_Down);
        QTest::keyClick(preset, Qt::Key_Down);
        QCOMPARE(child<QLineEdit>(w, "标签列数框")->text(), QStringLiteral("4"));
    } else if (action == QStringLiteral("rows") || action == QStringLiteral("tiny")) {
        // Typing rows by hand turns the preset into 自定义; the other values keep the 3×8 sheet's 3
        // columns and 4.5 margin.
        retype(child<QLineEdit>(w, "标签行数框"),
               action == QStringLiteral("rows") ? QStringLiteral("6") : QStringLiteral("20"));
        QCOMPARE(preset->currentText(), QStringLiteral("自定义"));
    } else if (action == QStringLiteral("roll")) {
        auto* paper = child<QComboBox>(w, "标签纸张组合框");
        paper->setFocus();
        // One Down chooses 卷筒, which enables the width box and disables the rows box; the rows
        // stay at 8 and are written as such.
        QTest::keyClick(paper, Qt::Key_Down);
        QVERIFY(child<QLineEdit>(w, "卷筒宽框")->isEnabled());
        QVERIFY(!child<QLineEdit>(w, "标签行数框")->isEnabled());
        retype(child<QLineEdit>(w, "卷筒宽框"), QStringLiteral("40"));
    }
    QTest::mouseClick(child<QPushButton>(w, "确定"), Qt::LeftButton);
    // A refused label saves nothing at all: 系统/界面, which every save writes, is still missing.
    if (refused) {
        QVERIFY(w);
        QCOMPARE(Messages::shownNotices().size(), 1);
        QVERIFY(Messages::shownNotices().constFirst().text.startsWith(QStringLiteral("标签太小")));
        QCOMPARE(stored(shop, "系统", "界面"), QStringLiteral("<absent>"));
        return;
    }
    QTRY_VERIFY(!w);
    // Closing with the tab untouched writes neither 行数 nor 纸张.
    if (written.isEmpty()) {
        QCOMPARE(stored(shop, "标签", "行数"), QStringLiteral("<absent>"));
        QCOMPARE(stored(shop, "标签", "纸张"), QStringLiteral("<absent>"));
        return;
    }
    // The columns follow the order given in the data's comment: rows, columns, margin, paper, roll
    // width.
    QCOMPARE(stored(shop, "标签", "行数"), written.at(0));
    QCOMPARE(stored(shop, "标签", "列数"), written.at(1));
    QCOMPARE(stored(shop, "标签", "上下边距"), written.at(2));
    QCOMPARE(stored(shop, "标签", "纸张"), written.at(3));
    QCOMPARE(stored(shop, "标签", "卷筒宽"), written.at(4));
}

// The window needs a full GUI application, unlike the editor's test.
QTEST_MAIN(SettingsWindowTest)
#include "tst_settingswindow.moc"
