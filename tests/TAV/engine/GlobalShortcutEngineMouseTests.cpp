/*
 * Plays scripted clicks, drags and holds on a virtual desktop and checks what a running
 * GlobalShortcutEngine does with them. Each test starts the engine with some bindings through
 * startWith, and then compares the events that still reach Finder, or those the engine posts, with
 * the shortcuts reported in triggered. The two sides belong together: a press taken for a shortcut
 * must vanish along with its release, while one that is not taken must arrive whole. Both records
 * build up over time, so tests that loop over cases empty them or note their length between rows.
 */
#include "TAV/engine/GlobalShortcutEngine.h"

#include "platform/sim/VirtualDesktop.h"

#include "support/EngineOnDesktop.h"
#include "support/PostedEvents.h"
#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

using namespace tav;
using namespace tav::platform;
using tav::test::makeBinding;
using Kind = ShortcutAction::Kind;

namespace {

// A button shortcut whose action sends nothing, so each firing shows as one triggered report.
ShortcutBinding buttonBinding(qint64 button, ShortcutModifiers modifiers = {})
{
    return makeBinding(
        ShortcutTrigger::mouse(button, modifiers), ShortcutAction::simple(Kind::switchInputLanguage));
}

// Adds nothing of its own: the desktop, the engine, startWith and the triggered and failures lists
// come from EngineOnDesktop. GoogleTest builds a new object for each test, so no binding or held
// button carries over.
class GlobalShortcutEngineMouseTest : public ::testing::Test, public test::EngineOnDesktop { };

TEST_F(GlobalShortcutEngineMouseTest, AMatchedPressIsSwallowedWithItsReleaseWhileDragsAndOtherClicksPass)
{
    const ShortcutBinding controlLeft = buttonBinding(0, ShortcutModifiers::control);
    const ShortcutBinding middle = buttonBinding(2);
    ASSERT_TRUE(startWith({controlLeft, middle}));
    // In a script + presses, - releases and @x,y moves the pointer. Modifiers must match exactly:
    // button 2 fires alone but not with Shift, and button 0 fires just with Control. In the drag
    // row the press and release are withheld while the movement between them still arrives as
    // drag2.
    const struct {
        const char* label;
        const char* script;
        const char* delivered;
        std::optional<QUuid> fires;
    } cases[] = {
        {"plain left click", "+mouse0 -mouse0", "+mouse0 -mouse0", std::nullopt},
        {"plain right click", "+mouse1 -mouse1", "+mouse1 -mouse1", std::nullopt},
        {"control-right click", "+ctrl +mouse1 -mouse1 -ctrl", "+ctrl +mouse1 -mouse1 -ctrl", std::nullopt},
        {"control-left click", "+ctrl +mouse0 -mouse0 -ctrl", "+ctrl -ctrl", controlLeft.id},
        {"middle click with a drag", "@10,10 +mouse2 @40,40 -mouse2", "drag2", middle.id},
        {"shift-middle click", "+shift +mouse2 -mouse2 -shift", "+shift +mouse2 -mouse2 -shift",
            std::nullopt},
        {"another button", "+mouse3 -mouse3", "+mouse3 -mouse3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        desktop.play(QString::fromUtf8(c.script));
        EXPECT_EQ(takeDelivered(desktop.finder()), QString::fromUtf8(c.delivered));
        // exchange empties the list for the next row, and comparing the whole list also catches a
        // shortcut that fires twice.
        EXPECT_EQ(std::exchange(triggered, {}), c.fires ? QList<QUuid>{*c.fires} : QList<QUuid>{});
        desktop.advance(1);
    }
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(GlobalShortcutEngineMouseTest, APressOfAButtonAlreadyHeldUnmatchedPassesAndItsReleaseToo)
{
    const ShortcutBinding middle = buttonBinding(2);
    ASSERT_TRUE(startWith({middle}));
    // Held with Shift, which no shortcut has; a second press without Shift while it is still down
    // must not start matching half-way.
    desktop.play(QStringLiteral("+shift +mouse2 -shift"));
    // This press carries no Shift, so taken by itself it would match the shortcut. It must pass
    // because the button is already down from a press that was let through, and swallowing the
    // release would leave the application with a button stuck down.
    InputEvent press;
    press.type = InputEventType::otherMouseDown;
    press.mouseButton = 2;
    desktop.input().inject(press);
    desktop.play(QStringLiteral("-mouse2"));
    EXPECT_EQ(takeDelivered(desktop.finder()), QStringLiteral("+shift +mouse2 -shift +mouse2 -mouse2"));
    EXPECT_TRUE(triggered.isEmpty());
}

TEST_F(GlobalShortcutEngineMouseTest, TheReleaseOfASwallowedPressStaysSwallowedWhenTheShortcutGoes)
{
    const ShortcutBinding middle = buttonBinding(2);
    ASSERT_TRUE(startWith({middle}));
    desktop.play(QStringLiteral("+mouse2"));
    // The binding goes while its button is down. The application never saw the press, so the
    // coming release has to be withheld even though no shortcut matches any more; the full click
    // after it passes.
    engine->updateBindings({});
    desktop.settle();
    desktop.play(QStringLiteral("-mouse2 +mouse2 -mouse2"));
    EXPECT_EQ(takeDelivered(desktop.finder()), QStringLiteral("+mouse2 -mouse2"));
    // One report for two clicks: the second came after the binding was gone.
    EXPECT_EQ(triggered, QList<QUuid>{middle.id});
}

TEST_F(GlobalShortcutEngineMouseTest, InFinderAMiddleClickFirstClicksWhereItWasPressed)
{
    // The action sends Command+Down. With Finder frontmost a left click comes first, so that the
    // keys act on the item under the pointer; in another application the keys go out alone.
    const ShortcutBinding open = makeBinding(ShortcutTrigger::mouse(2, {}),
        ShortcutAction::keyboard(platform::KeyCodes::downArrow, ShortcutModifiers::command));
    ASSERT_TRUE(startWith({open}));
    const qint32 editor = desktop.workspace().launch(QStringLiteral("com.example.Editor"));
    const struct {
        const char* label;
        qint32 frontmost;
        const char* posted;
    } cases[] = {
        {"Finder", desktop.finder(), "+mouse0 -mouse0 +cmd +down -down -cmd"},
        {"another application", editor, "+cmd +down -down -cmd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        desktop.workspace().activate(c.frontmost);
        desktop.settle();
        // postedEvents keeps growing across the rows, so its length before the script marks where
        // this row's events begin.
        const qsizetype postedBefore = desktop.input().postedEvents().size();
        // Press and release are at different places on purpose: the click has to land at 100,200,
        // not at 300,300. The closing 200 ms leave time for the keys, which are posted after a
        // delay.
        desktop.play(QStringLiteral("@100,200 +mouse2 @300,300 -mouse2 200ms"));
        const QList<sim::PostedEvent> posted = desktop.input().postedEvents().mid(postedBefore);
        QList<InputEvent> events;
        for (const sim::PostedEvent& p : posted)
            events.append(p.event);
        EXPECT_EQ(sim::describeEvents(events), QString::fromUtf8(c.posted));
        // The EXPECT above does not end the test when it fails, so the size check keeps index 2 in
        // range. postedAt counts nanoseconds: a difference of 40,000,000 becomes 0.04 seconds.
        if (c.frontmost == desktop.finder() && posted.size() > 2) {
            EXPECT_EQ(posted[0].event.location, QPointF(100, 200));
            EXPECT_EQ(posted[1].event.location, QPointF(100, 200));
            // The keys follow once the click has had its 0.04 seconds to reach Finder.
            EXPECT_NEAR(double(posted[2].postedAt - posted[1].postedAt) / 1e9, 0.04, 1e-6);
        }
        EXPECT_EQ(std::exchange(triggered, {}), QList<QUuid>{open.id});
        desktop.advance(1);
    }
    EXPECT_TRUE(failures.isEmpty());
}

} // namespace

TEST_F(GlobalShortcutEngineMouseTest, AHeldButtonPicksTheLongestHoldReachedOrThePlainPress)
{
    // Both bindings share the button and modifiers and differ in activation mode alone, so the
    // press by itself cannot settle which one is meant. A release at 500 ms picks the plain press;
    // at 1 s the hold of 1.0 is reached and wins. A drag rules out both, yet the press and release
    // stay withheld.
    const ShortcutBinding press = buttonBinding(2);
    ShortcutBinding hold = buttonBinding(2);
    hold.activationMode = ShortcutActivationMode::holdToTrigger;
    hold.holdDuration = 1.0;
    ASSERT_TRUE(startWith({press, hold}));
    const struct {
        const char* label;
        const char* script;
        const char* delivered;
        std::optional<QUuid> fires;
    } cases[] = {
        {"released early", "+mouse2 500ms -mouse2", "", press.id},
        {"held past the hold", "+mouse2 1s -mouse2", "", hold.id},
        {"a drag cancels the hold", "@10,10 +mouse2 @40,40 1s -mouse2", "drag2", std::nullopt},
        // Something else held: no hold plan, so the press passes and nothing is suppressed.
        {"another button first", "+mouse3 +mouse2 1s -mouse2 -mouse3", "+mouse3 +mouse2 -mouse2 -mouse3",
            std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        desktop.play(QString::fromLatin1(c.script));
        desktop.settle();
        EXPECT_EQ(takeDelivered(desktop.finder()), QString::fromLatin1(c.delivered));
        EXPECT_EQ(std::exchange(triggered, {}), c.fires ? QList<QUuid>{*c.fires} : QList<QUuid>{});
    }
}

TEST_F(GlobalShortcutEngineMouseTest, AClickInterruptsAModifierOnlyPressAndAKeySequence)
{
    const ShortcutBinding commandAlone
        = makeBinding(ShortcutTrigger::modifiersOnly(ShortcutModifiers::command),
            ShortcutAction::simple(Kind::switchInputLanguage));
    // The first key of the sequence is held back from the application until the next input decides
    // whether the sequence goes on.
    const ShortcutBinding sequence
        = makeBinding(ShortcutTrigger::keyboard({49, 18}, ShortcutModifiers::command),
            ShortcutAction::simple(Kind::switchInputLanguage));
    ASSERT_TRUE(startWith({commandAlone, sequence}));

    // Command-click never fires the Command-alone shortcut.
    desktop.play(QStringLiteral("+cmd +mouse2 -mouse2 -cmd"));
    EXPECT_EQ(takeDelivered(desktop.finder()), QStringLiteral("+cmd +mouse2 -mouse2 -cmd"));
    EXPECT_TRUE(std::exchange(triggered, {}).isEmpty());

    // A click while Command+Space waits for its 1 gives the withheld Space back, ahead of the click.
    desktop.play(QStringLiteral("+cmd +space"));
    EXPECT_EQ(takeDelivered(desktop.finder()), QStringLiteral("+cmd"));
    desktop.play(QStringLiteral("+mouse2"));
    EXPECT_EQ(takeDelivered(desktop.finder()), QStringLiteral("+space +mouse2"));
    // Once the withheld Space has been given back, its release must arrive as well, or the
    // application would see the key as still held.
    desktop.play(QStringLiteral("-mouse2 -space -cmd"));
    EXPECT_EQ(takeDelivered(desktop.finder()), QStringLiteral("-mouse2 -space -cmd"));
    EXPECT_TRUE(std::exchange(triggered, {}).isEmpty());
    // A second later there must still be no report, so nothing left over from the interrupted
    // sequence may fire late.
    desktop.advance(1.0);
    desktop.settle();
    EXPECT_TRUE(triggered.isEmpty());
}
