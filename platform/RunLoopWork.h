#pragma once
// The tasks and timers of a run loop on real time, for the loops that wait in
// different ways: the system's run loop sleeps on a condition variable, the
// Linux input reader in its poll. Tasks run in the order handed over, timers
// at their time and in the order set; once stopped, what waits is dropped
// unrun and so is everything handed over later.

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace tav::platform {

class RunLoopWork {
public:
    explicit RunLoopWork(const Clock& clock);

    /// False when stopped: the task was dropped (outside the lock, since its destructor may call back).
    bool add(Task task);
    bool addAfter(double seconds, Task task);
    /// Drops what waits and refuses everything from now on.
    void stop();
    bool stopped() const;

    /// Nanoseconds until a task or timer is due (0: one is due now); absent when none waits.
    std::optional<quint64> nextDue() const;
    /// Runs the tasks due now one at a time, not those they hand over; false once stopped.
    bool runDue();
    /// Runs the next task due, sleeping until one is or the work stops; false once stopped.
    bool runNextOrWait();

private:
    void moveDueTimersLocked(quint64 now);
    void runFront(std::unique_lock<std::mutex>& lock);

    const Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::multimap<std::pair<quint64, quint64>, Task> m_timers;
    quint64 m_nextSequence = 0;
    bool m_stopped = false;
};

} // namespace tav::platform
