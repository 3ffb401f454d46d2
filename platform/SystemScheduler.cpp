/*
 * Implements the scheduler with standard threading primitives and Qt. Run loops and serial queues
 * both rest on RunLoopWork, while the main queue passes its tasks to the Qt event loop. Run loops
 * keep a reference to the scheduler's clock, so the scheduler must outlive them.
 */
#include "platform/SystemScheduler.h"

#include "platform/RunLoopWork.h"
#include "platform/ThreadedQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>

namespace tav::platform {

namespace {

class SystemRunLoop final : public RunLoop {
public:
    explicit SystemRunLoop(const Clock& clock)
        : m_work(clock)
    {
    }

    void async(Task task) override { m_work.add(std::move(task)); }
    void asyncAfter(double seconds, Task task) override { m_work.addAfter(seconds, std::move(task)); }
    // True only on the thread inside this loop's run(), because the pointer is thread-local;
    // before and after run() no thread counts as current.
    bool isCurrent() const override { return s_current == this; }

    void run() override
    {
        s_current = this;
        // The body is empty because each call in the condition runs one task or sleeps once.
        while (m_work.runNextOrWait()) {
        }
        s_current = nullptr;
    }

    void stop() override { m_work.stop(); }

private:
    static thread_local const SystemRunLoop* s_current;

    RunLoopWork m_work;
};

thread_local const SystemRunLoop* SystemRunLoop::s_current = nullptr;

class SystemSemaphore final : public Semaphore {
public:
    void signal() override
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_signalled.notify_one();
    }

    bool wait(double seconds) override
    {
        std::unique_lock lock(m_mutex);
        // Checked before sleeping and after each wakeup, so a signal sent before the wait is not
        // lost and a spurious wakeup does not end it.
        const auto available = [this] { return m_count > 0; };
        if (std::isinf(seconds) && seconds > 0)
            m_signalled.wait(lock, available);
        else if (!m_signalled.wait_for(
                     lock, std::chrono::nanoseconds(nanosecondsFromSeconds(seconds)), available))
            return false;
        // Still under the lock, so one signal lets exactly one waiter through.
        --m_count;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    quint64 m_count = 0;
};

// The Qt event loop of the application object's thread.
class QtMainQueue final : public Queue {
public:
    void async(Task task) override
    {
        // Without an application object the task is dropped. The queued connection defers the task
        // even when the caller is already on the main thread.
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }

    void asyncAfter(double seconds, Task task) override
    {
        // Rounded up so the timer is not set shorter than asked: 1,500,000 ns becomes 2 ms, not 1.
        const double ms = std::ceil(double(nanosecondsFromSeconds(seconds)) / 1e6);
        // Converting a double beyond the int range is undefined, so the interval is capped at
        // 2,147,483,647 ms, about 24.8 days.
        const int interval
            = ms > double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
        // Timers belong to the thread that starts them, so start it on the main thread.
        async([interval, task = std::move(task)] {
            QTimer::singleShot(interval, Qt::PreciseTimer, QCoreApplication::instance(), task);
        });
    }

    bool isCurrent() const override
    {
        const auto* app = QCoreApplication::instance();
        // False while no application object exists, on whichever thread asks.
        return app && QThread::currentThread() == app->thread();
    }
};

} // namespace

quint64 SystemScheduler::SystemClock::uptimeNanoseconds() const
{
    // steady_clock is CLOCK_MONOTONIC here: time since boot, not counting suspend.
    return quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

SystemScheduler::SystemScheduler()
    : m_mainQueue(std::make_shared<QtMainQueue>())
{
}

SystemScheduler::~SystemScheduler() = default;

const Clock& SystemScheduler::clock() const
{
    return m_clock;
}

std::shared_ptr<Queue> SystemScheduler::mainQueue()
{
    return m_mainQueue;
}

std::shared_ptr<Queue> SystemScheduler::globalQueue()
{
    // Created on first use; the lock keeps two threads from each making one. makeSerialQueue()
    // does not take this mutex, so calling it here cannot deadlock.
    std::lock_guard lock(m_globalQueueMutex);
    if (!m_globalQueue)
        m_globalQueue = makeSerialQueue(QStringLiteral("TAV global"));
    return m_globalQueue;
}

std::shared_ptr<Queue> SystemScheduler::makeSerialQueue(const QString& label)
{
    return std::make_shared<ThreadedQueue>(makeRunLoop(), label);
}

std::shared_ptr<RunLoop> SystemScheduler::makeRunLoop()
{
    return std::make_shared<SystemRunLoop>(m_clock);
}

std::shared_ptr<Semaphore> SystemScheduler::makeSemaphore()
{
    return std::make_shared<SystemSemaphore>();
}

} // namespace tav::platform
