#include "platform/SystemScheduler.h"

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
        : m_clock(clock)
    {
    }

    void async(Task task) override
    {
        std::unique_lock lock(m_mutex);
        if (m_stopped) {
            lock.unlock();
            return; // the task is dropped outside the lock: its destructor may call back in
        }
        m_tasks.push_back(std::move(task));
        m_wake.notify_all();
    }

    void asyncAfter(double seconds, Task task) override
    {
        const quint64 due = m_clock.uptimeNanoseconds() + nanosecondsFromSeconds(seconds);
        std::unique_lock lock(m_mutex);
        if (m_stopped) {
            lock.unlock();
            return;
        }
        m_timers.emplace(std::make_pair(due, m_nextSequence++), std::move(task));
        m_wake.notify_all();
    }

    bool isCurrent() const override { return s_current == this; }

    void run() override
    {
        s_current = this;
        std::unique_lock lock(m_mutex);
        while (!m_stopped) {
            const quint64 now = m_clock.uptimeNanoseconds();
            while (!m_timers.empty() && m_timers.begin()->first.first <= now) {
                m_tasks.push_back(std::move(m_timers.begin()->second));
                m_timers.erase(m_timers.begin());
            }
            if (m_tasks.empty()) {
                if (m_timers.empty())
                    m_wake.wait(lock);
                else
                    m_wake.wait_for(lock, std::chrono::nanoseconds(m_timers.begin()->first.first - now));
                continue;
            }
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
        auto droppedTasks = std::move(m_tasks);
        auto droppedTimers = std::move(m_timers);
        lock.unlock();
        droppedTasks.clear();
        droppedTimers.clear();
        s_current = nullptr;
    }

    void stop() override
    {
        std::unique_lock lock(m_mutex);
        m_stopped = true;
        auto droppedTasks = std::move(m_tasks);
        auto droppedTimers = std::move(m_timers);
        m_wake.notify_all();
        lock.unlock();
    }

private:
    static thread_local const SystemRunLoop* s_current;

    const Clock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::multimap<std::pair<quint64, quint64>, Task> m_timers;
    quint64 m_nextSequence = 0;
    bool m_stopped = false;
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
        const auto available = [this] { return m_count > 0; };
        if (std::isinf(seconds) && seconds > 0)
            m_signalled.wait(lock, available);
        else if (!m_signalled.wait_for(
                     lock, std::chrono::nanoseconds(nanosecondsFromSeconds(seconds)), available))
            return false;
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
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }

    void asyncAfter(double seconds, Task task) override
    {
        const double ms = std::ceil(double(nanosecondsFromSeconds(seconds)) / 1e6);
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
