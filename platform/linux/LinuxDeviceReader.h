#pragma once
// The reader of the keyboards and mice: it opens every event device that is a
// keyboard or a mouse (never TAV's own device, never a touchpad or another
// absolute device), turns each frame into the platform's event records, hands
// them to the tap chain and writes what passes to TAV's output device. It
// grabs a device while a tap is enabled, taking or giving it back only while
// none of its keys is down, and releases on TAV's device whatever a device that
// goes away still held.
//
// It reads on the thread that runs its run loop (the engine's event thread),
// or else on a thread of its own started with the first tap. A tap attached to
// that run loop is called on the reader itself; a watchdog gives every device
// back to the desktop while such a callback runs past the time-out.

#include "platform/Scheduler.h"
#include "platform/TapChain.h"
#include "platform/linux/InputDevices.h"
#include "platform/linux/LinuxOutputDevice.h"

#include <QList>

#include <memory>

namespace tav::platform::linuxinput {

/// Whether the device has the letter keys of a keyboard.
bool isKeyboard(const InputDevice& device);

class DeviceReader {
public:
    struct DeviceState {
        QString node;
        QString name;
        bool isGrabbed = false;
    };

    DeviceReader(Scheduler& scheduler, std::shared_ptr<InputDeviceSystem> system,
        std::shared_ptr<LinuxOutputDevice> output, double timeout);
    /// Stops as stop() does.
    ~DeviceReader();
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    /// The taps the reader hands its events to.
    const std::shared_ptr<TapChain>& taps() const;
    /// Reads from now on: on the run loop's thread when one runs, else on a thread of its own.
    void ensureReading();
    /// The reader's run loop (see LinuxInput::makeReaderRunLoop); null while the last one made
    /// still exists.
    std::shared_ptr<RunLoop> makeRunLoop();
    /// Reading stops and every device is given back; waits for the reader unless it is the caller.
    void stop();

    /// The modifier flags held on every device read, and on the grabbed ones; caps lock apart.
    quint64 heldFlags() const;
    quint64 grabbedFlags() const;
    /// The caps-lock flag while caps lock is on.
    quint64 capsFlag() const;
    QList<DeviceState> devices() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tav::platform::linuxinput
