#include "common/WorkerJob.h"

#include <QTest>
#include <QThread>

#include <atomic>

// The runner without windows: the work runs on its own thread, reports its
// progress, hears a cancel, and is lent the starting thread's connection only
// while it runs.
class WorkerJobTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnAnotherThreadAndEnds();
    void progressAndCancel();
    void theConnectionIsLentOnlyWhileTheWorkRuns();
};

void WorkerJobTest::runsOnAnotherThreadAndEnds() {
    const QThread* ran = nullptr;
    WorkerJob job([&ran](const WorkerJob::Report&) { ran = QThread::currentThread(); });
    job.start();
    job.waitToEnd();
    QVERIFY(job.ended());
    QVERIFY(ran != nullptr);
    QVERIFY(ran != QThread::currentThread());
}

void WorkerJobTest::progressAndCancel() {
    std::atomic<bool> heard{false};
    std::atomic<bool> reported{false};
    WorkerJob job([&](const WorkerJob::Report& report) {
        report(3, 10);
        reported = true;
        while (report(5, 10))
            QThread::yieldCurrentThread();
        heard = true;
    });
    job.start();
    QTRY_VERIFY(reported.load());
    QVERIFY(!job.ended());
    QVERIFY(job.cancel());
    QVERIFY(!job.cancel()); // asked once
    job.waitToEnd();
    QVERIFY(heard.load());
    QVERIFY(job.cancelRequested());
    QCOMPARE(job.done(), qint64(5));
    QCOMPARE(job.total(), qint64(10));
}

void WorkerJobTest::theConnectionIsLentOnlyWhileTheWorkRuns() {
    const QThread* owner = QThread::currentThread();
    QVERIFY(ThreadLending::mayUse(owner));

    // A thread nobody lent anything to may not use it.
    std::atomic<bool> strangerMay{true};
    std::unique_ptr<QThread> stranger(QThread::create([&] { strangerMay = ThreadLending::mayUse(owner); }));
    stranger->start();
    stranger->wait();
    QVERIFY(!strangerMay.load());

    // The job's worker may, and the owner may not meanwhile.
    std::atomic<bool> workerMay{false};
    std::atomic<bool> workerRunning{false};
    std::atomic<bool> release{false};
    WorkerJob job([&](const WorkerJob::Report&) {
        workerMay = ThreadLending::mayUse(owner);
        workerRunning = true;
        while (!release)
            QThread::yieldCurrentThread();
    });
    job.start();
    QTRY_VERIFY(workerRunning.load());
    QVERIFY(workerMay.load());
    QVERIFY(!ThreadLending::mayUse(owner));
    release = true;
    job.waitToEnd();
    // Given back once the work ended.
    QVERIFY(ThreadLending::mayUse(owner));
}

QTEST_GUILESS_MAIN(WorkerJobTest)
#include "tst_workerjob.moc"
