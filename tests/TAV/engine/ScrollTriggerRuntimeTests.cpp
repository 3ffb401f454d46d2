/*
 * Checks the steps that turn scroll events into shortcut firings. scrollSample reduces an event to
 * signed amounts per axis, scrollEventTimestamp gives its time in seconds, classifyDirection picks
 * a direction, and process adds up the movement and answers pass, consume or fire. The first three
 * are tested with single inputs. process depends on what came before, so its tests feed one state
 * a series of magnitudes and times and check what it keeps.
 */
#include "TAV/engine/ScrollTriggerRuntime.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tav;
using Direction = ShortcutTrigger::ScrollDirection;
using Outcome = ScrollTriggerOutcome;

namespace tav {
// Has to be in the namespace of the type, since GoogleTest finds PrintTo by argument-dependent
// lookup. Failures then show a word instead of raw bytes or a number.
void PrintTo(ScrollTriggerOutcome outcome, std::ostream* out)
{
    *out << (outcome == Outcome::pass ? "pass" : outcome == Outcome::consume ? "consume" : "fire");
}
} // namespace tav

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

ScrollTriggerRuntimeContext context(bool isContinuous, Direction direction = Direction::up)
{
    // Static, so that each call gives the same id. Contexts made with equal arguments then compare
    // equal, and a change of direction alone is enough to make another context.
    static const QUuid id = QUuid::createUuid();
    return {id, direction, std::nullopt, ShortcutModifiers::option, QStringLiteral("com.example.editor"), 42,
        isContinuous};
}

TEST(ScrollSample, ReadsPointsForContinuousEventsAndLinesForWheelTicks)
{
    // The three kinds of delta get different values on purpose, so the result shows which one was
    // read. For the continuous event, axis 2 gives -8 from the points, while axis 1 has 0 points
    // and falls back to the fixed-point 0.4.
    platform::InputEvent event;
    event.type = platform::InputEventType::scrollWheel;
    event.scrollLineDeltaAxis1 = 2;
    event.scrollLineDeltaAxis2 = -1;
    event.scrollFixedDeltaAxis1 = 0.4;
    event.scrollFixedDeltaAxis2 = -7.5;
    event.scrollPointDeltaAxis1 = 0; // below half a point: only the fixed-point delta shows it
    event.scrollPointDeltaAxis2 = -8;
    event.scrollPhase = platform::ScrollPhase::changed;
    event.momentumPhase = platform::MomentumPhase::continuing;

    event.scrollIsContinuous = true;
    EXPECT_EQ(scrollSample(event), (ScrollSample{-8, 0.4, true, true, 2, 2}));
    // The deltas stay as they were. Only the flag and the momentum phase change, and the amounts
    // become the line deltas, -1 and 2.
    event.scrollIsContinuous = false;
    event.momentumPhase = platform::MomentumPhase::none;
    EXPECT_EQ(scrollSample(event), (ScrollSample{-1, 2, false, false, 2, 0}));
    // The larger absolute amount of the two axes, not their sum, which would be 3.
    EXPECT_EQ(scrollSample(event).magnitude(), 2);
}

TEST(ScrollSample, TheTimestampIsTheEventsOwnOrElseUptime)
{
    // Reports seven seconds in nanoseconds. uptime() and the event's timestamp both come out in
    // seconds, so 1'500'000'000 is expected as 1.5, and a timestamp of zero counts as missing.
    struct FixedClock final : platform::Clock {
        quint64 uptimeNanoseconds() const override { return 7'000'000'000; }
    } clock;
    platform::InputEvent event;
    event.timestamp = 1'500'000'000;
    EXPECT_DOUBLE_EQ(scrollEventTimestamp(event, clock.uptime()), 1.5);
    event.timestamp = 0;
    EXPECT_DOUBLE_EQ(scrollEventTimestamp(event, clock.uptime()), 7.0);
}

TEST(ScrollTriggerRuntimeState, ClassifiesByTheExpectedDirectionOrElseTheDominantAxis)
{
    // Positive amounts mean up and left, negative ones down and right. Input that is zero on both
    // axes or not finite gives no direction. The second value of a result is the size of the other
    // axis when a running direction is kept: with up expected, 12 across and 10 along is just 1.2
    // times and gives 12, while 12.1 turns to left and gives 0.
    const struct {
        std::optional<Direction> expected;
        double horizontal;
        double vertical;
        ScrollDirectionClassification result;
    } cases[] = {
        {std::nullopt, 0, 0, {}},
        {std::nullopt, nan, 5, {}},
        {Direction::up, 1, inf, {}},
        {std::nullopt, 0, 3, {Direction::up, 0}},
        {std::nullopt, 0, -3, {Direction::down, 0}},
        {std::nullopt, 3, 0, {Direction::left, 0}},
        {std::nullopt, -3, 0, {Direction::right, 0}},
        // Between the two ratios the larger axis wins, vertical on a tie.
        {std::nullopt, 10, 11, {Direction::up, 0}},
        {std::nullopt, 11, 10, {Direction::left, 0}},
        {std::nullopt, 10, 10, {Direction::up, 0}},
        {std::nullopt, -10, -10, {Direction::down, 0}},
        {std::nullopt, 11.5, 10, {Direction::left, 0}},
        // A running gesture keeps its direction up to 1.2 times the other axis.
        {Direction::up, 12, 10, {Direction::up, 12}},
        {Direction::up, 12.1, 10, {Direction::left, 0}},
        {Direction::up, 5, -10, {Direction::down, 0}},
        {Direction::down, -6, -5, {Direction::down, 6}},
        {Direction::left, 10, 12, {Direction::left, 12}},
        {Direction::left, 10, 12.5, {Direction::up, 0}},
        {Direction::right, -10, -12, {Direction::right, 12}},
        {Direction::right, 10, 1, {Direction::left, 0}},
    };
    for (const auto& c : cases) {
        // -1 in the trace means that no direction was expected.
        SCOPED_TRACE(testing::Message()
            << (c.expected ? int(*c.expected) : -1) << " " << c.horizontal << "," << c.vertical);
        const auto result
            = ScrollTriggerRuntimeState::classifyDirection(c.expected, c.horizontal, c.vertical);
        EXPECT_EQ(result.direction, c.result.direction);
        EXPECT_EQ(result.crossAxisMagnitude, c.result.crossAxisMagnitude);
    }
}

// One call of process: the first three members go in, and the last two are the answer and the
// accumulated movement expected right after it.
struct Step {
    bool isMomentum;
    double magnitude;
    double timestamp;
    Outcome outcome;
    double accumulated;
};

// All steps run on the state passed in, so each expectation depends on the steps before it, and
// the caller can check the state afterwards.
void play(
    ScrollTriggerRuntimeState& state, const ScrollTriggerRuntimeContext& given, const QList<Step>& steps)
{
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        const Step& s = steps[i];
        EXPECT_EQ(state.process(s.isMomentum, given, s.magnitude, s.timestamp), s.outcome);
        EXPECT_DOUBLE_EQ(state.accumulatedMagnitude, s.accumulated);
    }
}

TEST(ScrollTriggerRuntimeState, ContinuousMovementFiresAtTenPointsAtMostEveryTwelveHundredths)
{
    ScrollTriggerRuntimeState state;
    // The first three steps add up to 4 + 5 + 1 = 10 and fire. The 30 and the capped 64 then give
    // 94, and another 64 would give 158 but stops at 128. At 10.15, 0.13 s after the firing at
    // 10.02, the next event fires and drops the whole amount, not just ten points of it.
    play(state, context(true),
        {
            {false, 4, 10.00, Outcome::consume, 4}, {false, 5, 10.01, Outcome::consume, 9},
            {false, 1, 10.02, Outcome::fire, 0},
            {false, 30, 10.05, Outcome::consume, 30}, // throttled: the movement stays
            {false, 100, 10.10, Outcome::consume, 94}, // at most 64 an event
            {false, 64, 10.13, Outcome::consume, 128}, // 0.11 s after the firing; capped at 128
            {false, 1, 10.15, Outcome::fire, 0},
            {true, 50, 10.20, Outcome::consume, 0}, // the tail of a claimed gesture never fires
            {true, 50, 10.45, Outcome::consume, 0},
            {false, 20, 10.80, Outcome::fire, 0}, // more than 0.3 s later: a fresh gesture
        });
    EXPECT_TRUE(state.claimedPhysicalGesture);
    EXPECT_EQ(state.lastFireTimestamp, 10.80);
}

TEST(ScrollTriggerRuntimeState, WheelTicksFireEachAtMostEveryFiveHundredths)
{
    ScrollTriggerRuntimeState state;
    // Wheel ticks do not accumulate. The tick of 3 at 5.04 comes 0.04 s after a firing, so it is
    // consumed and its movement is lost, and the tick at 5.06 fires on its own.
    play(state, context(false),
        {
            {false, 1, 5.00, Outcome::fire, 0},
            {false, 3, 5.04, Outcome::consume, 0},
            {false, 1, 5.06, Outcome::fire, 0},
            {false, 1, 5.03, Outcome::fire, 0}, // out of order: a fresh gesture
            {false, 1, 5.35, Outcome::fire, 0},
        });
}

TEST(ScrollTriggerRuntimeState, AnUnclaimedOrForeignTailPassesAndUnusableInputChangesNothing)
{
    // With no gesture claimed before it, a momentum event belongs to nobody: it passes and leaves
    // the state as it was made.
    ScrollTriggerRuntimeState state;
    EXPECT_EQ(state.process(true, context(true), 20, 1.0), Outcome::pass);
    EXPECT_EQ(state, ScrollTriggerRuntimeState{});

    EXPECT_EQ(state.process(false, context(true), 20, 1.0), Outcome::fire);
    // A copy of the state after a firing. Zero, negative and non-finite input must leave every
    // compared member as it is here, so such an event can neither end the gesture nor move its
    // clock.
    const ScrollTriggerRuntimeState fired = state;
    for (const auto& [magnitude, timestamp] :
        {std::pair{0.0, 1.01}, {-3.0, 1.01}, {nan, 1.01}, {inf, 1.01}, {5.0, nan}, {5.0, inf}}) {
        EXPECT_EQ(state.process(false, context(true), magnitude, timestamp), Outcome::pass);
        EXPECT_EQ(state, fired);
    }
    // A tail of another direction is not this gesture's: it passes and ends it.
    EXPECT_EQ(state.process(true, context(true, Direction::down), 20, 1.02), Outcome::pass);
    EXPECT_EQ(state, ScrollTriggerRuntimeState{});
}

TEST(ScrollTriggerRuntimeState, AnotherContextStartsItsOwnAccumulationAndThrottle)
{
    // The 8 points gathered at 1.01 are not carried over to the other direction, which starts at 8
    // and not 16. Its second event brings it to 16 and fires at 1.03, only 0.03 s after the first
    // firing, because the throttle starts over with the context too.
    ScrollTriggerRuntimeState state;
    EXPECT_EQ(state.process(false, context(true), 12, 1.00), Outcome::fire);
    EXPECT_EQ(state.process(false, context(true), 8, 1.01), Outcome::consume);
    EXPECT_EQ(state.process(false, context(true, Direction::down), 8, 1.02), Outcome::consume);
    EXPECT_EQ(state.accumulatedMagnitude, 8);
    EXPECT_EQ(state.process(false, context(true, Direction::down), 8, 1.03), Outcome::fire);
    EXPECT_EQ(state.context, context(true, Direction::down));
}

} // namespace
