/*
 * Checks what the recorder's box shows and what it tells assistive technology: its text line,
 * colours, accessibility strings and line wrapping. The line and failure tests drive a
 * ShortcutRecorder on a simulated desktop, because the text depends on state that clicks, scripts
 * and tap failures build up, and then hand the recorder and a focus flag to displayText. The
 * colour, accessibility and layout tests need no recorder and call the display functions with
 * explicit arguments. Apart from the constants below, the tests share no state.
 */
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"

#include "TAV/windows/look/Theme.h"

#include "support/QtPrinters.h"
#include "support/RecorderOnDesktop.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::test;
using Mode = ShortcutRecorder::Mode;
namespace display = ShortcutRecorderDisplay;

namespace {

const auto literal = ShortcutTriggerInterpretation::literal();
const auto hyper = ShortcutTriggerInterpretation::sectionAsHyper();
// Key code 40 is K, so this shows as ⌘K. In sectionJ below, 10 is § and 38 is J, and the line
// names them in that order.
const auto commandK = ShortcutTrigger::keyboard({40}, ShortcutModifiers::command);
const auto sectionJ = ShortcutTrigger::keyboard({10, 38}, {});

} // namespace

// The mode decides whether the idle line reads the stored trigger or the stored action. Once
// recording, the stored value no longer shows: with commandK stored and nothing held, the line is
// the recording prompt, not ⌘K.
TEST(ShortcutRecorderDisplay, TheLineInEachState)
{
    struct Case {
        const char* label;
        Mode mode;
        // Changes how a trigger is read, not the trigger itself: sectionJ shows as § + J when
        // literal and gains → ⌃⌥⇧⌘J under hyper.
        ShortcutTriggerInterpretation interpretation;
        std::optional<ShortcutTrigger> trigger;
        std::optional<ShortcutAction> action;
        /// Null: not recording; else played after the click that starts recording.
        const char* script;
        QString line;
    };
    const Case cases[] = {
        {"idle, no trigger", Mode::trigger, literal, {}, {}, nullptr, "Click to record trigger"},
        {"idle, a trigger", Mode::trigger, literal, commandK, {}, nullptr, "⌘K"},
        {"idle, no action", Mode::action, literal, {}, {}, nullptr, "Click to record action"},
        {"idle, an action", Mode::action, literal, {}, ShortcutAction::keyboard(96, {}), nullptr, "F5"},
        {"recording, nothing held", Mode::trigger, literal, commandK, {}, "",
            "Type any key or sequence, use modifiers, mouse buttons, or scroll…"},
        {"recording, ⌘ held", Mode::trigger, literal, {}, {}, "+cmd",
            "⌘ press a key, click, scroll, or release modifiers…"},
        {"recording, fn held", Mode::trigger, literal, {}, {}, "+fn",
            "fn press a key, click, scroll, or release modifiers…"},
        {"recording action, nothing held", Mode::action, literal, {}, {}, "",
            "Press the command TAV should send…"},
        {"recording action, ⌥ held", Mode::action, literal, {}, {}, "+opt",
            "⌥ press a key or release modifiers…"},
        {"keys captured", Mode::trigger, literal, {}, {}, "j +k",
            "J + K — keep typing, scroll, or pause to finish…"},
        {"an action key held", Mode::action, literal, {}, {}, "+cmd +a", "⌘A — release keys…"},
        {"Escape without an action", Mode::action, literal, {}, {}, "+esc", "Captured — release keys…"},
        {"a button held", Mode::trigger, literal, {}, {}, "+mouse2", "Middle Click — release keys…"},
        {"scroll captured", Mode::trigger, literal, {}, {}, "wheel:1", "Scroll Up — finish scrolling…"},
        {"scroll paused with a key held", Mode::trigger, literal, {}, {}, "+k wheel:1 300ms",
            "K + Scroll Up — release keys…"},
        {"§ as Hyper idle, empty", Mode::trigger, hyper, {}, {}, nullptr, "Click to record § Hyper trigger"},
        {"§ as Hyper idle with its output", Mode::trigger, hyper, sectionJ, {}, nullptr, "§ + J → ⌃⌥⇧⌘J"},
        {"the same trigger read literally", Mode::trigger, literal, sectionJ, {}, nullptr, "§ + J"},
        {"§ as Hyper recording", Mode::trigger, hyper, sectionJ, {}, "", "Hold § and press one key…"},
        {"§ held", Mode::trigger, hyper, {}, {}, "+§", "§ — keep § held and press one key…"},
        {"§ and J held", Mode::trigger, hyper, {}, {}, "+§ +j", "§ + J → ⌃⌥⇧⌘J — release keys…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecorderOnDesktop r(c.mode);
        // Set before the click, because changing the interpretation during a recording restarts
        // the capture.
        r.recorder.setTriggerInterpretation(c.interpretation);
        r.recorder.setTrigger(c.trigger);
        r.recorder.setAction(c.action);
        if (c.script) {
            r.click();
            // In a script, + presses, - releases and a bare name does both. The text is decoded as
            // UTF-8 because § can be a key name.
            r.desktop.play(QString::fromUtf8(c.script));
        }
        // The scripts stop while the state under test still lasts. For example, 300ms outlasts the
        // scroll's 220 ms pause, but K stays down and holds the recording open.
        EXPECT_EQ(display::displayText(r.recorder, r.host.firstResponder), c.line);
    }
}

TEST(ShortcutRecorderDisplay, AFailureOutranksEveryOtherText)
{
    for (const auto& interpretation : {literal, hyper}) {
        RecorderOnDesktop r(Mode::trigger);
        r.recorder.setTriggerInterpretation(interpretation);
        r.recorder.setTrigger(commandK);
        r.click();
        // One disabling is not enough: the recorder repairs the first and stops at the second.
        // Settling in between lets the repair happen before the tap is disabled again.
        r.desktop.input().disableTap(
            r.desktop.input().taps().first().id, platform::InputEventType::tapDisabledByTimeout);
        r.desktop.settle();
        r.desktop.input().disableTap(
            r.desktop.input().taps().first().id, platform::InputEventType::tapDisabledByTimeout);
        r.desktop.settle();
        const QString stopped = QString::fromUtf8(ShortcutRecorder::tapStoppedText);
        // Trying both focus values shows that the failure wins over the recording prompt as well
        // as over the stored ⌘K of an idle recorder.
        EXPECT_EQ(display::displayText(r.recorder, true), stopped);
        EXPECT_EQ(display::displayText(r.recorder, false), stopped);
    }
}

TEST(ShortcutRecorderDisplay, ColoursAndBorders)
{
    struct Case {
        const char* label;
        bool recording;
        bool failed;
        QColor border;
        qreal width;
        QColor text;
    };
    for (bool dark : {false, true}) {
        // Border and width follow recording alone, while the text colour puts failure before
        // recording. A recorder stopped while recording therefore keeps the accent border at width
        // 2 but has red text.
        const Case cases[] = {
            {"idle", false, false, display::separator(dark), 1, display::label(dark)},
            {"recording", true, false, theme::systemAccent(dark), 2, theme::systemAccent(dark)},
            {"start failed", false, true, display::separator(dark), 1, theme::systemRed(dark)},
            {"stopped while recording", true, true, theme::systemAccent(dark), 2, theme::systemRed(dark)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << (dark ? " dark" : " light"));
            const display::Appearance a = display::appearance(c.recording, c.failed, dark);
            EXPECT_EQ(a.border, c.border);
            EXPECT_EQ(a.borderWidth, c.width);
            EXPECT_EQ(a.text, c.text);
            // The fill ignores failure too: a failed start keeps the plain control background.
            EXPECT_EQ(a.fillFrom,
                c.recording ? theme::withOpacity(theme::systemAccent(dark), 0.18)
                            : display::controlBackground(dark));
        }
    }
    // The schemes differ: dark is explicit, nothing reads the system's.
    EXPECT_NE(display::controlBackground(true), display::controlBackground(false));
}

TEST(ShortcutRecorderDisplay, AccessibilityTexts)
{
    EXPECT_EQ(display::triggerAccessibilityLabel(literal), "Shortcut trigger recorder");
    EXPECT_EQ(display::triggerAccessibilityLabel(hyper), "Section as Hyper trigger recorder");
    // Only the start of this help and the end of the next are pinned, so the wording in between
    // can change freely.
    EXPECT_TRUE(display::triggerAccessibilityHelp(hyper).startsWith("Click, then hold the Section key"));
    EXPECT_TRUE(
        display::triggerAccessibilityHelp(literal).endsWith("Pause briefly to finish a keyboard sequence."));
    EXPECT_EQ(display::triggerAccessibilityValue(std::nullopt, literal), "Not set");
    EXPECT_EQ(display::triggerAccessibilityValue(commandK, literal), accessibilityText(commandK, literal));
    // The same keys must be announced differently when § acts as Hyper, or a listener could not
    // tell the two settings apart.
    EXPECT_NE(display::triggerAccessibilityValue(sectionJ, hyper),
        display::triggerAccessibilityValue(sectionJ, literal));
    EXPECT_EQ(display::actionAccessibilityValue(std::nullopt), "Not set");
    EXPECT_EQ(
        display::actionAccessibilityValue(ShortcutAction::keyboard(0, ShortcutModifiers::command)), "⌘A");
}

TEST(ShortcutRecorderDisplay, ATextWiderThanTheBoxWrapsAndTheBoxGrowsInsteadOfCuttingIt)
{
    using namespace ShortcutRecorderDisplay;
    // Layout and measurement must use the same font, or the width comparisons below mean nothing.
    const QFont font = textFont();
    const QString prompts[] = {
        QStringLiteral("K"),
        QStringLiteral("Press keys, a modifier, mouse buttons, or scroll"),
        QStringLiteral("Allow TAV in Input Monitoring so it can record the trigger you press."),
        QStringLiteral("Allow TAV to read your input devices so it can record the trigger you press."),
    };
    // The widths the editor gives the recorder, from its widest sheet to its narrowest.
    for (const int width : {544, 470, 400, 320}) {
        for (const QString& prompt : prompts) {
            SCOPED_TRACE(::testing::Message() << width << ": " << prompt.toStdString());
            const TextLayout layout = textLayout(prompt, font, width);
            ASSERT_FALSE(layout.lines.isEmpty());
            // Joining with spaces and simplifying both sides makes the position of the breaks
            // irrelevant, so what fails is text that was lost, added or split inside a word.
            EXPECT_EQ(layout.lines.join(QLatin1Char(' ')).simplified(), prompt.simplified()) << "a part was cut";
            for (const QString& line : layout.lines)
                EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), width - 2 * textInset);
            // Measured on the unwrapped prompt, with the inset taken off both sides. The result
            // must agree with both the line count and the height: a prompt that fits has one line
            // at preferredHeight, and one that does not has several lines and a taller box.
            const bool fits = QFontMetricsF(font).horizontalAdvance(prompt) <= width - 2 * textInset;
            EXPECT_EQ(layout.lines.size() == 1, fits);
            EXPECT_EQ(layout.height == preferredHeight, fits);
            EXPECT_GE(layout.height, preferredHeight);
        }
    }
}
