#pragma once
// Session-level event taps: a callback that sees every event of the chosen
// types before applications do, and passes, rewrites or swallows it.

#include "platform/InputEvent.h"
#include "platform/Scheduler.h"

#include <functional>
#include <memory>

namespace tav::platform {

/// Where a new tap joins the chain: before every tap there (head) or after them (tail).
enum class TapPlacement { head, tail };

enum class TapDecision { pass, swallow };

/// Called on the queue the tap is attached to. Rewriting `event` in place and passing replaces it.
/// A tap the system disabled gets one call with type tapDisabledByTimeout or tapDisabledByUserInput;
/// its decision is ignored.
using EventTapCallback = std::function<TapDecision(InputEvent& event)>;

/// One installed tap. A new tap is disabled; it sees events once attached and enabled.
/// Destroying it invalidates it.
class EventTap {
public:
    virtual ~EventTap() = default;

    /// Delivers the callbacks on `queue` (a run loop or the main queue) from now on; false when the
    /// tap's run-loop source cannot be made. A tap attaches once.
    virtual bool attach(const std::shared_ptr<Queue>& queue) = 0;
    virtual void setEnabled(bool enabled) = 0;
    /// Whether the system reports the tap enabled.
    virtual bool isEnabled() const = 0;
    /// Removes the tap for good; no callback starts after this returns.
    virtual void invalidate() = 0;
};

class EventTaps {
public:
    virtual ~EventTaps() = default;

    /// An active tap at the session level for the types in `mask`; null when the system refuses it.
    virtual std::unique_ptr<EventTap> createSessionTap(
        TapPlacement placement, EventTypeMask mask, EventTapCallback callback)
        = 0;
    /// A run loop whose thread is the one that reads the input, so that a tap attached to it is
    /// called without a hand-off between threads; null where the taps have no such thread (the
    /// scheduler's run loop serves then).
    virtual std::shared_ptr<RunLoop> makeReaderRunLoop() { return nullptr; }
};

} // namespace tav::platform
