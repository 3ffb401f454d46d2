/*
 * Runs queues, timers and semaphore waits against a clock that moves only when advance() is
 * called, so that tests control time. Queues other than the main one are served by real threads,
 * while tasks of the main queue run inside settle() on the thread that made the scheduler.
 * settle() runs main tasks, waits until the other loops are idle or blocked on a semaphore of the
 * scheduler, then fires one due timer or time-out and starts over. One mutex in the shared core
 * guards all of this state, and tasks are run and destroyed with it released because they may call
 * back in.
 */
#include "platform/sim/ManualScheduler.h"

#include "platform/ThreadedQueue.h"

#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace tav::sim {

using platform::Task;

namespace {

using Key = std::pair<quint64, quint64>; // due time, then the order of setting up

// The tasks of one queue or run loop. All fields are guarded by the core's mutex.
struct Loop {
    QString label;
    bool isMain = false;
    std::deque<Task> tasks;
    // Set from before a task starts until after it has been destroyed, so work done by the
    // destructors of its captures still counts as activity.
    bool running = false;
    // Its running task waits on a semaphore of the scheduler.
    bool blocked = false;
    bool stopRequested = false;
    bool finished = false;
    // Wakes the thread serving this loop only; `changed` is left to the main thread's waits, so a
    // change does not wake every thread of the desktop.
    std::condition_variable wake;

    // A task waiting on a semaphore of the scheduler does not count as active, since only a signal
    // or the passing of virtual time can move it on. Tasks queued behind it do not count either,
    // as the loop cannot reach them.
    bool isActive() const { return !finished && ((running && !blocked) || (!running && !tasks.empty())); }
};

// The loop is held weakly, so a pending timer does not keep a closed queue alive; fireNextDue()
// discards the task when the loop is gone.
struct Timer {
    std::weak_ptr<Loop> loop;
    Task task;
};

class ManualSemaphore;

// One blocked wait() call. It lives on the stack of the waiting thread, and the semaphore and the
// core point to it only until finishWait() and its callers have taken it out of their lists, all
// under the mutex.
struct Waiter {
    Key key;
    Loop* loop = nullptr;
    ManualSemaphore* semaphore = nullptr;
    bool done = false;
    bool signalled = false;
    std::condition_variable finished;
};

// The loop whose task this thread is running, or null on a thread that serves none. Semaphores use
// it to mark the right loop as blocked.
thread_local Loop* t_currentLoop = nullptr;

} // namespace

// State shared by the scheduler and all the queues and semaphores it made. Each of them holds it
// by shared_ptr, so it lasts until the last one is gone, possibly longer than the scheduler.
struct ManualScheduler::Core {
    class ManualClock final : public platform::Clock {
    public:
        explicit ManualClock(const std::atomic<quint64>& now)
            : m_now(now)
        {
        }
        quint64 uptimeNanoseconds() const override { return m_now.load(); }

    private:
        const std::atomic<quint64>& m_now;
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Atomic so that tasks on any thread can read the clock without the mutex.
    std::atomic<quint64> now{platform::nanosecondsFromSeconds(startUptime)};
    ManualClock clock{now};
    quint64 nextSequence = 0;
    std::thread::id mainThread = std::this_thread::get_id();
    bool settling = false;
    // Plain pointers; a ManualRunLoop adds its loop when built and takes it out in its destructor,
    // before letting go of it.
    std::set<Loop*> loops;
    std::map<Key, Timer> timers;
    std::map<Key, Waiter*> waits;

    // Must be called with the mutex held, as the sequence number is not atomic. Timers and waits
    // draw from the same sequence, so keys are unique across both maps and equal due times fire in
    // the order they were set up.
    Key nextKey(double seconds)
    {
        // Half the range stands in for an endless wait: it lies beyond any time a test reaches,
        // and adding the current time to it does not overflow.
        const quint64 delay = std::isinf(seconds) && seconds > 0 ? std::numeric_limits<quint64>::max() / 2
                                                                 : platform::nanosecondsFromSeconds(seconds);
        return {now.load() + delay, nextSequence++};
    }

    void post(Loop& loop, Task task)
    {
        std::unique_lock lock(mutex);
        if (loop.stopRequested || loop.finished)
            return; // dropped after the lock is released: its destructor may call back in
        loop.tasks.push_back(std::move(task));
        loop.wake.notify_one();
        changed.notify_all();
    }

    void addTimer(const std::shared_ptr<Loop>& loop, double seconds, Task task)
    {
        std::unique_lock lock(mutex);
        if (loop->stopRequested || loop->finished)
            return;
        timers.emplace(nextKey(seconds), Timer{loop, std::move(task)});
        changed.notify_all();
    }

    // Serves the loop on the calling thread until stop() is requested. Tasks still queued at that
    // point are dropped without being run.
    void run(Loop& loop)
    {
        std::unique_lock lock(mutex);
        if (loop.running)
            qFatal("A run loop of the virtual desktop was run twice at once.");
        Loop* const previous = t_currentLoop;
        t_currentLoop = &loop;
        while (!loop.stopRequested) {
            loop.wake.wait(lock, [&] { return loop.stopRequested || !loop.tasks.empty(); });
            if (loop.stopRequested)
                break;
            runOne(loop, lock);
        }
        loop.finished = true;
        auto dropped = std::move(loop.tasks);
        loop.tasks.clear();
        changed.notify_all();
        lock.unlock();
        // The dropped tasks are destroyed with the lock released and before the current loop is
        // restored, so their destructors still see this loop as current.
        dropped.clear();
        t_currentLoop = previous;
    }

    // Runs the loop's first task with the lock released.
    void runOne(Loop& loop, std::unique_lock<std::mutex>& lock)
    {
        Task task = std::move(loop.tasks.front());
        loop.tasks.pop_front();
        loop.running = true;
        lock.unlock();
        task();
        // Destroys the captures before the lock is taken again; a destructor that posts work would
        // otherwise wait for a mutex its own thread holds.
        task = nullptr;
        lock.lock();
        loop.running = false;
        changed.notify_all();
    }

    void stop(Loop& loop)
    {
        std::unique_lock lock(mutex);
        loop.stopRequested = true;
        // An idle loop is finished at once. A running one still counts as active until its task
        // returns and run() marks it finished.
        if (!loop.running)
            loop.finished = true;
        auto dropped = std::move(loop.tasks);
        loop.tasks.clear();
        loop.wake.notify_all();
        changed.notify_all();
        // Needed although the lock would end by itself: locals are destroyed in reverse order, so
        // the dropped tasks would go first, with the mutex still held.
        lock.unlock();
    }

    bool anyActive() const
    {
        // The main loop is left out because settle() runs its tasks itself and would otherwise
        // wait for its own work.
        for (const Loop* loop : loops)
            if (!loop->isMain && loop->isActive())
                return true;
        return false;
    }

    QString activeLabels() const
    {
        QStringList labels;
        for (const Loop* loop : loops)
            if (!loop->isMain && loop->isActive())
                labels.append(loop->label);
        return labels.join(QStringLiteral(", "));
    }

    // Ends a wait for signal() or timeOut(), both of which hold the mutex and have already taken
    // the waiter out of the semaphore's list.
    void finishWait(Waiter& waiter, bool signalled)
    {
        waiter.done = true;
        waiter.signalled = signalled;
        waits.erase(waiter.key);
        // Cleared here and not by the woken thread, so that settle() sees the loop as active at
        // once and cannot move on before that thread gets to run.
        if (waiter.loop)
            waiter.loop->blocked = false;
        // Notifying under the lock keeps the waiter alive for the call, since its thread cannot
        // leave wait() before the mutex is free.
        waiter.finished.notify_one();
        changed.notify_all();
    }

    // Fires the earliest timer or time-out that is due now; false when there is none.
    bool fireNextDue(std::unique_lock<std::mutex>& lock);

    void requireMainThread(const char* operation) const
    {
        if (std::this_thread::get_id() != mainThread)
            qFatal("ManualScheduler::%s must be called on the thread that made the scheduler.", operation);
    }
};

namespace {

class ManualSemaphore final : public platform::Semaphore {
public:
    explicit ManualSemaphore(std::shared_ptr<ManualScheduler::Core> core)
        : m_core(std::move(core))
    {
    }

    void signal() override
    {
        std::lock_guard lock(m_core->mutex);
        // A count builds up only while nobody waits. Otherwise the signal goes straight to the
        // longest waiting thread and the count stays at zero, so a later wait() cannot take it
        // first.
        if (m_waiters.empty()) {
            ++m_count;
            return;
        }
        Waiter* waiter = m_waiters.front();
        m_waiters.pop_front();
        m_core->finishWait(*waiter, true);
    }

    bool wait(double seconds) override
    {
        std::unique_lock lock(m_core->mutex);
        if (m_count > 0) {
            --m_count;
            return true;
        }
        // A poll with zero seconds returns at once without being registered; the negated
        // comparison treats NaN the same way.
        if (!(seconds > 0))
            return false;
        Waiter waiter;
        waiter.key = m_core->nextKey(seconds);
        waiter.loop = t_currentLoop;
        waiter.semaphore = this;
        m_waiters.push_back(&waiter);
        m_core->waits.emplace(waiter.key, &waiter);
        if (waiter.loop)
            waiter.loop->blocked = true;
        m_core->changed.notify_all();
        // Blocks the real thread, while the time-out is in virtual time: it comes from settle(),
        // once the clock has reached the waiter's key.
        waiter.finished.wait(lock, [&] { return waiter.done; });
        return waiter.signalled;
    }

    // Called by fireNextDue() with the mutex already held, so it must not lock it again.
    void timeOut(Waiter& waiter)
    {
        std::erase(m_waiters, &waiter);
        m_core->finishWait(waiter, false);
    }

private:
    std::shared_ptr<ManualScheduler::Core> m_core;
    quint64 m_count = 0;
    std::deque<Waiter*> m_waiters;
};

// A queue over one Loop: the main queue, or a run loop a thread serves.
class ManualRunLoop final : public platform::RunLoop {
public:
    ManualRunLoop(const std::shared_ptr<ManualScheduler::Core>& core, const QString& label, bool isMain)
        : m_core(core)
        , m_loop(std::make_shared<Loop>())
    {
        m_loop->label = label;
        m_loop->isMain = isMain;
        std::lock_guard lock(core->mutex);
        core->loops.insert(m_loop.get());
    }

    ~ManualRunLoop() override
    {
        // A timer may still hold the Loop for a moment; finished keeps it from taking tasks.
        std::unique_lock lock(m_core->mutex);
        m_core->loops.erase(m_loop.get());
        m_loop->stopRequested = true;
        m_loop->finished = true;
        auto dropped = std::move(m_loop->tasks);
        m_loop->tasks.clear();
        m_loop->wake.notify_all();
        m_core->changed.notify_all();
        lock.unlock();
    }

    void async(Task task) override { m_core->post(*m_loop, std::move(task)); }
    void asyncAfter(double seconds, Task task) override
    {
        m_core->addTimer(m_loop, seconds, std::move(task));
    }
    bool isCurrent() const override
    {
        // The main queue goes by thread, so code outside settle() on that thread counts as being
        // on it. Other loops count only for the thread inside their run().
        return m_loop->isMain ? std::this_thread::get_id() == m_core->mainThread
                              : t_currentLoop == m_loop.get();
    }
    void run() override { m_core->run(*m_loop); }
    void stop() override { m_core->stop(*m_loop); }

    Loop& loop() { return *m_loop; }

private:
    std::shared_ptr<ManualScheduler::Core> m_core;
    std::shared_ptr<Loop> m_loop;
};

} // namespace

bool ManualScheduler::Core::fireNextDue(std::unique_lock<std::mutex>& lock)
{
    const quint64 current = now.load();
    const bool timerDue = !timers.empty() && timers.begin()->first.first <= current;
    const bool waitDue = !waits.empty() && waits.begin()->first.first <= current;
    if (!timerDue && !waitDue)
        return false;
    // When both are due, the smaller key wins: the earlier time, or the earlier set up if the
    // times are equal.
    if (waitDue && (!timerDue || waits.begin()->first < timers.begin()->first)) {
        Waiter* waiter = waits.begin()->second;
        waiter->semaphore->timeOut(*waiter);
        return true;
    }
    auto node = timers.extract(timers.begin());
    const auto loop = node.mapped().loop.lock();
    if (loop && !loop->stopRequested && !loop->finished) {
        // The task is only queued here; a worker's thread or the next round of settle() runs it.
        loop->tasks.push_back(std::move(node.mapped().task));
        loop->wake.notify_one();
        changed.notify_all();
        return true;
    }
    // The loop is gone or stopping, so the task is destroyed unrun, outside the lock. Returning
    // true makes settle() look again, as that destructor may have posted work.
    lock.unlock();
    node = {};
    lock.lock();
    return true;
}

ManualScheduler::ManualScheduler()
    : m_core(std::make_shared<Core>())
{
    m_mainQueue = std::make_shared<ManualRunLoop>(m_core, QStringLiteral("main"), true);
    m_globalQueue = makeSerialQueue(QStringLiteral("TAV global"));
}

ManualScheduler::~ManualScheduler()
{
    m_globalQueue.reset();
    std::unique_lock lock(m_core->mutex);
    // A task may hold a queue, which holds the core, which holds the timers; emptying the map
    // breaks that circle. The tasks are moved out first so that they are destroyed without the
    // lock.
    auto droppedTimers = std::move(m_core->timers);
    m_core->timers.clear();
    lock.unlock();
    droppedTimers.clear();
    m_mainQueue.reset();
}

const platform::Clock& ManualScheduler::clock() const
{
    return m_core->clock;
}

std::shared_ptr<platform::Queue> ManualScheduler::mainQueue()
{
    return m_mainQueue;
}

std::shared_ptr<platform::Queue> ManualScheduler::globalQueue()
{
    return m_globalQueue;
}

std::shared_ptr<platform::Queue> ManualScheduler::makeSerialQueue(const QString& label)
{
    return std::make_shared<platform::ThreadedQueue>(
        std::make_shared<ManualRunLoop>(m_core, label, false), label);
}

std::shared_ptr<platform::RunLoop> ManualScheduler::makeRunLoop()
{
    return std::make_shared<ManualRunLoop>(m_core, QStringLiteral("run loop"), false);
}

std::shared_ptr<platform::Semaphore> ManualScheduler::makeSemaphore()
{
    return std::make_shared<ManualSemaphore>(m_core);
}

void ManualScheduler::settle()
{
    m_core->requireMainThread("settle");
    Loop& main = static_cast<ManualRunLoop&>(*m_mainQueue).loop();
    std::unique_lock lock(m_core->mutex);
    // A nested call could never see the desktop at rest, because the task it was called from would
    // still be running.
    if (m_core->settling || main.running)
        qFatal("ManualScheduler::settle was called from work it runs.");
    m_core->settling = true;
    // Measured in real time, so that a hung task ends the test with the labels of the busy loops
    // instead of blocking it for good.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(realTimeLimitSeconds);
    Loop* const previous = t_currentLoop;
    for (;;) {
        if (std::chrono::steady_clock::now() > limit)
            qFatal("The virtual desktop did not settle: still busy: %s. A task may wait on something other "
                   "than a "
                   "semaphore of the scheduler, or work may keep handing on work.",
                qPrintable(
                    m_core->activeLabels() + (main.tasks.empty() ? QString() : QStringLiteral(" main"))));
        if (!main.tasks.empty()) {
            t_currentLoop = &main;
            m_core->runOne(main, lock);
            t_currentLoop = previous;
            continue;
        }
        // Nothing is fired while a worker is busy, as it may still post main tasks or set up
        // earlier timers. Any wake-up just goes round the loop and checks everything again.
        if (m_core->anyActive()) {
            m_core->changed.wait_until(lock, limit);
            continue;
        }
        if (!m_core->fireNextDue(lock))
            break;
    }
    m_core->settling = false;
}

void ManualScheduler::advance(double seconds)
{
    m_core->requireMainThread("advance");
    settle();
    const quint64 target = m_core->now.load() + platform::nanosecondsFromSeconds(seconds);
    for (;;) {
        {
            std::lock_guard lock(m_core->mutex);
            quint64 next = std::numeric_limits<quint64>::max();
            if (!m_core->timers.empty())
                next = m_core->timers.begin()->first.first;
            if (!m_core->waits.empty())
                next = std::min(next, m_core->waits.begin()->first.first);
            // Work due exactly at the target is still included.
            if (next > target)
                break;
            // The maximum keeps the clock from going back when another thread has just added
            // something already due. The lock ends with this block because settle() takes it
            // itself.
            m_core->now.store(std::max(next, m_core->now.load()));
        }
        settle();
    }
    {
        std::lock_guard lock(m_core->mutex);
        m_core->now.store(target);
    }
    settle();
}

double ManualScheduler::now() const
{
    return m_core->clock.uptime();
}

int ManualScheduler::blockedWaitCount() const
{
    std::lock_guard lock(m_core->mutex);
    return int(m_core->waits.size());
}

// Waits in real time until at least this many threads are blocked in wait(), without running main
// tasks or moving the clock. Waits that return at once are not counted.
void ManualScheduler::waitForBlockedWaits(int count)
{
    std::unique_lock lock(m_core->mutex);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(realTimeLimitSeconds);
    if (!m_core->changed.wait_until(lock, limit, [&] { return int(m_core->waits.size()) >= count; }))
        qFatal("ManualScheduler::waitForBlockedWaits: %d waits never began.", count);
}

// Timers of a loop that has gone are still counted until their due time is reached.
int ManualScheduler::pendingTimerCount() const
{
    std::lock_guard lock(m_core->mutex);
    return int(m_core->timers.size());
}

} // namespace tav::sim
