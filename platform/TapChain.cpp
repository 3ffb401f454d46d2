#include "platform/TapChain.h"

#include <algorithm>

namespace tav::platform {

class ChainedEventTap final : public EventTap {
public:
    ChainedEventTap(std::shared_ptr<TapChain> chain, std::shared_ptr<TapChain::Tap> tap)
        : m_chain(std::move(chain))
        , m_tap(std::move(tap))
    {
    }
    ~ChainedEventTap() override { invalidate(); }

    bool attach(const std::shared_ptr<Queue>& queue) override { return m_chain->attach(m_tap, queue); }
    void setEnabled(bool enabled) override { m_chain->setEnabled(m_tap, enabled); }
    bool isEnabled() const override { return m_chain->isEnabled(*m_tap); }
    void invalidate() override { m_chain->invalidate(m_tap); }

private:
    std::shared_ptr<TapChain> m_chain;
    std::shared_ptr<TapChain::Tap> m_tap;
};

TapChain::TapChain(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

std::shared_ptr<TapChain> TapChain::make(Hooks hooks)
{
    return std::make_shared<TapChain>(std::move(hooks));
}

std::unique_ptr<EventTap> TapChain::add(TapPlacement placement, EventTypeMask mask, EventTapCallback callback)
{
    auto tap = std::make_shared<Tap>();
    tap->placement = placement;
    tap->mask = mask;
    tap->callback = std::make_shared<const EventTapCallback>(std::move(callback));
    {
        std::lock_guard lock(m_mutex);
        tap->id = m_nextId++;
        auto taps = std::make_shared<Taps>(*m_taps);
        taps->insert(placement == TapPlacement::head ? taps->begin() : taps->end(), tap);
        m_taps = std::move(taps);
    }
    return std::make_unique<ChainedEventTap>(shared_from_this(), std::move(tap));
}

std::shared_ptr<const EventTapCallback> TapChain::liveCallback(const Tap& tap) const
{
    std::lock_guard lock(m_mutex);
    return tap.valid ? tap.callback : nullptr;
}

bool TapChain::anyEnabled(std::optional<InputEventType> type) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_taps->begin(), m_taps->end(), [&](const auto& tap) {
        return tap->valid && tap->attached && tap->enabled && (!type || maskContains(tap->mask, *type));
    });
}

QList<TapChain::TapState> TapChain::states() const
{
    std::lock_guard lock(m_mutex);
    QList<TapState> states;
    for (const auto& tap : *m_taps)
        states.append(
            {tap->id, tap->placement, tap->mask, tap->attached, tap->enabled, tap->disabledBySystem, tap->queueAddress});
    return states;
}

std::shared_ptr<TapChain::Tap> TapChain::find(quint64 id) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& tap : *m_taps)
        if (tap->id == id)
            return tap;
    return nullptr;
}

bool TapChain::attach(const std::shared_ptr<Tap>& tap, const std::shared_ptr<Queue>& queue)
{
    {
        std::lock_guard lock(m_mutex);
        if (!tap->valid || tap->attached || !queue || (m_hooks.mayAttach && !m_hooks.mayAttach(*queue)))
            return false;
        tap->attached = true;
        tap->queue = queue;
        tap->queueAddress = queue.get();
    }
    changed();
    return true;
}

void TapChain::setEnabled(const std::shared_ptr<Tap>& tap, bool enabled)
{
    {
        std::lock_guard lock(m_mutex);
        if (!tap->valid)
            return;
        if (!enabled) {
            tap->enabled = false;
        } else {
            if (m_hooks.mayEnable && !m_hooks.mayEnable(tap->disabledBySystem))
                return;
            tap->enabled = true;
            tap->disabledBySystem = false;
        }
    }
    changed();
}

bool TapChain::isEnabled(const Tap& tap) const
{
    std::lock_guard lock(m_mutex);
    return tap.valid && tap.enabled;
}

void TapChain::invalidate(const std::shared_ptr<Tap>& tap)
{
    // Released outside the lock: the callback's captures may come back to the chain when destroyed.
    std::shared_ptr<const EventTapCallback> released;
    {
        std::lock_guard lock(m_mutex);
        if (!tap->valid)
            return;
        tap->valid = false;
        tap->enabled = false;
        released = std::move(tap->callback);
        auto taps = std::make_shared<Taps>(*m_taps);
        std::erase(*taps, tap);
        m_taps = std::move(taps);
    }
    changed();
}

void TapChain::changed() const
{
    if (m_hooks.changed)
        m_hooks.changed();
}

void TapChain::disableBySystem(
    const std::shared_ptr<Tap>& tap, InputEventType reason, quint64 at, bool onlyIfEnabled)
{
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(m_mutex);
        if (!tap->valid || (onlyIfEnabled && !tap->enabled))
            return;
        tap->enabled = false;
        tap->disabledBySystem = true;
        queue = tap->queue.lock();
    }
    changed();
    if (!queue)
        return;
    queue->async([chain = shared_from_this(), tap, reason, at] {
        if (const auto callback = chain->liveCallback(*tap)) {
            InputEvent notice;
            notice.type = reason;
            notice.timestamp = at;
            (*callback)(notice);
        }
    });
}

TapDecision TapChain::dispatch(InputEvent& event, const Wait& wait)
{
    std::shared_ptr<const Taps> taps;
    {
        std::lock_guard lock(m_mutex);
        taps = m_taps;
    }
    for (const auto& tap : *taps) {
        std::shared_ptr<Queue> queue;
        std::shared_ptr<const EventTapCallback> callback;
        {
            std::lock_guard lock(m_mutex);
            if (!tap->valid || !tap->attached || !tap->enabled || !maskContains(tap->mask, event.type))
                continue;
            queue = tap->queue.lock();
            callback = tap->callback;
        }
        if (!queue)
            continue;
        TapCallOutcome outcome;
        if (queue->isCurrent()) {
            if (m_hooks.callOwnQueue) {
                outcome = m_hooks.callOwnQueue(*callback, event);
            } else {
                outcome = (*callback)(event) == TapDecision::swallow ? TapCallOutcome::swallow : TapCallOutcome::pass;
            }
        } else if (!wait.scheduler) {
            continue; // a dispatcher that cannot wait serves its own queue only
        } else {
            outcome = callTap(
                *wait.scheduler, *queue, [chain = shared_from_this(), tap] { return chain->liveCallback(*tap); },
                event, wait.timeout, wait.pollMicroseconds);
        }
        if (outcome == TapCallOutcome::swallow)
            return TapDecision::swallow;
        if (outcome == TapCallOutcome::timedOut)
            disableBySystem(tap, InputEventType::tapDisabledByTimeout, wait.now ? wait.now() : event.timestamp, true);
    }
    return TapDecision::pass;
}

void TapChain::disableOwnQueueTapsByTimeout(quint64 at)
{
    std::shared_ptr<const Taps> taps;
    {
        std::lock_guard lock(m_mutex);
        taps = m_taps;
    }
    for (const auto& tap : *taps) {
        std::shared_ptr<Queue> queue;
        {
            std::lock_guard lock(m_mutex);
            if (!tap->valid || !tap->attached || !tap->enabled)
                continue;
            queue = tap->queue.lock();
        }
        if (queue && queue->isCurrent())
            disableBySystem(tap, InputEventType::tapDisabledByTimeout, at, true);
    }
}

void TapChain::notify(const InputEvent& event)
{
    std::vector<std::pair<std::shared_ptr<Tap>, std::shared_ptr<Queue>>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& tap : *m_taps)
            if (tap->valid && tap->attached && tap->enabled && maskContains(tap->mask, event.type))
                if (auto queue = tap->queue.lock())
                    targets.emplace_back(tap, std::move(queue));
    }
    for (const auto& [tap, queue] : targets)
        queue->async([chain = shared_from_this(), tap = tap, event] {
            if (const auto callback = chain->liveCallback(*tap)) {
                InputEvent seen = event;
                (*callback)(seen);
            }
        });
}

} // namespace tav::platform
