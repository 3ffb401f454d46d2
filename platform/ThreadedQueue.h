#pragma once
// A serial queue made of a run loop and a worker thread of its own; both
// schedulers build their serial queues from it.

#include "platform/Scheduler.h"

#include <thread>

namespace tav::platform {

class ThreadedQueue final : public Queue {
public:
    ThreadedQueue(std::shared_ptr<RunLoop> loop, const QString& threadName);
    /// Stops the loop (work still waiting is dropped) and waits for the thread, or lets it finish
    /// on its own when destroyed on that very thread.
    ~ThreadedQueue() override;
    ThreadedQueue(const ThreadedQueue&) = delete;
    ThreadedQueue& operator=(const ThreadedQueue&) = delete;

    void async(Task task) override;
    void asyncAfter(double seconds, Task task) override;
    bool isCurrent() const override;

private:
    std::shared_ptr<RunLoop> m_loop;
    std::thread m_thread;
};

} // namespace tav::platform
