/*
 * Connects the InputDeviceSystem interface to the kernel's input devices. eventDeviceNodes lists
 * nodes and makeMonitor reports later arrivals and removals, both through udev; open turns a node
 * into an EvdevDevice that yields raw events, and createOutput makes a virtual device to write
 * events to. The three device classes own the C handles passed to their constructors and release
 * them in their destructors, while the factory methods release them when a step fails. Reading
 * does not block: pollDescriptor() gives what to wait on, and read() or next() is then called
 * until nothing is left.
 */
#include "platform/linux/EvdevInputDevices.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <libudev.h>

#include <QDir>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace tav::platform::linuxinput {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class EvdevDevice final : public InputDevice {
public:
    EvdevDevice(int descriptor, libevdev* device)
        : m_descriptor(descriptor)
        , m_device(device)
    {
    }
    ~EvdevDevice() override
    {
        // libevdev_free leaves the descriptor open, so it is closed separately, after libevdev's
        // last use of it.
        libevdev_free(m_device);
        ::close(m_descriptor); // closing also ends a grab
    }

    QString name() const override
    {
        const char* name = libevdev_get_name(m_device);
        return name ? QString::fromUtf8(name, qsizetype(strnlen(name, 256))) : QString();
    }
    int pollDescriptor() const override { return m_descriptor; }
    bool hasEventType(quint16 type) const override { return libevdev_has_event_type(m_device, type) == 1; }
    bool hasEventCode(quint16 type, quint16 code) const override
    {
        return libevdev_has_event_code(m_device, type, code) == 1;
    }

    // Returns one event per call and `empty` once the kernel's queue is drained. `event` is
    // written only when the status is `event`; an error other than EAGAIN or EINTR, such as ENODEV
    // after unplugging, gives `gone`.
    DeviceReadStatus read(RawInputEvent& event) override
    {
        for (;;) {
            input_event raw{};
            const int rc = libevdev_next_event(
                m_device, m_syncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL, &raw);
            if (rc == LIBEVDEV_READ_STATUS_SYNC && !m_syncing) {
                // Events were dropped: what follows brings the device's state up to date.
                m_syncing = true;
                // The SYN_DROPPED event in `raw` is not passed on; the next call uses the sync
                // flag and fetches the differences.
                continue;
            }
            if (rc == -EAGAIN) {
                // While syncing, -EAGAIN means just that the differences are used up. Newer events
                // may already wait, so normal reading is tried before `empty` is returned;
                // otherwise a caller could go back to polling too early.
                if (m_syncing) {
                    m_syncing = false;
                    continue;
                }
                return DeviceReadStatus::empty;
            }
            if (rc == -EINTR)
                continue;
            if (rc != LIBEVDEV_READ_STATUS_SUCCESS && rc != LIBEVDEV_READ_STATUS_SYNC)
                return DeviceReadStatus::gone;
            // Seconds and microseconds become nanoseconds: 12 s and 345678 µs give 12345678000.
            event.timestamp = quint64(raw.input_event_sec) * 1000000000ull + quint64(raw.input_event_usec) * 1000ull;
            event.type = raw.type;
            event.code = raw.code;
            event.value = raw.value;
            return DeviceReadStatus::event;
        }
    }

    bool setGrabbed(bool grabbed) override
    {
        return libevdev_grab(m_device, grabbed ? LIBEVDEV_GRAB : LIBEVDEV_UNGRAB) == 0;
    }

    bool anyKeyDown() const override
    {
        // Asks the kernel instead of libevdev, whose own key state follows only the events read so
        // far. There is one bit per key code; a failed request counts as no key down.
        std::array<unsigned char, KEY_CNT / 8 + 1> bits{};
        if (::ioctl(m_descriptor, EVIOCGKEY(bits.size()), bits.data()) < 0)
            return false;
        for (const unsigned char byte : bits)
            if (byte != 0)
                return true;
        return false;
    }

    bool isLedOn(quint16 led) const override
    {
        std::array<unsigned char, LED_CNT / 8 + 1> bits{};
        if (led >= LED_CNT || ::ioctl(m_descriptor, EVIOCGLED(bits.size()), bits.data()) < 0)
            return false;
        // Led 9 is bit 1 of byte 1, as 9 / 8 = 1 and 9 % 8 = 1. The range check above keeps the
        // index inside `bits`.
        return (bits[led / 8] >> (led % 8)) & 1;
    }

private:
    int m_descriptor;
    libevdev* m_device;
    bool m_syncing = false;
};

class UdevMonitor final : public DeviceMonitor {
public:
    UdevMonitor(udev* context, udev_monitor* monitor)
        : m_context(context)
        , m_monitor(monitor)
    {
    }
    ~UdevMonitor() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_context);
    }

    int pollDescriptor() const override { return udev_monitor_get_fd(m_monitor); }

    std::optional<DeviceChange> next() override
    {
        // Devices without an event node and actions other than add and remove are consumed and
        // skipped, so an empty result means libudev had nothing more to hand over.
        while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            std::optional<DeviceChange> change;
            if (action && node) {
                const QString path = QString::fromUtf8(node);
                if (isEventDeviceNode(path)) {
                    if (std::strcmp(action, "add") == 0)
                        change = DeviceChange{DeviceChange::Kind::added, path};
                    else if (std::strcmp(action, "remove") == 0)
                        change = DeviceChange{DeviceChange::Kind::removed, path};
                }
            }
            // `action` and `node` point into the device, so it is released only after `path` has
            // copied the node.
            udev_device_unref(device);
            if (change)
                return change;
        }
        return std::nullopt;
    }

private:
    udev* m_context;
    udev_monitor* m_monitor;
};

class UinputDevice final : public OutputDevice {
public:
    UinputDevice(libevdev* prototype, libevdev_uinput* device)
        : m_prototype(prototype)
        , m_device(device)
    {
    }
    ~UinputDevice() override
    {
        libevdev_uinput_destroy(m_device);
        libevdev_free(m_prototype);
    }

    QString node() const override
    {
        const char* node = libevdev_uinput_get_devnode(m_device);
        return node ? QString::fromUtf8(node) : QString();
    }

    // Stops at the first event that cannot be written; those before it have already been sent. No
    // SYN_REPORT is added, so `events` must hold the ones that close its groups.
    bool write(const std::vector<RawInputEvent>& events) override
    {
        for (const auto& event : events)
            if (libevdev_uinput_write_event(m_device, event.type, event.code, event.value) != 0)
                return false;
        return true;
    }

private:
    libevdev* m_prototype;
    libevdev_uinput* m_device;
};

// The codes TAV's device carries: every keyboard key and the mouse buttons, but no joystick,
// gamepad or tablet buttons, so the desktop takes it for a keyboard and a mouse and nothing else.
void enableCodes(libevdev* device)
{
    libevdev_enable_event_type(device, EV_KEY);
    // Three ranges are enabled: 0x001 to 0x0ff, 0x110 to 0x117 and 0x160 to 0x2bf. The bounds
    // BTN_MISC and BTN_TRIGGER_HAPPY are excluded, BTN_TASK is included.
    for (unsigned code = KEY_ESC; code < BTN_MISC; ++code)
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    for (unsigned code = BTN_LEFT; code <= BTN_TASK; ++code)
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    for (unsigned code = KEY_OK; code < BTN_TRIGGER_HAPPY; ++code)
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    libevdev_enable_event_type(device, EV_REL);
    for (const unsigned code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        libevdev_enable_event_code(device, EV_REL, code, nullptr);
    libevdev_enable_event_type(device, EV_MSC);
    libevdev_enable_event_code(device, EV_MSC, MSC_SCAN, nullptr);
}

} // namespace

QStringList EvdevInputDevices::eventDeviceNodes()
{
    QStringList nodes;
    udev* context = udev_new();
    udev_enumerate* enumerate = context ? udev_enumerate_new(context) : nullptr;
    if (enumerate) {
        udev_enumerate_add_match_subsystem(enumerate, "input");
        udev_enumerate_add_match_sysname(enumerate, "event*");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            // The list holds sysfs paths. A device unplugged since the scan gives null and is left
            // out.
            udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            if (!device)
                continue;
            if (const char* node = udev_device_get_devnode(device)) {
                const QString path = QString::fromUtf8(node);
                if (isEventDeviceNode(path))
                    nodes.append(path);
            }
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
    }
    if (context)
        udev_unref(context);
    // Also taken when udev answers but finds no event node. Device nodes are neither regular files
    // nor folders to QDir, so they show up only with QDir::System.
    if (nodes.isEmpty()) {
        // Without udev's view the nodes themselves are the list.
        for (const QString& name :
            QDir(QStringLiteral("/dev/input")).entryList({QStringLiteral("event*")}, QDir::System))
            if (const QString path = QStringLiteral("/dev/input/") + name; isEventDeviceNode(path))
                nodes.append(path);
    }
    return nodes;
}

std::unique_ptr<DeviceMonitor> EvdevInputDevices::makeMonitor()
{
    udev* context = udev_new();
    if (!context)
        return nullptr;
    // The "udev" source reports a device after udev has handled its rules, so its node and
    // permissions are in place; the "kernel" source would be earlier.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    // Receiving must never block the reader.
    const int descriptor = udev_monitor_get_fd(monitor);
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    return std::make_unique<UdevMonitor>(context, monitor);
}

std::unique_ptr<InputDevice> EvdevInputDevices::open(const QString& node, QString& error)
{
    if (!isEventDeviceNode(node)) {
        error = QStringLiteral("not an event device");
        return nullptr;
    }
    // read() depends on O_NONBLOCK: without it an empty queue would block instead of giving
    // -EAGAIN. O_CLOEXEC keeps started programs from inheriting the device.
    const int descriptor = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = systemError(errno);
        return nullptr;
    }
    libevdev* device = nullptr;
    if (const int rc = libevdev_new_from_fd(descriptor, &device); rc < 0) {
        error = systemError(-rc);
        ::close(descriptor);
        return nullptr;
    }
    // Time stamps on the monotonic clock, the base of the platform's clock.
    libevdev_set_clock_id(device, CLOCK_MONOTONIC);
    return std::make_unique<EvdevDevice>(descriptor, device);
}

bool EvdevInputDevices::canCreateOutput()
{
    // Opening the node creates no device, so this only tests whether it can be opened for writing.
    const int descriptor = ::open(uinputNode, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

std::unique_ptr<OutputDevice> EvdevInputDevices::createOutput(const QString& name, QString& error)
{
    libevdev* prototype = libevdev_new();
    if (!prototype) {
        error = systemError(ENOMEM);
        return nullptr;
    }
    libevdev_set_name(prototype, name.toUtf8().constData());
    libevdev_set_id_bustype(prototype, BUS_VIRTUAL);
    // The codes are fixed when the device is created and the kernel drops events with others, so
    // this has to come before the creation below.
    enableCodes(prototype);
    libevdev_uinput* device = nullptr;
    // With LIBEVDEV_UINPUT_OPEN_MANAGED libevdev opens uinput itself and closes it in
    // libevdev_uinput_destroy, so no descriptor is kept here.
    if (const int rc = libevdev_uinput_create_from_device(prototype, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
        rc < 0) {
        error = systemError(-rc);
        libevdev_free(prototype);
        return nullptr;
    }
    return std::make_unique<UinputDevice>(prototype, device);
}

} // namespace tav::platform::linuxinput
