#pragma once
// Where work runs: serial queues, run loops that a thread of its own runs,
// the main queue, and one-shot waits with a time limit. Every timer and every
// wait of the application goes through a Scheduler, so tests can run it on a
// manual clock.

#include "platform/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace tav::platform {

using Task = std::function<void()>;

/// Runs tasks one at a time, in the order they were handed over, on one thread.
class Queue {
public:
    virtual ~Queue() = default;

    /// Runs the task later on this queue; never inline, also when called on the queue itself.
    virtual void async(Task task) = 0;
    /// Runs the task on this queue once `seconds` of uptime have passed (negative counts as 0).
    virtual void asyncAfter(double seconds, Task task) = 0;
    /// Whether the calling thread is the one running this queue's work.
    virtual bool isCurrent() const = 0;
};

/// A queue that the thread calling run() serves until stop(). Event taps attach
/// to run loops (or to the main queue) to receive their callbacks.
class RunLoop : public Queue {
public:
    /// Serves tasks and timers on the calling thread until stop(); returns at once once stopped.
    virtual void run() = 0;
    /// Ends run() after the task that runs now; tasks and timers still waiting are dropped unrun,
    /// and so is everything handed over later.
    virtual void stop() = 0;
};

/// A counting semaphore whose wait gives up after a time limit.
class Semaphore {
public:
    virtual ~Semaphore() = default;

    virtual void signal() = 0;
    /// Waits for a signal for at most `seconds` of uptime (infinity: no limit); false when the
    /// time ran out first.
    virtual bool wait(double seconds) = 0;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual const Clock& clock() const = 0;
    /// The application's main thread (the Qt GUI thread in the application).
    virtual std::shared_ptr<Queue> mainQueue() = 0;
    /// One background queue shared by the process, for short waits that hop elsewhere afterwards.
    virtual std::shared_ptr<Queue> globalQueue() = 0;
    /// A queue with a worker thread of its own. Destroying the last reference drops the work still
    /// waiting and ends the thread after the task that runs now.
    virtual std::shared_ptr<Queue> makeSerialQueue(const QString& label) = 0;
    /// A run loop for a thread the caller starts and owns.
    virtual std::shared_ptr<RunLoop> makeRunLoop() = 0;
    virtual std::shared_ptr<Semaphore> makeSemaphore() = 0;
};

} // namespace tav::platform
