/*
 * Turns a pending question or failure into the texts and buttons an alert shows. Each factory
 * wraps its argument in the variant alternative whose position equals the matching Kind, so the
 * payload alone decides the kind. contentAlertContent then switches on that kind, reads the
 * payload through the matching accessor and fills a ContentAlertContent, which AlertDialog takes
 * to build its widgets. The functions keep no shared state, so the folder's shortcut count has to
 * be passed in.
 */
#include "TAV/windows/ContentAlert.h"

#include "TAV/model/Identifiers.h"

namespace tav {

ContentAlert ContentAlert::deleteShortcut(ShortcutBinding binding)
{
    // The alternative is named by type, and its index becomes the Kind: reordering Payload without
    // reordering Kind would turn this into another alert.
    return ContentAlert(Payload(std::in_place_type<ShortcutBinding>, std::move(binding)));
}

ContentAlert ContentAlert::deleteFolder(ShortcutFolder folder)
{
    return ContentAlert(Payload(std::in_place_type<ShortcutFolder>, std::move(folder)));
}

ContentAlert ContentAlert::applyPreset(PresetOption option)
{
    return ContentAlert(Payload(std::in_place_type<PresetOption>, std::move(option)));
}

ContentAlert ContentAlert::operationError(QString message)
{
    return ContentAlert(Payload(std::in_place_type<QString>, std::move(message)));
}

ContentAlert ContentAlert::clearLayout()
{
    return ContentAlert(Payload(std::in_place_type<std::monostate>));
}

QString ContentAlert::id() const
{
    // Equality compares this text alone, so two delete alerts for one shortcut id are equal even
    // if the names they hold differ.
    switch (kind()) {
    case Kind::deleteShortcut:
        return QStringLiteral("delete.") + uuidString(binding()->id);
    case Kind::deleteFolder:
        return QStringLiteral("delete-folder.") + uuidString(folder()->id);
    case Kind::applyPreset:
        return QStringLiteral("preset.") + presetOption()->id;
    case Kind::operationError:
        return QStringLiteral("operation-error.") + *message();
    case Kind::clearLayout:
        break;
    }
    // A Kind added without its own case would also end here and compare equal to a clear-layout
    // alert.
    return QStringLiteral("clear-layout");
}

namespace {

QString quoted(const QString& name)
{
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

} // namespace

ContentAlertContent ContentAlertContent::confirmation(QString title, QString message, QString primaryTitle)
{
    // The two flags are positional: primaryIsDestructive, then hasCancel.
    return {std::move(title), std::move(message), std::move(primaryTitle), true, true};
}

ContentAlertContent ContentAlertContent::report(QString title, QString message)
{
    // Without Cancel, AlertDialog reports the primary choice however the alert is closed, Escape
    // included.
    return {std::move(title), std::move(message), QStringLiteral("OK"), false, false};
}

ContentAlertContent ContentAlertContent::applyPreset(const QString& presetName, QString message)
{
    return ContentAlertContent::confirmation(QStringLiteral("Apply %1 Preset?").arg(presetName),
        std::move(message), QStringLiteral("Replace Layout"));
}

ContentAlertContent contentAlertContent(const ContentAlert& alert, qsizetype folderShortcutCount)
{
    // Names go in with one substitution each, so a "%1" inside a name stays as it is.
    switch (alert.kind()) {
    case ContentAlert::Kind::deleteShortcut:
        return ContentAlertContent::confirmation(QStringLiteral("Delete Shortcut?"),
            QStringLiteral("%1 will be permanently removed.").arg(quoted(alert.binding()->name)),
            QStringLiteral("Delete"));
    case ContentAlert::Kind::deleteFolder:
        // The count picks the wording and is not itself shown: 1 gives "Its shortcut", 5 gives
        // "Its shortcuts", and 0 falls through to the plain removal text with the folder's name.
        if (folderShortcutCount > 0) {
            return ContentAlertContent::confirmation(QStringLiteral("Delete Folder?"),
                QStringLiteral("Its %1 will be moved safely to My Shortcuts before the folder is deleted.")
                    .arg(folderShortcutCount == 1 ? QStringLiteral("shortcut") : QStringLiteral("shortcuts")),
                QStringLiteral("Move Shortcuts to My Shortcuts and Delete Folder"));
        }
        return ContentAlertContent::confirmation(QStringLiteral("Delete Folder?"),
            QStringLiteral("%1 will be permanently removed.").arg(quoted(alert.folder()->name)),
            QStringLiteral("Delete Folder"));
    case ContentAlert::Kind::applyPreset:
        return ContentAlertContent::applyPreset(alert.presetOption()->name,
            QStringLiteral(
                "This replaces the current shortcuts and folder layout. Saved custom presets are not "
                "affected."));
    case ContentAlert::Kind::clearLayout:
        return ContentAlertContent::confirmation(QStringLiteral("Clear Current Layout?"),
            QStringLiteral(
                "This removes all current shortcuts and folders. Your saved custom presets are not "
                "affected."),
            QStringLiteral("Clear Layout"));
    case ContentAlert::Kind::operationError:
        break;
    }
    // message() is null for every kind but operationError, so the dereference relies on all other
    // cases having returned above.
    return ContentAlertContent::report(QStringLiteral("Save Error"), *alert.message());
}

} // namespace tav
