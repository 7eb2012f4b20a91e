#include "core/common/Job.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>
#include <QWaitCondition>

#include <exception>

namespace vz {

/// One start of a job: what the worker and the job's thread share. The worker keeps it alive
/// until the work has returned, so a job may go away first.
struct Job::Run : std::enable_shared_from_this<Job::Run>
{
    Run()
        : control([this](const QString& t, qint64 d, qint64 n) { report(t, d, n); })
    {
    }

    void report(const QString& newText, qint64 newDone, qint64 newTotal)
    {
        QMutexLocker lock(&mutex);
        text = newText;
        done = newDone;
        total = newTotal;
        hasProgress = true;
        // One delivery on its way is enough: it takes whatever is newest when it arrives.
        if (!owner || progressPosted)
            return;
        progressPosted = true;
        Job* job = owner;
        QMetaObject::invokeMethod(
            job, [job, run = shared_from_this()] { job->deliverProgress(run); }, Qt::QueuedConnection);
    }

    void end(Status outcome)
    {
        QMutexLocker lock(&mutex);
        status = std::move(outcome);
        workEnded = true;
        ended.wakeAll();
        if (Job* job = owner)
            QMetaObject::invokeMethod(
                job, [job, run = shared_from_this()] { job->deliverEnd(run); }, Qt::QueuedConnection);
    }

    JobControl control;
    QMutex mutex;
    QWaitCondition ended;
    // Guarded by mutex: owner is null once the job is gone, and a queued call posted to the job
    // before that is dropped with it.
    Job* owner = nullptr;
    QString text;
    qint64 done = -1;
    qint64 total = -1;
    bool hasProgress = false;
    bool progressPosted = false;
    bool workEnded = false;
    Status status;
    // Only on the job's thread.
    bool delivered = false;
};

Job::Job(QObject* parent) : QObject(parent) {}

Job::~Job()
{
    if (!m_run)
        return;
    m_run->control.cancel();
    QMutexLocker lock(&m_run->mutex);
    m_run->owner = nullptr;
}

bool Job::start(Work work)
{
    if (m_running || !work)
        return false;
    if (m_run) {
        QMutexLocker lock(&m_run->mutex);
        m_run->owner = nullptr;
    }
    auto run = std::make_shared<Run>();
    run->owner = this;
    m_run = run;
    m_running = true;

    // A reserved thread starts at once whatever else the pool is doing: a job that waits on the
    // network never holds up another.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->reserveThread();
    pool->startOnReservedThread([run, work = std::move(work)]() mutable {
        Status status;
        // An exception must not end the program from a worker thread: it becomes the job's error,
        // and goes to the log with what it said.
        try {
            status = work(run->control);
        } catch (const std::exception& e) {
            qWarning("vellzip: a job ended with an exception: %s", e.what());
            status = fail(51, QStringLiteral("Internal error: ") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            qWarning("vellzip: a job ended with an unknown exception");
            status = fail(51, QStringLiteral("Internal error"));
        }
        // What the work captured (its connection, its file) is released here, before anyone
        // hears that it has ended.
        work = nullptr;
        run->end(std::move(status));
    });
    return true;
}

void Job::cancel()
{
    if (m_run && m_running)
        m_run->control.cancel();
}

bool Job::cancelRequested() const
{
    return m_run && m_run->control.cancelled();
}

bool Job::wait(int timeoutMs)
{
    if (!m_running)
        return true;
    const std::shared_ptr<Run> run = m_run;
    {
        QMutexLocker lock(&run->mutex);
        const QDeadlineTimer deadline =
            timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
        while (!run->workEnded) {
            if (!run->ended.wait(&run->mutex, deadline) && !run->workEnded)
                return false;
        }
    }
    deliverEnd(run);
    return true;
}

void Job::deliverProgress(const std::shared_ptr<Run>& run)
{
    if (run != m_run)
        return;
    QString text;
    qint64 done = -1;
    qint64 total = -1;
    {
        QMutexLocker lock(&run->mutex);
        run->progressPosted = false;
        if (!run->hasProgress)
            return;
        run->hasProgress = false;
        text = run->text;
        done = run->done;
        total = run->total;
    }
    emit progressed(text, done, total);
}

void Job::deliverEnd(const std::shared_ptr<Run>& run)
{
    if (run != m_run || run->delivered)
        return;
    Status status;
    {
        QMutexLocker lock(&run->mutex);
        if (!run->workEnded)
            return;
        status = run->status;
    }
    run->delivered = true;
    // The last progress comes before the end, as the work reported it.
    const QPointer<Job> self(this);
    deliverProgress(run);
    if (!self)
        return;
    m_running = false;
    emit finished(status);
}

} // namespace vz
