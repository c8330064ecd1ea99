// The member window driven as the operator drives it: add, modify, delete and account mode.
#include "ShopBuilder.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "common/ConfigNotices.h"
#include "common/ui/Messages.h"
#include "members/MemberAccounts.h"
#include "members/MemberNotices.h"
#include "members/TermsNote.h"
#include "members/ui/MemberWindow.h"
#include "rental/RentalDesk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using WindowDriving::child;
using WindowDriving::click;

namespace {

// Clears the box and then types the text one character at a time. Validators, length limits and
// handlers that react to edits then see the same events a keyboard would send.
void type(QWidget* w, const char* box, const QString& text) {
    auto* e = child<QLineEdit>(w, box);
    e->clear();
    // Chinese characters arrive as key events carrying their text, as from an input method.
    for (const QChar c : text) {
        // keyClick maps an ASCII character to its key. Other characters have no key, so they are
        // sent as Key_unknown carrying their text.
        if (c.unicode() < 128)
            QTest::keyClick(e, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Leaves a box the way the operator does: the focus moves on inside the window.
void leave(QWidget* w, const char* box, const char* next) {
    // Focusing the box first makes the move to next a real focus-out of box. That is when the
    // window sets an emptied balance to 0 or looks up a typed number.
    child(w, box)->setFocus(Qt::TabFocusReason);
    QVERIFY(child(w, box)->hasFocus());
    child(w, next)->setFocus(Qt::TabFocusReason);
}

// setCurrentIndex alone does not emit activated, which QComboBox sends only for a user's choice.
// The signal is emitted by hand so the window reacts as it would to the operator, for example by
// rebuilding the terms note.
void chooseType(QWidget* w, int index) {
    auto* box = child<QComboBox>(w, "会员类型组合框");
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Waits until the window is active so that focus moves and key events reach its boxes.
void show(QWidget* w) {
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// 李四, as the member window finds him in the tests below.
ShopBuilder::Member liSi(const QString& number, const QString& type, const QString& sex, double balance) {
    // Designated initializers must follow the order in which ShopBuilder::Member declares its
    // fields.
    return {.number = number,
            .type = type,
            .balance = balance,
            .name = u"李四"_qs,
            .pinyin = u"LS"_qs,
            .sex = sex,
            .joined = QDate(2025, 6, 1),
            .phone = u"555"_qs,
            .document = u"证"_qs,
            .address = u"南街"_qs};
}

// Saves a picture only when SHOP_SHOTS_DIR names a folder. Otherwise it does nothing and the test
// is unaffected.
void saveShot(QWidget* w, const QString& file) {
    const QString dir = qEnvironmentVariable("SHOP_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(QDir(dir).filePath(file)));
}

} // namespace

// Drives MemberWindow through child widgets found by object name, then checks the database, the
// settings and the notices Messages records. The later tests use shop() and opened() from
// WindowTest instead of making their own TestShop.
class MemberWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    void addWindowCaptionsAndLimits();
    void numberBoxTakesLettersAndDigits();
    void numberNotKeptIsReported();
    void addWithClearBoxOffersNextNumber();
    void addSameLetterNumberTwice();
    void emptiedBalanceBoxStoresZero();
    void addWithoutName();
    void pinyinBoxShowsCapitals();
    void accountModeLoadsAndRefusesUnknownNumber();
    void notFoundShownOverTheTypedNumber();
    void accountButtonsNeedAMember();
    void lookupButtonIsAHook();
    void modifyKeepsUnlistedTypeAndSex();
    void deleteRefusedWhileRentalRemains();
    void deleteConfirmed();
    void deleteAnsweredNo();
    void rentalModeReportsClosing();

    void newMemberGetsTheFirstType();
    void emptiedTypeIsSavedAsTheFirst();
    void modifyStartsInTheName();
    void clearBoxOnlyWhenAdding_data();
    void clearBoxOnlyWhenAdding();
    void typedBalanceReplacesTheZero();
    void balanceMovedElsewhereWhileOpen_data();
    void balanceMovedElsewhereWhileOpen();
};

// Fixes the add window's size, captions, button texts and box length limits. The type box holds
// exactly the four types that have terms notes, and it cannot be edited here.
void MemberWindowTest::addWindowCaptionsAndLimits() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    QCOMPARE(w->size(), QSize(366, 266));
    const std::pair<const char*, const char*> captions[] = {
        {"标签2", "会员编号："}, {"标签7", "登记日期："},  {"标签3", "姓    名："},
        {"标签8", "姓名拼音："}, {"标签4", "联系号码："},  {"标签9", "有效证件："},
        {"标签5", "联系地址："}, {"标签10", "会员类型："}, {"可变标签", "帐户金额："}};
    for (const auto& [name, caption] : captions)
        QCOMPARE(child<QLabel>(w, name)->text(), QString::fromUtf8(caption));
    QCOMPARE(child<QGroupBox>(w, "分组框1")->title(), QStringLiteral("会员信息："));
    QCOMPARE(child<QCheckBox>(w, "清除选择框")->text(), QStringLiteral("清除"));
    QVERIFY(!child<QCheckBox>(w, "清除选择框")->isChecked());
    const std::pair<const char*, const char*> buttons[] = {
        {"查找会员", "查找"}, {"添加", "添 加"}, {"充值", "充 值"}, {"退钱", "退 钱"}, {"退出", "退 出"}};
    for (const auto& [name, caption] : buttons)
        QCOMPARE(child<QPushButton>(w, name)->text(), QString::fromUtf8(caption));
    const std::pair<const char*, int> lengths[] = {{"会员编号框", 10}, {"姓名框", 10},     {"姓名拼音框", 10},
                                                   {"联系号码框", 20}, {"有效证件框", 20}, {"联系地址框", 50}};
    for (const auto& [name, length] : lengths)
        QCOMPARE(child<QLineEdit>(w, name)->maxLength(), length);
    auto* sex = child<QComboBox>(w, "姓别组合框");
    QCOMPARE(sex->currentText(), QStringLiteral("男"));
    QCOMPARE(sex->count(), 2);
    QCOMPARE(sex->itemText(1), QStringLiteral("女"));
    auto* kind = child<QComboBox>(w, "会员类型组合框");
    QVERIFY(!kind->isEditable());
    QCOMPARE(kind->currentIndex(), 0); // a new member starts with the first type
    QCOMPARE(kind->count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(kind->itemText(i), (QStringList{QStringLiteral("初级会员"), QStringLiteral("中级会员"),
                                                 QStringLiteral("高级会员"), QStringLiteral("VIP会员")}[i]));
    w->close();
}

void MemberWindowTest::addWithClearBoxOffersNextNumber() {
    TestShop shop;
    shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    // The setting 编号/会员编号 holds the number to offer next. The window offers 0099 as stored, not
    // advanced.
    QVERIFY(shop.ctx().config().write(QStringLiteral("编号"), QStringLiteral("会员编号"), QStringLiteral("0099")));
    QPointer<MemberWindow> w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    show(w);

    // The add window is modal, is named and titled 会员登记窗口, and shows the operator set on the
    // context.
    QCOMPARE(w->objectName(), QStringLiteral("会员登记窗口"));
    QCOMPARE(w->windowTitle(), QStringLiteral("会员登记窗口"));
    QVERIFY(w->isModal());
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QStringLiteral("0099"));
    QCOMPARE(child<QLabel>(w, "操作员面板")->text(), QStringLiteral("操作员：书店老板"));
    QCOMPARE(child<QDateEdit>(w, "登记日期框")->date(), QDate(2026, 3, 15));
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("0"));
    // The note of the first type, which a new member starts with.
    QCOMPARE(child<QLabel>(w, "标签1")->text(), TermsNote::forType(shop.ctx().config(), MemberTypes::Junior));
    QVERIFY(!child<QLabel>(w, "标签1")->text().isEmpty());
    // In add mode the lookup, top-up and refund buttons are hidden.
    QVERIFY(!child(w, "查找会员")->isVisible());
    QVERIFY(!child(w, "充值")->isVisible());
    QVERIFY(!child(w, "退钱")->isVisible());
    QCOMPARE(child<QPushButton>(w, "添加")->text(), QStringLiteral("添 加"));

    type(w, "姓名框", QStringLiteral("张三丰"));
    // The pinyin box fills itself with the initials of the typed name: 张三丰 gives ZSF.
    QCOMPARE(child<QLineEdit>(w, "姓名拼音框")->text(), QStringLiteral("ZSF"));
    type(w, "联系号码框", QStringLiteral("13800000000"));
    type(w, "有效证件框", QStringLiteral("身份证"));
    type(w, "联系地址框", QStringLiteral("北京路1号"));
    type(w, "帐户金额框", QStringLiteral("20.5"));
    // Index 2 is 高级会员, and choosing it replaces the first type's note with its own.
    chooseType(w, 2);
    QCOMPARE(child<QLabel>(w, "标签1")->text(), QStringLiteral("注：高级会员打8折，不需交押金"));
    child<QComboBox>(w, "姓别组合框")->setCurrentIndex(1);
    // With the clear box checked, a successful add empties the text boxes but keeps the chosen
    // type and sex.
    child<QCheckBox>(w, "清除选择框")->setChecked(true);
    saveShot(w, QStringLiteral("member_add.png"));
    click(w, "添加");

    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::added()});
    // One hyk row holds every typed field, the sex 女 and the type 高级会员. The 20.5 typed into the
    // balance box is stored as a number.
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    Statement st =
        shop.db().prepare(QStringLiteral("SELECT djrq,hyid,hyxm,xmpy,hyxb,lxhm,yxzj,lxdz,hylx,zfje FROM hyk"));
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("2026-03-15"));
    QCOMPARE(st.text(1), QStringLiteral("0099"));
    QCOMPARE(st.text(2), QStringLiteral("张三丰"));
    QCOMPARE(st.text(3), QStringLiteral("ZSF"));
    QCOMPARE(st.text(4), QStringLiteral("女"));
    QCOMPARE(st.text(5), QStringLiteral("13800000000"));
    QCOMPARE(st.text(6), QStringLiteral("身份证"));
    QCOMPARE(st.text(7), QStringLiteral("北京路1号"));
    QCOMPARE(st.text(8), QStringLiteral("高级会员"));
    QCOMPARE(st.number(9), 20.5);

    // Ready for the next member.
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QStringLiteral("0100"));
    // After the add the number box offers 0100, which is the advance of the used 0099.
    for (const char* box : {"姓名框", "姓名拼音框", "联系号码框", "有效证件框", "联系地址框"})
        QCOMPARE(child<QLineEdit>(w, box)->text(), QString());
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("0"));
    QCOMPARE(child<QComboBox>(w, "会员类型组合框")->currentText(), QStringLiteral("高级会员"));
    QCOMPARE(child<QComboBox>(w, "姓别组合框")->currentText(), QStringLiteral("女"));

    click(w, "退出");
    // Exit closes the window. It may already be deleted, so the QPointer is checked before use.
    QVERIFY(!w || !w->isVisible());
    // Closing writes the offered 0100 back, so the next add window starts from it.
    QCOMPARE(shop.ctx().config().read(QStringLiteral("编号"), QStringLiteral("会员编号")), QStringLiteral("0100"));
    // The test expects the window to delete itself after closing. QTRY_VERIFY keeps processing
    // events until the QPointer turns null.
    QTRY_VERIFY(w.isNull());
}

void MemberWindowTest::addSameLetterNumberTwice() {
    TestShop shop;
    QPointer<MemberWindow> w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    show(w);
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QString()); // nothing kept yet
    type(w, "会员编号框", QStringLiteral("A01"));
    type(w, "姓名框", QStringLiteral("王五"));
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::added()});
    // A01 contains a letter, so it is not advanced and the same number is offered again.
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QStringLiteral("A01"));

    Messages::clear();
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::numberTaken()});
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    QCOMPARE(child<QLineEdit>(w, "姓名框")->text(), QStringLiteral("王五")); // fields stay for a new number

    // A number typed and not used is what the next add offers.
    type(w, "会员编号框", QStringLiteral("B7"));
    // Closing stores the typed B7, not the used A01.
    w->close();
    QCOMPARE(shop.ctx().config().read(QStringLiteral("编号"), QStringLiteral("会员编号")), QStringLiteral("B7"));
}

void MemberWindowTest::emptiedBalanceBoxStoresZero() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    show(w);
    type(w, "会员编号框", QStringLiteral("0001"));
    type(w, "姓名框", QStringLiteral("赵六"));
    // Typing nothing leaves the box empty until the focus leaves it, and the focus-out then sets
    // it to 0.
    type(w, "帐户金额框", QString());
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QString());
    leave(w, "帐户金额框", "姓名框");
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("0"));

    // Clicking the button straight from the emptied box leaves it too.
    type(w, "帐户金额框", QString());
    // Focus moves to the button with the mouse reason before the click, as a real click would move
    // it. The emptied box is therefore left, and set to 0, before the add reads it.
    child(w, "帐户金额框")->setFocus(Qt::TabFocusReason);
    child(w, "添加")->setFocus(Qt::MouseFocusReason);
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::added()});
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='0001'")).toDouble(), 0.0);
    // Zero is stored as the number 0, not as NULL.
    QVERIFY(!shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='0001'")).isNull());
    w->close();
}

// Member numbers are letters and digits: wildcards and quotes never reach a lookup.
void MemberWindowTest::numberBoxTakesLettersAndDigits() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    show(w);
    // The box drops _, % and ', keeping 101ab. The second text is cut at the box's ten-character
    // limit.
    type(w, "会员编号框", QStringLiteral("1_0%'1ab"));
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QStringLiteral("101ab"));
    type(w, "会员编号框", QStringLiteral("0123456789AB"));
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QStringLiteral("0123456789"));
    w->close();
}

// A settings file that cannot be written is said when the next number is not kept.
void MemberWindowTest::numberNotKeptIsReported() {
    TestShop shop;
    // A folder in place of the settings file 配置.ini means the next number cannot be written when
    // the window closes.
    QVERIFY(QDir(shop.folder()).mkdir(QStringLiteral("配置.ini")));
    MemberWindow* w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    show(w);
    type(w, "会员编号框", QStringLiteral("0009"));
    w->close();
    // The failed write shows exactly one notice, when the window closes.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ConfigNotices::numberNotKept()});
}

void MemberWindowTest::addWithoutName() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    show(w);
    type(w, "会员编号框", QStringLiteral("0001"));
    click(w, "添加");
    // Without a name the add is refused, nothing is stored and the typed number stays.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::requiredMissing()});
    QCOMPARE(shop.count(QStringLiteral("hyk")), 0);
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QStringLiteral("0001"));
    w->close();
}

void MemberWindowTest::pinyinBoxShowsCapitals() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForAdd(shop.ctx(), nullptr);
    // The window is not shown here, because keyClick sends events straight to the box.
    type(w, "姓名拼音框", QStringLiteral("zs1"));
    // Lower-case letters become capitals as they are typed, and digits are kept.
    QCOMPARE(child<QLineEdit>(w, "姓名拼音框")->text(), QStringLiteral("ZS1"));
    QCOMPARE(child<QLineEdit>(w, "姓名拼音框")->maxLength(), 10);
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->maxLength(), 10);
    QCOMPARE(child<QLineEdit>(w, "联系地址框")->maxLength(), 50);
    // The balance box takes decimal numbers only.
    type(w, "帐户金额框", QStringLiteral("1a2.5x"));
    // From 1a2.5x the letters are refused and the digits and the point kept, giving 12.5.
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("12.5"));
    w->close();
}

void MemberWindowTest::accountModeLoadsAndRefusesUnknownNumber() {
    TestShop shop;
    QVERIFY_OUTCOME(ShopBuilder::add(
        shop.db(), liSi(QStringLiteral("0012"), QStringLiteral("VIP会员"), QStringLiteral("男"), 12.5)));
    // Account mode, opened with an empty third argument, is not modal. It shows the lookup, top-up
    // and refund buttons and hides add and the clear box.
    MemberWindow* w = MemberWindow::openForTopUp(shop.ctx(), nullptr, {});
    show(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("会员充值窗口"));
    QVERIFY(!w->isModal());
    QCOMPARE(child(w, "会员编号框")->width(), 68);
    QVERIFY(child(w, "查找会员")->isVisible());
    QVERIFY(!child(w, "添加")->isVisible());
    QVERIFY(!child(w, "清除选择框")->isVisible());
    QVERIFY(child(w, "充值")->isVisible());
    QVERIFY(child(w, "退钱")->isVisible());
    QCOMPARE(child<QPushButton>(w, "退钱")->text(), QStringLiteral("退 钱"));
    QCOMPARE(child(w, "退出")->x(), 228);

    // An unknown number is checked when the focus leaves the box. The notFound notice names it,
    // and then the number box and the fields are emptied.
    type(w, "会员编号框", QStringLiteral("9999"));
    leave(w, "会员编号框", "姓名框");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::notFound(QStringLiteral("9999"))});
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QString());
    QCOMPARE(child<QLineEdit>(w, "姓名框")->text(), QString());

    Messages::clear();
    // A stored number loads every field, including the 12.5 balance, and shows no notice.
    type(w, "会员编号框", QStringLiteral("0012"));
    leave(w, "会员编号框", "姓名框");
    QVERIFY(Messages::shownNotices().isEmpty());
    QCOMPARE(child<QLineEdit>(w, "姓名框")->text(), QStringLiteral("李四"));
    QCOMPARE(child<QLineEdit>(w, "姓名拼音框")->text(), QStringLiteral("LS"));
    QCOMPARE(child<QDateEdit>(w, "登记日期框")->date(), QDate(2025, 6, 1));
    QCOMPARE(child<QComboBox>(w, "会员类型组合框")->currentText(), QStringLiteral("VIP会员"));
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("12.5"));
    QCOMPARE(child<QLabel>(w, "标签1")->text(), QString()); // loading does not rebuild the note
    saveShot(w, QStringLiteral("member_topup_mode.png"));

    // Edits in account mode are never saved.
    type(w, "姓名框", QStringLiteral("改名"));
    // Closing also leaves the number setting unwritten, so reading it gives the default "-".
    w->close();
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyxm FROM hyk")).toString(), QStringLiteral("李四"));
    QCOMPARE(shop.ctx().config().read(QStringLiteral("编号"), QStringLiteral("会员编号"), QStringLiteral("-")),
             QStringLiteral("-"));
}

// A real box: the operator reads the message with the number still in the box,
// which is emptied once the box is closed.
void MemberWindowTest::notFoundShownOverTheTypedNumber() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForTopUp(shop.ctx(), nullptr, {});
    show(w);
    type(w, "会员编号框", QStringLiteral("9999"));
    // seenInBox starts as "-", so if no box appears, the check on the number fails.
    QString seenText;
    QString seenInBox = QStringLiteral("-");
    QTimer poll;
    // The real message box runs its own event loop inside leave(), so this timer firing every 10
    // ms is what sees it. It records the text and the number box while the message box is up, then
    // answers Ok.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seenText = box->text();
        seenInBox = child<QLineEdit>(w, "会员编号框")->text();
        box->done(QMessageBox::Ok);
    });
    poll.start(10);
    // With scripting off, Messages shows a real QMessageBox. Scripting is turned back on right
    // afterwards for the rest of the test.
    Messages::setScripted(false);
    leave(w, "会员编号框", "姓名框");
    Messages::setScripted(true);
    QCOMPARE(seenText, MemberNotices::notFound(QStringLiteral("9999")).text);
    QCOMPARE(seenInBox, QStringLiteral("9999"));
    // The number box is emptied only after the message box is closed.
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QString());
    w->close();
}

void MemberWindowTest::accountButtonsNeedAMember() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForTopUp(shop.ctx(), nullptr, {});
    show(w);
    // Without a loaded member, each button shows its own notice in click order and returns the
    // focus to the number box.
    click(w, "充值");
    click(w, "退钱");
    QCOMPARE(Messages::shownNotices(),
             (QList<Notice>{MemberNotices::noMemberForTopUp(), MemberNotices::noMemberForRefund()}));
    QVERIFY(child(w, "会员编号框")->hasFocus());
    // No widget named 会员充值 is created while no member is loaded.
    QVERIFY(!w->findChild<QWidget*>(QStringLiteral("会员充值")));
    w->close();
}

void MemberWindowTest::lookupButtonIsAHook() {
    TestShop shop;
    MemberWindow* w = MemberWindow::openForTopUp(shop.ctx(), nullptr, {});
    // The test expects one memberLookupRequested for each click.
    QSignalSpy lookup(w, &MemberWindow::memberLookupRequested);
    click(w, "查找会员");
    QCOMPARE(lookup.count(), 1);
    QCOMPARE(child<QPushButton>(w, "查找会员")->text(), QStringLiteral("查找"));
    w->close();
}

void MemberWindowTest::modifyKeepsUnlistedTypeAndSex() {
    TestShop shop;
    QVERIFY_OUTCOME(ShopBuilder::add(
        shop.db(), liSi(QStringLiteral("0012"), QStringLiteral("普通会员"), QStringLiteral("未知"), 5)));
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), liSi(QStringLiteral("0013"), QStringLiteral("高级会员"), QStringLiteral("女"), 1)));
    // For an unknown number openForModify returns null and no window opens.
    QVERIFY(!MemberWindow::openForModify(shop.ctx(), nullptr, QStringLiteral("0404")));

    // Member 0012 has a type and a sex that neither list holds. The window shows them as they are,
    // and saving keeps them.
    QPointer<MemberWindow> w = MemberWindow::openForModify(shop.ctx(), nullptr, QStringLiteral("0012"));
    QVERIFY(w);
    show(w);
    QSignalSpy modified(w.data(), &MemberWindow::memberModified);
    QCOMPARE(w->windowTitle(), QStringLiteral("修改会员信息"));
    QVERIFY(!w->isModal());
    QCOMPARE(child<QPushButton>(w, "添加")->text(), QStringLiteral("修 改"));
    // In modify mode the add button reads 修 改, the refund button reads 删 除 and the number box is
    // disabled.
    QCOMPARE(child(w, "添加")->x(), 70);
    QCOMPARE(child(w, "退出")->x(), 228);
    QVERIFY(child(w, "退钱")->isVisible());
    QCOMPARE(child<QPushButton>(w, "退钱")->text(), QStringLiteral("删 除"));
    QVERIFY(!child(w, "会员编号框")->isEnabled());
    QCOMPARE(child<QLineEdit>(w, "会员编号框")->text(), QStringLiteral("0012"));
    QCOMPARE(child<QComboBox>(w, "会员类型组合框")->currentText(), QStringLiteral("普通会员"));
    QCOMPARE(child<QComboBox>(w, "姓别组合框")->currentText(), QStringLiteral("未知"));
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("5"));

    type(w, "帐户金额框", QStringLiteral("7.25"));
    type(w, "联系号码框", QStringLiteral("666"));
    // Saving sends one memberModified and closes the window. The row keeps its date and pinyin as
    // loaded and changes only balance and phone, while 0013 keeps its 1.
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::modified()});
    QCOMPARE(modified.count(), 1);
    QVERIFY(!w || !w->isVisible());
    Statement st = shop.db().prepare(QStringLiteral("SELECT hylx,hyxb,zfje,lxhm,djrq,xmpy FROM hyk WHERE hyid='0012'"));
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("普通会员"));
    QCOMPARE(st.text(1), QStringLiteral("未知"));
    QCOMPARE(st.number(2), 7.25);
    QCOMPARE(st.text(3), QStringLiteral("666"));
    QCOMPARE(st.text(4), QStringLiteral("2025-06-01"));
    QCOMPARE(st.text(5), QStringLiteral("LS"));
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='0013'")).toDouble(), 1.0);
    QTRY_VERIFY(w.isNull());

    // A listed type shows its terms as soon as the window opens.
    MemberWindow* other = MemberWindow::openForModify(shop.ctx(), nullptr, QStringLiteral("0013"));
    QCOMPARE(child<QLabel>(other, "标签1")->text(), QStringLiteral("注：高级会员打8折，不需交押金"));
    other->close();
}

void MemberWindowTest::deleteRefusedWhileRentalRemains() {
    TestShop shop;
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), liSi(QStringLiteral("0012"), QStringLiteral("初级会员"), QStringLiteral("男"), 0)));
    // A single zjk row for 0012 is enough to block the delete.
    QVERIFY(shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid,tsid,rzj,jsrq,bsyj,xjs,hf,qf) "
                                          "VALUES ('0012','1-1',0.5,'2026-03-01',0,'旧','已还','已清')")));
    MemberWindow* w = MemberWindow::openForModify(shop.ctx(), nullptr, QStringLiteral("0012"));
    show(w);
    QSignalSpy deleted(w, &MemberWindow::memberDeleted);
    // The queued yes answers the confirm question, which is asked before the rental check, so the
    // refusal is the second message shown.
    Messages::queueAnswers({true});
    click(w, "退钱");
    const QList<Messages::Shown> shown = Messages::shown();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].wasQuestion);
    QCOMPARE(shown[0].notice, MemberNotices::confirmDelete(QStringLiteral("0012")));
    QCOMPARE(shown[1].notice, MemberNotices::stillHasRentals());
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    QCOMPARE(deleted.count(), 0);
    QVERIFY(w->isVisible());
    w->close();
}

void MemberWindowTest::deleteConfirmed() {
    TestShop shop;
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), liSi(QStringLiteral("0012"), QStringLiteral("初级会员"), QStringLiteral("男"), 0)));
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), liSi(QStringLiteral("0013"), QStringLiteral("初级会员"), QStringLiteral("男"), 0)));
    QPointer<MemberWindow> w = MemberWindow::openForModify(shop.ctx(), nullptr, QStringLiteral("0012"));
    show(w);
    QSignalSpy deleted(w.data(), &MemberWindow::memberDeleted);
    // The queued yes confirms the delete. The delete then shows no further notice, sends the
    // number and closes the window.
    Messages::queueAnswers({true});
    click(w, "退钱");
    QCOMPARE(Messages::shownNotices().size(), 1); // the question only
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("0012"));
    // Only 0012 is removed, and 0013 stays.
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    QCOMPARE(shop.scalar(QStringLiteral("SELECT hyid FROM hyk")).toString(), QStringLiteral("0013"));
    QTRY_VERIFY(w.isNull());
}

void MemberWindowTest::deleteAnsweredNo() {
    TestShop shop;
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), liSi(QStringLiteral("0012"), QStringLiteral("初级会员"), QStringLiteral("男"), 0)));
    MemberWindow* w = MemberWindow::openForModify(shop.ctx(), nullptr, QStringLiteral("0012"));
    show(w);
    // Answering no keeps both the member and the window, after the single question.
    Messages::queueAnswers({false});
    click(w, "退钱");
    QCOMPARE(Messages::shownNotices().size(), 1);
    QCOMPARE(shop.count(QStringLiteral("hyk")), 1);
    QVERIFY(w->isVisible());
    w->close();
}

void MemberWindowTest::rentalModeReportsClosing() {
    TestShop shop;
    QVERIFY_OUTCOME(
        ShopBuilder::add(shop.db(), liSi(QStringLiteral("0012"), QStringLiteral("初级会员"), QStringLiteral("男"), 3)));
    // Rental mode loads the given member at once, without a typed number.
    MemberWindow* w = MemberWindow::openForRental(shop.ctx(), nullptr, QStringLiteral("0012"), {});
    QCOMPARE(w->mode(), MemberWindow::Mode::RentalAccount);
    QCOMPARE(MemberWindow::tagOf(w->mode()), QStringLiteral("租借to充值"));
    QCOMPARE(w->windowTitle(), QStringLiteral("会员充值窗口"));
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("3"));
    QSignalSpy closed(w, &MemberWindow::closedForRental);
    // Exit in rental mode reports the member's number through closedForRental.
    click(w, "退出");
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("0012"));
}

void MemberWindowTest::newMemberGetsTheFirstType() {
    // opened() comes from WindowTest and returns the window it is given.
    MemberWindow* w = opened(MemberWindow::openForAdd(shop().ctx(), nullptr));
    QCOMPARE(child<QComboBox>(w, "会员类型组合框")->currentText(), MemberTypes::Junior);
    type(w, "会员编号框", u"0001"_qs);
    type(w, "姓名框", u"赵六"_qs);
    click(w, "添加");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::added()});
    // With no type chosen, the first type, 初级会员, is what gets stored.
    QCOMPARE(shop().scalar(u"SELECT hylx FROM hyk WHERE hyid='0001'"_qs).toString(), MemberTypes::Junior);
}

void MemberWindowTest::emptiedTypeIsSavedAsTheFirst() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), liSi(u"0012"_qs, u"高级会员"_qs, u"男"_qs, 5)));
    MemberWindow* w = opened(MemberWindow::openForModify(shop().ctx(), nullptr, u"0012"_qs));
    // In modify mode the type box has a line edit, so the type can be emptied by typing.
    QLineEdit* typeText = child<QComboBox>(w, "会员类型组合框")->lineEdit();
    QVERIFY(typeText);
    typeText->setFocus(Qt::TabFocusReason);
    typeText->selectAll();
    // Deleting the selected text empties the type, and saving stores the first type rather than an
    // empty one.
    QTest::keyClick(typeText, Qt::Key_Delete);
    click(w, "添加");
    QCOMPARE(shop().scalar(u"SELECT hylx FROM hyk WHERE hyid='0012'"_qs).toString(), MemberTypes::Junior);
}

void MemberWindowTest::modifyStartsInTheName() {
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), liSi(u"0012"_qs, u"高级会员"_qs, u"男"_qs, 5)));
    MemberWindow* w = opened(MemberWindow::openForModify(shop().ctx(), nullptr, u"0012"_qs));
    // The number box is disabled in modify mode, and the focus starts in the name box.
    QCOMPARE(QApplication::focusWidget(), child(w, "姓名框"));
}

void MemberWindowTest::clearBoxOnlyWhenAdding_data() {
    // The mode travels as int to fit a QTest column, and the switch below turns it back into a
    // Mode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shown");
    QTest::newRow("add") << int(MemberWindow::Mode::Add) << true;
    QTest::newRow("modify") << int(MemberWindow::Mode::Modify) << false;
    QTest::newRow("account") << int(MemberWindow::Mode::Account) << false;
}

void MemberWindowTest::clearBoxOnlyWhenAdding() {
    QFETCH(int, mode);
    QFETCH(bool, shown);
    QVERIFY_OUTCOME(ShopBuilder::add(shop().db(), liSi(u"0012"_qs, u"高级会员"_qs, u"男"_qs, 5)));
    MemberWindow* w = nullptr;
    switch (MemberWindow::Mode(mode)) {
    case MemberWindow::Mode::Add:
        w = MemberWindow::openForAdd(shop().ctx(), nullptr);
        break;
    case MemberWindow::Mode::Modify:
        w = MemberWindow::openForModify(shop().ctx(), nullptr, u"0012"_qs);
        break;
    // Any mode other than Add and Modify is opened as a top-up window, which covers the account
    // row.
    default:
        w = MemberWindow::openForTopUp(shop().ctx(), nullptr, {});
        break;
    }
    opened(w);
    QCOMPARE(child(w, "清除选择框")->isVisible(), shown);
}

void MemberWindowTest::typedBalanceReplacesTheZero() {
    MemberWindow* w = opened(MemberWindow::openForAdd(shop().ctx(), nullptr));
    auto* balance = child<QLineEdit>(w, "帐户金额框");
    QCOMPARE(balance->text(), u"0"_qs);
    // Clicking into the box that holds 0 and typing 7.5 must give 7.5, not 07.5, so the zero is
    // replaced.
    QTest::mouseClick(balance, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), balance);
    QTest::keyClicks(balance, u"7.5"_qs);
    QCOMPARE(balance->text(), u"7.5"_qs);
}

void MemberWindowTest::balanceMovedElsewhereWhileOpen_data() {
    QTest::addColumn<QString>("meanwhile");    // settle: 3.00 taken from the account; topUp: 50 paid in
    QTest::addColumn<QString>("typedBalance"); // empty: the balance box is left as loaded
    QTest::addColumn<bool>("saved");
    QTest::addColumn<double>("balanceAfter");
    // Changing only the phone still saves, and the 7 or 60 that the outside booking left stays
    // stored.
    QTest::newRow("settled elsewhere, phone changed") << "settle" << QString() << true << 7.0;
    QTest::newRow("topped up elsewhere, phone changed") << "topUp" << QString() << true << 60.0;
    // Typing a balance over one that moved elsewhere is refused, whatever value is typed.
    QTest::newRow("settled elsewhere, balance typed over") << "settle"
                                                           << "20" << false << 7.0;
    QTest::newRow("topped up elsewhere, balance typed over") << "topUp"
                                                             << "12.5" << false << 60.0;
}

// The window shows 10; meanwhile the counter takes 3 from the account, or a
// top-up of 50 is booked. Saving must never put the old 10 back.
void MemberWindowTest::balanceMovedElsewhereWhileOpen() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, typedBalance);
    QFETCH(bool, saved);
    QFETCH(double, balanceAfter);
    TestShop shop;
    QVERIFY_OUTCOME(ShopBuilder::add(
        shop.db(), liSi(QStringLiteral("0012"), QStringLiteral("初级会员"), QStringLiteral("男"), 10)));
    // The tsk row 1-1 is what the settle path rents and then pays for from the account.
    QVERIFY(shop.db().exec(
        QStringLiteral("INSERT INTO tsk (tsid,sm,rkrq,zj,cjh) VALUES ('1-1','书','2025-01-01',3,'在库')")));
    QPointer<MemberWindow> w = MemberWindow::openForModify(shop.ctx(), nullptr, QStringLiteral("0012"));
    QVERIFY(w);
    show(w);
    QCOMPARE(child<QLineEdit>(w, "帐户金额框")->text(), QStringLiteral("10"));

    if (meanwhile == QStringLiteral("settle")) {
        RentalDesk desk(shop.ctx());
        // Renting 1-1 at 3.00 and settling from the account leaves 10 − 3 = 7. topUpNeeded is
        // false because 10 covers the rent.
        QVERIFY(desk.rent({QStringLiteral("0012"), QStringLiteral("1-1"), QDate(2025, 1, 1), QStringLiteral("3.00"),
                           QStringLiteral("0")}));
        const Outcome<LoadedMember> m = desk.loadMember(QStringLiteral("0012"));
        QVERIFY(m);
        const Outcome<Settlement> out =
            desk.settle({QStringLiteral("0012"), m->rentals, {m->rentals[0].id}, PaymentMode::Account});
        QVERIFY(out && !out->topUpNeeded);
    } else {
        // The other path pays 50 into the account: 10 + 50 = 60.
        QVERIFY(MemberAccounts(shop.ctx()).book(AccountDirection::TopUp, QStringLiteral("0012"), QStringLiteral("50")));
    }
    // The log is read after the outside booking, so any entry the save writes would change this
    // text.
    const QString logBefore =
        shop.scalar(QStringLiteral("SELECT group_concat(kind||amount) FROM money_log")).toString();

    type(w, "联系号码框", QStringLiteral("13900000000"));
    if (!typedBalance.isEmpty())
        type(w, "帐户金额框", typedBalance);
    // The window still shows the loaded 10, and the save has to compare it with the stored
    // balance.
    click(w, "添加");
    // Whether the save goes through or is refused, the stored balance is what the outside booking
    // made it.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid='0012'")).toDouble(), balanceAfter);
    // The money log still adds up to the balance: no 修改余额 entry undoes the booking.
    QCOMPARE(shop.scalar(QStringLiteral("SELECT group_concat(kind||amount) FROM money_log")).toString(), logBefore);
    if (saved) {
        QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::modified()});
        QCOMPARE(shop.scalar(QStringLiteral("SELECT lxhm FROM hyk WHERE hyid='0012'")).toString(),
                 QStringLiteral("13900000000"));
    } else {
        // The notice names the balance now stored, formatted by Money, as in 7 or 60.
        const QString now = Money::fromStored(balanceAfter).plain();
        QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::balanceMoved(now)});
        QCOMPARE(shop.scalar(QStringLiteral("SELECT lxhm FROM hyk WHERE hyid='0012'")).toString(),
                 QStringLiteral("555"));
        QVERIFY(w && w->isVisible()); // the clerk reads it and closes the window
        w->close();
    }
}

QTEST_MAIN(MemberWindowTest)
#include "tst_memberwindow.moc"
