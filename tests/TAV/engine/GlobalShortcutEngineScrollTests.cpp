/*
 * Feeds trackpad swipes and wheel ticks to a running GlobalShortcutEngine and checks when a scroll
 * fires a shortcut, when it is swallowed and when it is rewritten into horizontal scrolling. The
 * swipe and wheel helpers inject the input and settle the desktop; the tests then read the
 * reported shortcuts and the events that reached the application. Most expectations depend on the
 * time between events, so the pauses given to advance are part of each case: they decide whether a
 * scroll is throttled, continues a gesture or begins a new one.
 */
#include "TAV/engine/GlobalShortcutEngine.h"

#include "TAV/engine/SyntheticEventMarker.h"
#include "platform/sim/VirtualDesktop.h"

#include "support/EngineOnDesktop.h"
#include "support/PostedEvents.h"
#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

using namespace tav;
using namespace tav::platform;
using tav::sim::TrackpadSwipe;
using tav::sim::VirtualDesktop;
using tav::test::makeBinding;
using Direction = ShortcutTrigger::ScrollDirection;
using Kind = ShortcutAction::Kind;

namespace {

// A scroll shortcut whose action sends nothing, so each firing shows as one triggered report.
ShortcutBinding scrollBinding(Direction direction, std::optional<qint64> heldKeyCode = std::nullopt,
    Kind action = Kind::switchInputLanguage)
{
    // Without a heldKeyCode the shortcut demands that no key is down; it does not mean that any
    // key will do.
    return makeBinding(ShortcutTrigger::scroll(direction, {}, heldKeyCode), ShortcutAction::simple(action));
}

class GlobalShortcutEngineScrollTest : public ::testing::Test, public test::EngineOnDesktop {
protected:
    GlobalShortcutEngineScrollTest() { desktop.input().setKeyRepeat(0.5, 0); }

    // Plays the swipe to its last event.
    void swipe(const TrackpadSwipe& swipe)
    {
        // The input's swipe returns how long its events take, and advancing by that much plays
        // them all.
        desktop.advance(desktop.input().swipe(swipe));
        desktop.settle();
    }

    // Moves no virtual time itself, so the spacing between ticks is whatever the test advances.
    void wheel(qint64 lines, qint64 horizontalLines = 0)
    {
        desktop.input().wheel(lines, horizontalLines);
        desktop.settle();
    }
};

TEST_F(GlobalShortcutEngineScrollTest,
    ATrackpadSwipeFiresPerTenPointsAtMostEveryTwelveHundredthsAndItsTailIsSwallowed)
{
    const ShortcutBinding up = scrollBinding(Direction::up);
    ASSERT_TRUE(startWith({up}));
    // A swipe gives the vertical and horizontal points, the number of events they are spread over,
    // the seconds between events and the length of the momentum tail. Sixty points make five
    // events of 12 within 0.064 s, so the 0.12 s throttle leaves one firing. Eight points never
    // reach ten, yet their movement is swallowed too, because the direction matches.
    const struct {
        const char* label;
        TrackpadSwipe swipe;
        qsizetype firings;
        const char* delivered;
    } cases[] = {
        // Only the movement-free events that close the swipe and its tail reach the application.
        {"eight points", {8, 0, 4, 0.016, 5}, 0, "scroll:0,0 momentum:0,0"},
        {"sixty points", {60, 0, 5, 0.016, 5}, 1, "scroll:0,0 momentum:0,0"},
        // Twelve points every 16 ms for 0.3 s: at 0, 0.128 and 0.256 s; the long tail never fires.
        {"240 points", {240, 0, 20, 0.016, 12}, 3, "scroll:0,0 momentum:0,0"},
        {"the other way", {-24, 0, 2, 0.016, 1}, 0,
            "scroll:-12,0 scroll:-12,0 scroll:0,0 momentum:-6,0 momentum:0,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        swipe(c.swipe);
        EXPECT_EQ(takeTriggered().count(up.id), c.firings);
        EXPECT_EQ(takeDelivered(), QString::fromUtf8(c.delivered));
        desktop.advance(1);
    }
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(GlobalShortcutEngineScrollTest, APauseOfMoreThanThreeTenthsStartsAFreshGesture)
{
    const ShortcutBinding up = scrollBinding(Direction::up);
    ASSERT_TRUE(startWith({up}));
    // Each swipe is two events of 4 points. After 0.2 s the sum goes on and the third event brings
    // it to 12, which fires; the fourth, 16 ms later, is throttled. After 0.4 s the sum starts
    // again and stops at 8.
    for (const auto& [pause, firings] : {std::pair{0.2, 1}, {0.4, 0}}) {
        SCOPED_TRACE(pause);
        // Eight points, then eight more: together they reach ten only within one gesture.
        swipe({8, 0, 2, 0.016, 0});
        desktop.advance(pause);
        swipe({8, 0, 2, 0.016, 0});
        EXPECT_EQ(takeTriggered().count(up.id), firings);
        desktop.advance(1);
    }
}

TEST_F(GlobalShortcutEngineScrollTest, WheelTicksFireEachButThoseWithinFiveHundredthsOfAFiring)
{
    const ShortcutBinding up = scrollBinding(Direction::up);
    ASSERT_TRUE(startWith({up}));
    // Fires at 0, is swallowed at 0.03, fires at 0.06 and 0.5, is swallowed at 0.52.
    for (const double wait : {0.0, 0.03, 0.03, 0.44, 0.02}) {
        desktop.advance(wait);
        wheel(1);
    }
    EXPECT_EQ(takeTriggered().count(up.id), 3);
    wheel(-1);
    // Just the downward tick arrives, so the two throttled upward ticks were swallowed and not
    // passed on.
    EXPECT_EQ(takeDelivered(), QStringLiteral("wheel:-1,0"));
}

TEST_F(GlobalShortcutEngineScrollTest, ThrottlesCountTheScrollEventsOwnTimeStamps)
{
    const ShortcutBinding up = scrollBinding(Direction::up);
    ASSERT_TRUE(startWith({up}));
    InputEvent tick;
    tick.type = InputEventType::scrollWheel;
    tick.scrollLineDeltaAxis1 = 1;
    // Injects a tick at the current virtual time with a stamp of the test's choosing, in
    // nanoseconds, which lets arrival and stamp disagree.
    const auto at = [&](double seconds) {
        InputEvent event = tick;
        event.timestamp = quint64(seconds * 1e9);
        desktop.input().inject(event);
        desktop.settle();
    };
    // Read once, so the one-second advance below shifts the arrival of a tick but not the stamps
    // worked out from this value.
    const double now = desktop.now();
    // Stamped 0.1 s apart although they arrive together: both fire.
    at(now + 10);
    at(now + 10.1);
    EXPECT_EQ(takeTriggered().count(up.id), 2);
    // Stamped 0.01 s apart although they arrive a second apart: the second is throttled.
    at(now + 20);
    desktop.advance(1);
    at(now + 20.01);
    EXPECT_EQ(takeTriggered().count(up.id), 1);
}

TEST_F(GlobalShortcutEngineScrollTest, TheDirectionIsTheLargerAxisUnlessARunningGestureKeepsIt)
{
    const ShortcutBinding up = scrollBinding(Direction::up);
    ASSERT_TRUE(startWith({up}));
    // A tie goes to the vertical axis, as both 10 still fires. Within a running up gesture the
    // horizontal axis needs a clearer lead to take over: against a vertical 10, 12 is not enough
    // and 13 is.
    const struct {
        const char* label;
        std::optional<double> sinceUpTick; // an up tick this long before, if any
        qint64 vertical;
        qint64 horizontal;
        bool fires;
    } cases[] = {
        {"vertical 11, horizontal 10", std::nullopt, 11, 10, true},
        {"both 10", std::nullopt, 10, 10, true},
        {"vertical 10, horizontal 11", std::nullopt, 10, 11, false},
        {"horizontal 12 alone", std::nullopt, 10, 12, false},
        {"horizontal 12 in an up gesture", 0.1, 10, 12, true},
        {"horizontal 13 in an up gesture", 0.1, 10, 13, false},
        // A gesture that has paused past its gap no longer holds on to its direction.
        {"horizontal 12 after an up gesture", 0.4, 10, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.sinceUpTick) {
            wheel(1);
            desktop.advance(*c.sinceUpTick);
            // Drops the report of the preparing tick, so the count below covers the tested event
            // alone. The 0.1 s since that tick also lies beyond the 0.05 s throttle, which could
            // otherwise hide a firing.
            takeTriggered().count(up.id);
        }
        wheel(c.vertical, c.horizontal);
        EXPECT_EQ(takeTriggered().count(up.id), c.fires ? 1 : 0);
        // A matched scroll is swallowed and an unmatched one passes, so the record must be empty
        // exactly when the row fires.
        EXPECT_EQ(takeDelivered().isEmpty(), c.fires);
        desktop.advance(1);
    }
}

TEST_F(GlobalShortcutEngineScrollTest, OneHeldKeyIsPartOfTheTriggerAndTwoNeverMatch)
{
    const ShortcutBinding plain = scrollBinding(Direction::up);
    const ShortcutBinding withA = scrollBinding(Direction::up, KeyCodes::a);
    ASSERT_TRUE(startWith({plain, withA}));
    // With A down just the binding that names A may fire, not the plain one as well. A and S
    // together match nothing, although A is among them.
    const struct {
        const char* label;
        QList<qint64> held;
        std::optional<QUuid> fired;
    } cases[] = {
        {"no key", {}, plain.id},
        {"A held", {KeyCodes::a}, withA.id},
        {"S held", {test::key("s")}, std::nullopt},
        {"A and S held", {KeyCodes::a, test::key("s")}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const qint64 key : c.held)
            desktop.input().keyDown(key);
        desktop.settle();
        // Clears the key presses, so the check after the tick sees the wheel event alone; the call
        // at the end of the loop does the same for the releases.
        takeDelivered();
        wheel(1);
        desktop.settle();
        EXPECT_EQ(std::exchange(triggered, {}), c.fired ? QList<QUuid>{*c.fired} : QList<QUuid>{});
        EXPECT_EQ(takeDelivered(), c.fired ? QString() : QStringLiteral("wheel:1,0"));
        for (const qint64 key : c.held)
            desktop.input().keyUp(key);
        desktop.advance(1);
        takeDelivered();
    }
}

TEST_F(GlobalShortcutEngineScrollTest, HorizontalScrollingRewritesTheGestureAndReportsItOncePerGesture)
{
    const ShortcutBinding left = scrollBinding(Direction::down, std::nullopt, Kind::horizontalScrollLeft);
    const ShortcutBinding right = scrollBinding(Direction::up, std::nullopt, Kind::horizontalScrollRight);
    ASSERT_TRUE(startWith({left, right}));

    // Sixty points down over five events are 12 each, and every one becomes 12 on the horizontal
    // axis with the vertical set to 0. The closing event of the swipe is delivered as well, and
    // the whole swipe with its tail counts as one report.
    swipe({-60, 0, 5, 0.016, 5});
    // The momentum tail is converted too; its movement-free end matches nothing and is swallowed.
    EXPECT_EQ(takeDelivered(),
        QStringLiteral("scroll:0,12 scroll:0,12 scroll:0,12 scroll:0,12 scroll:0,12 scroll:0,0 momentum:0,6 "
                       "momentum:0,3 momentum:0,2 momentum:0,1 momentum:0,0.375"));
    EXPECT_EQ(takeTriggered().count(left.id), 1);

    // The fields of a rewritten trackpad event and of a rewritten wheel tick.
    desktop.advance(1);
    // One moving event and its closing event, hence the two converted ones; the first holds the
    // values checked below.
    swipe({40, 0, 1, 0.016, 0});
    const auto converted = desktop.workspace().deliveredEvents(desktop.finder());
    ASSERT_EQ(converted.size(), 2);
    const InputEvent& point = converted[0].event;
    EXPECT_EQ(point.userData, syntheticEventMarker);
    EXPECT_EQ(point.flags, 0u);
    // The vertical deltas are cleared in all three forms. The 40 points up appear as -40 in the
    // point and fixed fields, while the line fields stay 0, unlike the wheel ticks below, which
    // fill all three.
    EXPECT_EQ(std::tuple(point.scrollLineDeltaAxis1, point.scrollLineDeltaAxis2, point.scrollPointDeltaAxis1,
                  point.scrollPointDeltaAxis2, point.scrollFixedDeltaAxis1, point.scrollFixedDeltaAxis2),
        std::tuple(0, 0, 0, -40, 0.0, -40.0));
    EXPECT_TRUE(point.scrollIsContinuous);
    EXPECT_EQ(point.scrollPhase, ScrollPhase::began);
    EXPECT_EQ(takeTriggered().count(right.id), 1);
    // Called just to empty the record, so that ticks below holds nothing from this swipe.
    takeDelivered();

    // Wheel ticks: one within 0.03 s of a converted one is swallowed; all are one gesture.
    desktop.advance(1);
    // The ticks fall at 0, 0.02 and 0.05 s. The second is too close to the first; the third is
    // measured from the first, the last one converted, and passes, which leaves two events but a
    // single report.
    for (const double wait : {0.0, 0.02, 0.03})
        desktop.advance(wait), wheel(-3);
    const auto ticks = desktop.workspace().deliveredEvents(desktop.finder());
    ASSERT_EQ(ticks.size(), 2);
    EXPECT_EQ(std::tuple(ticks[0].event.scrollLineDeltaAxis2, ticks[0].event.scrollPointDeltaAxis2,
                  ticks[0].event.scrollFixedDeltaAxis2, ticks[0].event.scrollIsContinuous),
        std::tuple(3, 3, 3.0, false));
    EXPECT_EQ(takeTriggered().count(left.id), 1);
    takeDelivered();

    // A pause of 0.4 s starts a new gesture, which is reported again.
    desktop.advance(0.4);
    wheel(-1);
    EXPECT_EQ(takeTriggered().count(left.id), 1);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(GlobalShortcutEngineScrollTest, AKeyPressedDuringAConvertedTailSwallowsTheRestOfIt)
{
    const ShortcutBinding left = scrollBinding(Direction::down, std::nullopt, Kind::horizontalScrollLeft);
    ASSERT_TRUE(startWith({left}));
    // Five events, the closing one at 0.08 s, the tail from 0.096 s every 16 ms.
    desktop.input().swipe({-60, 0, 5, 0.016, 5});
    // At 0.1 s just the first tail event, at 0.096 s, has been converted. With A down the binding
    // no longer matches, and the later tail events must not arrive in their original vertical
    // form, so +a is the last thing delivered.
    desktop.advance(0.1);
    desktop.input().keyDown(KeyCodes::a);
    desktop.advance(0.2);
    EXPECT_EQ(takeDelivered(),
        QStringLiteral(
            "scroll:0,12 scroll:0,12 scroll:0,12 scroll:0,12 scroll:0,12 scroll:0,0 momentum:0,6 +a"));
}

TEST_F(GlobalShortcutEngineScrollTest, AVolumeShortcutFiredByScrollingRunsAfterTheCallback)
{
    const ShortcutBinding louder = scrollBinding(Direction::up, std::nullopt, Kind::increaseVolume);
    ASSERT_TRUE(startWith({louder}));
    const float before = *desktop.audio().volume(VirtualDesktop::defaultAudioDevice, 0);
    wheel(1);
    EXPECT_EQ(takeTriggered().count(louder.id), 1);
    // The wheel helper has settled the desktop by now, so a volume change put off until after the
    // callback has taken place.
    EXPECT_GT(*desktop.audio().volume(VirtualDesktop::defaultAudioDevice, 0), before);
    EXPECT_TRUE(takeDelivered().isEmpty());
    EXPECT_TRUE(failures.isEmpty());
}

} // namespace

TEST(GlobalShortcutEngineScrollModifiers, HeldModifiersArePartOfTheScrollTrigger)
{
    test::EngineOnDesktop onDesktop;
    VirtualDesktop& desktop = onDesktop.desktop;
    // A reference to the live list, which is never emptied here: the final count of 1 covers both
    // ticks, the one without Command and the one with it.
    const QList<QUuid>& triggered = onDesktop.triggered;
    const ShortcutBinding commandUp
        = makeBinding(ShortcutTrigger::scroll(Direction::up, ShortcutModifiers::command),
            ShortcutAction::simple(Kind::openFinder));
    ASSERT_TRUE(onDesktop.startWith({commandUp}));

    desktop.input().wheel(1, 0);
    desktop.settle();
    EXPECT_TRUE(triggered.isEmpty());

    desktop.play(QStringLiteral("+cmd"));
    desktop.input().wheel(1, 0);
    desktop.settle();
    desktop.play(QStringLiteral("-cmd"));
    EXPECT_EQ(triggered.count(commandUp.id), 1);
}
