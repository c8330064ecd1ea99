// What a failed operation leaves in the program folder's log: the window, the
// engine's reason and what the clerk was told.
#include "OutcomeChecks.h"
#include "ShellHarness.h"
#include "WindowDriving.h"
#include "WindowTest.h"

#include "app/ShellMessages.h"
#include "books/ui/BookTypesWindow.h"
#include "common/Log.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "members/ui/MemberWindow.h"
#include "members/ui/TopUpWindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using WindowDriving::child;
using WindowDriving::click;
using WindowDriving::replaceText;
using WindowDriving::typeText;

namespace {

// A missing log file gives no lines; the split drops the empty piece after the last newline.
QStringList logLines(const QString& folder) {
    QFile f(Log::pathIn(folder));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The log of a shop folder, open for one test function.
struct OpenLog {
    // Timestamps come from the shop's clock, so each line starts with a fixed time. The destructor
    // closes the log even when a failed check returns early.
    explicit OpenLog(TestShop& shop) {
        Log::open(Log::pathIn(shop.folder()), [&shop] { return shop.clock().now(); });
    }
    ~OpenLog() { Log::close(); }
    // Copies would close the log twice.
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;
};

// The next write to table fails with the engine's message "why".
void failNextWrite(TestShop& shop, const QString& table, const QString& event, const QString& why) {
    // why is spliced into the SQL text, so it must hold no single quote. The trigger is never
    // dropped, so every later write of that event to the table fails too.
    const Outcome<> s =
        shop.db().exec(QStringLiteral("CREATE TRIGGER fail_here BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                      "'%3'); END")
                           .arg(event, table, why));
    if (!s)
        qFatal("cannot add the trigger: %s", qPrintable(s.diagnostic()));
}

} // namespace

class FailureLogTest : public WindowTest {
    Q_OBJECT

public:
    // The base class gets the name of the operator the windows run as.
    FailureLogTest() : WindowTest(QStringLiteral("书店老板")) {}

private slots:
    void failedOperationLeavesItsReason_data();
    void failedOperationLeavesItsReason();
    void failedBackupLeavesItsReason();
    void successLeavesNoLine();
};

void FailureLogTest::failedOperationLeavesItsReason_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("window");
    // Each row gives the operation to drive, the table and event the trigger blocks, and the
    // window name expected in brackets in the log line.
    QTest::newRow("book type added") << "book type"
                                     << "tslx"
                                     << "INSERT"
                                     << "图书类型管理窗口";
    QTest::newRow("member added") << "member"
                                  << "hyk"
                                  << "INSERT"
                                  << "会员登记窗口";
    // A top-up changes an existing member, so it is the UPDATE on hyk that fails.
    QTest::newRow("top-up booked") << "top-up"
                                   << "hyk"
                                   << "UPDATE"
                                   << "会员充值";
}

void FailureLogTest::failedOperationLeavesItsReason() {
    QFETCH(QString, operation);
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, window);
    const OpenLog log(shop());
    QVERIFY_OUTCOME(
        shop().db().exec(QStringLiteral("INSERT INTO hyk (hyid,hyxm,hylx,zfje) VALUES ('0012','张三','初级会员',10)")));
    const QString why = QStringLiteral("disk says no to ") + table;
    failNextWrite(shop(), table, event, why);
    // Member numbers with their balances, plus the tslx and money_log counts, in one string. The
    // same string before and after shows the failure left nothing behind.
    const auto rows = [this] {
        return shop()
            .scalar(QStringLiteral("SELECT (SELECT group_concat(hyid || '/' || zfje) FROM hyk) || ';' || "
                                   "(SELECT count(*) FROM tslx) || ';' || (SELECT count(*) FROM money_log)"))
            .toString();
    };
    const QString rowsBefore = rows();

    if (operation == QStringLiteral("book type")) {
        QWidget* w = opened(BookTypesWindow::open(shop().ctx(), nullptr));
        replaceText(child<QLineEdit>(w, "编号框"), QStringLiteral("77"));
        replaceText(child<QLineEdit>(w, "类型框"), QStringLiteral("武侠"));
        click(w, "添加按钮");
    } else if (operation == QStringLiteral("member")) {
        QWidget* w = opened(MemberWindow::openForAdd(shop().ctx(), nullptr));
        replaceText(child<QLineEdit>(w, "会员编号框"), QStringLiteral("0099"));
        replaceText(child<QLineEdit>(w, "姓名框"), QStringLiteral("李四"));
        click(w, "添加");
    } else {
        MemberWindow* member = opened(MemberWindow::openForTopUp(shop().ctx(), nullptr, {}));
        member->loadMemberNumber(QStringLiteral("0012"));
        click(member, "充值");
        // Found by object name; the same name is the window named in the top-up row's log line.
        QPointer<TopUpWindow> topUp = member->findChild<TopUpWindow*>(QStringLiteral("会员充值"));
        QVERIFY(topUp);
        replaceText(child<QLineEdit>(topUp, "编辑框1"), QStringLiteral("50"));
        click(topUp, "充值");
    }

    // The clerk was told, as before; the reason and the window are in the log.
    const QList<Notice> shown = Messages::shownNotices();
    QCOMPARE(shown.size(), 1);
    const QStringList lines = logLines(shop().folder());
    QCOMPARE(lines.size(), 1);
    // A line reads: time, the window in brackets, the engine's reason, then "(shown: " and the
    // text the clerk saw.
    QVERIFY2(lines.first().startsWith(QStringLiteral("2026-03-15 10:30:00 [%1] ").arg(window)),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(why), qPrintable(lines.first()));
    QVERIFY2(lines.first().endsWith(QStringLiteral("(shown: %1)").arg(shown.first().text)), qPrintable(lines.first()));
    QCOMPARE(rows(), rowsBefore);
}

// A backup that cannot be written says so in a box, and why in the log.
void FailureLogTest::failedBackupLeavesItsReason() {
    ShellHarness h;
    const OpenLog log(h.shop);
    auto main = h.makeMain();
    const QByteArray before = h.shop.fileBytes(QStringLiteral("kbt.db"));
    // The database itself chosen as the archive.
    FileDialogs::queueNames({h.shop.ctx().databasePath()});
    main->action(MainCommand::Backup)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{ShellMessages::backupFailed()});
    const QStringList lines = logLines(h.shop.folder());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("2026-03-15 10:30:00 [主窗口] ")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QStringLiteral("the archive would replace kbt.db")), qPrintable(lines.first()));
    QVERIFY2(lines.first().endsWith(QStringLiteral("(shown: %1)").arg(ShellMessages::backupFailed().text)),
             qPrintable(lines.first()));
    // The database bytes are untouched by the refused backup.
    QCOMPARE(h.shop.fileBytes(QStringLiteral("kbt.db")), before);
}

void FailureLogTest::successLeavesNoLine() {
    const OpenLog log(shop());
    const qint64 types = shop().count(QStringLiteral("tslx"));
    QWidget* w = opened(BookTypesWindow::open(shop().ctx(), nullptr));
    replaceText(child<QLineEdit>(w, "编号框"), QStringLiteral("77"));
    replaceText(child<QLineEdit>(w, "类型框"), QStringLiteral("武侠"));
    click(w, "添加按钮");
    QCOMPARE(shop().count(QStringLiteral("tslx")), types + 1);
    // Log::open by itself creates no file; the file appears only once a failure writes a line.
    QVERIFY(!QFile::exists(Log::pathIn(shop().folder())));
}

QTEST_MAIN(FailureLogTest)
#include "tst_failure_log.moc"
