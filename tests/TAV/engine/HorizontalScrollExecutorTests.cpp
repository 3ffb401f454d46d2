/*
 * Covers turning a vertical scroll event into a horizontal one, and the state that decides for
 * each event whether to convert, pass or swallow it. The executor rewrites an event in place from
 * a direction and a magnitude. The gesture state is told the time and context of each event:
 * begin() handles the scroll that triggers the shortcut, continueGesture() the events that follow
 * it, and interrupt() turns the remainder into a swallowed tail. Times are plain seconds passed in
 * by the tests, so nothing here waits on a clock.
 */
#include "TAV/engine/HorizontalScrollExecutor.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tav;
using Continuation = HorizontalScrollContinuation;
using Begin = HorizontalScrollGestureState::BeginResult;

namespace {

constexpr auto left = HorizontalScrollDirection::left;
constexpr auto right = HorizontalScrollDirection::right;

// A vertical scroll event as the hardware sends it.
platform::InputEvent verticalScroll(bool isContinuous)
{
    // The vertical deltas, flags, phases and user data all start out set, so a field that the
    // conversion fails to overwrite shows up in the expectations.
    platform::InputEvent event;
    event.type = platform::InputEventType::scrollWheel;
    event.flags = platform::EventFlag::shift | platform::EventFlag::nonCoalesced;
    event.scrollLineDeltaAxis1 = -3;
    event.scrollFixedDeltaAxis1 = -3.2;
    event.scrollPointDeltaAxis1 = -31;
    event.scrollIsContinuous = isContinuous;
    event.scrollPhase = 2;
    event.momentumPhase = 2;
    event.userData = 5;
    return event;
}

HorizontalScrollConversionContext context(HorizontalScrollDirection direction = left,
    std::optional<QString> bundle = QStringLiteral("com.example.editor"))
{
    // The id is static so that two calls with the same arguments give equal contexts. A new id per
    // call would make each event look like another shortcut and start a new gesture.
    static const QUuid id = QUuid::createUuid();
    return {id, ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::down, ShortcutModifiers::option),
        std::move(bundle), 321, direction};
}

TEST(HorizontalScrollExecutor, ConvertsIntoAHorizontalDeltaCappedAndRoundedHalfAwayFromZero)
{
    // The last three columns are the expected axis 2 deltas. Fixed keeps the fraction while points
    // are rounded: 12.5 to the right gives -12.5 and -13. Lines stay 0 for continuous events. The
    // minimum of one applies to discrete events only: 0.3 gives 1 line and 1 point, whereas a
    // continuous 0.4 gives 0 points.
    const struct {
        const char* name;
        bool isContinuous;
        HorizontalScrollDirection direction;
        double magnitude;
        qint64 lines;
        double fixed;
        qint64 points;
    } cases[] = {
        {"continuous, capped at 240 points", true, left, 500, 0, 240, 240},
        {"continuous to the right is negative", true, right, 12.5, 0, -12.5, -13},
        {"continuous, a fraction of a point", true, left, 0.4, 0, 0.4, 0},
        {"discrete, at least one line", false, left, 0.3, 1, 0.3, 1},
        {"discrete to the right, half rounds away", false, right, 2.5, -3, -2.5, -3},
        {"discrete, capped at 12 lines", false, left, 40, 12, 12, 12},
    };
    const HorizontalScrollExecutor executor(4242);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = verticalScroll(c.isContinuous);
        // The result is true on failure, so false means the event was converted.
        EXPECT_FALSE(executor.convert(event, c.direction, c.isContinuous, false, 1, 2, c.magnitude));
        EXPECT_EQ(event.scrollLineDeltaAxis2, c.lines);
        EXPECT_DOUBLE_EQ(event.scrollFixedDeltaAxis2, c.fixed);
        EXPECT_EQ(event.scrollPointDeltaAxis2, c.points);
        EXPECT_EQ(event.scrollLineDeltaAxis1, 0);
        EXPECT_EQ(event.scrollFixedDeltaAxis1, 0.0);
        EXPECT_EQ(event.scrollPointDeltaAxis1, 0);
        EXPECT_EQ(event.scrollIsContinuous, c.isContinuous);
        // The source event had two flags and user data 5; both are replaced, not merged with the
        // old values.
        EXPECT_EQ(event.flags, 0u);
        EXPECT_EQ(event.userData, 4242);
        // The scroll phase is taken from the argument, 1, and not from the event, which had 2. The
        // momentum phase passed in is 2 but is dropped because the call says this is not a
        // momentum event.
        EXPECT_EQ(event.scrollPhase, 1);
        EXPECT_EQ(event.momentumPhase, platform::MomentumPhase::none);
    }

    // A momentum event keeps the momentum phase it was given.
    auto momentum = verticalScroll(true);
    EXPECT_FALSE(executor.convert(momentum, right, true, true, 0, platform::MomentumPhase::continuing, 8));
    EXPECT_EQ(momentum.momentumPhase, platform::MomentumPhase::continuing);
    EXPECT_EQ(momentum.scrollPhase, 0);
}

TEST(HorizontalScrollExecutor, AMagnitudeThatIsNotAPositiveNumberFailsAndLeavesTheEventAlone)
{
    const HorizontalScrollExecutor executor;
    for (const double magnitude :
        {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto event = verticalScroll(false);
        EXPECT_TRUE(executor.convert(event, left, false, false, 0, 0, magnitude)) << magnitude;
        // The whole event is compared, so a conversion that clears the vertical deltas before
        // checking the magnitude would fail here.
        EXPECT_EQ(event, verticalScroll(false));
    }
}

TEST(HorizontalScrollGestureState, WheelTicksCloserThanThirtyMillisecondsAfterAConversionAreNotConverted)
{
    HorizontalScrollGestureState state;
    EXPECT_EQ(state.begin(context(), false, 10.00), (Begin{true, true}));
    // In the results the first value says whether to convert, the second whether a new gesture
    // starts. This tick comes 20 ms after the conversion at 10.00 and is dropped; the one at 10.05
    // is 50 ms after it and is converted.
    EXPECT_EQ(state.begin(context(), false, 10.02), (Begin{false, false}));
    EXPECT_EQ(state.begin(context(), false, 10.05), (Begin{true, false}));
    // Continuous events are converted however close together.
    EXPECT_EQ(state.begin(context(), true, 10.051), (Begin{true, false}));
}

TEST(HorizontalScrollGestureState, AGapOrAnOtherContextStartsANewGesture)
{
    const struct {
        const char* name;
        double second;
        HorizontalScrollConversionContext secondContext;
        bool startsNewGesture;
    } cases[] = {
        {"within 0.35 s", 5.30, context(), false},
        {"0.4 s later", 5.40, context(), true},
        {"earlier than the last event", 4.90, context(), true},
        {"a non-finite time is no gap", std::numeric_limits<double>::quiet_NaN(), context(), false},
        {"the other direction", 5.01, context(right), true},
        {"a bundle identifier differing only in case", 5.01,
            context(left, QStringLiteral("COM.EXAMPLE.EDITOR")), true},
        {"no bundle identifier", 5.01, context(left, std::nullopt), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HorizontalScrollGestureState state;
        state.begin(context(), true, 5.0);
        // Both events are continuous, so the wheel tick limit cannot reject the second one and the
        // first value is true in every row.
        EXPECT_EQ(state.begin(c.secondContext, true, c.second), (Begin{true, c.startsNewGesture}));
        // The second context is stored whether or not it started a new gesture.
        EXPECT_EQ(state.activeContext, c.secondContext);
    }

    // After a gap the tick limit starts over too.
    HorizontalScrollGestureState state;
    state.begin(context(), false, 1.0);
    // The 0.36 s between the ticks is just over the 0.35 s that ends a gesture.
    EXPECT_EQ(state.begin(context(), false, 1.36), (Begin{true, true}));
}

TEST(HorizontalScrollGestureState, MomentumIsConvertedUntilTheGestureIsInterruptedThenSwallowed)
{
    HorizontalScrollGestureState state;
    EXPECT_EQ(state.continueGesture(context(), 1.0), Continuation::pass); // no gesture yet
    state.begin(context(), true, 1.0);
    EXPECT_EQ(state.continueGesture(context(), 1.01), Continuation::convert);
    state.interrupt();
    EXPECT_EQ(state.continueGesture(context(), 1.02), Continuation::swallow);
    // Swallowing does not use up the interruption; further events of the tail are swallowed as
    // well.
    EXPECT_EQ(state.continueGesture(context(), 1.03), Continuation::swallow);
    // A new scroll of the same shortcut starts over instead of joining the suppressed tail.
    EXPECT_EQ(state.begin(context(), true, 1.04), (Begin{true, true}));
    EXPECT_EQ(state.continueGesture(context(), 1.05), Continuation::convert);

    // A momentum event that belongs to no (or another) conversion ends the conversion for good.
    EXPECT_EQ(state.continueGesture(std::nullopt, 1.06), Continuation::swallow);
    EXPECT_TRUE(state.isSuppressingTail);
    // The right context coming back does not resume the conversion; only a new begin() or a gap
    // gets out of the tail.
    EXPECT_EQ(state.continueGesture(context(), 1.07), Continuation::swallow);

    // After a gap the tail is over and the events pass untouched.
    EXPECT_EQ(state.continueGesture(context(), 1.5), Continuation::pass);
    EXPECT_EQ(state, HorizontalScrollGestureState{});

    HorizontalScrollGestureState idle;
    // Interrupting without a gesture must leave no suppression behind, or a later momentum event
    // unrelated to any conversion could be swallowed.
    idle.interrupt();
    EXPECT_FALSE(idle.isSuppressingTail);
}

TEST(HorizontalScrollDirection, RawValues)
{
    EXPECT_EQ(rawValue(left), QStringLiteral("left"));
    EXPECT_EQ(rawValue(right), QStringLiteral("right"));
}

} // namespace
