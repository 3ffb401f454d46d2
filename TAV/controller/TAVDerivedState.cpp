/*
 * Computes all the values that follow from the shortcuts, folders and custom presets, keeping
 * nothing between calls. derive() counts and groups the shortcuts, lists the preset options, then
 * compares the current layout with one option after another until the first match. Each comparison
 * goes from cheap to costly: the number of shortcuts, the folders in sort order, then a hash-based
 * tally of the shortcuts. The qHash overloads make that tally possible and must stay in step with
 * the snapshots' equality.
 */
#include "TAV/controller/TAVDerivedState.h"

#include <QHash>

#include <algorithm>

namespace tav {

namespace {

using FolderSnapshot = TAVDerivedState::FolderSnapshot;
using PresetSnapshot = TAVDerivedState::PresetSnapshot;
using SnapshotCounts = QHash<PresetSnapshot, qsizetype>;

/// One side of a layout comparison, reduced to what the comparison looks at.
class LayoutSide {
public:
    LayoutSide(const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings)
        : m_folders(folders)
        , m_bindings(bindings)
    {
        for (const ShortcutFolder& folder : TAVDerivedState::sortedBySortOrder(folders))
            m_orderedFolders.append({folder.name, folder.sortOrder});
    }

    qsizetype bindingCount() const { return m_bindings.size(); }
    const QList<FolderSnapshot>& orderedFolders() const { return m_orderedFolders; }

    /// Built on first use, so that a candidate rejected by count or folders costs nothing here.
    const SnapshotCounts& counts()
    {
        // The current side is compared with many options, so its tally is kept and serves them
        // all.
        if (!m_counts)
            m_counts = buildCounts();
        return *m_counts;
    }

private:
    SnapshotCounts buildCounts() const
    {
        QHash<QUuid, FolderSnapshot> folderByID;
        folderByID.reserve(m_folders.size());
        // Ids are unique in every stored layout; should one repeat, the first folder wins.
        for (const ShortcutFolder& folder : m_folders)
            if (!folderByID.contains(folder.id))
                folderByID.insert(folder.id, {folder.name, folder.sortOrder});

        // A tally rather than a set, because duplicates matter: A, A, B and A, B, B have equal
        // sizes and the same distinct shortcuts, but count 2 and 1 against 1 and 2, so they
        // differ. List order has no effect.
        SnapshotCounts counts;
        counts.reserve(m_bindings.size());
        for (const ShortcutBinding& b : m_bindings) {
            PresetSnapshot s{static_cast<const ShortcutBehavior&>(b), b.name, std::nullopt};
            if (b.folderID) {
                const auto found = folderByID.constFind(*b.folderID);
                if (found != folderByID.constEnd())
                    s.folder = found.value();
            }
            ++counts[s];
        }
        return counts;
    }

    // References, not copies: the lists passed in must outlive this object.
    const QList<ShortcutFolder>& m_folders;
    const QList<ShortcutBinding>& m_bindings;
    QList<FolderSnapshot> m_orderedFolders;
    std::optional<SnapshotCounts> m_counts;
};

bool matches(LayoutSide& current, const PresetOption& candidate)
{
    if (candidate.bindings.size() != current.bindingCount())
        return false;
    LayoutSide other(candidate.folders, candidate.bindings);
    // Needed besides the tally, which can't see a folder that holds no shortcuts. Folders listed
    // as Work 1, Home 0 equal Home 0, Work 1 after sorting; folders with equal sortOrder must also
    // come in the same list order.
    if (other.orderedFolders() != current.orderedFolders())
        return false;
    return other.counts() == current.counts();
}

} // namespace

TAVDerivedState TAVDerivedState::derive(const QList<ShortcutBinding>& bindings,
    const QList<ShortcutFolder>& folders, const QList<ShortcutPreset>& customPresets)
{
    TAVDerivedState state;
    state.enabledBindingCount = std::count_if(
        bindings.begin(), bindings.end(), [](const ShortcutBinding& b) { return b.isEnabled; });
    state.bindingsByFolder = groupByFolder(bindings);

    state.presetOptions = PresetOption::builtInPresets();
    state.presetOptions.reserve(state.presetOptions.size() + customPresets.size());
    for (const ShortcutPreset& preset : customPresets)
        state.presetOptions.append(PresetOption::forCustomPreset(preset));

    // Without shortcuts both active fields stay absent, even if an option is just as empty and
    // would match.
    if (bindings.isEmpty())
        return state;

    // Built-in options come first in the list, so they win over a custom preset with the same
    // layout, and an earlier custom preset wins over a later one.
    LayoutSide current(folders, bindings);
    for (const PresetOption& option : std::as_const(state.presetOptions)) {
        if (matches(current, option)) {
            state.activePresetName = option.name;
            state.activePresetID = option.id;
            return state;
        }
    }
    // The id stays absent, which tells this state from a preset that happens to be named "Custom".
    state.activePresetName = QStringLiteral("Custom");
    return state;
}

TAVDerivedState::FolderGroups TAVDerivedState::groupByFolder(const QList<ShortcutBinding>& bindings)
{
    FolderGroups groups;
    // A group is created by its first shortcut, so a folder without shortcuts has no key in the
    // result.
    for (const ShortcutBinding& binding : bindings)
        groups[binding.folderID].append(binding);
    return groups;
}

QList<ShortcutFolder> TAVDerivedState::sortedBySortOrder(const QList<ShortcutFolder>& folders)
{
    QList<ShortcutFolder> sorted = folders;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ShortcutFolder& a, const ShortcutFolder& b) { return a.sortOrder < b.sortOrder; });
    return sorted;
}

size_t qHash(const TAVDerivedState::FolderSnapshot& s, size_t seed) noexcept
{
    return qHashMulti(seed, s.name, s.sortOrder);
}

size_t qHash(const TAVDerivedState::PresetSnapshot& s, size_t seed) noexcept
{
    // Equal snapshots must hash alike, so the behavior's own hash has to ignore whatever its
    // equality ignores.
    seed = qHashMulti(seed, static_cast<const ShortcutBehavior&>(s), s.name, s.folder.has_value());
    return s.folder ? qHash(*s.folder, seed) : seed;
}

} // namespace tav
