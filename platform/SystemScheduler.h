#pragma once
// The scheduler the application runs on: the monotonic system clock, worker
// threads for serial queues and run loops, and the Qt main event loop as the
// main queue.

#include "platform/Scheduler.h"

#include <mutex>

namespace tav::platform {

class SystemScheduler final : public Scheduler {
public:
    SystemScheduler();
    ~SystemScheduler() override;

    const Clock& clock() const override;
    std::shared_ptr<Queue> mainQueue() override;
    std::shared_ptr<Queue> globalQueue() override;
    std::shared_ptr<Queue> makeSerialQueue(const QString& label) override;
    std::shared_ptr<RunLoop> makeRunLoop() override;
    std::shared_ptr<Semaphore> makeSemaphore() override;

private:
    class SystemClock final : public Clock {
    public:
        quint64 uptimeNanoseconds() const override;
    };

    SystemClock m_clock;
    std::shared_ptr<Queue> m_mainQueue;
    std::mutex m_globalQueueMutex;
    std::shared_ptr<Queue> m_globalQueue;
};

} // namespace tav::platform
