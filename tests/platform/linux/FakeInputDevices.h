/*
 * Lets a test play the part of the kernel's input devices while the code under test works through
 * the object from system(). The nested classes behind that object refer back to one
 * FakeInputDevices and share its mutex. A typed frame is queued on its device and signals the
 * device's eventfd; the reader takes the events one by one, and the eventfd is drained once the
 * queue is found empty. Plugging and unplugging travel the same way through the change queue and
 * the monitor's descriptor. Output is recorded as it is written, and waitUntil() lets a test wait
 * for a result.
 */
#pragma once
// An input device system in memory for the Linux input tests: keyboards, mice
// and touchpads a test types on, plugged in and out, and TAV's output device
// recording what is written to it. Devices model the kernel: a key's state
// changes when it is typed, events typed while a device is not grabbed reach
// the desktop directly, and every descriptor is a real eventfd the reader polls.

#include "platform/linux/InputDevices.h"

#include <linux/input-event-codes.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QMap>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace tav::test {

using platform::linuxinput::DeviceChange;
using platform::linuxinput::DeviceReadStatus;
using platform::linuxinput::RawInputEvent;

/// One key event as written: code and value.
struct KeyWrite {
    quint16 code = 0;
    // As in the kernel's key events: 1 for down, 0 for up, 2 for a repeat.
    qint32 value = 0;
    // Lets lists of writes be compared whole in a test's EXPECT_EQ.
    bool operator==(const KeyWrite&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KeyWrite. Without it a failed comparison would print raw bytes.
inline void PrintTo(const KeyWrite& write, std::ostream* out)
{
    *out << "{" << write.code << ", " << write.value << "}";
}

class FakeInputDevices {
public:
    // Shared between the device map and each opened handle, and destroyed with the last of them.
    // It must not be copied, because each copy would close the same descriptor.
    struct Device {
        QString name;
        QSet<quint32> codes; // type << 16 | code
        QSet<quint16> types;
        // Follows what is typed, whether or not the device is grabbed, so it can tell that a key
        // was already held before a grab.
        QSet<quint16> down;
        bool grabbed = false;
        bool gone = false;
        bool capsLed = false;
        // Events the reader has yet to take. They are queued here with or without a grab; the grab
        // only decides whether toDesktop gets them too.
        std::deque<RawInputEvent> pending;
        std::vector<RawInputEvent> toDesktop;
        // Non-blocking, because the drain in read() may find the counter at zero and must then
        // return at once.
        int descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ~Device() { ::close(descriptor); }
    };

    ~FakeInputDevices() { ::close(m_monitorDescriptor); }

    // Nanoseconds of the steady clock, so the stamps of successive frames never run backwards.
    static quint64 now()
    {
        return quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    }

    // MARK: Devices

    void addKeyboard(const QString& node, const QString& name = QStringLiteral("Fake keyboard"))
    {
        // KEY_ESC is 1 and BTN_MISC is 256, so the keyboard has the codes 1 to 255 and no mouse
        // buttons.
        QSet<quint32> codes;
        for (quint16 code = KEY_ESC; code < BTN_MISC; ++code)
            codes.insert(key(EV_KEY, code));
        // Adding does not announce anything: the node is simply in the list the reader asks for. A
        // device added later needs plug() as well.
        add(node, name, codes, {EV_KEY});
    }
    void addMouse(const QString& node)
    {
        QSet<quint32> codes;
        for (quint16 code = BTN_LEFT; code <= BTN_TASK; ++code)
            codes.insert(key(EV_KEY, code));
        for (quint16 code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
            codes.insert(key(EV_REL, code));
        add(node, QStringLiteral("Fake mouse"), codes, {EV_KEY, EV_REL});
    }
    // The multitouch axis and EV_ABS are what set this apart from the mouse, which has a left
    // button and REL_X too.
    void addTouchpad(const QString& node)
    {
        add(node, QStringLiteral("Fake touchpad"),
            {key(EV_KEY, BTN_LEFT), key(EV_REL, REL_X), key(EV_ABS, ABS_MT_POSITION_X)}, {EV_KEY, EV_REL, EV_ABS});
    }
    // Looked at only when a device is opened, so a handle that is already open keeps working.
    void setOpenable(const QString& node, bool openable)
    {
        std::lock_guard lock(m_mutex);
        if (openable)
            m_unopenable.remove(node);
        else
            m_unopenable.insert(node);
    }
    // The node must have been added before. For an unknown one, operator[] would insert a null
    // pointer and the access would fail.
    void setCapsLockLed(const QString& node, bool on)
    {
        std::lock_guard lock(m_mutex);
        m_devices[node]->capsLed = on;
    }
    /// Announces a device added after the reader started.
    void plug(const QString& node) { announce({DeviceChange::Kind::added, node}); }
    /// The device goes away: reads fail from now on and its removal is announced.
    void unplug(const QString& node)
    {
        {
            // The lock has its own block because announce() takes the same mutex, which is not
            // recursive.
            std::lock_guard lock(m_mutex);
            m_devices[node]->gone = true;
            // Wakes a reader that is polling the device, so that its next read() learns the device
            // is gone.
            signal(m_devices[node]->descriptor);
        }
        announce({DeviceChange::Kind::removed, node});
    }

    // MARK: Typing

    /// One frame of events and its SYN_REPORT, as the kernel reports it.
    void frame(const QString& node, const QList<RawInputEvent>& events)
    {
        // Held for the whole frame: the reader cannot find the queue empty halfway through, and
        // the grab cannot change between two events of one frame.
        std::lock_guard lock(m_mutex);
        Device& device = *m_devices[node];
        const quint64 at = now();
        QList<RawInputEvent> stamped;
        for (RawInputEvent event : events) {
            // A timestamp of 0 means now, which is what press(), repeat() and release() pass. A
            // test that needs exact times gives its own.
            event.timestamp = event.timestamp ? event.timestamp : at;
            // A repeat says nothing new about whether the key is down, so only values 1 and 0
            // change the state.
            if (event.type == EV_KEY && event.value != 2) {
                if (event.value)
                    device.down.insert(event.code);
                else
                    device.down.remove(event.code);
            }
            stamped.append(event);
        }
        stamped.append({at, EV_SYN, SYN_REPORT, 0});
        // The grab is judged at the moment of typing. A grab taken later does not call back what
        // the desktop already has.
        if (!device.grabbed) {
            device.toDesktop.insert(device.toDesktop.end(), stamped.begin(), stamped.end());
            m_changed.notify_all();
        }
        for (const auto& event : std::as_const(stamped))
            device.pending.push_back(event);
        signal(device.descriptor);
    }
    // Pressing a key queues two events: the key with value 1 and the closing SYN_REPORT.
    void press(const QString& node, quint16 code) { frame(node, {{0, EV_KEY, code, 1}}); }
    void repeat(const QString& node, quint16 code) { frame(node, {{0, EV_KEY, code, 2}}); }
    void release(const QString& node, quint16 code) { frame(node, {{0, EV_KEY, code, 0}}); }

    // MARK: What a test looks at

    bool isGrabbed(const QString& node) const
    {
        std::lock_guard lock(m_mutex);
        // value() gives a null pointer for an unknown node, which counts here as not grabbed.
        return m_devices.value(node) && m_devices.value(node)->grabbed;
    }
    /// The key events that reached the desktop from the device itself, while it was not grabbed.
    QList<KeyWrite> keysToDesktop(const QString& node) const
    {
        std::lock_guard lock(m_mutex);
        QList<KeyWrite> keys;
        // The node must be known. The pointer returned by value() is temporary, but the map keeps
        // the device alive while the lock is held.
        for (const auto& event : std::as_const(m_devices.value(node)->toDesktop))
            if (event.type == EV_KEY)
                keys.append({event.code, event.value});
        return keys;
    }
    /// Every event written to TAV's device, SYN_REPORTs included.
    QList<RawInputEvent> written() const
    {
        std::lock_guard lock(m_mutex);
        return QList<RawInputEvent>(m_written.begin(), m_written.end());
    }
    QList<KeyWrite> writtenKeys() const
    {
        QList<KeyWrite> keys;
        // written() locks and returns a copy, so this method must not hold the mutex itself.
        for (const auto& event : written())
            if (event.type == EV_KEY)
                keys.append({event.code, event.value});
        return keys;
    }
    /// Runs on the writing thread after each write to TAV's device, outside the lock, for a test
    /// that must act at an exact moment of the output; set it before anything writes.
    std::function<void()> afterWrite;

    /// The keys TAV's device holds down.
    QSet<quint16> outputHeld() const
    {
        std::lock_guard lock(m_mutex);
        return QSet<quint16>(m_outputHeld.begin(), m_outputHeld.end());
    }
    bool hasOutput() const
    {
        std::lock_guard lock(m_mutex);
        return m_outputExists;
    }
    // Affects only attempts to create an output from now on; one that exists keeps accepting
    // writes.
    void setOutputAvailable(bool available)
    {
        std::lock_guard lock(m_mutex);
        m_outputAvailable = available;
    }
    /// Every event the reader took from the device so far.
    bool allRead(const QString& node) const
    {
        // An empty queue means the events were taken, not that the reader has finished acting on
        // them.
        std::lock_guard lock(m_mutex);
        return m_devices.value(node)->pending.empty();
    }

    /// Waits until `condition` holds, for at most `seconds`; `idle` runs between checks (the main
    /// queue, where a test needs it).
    bool waitUntil(const std::function<bool()>& condition, double seconds = 5,
        const std::function<void()>& idle = {}) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is called without the lock, because conditions usually ask methods such as
        // isGrabbed() that take it themselves.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (idle)
                idle();
            std::unique_lock lock(m_mutex);
            // Not every change notifies, and one may slip in between the check and the wait. The
            // short timeout bounds the delay in both cases to about 2 ms.
            m_changed.wait_for(lock, std::chrono::milliseconds(2));
        }
        return true;
    }

    /// The system to hand to LinuxInput; it refers to this object, which must outlive it.
    std::unique_ptr<platform::linuxinput::InputDeviceSystem> system();

private:
    // Packs both numbers into one set key: REL_WHEEL (8) of EV_REL (2) becomes 0x20008.
    static quint32 key(quint16 type, quint16 code) { return quint32(type) << 16 | code; }
    // Adds one to the eventfd's counter, which makes it readable until a read resets it. Several
    // signals before a read merge into one wake-up, so readers must empty the queue and not count
    // signals.
    static void signal(int descriptor)
    {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(descriptor, &one, sizeof one);
    }

    // Add a node once: a second call would replace the device and list the node twice.
    void add(const QString& node, const QString& name, const QSet<quint32>& codes, const QSet<quint16>& types)
    {
        auto device = std::make_shared<Device>();
        device->name = name;
        device->codes = codes;
        device->types = types;
        std::lock_guard lock(m_mutex);
        m_devices.insert(node, device);
        m_nodes.append(node);
    }

    void announce(const DeviceChange& change)
    {
        // Queueing and signalling happen under the lock that Monitor::next() holds while draining,
        // so a new change cannot have its signal swallowed.
        std::lock_guard lock(m_mutex);
        m_changes.push_back(change);
        signal(m_monitorDescriptor);
    }

    class OpenedDevice;
    class Monitor;
    class Output;
    class System;

    // Mutable, as is the condition variable, so that the const queries can lock and wait.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QMap<QString, std::shared_ptr<Device>> m_devices;
    QStringList m_nodes;
    QSet<QString> m_unopenable;
    std::deque<DeviceChange> m_changes;
    int m_monitorDescriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    bool m_outputAvailable = true;
    bool m_outputExists = false;
    // Standard containers, copied out deeply: Qt's shared data is not to be handed between threads.
    std::vector<RawInputEvent> m_written;
    std::set<quint16> m_outputHeld;
};

class FakeInputDevices::OpenedDevice final : public platform::linuxinput::InputDevice {
public:
    OpenedDevice(FakeInputDevices& owner, std::shared_ptr<Device> device)
        : m_owner(owner)
        , m_device(std::move(device))
    {
    }
    // Closing a handle gives up its grab, as closing the descriptor does in the kernel. A handle
    // that did not grab leaves the device's state alone.
    ~OpenedDevice() override
    {
        std::lock_guard lock(m_owner.m_mutex);
        if (m_grabbing)
            m_device->grabbed = false;
    }
    // This and the next three methods need no lock, since the values are set before the device is
    // added and do not change afterwards.
    QString name() const override { return m_device->name; }
    int pollDescriptor() const override { return m_device->descriptor; }
    bool hasEventType(quint16 type) const override { return m_device->types.contains(type); }
    bool hasEventCode(quint16 type, quint16 code) const override { return m_device->codes.contains(key(type, code)); }
    DeviceReadStatus read(RawInputEvent& event) override
    {
        std::lock_guard lock(m_owner.m_mutex);
        // Checked before the queue, so events still pending at the unplugging are lost. The
        // descriptor is not drained, so polling keeps reporting it until the reader lets go of the
        // device.
        if (m_device->gone)
            return DeviceReadStatus::gone;
        if (m_device->pending.empty()) {
            quint64 count = 0;
            // Drained only here, with the queue known to be empty and the lock held. Draining
            // after each event would put the reader to sleep with events still queued.
            [[maybe_unused]] const auto drained = ::read(m_device->descriptor, &count, sizeof count);
            m_owner.m_changed.notify_all();
            return DeviceReadStatus::empty;
        }
        event = m_device->pending.front();
        m_device->pending.pop_front();
        return DeviceReadStatus::event;
    }
    bool setGrabbed(bool grabbed) override
    {
        std::lock_guard lock(m_owner.m_mutex);
        if (m_device->gone)
            return false;
        // The device holds what frame() looks at; the handle remembers the grab as well, so that
        // its destructor knows whether to release it.
        m_device->grabbed = grabbed;
        m_grabbing = grabbed;
        m_owner.m_changed.notify_all();
        return true;
    }
    bool anyKeyDown() const override
    {
        std::lock_guard lock(m_owner.m_mutex);
        return !m_device->down.isEmpty();
    }
    bool isLedOn(quint16 led) const override
    {
        std::lock_guard lock(m_owner.m_mutex);
        // Caps Lock is the only LED modelled; any other reads as off.
        return led == LED_CAPSL && m_device->capsLed;
    }

private:
    FakeInputDevices& m_owner;
    std::shared_ptr<Device> m_device;
    bool m_grabbing = false;
};

class FakeInputDevices::Monitor final : public platform::linuxinput::DeviceMonitor {
public:
    explicit Monitor(FakeInputDevices& owner)
        : m_owner(owner)
    {
    }
    int pollDescriptor() const override { return m_owner.m_monitorDescriptor; }
    std::optional<DeviceChange> next() override
    {
        std::lock_guard lock(m_owner.m_mutex);
        if (m_owner.m_changes.empty()) {
            // The same rule as for devices: the descriptor goes quiet only when no change is left.
            quint64 count = 0;
            [[maybe_unused]] const auto drained = ::read(m_owner.m_monitorDescriptor, &count, sizeof count);
            return std::nullopt;
        }
        const DeviceChange change = m_owner.m_changes.front();
        m_owner.m_changes.pop_front();
        return change;
    }

private:
    FakeInputDevices& m_owner;
};

class FakeInputDevices::Output final : public platform::linuxinput::OutputDevice {
public:
    explicit Output(FakeInputDevices& owner)
        : m_owner(owner)
    {
    }
    ~Output() override
    {
        // Only the existence ends here. The written events and the held keys stay, so a test can
        // still check whether all keys were released.
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_outputExists = false;
    }
    QString node() const override { return QStringLiteral("/dev/input/event99"); }
    bool write(const std::vector<RawInputEvent>& events) override
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            for (const auto& event : events) {
                m_owner.m_written.push_back(event);
                // Value 2 matches neither branch: a repeat is recorded but does not alter which
                // keys are held.
                if (event.type == EV_KEY && event.value == 1)
                    m_owner.m_outputHeld.insert(event.code);
                else if (event.type == EV_KEY && event.value == 0)
                    m_owner.m_outputHeld.erase(event.code);
            }
            m_owner.m_changed.notify_all();
        }
        // The lock is already released, so the callback may type on a device or query this object
        // without deadlocking.
        if (m_owner.afterWrite)
            m_owner.afterWrite();
        return true;
    }

private:
    FakeInputDevices& m_owner;
};

class FakeInputDevices::System final : public platform::linuxinput::InputDeviceSystem {
public:
    explicit System(FakeInputDevices& owner)
        : m_owner(owner)
    {
    }
    QStringList eventDeviceNodes() override
    {
        std::lock_guard lock(m_owner.m_mutex);
        QStringList nodes;
        // Appending one at a time gives the caller a list with its own storage instead of one that
        // shares m_nodes between threads.
        for (const QString& node : std::as_const(m_owner.m_nodes))
            nodes.append(node);
        return nodes;
    }
    std::unique_ptr<platform::linuxinput::DeviceMonitor> makeMonitor() override
    {
        return std::make_unique<Monitor>(m_owner);
    }
    std::unique_ptr<platform::linuxinput::InputDevice> open(const QString& node, QString& error) override
    {
        std::lock_guard lock(m_owner.m_mutex);
        const auto device = m_owner.m_devices.value(node);
        // An unknown node, an unplugged device and one made unopenable all fail with the same
        // error.
        if (!device || device->gone || m_owner.m_unopenable.contains(node)) {
            error = QStringLiteral("Permission denied");
            return nullptr;
        }
        return std::make_unique<OpenedDevice>(m_owner, device);
    }
    bool canCreateOutput() override
    {
        std::lock_guard lock(m_owner.m_mutex);
        return m_owner.m_outputAvailable;
    }
    std::unique_ptr<platform::linuxinput::OutputDevice> createOutput(const QString&, QString& error) override
    {
        std::lock_guard lock(m_owner.m_mutex);
        if (!m_owner.m_outputAvailable) {
            error = QStringLiteral("Permission denied");
            return nullptr;
        }
        // Set under the same lock as the availability check and cleared by the Output's
        // destructor, which is how hasOutput() follows the object's life.
        m_owner.m_outputExists = true;
        return std::make_unique<Output>(m_owner);
    }

private:
    FakeInputDevices& m_owner;
};

// Defined down here because System is incomplete inside the class, and inline because a header may
// be included by several sources.
inline std::unique_ptr<platform::linuxinput::InputDeviceSystem> FakeInputDevices::system()
{
    return std::make_unique<System>(*this);
}

} // namespace tav::test
