#pragma once
// The controller's status line (a kind and a text) and the rule by which a
// persistent storage status outranks every runtime and short-lived text.

#include <QString>

#include <optional>

namespace tav {

/// The kind of the status line, which the main window colours it by.
enum class StatusKind { ready, success, warning, error };

struct StatusLine {
    StatusKind kind = StatusKind::ready;
    QString message;

    bool operator==(const StatusLine&) const = default;
};

namespace StatusText {
inline QString listening()
{
    return QStringLiteral("TAV is active and listening in the background.");
}
inline QString addFirstShortcut()
{
    return QStringLiteral("Add your first keyboard, mouse, or scroll shortcut.");
}
inline QString shortcutTriggered()
{
    return QStringLiteral("Shortcut triggered.");
}
} // namespace StatusText

/// What a writer that yields to storage trouble puts on the status line: the persistent
/// status when there is one, otherwise its own line.
StatusLine statusLineShown(const std::optional<StatusLine>& persistent, const StatusLine& own);

/// The line of a running listener: the listening text, or the first-shortcut hint when there
/// are no shortcuts yet.
StatusLine listeningStatusLine(bool hasShortcuts);

/// Only a persistent warning may be dismissed; a persistent error stays for the whole run.
bool isDismissable(const std::optional<StatusLine>& persistent);

} // namespace tav
