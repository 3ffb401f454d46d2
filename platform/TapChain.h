#pragma once
// The session's chain of event taps, shared by every input backend: the tap
// records and their lifecycle (attach, enable, invalidate), head or tail
// insertion, the live callback a queued call reads when it runs, the dispatch
// of one event through the enabled taps in order and the notice a tap gets when
// the system disables it. A backend adds where it differs through the hooks:
// whether an attach or an enable succeeds, what happens when the chain changes,
// and how a callback is called on the dispatcher's own queue.
//
// The chain is replaced whole when a tap comes or goes, so a dispatch takes it
// without copying and a callback may add or remove taps while it runs.

#include "platform/EventTap.h"
#include "platform/TapCall.h"

#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tav::platform {

class TapChain : public std::enable_shared_from_this<TapChain> {
public:
    struct Tap {
        quint64 id = 0;
        TapPlacement placement = TapPlacement::head;
        EventTypeMask mask = 0;
        std::shared_ptr<const EventTapCallback> callback;
        std::weak_ptr<Queue> queue;
        const Queue* queueAddress = nullptr;
        bool attached = false;
        bool enabled = false;
        bool disabledBySystem = false;
        bool valid = true;
    };

    /// A tap as it is now.
    struct TapState {
        quint64 id = 0;
        TapPlacement placement = TapPlacement::head;
        EventTypeMask mask = 0;
        bool attached = false;
        bool enabled = false;
        bool disabledBySystem = false;
        const Queue* queueAddress = nullptr;
    };

    struct Hooks {
        /// Asked once an attach is otherwise possible; false refuses it. Runs under the chain's lock.
        std::function<bool(const Queue& queue)> mayAttach;
        /// Asked when a tap is to be enabled (`reenabling`: after the system disabled it); false
        /// leaves it disabled. Runs under the chain's lock.
        std::function<bool(bool reenabling)> mayEnable;
        /// After a tap was attached, enabled, disabled or removed, outside the lock.
        std::function<void()> changed;
        /// Calls a callback whose queue is the dispatcher's own, which no hand-off can reach while
        /// the dispatcher waits. Unset: the callback is called directly.
        std::function<TapCallOutcome(const EventTapCallback& callback, InputEvent& event)> callOwnQueue;
    };

    /// How a dispatch waits for a tap on another queue.
    struct Wait {
        Scheduler* scheduler = nullptr;
        double timeout = 0;
        int pollMicroseconds = 0;
        /// The time stamp of a "disabled by time-out" notice.
        std::function<quint64()> now;
    };

    static std::shared_ptr<TapChain> make(Hooks hooks = {});

    /// A new disabled tap at the head or the tail; the handle invalidates it when destroyed.
    std::unique_ptr<EventTap> add(TapPlacement placement, EventTypeMask mask, EventTapCallback callback);

    /// The callback while the tap is valid; what a queued call runs.
    std::shared_ptr<const EventTapCallback> liveCallback(const Tap& tap) const;
    /// Whether a valid, attached and enabled tap takes `type` (any type when absent).
    bool anyEnabled(std::optional<InputEventType> type = std::nullopt) const;
    QList<TapState> states() const;
    std::shared_ptr<Tap> find(quint64 id) const;

    /// The system disables the tap at once and tells its callback once, after what its queue holds
    /// already. `onlyIfEnabled`: a tap disabled meanwhile is left alone.
    void disableBySystem(const std::shared_ptr<Tap>& tap, InputEventType reason, quint64 at, bool onlyIfEnabled);

    /// Hands the event to each enabled tap of its type in turn; a rewrite replaces it for the taps
    /// after, a swallow ends the turn, and a tap that does not answer in time is disabled by
    /// time-out and the event goes on.
    TapDecision dispatch(InputEvent& event, const Wait& wait);
    /// Tells the enabled taps of an event nobody waits for; their verdicts change nothing.
    void notify(const InputEvent& event);
    /// Disables by time-out every enabled tap whose queue is the caller's own: that queue kept its
    /// dispatcher, which is also the queue, from reading input for too long.
    void disableOwnQueueTapsByTimeout(quint64 at);

    explicit TapChain(Hooks hooks);

private:
    friend class ChainedEventTap;
    using Taps = std::vector<std::shared_ptr<Tap>>;

    bool attach(const std::shared_ptr<Tap>& tap, const std::shared_ptr<Queue>& queue);
    void setEnabled(const std::shared_ptr<Tap>& tap, bool enabled);
    bool isEnabled(const Tap& tap) const;
    void invalidate(const std::shared_ptr<Tap>& tap);
    void changed() const;

    const Hooks m_hooks;
    mutable std::mutex m_mutex;
    std::shared_ptr<const Taps> m_taps = std::make_shared<const Taps>();
    quint64 m_nextId = 1;
};

} // namespace tav::platform
