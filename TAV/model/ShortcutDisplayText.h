#pragma once
// The one way triggers, actions and hold settings are turned into text: compact
// texts for display and spoken texts for accessibility, with the key names of
// the desktop TAV runs on. Fixed English, independent of the locale; incomplete
// values get fallback texts, never an error.

#include "TAV/model/ShortcutBinding.h"
#include "platform/DesktopVocabulary.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tav {

/// The desktop whose names every text below uses. The application sets it once at start-up from
/// its platform, as it would a default locale; until then the virtual desktop's symbols.
void setDisplayVocabulary(const platform::DesktopVocabulary& words);
const platform::DesktopVocabulary& displayVocabulary();

/// The modifiers alone: symbols in the order fn ⌃ ⌥ ⇧ ⌘ without separators, or on a desktop that
/// names keys in words "Ctrl+Alt+Shift+Super+Fn"; empty for no modifiers.
QString symbolText(ShortcutModifiers modifiers);
/// Modifier words in the same order: "Function", "Control", "Option", "Shift", "Command", or
/// "Control", "Alt", "Shift", "Super", "Function".
QStringList spokenNames(ShortcutModifiers modifiers);

/// Compact name of a virtual key code; "Key <code>" for a code without a name.
QString keyDisplayName(qint64 keyCode);
/// Spoken name of a virtual key code; the compact name where no word of its own exists.
QString keySpokenName(qint64 keyCode);
QString mouseButtonDisplayName(qint64 button);
QString mouseButtonSpokenName(qint64 button);

QString displayText(const ShortcutTrigger& trigger);
QString accessibilityText(const ShortcutTrigger& trigger);
/// Under "§ as Hyper" the text also shows the Hyper output the trigger stands for.
QString displayText(const ShortcutTrigger& trigger, const ShortcutTriggerInterpretation& interpretation);
QString accessibilityText(
    const ShortcutTrigger& trigger, const ShortcutTriggerInterpretation& interpretation);
QString kindLabel(const ShortcutTrigger& trigger);
QString kindLabel(const ShortcutTrigger& trigger, const ShortcutTriggerInterpretation& interpretation);

QString displayText(const ShortcutAction& action);

/// The quantised hold duration as "1s", "1.5s" or "1.25s".
QString holdDurationLabel(double seconds);
/// "Hold <duration>" for hold to trigger; absent for a normal press.
std::optional<QString> holdBadgeText(const ShortcutBinding& binding);
QString activationDescription(const ShortcutBinding& binding);

} // namespace tav
