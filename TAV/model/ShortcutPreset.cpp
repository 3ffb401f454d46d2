/*
 * Checks preset layouts and copies them under new identities. validate() settles the name and then
 * hands over to validateLayout(), so a name failure is reported before a layout failure.
 * freshLayout() throws no PresetError itself and expects lists that have already passed
 * validateLayout(). Failures travel as PresetError, whose text is looked up from its kind. The
 * hash functions at the end have to agree with the equality operators of the same types.
 */
#include "TAV/model/ShortcutPreset.h"

#include "TAV/model/ShortcutConflictKey.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tav {

// MARK: PresetError

PresetError::PresetError(Kind kind)
    : m_kind(kind)
    , m_what(description(kind).toUtf8())
{
}

// The constructor calls this and keeps the UTF-8 bytes, because what() hands out a pointer that
// must stay valid as long as the exception does.
QString PresetError::description(Kind kind)
{
    switch (kind) {
    case Kind::emptyName:
        return QStringLiteral("Give the preset a name.");
    case Kind::nameTooLong:
        // The number comes from the constant that validate() compares against, so changing the
        // limit changes the sentence too; with 120 it reads "up to 120 characters".
        return QStringLiteral("Preset names can contain up to %1 characters.")
            .arg(ShortcutPreset::maximumNameLength);
    case Kind::reservedName:
        return QStringLiteral("That name is reserved for a built-in TAV preset. Choose another name.");
    case Kind::noShortcuts:
        return QStringLiteral("Add at least one shortcut before saving or exporting a preset.");
    case Kind::tooManyShortcuts:
        return QStringLiteral("A preset can contain up to %1 shortcuts.")
            .arg(ShortcutPreset::maximumBindings);
    case Kind::tooManyPresets:
        return QStringLiteral("TAV can store up to %1 custom presets.")
            .arg(ShortcutPreset::maximumCustomPresets);
    case Kind::invalidShortcut:
        return QStringLiteral("This preset contains an incomplete or unsupported shortcut.");
    case Kind::invalidFolderLayout:
        return QStringLiteral("This preset contains an invalid folder layout or shortcut assignment.");
    case Kind::duplicateTrigger:
        return QStringLiteral(
            "This preset contains the same enabled trigger and activation more than once for an "
            "overlapping application scope.");
    case Kind::unsupportedFormat:
        return QStringLiteral(
            "This preset was created by a newer or incompatible TAV version and cannot be imported safely.");
    case Kind::fileTooLarge:
        return QStringLiteral("This preset file is too large.");
    case Kind::invalidDocument:
        return QStringLiteral("TAV could not read this preset file.");
    }
    return {};
}

// MARK: ShortcutPreset

QString ShortcutPreset::normalizedName(const QString& name)
{
    // QChar::isSpace is exactly the Unicode whitespace-and-newline set (Z* categories,
    // U+0009...U+000D and U+0085), so this trims and collapses with one notion of blank.
    return name.simplified();
}

bool ShortcutPreset::namesClash(const QString& a, const QString& b)
{
    // Blanks count here, so "Work " and "Work" differ while "work" and "Work" clash; that is why
    // both sides have to be normalised first.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ShortcutPreset::isReservedName(const QString& name)
{
    const QList<PresetOption>& builtIns = PresetOption::builtInPresets();
    return std::any_of(builtIns.begin(), builtIns.end(),
        [&](const PresetOption& option) { return namesClash(name, option.name); });
}

void ShortcutPreset::validate(
    const QString& name, const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings)
{
    const QString normalized = normalizedName(name);
    if (normalized.isEmpty())
        throw PresetError(PresetError::Kind::emptyName);
    // Measured after normalising, so surplus blanks do not use up the limit: a length of 120
    // passes, 121 fails.
    if (userPerceivedLength(normalized) > maximumNameLength)
        throw PresetError(PresetError::Kind::nameTooLong);
    if (isReservedName(normalized))
        throw PresetError(PresetError::Kind::reservedName);
    validateLayout(folders, bindings);
}

void ShortcutPreset::validateLayout(
    const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings)
{
    if (bindings.isEmpty())
        throw PresetError(PresetError::Kind::noShortcuts);
    if (bindings.size() > maximumBindings)
        throw PresetError(PresetError::Kind::tooManyShortcuts);
    // Paused shortcuts too: applying a preset must never install one that cannot be resumed.
    if (!std::all_of(
            bindings.begin(), bindings.end(), [](const ShortcutBinding& b) { return b.isRuntimeEligible(); }))
        throw PresetError(PresetError::Kind::invalidShortcut);

    const bool anyRepaired = std::any_of(
        folders.begin(), folders.end(), [](const ShortcutFolder& f) { return f.decodingRequiresRepair; });
    // The repair flag is tested as well because a repaired folder may look sound by now: a stored
    // sortOrder of -1 has been read as 0, and the flag still tells.
    if (anyRepaired || !ShortcutFolder::isValidList(folders))
        throw PresetError(PresetError::Kind::invalidFolderLayout);
    QSet<QUuid> folderIDs;
    folderIDs.reserve(folders.size());
    for (const ShortcutFolder& folder : folders)
        folderIDs.insert(folder.id);
    for (const ShortcutBinding& binding : bindings) {
        // A shortcut without a folder passes. With an empty folder list, any folderID is a
        // failure.
        if (binding.folderID && !folderIDs.contains(*binding.folderID))
            throw PresetError(PresetError::Kind::invalidFolderLayout);
    }

    // One walk serves the whole list, since a clash is between a shortcut and one visited before
    // it.
    ShortcutConflictWalk walk;
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        if (walk.visit(bindings[i], i))
            throw PresetError(PresetError::Kind::duplicateTrigger);
    }
}

ShortcutPreset::Layout ShortcutPreset::freshLayout(
    const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings)
{
    QList<ShortcutFolder> sorted = folders;
    // Stable, so folders that layoutOrder ranks as equal keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(), ShortcutFolder::layoutOrder);

    // Maps old folder ids to new ones and is complete before the shortcuts are copied, so that
    // their folderID can be translated. An id seen twice keeps its first replacement.
    QHash<QUuid, QUuid> newIDs;
    newIDs.reserve(sorted.size());
    for (const ShortcutFolder& folder : sorted) {
        if (!newIDs.contains(folder.id))
            newIDs.insert(folder.id, QUuid::createUuid());
    }

    // Millisecond steps from one "now" keep the creation times distinct and in layout order.
    const ReferenceDate now = referenceDateNow();
    Layout layout;
    layout.folders.reserve(sorted.size());
    for (qsizetype k = 0; k < sorted.size(); ++k) {
        // Built from a new folder rather than a copy, so the repair flag is not carried over.
        // Positions are renumbered without gaps: sort orders 2, 5, 9 become 0, 1, 2.
        ShortcutFolder folder;
        folder.id = newIDs.value(sorted[k].id);
        folder.name = sorted[k].name;
        folder.sortOrder = k;
        folder.createdAt = now + double(k) * 0.001;
        layout.folders.append(folder);
    }

    layout.bindings.reserve(bindings.size());
    for (qsizetype v = 0; v < bindings.size(); ++v) {
        // Copied whole and then adjusted, unlike the folders, so a field added to ShortcutBinding
        // comes along unless it is reset here. Shortcuts stay in input order.
        ShortcutBinding binding = bindings[v];
        binding.id = QUuid::createUuid();
        if (binding.folderID) {
            const auto mapped = newIDs.constFind(*binding.folderID);
            // An id without a match becomes "no folder", so the copy cannot point outside its own
            // layout.
            binding.folderID
                = mapped != newIDs.constEnd() ? std::optional<QUuid>(mapped.value()) : std::nullopt;
        }
        binding.createdAt = now + double(v) * 0.001;
        binding.decodingRequiresRepair = false;
        binding.decodingRepairRequiresAttention = false;
        if (!binding.supportsHoldActivation())
            binding.activationMode = ShortcutActivationMode::normalPress;
        binding.holdDuration = ShortcutBinding::quantizedHoldDuration(binding.holdDuration);
        layout.bindings.append(binding);
    }
    return layout;
}

// MARK: PresetOption

PresetOption PresetOption::forCustomPreset(const ShortcutPreset& preset)
{
    // The id is derived from the preset's UUID, not its name, so renaming a preset keeps its
    // option id; the prefix separates it from the "builtin." ids.
    return {QStringLiteral("custom.") + uuidString(preset.id), preset.name, preset.folders, preset.bindings,
        Source::custom(preset.id)};
}

// MARK: Hashing

size_t qHash(const ShortcutPreset& preset, size_t seed) noexcept
{
    // 0.0 and -0.0 compare equal, so both are hashed as 0.0 to give equal presets equal hashes.
    return qHashMulti(seed, preset.id, preset.name, preset.folders, preset.bindings,
        preset.createdAt == 0 ? 0.0 : preset.createdAt, preset.updatedAt == 0 ? 0.0 : preset.updatedAt);
}

size_t qHash(const PresetOption::Source& source, size_t seed) noexcept
{
    // Equality ignores presetID for the built-in kinds, so the hash must too; otherwise two equal
    // sources could hash differently.
    if (source.kind != PresetOption::Source::Kind::custom)
        return qHashMulti(seed, int(source.kind));
    return qHashMulti(seed, int(source.kind), source.presetID);
}

size_t qHash(const PresetOption& option, size_t seed) noexcept
{
    return qHashMulti(seed, option.id, option.name, option.folders, option.bindings, option.source);
}

} // namespace tav
