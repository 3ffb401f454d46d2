#include "platform/linux/LinuxInput.h"

#include "platform/ModifierKeys.h"
#include "platform/TapChain.h"
#include "platform/ThreadName.h"
#include "platform/linux/LinuxKeyCodes.h"

#include <QSet>
#include <QtDebug>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace tav::platform {

using namespace linuxinput;

namespace {

// The modifier keys' table is the platform's one (ModifierKeys); Linux keys reach it through the key table.
const ModifierKey* modifierOfLinuxKey(quint16 code)
{
    const auto stored = storedKeyCode(code);
    return stored ? modifierKey(*stored) : nullptr;
}

// Points per wheel notch, and the high-resolution units of one notch.
constexpr double pointsPerLine = 10;
constexpr double hiResPerLine = 120;
// Events of one frame kept before its SYN_REPORT; a device sending more is not a keyboard or mouse.
constexpr std::size_t frameCapacity = 256;
// Events read from one device before the others get their turn.
constexpr int eventsPerTurn = 512;
// How long the reader polls for a tap's answer before it sleeps on it (the engine answers within
// tens of microseconds); at most this much busy time per event.
constexpr int answerPollMicroseconds = 100;
// The holder of keys TAV's own posts put down on its device.
constexpr quint64 postedHolder = 0;

struct Device {
    quint64 id = 0;
    QString node;
    QString name;
    std::unique_ptr<InputDevice> device;
    bool grabbed = false;
    // Frames stamped in [ownedFrom, ownedUntil) came to TAV alone; the others reached the desktop.
    quint64 ownedFrom = std::numeric_limits<quint64>::max();
    quint64 ownedUntil = 0;
    // Keys down whose press reached the desktop: their release must reach it too.
    std::bitset<KEY_CNT> desktopHeld;
    // Keys and buttons down as read from the device.
    std::bitset<KEY_CNT> down;
    // Presses the taps swallowed: the repeats and releases that reach no tap follow them.
    std::bitset<KEY_CNT> swallowed;
    std::vector<RawInputEvent> frame;
};

bool isKeyboard(const InputDevice& device)
{
    return device.hasEventCode(EV_KEY, KEY_A) && device.hasEventCode(EV_KEY, KEY_Z);
}

bool isMouse(const InputDevice& device)
{
    return device.hasEventCode(EV_KEY, BTN_LEFT) && device.hasEventCode(EV_REL, REL_X);
}

std::optional<std::pair<qint64, bool>> postedButton(const InputEvent& event)
{
    switch (event.type) {
    case InputEventType::leftMouseDown:
        return std::pair<qint64, bool>{0, true};
    case InputEventType::leftMouseUp:
        return std::pair<qint64, bool>{0, false};
    case InputEventType::rightMouseDown:
        return std::pair<qint64, bool>{1, true};
    case InputEventType::rightMouseUp:
        return std::pair<qint64, bool>{1, false};
    case InputEventType::otherMouseDown:
        return std::pair<qint64, bool>{event.mouseButton, true};
    case InputEventType::otherMouseUp:
        return std::pair<qint64, bool>{event.mouseButton, false};
    default:
        return std::nullopt;
    }
}

// A scroll event as wheel movement: lines as the notch axes, the fixed deltas as high-resolution
// units (continuous deltas count points, ten to a notch). Axis 2 is positive to the left, the
// horizontal wheel positive to the right.
void appendScroll(std::vector<RawInputEvent>& out, const InputEvent& event, quint64 timestamp)
{
    const double unitsPerDelta = event.scrollIsContinuous ? hiResPerLine / pointsPerLine : hiResPerLine;
    const auto clampValue = [](double value) {
        return qint32(std::clamp(std::round(value), -1e6, 1e6));
    };
    if (event.scrollLineDeltaAxis1 != 0)
        out.push_back({timestamp, EV_REL, REL_WHEEL, clampValue(double(event.scrollLineDeltaAxis1))});
    if (event.scrollFixedDeltaAxis1 != 0)
        out.push_back({timestamp, EV_REL, REL_WHEEL_HI_RES, clampValue(event.scrollFixedDeltaAxis1 * unitsPerDelta)});
    if (event.scrollLineDeltaAxis2 != 0)
        out.push_back({timestamp, EV_REL, REL_HWHEEL, clampValue(-double(event.scrollLineDeltaAxis2))});
    if (event.scrollFixedDeltaAxis2 != 0)
        out.push_back(
            {timestamp, EV_REL, REL_HWHEEL_HI_RES, clampValue(-event.scrollFixedDeltaAxis2 * unitsPerDelta)});
}

} // namespace

bool linuxinput::isEventDeviceNode(const QString& node)
{
    const QLatin1String prefix("/dev/input/event");
    if (!node.startsWith(prefix))
        return false;
    const QStringView number = QStringView(node).mid(prefix.size());
    return !number.isEmpty() && number.size() <= 6
        && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

struct LinuxInput::State : std::enable_shared_from_this<LinuxInput::State> {
    Scheduler& scheduler;
    std::unique_ptr<InputDeviceSystem> system;
    double timeout = tapTimeout;

    std::shared_ptr<TapChain> taps;

    // TAV's device and what it holds, and who put each key down (a device's id or postedHolder).
    mutable std::mutex outputMutex;
    std::unique_ptr<OutputDevice> output;
    bool stopped = false;
    bool outputFailureReported = false;
    std::bitset<KEY_CNT> outputDown;
    std::array<quint64, KEY_CNT> outputHolder{};

    std::mutex readerMutex;
    std::thread reader;
    std::atomic<int> wakeDescriptor = -1;
    std::atomic<bool> stopping = false;

    // Touched by the reader only, except the copies devices() takes under devicesMutex.
    mutable std::mutex devicesMutex;
    std::vector<std::unique_ptr<Device>> devices;
    quint64 nextDeviceId = 1;
    QSet<QString> reportedNodes;
    std::vector<RawInputEvent> out;
    std::vector<RawInputEvent> frameScratch;
    std::vector<RawInputEvent> motionScratch;
    std::vector<RawInputEvent> wheelScratch;

    std::atomic<quint64> hidFlags = 0;
    std::atomic<quint64> grabbedFlags = 0;
    std::atomic<quint64> outputFlags = 0;
    std::atomic<bool> capsLock = false;

    State(Scheduler& s, std::unique_ptr<InputDeviceSystem> d, double limit)
        : scheduler(s)
        , system(std::move(d))
        , timeout(limit)
    {
    }

    // The chain's hooks hold the state weakly: a tap may outlive the backend.
    void makeChain()
    {
        TapChain::Hooks hooks;
        hooks.changed = [weak = weak_from_this()] {
            if (const auto state = weak.lock())
                state->wake();
        };
        taps = TapChain::make(std::move(hooks));
    }

    ~State()
    {
        if (const int descriptor = wakeDescriptor.load(); descriptor >= 0)
            ::close(descriptor);
    }

    quint64 now() const { return scheduler.clock().uptimeNanoseconds(); }

    quint64 capsFlag() const { return capsLock.load() ? EventFlag::capsLock : 0; }

    // MARK: Taps

    bool anyTapEnabled() const { return taps->anyEnabled(); }

    void wake() const
    {
        const int descriptor = wakeDescriptor.load();
        if (descriptor < 0)
            return;
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(descriptor, &one, sizeof one);
    }

    TapDecision deliver(InputEvent& event)
    {
        TapChain::Wait wait;
        wait.scheduler = &scheduler;
        wait.timeout = timeout;
        wait.pollMicroseconds = answerPollMicroseconds;
        wait.now = [this] { return now(); };
        return taps->dispatch(event, wait);
    }

    // MARK: TAV's device

    bool ensureOutputLocked()
    {
        if (stopped)
            return false;
        if (output)
            return true;
        QString error;
        output = system->createOutput(QString::fromLatin1(outputDeviceName), error);
        if (!output && !outputFailureReported) {
            outputFailureReported = true;
            qWarning().noquote() << "TAV could not make its virtual input device:" << error;
        }
        return bool(output);
    }

    bool ensureOutput()
    {
        std::lock_guard lock(outputMutex);
        return ensureOutputLocked();
    }

    bool hasOutput() const
    {
        std::lock_guard lock(outputMutex);
        return bool(output);
    }

    void updateOutputFlagsLocked()
    {
        quint64 flags = 0;
        for (const quint16 code : modifierLinuxCodes())
            if (outputDown[code])
                if (const auto* key = modifierOfLinuxKey(code))
                    flags |= key->flag | key->deviceBit;
        outputFlags = flags;
    }

    bool writeOutputLocked(const std::vector<RawInputEvent>& events, quint64 holder)
    {
        if (!output || !output->write(events))
            return false;
        bool modifiersChanged = false;
        for (const auto& event : events) {
            if (event.type != EV_KEY || event.code >= KEY_CNT || event.value == 2)
                continue;
            outputDown[event.code] = event.value != 0;
            outputHolder[event.code] = holder;
            modifiersChanged = modifiersChanged || modifierOfLinuxKey(event.code);
        }
        if (modifiersChanged)
            updateOutputFlagsLocked();
        return true;
    }

    bool writeOutput(const std::vector<RawInputEvent>& events, quint64 holder)
    {
        std::lock_guard lock(outputMutex);
        return writeOutputLocked(events, holder);
    }

    // Lets go of what TAV's device holds for `holder`, or of everything when absent.
    void releaseOutputLocked(std::optional<quint64> holder)
    {
        if (!output)
            return;
        std::vector<RawInputEvent> releases;
        const quint64 at = now();
        for (std::size_t code = 0; code < KEY_CNT; ++code)
            if (outputDown[code] && (!holder || outputHolder[code] == *holder))
                releases.push_back({at, EV_KEY, quint16(code), 0});
        if (releases.empty())
            return;
        releases.push_back({at, EV_SYN, SYN_REPORT, 0});
        writeOutputLocked(releases, postedHolder);
    }

    static const std::vector<quint16>& modifierLinuxCodes()
    {
        static const std::vector<quint16> codes = [] {
            std::vector<quint16> list;
            for (quint16 code = 0; code < KEY_CNT; ++code)
                if (modifierOfLinuxKey(code))
                    list.push_back(code);
            return list;
        }();
        return codes;
    }

    // MARK: The reader

    void updateDeviceFlags()
    {
        quint64 all = 0;
        quint64 grabbed = 0;
        for (const auto& device : devices)
            for (const quint16 code : modifierLinuxCodes())
                if (device->down[code]) {
                    const auto* key = modifierOfLinuxKey(code);
                    all |= key->flag | key->deviceBit;
                    if (device->grabbed)
                        grabbed |= key->flag | key->deviceBit;
                }
        hidFlags = all;
        grabbedFlags = grabbed;
    }

    void reportOnce(const QString& node, const QString& message)
    {
        if (reportedNodes.contains(node))
            return;
        reportedNodes.insert(node);
        qWarning().noquote() << message;
    }

    void addDevice(const QString& node)
    {
        if (!isEventDeviceNode(node))
            return;
        for (const auto& device : devices)
            if (device->node == node)
                return;
        {
            std::lock_guard lock(outputMutex);
            if (output && output->node() == node)
                return;
        }
        QString error;
        auto opened = system->open(node, error);
        if (!opened) {
            reportOnce(node, QStringLiteral("TAV skips the input device %1: %2").arg(node, error));
            return;
        }
        // TAV's own device, and touchpads, tablets and other absolute devices, stay with the desktop.
        if (opened->name() == QLatin1String(outputDeviceName) || opened->hasEventType(EV_ABS)
            || !(isKeyboard(*opened) || isMouse(*opened)))
            return;
        auto device = std::make_unique<Device>();
        device->id = nextDeviceId++;
        device->node = node;
        device->name = opened->name().left(256);
        if (isKeyboard(*opened) && opened->isLedOn(LED_CAPSL))
            capsLock = true;
        device->device = std::move(opened);
        std::lock_guard lock(devicesMutex);
        devices.push_back(std::move(device));
    }

    // A device that went away: the taps see its held keys released, and TAV's device lets go of
    // whatever it still holds for it.
    void removeDevice(Device& device)
    {
        if (device.grabbed) {
            const quint64 at = std::max(now(), device.ownedFrom);
            for (std::size_t code = 0; code < KEY_CNT; ++code)
                if (device.down[code])
                    device.frame.push_back({at, EV_KEY, quint16(code), 0});
            processFrame(device);
            std::lock_guard lock(outputMutex);
            releaseOutputLocked(device.id);
        }
        std::unique_ptr<Device> gone;
        {
            std::lock_guard lock(devicesMutex);
            const auto it = std::find_if(
                devices.begin(), devices.end(), [&](const auto& d) { return d.get() == &device; });
            if (it != devices.end()) {
                gone = std::move(*it);
                devices.erase(it);
            }
        }
        updateDeviceFlags();
    }

    // Takes every device while a tap is enabled, gives them back otherwise, each only at a moment
    // none of its keys is down, so no press is split between the grabbed and the ungrabbed path.
    // What the device reported just before the change is read at once and sorted by its time stamp:
    // a key pressed in between keeps the device where its press went.
    void updateGrabs()
    {
        const bool wanted = anyTapEnabled() && hasOutput();
        bool changed = false;
        for (const auto& device : devices) {
            if (device->grabbed == wanted || device->device->anyKeyDown())
                continue;
            const quint64 at = now();
            if (!device->device->setGrabbed(wanted)) {
                if (wanted)
                    reportOnce(device->node, QStringLiteral("TAV could not take the input device %1").arg(device->node));
                continue;
            }
            setGrabbed(*device, wanted, at);
            changed = true;
            readDevice(*device);
            if (wanted && device->desktopHeld.any()) {
                device->device->setGrabbed(false);
                setGrabbed(*device, false, now());
            } else if (!wanted) {
                // A press that came to TAV alone has its release go to the desktop: let go of it now.
                std::lock_guard lock(outputMutex);
                releaseOutputLocked(device->id);
            }
        }
        if (changed)
            updateDeviceFlags();
    }

    void setGrabbed(Device& device, bool grabbed, quint64 at)
    {
        std::lock_guard lock(devicesMutex);
        device.grabbed = grabbed;
        if (grabbed) {
            device.ownedFrom = at;
            device.ownedUntil = std::numeric_limits<quint64>::max();
        } else {
            device.ownedUntil = at;
        }
        device.swallowed.reset();
    }

    InputEvent hardwareEvent(InputEventType type, quint64 timestamp)
    {
        InputEvent event;
        event.type = type;
        event.flags = hidFlags.load() | capsFlag() | EventFlag::nonCoalesced;
        event.timestamp = timestamp;
        return event;
    }

    // Follows what the device holds; for a device that is not grabbed that is all there is to do.
    void trackKey(Device& device, const RawInputEvent& raw)
    {
        if (raw.code >= KEY_CNT || raw.value == 2)
            return;
        device.down[raw.code] = raw.value != 0;
        if (raw.code == KEY_CAPSLOCK && raw.value == 1)
            capsLock = !capsLock;
        if (modifierOfLinuxKey(raw.code))
            updateDeviceFlags();
    }

    // Passes one key or button event of a grabbed device through the taps; what passes joins `out`.
    void handleKey(Device& device, const RawInputEvent& raw)
    {
        if (raw.code >= KEY_CNT) {
            out.push_back(raw);
            return;
        }
        const bool wasDown = device.down[raw.code];
        trackKey(device, raw);
        const auto follow = [&] {
            if (!device.swallowed[raw.code])
                out.push_back(raw);
            if (raw.value == 0)
                device.swallowed[raw.code] = false;
        };
        std::optional<InputEvent> event;
        if (const auto button = mouseButtonNumber(raw.code)) {
            if (raw.value == 2)
                return follow();
            event = hardwareEvent(mouseButtonType(*button, raw.value == 1), raw.timestamp);
            event->mouseButton = *button;
            event->clickState = 1;
        } else if (const auto stored = storedKeyCode(raw.code)) {
            if (raw.code == KEY_CAPSLOCK) {
                // Caps lock changes its lock state on the press; the release and repeats follow it.
                if (raw.value != 1)
                    return follow();
                event = hardwareEvent(InputEventType::flagsChanged, raw.timestamp);
            } else if (modifierOfLinuxKey(raw.code)) {
                if (raw.value == 2)
                    return follow();
                event = hardwareEvent(InputEventType::flagsChanged, raw.timestamp);
            } else {
                event = hardwareEvent(raw.value == 0 ? InputEventType::keyUp : InputEventType::keyDown,
                    raw.timestamp);
                event->isAutorepeat = raw.value == 2;
            }
            event->keyCode = *stored;
        } else {
            return follow(); // a key with no stored code passes untouched
        }
        const qint64 originalKeyCode = event->keyCode;
        const TapDecision decision = deliver(*event);
        if (raw.value == 1)
            device.swallowed[raw.code] = decision == TapDecision::swallow;
        bool passes = decision == TapDecision::pass;
        // The desktop repeats a held key by itself, so a press that reached TAV's device is always
        // released there.
        if (!passes && raw.value == 0 && wasDown) {
            std::lock_guard lock(outputMutex);
            passes = outputDown[raw.code] && outputHolder[raw.code] == device.id;
        }
        if (raw.value == 0)
            device.swallowed[raw.code] = false;
        if (!passes)
            return;
        RawInputEvent written = raw;
        if ((event->type == InputEventType::keyDown || event->type == InputEventType::keyUp)
            && event->keyCode != originalKeyCode)
            if (const auto rewritten = linuxKeyCode(event->keyCode))
                written.code = *rewritten;
        out.push_back(written);
    }

    qint64 lowestHeldButton(const Device& device) const
    {
        for (qint64 button = 0; linuxButtonCode(button); ++button)
            if (device.down[*linuxButtonCode(button)])
                return button;
        return -1;
    }

    void processFrame(Device& device)
    {
        // The reader's scratch buffers keep their capacity from frame to frame.
        std::vector<RawInputEvent>& frame = frameScratch;
        frame.swap(device.frame);
        device.frame.clear();
        const quint64 stamp = frame.empty() ? now() : frame.front().timestamp;
        if (stamp < device.ownedFrom || stamp >= device.ownedUntil) {
            for (const auto& raw : frame)
                if (raw.type == EV_KEY && raw.code < KEY_CNT && raw.value != 2) {
                    device.desktopHeld[raw.code] = raw.value != 0;
                    trackKey(device, raw);
                }
            return;
        }
        out.clear();
        std::vector<RawInputEvent>& motion = motionScratch;
        std::vector<RawInputEvent>& wheel = wheelScratch;
        motion.clear();
        wheel.clear();
        std::array<qint32, 4> wheelValues{}; // wheel, hi-res wheel, horizontal, hi-res horizontal
        std::array<bool, 4> wheelSeen{};
        for (const auto& raw : frame) {
            if (raw.type == EV_KEY) {
                handleKey(device, raw);
            } else if (raw.type == EV_REL && (raw.code == REL_X || raw.code == REL_Y)) {
                motion.push_back(raw);
            } else if (raw.type == EV_REL
                && (raw.code == REL_WHEEL || raw.code == REL_WHEEL_HI_RES || raw.code == REL_HWHEEL
                    || raw.code == REL_HWHEEL_HI_RES)) {
                const int axis = raw.code == REL_WHEEL ? 0
                    : raw.code == REL_WHEEL_HI_RES     ? 1
                    : raw.code == REL_HWHEEL           ? 2
                                                       : 3;
                wheelValues[axis] += raw.value;
                wheelSeen[axis] = true;
                wheel.push_back(raw);
            } else {
                out.push_back(raw); // types the engine does not know pass untouched
            }
        }
        if (!motion.empty()) {
            const qint64 button = lowestHeldButton(device);
            bool passes = true;
            if (button >= 0) {
                InputEvent dragged = hardwareEvent(mouseDraggedType(button), motion.front().timestamp);
                dragged.mouseButton = button;
                passes = deliver(dragged) == TapDecision::pass;
            }
            if (passes)
                out.insert(out.end(), motion.begin(), motion.end());
        }
        if (!wheel.empty()) {
            InputEvent scroll = hardwareEvent(InputEventType::scrollWheel, wheel.front().timestamp);
            const auto axis = [&](int lines, int hiRes) -> std::pair<qint64, double> {
                if (wheelSeen[hiRes])
                    return {wheelValues[lines], wheelValues[hiRes] / hiResPerLine};
                return {wheelValues[lines], double(wheelValues[lines])};
            };
            const auto [vertical, verticalFixed] = axis(0, 1);
            const auto [horizontal, horizontalFixed] = axis(2, 3);
            scroll.scrollLineDeltaAxis1 = vertical;
            scroll.scrollFixedDeltaAxis1 = verticalFixed;
            scroll.scrollPointDeltaAxis1 = std::llround(verticalFixed * pointsPerLine);
            scroll.scrollLineDeltaAxis2 = -horizontal;
            scroll.scrollFixedDeltaAxis2 = horizontalFixed == 0 ? 0 : -horizontalFixed;
            scroll.scrollPointDeltaAxis2 = -std::llround(horizontalFixed * pointsPerLine);
            const InputEvent original = scroll;
            if (deliver(scroll) == TapDecision::pass) {
                if (scroll == original)
                    out.insert(out.end(), wheel.begin(), wheel.end());
                else
                    appendScroll(out, scroll, wheel.front().timestamp);
            }
        }
        if (out.empty())
            return;
        out.push_back({frame.empty() ? now() : frame.back().timestamp, EV_SYN, SYN_REPORT, 0});
        writeOutput(out, device.id);
    }

    // Reads what waits on the device; false once it is gone.
    bool readDevice(Device& device)
    {
        RawInputEvent raw;
        for (int n = 0; n < eventsPerTurn; ++n) {
            switch (device.device->read(raw)) {
            case DeviceReadStatus::empty:
                return true;
            case DeviceReadStatus::gone:
                return false;
            case DeviceReadStatus::event:
                break;
            }
            if (raw.type == EV_SYN) {
                if (raw.code == SYN_REPORT)
                    processFrame(device);
                continue;
            }
            if (device.frame.size() < frameCapacity)
                device.frame.push_back(raw);
        }
        return true;
    }

    void handleChange(const DeviceChange& change)
    {
        if (change.kind == DeviceChange::Kind::added) {
            addDevice(change.node);
            return;
        }
        for (const auto& device : devices)
            if (device->node == change.node) {
                removeDevice(*device);
                return;
            }
    }

    void run()
    {
        setCurrentThreadName(QStringLiteral("TAV Input Reader"));
        const auto monitor = system->makeMonitor();
        for (const QString& node : system->eventDeviceNodes())
            addDevice(node);
        updateGrabs();
        std::vector<pollfd> descriptors;
        std::vector<Device*> polled;
        while (!stopping) {
            descriptors.clear();
            polled.clear();
            descriptors.push_back({wakeDescriptor.load(), POLLIN, 0});
            if (monitor)
                descriptors.push_back({monitor->pollDescriptor(), POLLIN, 0});
            for (const auto& device : devices) {
                descriptors.push_back({device->device->pollDescriptor(), POLLIN, 0});
                polled.push_back(device.get());
            }
            if (::poll(descriptors.data(), nfds_t(descriptors.size()), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (descriptors[0].revents & POLLIN) {
                quint64 count = 0;
                [[maybe_unused]] const auto read = ::read(wakeDescriptor.load(), &count, sizeof count);
            }
            if (stopping)
                break;
            const std::size_t first = monitor ? 2 : 1;
            std::vector<Device*> gone;
            for (std::size_t i = 0; i < polled.size(); ++i)
                if (descriptors[first + i].revents != 0 && !readDevice(*polled[i]))
                    gone.push_back(polled[i]);
            for (Device* device : gone)
                removeDevice(*device);
            if (monitor && (descriptors[1].revents & POLLIN))
                while (const auto change = monitor->next())
                    handleChange(*change);
            updateGrabs();
        }
        std::lock_guard lock(devicesMutex);
        for (const auto& device : devices)
            if (device->grabbed)
                device->device->setGrabbed(false);
        devices.clear();
    }

    void ensureReader()
    {
        std::lock_guard lock(readerMutex);
        if (reader.joinable() || stopping)
            return;
        const int descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (descriptor < 0)
            return;
        wakeDescriptor = descriptor;
        reader = std::thread([this] { run(); });
    }
};

LinuxInput::LinuxInput(
    Scheduler& scheduler, std::unique_ptr<InputDeviceSystem> system, double timeout)
    : m_state(std::make_shared<State>(scheduler, std::move(system), timeout))
{
    m_state->makeChain();
}

LinuxInput::~LinuxInput()
{
    stop();
}

void LinuxInput::stop()
{
    {
        std::lock_guard lock(m_state->outputMutex);
        m_state->stopped = true;
    }
    {
        std::lock_guard lock(m_state->readerMutex);
        m_state->stopping = true;
        m_state->wake();
        if (m_state->reader.joinable())
            m_state->reader.join();
        // The wake descriptor stays open until the state goes: a tap on another thread may have
        // read its number already, and a closed number could be reused by the time it writes.
    }
    std::lock_guard lock(m_state->outputMutex);
    m_state->releaseOutputLocked(std::nullopt);
    m_state->output.reset();
}

bool LinuxInput::preflightListenAccess() const
{
    for (const QString& node : m_state->system->eventDeviceNodes()) {
        if (!isEventDeviceNode(node))
            continue;
        QString error;
        const auto device = m_state->system->open(node, error);
        if (device && isKeyboard(*device) && device->name() != QLatin1String(outputDeviceName))
            return true;
    }
    return false;
}

bool LinuxInput::requestListenAccess()
{
    return preflightListenAccess();
}

bool LinuxInput::preflightPostAccess() const
{
    {
        std::lock_guard lock(m_state->outputMutex);
        if (m_state->output)
            return true;
        if (m_state->stopped)
            return false;
    }
    return m_state->system->canCreateOutput();
}

bool LinuxInput::requestPostAccess()
{
    return preflightPostAccess();
}

std::unique_ptr<EventTap> LinuxInput::createSessionTap(
    TapPlacement placement, EventTypeMask mask, EventTapCallback callback)
{
    if (!preflightListenAccess() || !m_state->ensureOutput())
        return nullptr;
    m_state->ensureReader();
    return m_state->taps->add(placement, mask, std::move(callback));
}

std::optional<EventSource> LinuxInput::makeEventSource(EventSourceState state)
{
    return EventSource{state};
}

std::optional<InputEvent> LinuxInput::makeKeyboardEvent(const EventSource&, qint64 keyCode, bool isDown)
{
    if (!linuxKeyCode(keyCode))
        return std::nullopt;
    InputEvent event;
    event.type = isDown ? InputEventType::keyDown : InputEventType::keyUp;
    event.keyCode = keyCode;
    event.timestamp = m_state->now();
    return event;
}

std::optional<InputEvent> LinuxInput::makeMouseEvent(
    const EventSource&, InputEventType type, QPointF location, qint64 button)
{
    if (!linuxButtonCode(button))
        return std::nullopt;
    InputEvent event;
    event.type = type;
    event.mouseButton = button;
    event.timestamp = m_state->now();
    event.location = location;
    return event;
}

std::optional<InputEvent> LinuxInput::copyEvent(const InputEvent& event)
{
    return event;
}

quint64 LinuxInput::modifierFlags(EventSourceState state) const
{
    if (state == EventSourceState::hidSystem)
        return m_state->hidFlags.load() | m_state->capsFlag();
    return m_state->grabbedFlags.load() | m_state->outputFlags.load() | m_state->capsFlag();
}

namespace {

// The evdev events of a posted event; false for what TAV's device cannot say.
bool encodePosted(const InputEvent& event, quint64 at, std::vector<RawInputEvent>& out)
{
    const auto key = [&](quint16 code, qint32 value) {
        out.push_back({at, EV_KEY, code, value});
        out.push_back({at, EV_SYN, SYN_REPORT, 0});
    };
    switch (event.type) {
    case InputEventType::keyDown:
    case InputEventType::keyUp: {
        const auto code = linuxKeyCode(event.keyCode);
        if (!code)
            return false;
        key(*code, event.type == InputEventType::keyUp ? 0 : (event.isAutorepeat ? 2 : 1));
        return true;
    }
    case InputEventType::flagsChanged: {
        const auto code = linuxKeyCode(event.keyCode);
        if (!code)
            return false;
        if (event.keyCode == KeyCodes::capsLock) {
            key(*code, 1);
            key(*code, 0);
            return true;
        }
        const auto* modifier = modifierKey(event.keyCode);
        if (!modifier)
            return false;
        key(*code, isModifierKeyDown(*modifier, event.flags) ? 1 : 0);
        return true;
    }
    case InputEventType::scrollWheel:
        appendScroll(out, event, at);
        if (out.empty())
            return false;
        out.push_back({at, EV_SYN, SYN_REPORT, 0});
        return true;
    default:
        break;
    }
    if (const auto button = postedButton(event)) {
        const auto code = linuxButtonCode(button->first);
        if (!code)
            return false;
        key(*code, button->second ? 1 : 0);
        return true;
    }
    return false;
}

} // namespace

bool LinuxInput::post(const InputEvent& event)
{
    std::vector<RawInputEvent> events;
    if (!encodePosted(event, m_state->now(), events))
        return false;
    {
        std::lock_guard lock(m_state->outputMutex);
        if (!m_state->ensureOutputLocked() || !m_state->writeOutputLocked(events, postedHolder))
            return false;
    }
    m_state->taps->notify(event);
    return true;
}

bool LinuxInput::postToProcess(qint32, const InputEvent& event)
{
    std::vector<RawInputEvent> events;
    if (!encodePosted(event, m_state->now(), events))
        return false;
    std::lock_guard lock(m_state->outputMutex);
    return m_state->ensureOutputLocked() && m_state->writeOutputLocked(events, postedHolder);
}

QList<LinuxInput::DeviceInfo> LinuxInput::devices() const
{
    std::lock_guard lock(m_state->devicesMutex);
    QList<DeviceInfo> infos;
    for (const auto& device : m_state->devices)
        infos.append({device->node, device->name, device->grabbed});
    return infos;
}

} // namespace tav::platform
