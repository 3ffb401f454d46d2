#pragma once
// The main window's one alert: four confirmations of what cannot be undone and
// the report of a failed folder deletion, with the texts and buttons each shows.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"
#include "TAV/model/ShortcutPreset.h"

#include <QString>

#include <variant>

namespace tav {

class ContentAlert {
public:
    enum class Kind { deleteShortcut, deleteFolder, applyPreset, operationError, clearLayout };

    static ContentAlert deleteShortcut(ShortcutBinding binding);
    static ContentAlert deleteFolder(ShortcutFolder folder);
    static ContentAlert applyPreset(PresetOption option);
    static ContentAlert operationError(QString message);
    static ContentAlert clearLayout();

    Kind kind() const { return Kind(m_payload.index()); }
    /// Identifies the alert: "delete.", "delete-folder.", "preset." or "operation-error." and
    /// the payload's id or message, or "clear-layout".
    QString id() const;

    /// The payload of the matching kind; absent for the others.
    const ShortcutBinding* binding() const { return std::get_if<ShortcutBinding>(&m_payload); }
    const ShortcutFolder* folder() const { return std::get_if<ShortcutFolder>(&m_payload); }
    const PresetOption* presetOption() const { return std::get_if<PresetOption>(&m_payload); }
    const QString* message() const { return std::get_if<QString>(&m_payload); }

    bool operator==(const ContentAlert& other) const { return id() == other.id(); }

private:
    /// In the order of Kind.
    using Payload = std::variant<ShortcutBinding, ShortcutFolder, PresetOption, QString, std::monostate>;
    explicit ContentAlert(Payload payload)
        : m_payload(std::move(payload))
    {
    }
    Payload m_payload;
};

/// What an alert shows: every confirmation has a destructive primary button and Cancel; the
/// error report has one default "OK".
struct ContentAlertContent {
    QString title;
    QString message;
    QString primaryTitle;
    bool primaryIsDestructive = false;
    bool hasCancel = false;

    bool operator==(const ContentAlertContent&) const = default;

    static ContentAlertContent confirmation(QString title, QString message, QString primaryTitle);
    static ContentAlertContent report(QString title, QString message);
    /// "Apply <name> Preset?" with `message` and "Replace Layout".
    static ContentAlertContent applyPreset(const QString& presetName, QString message);
};

/// The texts and buttons of `alert`; `folderShortcutCount` is the number of shortcuts in the
/// folder a deleteFolder alert names, read when the alert is built.
ContentAlertContent contentAlertContent(const ContentAlert& alert, qsizetype folderShortcutCount);

} // namespace tav
