/*
 * Keeps waiting tasks in a deque and timers in a map ordered by due time, all guarded by one
 * mutex. Timers that have come due move to the back of the deque, so both kinds run through the
 * same path, with the mutex released around each task. Adding work or stopping wakes the sleeping
 * loop.
 */
#include "platform/RunLoopWork.h"

#include <chrono>

namespace tav::platform {

RunLoopWork::RunLoopWork(const Clock& clock)
    : m_clock(clock)
{
}

bool RunLoopWork::add(Task task)
{
    std::unique_lock lock(m_mutex);
    if (m_stopped) {
        lock.unlock();
        return false;
    }
    m_tasks.push_back(std::move(task));
    m_wake.notify_all();
    return true;
}

bool RunLoopWork::addAfter(double seconds, Task task)
{
    const quint64 due = m_clock.uptimeNanoseconds() + nanosecondsFromSeconds(seconds);
    std::unique_lock lock(m_mutex);
    if (m_stopped) {
        lock.unlock();
        return false;
    }
    // The sequence number orders timers with the same due time by when they were added.
    m_timers.emplace(std::make_pair(due, m_nextSequence++), std::move(task));
    m_wake.notify_all();
    return true;
}

void RunLoopWork::stop()
{
    std::unique_lock lock(m_mutex);
    m_stopped = true;
    // Moved out so that the dropped tasks are destroyed after the unlock below; a destructor that
    // calls back into this object would otherwise deadlock.
    auto droppedTasks = std::move(m_tasks);
    auto droppedTimers = std::move(m_timers);
    m_wake.notify_all();
    lock.unlock();
}

bool RunLoopWork::stopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

std::optional<quint64> RunLoopWork::nextDue() const
{
    std::lock_guard lock(m_mutex);
    if (!m_tasks.empty())
        return 0;
    if (m_timers.empty())
        return std::nullopt;
    const quint64 due = m_timers.begin()->first.first;
    const quint64 now = m_clock.uptimeNanoseconds();
    return due > now ? due - now : 0;
}

// The caller holds the mutex.
void RunLoopWork::moveDueTimersLocked(quint64 now)
{
    while (!m_timers.empty() && m_timers.begin()->first.first <= now) {
        m_tasks.push_back(std::move(m_timers.begin()->second));
        m_timers.erase(m_timers.begin());
    }
}

// Needs the lock held and a task waiting; returns with the lock held again, but the state may have
// changed meanwhile.
void RunLoopWork::runFront(std::unique_lock<std::mutex>& lock)
{
    Task task = std::move(m_tasks.front());
    m_tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr; // destroyed outside the lock too
    lock.lock();
}

bool RunLoopWork::runDue()
{
    std::unique_lock lock(m_mutex);
    moveDueTimersLocked(m_clock.uptimeNanoseconds());
    // The count is fixed before the first task runs, so a task that adds another cannot keep this
    // loop going. The stop check comes first because stopping empties the deque.
    for (std::size_t count = m_tasks.size(); count > 0 && !m_stopped; --count)
        runFront(lock);
    return !m_stopped;
}

bool RunLoopWork::runNextOrWait()
{
    std::unique_lock lock(m_mutex);
    if (m_stopped)
        return false;
    const quint64 now = m_clock.uptimeNanoseconds();
    moveDueTimersLocked(now);
    if (m_tasks.empty()) {
        if (m_timers.empty())
            m_wake.wait(lock);
        else
            m_wake.wait_for(lock, std::chrono::nanoseconds(m_timers.begin()->first.first - now));
        // Nothing runs after a wait, even if a task arrived: the next call looks again, which also
        // covers spurious wakeups.
        return !m_stopped;
    }
    runFront(lock);
    return !m_stopped;
}

} // namespace tav::platform
