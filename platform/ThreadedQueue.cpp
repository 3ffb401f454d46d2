#include "platform/ThreadedQueue.h"

#include "platform/ThreadName.h"

namespace tav::platform {

ThreadedQueue::ThreadedQueue(std::shared_ptr<RunLoop> loop, const QString& threadName)
    : m_loop(std::move(loop))
{
    // The thread keeps the loop alive, so it can outlive this object when detached.
    m_thread = std::thread([loop = m_loop, threadName] {
        setCurrentThreadName(threadName);
        loop->run();
    });
}

ThreadedQueue::~ThreadedQueue()
{
    m_loop->stop();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void ThreadedQueue::async(Task task)
{
    m_loop->async(std::move(task));
}

void ThreadedQueue::asyncAfter(double seconds, Task task)
{
    m_loop->asyncAfter(seconds, std::move(task));
}

bool ThreadedQueue::isCurrent() const
{
    return m_loop->isCurrent();
}

} // namespace tav::platform
