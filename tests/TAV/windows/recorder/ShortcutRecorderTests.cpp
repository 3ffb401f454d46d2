/*
 * Drives ShortcutRecorder through a simulated desktop and checks what it captures, refuses,
 * swallows and lets through, and how its event tap starts, fails and recovers. Most capture tests
 * are tables of scripts run by runCaptureTable, which starts a recording with a click, plays the
 * input with its waits, and compares the values handed back, the beeps, the recording state and
 * the input that reached the frontmost application. The tap tests inject faults or single events
 * instead. Two pure parts, the window hit test and the scroll accumulator, are called directly. A
 * recording has to be started by a click or by focus before input counts.
 */
#include "TAV/windows/recorder/ShortcutRecorder.h"

#include "TAV/controller/NotificationCenter.h"
#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/windows/recorder/ScrollRecordingAccumulator.h"

#include "support/QtPrinters.h"
#include "support/RecorderOnDesktop.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::test;
using Mode = ShortcutRecorder::Mode;
using Direction = ShortcutTrigger::ScrollDirection;
using platform::InputEvent;
using platform::InputEventType;
using sim::Fault;

namespace {

const auto literal = ShortcutTriggerInterpretation::literal();
const auto hyper = ShortcutTriggerInterpretation::sectionAsHyper();

// One scripted recording and its expected outcome. The outcome is read once, after the whole
// script has played, so a wait at the end of the script decides which side of a timeout is tested.
struct CaptureCase {
    const char* label;
    Mode mode;
    ShortcutTriggerInterpretation interpretation;
    /// Played before the click that starts recording.
    const char* before;
    const char* script;
    // The display text of each value handed back, in order and including intermediate ones: "j k"
    // gives "J" and then "J + K". A cleared trigger appears as "none".
    QStringList handedBack;
    int beeps;
    // Whether the recorder is still recording when the script ends, not whether it ever started.
    bool recording;
    /// What got past the recorder to the frontmost application, in the script notation.
    const char* delivered = "";
    // Matters for Escape in action mode, which keeps this action if there is one and is captured
    // as a cancelling key only in that case.
    std::optional<ShortcutAction> previousAction = std::nullopt;
};

// Must return void because ASSERT_TRUE returns from the enclosing function. A recording that fails
// to start therefore also skips the remaining cases of the table.
void runCaptureTable(const std::vector<CaptureCase>& cases)
{
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.label);
        RecorderOnDesktop r(c.mode);
        r.recorder.setTriggerInterpretation(c.interpretation);
        r.recorder.setAction(c.previousAction);
        // Played before the click so that a key can already be down when recording starts, as with
        // the ⌘ that is held first and only released during the script.
        r.desktop.play(QString::fromUtf8(c.before));
        r.click();
        ASSERT_TRUE(r.isRecording());
        // Remembers what the application had received up to the click. The check below cuts off
        // this prefix, so input from before the recording is not mistaken for input that leaked
        // past the recorder.
        const QString before = r.desktop.delivered(r.desktop.finder());
        r.desktop.play(QString::fromUtf8(c.script));
        EXPECT_EQ(r.handedBack, c.handedBack);
        // Beeps are counted exactly, so a refusal that beeps twice fails as surely as a silent
        // one.
        EXPECT_EQ(r.desktop.beepCount(), c.beeps);
        EXPECT_EQ(r.isRecording(), c.recording);
        EXPECT_EQ(r.desktop.delivered(r.desktop.finder()).mid(before.size()).trimmed(),
            QString::fromUtf8(c.delivered));
        if (!c.recording) {
            // A finished recording must remove its tap, or it would go on intercepting input meant
            // for applications.
            EXPECT_TRUE(r.desktop.input().taps().isEmpty());
        }
    }
}

} // namespace

// Each accepted key is handed back at its key down, and the recording ends one second after the
// last release. A new key cancels the waiting end: in "j 900ms k 999ms" J's second would be over
// 100 ms after K, yet the recording is still on 999 ms after it. Eight keys are the limit.
// Modifiers pressed and released without a key are handed back at once, with no wait.
TEST(ShortcutRecorderCapture, TriggerKeysAndModifiers)
{
    runCaptureTable({
        {"⌘K is handed back at K's key down, still recording just before the second", Mode::trigger, literal,
            "", "+cmd +k -k -cmd 999ms", {"⌘K"}, 0, true},
        {"⌘K finishes 1.0 s after ⌘ goes up", Mode::trigger, literal, "", "+cmd +k -k -cmd 1s", {"⌘K"}, 0,
            false},
        {"J, K, L grow the trigger", Mode::trigger, literal, "", "j 500ms k 500ms l 999ms",
            {"J", "J + K", "J + K + L"}, 0, true},
        {"a key after the recording ended starts nothing and reaches the application", Mode::trigger, literal,
            "", "j 1s l", {"J"}, 0, false, "+l -l"},
        {"the latest key down's modifiers replace the earlier ones", Mode::trigger, literal, "",
            "+cmd k -cmd l", {"⌘K", "K + L"}, 0, true},
        {"a newer key supersedes the waiting completion", Mode::trigger, literal, "", "j 900ms k 999ms",
            {"J", "J + K"}, 0, true},
        {"…which then ends the recording on its own time", Mode::trigger, literal, "", "j 900ms k 1s",
            {"J", "J + K"}, 0, false},
        {"holding a key records it once", Mode::trigger, literal, "", "+k 2s -k 999ms", {"K"}, 0, true},
        {"a ninth key beeps and clears the completion", Mode::trigger, literal, "", "a s d f g h j k l 3s",
            {"A", "A + S", "A + S + D", "A + S + D + F", "A + S + D + F + G", "A + S + D + F + G + H",
                "A + S + D + F + G + H + J", "A + S + D + F + G + H + J + K"},
            1, true},
        {"…and the next release of a listed key ends it a second later", Mode::trigger, literal, "",
            "a s d f g h j k l a 1s",
            {"A", "A + S", "A + S + D", "A + S + D + F", "A + S + D + F + G", "A + S + D + F + G + H",
                "A + S + D + F + G + H + J", "A + S + D + F + G + H + J + K"},
            2, false},
        {"⌃⌥ pressed and released alone", Mode::trigger, literal, "", "+ctrl +opt -opt -ctrl", {"⌃⌥"}, 0,
            false},
        {"fn alone", Mode::trigger, literal, "", "+fn -fn", {"fn"}, 0, false},
        {"a ⌘ held before the click", Mode::trigger, literal, "+cmd", "-cmd", {"⌘"}, 0, false},
        {"a modifier used with a key is no modifier-only trigger", Mode::trigger, literal, "",
            "+cmd k -cmd 999ms", {"⌘K"}, 0, true},
    });
}

// An action is one key with modifiers, or modifiers alone, and it ends when everything is released
// rather than after a pause. F5 and § are accepted without a modifier, while A is refused with a
// beep. A single ⌘ is too little for a modifier-only action, but ⌘⇧ is enough.
TEST(ShortcutRecorderCapture, ActionMode)
{
    const auto copy = ShortcutAction::keyboard(8, ShortcutModifiers::command);
    runCaptureTable({
        {"F5 alone", Mode::action, literal, "", "f5", {"F5"}, 0, false},
        {"A alone is refused", Mode::action, literal, "", "a", {}, 1, true},
        {"⌘A", Mode::action, literal, "", "+cmd a -cmd", {"⌘A"}, 0, false},
        {"§ alone", Mode::action, literal, "", "§", {"§"}, 0, false},
        {"Help is refused", Mode::action, literal, "", "k114", {}, 1, true},
        {"⌘ alone records nothing and goes on", Mode::action, literal, "", "+cmd -cmd", {}, 0, true},
        {"⌘⇧ is a modifier-only action", Mode::action, literal, "", "+cmd +shift -shift -cmd", {"⇧⌘"}, 0,
            false},
        {"Escape keeps the previous action", Mode::action, literal, "", "esc", {}, 0, false, "", copy},
        {"Escape without a previous action waits for its release", Mode::action, literal, "", "+esc", {}, 0,
            true},
        {"⌘Escape cancels once ⌘ is up too", Mode::action, literal, "", "+cmd esc", {}, 0, true, "", copy},
        {"…and ends then", Mode::action, literal, "", "+cmd esc -cmd", {}, 0, false, "", copy},
        {"a mouse press is swallowed and ignored", Mode::action, literal, "", "mouse1 +cmd mouse0 -cmd", {},
            0, true},
        {"a scroll never reaches the action tap", Mode::action, literal, "", "wheel:1", {}, 0, true,
            "wheel:1,0"},
    });
}

// A plain left click has to keep working inside the window, so it passes through unrecorded;
// outside it is refused with a beep. With ⌘ it becomes a trigger. Buttons are numbered from zero
// in scripts and from one in the display text, so mouse3 reads "Mouse Button 4".
TEST(ShortcutRecorderCapture, MouseButtons)
{
    runCaptureTable({
        {"a plain left click inside the window passes", Mode::trigger, literal, "", "mouse0", {}, 0, true,
            "+mouse0 -mouse0"},
        {"a plain left click outside is refused", Mode::trigger, literal, "", "@900,100 mouse0", {}, 1, true},
        {"right alone is refused", Mode::trigger, literal, "", "mouse1", {}, 1, true},
        {"⌘-left", Mode::trigger, literal, "", "+cmd mouse0 -cmd", {"⌘Left Click"}, 0, false},
        {"middle needs no modifier", Mode::trigger, literal, "", "mouse2", {"Middle Click"}, 0, false},
        {"button 3", Mode::trigger, literal, "", "mouse3", {"Mouse Button 4"}, 0, false},
        {"the modifier released before the button still ends it", Mode::trigger, literal, "",
            "+cmd +mouse0 -cmd -mouse0", {"⌘Left Click"}, 0, false},
        {"a button while another capture waits is ignored", Mode::trigger, literal, "",
            "+mouse2 mouse3 -mouse2", {"Middle Click"}, 0, false},
    });
}

// A gesture ends 220 ms after its last scroll event. In "wheel:1 200ms wheel:-3 200ms" the second
// event restarts that wait, so the recording is still on after 400 ms, and the direction stays the
// one decided first. A single held key joins the scroll and delays the end until its release; with
// two held keys the scroll is recorded without them.
TEST(ShortcutRecorderCapture, Scrolling)
{
    runCaptureTable({
        {"a wheel line decides, the gesture ends 220 ms later", Mode::trigger, literal, "", "wheel:1 219ms",
            {"Scroll Up"}, 0, true},
        {"…and finishes then", Mode::trigger, literal, "", "wheel:1 220ms", {"Scroll Up"}, 0, false},
        {"more scrolling keeps the gesture and its direction", Mode::trigger, literal, "",
            "wheel:1 200ms wheel:-3 200ms", {"Scroll Up"}, 0, true},
        {"a held key joins the scroll and the recording waits for it", Mode::trigger, literal, "",
            "+k wheel:-1 300ms", {"K", "K + Scroll Down"}, 0, true},
        {"…and ends at its release once the gesture paused", Mode::trigger, literal, "",
            "+k wheel:-1 300ms -k", {"K", "K + Scroll Down"}, 0, false},
        {"two held keys: the scroll without a key", Mode::trigger, literal, "", "+j +k wheel:1 220ms",
            {"J", "J + K", "Scroll Up"}, 0, false},
        {"a key released before the scroll is not part of it", Mode::trigger, literal, "", "k wheel:1 220ms",
            {"K", "Scroll Up"}, 0, false},
        {"⌘ held through a trackpad swipe", Mode::trigger, literal, "", "+cmd swipe:left -cmd 220ms",
            {"⌘ + Scroll Left"}, 0, false},
        {"an undecided scroll blocks the modifier-only capture", Mode::trigger, literal, "",
            "+cmd wheel:1,1 -cmd", {}, 0, true},
        {"…until it is forgotten 220 ms later", Mode::trigger, literal, "", "+cmd wheel:1,1 220ms -cmd",
            {"⌘"}, 0, false},
    });
}

// Under this interpretation § must come first and exactly one further key may follow. § is handed
// back as soon as it goes down, so releasing it alone needs a second hand-back, "none", to clear
// the trigger again. Literal mode's one-second pause does not apply: the recording ends at the
// last release.
TEST(ShortcutRecorderCapture, SectionAsHyper)
{
    runCaptureTable({
        {"§ then J, handed back twice, ends at the last release", Mode::trigger, hyper, "", "+§ +j -j -§",
            {"§", "§ + J"}, 0, false},
        {"§ alone clears the trigger, beeps and goes on", Mode::trigger, hyper, "", "§", {"§", "none"}, 1,
            true},
        {"⌘ with § beeps", Mode::trigger, hyper, "", "+cmd §", {}, 1, true},
        {"a first key other than § beeps", Mode::trigger, hyper, "", "j", {}, 1, true},
        {"a held J's repeats add nothing", Mode::trigger, hyper, "", "+§ +j 2s -j -§", {"§", "§ + J"}, 0,
            false},
        {"a third key beeps", Mode::trigger, hyper, "", "+§ +j k -j -§", {"§", "§ + J"}, 1, false},
        {"a second key after § went up beeps", Mode::trigger, hyper, "", "+§ +j -§ -j", {"§", "§ + J"}, 0,
            false},
        {"every scroll event beeps", Mode::trigger, hyper, "", "wheel:1 wheel:1", {}, 2, true},
        {"a button beeps", Mode::trigger, hyper, "", "mouse2", {}, 1, true},
        {"modifiers alone record nothing", Mode::trigger, hyper, "", "+cmd -cmd", {}, 0, true},
    });
}

TEST(ShortcutRecorderCapture, PopupClickCountsAsInside)
{
    RecorderOnDesktop r(Mode::trigger);
    // The popup covers x from 900 up to 1100 and y from 50 up to 150. It lies apart from the
    // window, where a plain left click would otherwise be refused.
    r.host.popups = {QRectF(900, 50, 200, 100)};
    r.click();
    r.desktop.play(QStringLiteral("@950,100 mouse0 @1100,100 mouse0"));
    // The popup's far edge is outside: that click is refused.
    EXPECT_EQ(r.desktop.delivered(r.desktop.finder()), QStringLiteral("+mouse0 -mouse0"));
    EXPECT_EQ(r.desktop.beepCount(), 1);
}

// The left and top edges belong to the window, the right and bottom ones do not. With origin (10,
// 20) and size 100 by 50, x = 110 and y = 70 are the first values outside.
TEST(ShortcutRecorderCapture, HalfOpenWindowRectangle)
{
    const QRectF window(10, 20, 100, 50);
    struct Case {
        QPointF point;
        bool inside;
    };
    const Case cases[] = {{{10, 20}, true}, {{109.5, 69.5}, true}, {{110, 40}, false}, {{50, 70}, false},
        {{9.9, 40}, false}, {{50, 19.9}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(ShortcutRecorder::isInsideWindow(c.point, window, {}), c.inside);
    }
    // Without a window rectangle nothing is inside, not even a point that the rectangle above
    // contains.
    EXPECT_FALSE(ShortcutRecorder::isInsideWindow({10, 20}, std::nullopt, {}));
}

// Continuous input is summed in points, wheel input in lines. A direction needs at least 8 points
// or one line and a clear lead over the other axis: 12 against 10 is enough, 10 against 9 is not.
// From 14 points or two lines the larger axis wins without a clear lead, and a tie goes to
// vertical. Positive sums mean up and left.
TEST(ShortcutRecorderCapture, ScrollThresholds)
{
    struct Step {
        bool continuous;
        double h;
        double v;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
        std::optional<Direction> decided;
    };
    const Case cases[] = {
        {"7.9 points is too little", {{true, 0, 7.9}}, std::nullopt},
        {"8 points up", {{true, 0, 8}}, Direction::up},
        {"8 points right (negative is right)", {{true, -8, 0}}, Direction::right},
        {"10 against 9: no dominance below the fallback", {{true, 9, 10}}, std::nullopt},
        {"14 against 13: the fallback decides the larger", {{true, 13, 14}}, Direction::up},
        {"a tie at 14 goes to vertical", {{true, -14, -14}}, Direction::down},
        {"12 against 10 is dominance", {{true, 12, 10}}, Direction::left},
        {"one wheel line", {{false, 0, -1}}, Direction::down},
        {"a line on both axes is undecided", {{false, 1, 1}}, std::nullopt},
        {"two on both: the fallback", {{false, 2, 2}}, Direction::up},
        {"sums add up", {{true, 0, 4}, {true, 0, 4}}, Direction::up},
        {"a change of device starts over", {{true, 0, 7}, {false, 0, 0.5}}, std::nullopt},
        {"the sums are clamped to 256", {{true, 0, 1000}, {true, 0, -300}}, Direction::down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh accumulator for each case, since its sums carry over from one call to the next.
        ScrollRecordingAccumulator accumulator;
        std::optional<Direction> decided;
        for (const Step& s : c.steps)
            decided = accumulator.accumulate(s.continuous, s.h, s.v);
        EXPECT_EQ(decided, c.decided);
    }
}

TEST(ShortcutRecorderCapture, ScrollEventsReadPointsFixedDeltasOrLines)
{
    InputEvent e;
    e.type = InputEventType::scrollWheel;
    e.scrollIsContinuous = true;
    // For continuous input a point delta wins over the fixed one, so vertical is 5 and not 2.5.
    // Axis 2 gets no point delta here, so horizontal falls back to the fixed -1.5.
    e.scrollPointDeltaAxis1 = 5;
    e.scrollFixedDeltaAxis1 = 2.5;
    e.scrollFixedDeltaAxis2 = -1.5;
    e.scrollLineDeltaAxis1 = 9;
    auto d = ShortcutRecorder::scrollDeltas(e);
    EXPECT_TRUE(d.isContinuous);
    EXPECT_EQ(d.vertical, 5);
    EXPECT_EQ(d.horizontal, -1.5);
    e.scrollIsContinuous = false;
    d = ShortcutRecorder::scrollDeltas(e);
    // The same event read as a wheel: lines are used instead, and the fixed delta on axis 2 is no
    // longer a fallback, which leaves horizontal at 0.
    EXPECT_EQ(d.vertical, 9);
    EXPECT_EQ(d.horizontal, 0);
}

TEST(ShortcutRecorderCapture, MomentumAndZeroScrollsAreIgnored)
{
    RecorderOnDesktop r(Mode::trigger);
    r.click();
    InputEvent momentum;
    momentum.type = InputEventType::scrollWheel;
    momentum.scrollIsContinuous = true;
    // Far above the 8 points that decide a direction, so only the momentum phase can be the reason
    // that nothing is recorded.
    momentum.scrollPointDeltaAxis1 = 40;
    momentum.momentumPhase = platform::MomentumPhase::continuing;
    r.desktop.input().inject(momentum);
    InputEvent zero;
    zero.type = InputEventType::scrollWheel;
    r.desktop.input().inject(zero);
    r.desktop.settle();
    EXPECT_TRUE(r.handedBack.isEmpty());
    // Ignored scrolls must not count as input either, because a modifier used together with other
    // input is no longer a modifier-only trigger.
    EXPECT_FALSE(r.recorder.didUseNonModifierInput());
    // Swallowed all the same: the recorder's input reaches no application.
    EXPECT_EQ(r.desktop.delivered(r.desktop.finder()), QString());
}

TEST(ShortcutRecorderTap, OwnSyntheticEventsAndOtherRespondersPass)
{
    RecorderOnDesktop r(Mode::trigger);
    r.click();
    InputEvent marked;
    marked.type = InputEventType::keyDown;
    marked.keyCode = 40;
    // Key code 40 is K, which would be handed back if the event came without this marker. The
    // marker keeps the recorder from capturing events that TAV itself produces.
    marked.userData = syntheticEventMarker;
    r.desktop.input().inject(marked);
    r.desktop.settle();
    EXPECT_TRUE(r.handedBack.isEmpty());
    EXPECT_EQ(r.desktop.delivered(r.desktop.finder()), QString());

    // Focus moved on without the recorder hearing of it: events go by untouched.
    r.host.firstResponder = false;
    r.desktop.play(QStringLiteral("k"));
    EXPECT_TRUE(r.handedBack.isEmpty());
    EXPECT_EQ(r.desktop.delivered(r.desktop.finder()), QStringLiteral("+k -k"));
}

TEST(ShortcutRecorderTap, TheTapAsksForItsModesTypesAndSitsAtTheHead)
{
    RecorderOnDesktop trigger(Mode::trigger);
    trigger.click();
    ASSERT_EQ(trigger.desktop.input().taps().size(), 1);
    const sim::TapInfo tap = trigger.desktop.input().taps().first();
    EXPECT_EQ(tap.placement, platform::TapPlacement::head);
    EXPECT_EQ(tap.mask, ShortcutRecorder::eventMask(Mode::trigger));
    // Compares identity, not equality: the tap must deliver on the scheduler's own main queue.
    EXPECT_EQ(tap.queue, trigger.desktop.scheduler().mainQueue().get());
    EXPECT_TRUE(platform::maskContains(tap.mask, InputEventType::scrollWheel));
    EXPECT_FALSE(
        platform::maskContains(ShortcutRecorder::eventMask(Mode::action), InputEventType::scrollWheel));
    // Scroll is the only difference between the two masks. Because the action tap does not ask for
    // it, scrolling reaches the application while an action is being recorded.
    EXPECT_EQ(ShortcutRecorder::eventMask(Mode::action) | platform::eventTypeBit(InputEventType::scrollWheel),
        tap.mask);
}

// Starting tries a tap at the head, then at the tail, then attaches and enables it. Only when both
// placements are refused does the recorder ask for access, and the text then depends on whether
// listen access was already granted. Each case fails one stage, checks the cleanup, and then
// removes the fault to see that a click recovers.
TEST(ShortcutRecorderTap, StartFailures)
{
    struct Case {
        const char* label;
        std::vector<Fault> faults;
        bool listenAccess;
        std::optional<QString> text; // absent: starts
        // Says whether the failure is also posted to the notification centre; the missing run-loop
        // source is shown only in the recorder.
        bool notifies;
        int accessRequests;
        platform::TapPlacement placement = platform::TapPlacement::head;
    };
    const platform::DesktopVocabulary& macOS = platform::DesktopVocabulary::macOS();
    const Case cases[] = {
        {"no tap, no access", {Fault::tapCreationAtHead, Fault::tapCreationAtTail}, false,
            ShortcutRecorder::inputMonitoringMissingText(macOS), true, 1},
        {"no tap although access", {Fault::tapCreationAtHead, Fault::tapCreationAtTail}, true,
            ShortcutRecorder::tapRefusedDespiteAccessText(macOS), true, 1},
        {"head refused: the tail", {Fault::tapCreationAtHead}, true, std::nullopt, false, 0,
            platform::TapPlacement::tail},
        {"no run-loop source", {Fault::runLoopAttachment}, true,
            QString::fromUtf8(ShortcutRecorder::noRunLoopSourceText), false, 0},
        {"not enabled", {Fault::tapEnable}, true, ShortcutRecorder::tapNotEnabledText(macOS), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecorderOnDesktop r(Mode::trigger);
        // The centre is shared by the whole process, so each case needs its own spy to count only
        // its own notices.
        QSignalSpy notices(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        r.desktop.input().setListenAccess(c.listenAccess);
        // Faults have to be in place before the click, since that is when the tap is created.
        for (Fault f : c.faults)
            r.desktop.input().setFault(f, true);
        r.click();
        if (!c.text) {
            EXPECT_TRUE(r.isRecording());
            ASSERT_EQ(r.desktop.input().taps().size(), 1);
            EXPECT_EQ(r.desktop.input().taps().first().placement, c.placement);
            continue;
        }
        // A failed start gives up focus, unlike a tap that stops later, where the recorder keeps
        // it.
        EXPECT_FALSE(r.host.firstResponder);
        EXPECT_TRUE(r.desktop.input().taps().isEmpty());
        EXPECT_EQ(r.recorder.captureFailureMessage(), c.text);
        EXPECT_EQ(r.desktop.input().listenAccessRequestCount(), c.accessRequests);
        EXPECT_EQ(r.desktop.input().postAccessRequestCount(), c.accessRequests);
        // An ASSERT, because notices[0] is read below and must exist.
        ASSERT_EQ(notices.size(), c.notifies ? 1 : 0);
        if (c.notifies) {
            EXPECT_EQ(
                notices[0][0].toString(), QString::fromUtf8(NotificationCenter::recorderCaptureDidFail));
            EXPECT_EQ(
                notices[0][1].toMap().value(QString::fromUtf8(NotificationCenter::messageKey)).toString(),
                *c.text);
        }
        // The text stays through a reset; the next click starts again from clean.
        r.recorder.resetCaptureState();
        EXPECT_TRUE(r.recorder.captureFailureMessage());
        for (Fault f : c.faults)
            r.desktop.input().setFault(f, false);
        r.desktop.input().setListenAccess(true);
        r.click();
        EXPECT_TRUE(r.isRecording());
        EXPECT_FALSE(r.recorder.captureFailureMessage());
    }
}

TEST(ShortcutRecorderTap, DisabledTapIsRepairedOnceThenStops)
{
    RecorderOnDesktop r(Mode::trigger);
    QSignalSpy notices(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    r.click();
    // Reads the tap's id on every call, since a restart may have created another tap. Settling
    // gives the recorder its chance to react before anything is checked.
    const auto disable = [&] {
        r.desktop.input().disableTap(
            r.desktop.input().taps().first().id, InputEventType::tapDisabledByTimeout);
        r.desktop.settle();
    };

    r.desktop.play(QStringLiteral("+k"));
    // K is still down, so a capture is waiting for its release, and ⌘ stays held so that the
    // repair has a live modifier to pick up.
    r.desktop.play(QStringLiteral("+cmd"));
    disable();
    EXPECT_TRUE(r.isRecording());
    EXPECT_FALSE(r.recorder.pendingRelease()); // the partial capture is dropped…
    EXPECT_EQ(r.handedBack, QStringList{"K"}); // …what was handed back stays
    EXPECT_EQ(r.recorder.modifierCaptureState().liveModifiers, ShortcutModifiers::command); // seeded again
    EXPECT_FALSE(r.recorder.captureFailureMessage());

    disable();
    // The second disabling stops the tap but leaves the focus, so the recorder can show its text
    // and be clicked again. No notice is posted for this kind of stop.
    EXPECT_TRUE(r.host.firstResponder);
    EXPECT_FALSE(r.recorder.isTapRunning());
    EXPECT_EQ(r.recorder.captureFailureMessage(), QString::fromUtf8(ShortcutRecorder::tapStoppedText));
    EXPECT_EQ(notices.size(), 0);

    // A click restarts in place, and the new start earns one repair again.
    r.desktop.play(QStringLiteral("-cmd -k"));
    r.click();
    EXPECT_TRUE(r.isRecording());
    EXPECT_FALSE(r.recorder.captureFailureMessage());
    disable();
    EXPECT_TRUE(r.isRecording());

    // A repair that fails stops with the notifying text.
    RecorderOnDesktop failing(Mode::trigger);
    failing.click();
    failing.desktop.input().setFault(Fault::tapReenable, true);
    failing.desktop.input().disableTap(
        failing.desktop.input().taps().first().id, InputEventType::tapDisabledByUserInput);
    failing.desktop.settle();
    EXPECT_FALSE(failing.recorder.isTapRunning());
    EXPECT_EQ(
        failing.recorder.captureFailureMessage(),
        ShortcutRecorder::tapNotEnabledText(platform::DesktopVocabulary::macOS()));
    // The spy sees both recorders, so a total of one also confirms that the first recorder never
    // posted anything.
    EXPECT_EQ(notices.size(), 1);
}

TEST(ShortcutRecorderTap, InterpretationChangeRestartsTheRecordingInPlace)
{
    RecorderOnDesktop r(Mode::trigger);
    r.click();
    r.desktop.play(QStringLiteral("+cmd +k"));
    // Taken after the key presses, which may redraw too, so that the differences below come from
    // the interpretation alone.
    const int redraws = r.host.redraws;
    r.recorder.setTriggerInterpretation(literal);
    EXPECT_EQ(r.host.redraws, redraws); // an equal value changes nothing
    EXPECT_TRUE(r.recorder.pendingRelease());

    r.recorder.setTriggerInterpretation(hyper);
    EXPECT_EQ(r.host.redraws, redraws + 1);
    EXPECT_TRUE(r.isRecording());
    // K's pending release is dropped while the held ⌘ is read in again. What was already handed
    // back is not withdrawn, which is why "⌘K" still heads the list below.
    EXPECT_FALSE(r.recorder.pendingRelease());
    EXPECT_EQ(r.recorder.modifierCaptureState().liveModifiers, ShortcutModifiers::command);
    r.desktop.play(QStringLiteral("-k -cmd § "));
    EXPECT_EQ(r.handedBack, (QStringList{"⌘K", "§", "none"}));

    // Unsupported interpretations compare by their stored text.
    r.recorder.setTriggerInterpretation(ShortcutTriggerInterpretation::unsupported(QStringLiteral("x")));
    const int afterUnsupported = r.host.redraws;
    r.recorder.setTriggerInterpretation(ShortcutTriggerInterpretation::unsupported(QStringLiteral("x")));
    EXPECT_EQ(r.host.redraws, afterUnsupported);
    r.recorder.setTriggerInterpretation(ShortcutTriggerInterpretation::unsupported(QStringLiteral("y")));
    EXPECT_EQ(r.host.redraws, afterUnsupported + 1);
}

// Covers two ways to lose the recorder: leaving its window, and being destroyed. In both the tap
// has to go and no capture may stay behind.
TEST(ShortcutRecorderTap, LeavingTheWindowOrGoingAwayStopsTheTap)
{
    RecorderOnDesktop r(Mode::trigger);
    r.click();
    r.desktop.play(QStringLiteral("+k"));
    r.recorder.didLeaveWindow();
    EXPECT_TRUE(r.desktop.input().taps().isEmpty());
    EXPECT_FALSE(r.recorder.pendingRelease());

    // A recorder that goes mid-recording takes its tap along; its waiting timer then does nothing.
    sim::VirtualDesktop desktop;
    platform::RecorderPlatform services = desktop.recorderPlatform();
    RecordingRecorderHost host;
    // Built by hand so that the recorder can be destroyed while the desktop lives on. Desktop,
    // services and host are declared first and so outlive it.
    auto recorder = std::make_unique<ShortcutRecorder>(Mode::trigger, services, host);
    host.recorder = recorder.get();
    recorder->focusRecorder();
    desktop.play(QStringLiteral("k"));
    // K's release leaves the timer that would end the recording. Without a timer waiting here,
    // advancing the clock below would prove nothing.
    ASSERT_GT(desktop.scheduler().pendingTimerCount(), 0);
    recorder.reset();
    EXPECT_TRUE(desktop.input().taps().isEmpty());
    desktop.advance(2);
    desktop.play(QStringLiteral("j"));
    // J arrives because the tap is gone; K is absent because the recorder swallowed it while it
    // lived.
    EXPECT_EQ(desktop.delivered(desktop.finder()), QStringLiteral("+j -j"));
}

// Button 31 is the last one accepted and reads "Mouse Button 32", counted from one; 32 is refused
// with a beep.
TEST(ShortcutRecorderCapture, ButtonsAbove31AreRefused)
{
    RecorderOnDesktop r(Mode::trigger);
    r.click();
    for (qint64 button : {31, 32}) {
        InputEvent e;
        e.type = InputEventType::otherMouseDown;
        e.mouseButton = button;
        r.desktop.input().inject(e);
        r.desktop.settle();
        e.type = InputEventType::otherMouseUp;
        r.desktop.input().inject(e);
        r.desktop.settle();
        // Accepting button 31 ended the recording, so a click starts the next one before button 32
        // is tried.
        r.click();
    }
    EXPECT_EQ(r.handedBack, QStringList{"Mouse Button 32"});
    EXPECT_EQ(r.desktop.beepCount(), 1);
}
