#pragma once
// TAV's own output device: the uinput device everything that passes the taps
// and everything TAV posts is written to, what it holds down and for whom, the
// modifier flags it holds, and the evdev form of a posted event.

#include "platform/Clock.h"
#include "platform/InputEvent.h"
#include "platform/ModifierKeys.h"
#include "platform/linux/InputDevices.h"

#include <linux/input-event-codes.h>

#include <array>
#include <atomic>
#include <bitset>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tav::platform::linuxinput {

/// The platform's modifier key of a Linux key code; null for other keys.
const ModifierKey* modifierOfLinuxKey(quint16 code);
/// Every Linux key code that is a modifier key, in order.
const std::vector<quint16>& modifierLinuxCodes();
/// A scroll event as wheel movement: lines as the notch axes, the fixed deltas as high-resolution
/// units (continuous deltas count points, ten to a notch).
void appendScroll(std::vector<RawInputEvent>& out, const InputEvent& event, quint64 timestamp);
/// The evdev events of a posted event; false for what TAV's device cannot say.
bool encodePosted(const InputEvent& event, quint64 at, std::vector<RawInputEvent>& out);

/// Points per wheel notch, and the high-resolution units of one notch.
inline constexpr double pointsPerLine = 10;
inline constexpr double hiResPerLine = 120;

/// Made on first use, destroyed by close(). Every member may be called from any thread.
class LinuxOutputDevice {
public:
    /// The name of TAV's output device; a device of that name is never read.
    static constexpr const char* name = "TAV virtual input";
    /// The holder of keys TAV's own posts put down; a device's holder is its non-zero id.
    static constexpr quint64 postedHolder = 0;

    LinuxOutputDevice(std::shared_ptr<InputDeviceSystem> system, const Clock& clock);

    /// Makes the device unless it exists or the output refuses; reports a failure once.
    bool ensure();
    bool exists() const;
    bool refuses() const;
    /// Whether `node` is the device's own node.
    bool isNode(const QString& node) const;
    /// Writes the events for `holder`; false without the device or when the write fails.
    bool write(const std::vector<RawInputEvent>& events, quint64 holder);
    /// Makes the device if needed and writes the events as posted.
    bool post(const std::vector<RawInputEvent>& events);
    /// Lets go of what the device holds for `holder`, or of everything when absent.
    void release(std::optional<quint64> holder);
    /// Whether the key is down on the device for `holder`.
    bool holds(quint16 code, quint64 holder) const;
    /// The modifier flags of the keys the device holds.
    quint64 flags() const { return m_flags.load(); }
    /// Refuses to make the device or post from now on.
    void refuse();
    /// Refuses, lets go of what the device holds and destroys it.
    void close();

private:
    bool ensureLocked();
    bool writeLocked(const std::vector<RawInputEvent>& events, quint64 holder);
    void releaseLocked(std::optional<quint64> holder);
    void updateFlagsLocked();

    const std::shared_ptr<InputDeviceSystem> m_system;
    const Clock& m_clock;
    mutable std::mutex m_mutex;
    std::unique_ptr<OutputDevice> m_output;
    bool m_refuses = false;
    bool m_failureReported = false;
    std::bitset<KEY_CNT> m_down;
    std::array<quint64, KEY_CNT> m_holder{};
    std::atomic<quint64> m_flags = 0;
};

} // namespace tav::platform::linuxinput
