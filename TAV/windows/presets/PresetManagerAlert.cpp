/*
 * Wraps one of three payloads as an alert and derives its identifying string and its dialog texts
 * from it. The kind is the index of the variant's held type, so the payload types and the
 * enumerators must stay in the same order. Equality compares the id strings, so two deletions of
 * one preset id are equal even if the names differ.
 */
#include "TAV/windows/presets/PresetManagerAlert.h"

#include "TAV/model/Identifiers.h"

namespace tav {

PresetManagerAlert PresetManagerAlert::apply(PresetOption option)
{
    return PresetManagerAlert(std::move(option));
}

PresetManagerAlert PresetManagerAlert::remove(ShortcutPreset preset)
{
    return PresetManagerAlert(std::move(preset));
}

PresetManagerAlert PresetManagerAlert::error(QString message)
{
    return PresetManagerAlert(std::move(message));
}

QString PresetManagerAlert::id() const
{
    // kind() follows the held type, so the accessor used in each case cannot return null.
    switch (kind()) {
    case Kind::apply:
        return QStringLiteral("apply.") + option()->id;
    case Kind::remove:
        return QStringLiteral("delete.") + uuidString(preset()->id);
    case Kind::error:
        return QStringLiteral("error.") + *message();
    }
    return {};
}

ContentAlertContent PresetManagerAlert::content() const
{
    switch (kind()) {
    case Kind::apply:
        return ContentAlertContent::applyPreset(option()->name,
            QStringLiteral(
                "This replaces the current shortcuts and folder layout. Your saved custom presets are not "
                "affected."));
    case Kind::remove:
        return ContentAlertContent::confirmation(QStringLiteral("Delete Preset?"),
            QStringLiteral("\u201C%1\u201D will be removed from your saved presets.").arg(preset()->name),
            QStringLiteral("Delete"));
    case Kind::error:
        return ContentAlertContent::report(QStringLiteral("Preset Error"), *message());
    }
    return {};
}

} // namespace tav
