/*
 * Checks that long database jobs (backup from the menu and at exit, restore, ledger clearing, list
 * export) run on a worker thread behind a modal progress window while the main window keeps
 * painting, and that a second job is refused while one runs. Each flow test builds a shop through
 * ShellHarness and swaps in a packer, an unpack progress callback or a job body that blocks in a
 * Hold. It also arms whileHeld, which waits for the named progress window and a fresh repaint of
 * the main window, runs its checks, then lets the worker go. Once the flow returns, the test
 * checks the notices shown, the files written and that jobs() is no longer busy. Two tests drive
 * BackgroundJob directly, for the quiet time and for cancelling.
 */
#include "ShellHarness.h"
#include "ShopBuilder.h"
#include "WindowTest.h"

#include "app/ui/BackupFlows.h"
#include "app/ui/WindowWiring.h"
#include "common/ui/BackgroundJob.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/ReportNotices.h"
#include "reports/ui/LedgerClearingFlow.h"
#include "reports/ui/MainListController.h"
#include "reports/ui/SidePanel.h"
#include "store/BackupArchive.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <functional>

namespace {

// The notices the flows should end with. Tests compare whole Notice values, so the kind, title and
// text must all match.
const Notice kBackupDone = info(QStringLiteral("提示信息："), QStringLiteral("数据备份成功，恭喜！恭喜！"));
const Notice kBackupFailed =
    warning(QStringLiteral("提示信息："),
            QStringLiteral("数据备份失败！请检查备份位置是否可以写入、磁盘空间是否足够，再备份一次。"));
const Notice kRestoreDone = warning(QStringLiteral("提示信息："), QStringLiteral("数据恢复成功，恭喜！恭喜！"));

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // The counter has no parent and never removes itself as a filter, so whileHeld deletes it once
    // it is done.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every paint reach the widget; the filter only counts.
        return false;
    }
};

// Work held up on a worker thread until the test lets it go (or a minute has
// passed, so that a window that never shows fails the test instead of hanging it).
struct Hold {
    // Starts with no permits, so wait() blocks until the window thread calls release().
    QSemaphore release;
    // Set on the worker thread and read by the probe timer on the window thread, hence atomic.
    std::atomic<bool> waiting{false};
    void wait() {
        waiting = true;
        // The timeout result is ignored: after a minute the work simply goes on, and the test then
        // fails on its looked flag.
        release.tryAcquire(1, 60000);
    }
};

// Runs on the window's thread while a job is held: once the progress window
// named name is up and the main window has painted itself again, look runs,
// then the work is let go.
void whileHeld(MainWindow* main, Hold& hold, const QString& name, std::function<void(QProgressDialog*)> look) {
    // Heap objects, because they must outlive this call; the timer's handler frees both once look
    // has run.
    auto* counter = new PaintCounter(main);
    auto* probe = new QTimer;
    probe->setInterval(20);
    // The handler is a by-value copy that runs on every tick, so the state it keeps between ticks
    // lives behind a shared pointer.
    auto asked = std::make_shared<bool>(false);
    QObject::connect(probe, &QTimer::timeout, [=, &hold] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // Waits until the worker really sits in Hold::wait and the active modal widget is the
        // expected progress window. Other modal windows, such as a busy notice, are passed over.
        if (!hold.waiting || !dialog || dialog->objectName() != name || !dialog->isVisible())
            return;
        // On the first matching tick, the count is reset and a repaint is asked for. Later ticks
        // wait until a paint arrives, which shows the window thread still serves the main window
        // while the job runs.
        if (!*asked) {
            *asked = true;
            counter->paints = 0;
            main->update();
            return;
        }
        if (counter->paints == 0)
            return;
        // Stopped before look, so a tick delivered while look processes events cannot run these
        // checks a second time.
        probe->stop();
        look(dialog);
        // Released only after look, so everything look checks happens while the job is still
        // running.
        hold.release.release();
        // deleteLater, because this code runs inside the timer's own timeout signal.
        probe->deleteLater();
        delete counter;
    });
    probe->start();
}

QList<QStringList> readCsv(const QString& path) {
    QFile f(path);
    // An unreadable file or a missing UTF-8 byte order mark gives no rows, so the row-count checks
    // catch a wrong encoding.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    // The bytes after the three-byte mark are split on CRLF with empty pieces dropped, so
    // "a,b\r\nc,d\r\n" gives the two rows [a,b] and [c,d].
    QList<QStringList> rows;
    // The fields of this shop hold no commas or quotes.
    for (const QString& line : QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows.append(line.split(QLatin1Char(',')));
    return rows;
}

} // namespace

// Slots that have a _data twin run once per row of its table.
class BackgroundJobsTest : public WindowTest {
    Q_OBJECT

private slots:
    void backupAtExitShowsProgressWhileTheWindowRepaints();
    void backupShowsProgressThenItsResult_data();
    void backupShowsProgressThenItsResult();
    void restoreShowsHowFarItIs();
    void ledgerClearingShowsProgressAndHoldsTheLists();
    void shortJobPutsUpNoWindow();
    void cancellableJobStops_data();
    void cancellableJobStops();
    void exportFromTheDataMenuWritesTheFilteredList();
};

void BackgroundJobsTest::backupAtExitShowsProgressWhileTheWindowRepaints() {
    ShellHarness h;
    h.makeBackupFolder();
    QVERIFY_OUTCOME(ShopBuilder::add(h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"),
                                                                      .type = QStringLiteral("初级会员"),
                                                                      .name = QStringLiteral("会员A001")}));
    auto main = h.makeMain();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    Hold hold;
    // The packer blocks until whileHeld lets it go, then packs for real, so the at-exit archive
    // must exist afterwards.
    main->backupFlows().service().setPacker([&hold](const QString& database, const QString& archive) {
        hold.wait();
        return BackupArchive::pack(database, archive);
    });
    bool looked = false;
    // The at-exit backup's window is told apart from the menu backup's by its object name alone.
    whileHeld(main.get(), hold, QStringLiteral("自动备份进度"), [&](QProgressDialog* dialog) {
        looked = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("自动备份"));
        QCOMPARE(dialog->labelText(), QStringLiteral("正在自动备份数据，请稍候……"));
        QCOMPARE(dialog->parentWidget(), main.get());
        QVERIFY(dialog->isModal());
        // Packing cannot be stopped halfway: no 取消, and Escape leaves the window up.
        QVERIFY(!dialog->findChild<QPushButton*>());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // A second database job is refused; closing again changes nothing.
        main->compact();
        main->close();
        QVERIFY(main->isVisible());
        QVERIFY(h.quits.isEmpty());
    });
    // This close starts the backup at exit. It returns only after the held work has ended, which
    // the checks below rely on.
    main->close();
    QVERIFY(looked);
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BackgroundJob::busyNotice()});
    // Exactly one quit request, with code 0, made after the backup finished.
    QCOMPARE(h.quits, QList<int>{0});
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(QFile::exists(h.backupPath(QStringLiteral("自动备份.bf"))));
    QVERIFY(!h.shop.ctx().jobs().isBusy());
}

void BackgroundJobsTest::backupShowsProgressThenItsResult_data() {
    QTest::addColumn<bool>("packs");
    QTest::newRow("written") << true;
    // In this row the packer fails without writing anything, so there is no archive and the
    // failure notice is shown.
    QTest::newRow("disk full") << false;
}

// 数据备份 from the menu: the packing is held on its worker thread until the
// progress window is up and the main window has painted; the result comes after.
void BackgroundJobsTest::backupShowsProgressThenItsResult() {
    QFETCH(bool, packs);
    ShellHarness h;
    h.makeBackupFolder();
    QVERIFY_OUTCOME(ShopBuilder::add(h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"),
                                                                      .type = QStringLiteral("初级会员"),
                                                                      .name = QStringLiteral("会员A001")}));
    auto main = h.makeMain();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    Hold hold;
    // packs is captured by value because the packer runs on the worker thread.
    main->backupFlows().service().setPacker([&hold, packs](const QString& database, const QString& archive) {
        hold.wait();
        return packs ? BackupArchive::pack(database, archive) : Outcome<>::failure(QStringLiteral("no space left"));
    });
    bool looked = false;
    whileHeld(main.get(), hold, QStringLiteral("备份进度"), [&](QProgressDialog* dialog) {
        looked = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("数据备份"));
        QCOMPARE(dialog->parentWidget(), main.get());
        QVERIFY(dialog->isModal());
        QVERIFY(!dialog->findChild<QPushButton*>());
        QVERIFY(Messages::shown().isEmpty()); // the result waits for the work
    });
    const QString archive = h.backupPath(QStringLiteral("a.bf"));
    // Queues the name the backup's save dialog will return, so no real dialog waits for input.
    FileDialogs::queueNames({archive});
    // trigger returns only after the whole flow, held job included, has finished.
    main->action(MainCommand::Backup)->trigger();
    QVERIFY(looked);
    QCOMPARE(Messages::shownNotices(), QList<Notice>{packs ? kBackupDone : kBackupFailed});
    QCOMPARE(QFile::exists(archive), packs);
    // The database stays open whether the packing succeeded or failed.
    QVERIFY(h.shop.db().isOpen());
    QVERIFY(!h.shop.ctx().jobs().isBusy());
}

void BackgroundJobsTest::restoreShowsHowFarItIs() {
    ShellHarness h;
    h.makeBackupFolder();
    QVERIFY_OUTCOME(ShopBuilder::add(h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A001"),
                                                                      .type = QStringLiteral("初级会员"),
                                                                      .name = QStringLiteral("会员A001")}));
    auto main = h.makeMain();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // A first backup, not held, taken while A001 is the only member.
    const QString archive = h.backupPath(QStringLiteral("周一.bf"));
    FileDialogs::queueNames({archive});
    main->action(MainCommand::Backup)->trigger();
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kBackupDone});
    // A002 is added after that backup, so a restore that worked leaves one member, as the last
    // check shows.
    QVERIFY_OUTCOME(ShopBuilder::add(h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("A002"),
                                                                      .type = QStringLiteral("初级会员"),
                                                                      .name = QStringLiteral("会员A002")}));

    // Cleared so that only the restore's notice is compared.
    Messages::clear();
    Hold hold;
    BackupArchive::UnpackOptions options;
    // Runs on the worker. Only the first report blocks, because waiting then stays true and later
    // reports pass straight through.
    options.progress = [&hold](qint64, qint64) {
        if (!hold.waiting)
            hold.wait();
    };
    main->backupFlows().setUnpackOptions(options);
    bool looked = false;
    whileHeld(main.get(), hold, QStringLiteral("还原进度"), [&](QProgressDialog* dialog) {
        looked = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("还原数据"));
        auto* bar = dialog->findChild<QProgressBar*>();
        QVERIFY(bar);
        // QTRY keeps processing events up to its timeout, giving the total reported from the
        // worker time to reach the bar.
        QTRY_VERIFY(bar->maximum() > 0);
        QVERIFY(!dialog->findChild<QPushButton*>());
        // The automatic backup of a close waits for the restore.
        main->close();
        QVERIFY(main->isVisible());
    });
    FileDialogs::queueNames({archive});
    main->action(MainCommand::Restore)->trigger();
    QVERIFY(looked);
    QCOMPARE(Messages::shownNotices(), QList<Notice>{kRestoreDone});
    QVERIFY(h.quits.isEmpty());
    QCOMPARE(h.shop.count(QStringLiteral("hyk")), 1);
}

void BackgroundJobsTest::ledgerClearingShowsProgressAndHoldsTheLists() {
    ShellHarness h;
    h.shop.ctx().setOperatorName(QStringLiteral("书店老板"));
    // Four rentals. The two marked 已清 (12.5 and 7.5) are the ones cleared, which leaves 2 rows in
    // zjk and makes the profit 12.5 + 7.5 = 20.
    QVERIFY(h.shop.db().exec(QStringLiteral("INSERT INTO zjk (hyid, tsid, bsyj, hf, hjzj, qf) VALUES "
                                            "('A1','B1',0,'已还',12.5,'已清'), ('A1','B2',0,'已还',7.5,'已清'), "
                                            "('A2','B3',0,'已还',3,'未清'), ('A2','B4',5,'未还',NULL,'未清')")));
    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // The member list brings up the side panel whose counter is watched below.
    main->runCommand(MainCommand::ListMembers);
    QLabel* counter = main->sidePanel()->counterNumber(1);
    Hold hold;
    bool looked = false;
    whileHeld(main.get(), hold, QStringLiteral("清算进度"), [&](QProgressDialog* dialog) {
        looked = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("帐簿清算"));
        // Two settled rentals to move, none moved yet.
        auto* bar = dialog->findChild<QProgressBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 2);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!dialog->findChild<QPushButton*>());
        // What reads the database waits for the job: the panel is read afterwards.
        counter->setText(QStringLiteral("x"));
        main->lists()->refreshPanel();
        QCOMPARE(counter->text(), QStringLiteral("x"));
        // And no second job starts.
        FileDialogs::queueNames({h.backupPath(QStringLiteral("a.bf"))});
        main->runCommand(MainCommand::Backup);
        QVERIFY(h.shop.db().isOpen());
    });
    // Answers yes to the confirmation that comes before the clearing.
    Messages::queueAnswers({true});
    // Blocks on the report with done 0, before any row has moved, which is why the bar still reads
    // 0.
    QVERIFY(LedgerClearingFlow::run(h.shop.ctx(), main.get(), [&hold](qint64 done, qint64) {
        if (done == 0)
            hold.wait();
    }));
    QVERIFY(looked);
    const QList<Messages::Shown> shown = Messages::shown();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].notice, ReportNotices::confirmClearing());
    QCOMPARE(shown[1].notice, BackgroundJob::busyNotice());
    QCOMPARE(shown[2].notice, warning(QStringLiteral("提示信息："), QStringLiteral("恭喜！恭喜！这次您又赚了 20元钱")));
    QCOMPARE(h.shop.count(QStringLiteral("zjk")), 2);
    // After the job the panel is read again, and it now shows 0.
    QCOMPARE(counter->text(), QStringLiteral("0"));
    QVERIFY(!QFile::exists(h.backupPath(QStringLiteral("a.bf"))));
}

void BackgroundJobsTest::shortJobPutsUpNoWindow() {
    ShellHarness h;
    auto main = h.makeMain();
    int shownDialogs = 0;
    // Counts, every 5 ms, any tick where a progress window is the active modal widget.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
            ++shownDialogs;
    });
    probe.start(5);
    BackgroundJob job(h.shop.ctx().jobs(), main.get(), {QStringLiteral("t"), QStringLiteral("l"), QStringLiteral("n")});
    // However long a busy machine takes to start the worker, the job ends within its quiet time.
    job.setQuietTime(std::chrono::hours(1));
    // The constructor claims the shop's single job slot, so jobs() reports busy before run.
    QVERIFY(job.claimed());
    QVERIFY(h.shop.ctx().jobs().isBusy());
    // report returns true while the job is not cancelled, so the body returns 42, and run hands
    // the body's result back.
    QCOMPARE(job.run([](const BackgroundJob::Report& report) { return report(1, 2) ? 42 : 0; }), 42);
    QCOMPARE(shownDialogs, 0);
    // While it is held, a second one is refused with the notice.
    BackgroundJob second(h.shop.ctx().jobs(), main.get(), {});
    QVERIFY(!second.claimed());
    QCOMPARE(Messages::shownNotices(), QList<Notice>{BackgroundJob::busyNotice()});
}

void BackgroundJobsTest::cancellableJobStops_data() {
    QTest::addColumn<bool>("byButton"); // else Escape
    QTest::newRow("取消 clicked") << true;
    QTest::newRow("Escape") << false;
}

void BackgroundJobsTest::cancellableJobStops() {
    QFETCH(bool, byButton);
    ShellHarness h;
    auto main = h.makeMain();
    main->show();
    BackgroundJob job(h.shop.ctx().jobs(), main.get(),
                      {QStringLiteral("导出列表"), QStringLiteral("正在导出列表..."), QStringLiteral("导出进度")});
    job.setCancellable(true);
    QString labelAfter;
    QTimer probe;
    // Acts once, on the first tick where the progress window is visible.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        probe.stop();
        auto* button = dialog->findChild<QPushButton*>();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("取消"));
        // The window must be active for the Escape sent to the focus widget to reach it.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        if (byButton)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The window stays until the work has really stopped.
        labelAfter = dialog->labelText();
        QVERIFY(dialog->isVisible());
        QVERIFY(!button->isEnabled());
    });
    probe.start(20);
    // Works until it is cancelled; only a window that never comes ends it after a minute.
    const int steps = job.run([](const BackgroundJob::Report& report) {
        const QDeadlineTimer giveUp(60000);
        for (int step = 0; !giveUp.hasExpired(); ++step) {
            if (!report(step, 4000))
                return step;
            QThread::msleep(5);
        }
        return -1;
    });
    // At least one step ran before the cancel took effect.
    QVERIFY(steps > 0);
    QVERIFY(job.wasCancelled());
    QCOMPARE(labelAfter, QStringLiteral("正在取消……"));
    // A cancelled job shows no message.
    QVERIFY(Messages::shown().isEmpty());
}

void BackgroundJobsTest::exportFromTheDataMenuWritesTheFilteredList() {
    ShellHarness h;
    // i % 3 == 0 makes H0, H3, H6 and H9 VIP, so the VIP list has 4 members.
    for (int i = 0; i < 12; ++i)
        QVERIFY_OUTCOME(ShopBuilder::add(
            h.shop.db(), ShopBuilder::Member{.number = QStringLiteral("H%1").arg(i),
                                             .type = i % 3 == 0 ? MemberTypes::Vip : MemberTypes::Junior,
                                             .name = QStringLiteral("会员H%1").arg(i)}));
    auto main = h.makeMain();
    wireWindows(*main);
    main->show();
    QAction* entry = main->findChild<QAction*>(QStringLiteral("actionExportList"));
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("导出列表(&E)..."));
    // The entry stays disabled until a list is shown.
    QVERIFY(!entry->isEnabled()); // no list yet
    main->runCommand(MainCommand::ListMembers);
    QVERIFY(entry->isEnabled());
    main->lists()->showCounter(5); // VIP会员
    const QString path = h.shop.path(QStringLiteral("vip.csv"));
    FileDialogs::queueNames({path});
    entry->trigger();
    // The save dialog opens in the shop's folder.
    QCOMPARE(FileDialogs::startFolders(), QList<QString>{h.shop.ctx().folder()});
    QCOMPARE(Messages::shownNotices(),
             QList<Notice>{info(QStringLiteral("提示信息"), QStringLiteral("共导出 4 条记录。"))});
    const QList<QStringList> rows = readCsv(path);
    QTreeWidget* list = main->mainList();
    QCOMPARE(rows.size(), 1 + list->topLevelItemCount());
    // One header row plus the 4 VIP members.
    QCOMPARE(rows.size(), 5);
    QStringList header;
    for (int c = 0; c < list->columnCount(); ++c)
        header << list->headerItem()->text(c);
    QCOMPARE(rows[0], header);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList shown;
        for (int c = 0; c < list->columnCount(); ++c)
            shown << list->topLevelItem(r)->text(c).trimmed(); // the list pads numbers
        QCOMPARE(rows[r + 1], shown);
        // Every exported row belongs to a VIP member, so the filter carried into the file.
        QVERIFY(shown.contains(QStringLiteral("VIP会员")));
    }
}

QTEST_MAIN(BackgroundJobsTest)
#include "tst_background_jobs.moc"
