#pragma once
// One keyboard, mouse or scroll event as event taps see it and as posting
// sends it: a plain value (no heap members) with the fields the engine, the
// recorder and the outputs read or write. Type numbers, flag bits and key codes
// are the macOS values the data files store.

#include "platform/KeyCodes.h"

#include <QPointF>
#include <QtGlobal>

namespace tav::platform {

/// Event types. The numbers build the type mask of a tap: bit n for type n.
enum class InputEventType : quint32 {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    /// Notices to one tap's callback that the system disabled that tap; never in a mask.
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

/// A set of event types, bit n for type n.
using EventTypeMask = quint64;

constexpr EventTypeMask eventTypeBit(InputEventType type)
{
    const auto n = quint32(type);
    return n < 64 ? EventTypeMask(1) << n : 0;
}

constexpr bool maskContains(EventTypeMask mask, InputEventType type)
{
    return (mask & eventTypeBit(type)) != 0;
}

/// Bits of the flags word.
namespace EventFlag {
inline constexpr quint64 capsLock = 0x10000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 numericPad = 0x200000;
inline constexpr quint64 help = 0x400000;
inline constexpr quint64 function = 0x800000;
/// Set on every hardware event.
inline constexpr quint64 nonCoalesced = 0x100;
/// Which physical key of a pair is down (device-dependent bits).
inline constexpr quint64 leftControlKey = 0x1;
inline constexpr quint64 leftShiftKey = 0x2;
inline constexpr quint64 rightShiftKey = 0x4;
inline constexpr quint64 leftCommandKey = 0x8;
inline constexpr quint64 rightCommandKey = 0x10;
inline constexpr quint64 leftOptionKey = 0x20;
inline constexpr quint64 rightOptionKey = 0x40;
inline constexpr quint64 rightControlKey = 0x2000;
} // namespace EventFlag

/// Phase of a continuous (trackpad) scroll gesture.
namespace ScrollPhase {
inline constexpr qint64 none = 0;
inline constexpr qint64 began = 1;
inline constexpr qint64 changed = 2;
inline constexpr qint64 ended = 4;
inline constexpr qint64 cancelled = 8;
inline constexpr qint64 mayBegin = 128;
} // namespace ScrollPhase

/// Phase of the momentum events that follow a flick.
namespace MomentumPhase {
inline constexpr qint64 none = 0;
inline constexpr qint64 begin = 1;
inline constexpr qint64 continuing = 2;
inline constexpr qint64 end = 3;
} // namespace MomentumPhase

struct InputEvent {
    InputEventType type = InputEventType::null;
    quint64 flags = 0;
    /// Nanoseconds of uptime (the clock's base); 0 when the event carries none.
    quint64 timestamp = 0;
    /// Pointer position in global display coordinates.
    QPointF location;
    /// The 64-bit user-data field (field 42); holds the synthetic-event marker of posted events.
    qint64 userData = 0;
    /// The process the event is going to (field 40); 0 when unknown.
    qint64 targetProcessIdentifier = 0;
    qint64 keyCode = 0;
    bool isAutorepeat = false;
    /// 0 left, 1 right, 2 middle, higher the other buttons.
    qint64 mouseButton = 0;
    qint64 clickState = 0;
    /// Axis 1 is vertical (positive up), axis 2 horizontal (positive left).
    qint64 scrollLineDeltaAxis1 = 0;
    qint64 scrollLineDeltaAxis2 = 0;
    double scrollFixedDeltaAxis1 = 0;
    double scrollFixedDeltaAxis2 = 0;
    qint64 scrollPointDeltaAxis1 = 0;
    qint64 scrollPointDeltaAxis2 = 0;
    bool scrollIsContinuous = false;
    qint64 scrollPhase = ScrollPhase::none;
    qint64 momentumPhase = MomentumPhase::none;

    /// The scroll movement as readers take it: points of a continuous device (the fixed-point
    /// deltas where a movement under half a point rounded the points to 0), lines of a wheel.
    double scrollDeltaAxis1() const
    {
        return scrollDelta(scrollLineDeltaAxis1, scrollFixedDeltaAxis1, scrollPointDeltaAxis1);
    }
    double scrollDeltaAxis2() const
    {
        return scrollDelta(scrollLineDeltaAxis2, scrollFixedDeltaAxis2, scrollPointDeltaAxis2);
    }

    bool operator==(const InputEvent&) const = default;

private:
    double scrollDelta(qint64 lines, double fixed, qint64 points) const
    {
        if (!scrollIsContinuous)
            return double(lines);
        return points != 0 ? double(points) : fixed;
    }
};

/// The press or release of mouse button `button` (0 left, 1 right, higher the others).
constexpr InputEventType mouseButtonType(qint64 button, bool isDown)
{
    if (button == 0)
        return isDown ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
    if (button == 1)
        return isDown ? InputEventType::rightMouseDown : InputEventType::rightMouseUp;
    return isDown ? InputEventType::otherMouseDown : InputEventType::otherMouseUp;
}

/// The movement of the pointer while mouse button `button` is held.
constexpr InputEventType mouseDraggedType(qint64 button)
{
    return button == 0 ? InputEventType::leftMouseDragged
        : button == 1  ? InputEventType::rightMouseDragged
                       : InputEventType::otherMouseDragged;
}

/// The five modifier bits (control 1, option 2, shift 4, command 8, function 16) of a flags word;
/// every other flag bit is ignored.
constexpr qint64 modifierBitsFromFlags(quint64 flags)
{
    return ((flags & EventFlag::control) ? 1 : 0) | ((flags & EventFlag::option) ? 2 : 0)
        | ((flags & EventFlag::shift) ? 4 : 0) | ((flags & EventFlag::command) ? 8 : 0)
        | ((flags & EventFlag::function) ? 16 : 0);
}

/// The flags word of the five modifier bits; bits above 16 are ignored.
constexpr quint64 flagsFromModifierBits(qint64 bits)
{
    return ((bits & 1) ? EventFlag::control : 0) | ((bits & 2) ? EventFlag::option : 0)
        | ((bits & 4) ? EventFlag::shift : 0) | ((bits & 8) ? EventFlag::command : 0)
        | ((bits & 16) ? EventFlag::function : 0);
}

} // namespace tav::platform
