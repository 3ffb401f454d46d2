/*
 * Drives the shortcut engine against a simulated desktop and compares what comes out: status
 * reports, triggered and failed shortcuts, installed taps, posted events and the events that reach
 * the front application. Input enters as played key scripts or injected events, and the clock
 * moves by play() pauses and advance(), so timeouts are tested without real waiting. The engine
 * works on its own event thread and reports on the main queue. Tests of races between the two hold
 * the event thread at a gate, count the blocked waits until the wanted calls are queued, then open
 * the gate. The failure-report throttle is also tested alone, with plain numbers as times.
 */
#include "TAV/engine/GlobalShortcutEngine.h"

#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/model/ShortcutConflictKey.h"
#include "TAV/model/TAVPermissionSnapshot.h"
#include "platform/sim/VirtualDesktop.h"

#include "support/EngineOnDesktop.h"
#include "support/PostedEvents.h"
#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>

using namespace tav;
using namespace tav::platform;
using tav::sim::Fault;
using tav::sim::VirtualDesktop;
using tav::test::makeBinding;
using tav::test::makeKeyBinding;

namespace {

using Status = test::EngineStatus;

// The one report of a working tap: enabled and without a message. Failed installations and lost
// taps are compared with inactive() instead.
const Status active{true, std::nullopt};

// Command+A switching the input language: a match that sends no events of its own.
ShortcutBinding quietBinding()
{
    // Key code 0 is A, the same code the injected events carry. With no output from the action,
    // whatever the front application receives is the user's own input, so deliveries can be
    // compared as whole strings.
    return makeBinding(ShortcutTrigger::keyboard({0}, ShortcutModifiers::command),
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage));
}

Status inactive(const char* message)
{
    return {false, QString::fromUtf8(message)};
}

// The desktop's posting, except that the combined-session modifier state can be made to wait at a
// gate once: the engine reads it on its event thread while installing the tap, so a test can hold
// that thread still.
class GatedEventPosting final : public EventPosting {
public:
    // The gate comes from the desktop's scheduler, so a thread waiting at it counts in
    // waitForBlockedWaits() just like a caller waiting for the engine.
    explicit GatedEventPosting(VirtualDesktop& desktop)
        : m_input(desktop.input())
        , m_gate(desktop.scheduler().makeSemaphore())
    {
    }

    // Arms the gate for the next combined-session read and no further one. Call it before the
    // engine operation that is to stall; openGate() then lets that thread go on.
    void closeGateOnce() { m_armed = true; }
    void openGate() { m_gate->signal(); }

    std::optional<EventSource> makeEventSource(EventSourceState state) override
    {
        return m_input.makeEventSource(state);
    }
    std::optional<InputEvent> makeKeyboardEvent(
        const EventSource& source, qint64 keyCode, bool isDown) override
    {
        return m_input.makeKeyboardEvent(source, keyCode, isDown);
    }
    std::optional<InputEvent> makeMouseEvent(
        const EventSource& source, InputEventType type, QPointF location, qint64 button) override
    {
        return m_input.makeMouseEvent(source, type, location, button);
    }
    std::optional<InputEvent> copyEvent(const InputEvent& event) override { return m_input.copyEvent(event); }
    quint64 modifierFlags(EventSourceState state) const override
    {
        // The exchange disarms the gate in the same step as it tests it, so one read waits and
        // later reads pass through. The wait has no time limit: a test that closes the gate must
        // open it again, or the event thread stays blocked. Reads of another state leave the gate
        // armed.
        if (state == EventSourceState::combinedSession && m_armed.exchange(false))
            m_gate->wait(INFINITY);
        return m_input.modifierFlags(state);
    }
    bool post(const InputEvent& event) override { return m_input.post(event); }
    bool postToProcess(qint32 processIdentifier, const InputEvent& event) override
    {
        return m_input.postToProcess(processIdentifier, event);
    }

private:
    sim::VirtualInput& m_input;
    std::shared_ptr<Semaphore> m_gate;
    // Mutable because modifierFlags() is const yet disarms the gate; atomic because the test
    // thread arms it and the event thread disarms it.
    mutable std::atomic<bool> m_armed = false;
};

class GlobalShortcutEngineTest : public ::testing::Test, public test::EngineOnDesktop {
protected:
    GlobalShortcutEngineTest()
        : EngineOnDesktop(OwnServices{})
    {
        // The posting member already exists here, since member initialisers run before the
        // constructor body. The engine gets its input directly from the desktop, but its posting
        // through the gate.
        makeEngine(desktop.input(), posting);
        // Checks the thread at the moment of each report. The collected lists could not show
        // afterwards that a report had arrived on the wrong queue.
        onReport = [this] { EXPECT_TRUE(desktop.scheduler().mainQueue()->isCurrent()); };
    }

    GatedEventPosting& posting = keep<GatedEventPosting>(desktop);
};

// MARK: Tap installation

TEST_F(GlobalShortcutEngineTest, StartsAtTheHeadOrElseAtTheTailAndReportsActive)
{
    // Both passes use the same engine, so the second one also shows that it can start again after
    // stop().
    for (const bool headRefused : {false, true}) {
        SCOPED_TRACE(headRefused ? "head refused" : "head accepted");
        // Refusing just the head makes the engine try the tail. Both places must be refused before
        // start() fails, as in the table of failed installations.
        desktop.input().setFault(Fault::tapCreationAtHead, headRefused);
        ASSERT_TRUE(engine->start());
        EXPECT_EQ(takeStatuses(), QList<Status>{active});
        EXPECT_TRUE(engine->isEventTapEnabled());
        const auto taps = desktop.input().taps();
        ASSERT_EQ(taps.size(), 1);
        EXPECT_EQ(taps[0].placement, headRefused ? TapPlacement::tail : TapPlacement::head);
        EXPECT_TRUE(taps[0].isAttached);
        EXPECT_TRUE(taps[0].isEnabled);
        // One bit for each event type the tap listens to, written as numbers independent of the
        // engine. The whole mask is compared, so a type added to the engine's tap, or dropped from
        // it, fails here until this list is changed too.
        constexpr EventTypeMask expectedMask = (1u << 10) | (1u << 11) | (1u << 12) | (1u << 1) | (1u << 2)
            | (1u << 3) | (1u << 4) | (1u << 25) | (1u << 26) | (1u << 6) | (1u << 7) | (1u << 27)
            | (1u << 22);
        EXPECT_EQ(taps[0].mask, expectedMask);
        engine->stop();
        EXPECT_TRUE(desktop.input().taps().isEmpty());
        EXPECT_FALSE(engine->isEventTapEnabled());
        EXPECT_TRUE(takeStatuses().isEmpty()); // stop() reports nothing of its own
    }
}

TEST_F(GlobalShortcutEngineTest, EachFailedInstallationReportsItsSentenceAndLeavesNoTap)
{
    // The sentence depends on the permissions as well as on the step that failed. The same two
    // creation faults give the "both permissions" text when access is complete, but the Shortcut
    // Output text when post access is missing. Missing listen access needs no fault, as the
    // desktop then refuses the tap by itself.
    const struct {
        const char* label;
        bool listenAccess;
        bool postAccess;
        QList<Fault> faults;
        const char* message;
    } cases[] = {
        {"refused with both permissions", true, true, {Fault::tapCreationAtHead, Fault::tapCreationAtTail},
            "macOS reports both permissions are enabled, but TAV could not begin monitoring input. Quit and "
            "reopen TAV, then review its two privacy entries if the problem continues."},
        {"no listen access", false, true, {},
            "TAV still needs Input Monitoring. Enable the missing access in System Settings, then return to "
            "TAV."},
        {"no post access, refused", true, false, {Fault::tapCreationAtHead, Fault::tapCreationAtTail},
            "TAV still needs Shortcut Output. Enable the missing access in System Settings, then return to "
            "TAV."},
        {"neither access", false, false, {},
            "Allow Input Monitoring so TAV can detect your triggers, and Shortcut Output so it can send only "
            "the "
            "actions you configure."},
        {"no run-loop source", true, true, {Fault::runLoopAttachment},
            "TAV could not start monitoring keyboard and mouse input."},
        {"disabled at once", true, true, {Fault::tapEnable},
            "macOS immediately disabled TAV's keyboard and mouse monitoring."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        desktop.input().setListenAccess(c.listenAccess);
        desktop.input().setPostAccess(c.postAccess);
        for (const Fault fault : c.faults)
            desktop.input().setFault(fault, true);
        EXPECT_FALSE(engine->start());
        // A restart after a failed start has no tap to remove and fails in the same way, with a
        // report of its own. Hence two equal statuses in each case.
        EXPECT_FALSE(engine->restart());
        EXPECT_EQ(takeStatuses(), (QList<Status>{inactive(c.message), inactive(c.message)}));
        EXPECT_TRUE(desktop.input().taps().isEmpty());
        EXPECT_FALSE(engine->isEventTapEnabled());
        // Permissions are set anew at the top of each pass, but faults stay until cleared, and a
        // leftover one would give the next case the wrong sentence.
        for (const Fault fault : c.faults)
            desktop.input().setFault(fault, false);
    }
    // Post access alone is not needed to listen.
    desktop.input().setListenAccess(true);
    EXPECT_TRUE(engine->start());
    EXPECT_EQ(takeStatuses(), QList<Status>{active});
}

TEST_F(GlobalShortcutEngineTest, AStartWithAWorkingTapKeepsItAndReportsActiveAgain)
{
    ASSERT_TRUE(engine->start());
    // The id tells a kept tap from a new one, which a count of one tap cannot do.
    const quint64 id = desktop.input().taps().at(0).id;
    ASSERT_TRUE(engine->start());
    ASSERT_EQ(desktop.input().taps().size(), 1);
    EXPECT_EQ(desktop.input().taps().at(0).id, id);
    // A restart makes a new one.
    ASSERT_TRUE(engine->restart());
    ASSERT_EQ(desktop.input().taps().size(), 1);
    EXPECT_NE(desktop.input().taps().at(0).id, id);
    // One report for each of the three calls, including the start() that had nothing to install.
    EXPECT_EQ(takeStatuses(), (QList<Status>{active, active, active}));
}

// MARK: Recovery after the system disables the tap

TEST_F(GlobalShortcutEngineTest, TheFirstDisableIsRecoveredAndTheSecondRemovesTheTap)
{
    for (const InputEventType reason :
        {InputEventType::tapDisabledByTimeout, InputEventType::tapDisabledByUserInput}) {
        SCOPED_TRACE(quint32(reason));
        // Restart rather than start: the previous pass ended with its tap removed, and a new
        // installation brings a new allowance of one recovery.
        ASSERT_TRUE(engine->restart());
        EXPECT_EQ(takeStatuses(), QList<Status>{active});
        const quint64 id = desktop.input().taps().at(0).id;

        desktop.input().disableTap(id, reason);
        EXPECT_EQ(takeStatuses(), QList<Status>{active});
        EXPECT_TRUE(engine->isEventTapEnabled());
        // The same id shows that recovery enabled the existing tap again instead of installing
        // another.
        EXPECT_EQ(desktop.input().taps().at(0).id, id);

        // Re-enabling the same tap by start() does not give it a second recovery.
        ASSERT_TRUE(engine->start());
        EXPECT_EQ(takeStatuses(), QList<Status>{active});

        desktop.input().disableTap(id, reason);
        EXPECT_EQ(takeStatuses(),
            QList<Status>{
                inactive("macOS disabled TAV's keyboard and mouse monitoring again after recovery.")});
        EXPECT_TRUE(desktop.input().taps().isEmpty());
        EXPECT_FALSE(engine->isEventTapEnabled());
    }
}

TEST_F(GlobalShortcutEngineTest, AFreshInstallationHasItsOwnRecoveryAndAFailedOneRemovesTheTap)
{
    ASSERT_TRUE(engine->start());
    desktop.input().disableTap(desktop.input().taps().at(0).id, InputEventType::tapDisabledByTimeout);
    // Lets the recovery finish before the restart replaces the tap, so that its report is the
    // second of the four expected: start, recovery, restart, recovery.
    desktop.settle();
    ASSERT_TRUE(engine->restart());
    desktop.input().disableTap(desktop.input().taps().at(0).id, InputEventType::tapDisabledByTimeout);
    EXPECT_EQ(takeStatuses(), (QList<Status>{active, active, active, active}));

    ASSERT_TRUE(engine->restart());
    // A different fault from tapEnable, which makes the installation itself fail. Here the restart
    // succeeds and reports active, and just the later attempt to enable the tap again is refused.
    // A failed recovery removes the tap at the first disable, without waiting for a second.
    desktop.input().setFault(Fault::tapReenable, true);
    desktop.input().disableTap(desktop.input().taps().at(0).id, InputEventType::tapDisabledByTimeout);
    EXPECT_EQ(takeStatuses(),
        (QList<Status>{active,
            inactive("macOS would not restore TAV's keyboard and mouse monitoring after it stopped "
                     "responding.")}));
    EXPECT_TRUE(desktop.input().taps().isEmpty());
}

// MARK: The event-thread hop and shut-down

TEST_F(GlobalShortcutEngineTest, AStalledEventThreadMakesTheBooleanOperationsAnswerFalseAfterTwoSeconds)
{
    posting.closeGateOnce();
    // The call runs on another thread because it blocks until the event thread answers or two
    // seconds pass, and this thread has to stay free to move the clock.
    auto started = std::async(std::launch::async, [&] { return engine->start(); });
    // The stalled thread and its caller, then two more callers.
    desktop.scheduler().waitForBlockedWaits(2);
    // Either of these two may be queued first. The result is the same, since asking whether the
    // tap is enabled reports nothing and changes nothing.
    auto enabled = std::async(std::launch::async, [&] { return engine->isEventTapEnabled(); });
    auto restarted = std::async(std::launch::async, [&] { return engine->restart(); });
    // The clock must not move until the callers are really waiting. A caller that arrived after
    // advance() would count its two seconds from a later moment and still be blocked in get().
    desktop.scheduler().waitForBlockedWaits(4);
    // Just short of the limit, the call must still be waiting. The next 0.1 completes 2.0 seconds,
    // and the three callers, which began at the same virtual time, give up together.
    desktop.advance(1.9);
    EXPECT_EQ(started.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    desktop.advance(0.1);
    EXPECT_FALSE(started.get());
    EXPECT_FALSE(enabled.get());
    EXPECT_FALSE(restarted.get());

    // The late bodies still run, in order, and leave one working tap.
    posting.openGate();
    // Giving up does not withdraw the queued work. The late start() and restart() each report
    // active although their callers were told false, and the restart replaces the tap of the
    // start, which leaves one.
    EXPECT_EQ(takeStatuses(), (QList<Status>{active, active}));
    EXPECT_TRUE(engine->isEventTapEnabled());
    EXPECT_EQ(desktop.input().taps().size(), 1);
}

TEST_F(GlobalShortcutEngineTest, ShutdownStopsEverythingOnceAlsoWhenTheThreadDoesNotAnswer)
{
    ASSERT_TRUE(engine->start());
    posting.closeGateOnce();
    // The tap already works, yet this start() also reads the modifier state and so stops at the
    // gate. The wait for two blocked threads depends on that.
    auto started = std::async(std::launch::async, [&] { return engine->start(); });
    desktop.scheduler().waitForBlockedWaits(2);
    auto shutDown = std::async(std::launch::async, [&] { engine->shutdown(); });
    // The third wait is shutdown() itself, which gives the held thread the same two seconds before
    // it returns.
    desktop.scheduler().waitForBlockedWaits(3);
    desktop.advance(2.0);
    shutDown.get();
    EXPECT_FALSE(started.get());
    // The removal handed over before the thread was told to stop still runs.
    posting.openGate();
    desktop.settle();
    EXPECT_TRUE(desktop.input().taps().isEmpty());

    // After shutdown each operation may still be called: the boolean ones answer false, the others
    // do nothing, and none of them waits for the ended thread.
    engine->shutdown();
    EXPECT_FALSE(engine->start());
    EXPECT_FALSE(engine->restart());
    EXPECT_FALSE(engine->isEventTapEnabled());
    engine->stop();
    engine->clearPendingHold();
    engine->updateBindings({makeKeyBinding()});
    // One report from the first start and one from the held start that completed late. The calls
    // made after shutdown add none.
    EXPECT_EQ(takeStatuses(), (QList<Status>{active, active}));
    EXPECT_TRUE(desktop.input().taps().isEmpty());
}

TEST_F(GlobalShortcutEngineTest, ReportsAfterTheEngineIsGoneAreDropped)
{
    ASSERT_TRUE(engine->start());
    // start() has returned true, but its report is still waiting in the main queue, which runs in
    // settle(). The engine is destroyed in between, so the report must find out that its receiver
    // is gone.
    engine.reset();
    desktop.settle();
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(desktop.input().taps().isEmpty());
    desktop.play(QStringLiteral("+cmd a -cmd"));
    // With the tap gone, Command+A reaches Finder untouched. It also shows the script notation: a
    // bare "a" is a press and a release, while "+cmd" and "-cmd" are one of the two.
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd +a -a -cmd"));
}

// MARK: Screening of events

TEST_F(GlobalShortcutEngineTest, TheProgramsOwnEventsPassEvenWhenTheyWouldMatch)
{
    engine->updateBindings({quietBinding()});
    ASSERT_TRUE(engine->start());
    InputEvent own;
    own.type = InputEventType::keyDown;
    own.flags = EventFlag::command;
    own.keyCode = 0;
    own.userData = syntheticEventMarker;
    // The two injected events differ in userData alone. The marked one passes and the unmarked one
    // is swallowed, so a single delivery proves that the marker decides.
    desktop.input().inject(own);
    InputEvent user = own;
    user.userData = 0;
    desktop.input().inject(user);
    desktop.settle();
    const auto delivered = desktop.workspace().deliveredEvents(desktop.finder());
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].event.userData, syntheticEventMarker);
}

TEST_F(GlobalShortcutEngineTest, InputForAnotherProcessIsNotMatchedUntilItsActivationIsKnown)
{
    engine->updateBindings({quietBinding()});
    ASSERT_TRUE(engine->start());
    const qint32 editor = desktop.workspace().launch(QStringLiteral("com.example.Editor"));

    // Command+A is swallowed in Finder; the editor comes to the front before A is released.
    desktop.play(QStringLiteral("+cmd +a"));
    // Brings the editor to the front without the notification, which notifyActivation() sends
    // later. In between, events go to a process that the engine does not yet take for the front
    // application.
    desktop.workspace().activate(editor, false);
    desktop.play(QStringLiteral("-a a +space -cmd -space"));
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd"));
    // The release of the swallowed A is still swallowed; the rest passes unmatched.
    EXPECT_EQ(desktop.delivered(editor), QStringLiteral("+a -a +space -cmd -space"));

    desktop.workspace().notifyActivation(editor);
    desktop.settle();
    desktop.workspace().clearDeliveredEvents();
    // Matching again; a target of 0 or below never changes the application.
    InputEvent down;
    down.type = InputEventType::keyDown;
    down.flags = EventFlag::command;
    // If -1 were taken for another process, matching would be suspended and the press would reach
    // the editor. It is swallowed with its release, as is the played "a" after it, so just the
    // Command events arrive.
    down.targetProcessIdentifier = -1;
    InputEvent up = down;
    up.type = InputEventType::keyUp;
    desktop.input().inject(down);
    desktop.input().inject(up);
    desktop.play(QStringLiteral("+cmd a -cmd"));
    EXPECT_EQ(desktop.delivered(editor), QStringLiteral("+cmd -cmd"));
}

// MARK: Execution of matched shortcuts

// Command+A sending Command+B (key 11).
const qint64 keyB = 11;

// Compares whole words, so "-b" is not counted. The posted text grows through a test, and a loop
// has to subtract the count taken before its pass.
qsizetype postedPressesOfB(VirtualDesktop& desktop)
{
    return test::postedText(desktop).split(QLatin1Char(' ')).count(QStringLiteral("+b"));
}

TEST_F(GlobalShortcutEngineTest, AMatchedPressIsSwallowedWithItsRepeatsAndReleaseAndItsActionRuns)
{
    const ShortcutBinding binding = makeKeyBinding();
    engine->updateBindings({binding});
    ASSERT_TRUE(engine->start());
    // A is held for 700 ms so that it repeats, and the last 100 ms let the posted Command+B
    // finish. The repeats neither trigger the shortcut again nor reach Finder.
    desktop.play(QStringLiteral("+cmd +a 700ms -a -cmd 100ms"));
    EXPECT_EQ(triggered, QList<QUuid>{binding.id});
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(postedPressesOfB(desktop), 1);
    EXPECT_FALSE(deliveredToFinder().contains(QStringLiteral("+a")));
    EXPECT_FALSE(deliveredToFinder().contains(QStringLiteral("-a")));
    EXPECT_TRUE(deliveredToFinder().contains(QStringLiteral("+b -b")));
}

// The event thread is held still in a restart while a press waits for its callback, so that a
// change can be queued between the press and its execution.
class HeldExecutionTest : public GlobalShortcutEngineTest {
protected:
    void pressWhileTheThreadIsHeld(const QList<ShortcutBinding>& bindings)
    {
        engine->updateBindings(bindings);
        ASSERT_TRUE(engine->start());
        // Command goes down while the thread still answers. Pressed after the gate closes, it
        // would itself wait for the callback, and A could not be the event that is held.
        desktop.play(QStringLiteral("+cmd"));
        posting.closeGateOnce();
        restarted = std::async(std::launch::async, [this] { return engine->restart(); });
        // Two waits are the event thread at the gate and the caller of restart(). The press must
        // come after that, or it could be handled before the thread is held.
        desktop.scheduler().waitForBlockedWaits(2);
        desktop.input().keyDown(KeyCodes::a);
        // The window server now waits for the held thread's answer.
        desktop.scheduler().waitForBlockedWaits(3);
    }

    // Call once after each held press, when the change under test has been queued. The key
    // releases leave no modifier down for the next pass, and the pause gives a permitted output
    // time to finish.
    void releaseTheThread()
    {
        posting.openGate();
        EXPECT_TRUE(restarted.get());
        desktop.play(QStringLiteral("-a -cmd 200ms"));
    }

    std::future<bool> restarted;
};

TEST_F(HeldExecutionTest, AnApplicationSwitchOrAStoppedListenerBeforeTheExecutionRunsNothing)
{
    enum class Between { nothing, activation, stop };
    const qint32 editor = desktop.workspace().launch(QStringLiteral("com.example.Editor"));
    for (const Between between : {Between::nothing, Between::activation, Between::stop}) {
        SCOPED_TRACE(int(between));
        const ShortcutBinding binding = makeKeyBinding();
        triggered.clear();
        const qsizetype postedBefore = postedPressesOfB(desktop);
        pressWhileTheThreadIsHeld({binding});
        std::future<void> stopped;
        if (between == Between::activation) {
            desktop.workspace().activate(editor);
            desktop.settle(); // the activation is handed to the held thread
        } else if (between == Between::stop) {
            // stop() waits for the held thread, so calling it here would block the test before it
            // could open the gate. The fourth blocked wait shows that it is queued.
            stopped = std::async(std::launch::async, [this] { engine->stop(); });
            desktop.scheduler().waitForBlockedWaits(4);
        }
        releaseTheThread();
        if (stopped.valid())
            stopped.get();
        // The pass without a change is the control: it shows that a held press does run its
        // action, so that the empty results of the other two mean something.
        const bool runs = between == Between::nothing;
        EXPECT_EQ(triggered, runs ? QList<QUuid>{binding.id} : QList<QUuid>{});
        EXPECT_EQ(postedPressesOfB(desktop) - postedBefore, runs ? 1 : 0);
        EXPECT_TRUE(failures.isEmpty());
        // The activation pass leaves the editor in front. The next pass has to begin in Finder
        // again.
        desktop.workspace().activate(desktop.finder());
        desktop.settle();
    }
}

TEST_F(HeldExecutionTest, AShortcutChangedBeforeTheExecutionRunsNothing)
{
    const ShortcutBinding binding = makeKeyBinding();
    ShortcutBinding paused = binding;
    paused.isEnabled = false;
    ShortcutBinding renamed = binding;
    renamed.name = QStringLiteral("Renamed");
    // Finder's own shortcut for the same press now comes first.
    ShortcutBinding finderOnly = makeKeyBinding();
    finderOnly.applicationScope = test::appScope(QStringLiteral("com.apple.finder"));
    // At execution the shortcut is looked up again in the current list. A new name does not
    // matter. In the outranked case the original is still listed and enabled, but the Finder
    // shortcut wins although it stands second. Neither runs: the press was matched for another
    // shortcut and is not passed on to the new winner.
    const struct {
        const char* label;
        QList<ShortcutBinding> after;
        bool runs;
    } cases[] = {
        {"unchanged", {binding}, true},
        {"renamed", {renamed}, true},
        {"removed", {}, false},
        {"paused", {paused}, false},
        {"outranked", {binding, finderOnly}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        triggered.clear();
        pressWhileTheThreadIsHeld({binding});
        // updateBindings() also waits for the event thread, hence the separate thread and the
        // fourth blocked wait.
        auto updated = std::async(std::launch::async, [&] { engine->updateBindings(c.after); });
        desktop.scheduler().waitForBlockedWaits(4);
        releaseTheThread();
        updated.get();
        EXPECT_EQ(triggered, c.runs ? QList<QUuid>{binding.id} : QList<QUuid>{});
        EXPECT_TRUE(failures.isEmpty());
    }
}

TEST_F(GlobalShortcutEngineTest, OnlyAChangedListCancelsAnOutputInFlight)
{
    const ShortcutBinding binding = makeKeyBinding();
    engine->updateBindings({binding});
    ASSERT_TRUE(engine->start());
    // The emitter has begun and waits for the clock to send the rest.
    desktop.play(QStringLiteral("+cmd a"));
    // An equal list is no change, so the output that has begun goes on and is reported as
    // triggered once the clock moves.
    engine->updateBindings({binding});
    desktop.advance(0.2);
    EXPECT_EQ(triggered, QList<QUuid>{binding.id});
    EXPECT_TRUE(failures.isEmpty());

    desktop.play(QStringLiteral("a"));
    ShortcutBinding other = makeKeyBinding();
    other.trigger = ShortcutTrigger::keyboard({1}, ShortcutModifiers::command);
    // The running shortcut is unchanged in the new list; adding an unrelated one is enough to
    // cancel. The cancelled output is reported as a failure, and the triggered count stays at one.
    engine->updateBindings({binding, other});
    desktop.advance(0.2);
    EXPECT_EQ(triggered.size(), 1);
    EXPECT_EQ(failures,
        (QList<std::pair<QUuid, QString>>{
            {binding.id, QStringLiteral("TAV stopped before the keyboard action could complete.")}}));
}

TEST_F(GlobalShortcutEngineTest, ActionResultsComeBackAsReportsWithTheirSentences)
{
    using Kind = ShortcutAction::Kind;
    // The input-language failure needs two faults, because the action falls back to keyboard
    // events when selecting a source fails. With one fault alone the other way could still
    // succeed.
    const struct {
        const char* label;
        ShortcutAction action;
        std::function<void(VirtualDesktop&)> setUp;
        const char* failure; // null: reported as triggered
    } cases[] = {
        {"keyboard", ShortcutAction::keyboard(keyB, ShortcutModifiers::command), {}, nullptr},
        {"keyboard without events", ShortcutAction::keyboard(keyB, ShortcutModifiers::command),
            [](VirtualDesktop& d) { d.input().setFault(Fault::eventCreation, true); },
            "TAV could not prepare the keyboard command."},
        {"input language", ShortcutAction::simple(Kind::switchInputLanguage), {}, nullptr},
        {"input language and fallback", ShortcutAction::simple(Kind::switchInputLanguage),
            [](VirtualDesktop& d) {
                d.inputSources().setSelectFails(true);
                d.input().setFault(Fault::eventCreation, true);
            },
            "TAV could not switch the input language."},
        {"Finder", ShortcutAction::simple(Kind::openFinder),
            [](VirtualDesktop& d) { d.workspace().setOpensApplications(false); },
            "TAV could not open Finder."},
        {"volume", ShortcutAction::simple(Kind::increaseVolume), {}, nullptr},
        {"volume without a device", ShortcutAction::simple(Kind::decreaseVolume),
            [](VirtualDesktop& d) { d.audio().setDefaultOutputDevice(std::nullopt); },
            "TAV could not find the current audio output device."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VirtualDesktop& d = desktop;
        // An empty function tests as false, so cases without a setup run on the unchanged desktop.
        if (c.setUp)
            c.setUp(d);
        ShortcutBinding binding = makeKeyBinding();
        binding.action = c.action;
        engine->updateBindings({binding});
        ASSERT_TRUE(engine->start());
        triggered.clear();
        failures.clear();
        desktop.play(QStringLiteral("+cmd a -cmd 200ms"));
        if (c.failure) {
            EXPECT_TRUE(triggered.isEmpty());
            EXPECT_EQ(
                failures, (QList<std::pair<QUuid, QString>>{{binding.id, QString::fromUtf8(c.failure)}}));
        } else {
            EXPECT_EQ(triggered, QList<QUuid>{binding.id});
            EXPECT_TRUE(failures.isEmpty());
        }
        // Undoes the setup of whichever case ran, so that its faults do not reach the next one.
        // Finder is brought back to the front because the scripts are played to the front
        // application.
        desktop.input().setFault(Fault::eventCreation, false);
        desktop.inputSources().setSelectFails(false);
        desktop.workspace().setOpensApplications(true);
        desktop.audio().setDefaultOutputDevice(VirtualDesktop::defaultAudioDevice);
        desktop.workspace().activate(desktop.finder());
        desktop.settle();
    }
}

TEST_F(GlobalShortcutEngineTest, VolumeFailuresAreReportedOncePerShortcutWithinTheirWindow)
{
    ShortcutBinding louder = makeKeyBinding();
    louder.action = ShortcutAction::simple(ShortcutAction::Kind::increaseVolume);
    ShortcutBinding quieter = makeBinding(ShortcutTrigger::keyboard({1}, ShortcutModifiers::command),
        ShortcutAction::simple(ShortcutAction::Kind::decreaseVolume));
    engine->updateBindings({louder, quieter});
    ASSERT_TRUE(engine->start());
    desktop.audio().setDefaultOutputDevice(std::nullopt);
    const QString sentence = QStringLiteral("TAV could not find the current audio output device.");
    const auto reported = [&] {
        QList<QUuid> ids;
        // Takes the failures and leaves the list empty, so each check sees just the reports since
        // the one before.
        for (const auto& [id, message] : std::exchange(failures, {})) {
            EXPECT_EQ(message, sentence);
            ids.append(id);
        }
        return ids;
    };

    // The first A is reported; the second, and the one a second later, fall within its window. S
    // is the other shortcut, with a window of its own, so its first failure is reported although
    // A's are being held back.
    desktop.play(QStringLiteral("+cmd a a 1s a s -cmd"));
    EXPECT_EQ(reported(), (QList<QUuid>{louder.id, quieter.id}));
    desktop.play(QStringLiteral("+cmd 1.5s a -cmd"));
    EXPECT_EQ(reported(), QList<QUuid>{louder.id}); // 2.5 s after the first report
    desktop.play(QStringLiteral("+cmd a -cmd"));
    EXPECT_TRUE(reported().isEmpty());

    // A shortcut that leaves the list and comes back starts afresh.
    engine->updateBindings({quieter});
    // The update without the louder shortcut forgets its last report. Otherwise this failure, soon
    // after the one reported at 2.5 s, would be dropped.
    engine->updateBindings({louder, quieter});
    desktop.play(QStringLiteral("+cmd a -cmd"));
    EXPECT_EQ(reported(), QList<QUuid>{louder.id});
}

// MARK: Failure-report throttle

TEST(FailureReportThrottle, DropsReportsOfTheSameShortcutWithinItsWindow)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // The end of the window is inclusive: with 2.5 s, a report after 2.49 s is dropped and one
    // after exactly 2.5 s is admitted. A negative interval, even of 0.001 s, admits the report, so
    // a clock set back cannot silence a shortcut until it catches up.
    const struct {
        double window;
        double lastReport;
        double now;
        bool reported;
    } cases[] = {
        {2.5, 100.0, 100.0, false},
        {2.5, 100.0, 102.49, false},
        {2.5, 100.0, 102.5, true},
        {2.5, 100.0, 99.0, true}, // time went back
        {2.0, 100.0, 101.99, false},
        {2.0, 100.0, 102.0, true},
        {2.0, 100.0, 99.999, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.lastReport << " " << c.now);
        FailureReportThrottle throttle(c.window);
        EXPECT_TRUE(throttle.admit(first, c.lastReport));
        EXPECT_EQ(throttle.admit(first, c.now), c.reported);
        EXPECT_TRUE(throttle.admit(second, c.now)); // per shortcut
        // A dropped report leaves the recorded time alone. If it moved the time forward, failures
        // in quick succession would keep extending the window and stay unreported.
        EXPECT_EQ(throttle.lastReportTimes().value(first), c.reported ? c.now : c.lastReport);
    }

    FailureReportThrottle throttle(2.5);
    throttle.admit(first, 10);
    throttle.admit(second, 10);
    ShortcutBinding kept = makeKeyBinding();
    kept.id = second;
    // Forgets the shortcuts that are not in the list and keeps the times of the others. At 11 the
    // first is therefore admitted as new, while the second is still 1 s into its window from 10,
    // until clear() removes that record too.
    throttle.retain({kept});
    EXPECT_TRUE(throttle.admit(first, 11));
    EXPECT_FALSE(throttle.admit(second, 11));
    throttle.clear();
    EXPECT_TRUE(throttle.admit(second, 11));
}

} // namespace
