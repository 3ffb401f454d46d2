#pragma once
// What the recorder control shows: its one line of text, its colours and
// border in each state, and the accessibility texts of the trigger and action
// recorders. Plain functions of the recorder's state.

#include "TAV/windows/recorder/ShortcutRecorder.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace tav::ShortcutRecorderDisplay {

/// The one line: a failure text outranks everything, then the § as Hyper texts, the value, the
/// prompts and the progress of a capture.
QString displayText(const ShortcutRecorder& recorder, bool recording);

/// The desktop colours the control draws with, fixed per scheme.
QColor controlBackground(bool dark);
QColor separator(bool dark);
QColor label(bool dark);

struct Appearance {
    /// The fill runs from `fillFrom` to `fillTo` at -35 degrees.
    QColor fillFrom;
    QColor fillTo;
    QColor border;
    qreal borderWidth = 1;
    QColor text;
    bool operator==(const Appearance&) const = default;
};
Appearance appearance(bool recording, bool failed, bool dark);

inline constexpr int preferredWidth = 320;
inline constexpr int preferredHeight = 44;
/// Between the text and the box's left and right edges.
inline constexpr int textInset = 12;

/// The text laid out in a box `width` wide: one line while it fits, else wrapped onto as many as it
/// needs (three at most, the last elided), never cut; the box grows from its preferred height to
/// hold them with the one line's margins.
struct TextLayout {
    QStringList lines;
    int height = preferredHeight;
    bool operator==(const TextLayout&) const = default;
};
TextLayout textLayout(const QString& text, const QFont& font, int width);
/// The face the text is drawn in.
QFont textFont();

QString triggerAccessibilityLabel(const ShortcutTriggerInterpretation& interpretation);
QString triggerAccessibilityHelp(const ShortcutTriggerInterpretation& interpretation);
/// The spoken trigger, or "Not set".
QString triggerAccessibilityValue(
    const std::optional<ShortcutTrigger>& trigger, const ShortcutTriggerInterpretation& interpretation);
QString actionAccessibilityLabel();
QString actionAccessibilityHelp();
QString actionAccessibilityValue(const std::optional<ShortcutAction>& action);

} // namespace tav::ShortcutRecorderDisplay
