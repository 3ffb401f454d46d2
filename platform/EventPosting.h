#pragma once
// Making and sending synthetic input: event sources, keyboard and mouse events,
// copies, the system's modifier-flag states, and posting to the session or to
// one process.

#include "platform/InputEvent.h"

#include <optional>

namespace tav::platform {

/// Whose modifier-flag state a source reads: the keyboard hardware alone, or the hardware
/// together with the events posted in the login session.
enum class EventSourceState { combinedSession, hidSystem };

/// A source synthetic events are made from.
struct EventSource {
    EventSourceState state = EventSourceState::combinedSession;

    bool operator==(const EventSource&) const = default;
};

class EventPosting {
public:
    virtual ~EventPosting() = default;

    virtual std::optional<EventSource> makeEventSource(EventSourceState state) = 0;
    /// A key-down or key-up with the key code, stamped now at the pointer's position, with no flags.
    virtual std::optional<InputEvent> makeKeyboardEvent(
        const EventSource& source, qint64 keyCode, bool isDown)
        = 0;
    /// A mouse event of `type` for `button` at `location`, stamped now, with no flags.
    virtual std::optional<InputEvent> makeMouseEvent(
        const EventSource& source, InputEventType type, QPointF location, qint64 button)
        = 0;
    virtual std::optional<InputEvent> copyEvent(const InputEvent& event) = 0;
    /// The modifier flags held now in that state (modifier and device bits, caps lock).
    virtual quint64 modifierFlags(EventSourceState state) const = 0;

    /// Posts at the session level: the event passes through every tap, then reaches the frontmost
    /// application. False when the system did not accept it.
    virtual bool post(const InputEvent& event) = 0;
    /// Posts straight to one process, past every tap (used to give withheld keys back).
    virtual bool postToProcess(qint32 processIdentifier, const InputEvent& event) = 0;
};

} // namespace tav::platform
