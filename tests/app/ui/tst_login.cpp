/*
 * Drives the shop program's login window through its modes (first login, relogin, show-again after
 * going away, and password change) by finding child widgets by object name, typing into them and
 * clicking buttons. Most tests build a ShellHarness whose main window opens the login, then check
 * the operator name, the status bar text, the recorded sounds, the quit codes, the tray state and
 * the stored passwords. A few tests construct LoginWindow directly on a TestShop to inspect its
 * layout. Modal logins are answered inside whenModal handlers that are set up before the call that
 * opens them, while non-modal ones are fetched from main->loginWindow() and driven in line.
 * Messages records every notice, so each test can compare the exact list shown.
 */
#include "ShellHarness.h"
#include "WindowTest.h"

#include "app/ui/WindowWiring.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTest>

namespace {

// The two operator names, in the order the operator combo box lists them: index 0 is kOwner and
// index 1 is kEmployee. Stored password slots 1 and 2 follow the same order.
const QString kOwner = QStringLiteral("书店老板");
const QString kEmployee = QStringLiteral("书店员工");

// Returns null if the widget handed to a whenModal handler is not a LoginWindow, so callers only
// use it on the window found as 登录窗口.
LoginWindow* login(QWidget* w) {
    return qobject_cast<LoginWindow*>(w);
}

// Chooses the operator, types the password and presses 登 录 (or 修改).
void fill(QWidget* window, int operatorIndex, const QString& password, const QString& repeat = QString()) {
    // setCurrentIndex is a programmatic change and works even on a disabled combo box. Tests that
    // must respect a locked operator therefore type into the boxes directly instead of calling
    // fill.
    window->findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentIndex(operatorIndex);
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("口令框"));
    // Clearing first makes a second fill on the same window replace the earlier attempt rather
    // than append to it. For example, "wrong" followed by "Mohe" would otherwise become
    // "wrongMohe".
    box->clear();
    QTest::keyClicks(box, password);
    auto* again = window->findChild<QLineEdit*>(QStringLiteral("口令框1"));
    // The repeat box is only visible in ChangePassword mode, so the repeat argument is ignored in
    // the login modes.
    if (again->isVisible()) {
        again->clear();
        QTest::keyClicks(again, repeat);
    }
}

void press(QWidget* window, const char* button) {
    // Buttons are looked up by object name. The char* name is read as UTF-8 so that Chinese names
    // such as "登录" and "退出" match.
    QTest::mouseClick(window->findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
}

// Collects the visible top-level widgets so that tests can assert exactly which windows someone at
// the screen could see. Hidden windows that still exist are left out.
QList<QWidget*> visibleWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            out.append(w);
    }
    return out;
}

} // namespace

// Each private slot is a QtTest case. A slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class LoginTest : public WindowTest {
    Q_OBJECT

private slots:
    void passwordsShowStars_data();
    void passwordsShowStars();
    void controls_data();
    void controls();
    void tabOrder_data();
    void tabOrder();
    void firstLogin_data();
    void firstLogin();
    void wrongPasswordStaysAndEmptiesTheBox();
    void enterInThePasswordBoxLogsIn();
    void firstLoginCancelEndsWithoutBackup();
    void overdueCheckRunsBeforeTheWindowShows();
    void reloginCancelKeepsThePreviousOperator();
    void reloginSwitchesOperator();
    void awayAndBackThroughTheTray();
    void trayMenuExitAsksWhileHidden();
    void awayWithoutTrayAsksForTheLoginAtOnce();
    void awayHidesEveryWindowUntilTheLogin_data();
    void awayHidesEveryWindowUntilTheLogin();
    void anotherOperatorBackFromAwayGetsNoneOfTheWindows();
    void passwordRightIsCheckedAtTheChange();
    void changePassword_data();
    void changePassword();
    void changeWithDifferentRepeatChangesNothing();
    void employeeChangesOnlyTheOwnPassword();
    void changeFailureIsReported();
    void dateCorrection_data();
    void dateCorrection();
};

// All three login modes share the same labels and button, and only ChangePassword swaps the texts
// and shows the repeat box.
void LoginTest::controls_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("passwordLabel");
    QTest::addColumn<QString>("thirdLabel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("repeatShown");

    QTest::newRow("first") << int(LoginMode::First) << "用 户 登 录"
                           << "用户口令："
                           << "请先校时："
                           << "登 录(&I)" << false;
    QTest::newRow("relogin") << int(LoginMode::Relogin) << "用 户 登 录"
                             << "用户口令："
                             << "请先校时："
                             << "登 录(&I)" << false;
    QTest::newRow("show again") << int(LoginMode::ShowAgain) << "用 户 登 录"
                                << "用户口令："
                                << "请先校时："
                                << "登 录(&I)" << false;
    QTest::newRow("change") << int(LoginMode::ChangePassword) << "修 改 密 码"
                            << "新 口 令："
                            << "验证口令："
                            << "修改" << true;
}

void LoginTest::controls() {
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QString, passwordLabel);
    QFETCH(QString, thirdLabel);
    QFETCH(QString, button);
    QFETCH(bool, repeatShown);
    // The operator is set before the window is built, so the combo box opens on kOwner with both
    // names offered and enabled.
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    LoginWindow w(shop.ctx(), LoginMode(mode));
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("登录窗口"));
    QCOMPARE(w.windowTitle(), QStringLiteral("用户登录"));
    // The fixed size and the frameless flag are checked together with the object name and title,
    // because other tests find the window by that object name.
    QCOMPARE(w.size(), QSize(299, 153));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("透明标签4"))->text(), title);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("透明标签1"))->text(), QStringLiteral("用户姓名："));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("透明标签2"))->text(), passwordLabel);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("透明标签3"))->text(), thirdLabel);
    auto* list = w.findChild<QComboBox*>(QStringLiteral("组合框1"));
    QVERIFY(!list->isEditable());
    // Two entries, one per operator, matching kOwner and kEmployee.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentText(), kOwner);
    QVERIFY(list->isEnabled());
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("口令框"))->echoMode(), QLineEdit::Password);
    auto* repeat = w.findChild<QLineEdit*>(QStringLiteral("口令框1"));
    QCOMPARE(repeat->echoMode(), QLineEdit::Password);
    QCOMPARE(repeat->isVisible(), repeatShown);
    QCOMPARE(w.findChild<QDateEdit*>(QStringLiteral("日期框1"))->date(), QDate(2026, 3, 15));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("按钮1"))->text(), QStringLiteral("调整"));
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("登录"));
    QCOMPARE(ok->text(), button);
    // Being the default button is what lets Return in the password box log in, as
    // enterInThePasswordBoxLogsIn relies on.
    QVERIFY(ok->isDefault());
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("退出"))->text(), QStringLiteral("取 消(&X)"));
    // Focus starts in the password box, so the operator can type at once without choosing
    // anything.
    QCOMPARE(w.focusWidget()->objectName(), QStringLiteral("口令框"));
}

void LoginTest::tabOrder_data() {
    QTest::addColumn<int>("mode");
    // The combo box, date edit and 调整 button are absent from both lists, so Tab from the password
    // box must skip them.
    QTest::addColumn<QStringList>("order"); // from 口令框 on, Tab by Tab
    QTest::newRow("login") << int(LoginMode::First) << QStringList{"口令框", "登录", "退出"};
    QTest::newRow("change") << int(LoginMode::ChangePassword) << QStringList{"口令框", "口令框1", "登录", "退出"};
}

void LoginTest::tabOrder() {
    QFETCH(int, mode);
    QFETCH(QStringList, order);
    TestShop shop;
    shop.ctx().setOperatorName(kOwner);
    LoginWindow w(shop.ctx(), LoginMode(mode));
    w.show();
    // Waiting for activation matters because focusWidget and key clicks only behave as for a real
    // user once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QStringList visited{w.focusWidget()->objectName()};
    // The loop presses Tab order.size()-1 times, one per step after the starting widget. For the
    // change row that is 3 presses giving 4 names.
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
        visited.append(w.focusWidget()->objectName());
    }
    QCOMPARE(visited, order);
}

void LoginTest::firstLogin_data() {
    QTest::addColumn<QString>("ownerPassword");
    QTest::addColumn<QString>("employeePassword");
    QTest::addColumn<int>("operatorIndex");
    QTest::addColumn<QString>("typed");

    // Passwords differ in case from nothing else here, and typed is the password of the operator
    // picked by operatorIndex.
    QTest::newRow("owner with password") << "Mohe"
                                         << "yg" << 0 << "Mohe";
    QTest::newRow("employee with password") << "Mohe"
                                            << "yg" << 1 << "yg";
    // An operator whose stored password is empty logs in by pressing the button with an empty box.
    QTest::newRow("empty password") << ""
                                    << "" << 0 << "";
    // The apostrophe row checks that a quote inside the password is stored and compared like any
    // other character.
    QTest::newRow("password with a quote") << "o'clock"
                                           << "" << 0 << "o'clock";
}

void LoginTest::firstLogin() {
    QFETCH(QString, ownerPassword);
    QFETCH(QString, employeePassword);
    QFETCH(int, operatorIndex);
    QFETCH(QString, typed);
    ShellHarness h;
    h.setPassword(kOwner, ownerPassword);
    h.setPassword(kEmployee, employeePassword);
    auto main = h.makeMain();
    // The handler is set up before openLogin, because every check after openLogin expects the
    // login to be over by the time the call returns.
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) {
        fill(w, operatorIndex, typed);
        press(w, "登录");
    });
    main->openLogin(LoginMode::First);

    // Maps the row's index to the name it selects: 0 gives kOwner and 1 gives kEmployee.
    const QString name = operatorIndex == 0 ? kOwner : kEmployee;
    QVERIFY(Messages::shown().isEmpty());
    QCOMPARE(h.shop.ctx().operatorName(), name);
    QCOMPARE(main->statusText(0), QStringLiteral("操作员：") + name);
    QVERIFY(main->isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    // Exactly one sound is played on success, the login sound, and nothing else is recorded.
    QCOMPARE(h.sounds, QStringList{Sounds::Login});
    QVERIFY(h.quits.isEmpty());
}

void LoginTest::wrongPasswordStaysAndEmptiesTheBox() {
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("Mohe"));
    auto main = h.makeMain();
    bool stayed = false;
    QString boxAfter = QStringLiteral("not read");
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) {
        // "mohe" differs from the stored "Mohe" only in case, so the comparison must be
        // case-sensitive to reject it.
        fill(w, 0, QStringLiteral("mohe"));
        press(w, "登录");
        // Read inside the handler, between the two attempts, because after the second press the
        // window is gone.
        stayed = w->isVisible();
        boxAfter = w->findChild<QLineEdit*>(QStringLiteral("口令框"))->text();
        // A second try with the right case gets in.
        fill(w, 0, QStringLiteral("Mohe"));
        press(w, "登录");
    });
    main->openLogin(LoginMode::First);
    QVERIFY(stayed);
    // A rejected attempt empties the password box, so the next try starts from nothing.
    QCOMPARE(boxAfter, QString());
    // Only the first attempt warns, so the list holds exactly one notice.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{warning(QStringLiteral("出错信息"),
                                                             QStringLiteral("密码不对，注意大小写，请重新输入！！"))});
    QCOMPARE(h.shop.ctx().operatorName(), kOwner);
}

void LoginTest::enterInThePasswordBoxLogsIn() {
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("Mohe"));
    auto main = h.makeMain();
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) {
        auto* box = w->findChild<QLineEdit*>(QStringLiteral("口令框"));
        QTest::keyClicks(box, QStringLiteral("Mohe"));
        // No button is clicked: Return in the box must reach the default 登录 button.
        QTest::keyClick(box, Qt::Key_Return);
    });
    main->openLogin(LoginMode::First);
    QCOMPARE(h.shop.ctx().operatorName(), kOwner);
    QVERIFY(main->isVisible());
}

void LoginTest::firstLoginCancelEndsWithoutBackup() {
    ShellHarness h;
    h.makeBackupFolder();
    auto main = h.makeMain();
    // Cancel on the first login ends the program. quits records the exit code, 0 here.
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) { press(w, "退出"); });
    main->openLogin(LoginMode::First);
    QCOMPARE(h.quits, QList<int>{0});
    // This path quits without writing the automatic backup and leaves the database open, unlike
    // the confirmed exit from the tray menu in trayMenuExitAsksWhileHidden.
    QVERIFY(!QFile::exists(h.backupPath(QStringLiteral("自动备份.bf"))));
    QVERIFY(h.shop.db().isOpen());
    QVERIFY(!main->isVisible());
    QCOMPARE(h.shop.ctx().operatorName(), QString());
}

void LoginTest::overdueCheckRunsBeforeTheWindowShows() {
    ShellHarness h;
    auto main = h.makeMain();
    QList<bool> visibleAtCheck;
    QStringList soundsAtCheck;
    // The callback records the main window's visibility and the sounds played so far each time the
    // overdue check runs.
    main->setOverdueCheck([&] {
        visibleAtCheck.append(main->isVisible());
        soundsAtCheck = h.sounds;
    });
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) { press(w, "登录"); });
    main->openLogin(LoginMode::First);
    // A single entry equal to false means the check ran exactly once and did so before the main
    // window was shown.
    QCOMPARE(visibleAtCheck, QList<bool>{false});
    // No sound had been played yet, so the login sound comes after the check.
    QVERIFY(soundsAtCheck.isEmpty());
    QVERIFY(main->isVisible());
}

void LoginTest::reloginCancelKeepsThePreviousOperator() {
    ShellHarness h;
    h.setPassword(kEmployee, QStringLiteral("yg"));
    auto main = h.makeMain();
    // No password is set for the owner, and the combo starts on index 0, so pressing 登录 logs the
    // owner in.
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) { press(w, "登录"); });
    main->openLogin(LoginMode::First);
    QCOMPARE(h.shop.ctx().operatorName(), kOwner);

    const auto relogin = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) {
        // "YG" differs from the stored "yg" in case and is rejected, and the following cancel must
        // leave the owner as operator.
        fill(w, 1, QStringLiteral("YG"));
        press(w, "登录");
        press(w, "退出");
    });
    main->action(MainCommand::Relogin)->trigger();
    QCOMPARE(h.shop.ctx().operatorName(), kOwner);
    QCOMPARE(main->statusText(0), QStringLiteral("操作员：书店老板"));
    // Cancelling a relogin, unlike the first login, must not quit the program.
    QVERIFY(h.quits.isEmpty());
    QVERIFY(main->isVisible());
}

void LoginTest::reloginSwitchesOperator() {
    ShellHarness h;
    h.setPassword(kEmployee, QStringLiteral("yg"));
    auto main = h.makeMain();
    // The operator is set directly, skipping a first login, so the Relogin command alone is
    // exercised.
    h.shop.ctx().setOperatorName(kOwner);
    const auto waiting = whenModal(QStringLiteral("登录窗口"), [&](QWidget* w) {
        QCOMPARE(login(w)->mode(), LoginMode::Relogin);
        fill(w, 1, QStringLiteral("yg"));
        press(w, "登录");
    });
    main->action(MainCommand::Relogin)->trigger();
    QCOMPARE(h.shop.ctx().operatorName(), kEmployee);
    QCOMPARE(main->statusText(0), QStringLiteral("操作员：书店员工"));
}

void LoginTest::awayAndBackThroughTheTray() {
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("Mohe"));
    auto main = h.makeMain();
    main->showMaximized();
    h.shop.ctx().setOperatorName(kOwner);

    // Going away hides the main window and shows the tray icon with the 离开一下 tip.
    main->action(MainCommand::Away)->trigger();
    QVERIFY(!main->isVisible());
    QVERIFY(h.tray->isShown());
    QCOMPARE(h.tray->tip(), QStringLiteral("离开一下"));

    // Any click but the right one: the login comes, the icon goes.
    emit h.tray->clicked();
    // QPointer turns null once the window is destroyed, and later QTRY_VERIFY(!w) checks rely on
    // that.
    QPointer<LoginWindow> w = main->loginWindow();
    QVERIFY(w);
    QCOMPARE(w->mode(), LoginMode::ShowAgain);
    QVERIFY(w->isVisible());
    // The show-again login is not modal, so the test drives it in line after the tray click rather
    // than through whenModal.
    QVERIFY(!w->isModal());
    QVERIFY(!h.tray->isShown());

    // Cancelled: the icon is back with the tip "显示"; the window stays hidden.
    press(w, "退出");
    // QTRY_VERIFY spins the event loop, so a deletion that is posted for later still gets the
    // chance to run before the check gives up.
    QTRY_VERIFY(!w);
    QVERIFY(h.tray->isShown());
    QCOMPARE(h.tray->tip(), QStringLiteral("显示"));
    QVERIFY(!main->isVisible());

    // The tray menu's 显 示 does the same; a wrong password keeps the window hidden.
    main->menus()->trayShowAction()->trigger();
    w = main->loginWindow();
    QVERIFY(w && w->isVisible());
    fill(w, 0, QStringLiteral("wrong"));
    press(w, "登录");
    // A wrong password keeps the main window hidden and the login window open, so a second attempt
    // can be made on the same window.
    QVERIFY(!main->isVisible());
    fill(w, 0, QStringLiteral("Mohe"));
    press(w, "登录");
    QVERIFY(main->isVisible());
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    QVERIFY(!h.tray->isShown());
    // The login window is destroyed after a successful return, and the tray icon was hidden on
    // success as checked above.
    QTRY_VERIFY(!w);
}

void LoginTest::trayMenuExitAsksWhileHidden() {
    ShellHarness h;
    h.makeBackupFolder();
    auto main = h.makeMain();
    main->show();
    main->goAway();
    // A tray menu request at a point opens the tray menu, which is then hidden so that it does not
    // hold the following triggers.
    emit h.tray->menuRequested(QPoint(10, 10));
    QTRY_VERIFY(main->menus()->trayMenu()->isVisible());
    main->menus()->trayMenu()->hide();

    // The queued answer false replies "no" to the exit question that the next trigger asks.
    Messages::queueAnswers({false});
    main->menus()->trayExitAction()->trigger();
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{info(QStringLiteral("提示信息"), QStringLiteral("您真的要退出系统吗？"))});
    // The notice must have been asked as a question, not just shown as information.
    QVERIFY(Messages::shown().first().wasQuestion);
    QVERIFY(h.quits.isEmpty());
    QVERIFY(h.tray->isShown());

    Messages::queueAnswers({true});
    main->menus()->trayExitAction()->trigger();
    // After "yes" the program quits with code 0, closes the database and writes 自动备份.bf into the
    // backup folder.
    QCOMPARE(h.quits, QList<int>{0});
    QVERIFY(!h.tray->isShown());
    QVERIFY(!h.shop.db().isOpen());
    QVERIFY(QFile::exists(h.backupPath(QStringLiteral("自动备份.bf"))));
}

void LoginTest::awayWithoutTrayAsksForTheLoginAtOnce() {
    // The false argument builds a harness with no tray, so going away cannot wait for a tray
    // click.
    ShellHarness h(false);
    auto main = h.makeMain();
    main->show();
    main->goAway();
    QVERIFY(!main->isVisible());
    QVERIFY(!h.tray->isShown());
    QPointer<LoginWindow> w = main->loginWindow();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->mode(), LoginMode::ShowAgain);

    // Cancelling cannot lead to a tray that is not there: a login stays up.
    press(w, "退出");
    // The cancelled window is destroyed, and another login takes its place at once, so the main
    // window can only come back through a login.
    QTRY_VERIFY(!w);
    w = main->loginWindow();
    QVERIFY(w && w->isVisible());
    QVERIFY(!main->isVisible());

    // No password is set, so pressing with an empty box brings the main window back.
    press(w, "登录");
    QVERIFY(main->isVisible());
}

void LoginTest::changePassword_data() {
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("newPassword");

    // chosen indexes the combo box, so 0 is the owner's own password and 1 is the employee's.
    QTest::newRow("owner changes own") << kOwner << 0 << "NewPass";
    QTest::newRow("owner changes employee's") << kOwner << 1 << "yg2";
    QTest::newRow("quote in new password") << kOwner << 0 << "it's";
    // Both boxes empty agree with each other, so an empty new password is accepted and stored.
    QTest::newRow("both boxes empty") << kOwner << 0 << "";
}

void LoginTest::changePassword() {
    QFETCH(QString, operatorName);
    QFETCH(int, chosen);
    QFETCH(QString, newPassword);
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("old1"));
    h.setPassword(kEmployee, QStringLiteral("old2"));
    auto main = h.makeMain();
    h.shop.ctx().setOperatorName(operatorName);
    main->action(MainCommand::ChangePassword)->trigger();
    QPointer<LoginWindow> w = main->loginWindow();
    // The password change window is not modal, so it is fetched from loginWindow and driven
    // directly.
    QVERIFY(w && w->isVisible() && !w->isModal());
    QCOMPARE(w->mode(), LoginMode::ChangePassword);
    // The same text goes into both boxes, so the repeat check passes.
    fill(w, chosen, newPassword, newPassword);
    press(w, "登录");

    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{info(QStringLiteral("提示信息："), QStringLiteral("密码修改成功，请一定要记住！！"))});
    QTRY_VERIFY(!w);
    // Slot chosen+1 holds the changed password. For example, chosen 0 writes slot 1, the owner's.
    QVERIFY(h.passwordIs(chosen + 1, newPassword));
    // The other slot is 2-chosen and keeps its old value. chosen 0 leaves slot 2 at "old2", and
    // chosen 1 leaves slot 1 at "old1".
    QVERIFY(h.passwordIs(2 - chosen, chosen == 0 ? QStringLiteral("old2") : QStringLiteral("old1")));
    // Changing a password does not change who is logged in.
    QCOMPARE(h.shop.ctx().operatorName(), operatorName);
}

void LoginTest::changeWithDifferentRepeatChangesNothing() {
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("old1"));
    auto main = h.makeMain();
    h.shop.ctx().setOperatorName(kOwner);
    main->openLogin(LoginMode::ChangePassword);
    LoginWindow* w = main->loginWindow();
    // The two entries differ only in the case of the first letter, so the repeat comparison must
    // be case-sensitive.
    fill(w, 0, QStringLiteral("Abc"), QStringLiteral("abc"));
    press(w, "登录");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{info(QStringLiteral("提示信息："),
                                                          QStringLiteral("口令验证出错，请注意大小写，再填一次！"))});
    QVERIFY(w->isVisible());
    auto* repeat = w->findChild<QLineEdit*>(QStringLiteral("口令框1"));
    // After the mismatch the repeat box is emptied and takes the focus, while the new password
    // stays for another try.
    QCOMPARE(repeat->text(), QString());
    QCOMPARE(w->focusWidget(), repeat);
    QVERIFY(h.passwordIs(1, QStringLiteral("old1")));
    // The second check ensures that nothing of the mismatched entry reached the stored password.
    QVERIFY(!h.passwordIs(1, QStringLiteral("Abc")));
}

void LoginTest::employeeChangesOnlyTheOwnPassword() {
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("old1"));
    auto main = h.makeMain();
    h.shop.ctx().setOperatorName(kEmployee);
    main->openLogin(LoginMode::ChangePassword);
    LoginWindow* w = main->loginWindow();
    auto* list = w->findChild<QComboBox*>(QStringLiteral("组合框1"));
    QCOMPARE(list->currentText(), kEmployee);
    // The combo is locked to the employee. The test types directly instead of calling fill,
    // because fill's setCurrentIndex would move even a disabled combo box.
    QVERIFY(!list->isEnabled());
    auto* box = w->findChild<QLineEdit*>(QStringLiteral("口令框"));
    QTest::keyClicks(box, QStringLiteral("mine"));
    QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("口令框1")), QStringLiteral("mine"));
    press(w, "登录");
    // Slot 2, the employee's, changes, and slot 1, the owner's, keeps "old1".
    QVERIFY(h.passwordIs(2, QStringLiteral("mine")));
    QVERIFY(h.passwordIs(1, QStringLiteral("old1")));
}

void LoginTest::changeFailureIsReported() {
    ShellHarness h;
    auto main = h.makeMain();
    h.shop.ctx().setOperatorName(kOwner);
    main->openLogin(LoginMode::ChangePassword);
    LoginWindow* w = main->loginWindow();
    fill(w, 0, QStringLiteral("new"), QStringLiteral("new"));
    // Closing the database between typing and pressing makes the write fail at the press.
    h.shop.ctx().closeDatabase();
    press(w, "登录");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{info(QStringLiteral("提示信息："),
                                QStringLiteral("密码修改过程出错，密码没改过来，还是原来的密码！！"))});
    // The database is reopened only to read the stored password back.
    QVERIFY(h.shop.ctx().openDatabase().ok());
    // No password was set in this harness, so the owner's slot must still hold its initial empty
    // value after the failed change.
    QVERIFY(h.passwordIs(1, QString()));
}

void LoginTest::dateCorrection_data() {
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("refused") << false;
}

void LoginTest::dateCorrection() {
    QFETCH(bool, allowed);
    TestShop shop;
    // The fake system clock either accepts or refuses the new date, depending on the row.
    shop.systemClock().allow(allowed);
    LoginWindow w(shop.ctx(), LoginMode::First);
    w.show();
    w.findChild<QDateEdit*>(QStringLiteral("日期框1"))->setDate(QDate(2005, 8, 1));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    // last records the requested date whether or not the change was allowed, so the request itself
    // is checked in both rows.
    QCOMPARE(shop.systemClock().last(), QDate(2005, 8, 1));
    // A notice with the new date appears only when the clock accepted the change, and a refusal
    // shows nothing here.
    const QList<Notice> expected =
        allowed ? QList<Notice>{info(QStringLiteral("提示信息："), QStringLiteral("系统时间已调整为：2005年08月01日"))}
                : QList<Notice>{};
    QCOMPARE(Messages::shownNotices(), expected);
    // Adjusting the date never closes the login window.
    QVERIFY(w.isVisible());
}

void LoginTest::awayHidesEveryWindowUntilTheLogin_data() {
    QTest::addColumn<bool>("tray");
    QTest::newRow("with a tray") << true;
    QTest::newRow("without a tray") << false;
}

void LoginTest::awayHidesEveryWindowUntilTheLogin() {
    // An account window and a password change left open must not serve
    // whoever comes to the counter while the operator is away.
    QFETCH(bool, tray);
    // Rows run with and without a tray. Without one, going away brings up the login at once.
    ShellHarness h(tray);
    h.setPassword(kOwner, QStringLiteral("Mohe"));
    auto main = h.makeMain();
    // wireWindows connects the main window's commands to their windows, so TopUp opens the account
    // window.
    wireWindows(*main);
    main->showMaximized();
    h.shop.ctx().setOperatorName(kOwner);
    // The account window is not returned by the command, so it is found among the visible windows
    // by object name.
    main->action(MainCommand::TopUp)->trigger();
    QPointer<QWidget> account;
    for (QWidget* w : visibleWindows()) {
        if (w->objectName() == QStringLiteral("会员登记窗口"))
            account = w;
    }
    QVERIFY(account);
    main->action(MainCommand::ChangePassword)->trigger();
    QPointer<LoginWindow> change = main->loginWindow();
    QVERIFY(change && change->isVisible());
    QCOMPARE(change->mode(), LoginMode::ChangePassword);

    main->action(MainCommand::Away)->trigger();
    // These are the three windows that must vanish while the operator is away and come back after
    // the right login.
    const QList<QWidget*> program{main.get(), account.data(), change.data()};
    if (tray) {
        QCOMPARE(visibleWindows(), QList<QWidget*>());
        emit h.tray->clicked();
        // Cancelling the tray's login leaves everything hidden.
        press(main->loginWindow(), "退出");
        QTRY_VERIFY(visibleWindows().isEmpty());
        // A second tray click opens a new show-again login, matching the no-tray row, where the
        // login is already up.
        emit h.tray->clicked();
    }
    QPointer<LoginWindow> back = main->loginWindow();
    QVERIFY(back);
    QCOMPARE(back->mode(), LoginMode::ShowAgain);
    // Only the login is visible, and none of the program's windows may be active behind it.
    QCOMPARE(visibleWindows(), QList<QWidget*>{back.data()});
    for (QWidget* w : program)
        QVERIFY(w != QApplication::activeWindow());

    fill(back, 0, QStringLiteral("wrong"));
    press(back, "登录");
    QCOMPARE(visibleWindows(), QList<QWidget*>{back.data()});
    // A wrong password hides nothing further and destroys nothing: the password change window
    // still exists.
    QVERIFY(change);

    fill(back, 0, QStringLiteral("Mohe"));
    press(back, "登录");
    QTRY_VERIFY(!back);
    for (QWidget* w : program)
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(main->windowState() & Qt::WindowMaximized);
    // The password change carries on where it was left.
    QCOMPARE(main->loginWindow(), change.data());
    fill(change, 1, QStringLiteral("new"), QStringLiteral("new"));
    press(change, "登录");
    QVERIFY(h.passwordIs(2, QStringLiteral("new")));
    QTRY_VERIFY(!change);
    // The account window is closed so that it does not outlive the test.
    account->close();
}

void LoginTest::anotherOperatorBackFromAwayGetsNoneOfTheWindows() {
    // The owner leaves an account and a password change open and goes away;
    // the employee who logs in at the tray must not get them.
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("old1"));
    h.setPassword(kEmployee, QStringLiteral("yg"));
    auto main = h.makeMain();
    wireWindows(*main);
    main->showMaximized();
    h.shop.ctx().setOperatorName(kOwner);
    main->action(MainCommand::TopUp)->trigger();
    QPointer<QWidget> account;
    for (QWidget* w : visibleWindows()) {
        if (w->objectName() == QStringLiteral("会员登记窗口"))
            account = w;
    }
    QVERIFY(account);
    main->action(MainCommand::ChangePassword)->trigger();
    QPointer<LoginWindow> change = main->loginWindow();
    QVERIFY(change && change->isVisible());
    // Text is typed into the owner's change window so that the test can show it does not reach the
    // employee.
    fill(change, 0, QStringLiteral("typed by the owner"));

    main->action(MainCommand::Away)->trigger();
    emit h.tray->clicked();
    QPointer<LoginWindow> back = main->loginWindow();
    QVERIFY(back);
    fill(back, 1, QStringLiteral("yg"));
    // Logging in as a different operator destroys the windows the previous operator left open,
    // both the change window and the account window.
    press(back, "登录");
    QCOMPARE(h.shop.ctx().operatorName(), kEmployee);
    QCOMPARE(main->statusText(0), QStringLiteral("操作员：书店员工"));
    QTRY_VERIFY(!back);
    QTRY_VERIFY(!change);
    QTRY_VERIFY(!account);
    QCOMPARE(visibleWindows(), QList<QWidget*>{main.get()});
    // After the switch, no login window is tracked, so the employee's next change starts fresh.
    QVERIFY(!main->loginWindow());

    // The employee's own password change offers only the employee.
    main->action(MainCommand::ChangePassword)->trigger();
    QPointer<LoginWindow> own = main->loginWindow();
    QVERIFY(own && own != change);
    auto* list = own->findChild<QComboBox*>(QStringLiteral("组合框1"));
    QCOMPARE(list->currentText(), kEmployee);
    QVERIFY(!list->isEnabled());
    // Index 1 matches the locked combo, so fill leaves it on the employee.
    fill(own, 1, QStringLiteral("mine"), QStringLiteral("mine"));
    press(own, "登录");
    QVERIFY(h.passwordIs(1, QStringLiteral("old1")));
    QVERIFY(h.passwordIs(2, QStringLiteral("mine")));

    // Back from the next break as the owner: nothing of the employee's is kept either.
    main->action(MainCommand::ChangePassword)->trigger();
    own = main->loginWindow();
    QVERIFY(own);
    main->action(MainCommand::Away)->trigger();
    emit h.tray->clicked();
    back = main->loginWindow();
    fill(back, 0, QStringLiteral("old1"));
    press(back, "登录");
    QCOMPARE(h.shop.ctx().operatorName(), kOwner);
    QTRY_VERIFY(!own);
    QCOMPARE(visibleWindows(), QList<QWidget*>{main.get()});
}

void LoginTest::passwordRightIsCheckedAtTheChange() {
    // A password change opened by the owner, used after the employee has
    // become the operator: the right is the employee's at the press.
    ShellHarness h;
    h.setPassword(kOwner, QStringLiteral("old1"));
    h.setPassword(kEmployee, QStringLiteral("old2"));
    auto main = h.makeMain();
    h.shop.ctx().setOperatorName(kOwner);
    main->openLogin(LoginMode::ChangePassword);
    QPointer<LoginWindow> w = main->loginWindow();
    auto* list = w->findChild<QComboBox*>(QStringLiteral("组合框1"));
    // The owner opened the window, so at first both operators are offered.
    QVERIFY(list->isEnabled());
    // The operator switches after the window is open, so the right to change another password is
    // checked at the press, not at the opening.
    h.shop.ctx().setOperatorName(kEmployee);
    fill(w, 0, QStringLiteral("taken"), QStringLiteral("taken"));
    press(w, "登录");
    // The refusal is a warning rather than information, and both stored passwords stay as they
    // were.
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{warning(QStringLiteral("提示信息："), QStringLiteral("您无权对系统进行设置！"))});
    QVERIFY(h.passwordIs(1, QStringLiteral("old1")));
    QVERIFY(h.passwordIs(2, QStringLiteral("old2")));
    // The window stays, offering the employee's own password only.
    QVERIFY(w && w->isVisible());
    // After the refusal the window switches to the employee and locks the combo box.
    QCOMPARE(list->currentText(), kEmployee);
    QVERIFY(!list->isEnabled());

    // The logic refuses it too, whoever calls it.
    QVERIFY(!OperatorAccounts(h.shop.ctx()).changePassword(kOwner, QStringLiteral("taken")));
    QVERIFY(h.passwordIs(1, QStringLiteral("old1")));
}

void LoginTest::passwordsShowStars_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("boxName");
    QTest::newRow("login password") << int(LoginMode::First) << QByteArray("口令框");
    QTest::newRow("new password") << int(LoginMode::ChangePassword) << QByteArray("口令框");
    QTest::newRow("password repeated") << int(LoginMode::ChangePassword) << QByteArray("口令框1");
}

void LoginTest::passwordsShowStars() {
    QFETCH(int, mode);
    QFETCH(QByteArray, boxName);
    // A desktop whose style masks passwords with a bullet, as most do.
    class BulletStyle : public QProxyStyle {
    public:
        using QProxyStyle::QProxyStyle;
        // Answers the password-character hint with a fixed character of its own and passes every
        // other hint to the wrapped style.
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            if (hint == SH_LineEdit_PasswordCharacter)
                return 0x25CF;
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    // The current style's name is kept so that the same style can be created again to wrap now and
    // to restore later.
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new BulletStyle(QStyleFactory::create(styleName)));
    // The scope guard puts a plain style back even when a QCOMPARE below fails and returns early,
    // so later tests do not inherit BulletStyle.
    const auto restore = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(styleName)); });
    // Uses the fixture's shop from WindowTest rather than a local TestShop.
    LoginWindow w(shop().ctx(), LoginMode(mode));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* box = w.findChild<QLineEdit*>(QString::fromUtf8(boxName));
    QVERIFY(box);
    // Focus is given with a tab reason, as a user tabbing in would, before typing.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("abc"));
    QCOMPARE(box->text(), QStringLiteral("abc"));
    // The text is kept as typed, but the display must show one '*' per character even though the
    // style asks for a different mask character.
    QCOMPARE(box->displayText(), QStringLiteral("***"));
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(LoginTest)
#include "tst_login.moc"
