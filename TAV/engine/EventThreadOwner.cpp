#include "TAV/engine/EventThreadOwner.h"

#include "TAV/model/Identifiers.h"
#include "platform/ThreadName.h"

#include <QUuid>

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace tav {

struct EventThreadOwner::State {
    // Guards runLoop and stopped; notified whenever either changes.
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<platform::RunLoop> runLoop;
    bool stopped = false;
    const QString threadMarker;
    // The run loop as the thread itself sees it; read and written on the thread only.
    platform::RunLoop* ownLoop = nullptr;

    explicit State(QString marker)
        : threadMarker(std::move(marker))
    {
    }
};

namespace {

// Set on an owner's thread while its loop runs.
thread_local const QString* t_threadMarker = nullptr;

// Holds the state, not the owner, so the thread may outlive an owner destroyed on it.
void runThread(
    const std::shared_ptr<EventThreadOwner::State>& state, const std::shared_ptr<platform::RunLoop>& loop)
{
    platform::setCurrentThreadName(QString::fromLatin1(EventThreadOwner::threadName));
    t_threadMarker = &state->threadMarker;
    state->ownLoop = loop.get();
    {
        std::lock_guard lock(state->mutex);
        state->runLoop = loop;
        state->changed.notify_all();
    }
    loop->run();
    state->ownLoop = nullptr;
    t_threadMarker = nullptr;
    std::lock_guard lock(state->mutex);
    state->runLoop.reset();
    state->stopped = true;
    state->changed.notify_all();
}

} // namespace

EventThreadOwner::EventThreadOwner(platform::Scheduler& scheduler, std::shared_ptr<platform::RunLoop> loop)
    : m_state(std::make_shared<State>(QString::fromLatin1(reverseDnsPrefix)
        + QStringLiteral(".tav.event-thread.") + uuidString(QUuid::createUuid())))
{
    if (!loop)
        loop = scheduler.makeRunLoop();
    try {
        m_thread = std::thread([state = m_state, loop] { runThread(state, loop); });
    } catch (const std::system_error&) {
        // No thread: the owner stays stopped, so every hop is refused instead of waiting.
        std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
        return;
    }
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->runLoop || m_state->stopped; });
}

EventThreadOwner::~EventThreadOwner()
{
    stop();
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

bool EventThreadOwner::isCurrentThread() const
{
    return t_threadMarker == &m_state->threadMarker;
}

bool EventThreadOwner::enqueue(platform::Task work)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->stopped || !m_state->runLoop)
        return false; // the work is dropped once the lock is released
    // Under the lock, so work accepted before stop() is always ahead of the stop.
    m_state->runLoop->async(std::move(work));
    return true;
}

void EventThreadOwner::performAsync(platform::Task work)
{
    if (isCurrentThread()) {
        m_state->ownLoop->async(std::move(work));
        return;
    }
    enqueue(std::move(work));
}

void EventThreadOwner::stop()
{
    std::shared_ptr<platform::RunLoop> loop;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopped)
            return;
        m_state->stopped = true;
        loop = m_state->runLoop;
        m_state->changed.notify_all();
    }
    if (loop)
        loop->async([weak = std::weak_ptr<platform::RunLoop>(loop)] {
            if (const auto running = weak.lock())
                running->stop();
        });
}

std::shared_ptr<platform::RunLoop> EventThreadOwner::runLoop() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->runLoop;
}

const QString& EventThreadOwner::threadMarker() const
{
    return m_state->threadMarker;
}

} // namespace tav
