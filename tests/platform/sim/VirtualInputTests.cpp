/*
 * Checks the simulated desktop's input path end to end: hardware-style or posted events go through
 * a chain of event taps, each called on its own queue, and what survives lands in a process's list
 * of delivered events. Most tests build taps with the fixture's helpers, drive input through a
 * short script or direct calls, then compare the taps' log and the delivered text with expected
 * strings. Time is virtual, so key repeat, tap timeouts and swipes move on when a test advances
 * the clock. Queued work runs when the desktop settles, so a test that posts or presses directly
 * settles before it looks at the results.
 */
#include "platform/sim/VirtualDesktop.h"

#include "support/ConcurrentLog.h"
#include "support/QtPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <mutex>

using namespace tav;
using tav::test::ConcurrentLog;
using namespace tav::platform;
using tav::sim::Fault;
using tav::sim::VirtualDesktop;

namespace {

// Default mask of the tap helpers. Modifier keys report through flagsChanged rather than keyDown
// and keyUp, so without that bit a tap would miss Shift or Command.
constexpr EventTypeMask keyboardMask = eventTypeBit(InputEventType::keyDown)
    | eventTypeBit(InputEventType::keyUp) | eventTypeBit(InputEventType::flagsChanged);
// Put into userData to tell a program's own events from hardware ones. It must differ from 0, the
// value the tests use for unmarked events.
constexpr qint64 marker = 0x54415631;

// Wraps the event in a one-element list so that tap logs use the simulator's own event notation,
// such as "+a" for a press.
QString describe(const InputEvent& event)
{
    return sim::describeEvents({event});
}

class VirtualInputTest : public ::testing::Test {
protected:
    // Creates a tap, attaches it to the queue and enables it, the three steps it needs before it
    // sees events. The caller must keep the returned pointer for as long as the tap should work,
    // and whatever the callback captures by reference must live at least as long.
    std::unique_ptr<EventTap> tap(TapPlacement placement, const std::shared_ptr<Queue>& queue,
        EventTapCallback callback, EventTypeMask mask = keyboardMask)
    {
        auto made = input.createSessionTap(placement, mask, std::move(callback));
        EXPECT_TRUE(made);
        // Creation can yield null, for example without listen access. The expectation above
        // records the failure, and this check keeps the test from dereferencing null.
        if (made) {
            EXPECT_TRUE(made->attach(queue));
            made->setEnabled(true);
        }
        return made;
    }

    // A tap that notes "<name> <event>" and passes.
    std::unique_ptr<EventTap> noting(const QString& name, TapPlacement placement,
        const std::shared_ptr<Queue>& queue, EventTypeMask mask = keyboardMask)
    {
        // The callback copies the name but reaches the log through this, so a tap made here must
        // not outlive the fixture.
        return tap(
            placement, queue,
            [this, name](InputEvent& event) {
                log.add(name + QLatin1Char(' ') + describe(event));
                return TapDecision::pass;
            },
            mask);
    }

    // Keeps the queue busy, like a callback that does not return, until the gate opens.
    void stall(Queue& queue)
    {
        // Copies the shared pointer into the task, so the semaphore stays alive while the task
        // waits. Work queued afterwards sits behind this task until the test signals the gate.
        queue.async([gate = gate] { gate->wait(INFINITY); });
    }

    // Must stay the first member: the references, the process identifier and the semaphore below
    // are initialised from it in declaration order, and it is destroyed after them.
    VirtualDesktop desktop;
    sim::VirtualInput& input = desktop.input();
    sim::VirtualWorkspace& workspace = desktop.workspace();
    const qint32 finder = desktop.finder();
    std::shared_ptr<Semaphore> gate = desktop.scheduler().makeSemaphore();
    ConcurrentLog log;
};

} // namespace

TEST_F(VirtualInputTest, TapsSeeEventsHeadFirstEachOnItsOwnQueue)
{
    auto q1 = desktop.scheduler().makeSerialQueue(QStringLiteral("q1"));
    auto q2 = desktop.scheduler().makeSerialQueue(QStringLiteral("q2"));
    const auto tail1 = noting(QStringLiteral("tail1"), TapPlacement::tail, q1);
    // A head tap goes in front of the existing ones and a tail tap behind them. Creating tail1,
    // head1, head2, tail2 therefore gives the chain head2, head1, tail1, tail2.
    const auto head1 = noting(QStringLiteral("head1"), TapPlacement::head, q2);
    const auto head2 = tap(TapPlacement::head, desktop.scheduler().mainQueue(), [&](InputEvent&) {
        log.add(QStringLiteral("head2 on main %1").arg(desktop.scheduler().mainQueue()->isCurrent()));
        // The main queue and q1 are distinct contexts, so while this callback runs on main, q1
        // must not count as current.
        EXPECT_FALSE(q1->isCurrent());
        return TapDecision::pass;
    });
    const auto tail2 = tap(TapPlacement::tail, q1, [&](InputEvent&) {
        log.add(QStringLiteral("tail2 on q1 %1").arg(q1->isCurrent()));
        return TapDecision::pass;
    });
    desktop.play(QStringLiteral("+a"));
    EXPECT_EQ(log.entries(),
        (QStringList{QStringLiteral("head2 on main 1"), QStringLiteral("head1 +a"),
            QStringLiteral("tail1 +a"), QStringLiteral("tail2 on q1 1")}));
    // The list follows chain order, not creation order: index 0 is head2, made third, and index 3
    // is tail2.
    const auto taps = input.taps();
    ASSERT_EQ(taps.size(), 4);
    EXPECT_EQ(taps[0].placement, TapPlacement::head);
    EXPECT_EQ(taps[0].queue, desktop.scheduler().mainQueue().get());
    EXPECT_EQ(taps[3].placement, TapPlacement::tail);
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+a"));
}

TEST_F(VirtualInputTest, ASwallowEndsTheChainAndARewriteReachesEveryoneAfter)
{
    // Each case gives the first tap's behaviour, what the second tap should log and what the
    // application should receive. A swallow leaves both results empty.
    const struct {
        const char* name;
        std::function<TapDecision(InputEvent&)> first;
        QStringList secondSaw;
        QString delivered;
    } cases[] = {
        {"pass", [](InputEvent&) { return TapDecision::pass; }, {QStringLiteral("second +a")},
            QStringLiteral("+a")},
        {"swallow", [](InputEvent&) { return TapDecision::swallow; }, {}, QString()},
        {"rewrite",
            [](InputEvent& event) {
                // The callback gets the event by reference, so changes made here travel on to the
                // next tap and the application. Key code 11 is b, which turns "+a" into "+b".
                event.keyCode = 11;
                event.userData = marker;
                return TapDecision::pass;
            },
            {QStringLiteral("second +b")}, QStringLiteral("+b")},
    };
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("taps"));
    for (const auto& c : cases) {
        // Declared before the taps because the second one captures it by reference; destruction
        // runs in reverse, so the tap goes first.
        ConcurrentLog seen;
        const auto first = tap(TapPlacement::head, queue, c.first);
        const auto second = tap(TapPlacement::tail, queue, [&](InputEvent& event) {
            seen.add(QStringLiteral("second ") + describe(event));
            return TapDecision::pass;
        });
        // Drops the release that ended the previous case, which would otherwise appear in front of
        // this case's press.
        workspace.clearDeliveredEvents();
        desktop.play(QStringLiteral("+a"));
        EXPECT_EQ(seen.entries(), c.secondSaw) << c.name;
        EXPECT_EQ(desktop.delivered(finder), c.delivered) << c.name;
        // A swallowed event leaves the delivered list empty, and last() must not be called on an
        // empty list.
        if (!c.delivered.isEmpty()) {
            EXPECT_EQ(workspace.deliveredEvents(finder).last().event.userData == marker,
                QLatin1String(c.name) == "rewrite");
        }
        // Lets go of the key so that the next case starts with a fresh press instead of a key
        // already held.
        desktop.play(QStringLiteral("-a"));
    }
}

TEST_F(VirtualInputTest, OnlyAttachedEnabledValidTapsOfTheEventsTypeSeeIt)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("taps"));
    const auto keys = noting(QStringLiteral("keys"), TapPlacement::tail, queue);
    // Asks for button presses but not releases, so "-mouse2" is missing from the log below
    // although the application still receives it.
    const auto mouse = noting(QStringLiteral("mouse"), TapPlacement::tail, queue,
        eventTypeBit(InputEventType::otherMouseDown) | eventTypeBit(InputEventType::scrollWheel));
    const auto disabled = noting(QStringLiteral("disabled"), TapPlacement::tail, queue);
    disabled->setEnabled(false);
    // Made directly because the tap helper would attach it. Enabling alone is not enough: a tap
    // without a queue gets no events.
    const auto unattached = input.createSessionTap(TapPlacement::head, keyboardMask, [&](InputEvent&) {
        log.add(QStringLiteral("unattached"));
        return TapDecision::pass;
    });
    unattached->setEnabled(true);
    const auto invalid = noting(QStringLiteral("invalid"), TapPlacement::tail, queue);
    invalid->invalidate();
    EXPECT_FALSE(invalid->isEnabled());
    // Five taps were made and invalidating removed one. The disabled and the unattached tap stay
    // listed even though they see nothing.
    EXPECT_EQ(input.taps().size(), 4);

    desktop.play(QStringLiteral("+mouse2 -mouse2 wheel:1 k"));
    EXPECT_EQ(log.entries(),
        (QStringList{QStringLiteral("mouse +mouse2"), QStringLiteral("mouse wheel:1,0"),
            QStringLiteral("keys +k"), QStringLiteral("keys -k")}));
    // Delivery does not depend on a tap having looked at an event. The bare "k" in the script
    // stands for a press and a release, and "wheel:1" reads back with both axes as "wheel:1,0".
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+mouse2 -mouse2 wheel:1,0 +k -k"));
}

TEST_F(VirtualInputTest, PostedEventsPassTheTapsWithTheirMarkerWhileProcessPostsSkipThem)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("taps"));
    // Swallows everything but the marked events, as the engine's tap treats its own output.
    const auto filter = tap(TapPlacement::head, queue, [&](InputEvent& event) {
        log.add(describe(event) + (event.userData == marker ? QStringLiteral(" marked") : QString()));
        return event.userData == marker ? TapDecision::pass : TapDecision::swallow;
    });
    // Launching does not bring the editor to the front here: the session post below still arrives
    // at finder.
    const qint32 editor = workspace.launch(QStringLiteral("com.example.editor"));
    const auto source = input.makeEventSource(EventSourceState::combinedSession);
    ASSERT_TRUE(source);
    auto keyDown = input.makeKeyboardEvent(*source, 0, true);
    ASSERT_TRUE(keyDown);
    keyDown->userData = marker;
    auto unmarked = *keyDown;
    unmarked.userData = 0;

    EXPECT_TRUE(input.post(*keyDown));
    EXPECT_TRUE(input.post(unmarked));
    // Addressed straight to the process, this event bypasses the filter, which would have
    // swallowed it for lacking the marker. That is why the log holds two entries for three posts.
    EXPECT_TRUE(input.postToProcess(editor, unmarked));
    desktop.settle();
    EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("+a marked"), QStringLiteral("+a")}));
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+a"));
    EXPECT_EQ(workspace.deliveredEvents(finder).front().event.userData, marker);
    ASSERT_EQ(workspace.deliveredEvents(editor).size(), 1);
    EXPECT_TRUE(workspace.deliveredEvents(editor).front().postedToProcess);
    // Counts accepted posts, not deliveries: the unmarked session post is included although the
    // filter swallowed it.
    EXPECT_EQ(input.postedEvents().size(), 3);
    EXPECT_EQ(input.postedEvents().last().processIdentifier, editor);

    // An unknown process, a terminated one and missing post access each make the call return
    // false. None of these attempts is recorded, so the count checked at the end is still 3.
    EXPECT_FALSE(input.postToProcess(4242, unmarked));
    workspace.terminate(editor);
    EXPECT_FALSE(input.postToProcess(editor, unmarked));
    input.setPostAccess(false);
    EXPECT_FALSE(input.post(*keyDown));
    EXPECT_EQ(input.postedEvents().size(), 3);
}

TEST_F(VirtualInputTest, FaultSwitchesFailTheirOperationAfterTheGivenSuccesses)
{
    auto queue = desktop.scheduler().mainQueue();
    const auto source = EventSource{EventSourceState::hidSystem};
    const InputEvent event;
    // Pairs each fault with an operation that reports success as true, so one loop can check them
    // all. Event creation appears twice because keyboard and mouse events share that switch.
    const struct {
        Fault fault;
        std::function<bool()> operation;
    } cases[] = {
        {Fault::tapCreationAtHead,
            [&] { return bool(input.createSessionTap(TapPlacement::head, keyboardMask, {})); }},
        {Fault::tapCreationAtTail,
            [&] { return bool(input.createSessionTap(TapPlacement::tail, keyboardMask, {})); }},
        {Fault::runLoopAttachment,
            [&] { return input.createSessionTap(TapPlacement::tail, keyboardMask, {})->attach(queue); }},
        {Fault::tapEnable,
            [&] {
                // setEnabled gives no result to test here, so the outcome is read back through
                // isEnabled.
                auto made = input.createSessionTap(TapPlacement::tail, keyboardMask, {});
                made->setEnabled(true);
                return made->isEnabled();
            }},
        {Fault::eventSourceCreation,
            [&] { return bool(input.makeEventSource(EventSourceState::combinedSession)); }},
        {Fault::eventCreation, [&] { return bool(input.makeKeyboardEvent(source, 0, true)); }},
        {Fault::eventCreation,
            [&] { return bool(input.makeMouseEvent(source, InputEventType::leftMouseDown, {}, 0)); }},
        {Fault::eventCopy, [&] { return bool(input.copyEvent(event)); }},
        {Fault::sessionPost, [&] { return input.post(event); }},
        {Fault::processPost, [&] { return input.postToProcess(finder, event); }},
    };
    for (const auto& c : cases) {
        const int fault = int(c.fault);
        EXPECT_TRUE(c.operation()) << fault;
        // The last argument is how many calls still succeed before the fault takes hold. With 1,
        // the five calls of a case give true, true, false, false, true, the last one after the
        // fault is switched off.
        input.setFault(c.fault, true, 1);
        EXPECT_TRUE(c.operation()) << fault;
        EXPECT_FALSE(c.operation()) << fault;
        EXPECT_FALSE(c.operation()) << fault;
        input.setFault(c.fault, false);
        EXPECT_TRUE(c.operation()) << fault;
    }
    // The head and tail creation faults are independent: a failing head placement leaves tail
    // placement working. Without listen access, however, the tail tap cannot be made either.
    input.setFault(Fault::tapCreationAtHead, true);
    EXPECT_TRUE(input.createSessionTap(TapPlacement::tail, keyboardMask, {}));
    input.setListenAccess(false);
    EXPECT_FALSE(input.createSessionTap(TapPlacement::tail, keyboardMask, {}));
    EXPECT_FALSE(input.requestListenAccess());
    EXPECT_EQ(input.listenAccessRequestCount(), 1);
    desktop.settle();
}

TEST_F(VirtualInputTest, ASystemDisabledTapIsToldOnceAndMissesEventsUntilReenabled)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("taps"));
    const auto watched = noting(QStringLiteral("tap"), TapPlacement::head, queue);
    const quint64 id = input.taps().front().id;
    for (const auto reason : {InputEventType::tapDisabledByUserInput, InputEventType::tapDisabledByTimeout}) {
        // Each round ends by logging a press and a release from the re-enabled tap. Clearing them
        // lets the next round check that the notice is the sole entry.
        log.clear();
        input.disableTap(id, reason);
        desktop.play(QStringLiteral("a"));
        // The notice reaches the callback as an event whose type is the reason, although the tap's
        // mask does not name that type. The press and release of a played meanwhile leave no
        // entry.
        EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("tap type%1").arg(quint32(reason))}));
        EXPECT_FALSE(watched->isEnabled());
        EXPECT_TRUE(input.taps().front().isDisabledBySystem);

        // With this fault set, enabling after a system disable silently has no effect, so a caller
        // learns of the failure by reading isEnabled.
        input.setFault(Fault::tapReenable, true);
        watched->setEnabled(true);
        EXPECT_FALSE(watched->isEnabled());
        input.setFault(Fault::tapReenable, false);
        watched->setEnabled(true);
        EXPECT_TRUE(watched->isEnabled());
        desktop.play(QStringLiteral("a"));
        EXPECT_EQ(log.entries().last(), QStringLiteral("tap -a"));
    }
    // Re-enabling is only a fault after a system disable; a plain disable and enable is not.
    input.setFault(Fault::tapReenable, true);
    watched->setEnabled(false);
    watched->setEnabled(true);
    EXPECT_TRUE(watched->isEnabled());
}

TEST_F(VirtualInputTest, ATapWhoseQueueStallsIsDisabledByTimeoutAndTheEventGoesOn)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("slow"));
    const auto slow = noting(QStringLiteral("slow"), TapPlacement::head, queue);
    stall(*queue);
    // An interval of 0 turns key repeat off. Otherwise the held key would add "*a" events during
    // the second of waiting below.
    input.setKeyRepeat(0.5, 0);
    const double start = desktop.now();
    input.keyDown(0);
    desktop.settle();
    EXPECT_EQ(desktop.delivered(finder), QString());
    // Stops a millisecond short of the timeout to show that the event is held back until then; the
    // next 0.001 s completes the full second and releases it.
    desktop.advance(0.999);
    EXPECT_EQ(desktop.delivered(finder), QString());
    desktop.advance(0.001);
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+a"));
    // Delivery times are in nanoseconds, the clock and the timeout in seconds, hence the division.
    EXPECT_DOUBLE_EQ(double(workspace.deliveredEvents(finder).front().deliveredAt) / 1e9,
        start + sim::VirtualInput::tapTimeout);
    EXPECT_FALSE(slow->isEnabled());
    // Unstalled, it sees the late event, whose decision no longer counts, then the notice.
    gate->signal();
    desktop.settle();
    EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("slow +a"), QStringLiteral("slow type4294967294")}));
}

TEST_F(VirtualInputTest, AnInvalidatedTapGetsNoCallbackEvenForAnEventAlreadyOnItsWay)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("slow"));
    auto removed = noting(QStringLiteral("removed"), TapPlacement::head, queue);
    // The stall has to come before the key press, so that the callback for "+a" is already waiting
    // in the queue when the tap is invalidated.
    stall(*queue);
    desktop.play(QStringLiteral("+a"));
    removed->invalidate();
    gate->signal();
    desktop.settle();
    EXPECT_EQ(log.entries(), QStringList());
    // Removing the tap must not cost the user the event: it reaches the application as if the tap
    // had passed it.
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+a"));
    EXPECT_TRUE(input.taps().isEmpty());
}

TEST_F(VirtualInputTest, HeldKeysRepeatAsTimeAdvancesOnlyTheLastPressed)
{
    const double start = desktop.now();
    // With the initial settings, repeats come 0.5 s after the press and then 0.1 s apart: 0.5, 0.6
    // and 0.7 fall within 0.75 s, which makes three.
    desktop.play(QStringLiteral("+a 0.75s"));
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+a *a *a *a"));
    const auto events = workspace.deliveredEvents(finder);
    EXPECT_NEAR(double(events[1].event.timestamp) / 1e9 - start, 0.5, 1e-9);
    EXPECT_NEAR(double(events[3].event.timestamp) / 1e9 - start, 0.7, 1e-9);
    EXPECT_EQ(events[1].event.flags, EventFlag::nonCoalesced);

    workspace.clearDeliveredEvents();
    // The a from the first part is still down, but the newer s takes over the repeat and fires
    // once, at 0.5 s of 0.55. After s is released, a does not resume during the following second.
    desktop.play(QStringLiteral("+shift +s 0.55s -s 1s -shift -a"));
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+shift +s *s -s -shift -a"));
    EXPECT_EQ(workspace.deliveredEvents(finder)[2].event.flags,
        EventFlag::shift | EventFlag::leftShiftKey | EventFlag::nonCoalesced);

    workspace.clearDeliveredEvents();
    input.setKeyRepeat(0.25, 0);
    desktop.play(QStringLiteral("+a 1s -a"));
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+a -a"));
    EXPECT_EQ(desktop.scheduler().pendingTimerCount(), 0);
}

TEST_F(VirtualInputTest, ModifierKeysGiveCumulativeFlagsWithTheirDeviceBits)
{
    constexpr quint64 n = EventFlag::nonCoalesced;
    constexpr quint64 leftShift = EventFlag::shift | EventFlag::leftShiftKey;
    constexpr quint64 rightShift = EventFlag::shift | EventFlag::rightShiftKey;
    constexpr quint64 command = EventFlag::command | EventFlag::leftCommandKey;
    desktop.play(QStringLiteral("+shift +cmd +rshift +fn -shift x -cmd -rshift -fn caps caps"));
    // One entry per delivered event, in script order. After "-shift" the general shift flag stays
    // because right Shift is still down; just the left device bit goes.
    const QList<quint64> expected = {
        leftShift | n,
        leftShift | command | n,
        leftShift | rightShift | command | n,
        leftShift | rightShift | command | EventFlag::function | n,
        rightShift | command | EventFlag::function | n,
        rightShift | command | EventFlag::function | n, // x down
        rightShift | command | EventFlag::function | n, // x up
        rightShift | EventFlag::function | n,
        EventFlag::function | n,
        n,
        EventFlag::capsLock | n, // caps lock toggles on a press; its release gives nothing
        n,
    };
    const auto events = workspace.deliveredEvents(finder);
    ASSERT_EQ(events.size(), expected.size());
    for (qsizetype i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].event.flags, expected[i]) << i;
    EXPECT_EQ(desktop.delivered(finder),
        QStringLiteral("+shift +cmd +rshift +fn -shift +x -x -cmd -rshift -fn caps caps"));
    // Event 5 is the press of x with right Shift, Command and fn held. The result has one bit for
    // each of the three, with no separate bits for left or right.
    EXPECT_EQ(modifierBitsFromFlags(events[5].event.flags), 4 | 8 | 16);

    desktop.play(QStringLiteral("+ctrl +ropt"));
    const quint64 held
        = EventFlag::control | EventFlag::leftControlKey | EventFlag::option | EventFlag::rightOptionKey;
    // The queried state holds modifier bits alone, without the nonCoalesced flag that the
    // delivered events carry.
    EXPECT_EQ(input.modifierFlags(EventSourceState::hidSystem), held);
    EXPECT_EQ(input.modifierFlags(EventSourceState::combinedSession), held);
    EXPECT_EQ(input.heldKeys(), (QList<qint64>{59, 61}));
}

TEST_F(VirtualInputTest, TheKeyStateShowsWhatAnApplicationStillHoldsDown)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("taps"));
    // Swallows the release of k only, the classic stuck key.
    const auto eater = tap(TapPlacement::head, queue, [](InputEvent& event) {
        return event.type == InputEventType::keyUp && event.keyCode == 40 ? TapDecision::swallow
                                                                          : TapDecision::pass;
    });
    desktop.play(QStringLiteral("+cmd +rcmd k -cmd +mouse3"));
    // Right Command (54) is still physically down, while k (40) is held merely from the
    // application's view, because its release never arrived. Keys are listed in the order pressed.
    EXPECT_EQ(workspace.heldKeys(finder), (QList<qint64>{54, 40}));
    EXPECT_EQ(workspace.heldMouseButtons(finder), (QList<qint64>{3}));
    desktop.play(QStringLiteral("-rcmd -mouse3"));
    EXPECT_EQ(workspace.heldKeys(finder), (QList<qint64>{40}));

    // Synthetic modifier presses count for the application and for the session state until released.
    const auto source = *input.makeEventSource(EventSourceState::combinedSession);
    auto shiftDown = *input.makeKeyboardEvent(source, 56, true);
    // The factory makes an ordinary key event, but a modifier is reported as flagsChanged, with
    // its flag set for a press and cleared for a release. The same event with flags 0 therefore
    // serves as the release below.
    shiftDown.type = InputEventType::flagsChanged;
    shiftDown.flags = EventFlag::shift;
    input.post(shiftDown);
    desktop.settle();
    EXPECT_EQ(workspace.heldKeys(finder), (QList<qint64>{40, 56}));
    EXPECT_EQ(input.postedModifierKeys(), (QList<qint64>{56}));
    EXPECT_EQ(input.modifierFlags(EventSourceState::combinedSession), EventFlag::shift);
    // The hardware state ignores posted events, so the synthetic Shift shows in the session state
    // and not here.
    EXPECT_EQ(input.modifierFlags(EventSourceState::hidSystem), 0u);
    auto shiftUp = shiftDown;
    shiftUp.flags = 0;
    input.post(shiftUp);
    desktop.settle();
    EXPECT_EQ(workspace.heldKeys(finder), (QList<qint64>{40}));
    EXPECT_TRUE(input.postedModifierKeys().isEmpty());
}

TEST_F(VirtualInputTest, AHardwareReleaseThatGetsThroughLetsGoOfAPostedPressOfTheSameModifier)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("taps"));
    bool swallowReleases = false;
    // This local hides the fixture's semaphore of the same name for the rest of the test.
    const auto gate = tap(TapPlacement::head, queue, [&](InputEvent& event) {
        // Matches a hardware modifier event that leaves Command up. The posted events carry the
        // marker and so always pass, including the release that ends each round.
        const bool release = event.type == InputEventType::flagsChanged && event.userData != marker
            && (event.flags & EventFlag::command) == 0;
        return swallowReleases && release ? TapDecision::swallow : TapDecision::pass;
    });
    const auto source = *input.makeEventSource(EventSourceState::combinedSession);
    auto commandDown = *input.makeKeyboardEvent(source, 55, true);
    commandDown.type = InputEventType::flagsChanged;
    commandDown.flags = EventFlag::command;
    commandDown.userData = marker;

    // The user holds right Command; a program puts the left one down: one Command, released by the
    // user's key.
    for (const bool swallowed : {false, true}) {
        SCOPED_TRACE(swallowed);
        swallowReleases = swallowed;
        desktop.play(QStringLiteral("+rcmd"));
        input.post(commandDown);
        desktop.play(QStringLiteral("-rcmd"));
        // If the tap swallows the hardware release, the application still holds both the user's
        // key (54) and the posted one (55). If it passes, that single release clears both.
        if (swallowed) {
            EXPECT_EQ(input.postedModifierKeys(), QList<qint64>{55});
            EXPECT_EQ(workspace.heldKeys(finder), (QList<qint64>{54, 55}));
        } else {
            EXPECT_THAT(input.postedModifierKeys(), ::testing::IsEmpty());
            EXPECT_THAT(workspace.heldKeys(finder), ::testing::IsEmpty());
        }
        // After the swallowed round the posted press is still registered, and this posted release
        // takes it off, as the final expectation checks.
        auto commandUp = commandDown;
        commandUp.flags = 0;
        input.post(commandUp);
        desktop.settle();
    }
    EXPECT_TRUE(input.postedModifierKeys().isEmpty());
}

TEST_F(VirtualInputTest, AProcessPostArrivesAheadOfHardwareEventsStillWaitingForTheTaps)
{
    auto queue = desktop.scheduler().makeSerialQueue(QStringLiteral("taps"));
    const auto source = *input.makeEventSource(EventSourceState::combinedSession);
    const auto replay = *input.makeKeyboardEvent(source, 0, true);
    // Gives a withheld "a" back while the release of Command is in the tap.
    const auto replayer = tap(TapPlacement::head, queue, [&](InputEvent& event) {
        // Runs inside the callback, before the release of Command has been passed on. The process
        // post goes directly to finder, so "+a" arrives ahead of "-cmd".
        if (event.type == InputEventType::flagsChanged && (event.flags & EventFlag::command) == 0)
            input.postToProcess(finder, replay);
        return TapDecision::pass;
    });
    // All three are queued before anything settles, so the release and the s are still waiting for
    // the tap when the replay is posted.
    input.keyDown(55);
    input.keyUp(55);
    input.keyDown(1);
    desktop.settle();
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+cmd +a -cmd +s"));
}

TEST_F(VirtualInputTest, MouseClicksCountUpAndDragsFollowTheHeldButton)
{
    // Gives nine events: Control, then a press and release for each of four clicks. The pointer
    // move adds none, as no button is down.
    desktop.play(QStringLiteral("@10,20 +ctrl mouse0 100ms mouse0 1s mouse0 mouse1"));
    auto events = workspace.deliveredEvents(finder);
    ASSERT_EQ(events.size(), 9);
    EXPECT_EQ(events[1].event.type, InputEventType::leftMouseDown);
    EXPECT_EQ(events[1].event.location, QPointF(10, 20));
    EXPECT_EQ(modifierBitsFromFlags(events[1].event.flags), 1);
    // The second click follows within 100 ms and counts 2. The pause of 1 s starts again at 1, and
    // so does the switch to another button.
    EXPECT_EQ((QList<qint64>{events[1].event.clickState, events[2].event.clickState,
                  events[3].event.clickState, events[5].event.clickState, events[7].event.clickState}),
        (QList<qint64>{1, 1, 2, 1, 1}));
    EXPECT_EQ(events[7].event.type, InputEventType::rightMouseDown);

    workspace.clearDeliveredEvents();
    input.mouseDown(2);
    // Moves in two steps from (10, 20), so the first drag is reported halfway, at (20, 30).
    input.movePointer(QPointF(30, 40), 2);
    input.mouseDown(0);
    // Buttons 2 and 0 are both down here, and the drag is reported for button 0. The last move,
    // with no button held, changes the pointer but delivers nothing.
    input.movePointer(QPointF(50, 40));
    input.mouseUp(0);
    input.mouseUp(2);
    input.movePointer(QPointF(0, 0));
    desktop.settle();
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("+mouse2 drag2 drag2 +mouse0 drag0 -mouse0 -mouse2"));
    events = workspace.deliveredEvents(finder);
    EXPECT_EQ(events[1].event.location, QPointF(20, 30));
    EXPECT_EQ(events[2].event.type, InputEventType::otherMouseDragged);
    EXPECT_EQ(events[4].event.type, InputEventType::leftMouseDragged);
    EXPECT_EQ(input.pointer(), QPointF(0, 0));
}

TEST_F(VirtualInputTest, SwipesUnfoldInTimeWithPhasesAndAMomentumTail)
{
    const double start = desktop.now();
    const double duration
        = input.swipe({.vertical = 40, .horizontal = 0, .steps = 4, .interval = 0.01, .momentumSteps = 2});
    // Eight events, namely four steps, the end, two momentum steps and the momentum end, have
    // seven gaps of 0.01 s between them. Each step carries 40 / 4 = 10, and momentum halves from
    // there: 5, then 2.5.
    EXPECT_DOUBLE_EQ(duration, 0.07);
    desktop.settle();
    // The first step is due at once, so settling delivers it without advancing the clock.
    EXPECT_EQ(desktop.delivered(finder), QStringLiteral("scroll:10,0"));
    desktop.advance(duration);
    EXPECT_EQ(desktop.delivered(finder),
        QStringLiteral(
            "scroll:10,0 scroll:10,0 scroll:10,0 scroll:10,0 scroll:0,0 momentum:5,0 momentum:2.5,0 "
            "momentum:0,0"));
    QList<qint64> phases;
    QList<qint64> momentum;
    for (const auto& delivered : workspace.deliveredEvents(finder)) {
        phases.append(delivered.event.scrollPhase);
        momentum.append(delivered.event.momentumPhase);
        EXPECT_TRUE(delivered.event.scrollIsContinuous);
    }
    // The finger phase runs begin, three changes and end, then stays 0 while the momentum phase
    // takes over. No event has both set, so a reader can tell the gesture from its tail.
    EXPECT_EQ(phases, (QList<qint64>{1, 2, 2, 2, 4, 0, 0, 0}));
    EXPECT_EQ(momentum, (QList<qint64>{0, 0, 0, 0, 0, 1, 2, 3}));
    const auto last = workspace.deliveredEvents(finder).last().event;
    EXPECT_NEAR(double(last.timestamp) / 1e9 - start, 0.07, 1e-9);

    workspace.clearDeliveredEvents();
    desktop.play(QStringLiteral("wheel:-2 hwheel:1"));
    const auto ticks = workspace.deliveredEvents(finder);
    ASSERT_EQ(ticks.size(), 2);
    // Wheel ticks are not continuous and count in lines: axis 1 is vertical, axis 2 horizontal.
    EXPECT_FALSE(ticks[0].event.scrollIsContinuous);
    EXPECT_EQ(ticks[0].event.scrollLineDeltaAxis1, -2);
    EXPECT_EQ(ticks[1].event.scrollLineDeltaAxis2, 1);
}

TEST_F(VirtualInputTest, EventsAreAddressedToAndDeliveredToTheFrontmostProcess)
{
    const qint32 editor = workspace.launch(QStringLiteral("com.example.editor"));
    desktop.play(QStringLiteral("+a"));
    workspace.activate(editor, false);
    desktop.play(QStringLiteral("-a"));
    EXPECT_EQ(workspace.deliveredEvents(finder).front().event.targetProcessIdentifier, finder);
    EXPECT_EQ(workspace.deliveredEvents(editor).front().event.targetProcessIdentifier, editor);
    // The release went to the editor, which was frontmost by then, so finder never saw it and
    // still counts a (key code 0) as held.
    EXPECT_EQ(workspace.heldKeys(finder), (QList<qint64>{0}));

    workspace.clearFrontmost();
    desktop.play(QStringLiteral("b"));
    // With no frontmost process, events are neither lost nor sent to the previous one; they are
    // filed under process identifier 0.
    EXPECT_EQ(desktop.delivered(0), QStringLiteral("+b -b"));
    EXPECT_EQ(workspace.deliveredEvents(0).front().event.targetProcessIdentifier, 0);
}
