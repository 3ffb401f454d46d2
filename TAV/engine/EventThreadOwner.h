#pragma once
// The input engine's own thread "TAV Event Listener" and its run loop of tasks
// and timers. The engine's tap attaches to this run loop and all engine state
// lives on this thread; other threads hand it work.

#include "platform/Scheduler.h"

#include <QString>

#include <memory>
#include <thread>

namespace tav {

class EventThreadOwner {
public:
    static constexpr const char* threadName = "TAV Event Listener";

    /// Starts the thread and returns once its run loop runs (or the thread could not start). The
    /// loop is `loop` when given (the input backend's reader loop, so the thread that reads the input
    /// is this one), else a run loop of the scheduler.
    explicit EventThreadOwner(platform::Scheduler& scheduler, std::shared_ptr<platform::RunLoop> loop = nullptr);
    /// Stops the thread and waits for it to end; destroyed on the thread itself, it lets the
    /// thread finish the work in hand on its own.
    ~EventThreadOwner();
    EventThreadOwner(const EventThreadOwner&) = delete;
    EventThreadOwner& operator=(const EventThreadOwner&) = delete;

    /// Whether the calling thread is this owner's thread. Takes no lock.
    bool isCurrentThread() const;
    /// Hands work to the thread; false (and the work dropped unrun) once stop() was called.
    bool enqueue(platform::Task work);
    /// Runs the work later on the thread, never inline: on the thread itself it comes after the
    /// current task; from elsewhere it goes through enqueue() and is dropped after stop().
    void performAsync(platform::Task work);
    /// Refuses new work from now on and ends the thread after the work handed over before. Does not
    /// wait; a second call does nothing.
    void stop();

    /// The thread's run loop while the thread runs (event taps attach here); null before and after.
    std::shared_ptr<platform::RunLoop> runLoop() const;
    /// The marker by which the thread knows itself; unique to this owner.
    const QString& threadMarker() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace tav
