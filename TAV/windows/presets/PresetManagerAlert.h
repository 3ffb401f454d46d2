#pragma once
// The preset manager's one alert: confirming that a preset replaces the layout,
// confirming a deletion, or reporting a failure, with the texts each shows.

#include "TAV/model/ShortcutPreset.h"
#include "TAV/windows/ContentAlert.h"

#include <QString>

#include <variant>

namespace tav {

class PresetManagerAlert {
public:
    enum class Kind { apply, remove, error };

    static PresetManagerAlert apply(PresetOption option);
    static PresetManagerAlert remove(ShortcutPreset preset);
    static PresetManagerAlert error(QString message);

    Kind kind() const { return Kind(m_payload.index()); }
    /// "apply." and the option's id, "delete." and the preset's id, or "error." and the message.
    QString id() const;
    /// Title, message and buttons: names and messages go in verbatim.
    ContentAlertContent content() const;

    const PresetOption* option() const { return std::get_if<PresetOption>(&m_payload); }
    const ShortcutPreset* preset() const { return std::get_if<ShortcutPreset>(&m_payload); }
    const QString* message() const { return std::get_if<QString>(&m_payload); }

    bool operator==(const PresetManagerAlert& other) const { return id() == other.id(); }

private:
    /// In the order of Kind.
    using Payload = std::variant<PresetOption, ShortcutPreset, QString>;
    explicit PresetManagerAlert(Payload payload)
        : m_payload(std::move(payload))
    {
    }
    Payload m_payload;
};

} // namespace tav
