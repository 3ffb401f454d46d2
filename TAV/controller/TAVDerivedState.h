#pragma once
// Values that follow from the shortcuts, folders and custom presets: the
// enabled count, the folder groups, the preset menu and which preset the
// current layout is. Recomputed as a whole after every change.

#include "TAV/model/ShortcutPreset.h"

#include <QMap>

#include <optional>

namespace tav {

struct TAVDerivedState {
    /// Shortcuts by folder id, each group in list order; the absent key is "My Shortcuts".
    using FolderGroups = QMap<std::optional<QUuid>, QList<ShortcutBinding>>;

    /// A folder as the layout comparison sees it: ids and creation times play no part.
    struct FolderSnapshot {
        QString name;
        qint64 sortOrder = 0;
        bool operator==(const FolderSnapshot&) const = default;
    };

    /// A shortcut as the layout comparison sees it: no id or creation time, and its folder
    /// by name and position instead of by id. Scope equality ignores bundle-identifier case
    /// and display names.
    struct PresetSnapshot : ShortcutBehavior {
        QString name;
        /// Absent for "My Shortcuts" and for a folder id that names no folder of the layout.
        std::optional<FolderSnapshot> folder;
        bool operator==(const PresetSnapshot&) const = default;
    };

    qsizetype enabledBindingCount = 0;
    FolderGroups bindingsByFolder;
    /// The preset the layout is, "Custom" when none matches; absent without shortcuts.
    std::optional<QString> activePresetName;
    /// The matching option's id; absent for "Custom" and without shortcuts.
    std::optional<QString> activePresetID;
    /// The built-in options, then one per custom preset in list order.
    QList<PresetOption> presetOptions;

    static TAVDerivedState derive(const QList<ShortcutBinding>& bindings,
        const QList<ShortcutFolder>& folders, const QList<ShortcutPreset>& customPresets);

    static FolderGroups groupByFolder(const QList<ShortcutBinding>& bindings);
    /// Ascending sortOrder alone, keeping the given order among equal values.
    static QList<ShortcutFolder> sortedBySortOrder(const QList<ShortcutFolder>& folders);

    bool operator==(const TAVDerivedState&) const = default;
};

size_t qHash(const TAVDerivedState::FolderSnapshot& snapshot, size_t seed = 0) noexcept;
size_t qHash(const TAVDerivedState::PresetSnapshot& snapshot, size_t seed = 0) noexcept;

} // namespace tav
