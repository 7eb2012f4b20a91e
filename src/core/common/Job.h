#pragma once

#include "core/common/Error.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vz {

/// What a piece of long work sees of the job that runs it: whether it should stop, and where its
/// progress goes. The work polls cancelled() at points where stopping leaves a state its caller
/// documents (after a line, between tables) and reports progress as often as it likes.
///
/// cancel() and cancelled() may be called from any thread; progress() from the thread running
/// the work. A control made without a sink drops progress: the form for running work directly.
class JobControl
{
public:
    /// text for the "Results" panel; done and total count steps, -1 when unknown.
    using ProgressSink = std::function<void(const QString& text, qint64 done, qint64 total)>;

    JobControl() = default;
    explicit JobControl(ProgressSink sink) : m_sink(std::move(sink)) {}

    bool cancelled() const { return m_cancel.load(std::memory_order_acquire); }
    void cancel() { m_cancel.store(true, std::memory_order_release); }
    /// Forgets a cancel request, for a control that runs work again.
    void reset() { m_cancel.store(false, std::memory_order_release); }

    void progress(const QString& text, qint64 done = -1, qint64 total = -1) const
    {
        if (m_sink)
            m_sink(text, done, total);
    }

private:
    std::atomic<bool> m_cancel{false};
    ProgressSink m_sink;
};

/// The error of work that stopped at a cancel request and has nothing to show for it.
inline Error jobCancelledError()
{
    return Error{18, QStringLiteral("User interrupt occurred")};
}

/// Runs one piece of long work off the GUI thread and reports on the thread the job lives on
/// (which needs an event loop).
///
/// Contract:
/// - start() runs the work once on a worker thread (one is always free: a job never queues
///   behind another). The work must not touch widgets or any object of another thread; it gets
///   what it needs by value and opens its own database connection, because a connection is
///   single-thread. Work that waits on sockets runs an event loop of its own on the worker.
/// - progressed() carries the work's latest progress. Reports made faster than the job's thread
///   takes them are merged: the thread sees the newest, never a flood.
/// - finished() follows every start exactly once, after the work has returned and released
///   everything it captured (its connection is closed and its file is shut by then).
/// - cancel() asks the work to stop at its next check; finished() still follows.
/// - Destroying a running job cancels the work and lets it end on its own; its outcome is
///   dropped and nothing reaches the deleted job. The application waits for such work when it
///   ends (the worker belongs to Qt's global thread pool), so the process never exits under a
///   half-written file.
/// - wait() blocks until the work has returned and then emits what is pending at once.
class Job : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<Status(JobControl&)>;

    explicit Job(QObject* parent = nullptr);
    ~Job() override;

    /// Starts work; false (and nothing started) while an earlier start has not finished.
    bool start(Work work);
    void cancel();
    /// Started and not yet finished.
    bool isRunning() const { return m_running; }
    /// Whether a cancel was asked of the current (or last) run.
    bool cancelRequested() const;
    /// Waits up to timeoutMs (negative: without limit) for the work to return, then delivers
    /// its last progress and finished() before answering true.
    bool wait(int timeoutMs = -1);

signals:
    void progressed(const QString& text, qint64 done, qint64 total);
    void finished(const vz::Status& status);

private:
    struct Run;
    void deliverProgress(const std::shared_ptr<Run>& run);
    void deliverEnd(const std::shared_ptr<Run>& run);

    std::shared_ptr<Run> m_run;
    bool m_running = false;
};

/// A job whose work yields a value: finished() reports success or the error, and value()
/// holds the result of a successful run until the next start.
template <typename T>
class ValueJob : public Job
{
public:
    using ValueWork = std::function<Result<T>(JobControl&)>;
    using Job::Job;

    bool start(ValueWork work)
    {
        if (isRunning())
            return false;
        auto slot = std::make_shared<std::optional<T>>();
        m_slot = slot;
        // The worker writes the slot before it reports the end, and finished() is emitted
        // after that report, so reading value() from a finished() handler is safe.
        return Job::start([slot, work = std::move(work)](JobControl& control) -> Status {
            Result<T> result = work(control);
            if (!result)
                return std::unexpected(result.error());
            *slot = std::move(*result);
            return {};
        });
    }

    /// The value of the last run, to be read from a finished() handler or after wait(); empty
    /// after a failure.
    std::optional<T>& value() { return *m_slot; }

private:
    std::shared_ptr<std::optional<T>> m_slot = std::make_shared<std::optional<T>>();
};

} // namespace vz
