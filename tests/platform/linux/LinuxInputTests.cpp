#include "platform/linux/LinuxInput.h"

#include "platform/SystemScheduler.h"
#include "platform/linux/LinuxKeyCodes.h"

#include "platform/linux/FakeInputDevices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

using namespace tav::platform;
using namespace tav::platform::linuxinput;
using tav::test::FakeInputDevices;
using tav::test::KeyWrite;

namespace {

const QString keyboard = QStringLiteral("/dev/input/event1");
const QString mouse = QStringLiteral("/dev/input/event2");

constexpr EventTypeMask allTypes = ~EventTypeMask(0);
// Long enough that no test but the time-out's own depends on how busy the machine is.
constexpr double patientTimeout = 30;

// Events a tap saw, and the verdicts it gives.
class RecordingTap {
public:
    using Decide = std::function<TapDecision(InputEvent&)>;

    /// On a serial queue of its own unless `queue` is given.
    RecordingTap(LinuxInput& input, Scheduler& scheduler, TapPlacement placement = TapPlacement::head,
        Decide decide = {}, std::shared_ptr<Queue> queue = nullptr)
        : m_scheduler(scheduler)
        , m_queue(queue ? std::move(queue) : scheduler.makeSerialQueue(QStringLiteral("tap")))
        , m_decide(std::move(decide))
    {
        m_tap = input.createSessionTap(placement, allTypes, [this](InputEvent& event) {
            const TapDecision decision = m_decide ? m_decide(event) : TapDecision::pass;
            std::lock_guard lock(m_mutex);
            m_seen.push_back(event);
            return decision;
        });
        if (m_tap) {
            m_tap->attach(m_queue);
            m_tap->setEnabled(true);
        }
    }
    ~RecordingTap()
    {
        if (!m_tap)
            return;
        m_tap->invalidate();
        // A call already running on the queue ends before a task behind it runs; only then may
        // what it records go.
        const std::shared_ptr<Semaphore> drained = m_scheduler.makeSemaphore();
        m_queue->async([drained] { drained->signal(); });
        drained->wait(5);
    }

    EventTap* tap() const { return m_tap.get(); }
    // A deep copy: Qt's shared list data is not to be handed between threads under a lock.
    QList<InputEvent> seen() const
    {
        std::lock_guard lock(m_mutex);
        return QList<InputEvent>(m_seen.begin(), m_seen.end());
    }
    QList<InputEvent> seenOfType(InputEventType type) const
    {
        QList<InputEvent> events;
        for (const auto& event : seen())
            if (event.type == type)
                events.append(event);
        return events;
    }

private:
    Scheduler& m_scheduler;
    std::shared_ptr<Queue> m_queue;
    Decide m_decide;
    std::unique_ptr<EventTap> m_tap;
    mutable std::mutex m_mutex;
    std::vector<InputEvent> m_seen;
};

// A thread that runs the backend's reader loop, as the engine's event thread does.
class ReaderThread {
public:
    explicit ReaderThread(LinuxInput& input)
        : m_loop(input.makeReaderRunLoop())
        , m_thread([loop = m_loop] { loop->run(); })
    {
    }
    ~ReaderThread()
    {
        m_loop->stop();
        m_thread.join();
    }

    const std::shared_ptr<RunLoop>& loop() const { return m_loop; }
    std::thread::id id() const { return m_thread.get_id(); }

private:
    std::shared_ptr<RunLoop> m_loop;
    std::thread m_thread;
};

class LinuxInputTest : public ::testing::Test {
protected:
    LinuxInputTest()
    {
        devices.addKeyboard(keyboard);
        devices.addMouse(mouse);
    }

    // Waits until the reader took every event typed so far on both devices and wrote what it writes.
    void settle(std::size_t expectedWrites = 0)
    {
        ASSERT_TRUE(devices.waitUntil([&] {
            return devices.allRead(keyboard) && devices.allRead(mouse)
                && std::size_t(devices.written().size()) >= expectedWrites;
        }));
    }

    bool grabbedSoon(const QString& node, bool grabbed)
    {
        return devices.waitUntil([&] { return devices.isGrabbed(node) == grabbed; });
    }

    SystemScheduler scheduler;
    FakeInputDevices devices;
    LinuxInput input{scheduler, devices.system(), patientTimeout};
};

} // namespace

// MARK: Translation

TEST(LinuxKeyCodes, TranslatesBothWaysThroughOneTable)
{
    const struct {
        const char* label;
        quint16 linuxCode;
        std::optional<qint64> stored;
    } cases[] = {
        {"A", KEY_A, 0},
        {"K", KEY_K, 40},
        {"Z", KEY_Z, 6},
        {"1", KEY_1, 18},
        {"0", KEY_0, 29},
        {"§ is the key left of 1", KEY_GRAVE, 10},
        {"grave is the extra ISO key", KEY_102ND, 50},
        {"Return", KEY_ENTER, 36},
        {"left Ctrl is Command", KEY_LEFTCTRL, 55},
        {"right Ctrl is right Command", KEY_RIGHTCTRL, 54},
        {"left Shift", KEY_LEFTSHIFT, 56},
        {"right Shift", KEY_RIGHTSHIFT, 60},
        {"left Alt is Option", KEY_LEFTALT, 58},
        {"AltGr is right Option", KEY_RIGHTALT, 61},
        {"left Super is Control", KEY_LEFTMETA, 59},
        {"right Super is right Control", KEY_RIGHTMETA, 62},
        {"Fn", KEY_FN, 63},
        {"Caps Lock", KEY_CAPSLOCK, 57},
        {"F1", KEY_F1, 122},
        {"F5", KEY_F5, 96},
        {"F12", KEY_F12, 111},
        {"F20", KEY_F20, 90},
        {"left arrow", KEY_LEFT, 123},
        {"up arrow", KEY_UP, 126},
        {"keypad 0", KEY_KP0, 82},
        {"keypad 9", KEY_KP9, 92},
        {"keypad Enter", KEY_KPENTER, 76},
        {"Insert as Help", KEY_INSERT, 114},
        {"forward delete", KEY_DELETE, 117},
        {"play/pause", KEY_PLAYPAUSE, std::nullopt},
        {"next track", KEY_NEXTSONG, std::nullopt},
        {"Print", KEY_SYSRQ, std::nullopt},
        {"beyond every key", KEY_MAX, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(storedKeyCode(c.linuxCode), c.stored);
        if (c.stored) {
            EXPECT_EQ(linuxKeyCode(*c.stored), c.linuxCode);
        }
    }
    for (const qint64 stored : {qint64(-1), qint64(52), qint64(66), qint64(128), qint64(1) << 40})
        EXPECT_EQ(linuxKeyCode(stored), std::nullopt) << stored;
}

TEST(LinuxKeyCodes, NumbersTheMouseButtonsInOrder)
{
    const std::pair<quint16, qint64> buttons[] = {{BTN_LEFT, 0}, {BTN_RIGHT, 1}, {BTN_MIDDLE, 2}, {BTN_SIDE, 3},
        {BTN_EXTRA, 4}, {BTN_FORWARD, 5}, {BTN_BACK, 6}, {BTN_TASK, 7}};
    for (const auto& [code, number] : buttons) {
        EXPECT_EQ(mouseButtonNumber(code), number);
        EXPECT_EQ(linuxButtonCode(number), code);
    }
    EXPECT_EQ(mouseButtonNumber(BTN_JOYSTICK), std::nullopt);
    EXPECT_EQ(mouseButtonNumber(KEY_A), std::nullopt);
    EXPECT_EQ(linuxButtonCode(8), std::nullopt);
    EXPECT_EQ(linuxButtonCode(-1), std::nullopt);
}

TEST_F(LinuxInputTest, GivesTheTapsEventRecordsOfWhatTheDevicesReport)
{
    RecordingTap tap(input, scheduler);
    ASSERT_TRUE(tap.tap());
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    ASSERT_TRUE(grabbedSoon(mouse, true));

    const quint64 stamp = FakeInputDevices::now() - 5000;
    devices.frame(keyboard, {{stamp, EV_KEY, KEY_RIGHTCTRL, 1}});
    devices.frame(keyboard, {{0, EV_KEY, KEY_LEFTSHIFT, 1}});
    devices.frame(keyboard, {{0, EV_MSC, MSC_SCAN, 0x70025}, {0, EV_KEY, KEY_K, 1}});
    devices.repeat(keyboard, KEY_K);
    devices.release(keyboard, KEY_K);
    devices.release(keyboard, KEY_LEFTSHIFT);
    devices.release(keyboard, KEY_RIGHTCTRL);
    devices.press(keyboard, KEY_CAPSLOCK);
    devices.release(keyboard, KEY_CAPSLOCK);
    devices.press(keyboard, KEY_PLAYPAUSE);
    devices.release(keyboard, KEY_PLAYPAUSE);
    devices.press(mouse, BTN_SIDE);
    devices.frame(mouse, {{0, EV_REL, REL_X, 3}});
    devices.release(mouse, BTN_SIDE);
    devices.frame(mouse, {{0, EV_REL, REL_WHEEL, 1}, {0, EV_REL, REL_WHEEL_HI_RES, 120}});
    devices.frame(mouse, {{0, EV_REL, REL_WHEEL_HI_RES, -60}});
    devices.frame(mouse, {{0, EV_REL, REL_HWHEEL, -2}});
    ASSERT_TRUE(devices.waitUntil([&] { return tap.seen().size() >= 14; }));

    const quint64 cmd = EventFlag::command | EventFlag::rightCommandKey;
    const quint64 cmdShift = cmd | EventFlag::shift | EventFlag::leftShiftKey;
    const struct {
        InputEventType type;
        qint64 keyCode;
        quint64 flags;
        bool autorepeat;
    } keys[] = {
        {InputEventType::flagsChanged, 54, cmd, false},
        {InputEventType::flagsChanged, 56, cmdShift, false},
        {InputEventType::keyDown, 40, cmdShift, false},
        {InputEventType::keyDown, 40, cmdShift, true},
        {InputEventType::keyUp, 40, cmdShift, false},
        {InputEventType::flagsChanged, 56, cmd, false},
        {InputEventType::flagsChanged, 54, 0, false},
        {InputEventType::flagsChanged, 57, EventFlag::capsLock, false},
    };
    // The two devices are read in turn, so only the keyboard's own events keep their order here.
    QList<InputEvent> seen;
    for (const auto& event : tap.seen())
        if (event.type == InputEventType::keyDown || event.type == InputEventType::keyUp
            || event.type == InputEventType::flagsChanged)
            seen.append(event);
    ASSERT_EQ(seen.size(), qsizetype(std::size(keys)));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[qsizetype(i)].type, keys[i].type);
        EXPECT_EQ(seen[qsizetype(i)].keyCode, keys[i].keyCode);
        EXPECT_EQ(seen[qsizetype(i)].flags, keys[i].flags | EventFlag::nonCoalesced);
        EXPECT_EQ(seen[qsizetype(i)].isAutorepeat, keys[i].autorepeat);
    }
    EXPECT_EQ(seen[0].timestamp, stamp);

    const auto downs = tap.seenOfType(InputEventType::otherMouseDown);
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0].mouseButton, 3);
    ASSERT_EQ(tap.seenOfType(InputEventType::otherMouseDragged).size(), 1);
    ASSERT_EQ(tap.seenOfType(InputEventType::otherMouseUp).size(), 1);

    const auto scrolls = tap.seenOfType(InputEventType::scrollWheel);
    ASSERT_EQ(scrolls.size(), 3);
    const struct {
        qint64 lines1, points1, lines2, points2;
        double fixed1, fixed2;
    } wheel[] = {
        {1, 10, 0, 0, 1.0, 0}, // a notch up, with its high-resolution form
        {0, -5, 0, 0, -0.5, 0}, // half a notch down, high resolution alone
        {0, 0, 2, 20, 0, 2.0}, // two notches left
    };
    for (std::size_t i = 0; i < std::size(wheel); ++i) {
        SCOPED_TRACE(i);
        const auto& scroll = scrolls[qsizetype(i)];
        EXPECT_EQ(scroll.scrollLineDeltaAxis1, wheel[i].lines1);
        EXPECT_EQ(scroll.scrollPointDeltaAxis1, wheel[i].points1);
        EXPECT_DOUBLE_EQ(scroll.scrollFixedDeltaAxis1, wheel[i].fixed1);
        EXPECT_EQ(scroll.scrollLineDeltaAxis2, wheel[i].lines2);
        EXPECT_EQ(scroll.scrollPointDeltaAxis2, wheel[i].points2);
        EXPECT_DOUBLE_EQ(scroll.scrollFixedDeltaAxis2, wheel[i].fixed2);
        EXPECT_FALSE(scroll.scrollIsContinuous);
    }

    // The media key reached no tap and went out untouched; so did everything the tap passed.
    ASSERT_TRUE(devices.waitUntil([&] { return devices.writtenKeys().contains(KeyWrite{KEY_PLAYPAUSE, 0}); }));
    const auto written = devices.writtenKeys();
    EXPECT_TRUE(written.contains(KeyWrite{KEY_PLAYPAUSE, 1}));
    EXPECT_TRUE(written.contains(KeyWrite{KEY_PLAYPAUSE, 0}));
    EXPECT_TRUE(written.contains(KeyWrite{KEY_K, 2}));
    EXPECT_TRUE(written.contains(KeyWrite{KEY_CAPSLOCK, 0}));
    EXPECT_TRUE(devices.outputHeld().isEmpty());
}

TEST_F(LinuxInputTest, CapsLockStartsFromTheKeyboardsLight)
{
    FakeInputDevices lit;
    lit.addKeyboard(keyboard);
    lit.setCapsLockLed(keyboard, true);
    LinuxInput litInput(scheduler, lit.system(), patientTimeout);
    RecordingTap tap(litInput, scheduler);
    ASSERT_TRUE(lit.waitUntil([&] { return lit.isGrabbed(keyboard); }));
    EXPECT_EQ(litInput.modifierFlags(EventSourceState::hidSystem), EventFlag::capsLock);
    lit.press(keyboard, KEY_CAPSLOCK);
    ASSERT_TRUE(lit.waitUntil([&] { return tap.seen().size() == 1; }));
    EXPECT_EQ(tap.seen()[0].flags, EventFlag::nonCoalesced);
}

// MARK: The tap chain

TEST_F(LinuxInputTest, WhatPassesComesOutAndWhatIsSwallowedNeverDoes)
{
    RecordingTap tap(input, scheduler, TapPlacement::head, [](InputEvent& event) {
        if (event.keyCode == 40 && event.type != InputEventType::flagsChanged)
            return TapDecision::swallow;
        return TapDecision::pass;
    });
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    devices.press(keyboard, KEY_J);
    devices.press(keyboard, KEY_K);
    devices.repeat(keyboard, KEY_K);
    devices.release(keyboard, KEY_K);
    devices.release(keyboard, KEY_J);
    // J's release is the last event, so once it is out everything before it was decided.
    ASSERT_TRUE(devices.waitUntil([&] { return devices.writtenKeys().size() == 2 && tap.seen().size() == 5; }));
    EXPECT_EQ(devices.writtenKeys(), (QList<KeyWrite>{{KEY_J, 1}, {KEY_J, 0}}));
    EXPECT_TRUE(devices.keysToDesktop(keyboard).isEmpty());
}

TEST_F(LinuxInputTest, AHeadTapsSwallowHidesTheEventFromTheTailTap)
{
    RecordingTap tail(input, scheduler, TapPlacement::tail);
    RecordingTap head(input, scheduler, TapPlacement::head, [](InputEvent& event) {
        return event.keyCode == 40 ? TapDecision::swallow : TapDecision::pass;
    });
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    devices.press(keyboard, KEY_K);
    devices.release(keyboard, KEY_K);
    devices.press(keyboard, KEY_J);
    ASSERT_TRUE(devices.waitUntil([&] { return tail.seen().size() == 1 && devices.writtenKeys().size() == 1; }));
    EXPECT_EQ(head.seen().size(), 3);
    EXPECT_EQ(tail.seen()[0].keyCode, 38);
    EXPECT_EQ(devices.writtenKeys(), (QList<KeyWrite>{{KEY_J, 1}}));
}

TEST_F(LinuxInputTest, ARewrittenScrollComesOutRewritten)
{
    // Vertical wheel turned into horizontal, as the horizontal-scroll action does.
    RecordingTap tap(input, scheduler, TapPlacement::head, [](InputEvent& event) {
        if (event.type == InputEventType::scrollWheel) {
            event.scrollLineDeltaAxis2 = -event.scrollLineDeltaAxis1;
            event.scrollFixedDeltaAxis2 = -event.scrollFixedDeltaAxis1;
            event.scrollPointDeltaAxis2 = -event.scrollPointDeltaAxis1;
            event.scrollLineDeltaAxis1 = 0;
            event.scrollFixedDeltaAxis1 = 0;
            event.scrollPointDeltaAxis1 = 0;
        }
        return TapDecision::pass;
    });
    ASSERT_TRUE(grabbedSoon(mouse, true));
    devices.frame(mouse, {{0, EV_REL, REL_WHEEL, 2}, {0, EV_REL, REL_WHEEL_HI_RES, 240}});
    settle(3);
    QList<std::pair<quint16, qint32>> relative;
    for (const auto& event : devices.written())
        if (event.type == EV_REL)
            relative.append({event.code, event.value});
    const QList<std::pair<quint16, qint32>> horizontal{{REL_HWHEEL, 2}, {REL_HWHEEL_HI_RES, 240}};
    EXPECT_EQ(relative, horizontal);
}

TEST(LinuxInputTimeout, ACallbackPastTheTimeOutLetsTheEventThroughAndDisablesItsTapOnce)
{
    SystemScheduler scheduler;
    FakeInputDevices devices;
    devices.addKeyboard(keyboard);
    LinuxInput input(scheduler, devices.system());
    const auto grabbedSoon = [&](const QString& node, bool grabbed) {
        return devices.waitUntil([&] { return devices.isGrabbed(node) == grabbed; });
    };
    std::mutex gate;
    std::unique_lock closed(gate);
    std::atomic<int> timeouts = 0;
    std::atomic<bool> blockNext = true;
    RecordingTap tap(input, scheduler, TapPlacement::head, [&](InputEvent& event) {
        if (event.type == InputEventType::tapDisabledByTimeout) {
            ++timeouts;
        } else if (blockNext.exchange(false)) {
            std::lock_guard wait(gate); // held past the time-out
            return TapDecision::swallow;
        }
        return TapDecision::pass;
    });
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    devices.press(keyboard, KEY_K);
    // The keyboard is never dead: the press goes out although the callback has not answered.
    ASSERT_TRUE(devices.waitUntil([&] { return devices.writtenKeys() == (QList<KeyWrite>{{KEY_K, 1}}); }));
    EXPECT_FALSE(tap.tap()->isEnabled());
    closed.unlock();
    ASSERT_TRUE(devices.waitUntil([&] { return timeouts == 1; }));
    // Disabled, the tap sees nothing; with no tap enabled the release still goes out, then the
    // keyboard is given back.
    devices.release(keyboard, KEY_K);
    ASSERT_TRUE(grabbedSoon(keyboard, false));
    // The keyboard is let go first; the release read just before that is written out after.
    ASSERT_TRUE(devices.waitUntil([&] { return devices.writtenKeys().size() == 2; }));
    EXPECT_EQ(devices.writtenKeys(), (QList<KeyWrite>{{KEY_K, 1}, {KEY_K, 0}}));
    EXPECT_TRUE(devices.keysToDesktop(keyboard).isEmpty());
    EXPECT_EQ(timeouts, 1);
    // Enabled again, it is handed events again (after the late answer about K, which changed nothing).
    tap.tap()->setEnabled(true);
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    devices.press(keyboard, KEY_J);
    ASSERT_TRUE(devices.waitUntil([&] { return tap.seenOfType(InputEventType::keyDown).size() == 2; }));
    EXPECT_EQ(tap.seenOfType(InputEventType::keyDown)[1].keyCode, 38);
    // The tap sees J before its verdict lets J out.
    devices.waitUntil([&] { return devices.writtenKeys().size() >= 3; });
    EXPECT_EQ(devices.writtenKeys().size(), 3);
}

// MARK: Grabbing

TEST_F(LinuxInputTest, ATapOnTheReadersOwnLoopIsCalledOnTheReaderWhileTheLoopServesItsTasksAndTimers)
{
    ReaderThread reader(input);
    ASSERT_TRUE(reader.loop());
    EXPECT_EQ(input.makeReaderRunLoop(), nullptr) << "one reader loop at a time";
    std::atomic<int> onReader = 0;
    std::atomic<int> elsewhere = 0;
    RecordingTap tap(
        input, scheduler, TapPlacement::head,
        [&](InputEvent& event) {
            ++(std::this_thread::get_id() == reader.id() && reader.loop()->isCurrent() ? onReader : elsewhere);
            return event.keyCode == 40 ? TapDecision::swallow : TapDecision::pass;
        },
        reader.loop());
    ASSERT_TRUE(tap.tap());
    // A tap on another queue keeps its hand-off and sees what the first passes.
    RecordingTap tail(input, scheduler, TapPlacement::tail);
    ASSERT_TRUE(grabbedSoon(keyboard, true));

    devices.press(keyboard, KEY_J);
    devices.release(keyboard, KEY_J);
    devices.press(keyboard, KEY_K);
    devices.release(keyboard, KEY_K);
    settle(2);
    const QList<KeyWrite> expected{{KEY_J, 1}, {KEY_J, 0}};
    EXPECT_EQ(devices.writtenKeys(), expected);
    EXPECT_EQ(onReader, 4);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(tail.seenOfType(InputEventType::keyDown).size(), 1);

    std::atomic<int> ran = 0;
    reader.loop()->asyncAfter(0.001, [&] { ran += reader.loop()->isCurrent() ? 10 : 1000; });
    reader.loop()->async([&] { ran += reader.loop()->isCurrent() ? 1 : 1000; });
    EXPECT_TRUE(devices.waitUntil([&] { return ran == 11; }));
}

// A keyboard, a short time-out, and the reader running the loop an engine's tap attaches to.
class LinuxInputWatchdog : public ::testing::Test {
protected:
    LinuxInputWatchdog() { devices.addKeyboard(keyboard); }

    SystemScheduler scheduler;
    FakeInputDevices devices;
    // Short enough to wait for, long enough that a busy machine never reaches it by itself.
    LinuxInput input{scheduler, devices.system(), 0.2};
    ReaderThread reader{input};
};

TEST_F(LinuxInputWatchdog, ACallbackStuckOnTheReaderGivesTheDevicesBackWhileItIsStuckAndDisablesItsTapOnce)
{
    std::atomic<bool> releasedWhileStuck = false;
    std::atomic<int> timeouts = 0;
    RecordingTap tap(
        input, scheduler, TapPlacement::head,
        [&](InputEvent& event) {
            if (event.type == InputEventType::tapDisabledByTimeout)
                ++timeouts;
            // A callback that never answers by itself: it waits for the desktop to get the device.
            if (event.type == InputEventType::keyDown && event.keyCode == 40)
                releasedWhileStuck = devices.waitUntil([&] { return !devices.isGrabbed(keyboard); });
            return TapDecision::swallow;
        },
        reader.loop());
    ASSERT_TRUE(tap.tap());
    ASSERT_TRUE(devices.waitUntil([&] { return devices.isGrabbed(keyboard); }));

    devices.press(keyboard, KEY_LEFTSHIFT);
    devices.press(keyboard, KEY_K);
    ASSERT_TRUE(devices.waitUntil([&] { return timeouts == 1; }));
    EXPECT_TRUE(releasedWhileStuck);
    EXPECT_FALSE(tap.tap()->isEnabled());
    // The late verdict changes nothing: K went out, and TAV's device let go of it at once, since
    // the desktop gets its release now. The swallowed Shift never went out.
    devices.release(keyboard, KEY_K);
    devices.release(keyboard, KEY_LEFTSHIFT);
    ASSERT_TRUE(devices.waitUntil([&] { return devices.allRead(keyboard); }));
    EXPECT_EQ(devices.writtenKeys(), (QList<KeyWrite>{{KEY_K, 1}, {KEY_K, 0}}));
    EXPECT_EQ(devices.keysToDesktop(keyboard), (QList<KeyWrite>{{KEY_K, 0}, {KEY_LEFTSHIFT, 0}}));
    EXPECT_FALSE(devices.isGrabbed(keyboard));

    // Enabled again, the tap takes the device back and sees its keys.
    tap.tap()->setEnabled(true);
    ASSERT_TRUE(devices.waitUntil([&] { return devices.isGrabbed(keyboard); }));
    devices.press(keyboard, KEY_J);
    devices.release(keyboard, KEY_J);
    ASSERT_TRUE(devices.waitUntil([&] { return devices.allRead(keyboard); }));
    ASSERT_TRUE(devices.waitUntil([&] { return tap.seenOfType(InputEventType::keyUp).size() == 1; }));
    EXPECT_EQ(tap.seenOfType(InputEventType::keyDown).size(), 2);
    EXPECT_EQ(timeouts, 1);
}

TEST_F(LinuxInputWatchdog, ATaskStuckOnTheReadersLoopGivesTheDevicesBackAndDisablesItsTapsOnce)
{
    RecordingTap tap(input, scheduler, TapPlacement::head, {}, reader.loop());
    // A tap on another queue keeps its hand-off: the stuck loop is none of its doing.
    RecordingTap elsewhere(input, scheduler, TapPlacement::tail);
    ASSERT_TRUE(tap.tap());
    ASSERT_TRUE(devices.waitUntil([&] { return devices.isGrabbed(keyboard); }));
    const auto timeouts = [&] { return tap.seenOfType(InputEventType::tapDisabledByTimeout).size(); };

    // A task that never ends by itself: it waits for the desktop to get the keyboard back.
    std::atomic<bool> releasedWhileStuck = false;
    reader.loop()->async(
        [&] { releasedWhileStuck = devices.waitUntil([&] { return !devices.isGrabbed(keyboard); }); });
    ASSERT_TRUE(devices.waitUntil([&] { return timeouts() == 1; }));
    EXPECT_TRUE(releasedWhileStuck);
    EXPECT_FALSE(tap.tap()->isEnabled());
    EXPECT_TRUE(elsewhere.tap()->isEnabled());

    // Quick tasks time nothing out; enabled again, the tap takes the keyboard back.
    std::atomic<int> ran = 0;
    for (int i = 0; i < 20; ++i)
        reader.loop()->async([&] { ++ran; });
    tap.tap()->setEnabled(true);
    ASSERT_TRUE(devices.waitUntil([&] { return ran == 20 && devices.isGrabbed(keyboard); }));
    devices.press(keyboard, KEY_J);
    devices.release(keyboard, KEY_J);
    ASSERT_TRUE(devices.waitUntil([&] { return tap.seenOfType(InputEventType::keyUp).size() == 1; }));
    EXPECT_EQ(timeouts(), 1);
}

TEST_F(LinuxInputTest, AGrabWaitsForNoKeyToBeDownAndSoDoesItsRelease)
{
    devices.press(keyboard, KEY_A);
    RecordingTap tap(input, scheduler);
    ASSERT_TRUE(tap.tap());
    ASSERT_TRUE(grabbedSoon(mouse, true));
    settle();
    EXPECT_FALSE(devices.isGrabbed(keyboard));
    // The held key's release reaches the desktop the way its press did; then the keyboard is taken.
    devices.release(keyboard, KEY_A);
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    EXPECT_EQ(devices.keysToDesktop(keyboard), (QList<KeyWrite>{{KEY_A, 1}, {KEY_A, 0}}));
    EXPECT_TRUE(devices.writtenKeys().isEmpty());
    EXPECT_TRUE(tap.seen().isEmpty());

    // Disabling the last tap gives the keyboard back only once the held key is up; that release
    // goes out through TAV's device, where its press went.
    devices.press(keyboard, KEY_B);
    settle(2);
    tap.tap()->setEnabled(false);
    ASSERT_TRUE(grabbedSoon(mouse, false));
    EXPECT_TRUE(devices.isGrabbed(keyboard));
    devices.release(keyboard, KEY_B);
    ASSERT_TRUE(grabbedSoon(keyboard, false));
    ASSERT_TRUE(devices.waitUntil([&] { return devices.writtenKeys().size() == 2; }));
    EXPECT_EQ(devices.writtenKeys(), (QList<KeyWrite>{{KEY_B, 1}, {KEY_B, 0}}));
    EXPECT_EQ(devices.keysToDesktop(keyboard).size(), 2);

    // Invalidating works the same way; touchpads are never taken.
    devices.addTouchpad(QStringLiteral("/dev/input/event3"));
    devices.plug(QStringLiteral("/dev/input/event3"));
    tap.tap()->setEnabled(true);
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    EXPECT_EQ(input.devices().size(), 2);
    tap.tap()->invalidate();
    ASSERT_TRUE(grabbedSoon(keyboard, false));
    ASSERT_TRUE(grabbedSoon(mouse, false));
}

TEST_F(LinuxInputTest, UnpluggingADeviceWithKeysDownReleasesThemOnTavsDevice)
{
    RecordingTap tap(input, scheduler, TapPlacement::head, [](InputEvent& event) {
        // The Command press is swallowed, so only A is down on TAV's device.
        return event.keyCode == 55 && event.type == InputEventType::flagsChanged
                && (event.flags & EventFlag::command)
            ? TapDecision::swallow
            : TapDecision::pass;
    });
    ASSERT_TRUE(grabbedSoon(keyboard, true));
    devices.press(keyboard, KEY_LEFTCTRL);
    devices.press(keyboard, KEY_A);
    settle(2);
    EXPECT_EQ(devices.outputHeld(), QSet<quint16>{KEY_A});
    EXPECT_EQ(input.modifierFlags(EventSourceState::combinedSession),
        EventFlag::command | EventFlag::leftCommandKey);

    devices.unplug(keyboard);
    ASSERT_TRUE(devices.waitUntil([&] { return input.devices().size() == 1; }));
    EXPECT_TRUE(devices.outputHeld().isEmpty());
    // The taps saw the releases.
    ASSERT_EQ(tap.seenOfType(InputEventType::keyUp).size(), 1);
    EXPECT_EQ(tap.seenOfType(InputEventType::flagsChanged).size(), 2);
    EXPECT_EQ(input.modifierFlags(EventSourceState::hidSystem), 0u);
    EXPECT_EQ(input.modifierFlags(EventSourceState::combinedSession), 0u);

    // A keyboard plugged in later is taken.
    devices.addKeyboard(QStringLiteral("/dev/input/event7"));
    devices.plug(QStringLiteral("/dev/input/event7"));
    ASSERT_TRUE(grabbedSoon(QStringLiteral("/dev/input/event7"), true));
}

// MARK: Access and posting

TEST(LinuxInputAccess, ListensWhenAKeyboardOpensAndPostsWhenItsDeviceCanBeMade)
{
    SystemScheduler scheduler;
    const struct {
        const char* label;
        bool keyboard;
        bool keyboardOpens;
        bool mouse;
        bool output;
    } cases[] = {
        {"no device at all", false, false, false, false},
        {"a mouse alone", false, false, true, true},
        {"a keyboard that does not open", true, false, true, true},
        {"a keyboard", true, true, false, false},
        {"everything", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeInputDevices devices;
        if (c.keyboard)
            devices.addKeyboard(keyboard);
        devices.setOpenable(keyboard, c.keyboardOpens);
        if (c.mouse)
            devices.addMouse(mouse);
        devices.setOutputAvailable(c.output);
        LinuxInput input(scheduler, devices.system(), patientTimeout);
        const bool listens = c.keyboard && c.keyboardOpens;
        EXPECT_EQ(input.preflightListenAccess(), listens);
        EXPECT_EQ(input.requestListenAccess(), listens);
        EXPECT_EQ(input.preflightPostAccess(), c.output);
        EXPECT_EQ(input.requestPostAccess(), c.output);
        // A tap needs both: it could otherwise neither see nor give back anything.
        const auto tap = input.createSessionTap(TapPlacement::head, allTypes, [](InputEvent&) {
            return TapDecision::pass;
        });
        EXPECT_EQ(tap != nullptr, listens && c.output);
        EXPECT_FALSE(devices.isGrabbed(keyboard));
    }
}

TEST_F(LinuxInputTest, PostsToTavsDeviceAndTellsTheTapsWithoutAskingThem)
{
    RecordingTap tap(input, scheduler, TapPlacement::head, [](InputEvent&) { return TapDecision::swallow; });
    const EventSource source = *input.makeEventSource(EventSourceState::combinedSession);
    auto command = *input.makeKeyboardEvent(source, 55, true);
    command.type = InputEventType::flagsChanged;
    command.flags = EventFlag::command;
    ASSERT_TRUE(input.post(command));
    EXPECT_EQ(input.modifierFlags(EventSourceState::combinedSession) & EventFlag::command, EventFlag::command);
    EXPECT_EQ(input.modifierFlags(EventSourceState::hidSystem), 0u);
    ASSERT_TRUE(input.postToProcess(1234, *input.makeKeyboardEvent(source, 11, true)));
    ASSERT_TRUE(input.post(*input.makeKeyboardEvent(source, 11, false)));
    command.flags = 0;
    ASSERT_TRUE(input.post(command));
    ASSERT_TRUE(input.post(*input.makeMouseEvent(source, InputEventType::otherMouseDown, {}, 4)));
    ASSERT_TRUE(input.post(*input.makeMouseEvent(source, InputEventType::otherMouseUp, {}, 4)));
    EXPECT_EQ(devices.writtenKeys(), (QList<KeyWrite>{{KEY_LEFTCTRL, 1}, {KEY_B, 1}, {KEY_B, 0},
                                         {KEY_LEFTCTRL, 0}, {BTN_EXTRA, 1}, {BTN_EXTRA, 0}}));
    EXPECT_EQ(input.modifierFlags(EventSourceState::combinedSession), 0u);
    // Swallowing changed nothing; the event posted to the process passed no tap.
    ASSERT_TRUE(devices.waitUntil([&] { return tap.seen().size() == 5; }));

    // What TAV's device cannot say is refused, not half sent.
    EXPECT_EQ(input.makeKeyboardEvent(source, 52, true), std::nullopt);
    EXPECT_EQ(input.makeMouseEvent(source, InputEventType::otherMouseDown, {}, 8), std::nullopt);
    InputEvent unknown;
    unknown.type = InputEventType::keyDown;
    unknown.keyCode = 300;
    EXPECT_FALSE(input.post(unknown));

    // After stop() nothing is held and nothing more is sent.
    ASSERT_TRUE(input.post(*input.makeKeyboardEvent(source, 0, true)));
    input.stop();
    EXPECT_TRUE(devices.outputHeld().isEmpty());
    EXPECT_FALSE(devices.hasOutput());
    EXPECT_FALSE(input.post(*input.makeKeyboardEvent(source, 0, true)));
}
