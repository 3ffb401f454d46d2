#pragma once
// The virtual desktop's scheduler. Its clock stands still until a test calls
// advance(); serial queues and run loops run their tasks on real threads, but
// their timers fire only on advance() or settle(), one at a time, in time
// order; the main queue runs only inside settle(), on the test's own thread.

#include "platform/Scheduler.h"

#include <memory>

namespace tav::sim {

class ManualScheduler final : public platform::Scheduler {
public:
    /// The virtual uptime at construction, in seconds.
    static constexpr double startUptime = 1000.0;
    /// Real seconds after which settle() and waitForBlockedWaits() give up with a fatal error,
    /// so a test that can never settle fails instead of hanging.
    static constexpr int realTimeLimitSeconds = 60;

    /// The constructing thread is the main thread.
    ManualScheduler();
    ~ManualScheduler() override;
    ManualScheduler(const ManualScheduler&) = delete;
    ManualScheduler& operator=(const ManualScheduler&) = delete;

    const platform::Clock& clock() const override;
    std::shared_ptr<platform::Queue> mainQueue() override;
    std::shared_ptr<platform::Queue> globalQueue() override;
    std::shared_ptr<platform::Queue> makeSerialQueue(const QString& label) override;
    std::shared_ptr<platform::RunLoop> makeRunLoop() override;
    /// Its waits time out only when advance() moves the clock past their limit.
    std::shared_ptr<platform::Semaphore> makeSemaphore() override;

    /// Runs work until nothing is left that can run without the clock moving: main-queue tasks on
    /// the calling thread, every queue's tasks until it is idle, then each timer and time-out that is
    /// due now, one at a time in time order (ties in the order they were set up), letting everything
    /// settle after each. A queue whose task waits on a semaphore of this scheduler counts as idle.
    /// Main thread only, and not from inside a main-queue task.
    void settle();
    /// Settles, then moves the clock forward by `seconds` in steps: to each due timer or time-out in
    /// turn, settling after each, and finally to the end. Main thread only.
    void advance(double seconds);
    /// The virtual uptime in seconds.
    double now() const;

    /// Number of threads waiting on a semaphore of this scheduler right now.
    int blockedWaitCount() const;
    /// Blocks (in real time) until at least `count` threads wait on a semaphore of this scheduler;
    /// lets a test advance the clock only once a waiter on another thread has begun its wait.
    void waitForBlockedWaits(int count);
    /// Timers set up and not yet fired.
    int pendingTimerCount() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    std::shared_ptr<platform::Queue> m_mainQueue;
    std::shared_ptr<platform::Queue> m_globalQueue;
};

} // namespace tav::sim
