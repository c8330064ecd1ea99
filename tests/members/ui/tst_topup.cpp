// The top-up window opened from the member window in account mode.
#include "WindowDriving.h"
#include "WindowTest.h"

#include "common/ui/Messages.h"
#include "members/MemberNotices.h"
#include "members/ui/MemberWindow.h"
#include "members/ui/TopUpWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Registers Notice as a metatype so QTest::addColumn<Notice> and QFETCH in emptyAmountFails can
// carry a whole notice as row data.
Q_DECLARE_METATYPE(Notice)

using WindowDriving::child;
using WindowDriving::click;

namespace {

// Reads zfje of the hyk row whose hyid is number straight from the database, so checks see what
// was stored and not what a window shows.
double balanceOf(TestShop& shop, const QString& number) {
    return shop.scalar(QStringLiteral("SELECT zfje FROM hyk WHERE hyid=?"), number).toDouble();
}

// Fixture for one test: a TestShop holding 0012 with the given balance and 0013 with 7, plus a
// member window opened for top-up with 0012 loaded. 0013 is never booked, so its unchanged 7 shows
// that a booking touched only the loaded member.
struct Desk {
    TestShop shop;
    QPointer<MemberWindow> member;

    explicit Desk(double balance) {
        // qFatal ends the whole test run, since no test can work without these two rows.
        if (!shop.db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,hylx,hyxb,zfje) VALUES "
                                           "('0012','张三','初级会员','男',?), ('0013','李四','初级会员','女',7)"),
                            balance))
            qFatal("cannot add members");
        // Made without a parent, so the Desk owns the window and deletes it in its destructor.
        member = MemberWindow::openForTopUp(shop.ctx(), nullptr, {});
        member->loadMemberNumber(QStringLiteral("0012"));
    }
    // member.data() is null if the window was already destroyed, and deleting a null pointer does
    // nothing.
    ~Desk() { delete member.data(); }

    // Clicks 充值 or 退钱 and returns the top-up window that opened.
    TopUpWindow* open(const char* button) {
        // Several windows named 会员充值 can be children here at once, so the search below takes the
        // visible one, which is the one just opened.
        click(member, button);
        // A window closed before may still wait for its deletion.
        for (TopUpWindow* w : member->findChildren<TopUpWindow*>(QStringLiteral("会员充值"))) {
            if (w->isVisible())
                return w;
        }
        // qFatal does not return, so the function needs no value after the loop.
        qFatal("no top-up window");
    }
    // Text of 帐户金额框, the balance as the member window shows it, to compare with balanceOf.
    QString balanceBox() { return child<QLineEdit>(member, "帐户金额框")->text(); }
};

// Clears the box first so it then holds exactly amount, whatever it held before (it opens holding
// 0).
void enterAmount(TopUpWindow* w, const QString& amount) {
    auto* box = child<QLineEdit>(w, "编辑框1");
    box->clear();
    QTest::keyClicks(box, amount);
}

} // namespace

// Each test builds its own Desk, so no shop rows or windows carry over from one test to the next.
class TopUpTest : public WindowTest {
    Q_OBJECT

private slots:
    void opensBesideTheMemberWindow();
    void amountNamedAsTyped_data();
    void amountNamedAsTyped();
    void refundBeyondTheBalance();
    void emptyAmountFails_data();
    void emptyAmountFails();
    void closingWithoutBookingReloads();
    void typedAmountReplacesTheZero_data();
    void typedAmountReplacesTheZero();
    void oneWindowPerMember();
    void enterBooksTheAmount_data();
    void enterBooksTheAmount();
};

// Both directions share the button object name 充值 and the label 透明标签13; only the title and button
// text name the direction. Closing without booking shows no notice and leaves the balance at 10.
void TopUpTest::opensBesideTheMemberWindow() {
    Desk desk(10);
    QPointer<TopUpWindow> w = desk.open("充值");
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("会员充值［0012］"));
    QCOMPARE(child<QPushButton>(w, "充值")->text(), QStringLiteral("会员充值"));
    QCOMPARE(child<QLabel>(w, "透明标签13")->text(), QStringLiteral("充值金额："));
    QCOMPARE(child<QLineEdit>(w, "编辑框1")->text(), QStringLiteral("0"));
    // The member window stays usable.
    QVERIFY(!w->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(desk.member->isEnabled());

    // The screenshot is taken only when SHOP_SHOTS_DIR is set; the typed 50.00 is never booked, as
    // the window is then closed.
    const QString dir = qEnvironmentVariable("SHOP_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        enterAmount(w, QStringLiteral("50.00"));
        QVERIFY(w->grab().save(QDir(dir).filePath(QStringLiteral("topup.png"))));
    }
    w->close();
    // QTRY_VERIFY polls until the deferred deletion has run and the QPointer turns null, so the
    // next open finds only the new window.
    QTRY_VERIFY(w.isNull());

    QPointer<TopUpWindow> refund = desk.open("退钱");
    QCOMPARE(refund->windowTitle(), QStringLiteral("会员退钱［0012］"));
    QCOMPARE(child<QPushButton>(refund, "充值")->text(), QStringLiteral("会员退钱"));
    QCOMPARE(child<QLabel>(refund, "透明标签13")->text(), QStringLiteral("充值金额："));
    refund->close();
    QVERIFY(Messages::shownNotices().isEmpty());
    QCOMPARE(balanceOf(desk.shop, QStringLiteral("0012")), 10.0);
}

// The notice quotes the amount exactly as typed (50, 50.0, 50.00) while the stored and shown
// balance is the number: refund 2.50 from 10 gives 7.5 shown as 7.5. Refund 50 from 10 gives -40,
// so refunds are not held to the balance, and a top-up of 0 is accepted and leaves 10.
void TopUpTest::amountNamedAsTyped_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("shown");
    QTest::newRow("top-up 50") << "充值"
                               << "50"
                               << "已经给［0012］号会员充了50元钱！" << 60.0 << "60";
    QTest::newRow("top-up 50.0") << "充值"
                                 << "50.0"
                                 << "已经给［0012］号会员充了50.0元钱！" << 60.0 << "60";
    QTest::newRow("top-up 50.00") << "充值"
                                  << "50.00"
                                  << "已经给［0012］号会员充了50.00元钱！" << 60.0 << "60";
    QTest::newRow("top-up 0") << "充值"
                              << "0"
                              << "已经给［0012］号会员充了0元钱！" << 10.0 << "10";
    QTest::newRow("refund 50") << "退钱"
                               << "50"
                               << "已经退还［0012］号会员50元钱！" << -40.0 << "-40";
    QTest::newRow("refund 2.50") << "退钱"
                                 << "2.50"
                                 << "已经退还［0012］号会员2.50元钱！" << 7.5 << "7.5";
}

void TopUpTest::amountNamedAsTyped() {
    QFETCH(QString, button);
    QFETCH(QString, amount);
    QFETCH(QString, text);
    QFETCH(double, balance);
    QFETCH(QString, shown);
    Desk desk(10);
    // toUtf8().constData() turns the row's QString into the const char* Desk::open takes; the
    // temporary lives until the whole call has returned.
    QPointer<TopUpWindow> w = desk.open(button.toUtf8().constData());
    enterAmount(w, amount);
    click(w, "充值");

    // Exactly one notice, an info titled 提示信息 with the row's text.
    QCOMPARE(Messages::shownNotices(), QList<Notice>{info(QStringLiteral("提示信息"), text)});
    QCOMPARE(balanceOf(desk.shop, QStringLiteral("0012")), balance);
    QCOMPARE(balanceOf(desk.shop, QStringLiteral("0013")), 7.0);
    // After booking the window may already be deleted (null QPointer) or only hidden; both pass.
    QVERIFY(!w || !w->isVisible());
    // The member window shows the balance read back from the database.
    QCOMPARE(desk.balanceBox(), shown);
    // The window deletes itself after a booking.
    QTRY_VERIFY(w.isNull());
}

// 10 minus 30 is booked as -20. The later top-up shows 81, the stored -20 plus 100 plus 1, not
// -19: the member window re-reads the database after a booking instead of adding to the sum it
// showed.
void TopUpTest::refundBeyondTheBalance() {
    Desk desk(10);
    TopUpWindow* w = desk.open("退钱");
    enterAmount(w, QStringLiteral("30"));
    click(w, "充值");
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{MemberNotices::refunded(QStringLiteral("0012"), QStringLiteral("30"))});
    QCOMPARE(balanceOf(desk.shop, QStringLiteral("0012")), -20.0);
    QCOMPARE(desk.balanceBox(), QStringLiteral("-20"));

    // The stored balance, not a sum on screen: a change made meanwhile shows.
    QVERIFY(desk.shop.db().exec(QStringLiteral("UPDATE hyk SET zfje=zfje+100 WHERE hyid='0012'")));
    // Clears the recorded notices from the refund before the second booking.
    Messages::clear();
    w = desk.open("充值");
    enterAmount(w, QStringLiteral("1"));
    click(w, "充值");
    QCOMPARE(desk.balanceBox(), QStringLiteral("81"));
}

// An empty box and a lone point both fail, each direction with its own failure notice.
void TopUpTest::emptyAmountFails_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<Notice>("notice");
    QTest::newRow("top-up, empty") << "充值"
                                   << "" << MemberNotices::topUpFailed();
    QTest::newRow("refund, empty") << "退钱"
                                   << "" << MemberNotices::refundFailed();
    QTest::newRow("top-up, a point alone") << "充值"
                                           << "." << MemberNotices::topUpFailed();
}

void TopUpTest::emptyAmountFails() {
    QFETCH(QString, button);
    QFETCH(QString, amount);
    QFETCH(Notice, notice);
    Desk desk(10);
    QPointer<TopUpWindow> w = desk.open(button.toUtf8().constData());
    enterAmount(w, amount);
    // Confirms the box really holds the typed text, so the failure comes from that amount and not
    // from the 0 the box opened with.
    QCOMPARE(child<QLineEdit>(w, "编辑框1")->text(), amount);
    click(w, "充值");
    QCOMPARE(Messages::shownNotices(), QList<Notice>{notice});
    QCOMPARE(balanceOf(desk.shop, QStringLiteral("0012")), 10.0);
    QCOMPARE(balanceOf(desk.shop, QStringLiteral("0013")), 7.0);
    QVERIFY(!w || !w->isVisible()); // closed after a failure too
    // The member window still shows the unchanged 10 after the failure.
    QCOMPARE(desk.balanceBox(), QStringLiteral("10"));
}

// The balance changes to 4 behind the windows; the member window keeps 10 while the top-up window
// is open and shows 4 once it is closed, with no booking and no notice.
void TopUpTest::closingWithoutBookingReloads() {
    Desk desk(10);
    TopUpWindow* w = desk.open("充值");
    QVERIFY(desk.shop.db().exec(QStringLiteral("UPDATE hyk SET zfje=4 WHERE hyid='0012'")));
    QCOMPARE(desk.balanceBox(), QStringLiteral("10"));
    w->close();
    QVERIFY(Messages::shownNotices().isEmpty());
    QCOMPARE(desk.balanceBox(), QStringLiteral("4"));
}

// Three routes by which focus reaches the amount box: straight away, by a mouse click, or by a
// second Tab.
void TopUpTest::typedAmountReplacesTheZero_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("typed at once") << "at once";
    QTest::newRow("back by a click into the box") << "click";
    QTest::newRow("back by Tab") << "tab";
}

// The clerk types the amount over the 0 the box holds, however the focus got there.
void TopUpTest::typedAmountReplacesTheZero() {
    QFETCH(QString, how);
    Desk desk(10);
    QPointer<TopUpWindow> w = desk.open("充值");
    // Focus checks need the window to be active first.
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* amount = child<QLineEdit>(w, "编辑框1");
    QCOMPARE(QApplication::focusWidget(), amount);
    if (how != u"at once") {
        // Tab moves from the amount box to the 充值 button, and a second Tab moves back to the box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child(w, "充值"));
        if (how == u"click")
            QTest::mouseClick(amount, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), amount);
    // The box ends as 50, not 050, so the opening 0 is replaced, whichever route brought the focus
    // back.
    QTest::keyClicks(QApplication::focusWidget(), u"50"_qs);
    QCOMPARE(amount->text(), u"50"_qs);
    // Tab to the button and Space presses it, so booking works by keyboard alone: 10 + 50 = 60.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(Messages::shownNotices(), QList<Notice>{MemberNotices::toppedUp(u"0012"_qs, u"50"_qs)});
    QCOMPARE(balanceOf(desk.shop, QStringLiteral("0012")), 60.0);
}

namespace {

// Collects the visible top-level TopUpWindows whose memberNumber is number; hidden ones still
// waiting for deletion are skipped.
QList<TopUpWindow*> openFor(const QString& number) {
    QList<TopUpWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* booking = qobject_cast<TopUpWindow*>(w);
        if (booking && booking->isVisible() && booking->memberNumber() == number)
            found.append(booking);
    }
    return found;
}

} // namespace

// A double-click on 充值, then 退钱 while it is open: still one window, which
// books once.
void TopUpTest::oneWindowPerMember() {
    Desk desk(10);
    QVERIFY(QTest::qWaitForWindowActive(desk.member));
    // A double-click as a mouse makes it: press, release, press, release.
    auto* topUp = child<QPushButton>(desk.member, "充值");
    // Counts the button's clicked signals; the sequence below gives two, yet only one window may
    // open.
    QSignalSpy clicks(topUp, &QPushButton::clicked);
    QTest::mouseClick(topUp, Qt::LeftButton);
    QTest::mouseDClick(topUp, Qt::LeftButton);
    QTest::mouseRelease(topUp, Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(openFor(u"0012"_qs).size(), 1);
    // Pressing 退钱 while 0012 already has a window opens none, and the one window keeps its TopUp
    // direction.
    click(desk.member, "退钱");
    QCOMPARE(openFor(u"0012"_qs).size(), 1);
    QPointer<TopUpWindow> w = openFor(u"0012"_qs).constFirst();
    QCOMPARE(w->direction(), AccountDirection::TopUp);
    enterAmount(w, u"5"_qs);
    click(w, "充值");
    // The 5 is booked once, 10 + 5 = 15, and the window then closes.
    QCOMPARE(balanceOf(desk.shop, u"0012"_qs), 15.0);
    QCOMPARE(openFor(u"0012"_qs).size(), 0);
    QCOMPARE(desk.balanceBox(), u"15"_qs);
    // Another member has a window of his own beside it.
    desk.member->loadMemberNumber(u"0013"_qs);
    click(desk.member, "充值");
    QCOMPARE(openFor(u"0013"_qs).size(), 1);
}

// Expected results for 3 typed into a balance of 10: 10 + 3 = 13 for a top-up, 10 - 3 = 7 for a
// refund.
void TopUpTest::enterBooksTheAmount_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("balance");
    QTest::newRow("top-up") << "充值" << 13.0;
    QTest::newRow("refund") << "退钱" << 7.0;
}

// The amount typed, then Enter: booked as with the button.
void TopUpTest::enterBooksTheAmount() {
    QFETCH(QString, button);
    QFETCH(double, balance);
    Desk desk(10);
    QPointer<TopUpWindow> w = desk.open(button.toUtf8().constData());
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The focused widget is the amount box, as typedAmountReplacesTheZero shows; Return then books
    // as the button does, giving one notice.
    QTest::keyClicks(QApplication::focusWidget(), u"3"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Messages::shownNotices().size(), 1);
    QCOMPARE(balanceOf(desk.shop, u"0012"_qs), balance);
    QTRY_VERIFY(w.isNull());
}

QTEST_MAIN(TopUpTest)
#include "tst_topup.moc"
