#pragma once
// Global input on a Linux desktop, under X11 and Wayland alike: the session's
// event taps over the keyboards and mice among the event devices, posting
// through TAV's own virtual input device, and the two access checks.
//
// A reader thread reads every keyboard and mouse, turns each event into the
// platform's event record and hands it to the enabled taps in order (head taps
// first, then tail taps, each on the queue it was attached to), waiting for
// each verdict at most tapTimeout; a tap on the reader's own run loop is called
// on the reader itself, under a watchdog. What passes is written to TAV's output
// device; what is swallowed is dropped. A device is grabbed, so that only TAV's
// device carries its input to the desktop, only while a tap is enabled, and is
// taken or given back only while none of its keys is down. TAV's output device
// is never read, so nothing TAV posts comes back as input.

#include "platform/EventPosting.h"
#include "platform/EventTap.h"
#include "platform/InputAccess.h"
#include "platform/linux/InputDevices.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace tav::platform {

class LinuxInput final : public InputAccess, public EventTaps, public EventPosting {
public:
    /// Seconds a tap's callback may take before the tap is disabled by timeout and the event goes on.
    static constexpr double tapTimeout = 0.5;
    /// The name of TAV's output device; a device of that name is never read.
    static constexpr const char* outputDeviceName = "TAV virtual input";

    struct DeviceInfo {
        QString node;
        QString name;
        bool isGrabbed = false;
    };

    /// `timeout` replaces tapTimeout only for tests that must not depend on the machine's speed.
    LinuxInput(Scheduler& scheduler, std::unique_ptr<linuxinput::InputDeviceSystem> system,
        double timeout = tapTimeout);
    /// Stops as stop() does.
    ~LinuxInput() override;
    LinuxInput(const LinuxInput&) = delete;
    LinuxInput& operator=(const LinuxInput&) = delete;

    /// Ends the run: reading stops, every device is given back, whatever TAV's device holds is
    /// released and the device is destroyed. Taps and posts are refused from then on.
    void stop();

    /// Listening: at least one keyboard event device opens for reading.
    bool preflightListenAccess() const override;
    /// There is nothing to ask the system: answers the check.
    bool requestListenAccess() override;
    /// Posting: TAV's output device exists or the uinput node opens for writing.
    bool preflightPostAccess() const override;
    bool requestPostAccess() override;

    /// Null without listen access or when TAV's output device cannot be made, since a tap could then
    /// neither see nor give back anything.
    std::unique_ptr<EventTap> createSessionTap(
        TapPlacement placement, EventTypeMask mask, EventTapCallback callback) override;
    /// The reader's own run loop: the thread that runs it reads the devices (taking over from the
    /// backend's own reader thread, and handing back when it ends), posted tasks wake it and its
    /// timers are its poll's time-out. A tap attached to it is called right on the reader, with no
    /// hand-off; a watchdog gives every device back to the desktop once such a callback runs past
    /// the time-out, and the tap is disabled by time-out when the callback returns. There is one
    /// such loop at a time: null while the last one made still exists.
    std::shared_ptr<RunLoop> makeReaderRunLoop() override;

    std::optional<EventSource> makeEventSource(EventSourceState state) override;
    /// Absent for a key code no Linux key has.
    std::optional<InputEvent> makeKeyboardEvent(const EventSource& source, qint64 keyCode, bool isDown) override;
    /// Absent for a button beyond the eight mouse buttons.
    std::optional<InputEvent> makeMouseEvent(
        const EventSource& source, InputEventType type, QPointF location, qint64 button) override;
    std::optional<InputEvent> copyEvent(const InputEvent& event) override;
    /// hidSystem: the modifier keys held on every keyboard read, and caps lock; combinedSession: those
    /// held on the grabbed devices, those TAV's device holds, and caps lock.
    quint64 modifierFlags(EventSourceState state) const override;
    /// Writes the event to TAV's device. It reaches the focused application without passing the taps
    /// again; the enabled taps are told of it afterwards (their verdict changes nothing), as the
    /// engine follows the modifier changes of its own output. A mouse event clicks where the pointer
    /// is: a relative device cannot place it.
    bool post(const InputEvent& event) override;
    /// The desktop has no way to send input to one process; TAV's device reaches the focused
    /// application, which is the process every caller posts to (the one the withheld keys were typed
    /// into). It goes past the taps entirely.
    bool postToProcess(qint32 processIdentifier, const InputEvent& event) override;

    /// The devices read now.
    QList<DeviceInfo> devices() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tav::platform
