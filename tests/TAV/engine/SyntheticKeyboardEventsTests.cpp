#include "TAV/engine/SyntheticKeyboardEvents.h"

#include "platform/sim/VirtualDesktop.h"

#include "support/PostedEvents.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tav;
using tav::sim::VirtualDesktop;
using tav::test::key;
using tav::test::postedOffsetsMilliseconds;
using tav::test::postedText;
using Failure = SyntheticKeyboardEmissionFailure;
using Request = SyntheticKeyboardEmissionRequest;

namespace {

constexpr ShortcutModifiers control = ShortcutModifiers::control;
constexpr ShortcutModifiers option = ShortcutModifiers::option;
constexpr ShortcutModifiers shift = ShortcutModifiers::shift;
constexpr ShortcutModifiers command = ShortcutModifiers::command;
constexpr ShortcutModifiers function = ShortcutModifiers::function;

// Refuses one chosen post (counting from 1) and passes everything else to the platform sink.
class RefusingSink final : public SyntheticKeyboardEventPosting {
public:
    RefusingSink(platform::EventPosting& posting, int refusedPost)
        : m_sink(posting)
        , m_refusedPost(refusedPost)
    {
    }
    std::optional<platform::InputEvent> makeEvent(const SyntheticKeyboardEventDescriptor& descriptor) override
    {
        return m_sink.makeEvent(descriptor);
    }
    bool post(const platform::InputEvent& event) override
    {
        return ++m_posts != m_refusedPost && m_sink.post(event);
    }

private:
    PlatformSyntheticKeyboardEventSink m_sink;
    int m_refusedPost;
    int m_posts = 0;
};

// One completion's result, filled in on the main queue.
struct Outcome {
    bool completed = false;
    SyntheticKeyboardEmissionResult result;
    int calls = 0;

    SyntheticKeyboardEmissionCompletion completion()
    {
        return [this](SyntheticKeyboardEmissionResult r) {
            completed = true;
            result = r;
            ++calls;
        };
    }
};

class SyntheticKeyboardEmitterTest : public ::testing::Test {
protected:
    void hold(const QList<const char*>& names)
    {
        for (const char* name : names)
            desktop.input().keyDown(key(name));
        desktop.settle();
        desktop.workspace().clearDeliveredEvents();
    }
    QList<sim::PostedEvent> posted() { return desktop.input().postedEvents(); }
    /// Keys the frontmost application believes are down.
    QList<qint64> heldInFinder() { return desktop.workspace().heldKeys(desktop.finder()); }

    VirtualDesktop desktop;
};

TEST(SyntheticKeyboardEventDescriptor, SequenceLiftsHeldModifiersPressesTheRequestAndRestores)
{
    using Kind = SyntheticKeyboardEventDescriptor::Kind;
    const qint64 k = key("k");
    const auto events
        = SyntheticKeyboardEventDescriptor::sequence(Request::key(k, shift | command), control | option, 77);
    ASSERT_TRUE(events);
    const QList<SyntheticKeyboardEventDescriptor> expected{
        {Kind::forModifier(option), 58, false, control, 77},
        {Kind::forModifier(control), 59, false, {}, 77},
        {Kind::forModifier(shift), 56, true, shift, 77},
        {Kind::forModifier(command), 55, true, shift | command, 77},
        {Kind::key(), k, true, shift | command, 77},
        {Kind::key(), k, false, shift | command, 77},
        {Kind::forModifier(command), 55, false, shift, 77},
        {Kind::forModifier(shift), 56, false, {}, 77},
        {Kind::forModifier(control), 59, true, control, 77},
        {Kind::forModifier(option), 58, true, control | option, 77},
    };
    EXPECT_EQ(*events, expected);

    // Function comes first when pressing and last when releasing.
    const auto modifiers
        = SyntheticKeyboardEventDescriptor::sequence(Request::modifiersOnly(function | command), {}, 1);
    ASSERT_TRUE(modifiers);
    QList<qint64> codes;
    for (const auto& event : *modifiers)
        codes.append(event.keyCode);
    EXPECT_EQ(codes, (QList<qint64>{63, 55, 55, 63}));
}

TEST(SyntheticKeyboardEventDescriptor, InvalidRequestsAndHeldStatesAreRejected)
{
    const struct {
        const char* name;
        Request request;
        ShortcutModifiers held;
    } cases[] = {
        {"key code 128", Request::key(128, command), {}},
        {"negative key code", Request::key(-1, command), {}},
        {"single modifier alone", Request::modifiersOnly(command), {}},
        {"no modifier alone", Request::modifiersOnly({}), {}},
        {"unknown modifier bit", Request::key(0, {32}), {}},
        {"unknown held bit", Request::key(0, command), {32}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SyntheticKeyboardEventDescriptor::sequence(c.request, c.held, 1)) << c.name;
    EXPECT_TRUE(SyntheticKeyboardEventDescriptor::sequence(Request::key(127, {}), {}, 1));
}

TEST(SyntheticKeyboardEventDescriptor, ReconciliationReleasesKeysLastFirstThenMovesTheModifiers)
{
    using Kind = SyntheticKeyboardEventDescriptor::Kind;
    const auto events
        = SyntheticKeyboardEventDescriptor::reconciliation({4, 5}, command | shift, option | shift, 9);
    const QList<SyntheticKeyboardEventDescriptor> expected{
        {Kind::key(), 5, false, command | shift, 9},
        {Kind::key(), 4, false, command | shift, 9},
        {Kind::forModifier(command), 55, false, shift, 9},
        {Kind::forModifier(option), 58, true, option | shift, 9},
    };
    EXPECT_EQ(events, expected);
}

TEST(SyntheticKeyboardEmissionRequest, EqualityComparesOnlyWhatTheCaseCarries)
{
    EXPECT_EQ(Request::modifiersOnly(command | shift),
        (Request{Request::Kind::modifiersOnly, 5, command | shift, option}));
    EXPECT_NE(Request::key(1, command), Request::keyAfterModifierRelease(1, command, {}));
    EXPECT_NE(Request::keyAfterModifierRelease(1, command, option),
        Request::keyAfterModifierRelease(1, command, shift));
    EXPECT_NE(Request::key(1, command), Request::key(2, command));
}

TEST_F(SyntheticKeyboardEmitterTest, PostsEachSequencePacedThreeMillisecondsApartAndRestoresHeldModifiers)
{
    const struct {
        const char* name;
        QList<const char*> held;
        Request request;
        QString expected;
    } cases[] = {
        {"Command+K with nothing held", {}, Request::key(key("k"), command), "+cmd +k -k -cmd"},
        {"Control+Shift+A with nothing held", {}, Request::key(key("a"), control | shift),
            "+ctrl +shift +a -a -shift -ctrl"},
        {"Control+Shift+A while Command is held", {"cmd"}, Request::key(key("a"), control | shift),
            "-cmd +ctrl +shift +a -a -shift -ctrl +cmd"},
        {"Shift+Command+K while Control and Option are held", {"ctrl", "opt"},
            Request::key(key("k"), shift | command), "-opt -ctrl +shift +cmd +k -k -cmd -shift +ctrl +opt"},
        {"a bare key", {}, Request::key(key("a"), {}), "+a -a"},
        {"Fn+Control alone", {}, Request::modifiersOnly(function | control), "+fn +ctrl -ctrl -fn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualDesktop desktop;
        for (const char* name : c.held)
            desktop.input().keyDown(key(name));
        desktop.settle();
        desktop.workspace().clearDeliveredEvents();
        SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
        Outcome outcome;
        const double start = desktop.now();
        emitter.emitRequest(c.request, outcome.completion());
        desktop.settle();
        ASSERT_EQ(desktop.input().postedEvents().size(), 1); // the first goes out at once
        const int count = int(c.expected.count(QLatin1Char(' '))) + 1;
        desktop.advance(0.003 * (count - 1));
        EXPECT_FALSE(outcome.completed);
        desktop.advance(0.003);
        EXPECT_TRUE(outcome.completed);
        EXPECT_EQ(outcome.result, std::nullopt);

        for (const auto& p : desktop.input().postedEvents())
            EXPECT_EQ(p.event.userData, syntheticEventMarker);
        EXPECT_EQ(postedText(desktop), c.expected);
        QList<double> expectedOffsets;
        for (int i = 0; i < count; ++i)
            expectedOffsets.append(3.0 * i);
        EXPECT_EQ(postedOffsetsMilliseconds(desktop, start), expectedOffsets);
        // The application saw exactly that, and holds only what the user holds.
        EXPECT_EQ(desktop.delivered(desktop.finder()), c.expected);
        EXPECT_EQ(desktop.workspace().heldKeys(desktop.finder()).size(), c.held.size());
    }
}

TEST_F(SyntheticKeyboardEmitterTest, EventsCarryTheRunningModifierFlags)
{
    hold({"cmd"});
    SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
    emitter.emitRequest(Request::key(key("a"), control | shift), {});
    desktop.advance(1);
    QList<quint64> flags;
    QList<platform::InputEventType> types;
    for (const auto& p : posted()) {
        flags.append(p.event.flags);
        types.append(p.event.type);
    }
    using platform::EventFlag::control, platform::EventFlag::shift, platform::EventFlag::command;
    EXPECT_EQ(flags,
        (QList<quint64>{0, control, control | shift, control | shift, control | shift, control, 0, command}));
    using T = platform::InputEventType;
    EXPECT_EQ(types,
        (QList<T>{T::flagsChanged, T::flagsChanged, T::flagsChanged, T::keyDown, T::keyUp, T::flagsChanged,
            T::flagsChanged, T::flagsChanged}));
}

TEST_F(SyntheticKeyboardEmitterTest, RequestsRunOneAfterAnotherAndAnInvalidOneDoesNotBlockTheNext)
{
    SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
    Outcome first, invalidKey, invalidModifiers, last;
    const double start = desktop.now();
    emitter.emitRequest(Request::key(key("a"), command), first.completion());
    emitter.emitRequest(Request::key(128, command), invalidKey.completion());
    emitter.emitRequest(Request::modifiersOnly(shift), invalidModifiers.completion());
    emitter.emitRequest(Request::key(key("b"), {}), last.completion());
    desktop.advance(1);
    EXPECT_EQ(postedText(desktop), QStringLiteral("+cmd +a -a -cmd +b -b"));
    // The next request starts when the previous one completes, 4 × 3 ms after it started.
    EXPECT_EQ(postedOffsetsMilliseconds(desktop, start), (QList<double>{0, 3, 6, 9, 12, 15}));
    EXPECT_EQ(first.result, std::nullopt);
    EXPECT_EQ(invalidKey.result, Failure::invalidRequest);
    EXPECT_EQ(invalidModifiers.result, Failure::invalidRequest);
    EXPECT_TRUE(last.completed);
    EXPECT_EQ(last.result, std::nullopt);
}

TEST_F(SyntheticKeyboardEmitterTest, QueueHoldsAtMost128WaitingRequestsBesideTheActiveOne)
{
    SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
    std::vector<Outcome> outcomes(130);
    for (auto& outcome : outcomes)
        emitter.emitRequest(Request::key(key("a"), {}), outcome.completion());
    desktop.settle();
    EXPECT_EQ(outcomes[129].result, Failure::queueFull);
    for (int i = 0; i < 129; ++i)
        ASSERT_FALSE(outcomes[i].completed) << i;
    desktop.advance(2);
    for (int i = 0; i < 129; ++i) {
        ASSERT_TRUE(outcomes[i].completed) << i;
        ASSERT_EQ(outcomes[i].result, std::nullopt) << i;
    }
    EXPECT_EQ(posted().size(), 129 * 2);
}

TEST_F(SyntheticKeyboardEmitterTest, StopAndCancelMidRequestReleaseWhatWasPressedAndFailTheWaitingOnes)
{
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "stop" : "cancel");
        VirtualDesktop desktop;
        desktop.input().keyDown(key("opt"));
        desktop.settle();
        SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
        Outcome active, waiting, later;
        emitter.emitRequest(Request::key(key("k"), command | shift), active.completion());
        emitter.emitRequest(Request::key(key("a"), {}), waiting.completion());
        desktop.settle();
        desktop.advance(0.009); // -opt +shift +cmd +k
        if (stops)
            emitter.stop();
        else
            emitter.cancelPendingEmissions();
        desktop.settle();
        EXPECT_EQ(active.result, Failure::emitterStopped);
        EXPECT_EQ(waiting.result, Failure::emitterStopped);
        // The key and the requested modifiers go up at once and the user's Option comes back.
        EXPECT_EQ(postedText(desktop), QStringLiteral("-opt +shift +cmd +k -k -cmd -shift +opt"));
        const auto postedCount = desktop.input().postedEvents().size();
        EXPECT_EQ(desktop.workspace().heldKeys(desktop.finder()), QList<qint64>{key("opt")});
        EXPECT_EQ(desktop.input().postedModifierKeys(), QList<qint64>{key("opt")});

        // Nothing of the aborted request is posted afterwards.
        desktop.advance(1);
        EXPECT_EQ(desktop.input().postedEvents().size(), postedCount);

        emitter.emitRequest(Request::key(key("b"), {}), later.completion());
        desktop.advance(1);
        EXPECT_EQ(
            later.result, stops ? SyntheticKeyboardEmissionResult(Failure::emitterStopped) : std::nullopt);
        // Still holding Option: it is lifted around the key.
        EXPECT_EQ(desktop.input().postedEvents().size(), postedCount + (stops ? 0 : 4));
        EXPECT_EQ(active.calls + waiting.calls + later.calls, 3);
    }
}

TEST_F(SyntheticKeyboardEmitterTest, RequestAfterCancelIsPacedOnItsOwn)
{
    SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
    emitter.emitRequest(Request::key(key("k"), command), {});
    desktop.settle(); // +cmd, the next step is due in 3 ms
    emitter.cancelPendingEmissions();
    desktop.advance(0.001);
    const double restart = desktop.now();
    emitter.emitRequest(Request::key(key("a"), {}), {});
    desktop.advance(1);
    EXPECT_EQ(postedText(desktop), QStringLiteral("+cmd -cmd +a -a"));
    const auto offsets = postedOffsetsMilliseconds(desktop, restart);
    EXPECT_EQ(offsets.mid(2), (QList<double>{0, 3}));
}

TEST_F(SyntheticKeyboardEmitterTest, ARefusedPostFailsTheRequestAndReleasesWhatWasPressed)
{
    SyntheticKeyboardEventEmitter::Configuration configuration;
    configuration.sink = std::make_shared<RefusingSink>(desktop.input(), 3);
    configuration.callbackQueue = desktop.scheduler().mainQueue();
    configuration.physicalModifierProvider
        = SyntheticKeyboardEventEmitter::defaultPhysicalModifierProvider(desktop.input());
    configuration.modifierReleaseStateProvider
        = SyntheticKeyboardEventEmitter::defaultModifierReleaseStateProvider(desktop.input());
    SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), configuration);
    Outcome outcome, next;
    emitter.emitRequest(Request::key(key("k"), command | shift), outcome.completion());
    emitter.emitRequest(Request::key(key("a"), {}), next.completion());
    desktop.advance(1);
    EXPECT_EQ(outcome.result, Failure::eventSubmissionFailed);
    EXPECT_EQ(
        description(*outcome.result), QStringLiteral("TAV could not send the complete keyboard command."));
    EXPECT_EQ(postedText(desktop), QStringLiteral("+shift +cmd -cmd -shift +a -a"));
    EXPECT_TRUE(heldInFinder().isEmpty());
    EXPECT_TRUE(desktop.input().postedModifierKeys().isEmpty());
    EXPECT_EQ(next.result, std::nullopt);
}

TEST_F(SyntheticKeyboardEmitterTest, EventsThatCannotBeMadeFailBeforeAnythingIsPosted)
{
    {
        desktop.input().setFault(sim::Fault::eventCreation, true, 3);
        SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
        Outcome outcome;
        emitter.emitRequest(Request::key(key("k"), command), outcome.completion());
        desktop.advance(1);
        EXPECT_EQ(outcome.result, Failure::eventCreationFailed);
        EXPECT_TRUE(posted().isEmpty());
        desktop.input().setFault(sim::Fault::eventCreation, false);
    }
    desktop.input().setFault(sim::Fault::eventSourceCreation, true);
    SyntheticKeyboardEventEmitter withoutSource(desktop.scheduler(), desktop.input());
    Outcome outcome;
    withoutSource.emitRequest(Request::key(key("k"), command), outcome.completion());
    desktop.advance(1);
    EXPECT_EQ(outcome.result, Failure::eventCreationFailed);
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(SyntheticKeyboardEmitterTest, AfterReleaseRequestWaitsForTheTriggerModifiersWithinLimits)
{
    // When the user lets go of Command, and when (in ms after acceptance) the output starts.
    const struct {
        const char* name;
        std::optional<double> releaseAt;
        double expectedStart;
    } cases[] = {
        {"released before the propagation delay", 0.01, 30},
        {"released while polling", 0.042, 45},
        {"never released", std::nullopt, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualDesktop desktop;
        desktop.input().keyDown(key("cmd"));
        desktop.settle();
        SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
        Outcome outcome;
        const double accepted = desktop.now();
        emitter.emitRequest(
            Request::keyAfterModifierRelease(key("k"), control, command), outcome.completion());
        if (c.releaseAt) {
            desktop.advance(*c.releaseAt);
            desktop.input().keyUp(key("cmd"));
        }
        desktop.advance(1);
        const auto offsets = postedOffsetsMilliseconds(desktop, accepted);
        ASSERT_FALSE(offsets.isEmpty());
        EXPECT_EQ(offsets.first(), c.expectedStart);
        EXPECT_EQ(outcome.result, std::nullopt);
        // The trigger's Command counts as released: it is neither lifted nor restored.
        EXPECT_EQ(postedText(desktop), QStringLiteral("+ctrl +k -k -ctrl"));
    }
}

TEST_F(SyntheticKeyboardEmitterTest, AHeldModifierReleasedMidRequestIsNotPressedAgain)
{
    hold({"opt"});
    SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
    Outcome outcome;
    emitter.emitRequest(Request::key(key("k"), command), outcome.completion());
    desktop.settle();
    desktop.advance(0.006); // -opt +cmd +k
    desktop.input().keyUp(key("opt"));
    desktop.advance(1);
    EXPECT_EQ(outcome.result, std::nullopt);
    EXPECT_EQ(postedText(desktop), QStringLiteral("-opt +cmd +k -k -cmd"));
    EXPECT_TRUE(heldInFinder().isEmpty());
    EXPECT_TRUE(desktop.input().postedModifierKeys().isEmpty());
}

TEST_F(SyntheticKeyboardEmitterTest, CompletionsRunOnTheMainQueueAndNotAfterTheEmitterIsGone)
{
    Outcome kept, dropped;
    bool onMain = false;
    {
        SyntheticKeyboardEventEmitter emitter(desktop.scheduler(), desktop.input());
        emitter.emitRequest(Request::key(key("a"), {}), [&](SyntheticKeyboardEmissionResult result) {
            onMain = desktop.scheduler().mainQueue()->isCurrent();
            kept.completion()(result);
        });
        desktop.advance(1);
        emitter.stop();
        emitter.emitRequest(Request::key(key("a"), {}), dropped.completion());
    }
    desktop.advance(1);
    EXPECT_TRUE(kept.completed);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(dropped.completed);
}

} // namespace
