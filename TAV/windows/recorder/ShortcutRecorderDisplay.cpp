/*
 * Turns the state of a ShortcutRecorder into what its control shows and tells assistive
 * technology: prompt text, colours, accessibility strings and the wrapped text with its height.
 * The functions keep no state and change nothing in the recorder, so the host has to ask again
 * after each change. Text is chosen by precedence: a failure message first, then the Hyper
 * wording, then the idle value, then the stages of a recording. Colours depend only on the
 * recording, failed and dark flags passed in, so the caller must keep those in step with the
 * recorder it asks for text.
 */
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"

#include "TAV/model/ShortcutDisplayText.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/Theme.h"

#include <QFontMetricsF>

#include <cmath>

namespace tav::ShortcutRecorderDisplay {

using Mode = ShortcutRecorder::Mode;
using Kind = ShortcutRecorder::PendingRelease::Kind;

namespace {

bool isHyper(const ShortcutTriggerInterpretation& interpretation)
{
    return interpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper;
}

QString hyperDisplayText(const ShortcutRecorder& r, bool recording)
{
    const auto& interpretation = r.triggerInterpretation();
    if (!recording) {
        return r.trigger() ? tav::displayText(*r.trigger(), interpretation)
                           : QStringLiteral("Click to record § Hyper trigger");
    }
    const auto& pending = r.pendingRelease();
    // A pending mouse, scroll or cancel release gets the starting prompt too, since only keys can
    // build a Hyper trigger.
    if (!pending || pending->kind != Kind::keys)
        return QStringLiteral("Hold § and press one key…");
    const QString value = r.trigger() ? tav::displayText(*r.trigger(), interpretation) : QStringLiteral("§");
    const qint64 section = platform::KeyCodes::section;
    // True only while § is the sole captured key and still down. Key codes of just § with nothing
    // released ask for one more key; once § is among the released codes, or a second key has
    // joined it, the text asks for release instead.
    const bool sectionOnly
        = pending->keyCodes == QList<qint64>{section} && !r.releasedKeyCodes().contains(section);
    return value
        + (sectionOnly ? QStringLiteral(" — keep § held and press one key…")
                       : QStringLiteral(" — release keys…"));
}

} // namespace

QString displayText(const ShortcutRecorder& r, bool recording)
{
    // Tested before the recording flag, so a failed start still shows its message when the control
    // is idle and a stored value can't hide it.
    if (r.captureFailureMessage())
        return *r.captureFailureMessage();
    if (r.isUnderHyper())
        return hyperDisplayText(r, recording);
    const bool action = r.mode() == Mode::action;
    if (!recording) {
        if (action)
            return r.action() ? tav::displayText(*r.action()) : QStringLiteral("Click to record action");
        return r.trigger() ? tav::displayText(*r.trigger()) : QStringLiteral("Click to record trigger");
    }
    const auto& pending = r.pendingRelease();
    if (!pending) {
        // Live modifiers matter only while nothing is captured; after that the pending input
        // decides the text.
        const ShortcutModifiers held = r.modifierCaptureState().liveModifiers;
        if (!held.isEmpty()) {
            return symbolText(held)
                + (action ? QStringLiteral(" press a key or release modifiers…")
                          : QStringLiteral(" press a key, click, scroll, or release modifiers…"));
        }
        return action ? QStringLiteral("Press the command TAV should send…")
                      : QStringLiteral("Type any key or sequence, use modifiers, mouse buttons, or scroll…");
    }
    // Stays as the text when the current mode has no value, for example when a cancel key awaits
    // release before anything was recorded.
    QString value = QStringLiteral("Captured");
    if (action && r.action())
        value = tav::displayText(*r.action());
    else if (!action && r.trigger())
        value = tav::displayText(*r.trigger());
    if (pending->kind == Kind::scroll)
        return value
            + (r.scrollGestureInactive() ? QStringLiteral(" — release keys…")
                                         : QStringLiteral(" — finish scrolling…"));
    // Only a trigger can grow into a sequence, so an action's keys fall through to the release
    // text, as do mouse and cancel in either mode.
    if (pending->kind == Kind::keys && !action)
        return value + QStringLiteral(" — keep typing, scroll, or pause to finish…");
    return value + QStringLiteral(" — release keys…");
}

// The desktop's standard control colours in each scheme.
QColor controlBackground(bool dark)
{
    return dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}

namespace {

QColor windowBackground(bool dark)
{
    return dark ? QColor(50, 50, 50) : QColor(236, 236, 236);
}

} // namespace

QColor separator(bool dark)
{
    // Alpha 26 of 255 is about 10% opacity, so the line tints whatever lies beneath it.
    return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
}

QColor label(bool dark)
{
    return dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

Appearance appearance(bool recording, bool failed, bool dark)
{
    Appearance a;
    if (recording) {
        a.fillFrom = theme::withOpacity(theme::systemAccent(dark), 0.18);
        a.fillTo = controlBackground(dark);
        a.border = theme::systemAccent(dark);
        a.borderWidth = 2;
    } else {
        a.fillFrom = controlBackground(dark);
        a.fillTo = theme::withOpacity(windowBackground(dark), 0.84);
        a.border = separator(dark);
        a.borderWidth = 1;
    }
    // Failure outranks recording here, as it does in displayText, so the message is red even if
    // both flags are set.
    a.text = failed ? theme::systemRed(dark) : recording ? theme::systemAccent(dark) : label(dark);
    return a;
}

QString triggerAccessibilityLabel(const ShortcutTriggerInterpretation& interpretation)
{
    return isHyper(interpretation) ? QStringLiteral("Section as Hyper trigger recorder")
                                   : QStringLiteral("Shortcut trigger recorder");
}

QString triggerAccessibilityHelp(const ShortcutTriggerInterpretation& interpretation)
{
    return isHyper(interpretation)
        ? QStringLiteral("Click, then hold the Section key and press exactly one keyboard key. TAV sends ")
            + displayVocabulary().spokenHyperModifiers + QStringLiteral(", and that key.")
        : QStringLiteral(
            "Click, then type any key or key sequence, release a modifier by itself, click a mouse "
            "button, or scroll. Pause briefly to finish a keyboard sequence.");
}

QString triggerAccessibilityValue(
    const std::optional<ShortcutTrigger>& trigger, const ShortcutTriggerInterpretation& interpretation)
{
    return trigger ? accessibilityText(*trigger, interpretation) : QStringLiteral("Not set");
}

QString actionAccessibilityLabel()
{
    return QStringLiteral("Shortcut action recorder");
}

QString actionAccessibilityHelp()
{
    return QStringLiteral("Click, then press the keyboard command TAV should send.");
}

QString actionAccessibilityValue(const std::optional<ShortcutAction>& action)
{
    // Reuses the visible text, whereas a trigger has separate accessibility wording that depends
    // on its interpretation.
    return action ? tav::displayText(*action) : QStringLiteral("Not set");
}

QFont textFont()
{
    return theme::monospacedFont(14, QFont::DemiBold);
}

TextLayout textLayout(const QString& text, const QFont& font, int width)
{
    // A control narrower than its two insets would give zero or less; the layout always gets at
    // least 1.
    const qreal available = std::max(1, width - 2 * textInset);
    QStringList lines = LineLimitedLabel::layoutLines(text, font, available, 3);
    // Keeps at least one line, so callers can rely on a first entry and the height is reckoned for
    // one line, not none.
    if (lines.isEmpty())
        lines.append(QString());
    const qreal lineHeight = QFontMetricsF(font).height();
    // The one line sits in the preferred height with these margins; more lines keep them.
    const qreal margins = preferredHeight - lineHeight;
    // Each line after the first adds one line height: at 17.5 per line, three lines give
    // preferredHeight + 35. Rounding up keeps a fractional height from cutting off the last line.
    return {lines, std::max(preferredHeight, int(std::ceil(margins + lines.size() * lineHeight)))};
}

} // namespace tav::ShortcutRecorderDisplay
