#pragma once
// The seam between the Linux input backend and the system: event devices
// (open, read, grab, key state), their arrivals and removals, and TAV's own
// output device. The real implementation sits on libevdev and libudev
// (EvdevInputDevices); tests give fakes, since /dev/input and /dev/uinput need
// not exist where they run.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tav::platform::linuxinput {

/// One evdev event as read or written. The time stamp counts nanoseconds of uptime (the clock's base).
struct RawInputEvent {
    quint64 timestamp = 0;
    quint16 type = 0;
    quint16 code = 0;
    qint32 value = 0;

    bool operator==(const RawInputEvent&) const = default;
};

enum class DeviceReadStatus {
    event,
    /// Nothing more to read now.
    empty,
    /// The device went away or failed for good.
    gone,
};

/// One opened event device.
class InputDevice {
public:
    virtual ~InputDevice() = default;

    virtual QString name() const = 0;
    /// Becomes readable when events wait.
    virtual int pollDescriptor() const = 0;
    virtual bool hasEventType(quint16 type) const = 0;
    virtual bool hasEventCode(quint16 type, quint16 code) const = 0;
    /// The next event, without blocking.
    virtual DeviceReadStatus read(RawInputEvent& event) = 0;
    /// Takes the device for this process alone (EVIOCGRAB), or gives it back; false when refused.
    virtual bool setGrabbed(bool grabbed) = 0;
    /// Whether any key or button is down on the device now, as the kernel reports it (EVIOCGKEY).
    virtual bool anyKeyDown() const = 0;
    virtual bool isLedOn(quint16 led) const = 0;
};

struct DeviceChange {
    enum class Kind { added, removed };
    Kind kind = Kind::added;
    /// The event device node, always /dev/input/event<N>.
    QString node;
};

/// Arrivals and removals of event devices.
class DeviceMonitor {
public:
    virtual ~DeviceMonitor() = default;

    virtual int pollDescriptor() const = 0;
    /// The next change waiting, without blocking; absent when none waits.
    virtual std::optional<DeviceChange> next() = 0;
};

/// TAV's own virtual input device; what is written to it reaches the desktop as input.
class OutputDevice {
public:
    virtual ~OutputDevice() = default;

    /// Its event device node once the system made one (empty until then).
    virtual QString node() const = 0;
    /// Writes the events in order; the caller ends each frame with a SYN_REPORT.
    virtual bool write(const std::vector<RawInputEvent>& events) = 0;
};

class InputDeviceSystem {
public:
    virtual ~InputDeviceSystem() = default;

    /// The event device nodes present now.
    virtual QStringList eventDeviceNodes() = 0;
    /// Made before the enumeration, so no arrival in between is missed; null without hot-plugging.
    virtual std::unique_ptr<DeviceMonitor> makeMonitor() = 0;
    /// Opens a device node for reading; null with `error` set when it cannot be opened.
    virtual std::unique_ptr<InputDevice> open(const QString& node, QString& error) = 0;
    /// Whether TAV's output device could be made: the uinput node opens for writing.
    virtual bool canCreateOutput() = 0;
    /// Makes TAV's output device; null with `error` set when it cannot be made.
    virtual std::unique_ptr<OutputDevice> createOutput(const QString& name, QString& error) = 0;
};

/// Whether a node names an event device (/dev/input/event<N>); nodes from the system are checked
/// before they are opened.
bool isEventDeviceNode(const QString& node);

} // namespace tav::platform::linuxinput
