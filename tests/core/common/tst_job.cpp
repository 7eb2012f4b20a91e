/*
 * Runs Job and ValueJob through their lifecycle with small work functions. start() runs the work
 * on another thread and refuses a second run while one is active. progressed and finished are
 * delivered on the thread that owns the job. cancel() sets a flag the work reads through
 * JobControl::cancelled(), and wait() blocks until the end and delivers pending signals itself.
 * Semaphores hold the work at fixed points, so each test controls the order of events between the
 * two threads.
 */
#include "core/common/Job.h"

#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

using namespace vz;

// Status must be a registered metatype so QSignalSpy can keep the finished argument in a QVariant
// and value<Status>() can read it back.
Q_DECLARE_METATYPE(vz::Status)

// The job pattern every long task runs on: work on a worker thread, progress and the end
// reported on the job's own thread, cancel through a flag the work polls.
class TestJob : public QObject
{
    Q_OBJECT

private slots:
    void finishedCarriesTheOutcome_data();
    void finishedCarriesTheOutcome();
    void progressArrivesOnTheJobThreadNewestLast();
    void cancelReachesTheWork();
    void destroyedWhileRunningLetsTheWorkEnd();
    void valueOfTheWork();
    void oneRunAtATimeThenAgain();
    void waitDeliversAtOnce();
};

void TestJob::finishedCarriesTheOutcome_data()
{
    QTest::addColumn<int>("kind"); // 0 success, 1 error, 2 the work throws
    QTest::addColumn<int>("number");
    QTest::newRow("success") << 0 << 0;
    QTest::newRow("error") << 1 << -14;
    QTest::newRow("exception stays inside") << 2 << 51;
}

void TestJob::finishedCarriesTheOutcome()
{
    QFETCH(int, kind);
    QFETCH(int, number);
    Job job;
    QThread* workThread = nullptr;
    QThread* endThread = nullptr;
    QList<Status> ends;
    connect(&job, &Job::finished, this, [&](const Status& status) {
        endThread = QThread::currentThread();
        ends.append(status);
    });
    // A thrown exception is expected to come back as a failed Status with number 51, not to escape
    // the worker thread.
    QVERIFY(job.start([&](JobControl&) -> Status {
        workThread = QThread::currentThread();
        if (kind == 1)
            return fail(-14, QStringLiteral("unable to open database file"));
        if (kind == 2)
            throw std::runtime_error("boom");
        return {};
    }));
    QVERIFY(job.isRunning());
    // QTRY_COMPARE spins the event loop, which lets the queued finished signal reach this thread.
    QTRY_COMPARE(ends.size(), 1);
    QVERIFY(!job.isRunning());
    QVERIFY(workThread && workThread != QThread::currentThread());
    QCOMPARE(endThread, QThread::currentThread());
    QCOMPARE(ends.first().has_value(), kind == 0);
    if (kind != 0)
        QCOMPARE(ends.first().error().number, number);
    // Exactly once.
    QTest::qWait(20);
    QCOMPARE(ends.size(), 1);
}

// Reports made faster than the job's thread takes them are merged; the newest always arrives,
// and before the end.
void TestJob::progressArrivesOnTheJobThreadNewestLast()
{
    // 20000 reports from a tight loop outrun delivery, so fewer may arrive. The test asks only
    // that done keeps rising, that the last text is the final step, and that nothing arrives after
    // finished.
    constexpr int kSteps = 20000;
    Job job;
    QStringList texts;
    qint64 lastDone = -1;
    bool afterEnd = false;
    bool ended = false;
    connect(&job, &Job::progressed, this, [&](const QString& text, qint64 done, qint64 total) {
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        QCOMPARE(total, qint64(kSteps));
        QVERIFY(done > lastDone);
        lastDone = done;
        texts.append(text);
        // Set if any progress arrives once finished has already been seen.
        afterEnd = afterEnd || ended;
    });
    connect(&job, &Job::finished, this, [&] { ended = true; });
    job.start([](JobControl& control) -> Status {
        for (int i = 0; i < kSteps; ++i)
            control.progress(QString::number(i) + QStringLiteral(" of ") + QString::number(kSteps), i, kSteps);
        return {};
    });
    QTRY_VERIFY(ended);
    QVERIFY(!afterEnd);
    QVERIFY(!texts.isEmpty() && texts.size() <= kSteps);
    QCOMPARE(texts.last(), QStringLiteral("19999 of 20000"));
}

void TestJob::cancelReachesTheWork()
{
    Job job;
    QSemaphore started;
    std::atomic<int> rounds{0};
    QSignalSpy ends(&job, &Job::finished);
    job.start([&](JobControl& control) -> Status {
        started.release();
        // The work checks the flag every millisecond and leaves the loop only because cancel()
        // sets it.
        while (!control.cancelled()) {
            ++rounds;
            QThread::msleep(1);
        }
        return std::unexpected(jobCancelledError());
    });
    QVERIFY(started.tryAcquire(1, 5000));
    QVERIFY(!job.cancelRequested());
    job.cancel();
    QVERIFY(job.cancelRequested());
    QVERIFY(ends.wait(5000));
    // The spy keeps each emission's arguments as a list of QVariants; the first argument of the
    // first emission is the Status.
    const auto status = ends.first().first().value<Status>();
    QVERIFY(!status);
    // The error from jobCancelledError() is expected to carry number 18.
    QCOMPARE(status.error().number, 18);
}

// A window that goes away mid-job deletes its job: the work is told to stop and ends on its
// own, and nothing it reports afterwards reaches anyone.
void TestJob::destroyedWhileRunningLetsTheWorkEnd()
{
    QSemaphore started;
    QSemaphore goOn;
    QSemaphore done;
    std::atomic<bool> sawCancel{false};
    int heard = 0;
    QPointer<Job> job = new Job;
    connect(job, &Job::progressed, this, [&] { ++heard; });
    connect(job, &Job::finished, this, [&] { ++heard; });
    job->start([&](JobControl& control) -> Status {
        started.release();
        goOn.acquire();
        sawCancel = control.cancelled();
        control.progress(QStringLiteral("after the job is gone"));
        done.release();
        return {};
    });
    QVERIFY(started.tryAcquire(1, 5000));
    // The job is deleted while the work waits on goOn. The cancel and the cut-off of later reports
    // are both in place before the work reads the flag and reports.
    delete job;
    goOn.release();
    QVERIFY(done.tryAcquire(1, 5000));
    // Gives any queued signal time to arrive; heard stays 0 only if nothing was delivered from the
    // deleted job.
    QTest::qWait(50);
    QVERIFY(sawCancel);
    QCOMPARE(heard, 0);
}

void TestJob::valueOfTheWork()
{
    ValueJob<QStringList> job;
    QStringList seen;
    connect(&job, &Job::finished, this, [&](const Status& status) {
        // value() is read inside the finished handler, where this run's result is already set.
        if (status && job.value())
            seen = *job.value();
    });
    job.start([](JobControl&) -> Result<QStringList> { return QStringList{QStringLiteral("89501")}; });
    QTRY_COMPARE(seen, QStringList{QStringLiteral("89501")});

    // A failed run leaves no value behind.
    QSignalSpy ends(&job, &Job::finished);
    job.start([](JobControl&) -> Result<QStringList> { return fail(3709, QStringLiteral("closed")); });
    QVERIFY(ends.wait(5000));
    QVERIFY(!job.value());
}

void TestJob::oneRunAtATimeThenAgain()
{
    Job job;
    QSemaphore goOn;
    QSignalSpy ends(&job, &Job::finished);
    QVERIFY(job.start([&](JobControl&) -> Status {
        goOn.acquire();
        return {};
    }));
    // The first run is still held on goOn, so this second start is refused.
    QVERIFY(!job.start([](JobControl&) -> Status { return {}; }));
    goOn.release();
    QVERIFY(ends.wait(5000));

    // A cancel of the first run does not carry over.
    QVERIFY(job.start([](JobControl& control) -> Status {
        if (control.cancelled())
            return std::unexpected(jobCancelledError());
        return {};
    }));
    QVERIFY(ends.wait(5000));
    // One spy catches both runs, and the second run's Status is a success.
    QCOMPARE(ends.size(), 2);
    QVERIFY(ends.last().first().value<Status>().has_value());
}

void TestJob::waitDeliversAtOnce()
{
    Job job;
    QSemaphore goOn;
    QStringList heard;
    connect(&job, &Job::progressed, this, [&](const QString& text) { heard << text; });
    connect(&job, &Job::finished, this, [&] { heard << QStringLiteral("end"); });
    job.start([&](JobControl& control) -> Status {
        goOn.acquire();
        control.progress(QStringLiteral("last"));
        return {};
    });
    // wait(30) times out while the work is held: it returns false and the job keeps running.
    QVERIFY(!job.wait(30));
    QVERIFY(job.isRunning());
    goOn.release();
    // wait() with no timeout blocks until the end and then delivers the pending progress and
    // finished signals in order.
    QVERIFY(job.wait());
    // Delivered without the event loop, and not again when it runs.
    QCOMPARE(heard, (QStringList{QStringLiteral("last"), QStringLiteral("end")}));
    QTest::qWait(20);
    QCOMPARE(heard.size(), 2);
}

QTEST_GUILESS_MAIN(TestJob)
#include "tst_job.moc"
