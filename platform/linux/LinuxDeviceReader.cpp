#include "platform/linux/LinuxDeviceReader.h"

#include "platform/RunLoopWork.h"
#include "platform/ThreadName.h"
#include "platform/linux/LinuxKeyCodes.h"

#include <QSet>
#include <QtDebug>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace tav::platform::linuxinput {

namespace {

// Events of one frame kept before its SYN_REPORT; a device sending more is not a keyboard or mouse.
constexpr std::size_t frameCapacity = 256;
// Events read from one device before the others get their turn.
constexpr int eventsPerTurn = 512;
// How long the reader polls for the answer of a tap on another queue (the recorder's, on the main
// queue) before it sleeps on it; at most this much busy time per event.
constexpr int answerPollMicroseconds = 100;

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

} // namespace

bool isKeyboard(const InputDevice& device)
{
    return device.hasEventCode(EV_KEY, KEY_A) && device.hasEventCode(EV_KEY, KEY_Z);
}

namespace {

bool isMouse(const InputDevice& device)
{
    return device.hasEventCode(EV_KEY, BTN_LEFT) && device.hasEventCode(EV_REL, REL_X);
}

} // namespace

class ReaderLoop;

struct DeviceReader::State : std::enable_shared_from_this<DeviceReader::State> {
    Scheduler& scheduler;
    const std::shared_ptr<InputDeviceSystem> system;
    const std::shared_ptr<LinuxOutputDevice> output;
    const double timeout;

    std::shared_ptr<TapChain> taps;

    // Who reads: the engine's event thread running the reader's run loop, or else a thread of the
    // backend's own, started with the first tap. Guarded by readerMutex.
    std::mutex readerMutex;
    std::condition_variable readerChanged;
    std::thread reader;
    std::atomic<bool> readerEnds = false;
    ReaderLoop* runningLoop = nullptr;
    // A reader loop exists; and it has not run yet, so the backend's own thread need not start.
    bool loopMade = false;
    bool loopPending = false;
    bool readingWanted = false;
    bool devicesOpen = false;
    // Closed with the state only: a tap on another thread may have read its number already, and a
    // closed number could be reused by the time it writes.
    const int wakeDescriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<bool> stopping = false;

    // The watchdog over a callback the reader calls itself. callStartedAt is the reader's uptime
    // when the running call began (0: none); the watchdog lets go of every grab once a call is older
    // than the time-out, and the reader finds that in releasedGrabs when the call returns.
    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
    std::thread watchdog;
    bool watchdogEnds = false;
    std::atomic<quint64> callStartedAt = 0;
    std::vector<Device*> releasedGrabs;
    quint64 releasedAt = 0;

    // Touched by the reader only, except under devicesMutex: the copies devices() takes and the
    // watchdog giving the grabs back.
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
    std::atomic<bool> capsLock = false;

    State(Scheduler& s, std::shared_ptr<InputDeviceSystem> d, std::shared_ptr<LinuxOutputDevice> o, double limit)
        : scheduler(s)
        , system(std::move(d))
        , output(std::move(o))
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
        hooks.callOwnQueue = [weak = weak_from_this()](const EventTapCallback& callback, InputEvent& event) {
            const auto state = weak.lock();
            return state ? state->callInline(callback, event) : TapCallOutcome::pass;
        };
        taps = TapChain::make(std::move(hooks));
    }

    ~State()
    {
        if (wakeDescriptor >= 0)
            ::close(wakeDescriptor);
    }

    quint64 now() const { return scheduler.clock().uptimeNanoseconds(); }

    quint64 capsFlag() const { return capsLock.load() ? EventFlag::capsLock : 0; }

    // MARK: Taps

    bool anyTapEnabled() const { return taps->anyEnabled(); }

    void wake() const
    {
        if (wakeDescriptor < 0)
            return;
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(wakeDescriptor, &one, sizeof one);
    }

    // What the reader runs of the engine's (a tap's callback, the loop's tasks) runs under the
    // watchdog: the start is where the watchdog reads it. The reader is in one such call at a time.
    quint64 beginWatchedCall()
    {
        const quint64 started = std::max<quint64>(now(), 1);
        callStartedAt.store(started);
        return started;
    }

    // Whether the call ran past the time-out; the grabs the watchdog gave back meanwhile are
    // recorded as given back.
    bool endWatchedCall(quint64 started)
    {
        std::vector<Device*> released;
        quint64 at = 0;
        {
            std::lock_guard lock(watchdogMutex);
            callStartedAt.store(0);
            released.swap(releasedGrabs);
            at = releasedAt;
        }
        for (Device* device : released)
            setGrabbed(*device, false, at);
        if (!released.empty())
            updateDeviceFlags();
        return !released.empty() || now() - started > quint64(timeout * 1e9);
    }

    // A tap attached to the reader's own run loop is called here and now, under the watchdog.
    TapCallOutcome callInline(const EventTapCallback& callback, InputEvent& event)
    {
        const quint64 started = beginWatchedCall();
        InputEvent seen = event;
        const TapDecision decision = callback(seen);
        // Too late, whether the watchdog saw it or not: the event goes on as it came.
        if (endWatchedCall(started))
            return TapCallOutcome::timedOut;
        if (decision == TapDecision::swallow)
            return TapCallOutcome::swallow;
        event = seen;
        return TapCallOutcome::pass;
    }

    // The loop's due tasks and timers. A task that blocks the reader is a wedged engine as much as a
    // callback that does: the watchdog gives the devices back, and the taps the reader calls itself
    // are disabled by time-out, so the engine takes them up again at its next neutral state.
    void runLoopTasks(ReaderLoop& loop);

    TapDecision deliver(InputEvent& event)
    {
        TapChain::Wait wait;
        wait.scheduler = &scheduler;
        wait.timeout = timeout;
        wait.pollMicroseconds = answerPollMicroseconds;
        wait.now = [this] { return now(); };
        return taps->dispatch(event, wait);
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
        if (output->isNode(node))
            return;
        QString error;
        auto opened = system->open(node, error);
        if (!opened) {
            reportOnce(node, QStringLiteral("TAV skips the input device %1: %2").arg(node, error));
            return;
        }
        // TAV's own device, and touchpads, tablets and other absolute devices, stay with the desktop.
        if (opened->name() == QLatin1String(LinuxOutputDevice::name) || opened->hasEventType(EV_ABS)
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
            output->release(device.id);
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
        const bool wanted = anyTapEnabled() && output->exists();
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
                output->release(device->id);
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
            passes = output->holds(raw.code, device.id);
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
        output->write(out, device.id);
        if (!device.grabbed) {
            // The device was given back while the frame was with the taps: its releases go to the
            // desktop, so TAV's device lets go of what the frame put down.
            output->release(device.id);
        }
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

    // MARK: The watchdog

    void watch()
    {
        setCurrentThreadName(QStringLiteral("TAV Input Watchdog"));
        const auto period = std::chrono::nanoseconds(std::max<qint64>(qint64(timeout * 1e9 / 4), 1000000));
        std::unique_lock lock(watchdogMutex);
        while (!watchdogEnds) {
            watchdogWake.wait_for(lock, period);
            const quint64 started = callStartedAt.load();
            if (started == 0 || !releasedGrabs.empty() || now() - started <= quint64(timeout * 1e9))
                continue;
            releaseGrabsLocked();
        }
    }

    // The callback the reader waits on is stuck: the desktop gets every device back at once, and
    // TAV's device lets go of what it holds for them, so no key stays down while the reader is
    // blocked. The reader is inside the callback and touches no device until it takes
    // watchdogMutex, which the caller holds.
    void releaseGrabsLocked()
    {
        const quint64 at = now();
        std::lock_guard lock(devicesMutex);
        for (const auto& device : devices)
            if (device->grabbed && device->device->setGrabbed(false))
                releasedGrabs.push_back(device.get());
        releasedAt = at;
        for (Device* device : releasedGrabs)
            output->release(device->id);
    }

    void startWatchdog()
    {
        std::lock_guard lock(watchdogMutex);
        watchdogEnds = false;
        watchdog = std::thread([this] { watch(); });
    }

    void stopWatchdog()
    {
        {
            std::lock_guard lock(watchdogMutex);
            watchdogEnds = true;
            watchdogWake.notify_all();
        }
        if (watchdog.joinable())
            watchdog.join();
    }

    // MARK: Reading

    std::unique_ptr<DeviceMonitor> monitor;

    void openDevices()
    {
        monitor = system->makeMonitor();
        for (const QString& node : system->eventDeviceNodes())
            addDevice(node);
        startWatchdog();
        setDevicesOpen(true);
        updateGrabs();
    }

    void closeDevices()
    {
        stopWatchdog();
        {
            // A call that closes the devices (a stop on the reader itself) finds no grab the
            // watchdog gave back: those devices are gone.
            std::lock_guard lock(watchdogMutex);
            releasedGrabs.clear();
        }
        {
            std::lock_guard lock(devicesMutex);
            for (const auto& device : devices)
                if (device->grabbed)
                    device->device->setGrabbed(false);
            devices.clear();
        }
        monitor.reset();
        setDevicesOpen(false);
    }

    void setDevicesOpen(bool open)
    {
        std::lock_guard lock(readerMutex);
        devicesOpen = open;
        readerChanged.notify_all();
    }

    bool reading()
    {
        std::lock_guard lock(readerMutex);
        return readingWanted && !stopping;
    }

    // The reader's work until `ends` says so: the devices while reading is wanted, and the run
    // loop's tasks and timers when it has one.
    void serve(ReaderLoop* loop, const std::function<bool()>& ends);

    // The backend's own reader, for taps while no run loop of the reader runs.
    void startOwnReaderLocked()
    {
        if (reader.joinable() || runningLoop || loopPending || stopping)
            return;
        readerEnds = false;
        reader = std::thread([this] {
            setCurrentThreadName(QStringLiteral("TAV Input Reader"));
            serve(nullptr, [this] { return readerEnds.load() || stopping.load(); });
        });
    }

    void ensureReader()
    {
        {
            std::lock_guard lock(readerMutex);
            readingWanted = true;
            startOwnReaderLocked();
        }
        wake();
    }

    // A run loop of the reader takes over from the backend's own thread and hands back when it ends.
    void runLoop(ReaderLoop& loop);
};

// The run loop that reads: posted tasks wake it through the wake descriptor, its timers are the
// poll's time-out, and a tap attached to it is called on the reader itself.
class ReaderLoop final : public RunLoop {
public:
    explicit ReaderLoop(std::shared_ptr<DeviceReader::State> state)
        : m_state(std::move(state))
        , m_work(m_state->scheduler.clock())
    {
    }
    ~ReaderLoop() override
    {
        std::lock_guard lock(m_state->readerMutex);
        m_state->loopMade = false;
        if (m_state->loopPending) {
            // Never run: the backend reads by itself.
            m_state->loopPending = false;
            if (m_state->readingWanted)
                m_state->startOwnReaderLocked();
        }
    }

    void async(Task task) override
    {
        if (m_work.add(std::move(task)) && !isCurrent())
            m_state->wake();
    }

    void asyncAfter(double seconds, Task task) override
    {
        if (m_work.addAfter(seconds, std::move(task)) && !isCurrent())
            m_state->wake();
    }

    bool isCurrent() const override { return t_current == this; }

    void run() override
    {
        if (m_work.stopped())
            return;
        t_current = this;
        m_state->runLoop(*this);
        t_current = nullptr;
        m_work.stop();
    }

    void stop() override
    {
        m_work.stop();
        m_state->wake();
    }

    RunLoopWork& work() { return m_work; }

private:
    static thread_local const ReaderLoop* t_current;

    std::shared_ptr<DeviceReader::State> m_state;
    RunLoopWork m_work;
};

thread_local const ReaderLoop* ReaderLoop::t_current = nullptr;

void DeviceReader::State::serve(ReaderLoop* loop, const std::function<bool()>& ends)
{
    std::vector<pollfd> descriptors;
    std::vector<Device*> polled;
    while (!ends()) {
        const bool wanted = reading();
        if (wanted && !devicesOpen)
            openDevices();
        else if (!wanted && devicesOpen)
            closeDevices();
        descriptors.clear();
        polled.clear();
        descriptors.push_back({wakeDescriptor, POLLIN, 0});
        if (monitor)
            descriptors.push_back({monitor->pollDescriptor(), POLLIN, 0});
        for (const auto& device : devices) {
            descriptors.push_back({device->device->pollDescriptor(), POLLIN, 0});
            polled.push_back(device.get());
        }
        const auto due = loop ? loop->work().nextDue() : std::nullopt;
        timespec limit{};
        if (due) {
            limit.tv_sec = time_t(*due / 1000000000);
            limit.tv_nsec = long(*due % 1000000000);
        }
        if (::ppoll(descriptors.data(), nfds_t(descriptors.size()), due ? &limit : nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (descriptors[0].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const auto read = ::read(wakeDescriptor, &count, sizeof count);
        }
        if (ends())
            break;
        if (devicesOpen) {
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
        if (loop)
            runLoopTasks(*loop);
    }
    if (devicesOpen)
        closeDevices();
}

void DeviceReader::State::runLoopTasks(ReaderLoop& loop)
{
    // Most turns come for input with nothing due: no watch to keep then.
    if (loop.work().nextDue() != std::optional<quint64>(0))
        return;
    const quint64 started = beginWatchedCall();
    loop.work().runDue();
    if (endWatchedCall(started))
        taps->disableOwnQueueTapsByTimeout(now());
}

void DeviceReader::State::runLoop(ReaderLoop& loop)
{
    std::thread own;
    {
        std::lock_guard lock(readerMutex);
        runningLoop = &loop;
        loopPending = false;
        readerEnds = true;
        own = std::move(reader);
    }
    wake();
    if (own.joinable())
        own.join();
    serve(&loop, [&] { return loop.work().stopped(); });
    std::lock_guard lock(readerMutex);
    runningLoop = nullptr;
    if (readingWanted)
        startOwnReaderLocked();
}


DeviceReader::DeviceReader(Scheduler& scheduler, std::shared_ptr<InputDeviceSystem> system,
    std::shared_ptr<LinuxOutputDevice> output, double timeout)
    : m_state(std::make_shared<State>(scheduler, std::move(system), std::move(output), timeout))
{
    m_state->makeChain();
}

DeviceReader::~DeviceReader()
{
    stop();
}

const std::shared_ptr<TapChain>& DeviceReader::taps() const
{
    return m_state->taps;
}

void DeviceReader::ensureReading()
{
    m_state->ensureReader();
}

std::shared_ptr<RunLoop> DeviceReader::makeRunLoop()
{
    {
        std::lock_guard lock(m_state->readerMutex);
        if (m_state->loopMade)
            return nullptr;
        m_state->loopMade = true;
        m_state->loopPending = true;
    }
    return std::make_shared<ReaderLoop>(m_state);
}

void DeviceReader::stop()
{
    std::thread own;
    {
        std::unique_lock lock(m_state->readerMutex);
        m_state->stopping = true;
        own = std::move(m_state->reader);
        m_state->wake();
        if (m_state->runningLoop && m_state->runningLoop->isCurrent()) {
            lock.unlock();
            if (m_state->devicesOpen)
                m_state->closeDevices();
        } else {
            // The engine's event thread reads: it gives the devices back as soon as it is woken,
            // unless a callback holds it, when the watchdog has let go of the grabs already.
            m_state->readerChanged.wait_for(lock, std::chrono::duration<double>(2 * m_state->timeout + 1),
                [&] { return !m_state->devicesOpen; });
        }
    }
    if (own.joinable())
        own.join();
}

quint64 DeviceReader::heldFlags() const
{
    return m_state->hidFlags.load();
}

quint64 DeviceReader::grabbedFlags() const
{
    return m_state->grabbedFlags.load();
}

quint64 DeviceReader::capsFlag() const
{
    return m_state->capsFlag();
}

QList<DeviceReader::DeviceState> DeviceReader::devices() const
{
    std::lock_guard lock(m_state->devicesMutex);
    QList<DeviceState> states;
    for (const auto& device : m_state->devices)
        states.append({device->node, device->name, device->grabbed});
    return states;
}

} // namespace tav::platform::linuxinput
