#pragma once
// One call of a tap's callback that the event's dispatcher waits for, with a
// time limit: the callback runs on the tap's queue while the dispatcher waits,
// and whoever finishes first decides (the callback, its task being dropped
// unrun because the queue ended, or the dispatcher giving up). The tap chain
// (TapChain.h) calls a tap on another queue through it.

#include "platform/EventTap.h"
#include "platform/Scheduler.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tav::platform {

enum class TapCallOutcome { pass, swallow, timedOut };

/// Runs the callback `liveCallback` gives when the task runs (none: the event passes) on `queue`
/// for `event`, and waits at most `timeout` seconds of the scheduler's time. A rewrite made by a
/// passing callback replaces `event`; a late answer changes nothing. A caller on real time may first
/// poll for the answer for `pollMicroseconds`: a callback that answers within microseconds is then
/// not followed by the wait for the caller's thread to be woken, which costs about as much again.
inline TapCallOutcome callTap(Scheduler& scheduler, Queue& queue,
    std::function<std::shared_ptr<const EventTapCallback>()> liveCallback, InputEvent& event, double timeout,
    int pollMicroseconds = 0)
{
    struct Call {
        std::mutex mutex;
        bool finished = false;
        bool abandoned = false;
        TapDecision decision = TapDecision::pass;
        InputEvent event;
        std::shared_ptr<Semaphore> finishedSignal;

        void finish(const std::optional<std::pair<TapDecision, InputEvent>>& result)
        {
            {
                std::lock_guard lock(mutex);
                if (finished || abandoned)
                    return;
                finished = true;
                if (result) {
                    decision = result->first;
                    event = result->second;
                }
            }
            finishedSignal->signal();
        }
    };
    // Passes the event on when the callback task is destroyed without having run.
    struct Answer {
        std::shared_ptr<Call> call;
        ~Answer()
        {
            if (call)
                call->finish(std::nullopt);
        }
    };

    auto call = std::make_shared<Call>();
    call->event = event;
    call->finishedSignal = scheduler.makeSemaphore();
    auto answer = std::make_shared<Answer>();
    answer->call = call;
    // The task holds the only reference to the answer, so dropping it unrun answers at once.
    queue.async([liveCallback = std::move(liveCallback), answer = std::move(answer), event] {
        const auto callback = liveCallback();
        if (!callback)
            return;
        InputEvent seen = event;
        const TapDecision decision = (*callback)(seen);
        answer->call->finish(std::make_pair(decision, seen));
    });
    const auto pollUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(pollMicroseconds);
    while (std::chrono::steady_clock::now() < pollUntil) {
        std::lock_guard lock(call->mutex);
        if (call->finished)
            break;
    }
    call->finishedSignal->wait(timeout);

    std::lock_guard lock(call->mutex);
    if (!call->finished) {
        call->abandoned = true;
        return TapCallOutcome::timedOut;
    }
    if (call->decision == TapDecision::swallow)
        return TapCallOutcome::swallow;
    event = call->event;
    return TapCallOutcome::pass;
}

} // namespace tav::platform
