/*
 * Turns the bytes of the preset file into a list of presets and back, forgiving on the way in and
 * strict on the way out. Reading has two stages: the decode functions take each JSON element apart
 * and flag what they skipped, then decodeAndRepair applies the rules that span elements, such as
 * unique IDs and names, and explains its changes in notes. Saving runs validateForPersistence,
 * which throws on duplicates, empty presets and missing folders that the reader would drop or
 * mend. codec() hands these functions to the SecurePersistenceFile behind load and save. Both
 * directions share keys, date form and name rules, so they must change together.
 */
#include "TAV/storage/ShortcutPresetStore.h"

#include "TAV/storage/ShortcutStore.h"

#include "TAV/model/ShortcutConflictKey.h"
#include "TAV/storage/ShortcutFolderStore.h"

#include <QSet>

#include <algorithm>

namespace tav {

namespace {

namespace Key {
// These keys are the stored format for reader and writer alike. Renaming "id" would make presets
// in existing files unreadable; renaming "folders", which is optional, would make them read as
// having no folders.
const QString id = QStringLiteral("id");
const QString name = QStringLiteral("name");
const QString folders = QStringLiteral("folders");
const QString bindings = QStringLiteral("bindings");
const QString createdAt = QStringLiteral("createdAt");
const QString updatedAt = QStringLiteral("updatedAt");
} // namespace Key

// Also handed down to the nested folders and bindings, so a whole preset is read and written in
// one date form.
constexpr JSONDateForm kDateForm = JSONDateForm::referenceSeconds;

// The caller supplies the spaces around the number: ("Preset ", 3, " metadata was repaired.")
// gives "Preset 3 metadata was repaired." Both texts are taken as Latin-1.
QString numbered(const char* before, qsizetype n, const char* after)
{
    return QLatin1String(before) + QString::number(n) + QLatin1String(after);
}

/// The singular text for one, else the count and the plural text.
QString counted(qsizetype count, const char* one, const char* many)
{
    // A count of zero would read "0 preset bindings ...", so callers test for a positive count
    // first.
    return count == 1 ? QLatin1String(one) : QString::number(count) + QLatin1String(many);
}

// Expects a name that has already been through normalizedName. Used by both reading and
// validation, so a name that would be dropped on load is refused on save.
bool isRecoverableName(const QString& normalized)
{
    // The stored size is a cheap first test; userPerceivedLength runs just for names whose UTF-16
    // size is over the limit, such as those with many combined characters.
    return !normalized.isEmpty()
        && (normalized.size() <= ShortcutPreset::maximumRecoverableNameLength
            || userPerceivedLength(normalized) <= ShortcutPreset::maximumRecoverableNameLength)
        && !ShortcutPreset::isReservedName(normalized);
}

bool isSupportedInterpretation(const ShortcutTriggerInterpretation& interpretation)
{
    return interpretation.kind != ShortcutTriggerInterpretation::Kind::unsupported;
}

/// Counts of the shortcuts the reader changed, for the three summary notes.
struct ChangeCounters {
    qsizetype terminal = 0;
    qsizetype recovery = 0;
    qsizetype compatibility = 0;

    /// `read` as the reader returned it, `normalized` as it will be kept.
    void count(const ShortcutBinding& read, const ShortcutBinding& normalized)
    {
        // A binding adds to one counter at most. The terminal count needs all three: a repair by
        // the reader, the attention flag and a terminal action. A binding that the reader left
        // alone but normalization changed is judged by the attention flag alone, and an unchanged
        // one is not counted.
        if (read.decodingRequiresRepair) {
            if (read.action.kind == ShortcutAction::Kind::terminal && read.decodingRepairRequiresAttention)
                ++terminal;
            else if (read.decodingRepairRequiresAttention)
                ++recovery;
            else
                ++compatibility;
        } else if (!(normalized == read)) {
            if (read.decodingRepairRequiresAttention)
                ++recovery;
            else
                ++compatibility;
        }
    }
};

/// The preset's folders, repaired as "folders.json" is, with notes naming the preset.
QList<ShortcutFolder> repairedFolders(const QList<ShortcutFolder>& stored, qsizetype n, QStringList& repairs)
{
    ShortcutFolderRepair repair = ShortcutFolderRepair::of(stored);
    if (repair.droppedInvalidName)
        repairs.append(numbered("An invalid folder was removed from preset ", n, "."));
    if (repair.droppedDuplicateID)
        repairs.append(numbered("A duplicate folder was removed from preset ", n, "."));
    if (repair.repairedFolder)
        repairs.append(numbered("A folder in preset ", n, " was repaired."));
    if (repair.reordered)
        repairs.append(numbered("Folder ordering in preset ", n, " was normalized."));
    // The list is a member of a local object, so without the explicit move it would be copied
    // instead of moved out.
    return std::move(repair.folders);
}

// The set of IDs a binding's folderID may name. In the reader it must be built from the repaired
// folders, otherwise a binding could keep pointing at a folder that was just removed.
QSet<QUuid> idsOf(const QList<ShortcutFolder>& folders)
{
    QSet<QUuid> ids;
    ids.reserve(folders.size());
    for (const ShortcutFolder& folder : folders)
        ids.insert(folder.id);
    return ids;
}

} // namespace

// MARK: Reading

ShortcutJSONResult<RecoverableShortcutPreset> RecoverableShortcutPreset::decode(const QJsonValue& value)
{
    if (!value.isObject())
        return ShortcutJSONError::notAnObject;
    const QJsonObject o = value.toObject();
    RecoverableShortcutPreset result;
    ShortcutPreset& preset = result.preset;

    const std::optional<QUuid> id = decodeUuid(o.value(Key::id));
    if (!id)
        return ShortcutJSONError::missingOrInvalidField;
    preset.id = *id;

    const QJsonValue name = o.value(Key::name);
    if (!name.isString())
        return ShortcutJSONError::missingOrInvalidField;
    preset.name = name.toString();

    const QJsonValue folders = o.value(Key::folders);
    // A missing or null "folders" leaves the list empty and sets no flag. Any other value must
    // decode, or the whole preset is unreadable.
    if (!folders.isUndefined() && !folders.isNull()) {
        ShortcutJSONResult<LossyShortcutFolderArray> read
            = LossyShortcutFolderArray::decode(folders, kDateForm);
        if (!read)
            return ShortcutJSONError::missingOrInvalidField;
        preset.folders = std::move(read.value().folders);
        // Still readable after the move above, which took the folder list and left the flag in
        // place.
        result.droppedFolder = read->droppedInvalidElement;
    }

    ShortcutJSONResult<LossyShortcutBindingArray> bindings
        = LossyShortcutBindingArray::decode(o.value(Key::bindings), kDateForm);
    if (!bindings)
        return ShortcutJSONError::missingOrInvalidField;
    preset.bindings = std::move(bindings.value().bindings);
    result.droppedBinding = bindings->droppedInvalidElement;

    const std::optional<ReferenceDate> created = decodeDate(o.value(Key::createdAt), kDateForm);
    if (!created)
        return ShortcutJSONError::missingOrInvalidField;
    preset.createdAt = *created;

    const QJsonValue updated = o.value(Key::updatedAt);
    // Both a missing and a null "updatedAt" fall back to the creation date, while a value that is
    // present but unreadable fails the preset.
    if (updated.isUndefined() || updated.isNull()) {
        preset.updatedAt = preset.createdAt;
    } else if (const std::optional<ReferenceDate> read = decodeDate(updated, kDateForm)) {
        preset.updatedAt = *read;
    } else {
        return ShortcutJSONError::missingOrInvalidField;
    }
    // Null takes the same default but does not ask for a repair, so it earns no metadata note.
    result.requiresRepair = updated.isUndefined();
    return result;
}

ShortcutJSONResult<LossyShortcutPresetArray> LossyShortcutPresetArray::decode(const QJsonValue& value)
{
    if (!value.isArray())
        return ShortcutJSONError::notAnArray;
    LossyShortcutPresetArray result;
    // Unreadable elements are skipped and reported through droppedPreset, which the call sets by
    // reference.
    result.presets = decodeReadableElements<RecoverableShortcutPreset>(
        value.toArray(), RecoverableShortcutPreset::decode, result.droppedPreset);
    return result;
}

// MARK: Writing

QJsonObject encode(const ShortcutPreset& preset)
{
    // QJsonObject keeps its keys sorted, so the order written here has no effect on the file.
    return {{Key::id, uuidString(preset.id)}, {Key::name, preset.name},
        {Key::folders, encode(preset.folders, kDateForm)},
        {Key::bindings, encode(preset.bindings, kDateForm)},
        {Key::createdAt, encodeDate(preset.createdAt, kDateForm)},
        {Key::updatedAt, encodeDate(preset.updatedAt, kDateForm)}};
}

// MARK: Store

QString ShortcutPresetStore::defaultFileURL()
{
    return SecurePersistenceFile::pathInDataDirectory(QStringLiteral("presets.json"));
}

ShortcutPresetStore::ShortcutPresetStore(SecurePersistenceFile persistenceFile)
    : m_persistenceFile(std::move(persistenceFile))
{
}

PersistenceDecoded<ShortcutPresetStore::Presets> ShortcutPresetStore::decodeAndRepair(const QByteArray& bytes)
{
    // The result is used without a check because parseJSONArray either throws or returns an array,
    // and not being an array is the one way this decode fails.
    ShortcutJSONResult<LossyShortcutPresetArray> read
        = LossyShortcutPresetArray::decode(parseJSONArray(bytes));
    PersistenceDecoded<Presets> result;
    QStringList& repairs = result.repairNotes;
    QStringList& restrictions = result.restrictionNotes;
    QStringList& migrations = result.migrationNotes;

    if (read->droppedPreset)
        repairs.append(QStringLiteral("One or more malformed presets were isolated."));

    // These two sets span the whole file, whereas the binding IDs and the conflict walk further
    // down start afresh for each preset.
    QSet<QUuid> seenIDs;
    QSet<QString> seenNames;
    ChangeCounters counters;
    for (qsizetype index = 0; index < read->presets.size(); ++index) {
        const RecoverableShortcutPreset& element = read->presets[index];
        // Numbers in the notes count readable presets from 1. If the first stored element was
        // malformed, the second one is called preset 1.
        const qsizetype n = index + 1;
        ShortcutPreset preset = element.preset;

        const QString name = ShortcutPreset::normalizedName(preset.name);
        if (!isRecoverableName(name)) {
            repairs.append(numbered("Preset ", n, " had an unrecoverable name."));
            continue;
        }
        if (seenIDs.contains(preset.id)) {
            repairs.append(QStringLiteral("A preset with a duplicate ID was isolated."));
            continue;
        }
        // Claimed before the name check, so a preset dropped for its name still holds its ID, and
        // a later preset with that ID is dropped too.
        seenIDs.insert(preset.id);
        // Names are compared without regard to case: after "Work", a preset named "work" is
        // dropped, and the first in file order stays.
        const QString nameKey = name.toLower();
        if (seenNames.contains(nameKey)) {
            repairs.append(QStringLiteral("A preset with a duplicate name was isolated."));
            continue;
        }
        seenNames.insert(nameKey);

        // The missing "updatedAt" was already filled in by decode; here it just earns the note.
        if (name != preset.name || element.requiresRepair) {
            preset.name = name;
            repairs.append(numbered("Preset ", n, " metadata was repaired."));
        }
        // Such a name is kept whole. One of 300 letters passes the recovery limit and gets this
        // note, while one of 120 gets none.
        if (name.size() > ShortcutPreset::maximumNameLength
            && userPerceivedLength(name) > ShortcutPreset::maximumNameLength)
            restrictions.append(QStringLiteral(
                "A preset name exceeds the current 120-character limit and was preserved for recovery."));
        if (element.droppedBinding)
            repairs.append(numbered("Malformed bindings were removed from preset ", n, "."));
        if (element.droppedFolder)
            repairs.append(numbered("Malformed folders were removed from preset ", n, "."));

        preset.folders = repairedFolders(preset.folders, n, repairs);
        const QSet<QUuid> folderIDs = idsOf(preset.folders);

        QList<ShortcutBinding> kept;
        QSet<QUuid> bindingIDs;
        ShortcutConflictWalk walk;
        // Refers to the untouched element, not to the copy being repaired, so each binding can be
        // compared with what was read.
        const QList<ShortcutBinding>& stored = element.preset.bindings;
        for (qsizetype j = 0; j < stored.size(); ++j) {
            const ShortcutBinding& r = stored[j];
            ShortcutBinding s = r.normalizedForCompatibility();
            if (s.folderID && !folderIDs.contains(*s.folderID)) {
                s.folderID.reset();
                repairs.append(
                    numbered("A missing folder assignment in preset ", n, " was moved to My Shortcuts."));
            }
            // Counted after the folder was cleared, so that change takes part in the comparison,
            // and before the removals below, so bindings that are then dropped are counted as
            // well.
            counters.count(r, s);
            if (!s.isPersistable()) {
                repairs.append(numbered("An unrecoverable binding was removed from preset ", n, "."));
                continue;
            }
            if (bindingIDs.contains(s.id)) {
                repairs.append(numbered("A duplicate binding ID was removed from preset ", n, "."));
                continue;
            }
            bindingIDs.insert(s.id);
            // The limit goes by stored position, not by how many were kept: with a limit of 500,
            // the binding at j = 500, the 501st, is turned off even if earlier ones were removed.
            if (j >= ShortcutPreset::maximumBindings && s.isEnabled) {
                s.isEnabled = false;
                repairs.append(
                    QStringLiteral("Bindings beyond the per-preset limit were preserved but disabled."));
            }
            // Testing isEnabled first keeps disabled bindings out of the walk, including one just
            // turned off by the limit. The first enabled binding with a trigger keeps it.
            if (s.isEnabled && walk.visit(s, j)) {
                s.isEnabled = false;
                repairs.append(QStringLiteral("A duplicate preset trigger was preserved but disabled."));
            }
            // This check and the next one add notes and leave the binding as it is.
            if (s.trigger.kind == ShortcutTrigger::Kind::unsupported
                || s.action.kind == ShortcutAction::Kind::unsupported
                || !isSupportedInterpretation(s.triggerInterpretation))
                restrictions.append(QStringLiteral(
                    "An unsupported future value in a preset remains preserved but disabled."));
            if (s.triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper
                && !(s.trigger.isValid()
                    && s.trigger.sectionHyperCompatibility(s.triggerInterpretation)
                        == ShortcutTrigger::SectionHyperCompatibility::compatible))
                restrictions.append(QStringLiteral(
                    "An incompatible § Hyper trigger in a preset remains preserved but disabled."));
            kept.append(std::move(s));
        }
        // The preset is dropped, but its ID and name stay claimed for the rest of the file.
        if (kept.isEmpty()) {
            repairs.append(QStringLiteral("A preset with no recoverable bindings was isolated."));
            continue;
        }
        if (kept.size() > ShortcutPreset::maximumBindings)
            restrictions.append(QStringLiteral(
                "A preset exceeds the 500-binding limit; excess bindings remain preserved but disabled."));
        preset.bindings = std::move(kept);
        result.value.append(std::move(preset));
    }

    // Totals over all presets, so they are added once after the loop. Terminal and recovery counts
    // are repairs; compatibility counts are migrations.
    if (counters.terminal > 0)
        repairs.append(counted(counters.terminal,
            "1 older Terminal action in a saved preset is unavailable in this App Store version and was "
            "turned "
            "off.",
            " older Terminal actions in saved presets are unavailable in this App Store version and were "
            "turned off."));
    if (counters.recovery > 0)
        repairs.append(
            counted(counters.recovery, "1 preset binding required data recovery and was made safe.",
                " preset bindings required data recovery and were made safe."));
    if (counters.compatibility > 0)
        migrations.append(counted(counters.compatibility, "1 preset binding was updated for compatibility.",
            " preset bindings were updated for compatibility."));
    // Nothing is cut off here; presets above the limit are returned like the others.
    if (result.value.size() > ShortcutPreset::maximumCustomPresets)
        restrictions.append(
            QStringLiteral("The collection exceeds the 250-preset limit; existing presets were preserved."));

    // Several bindings in one preset can add the same text, which is kept once. Sorting is by
    // text, so a note for preset 10 comes before the same note for preset 2.
    for (QStringList* notes : {&repairs, &restrictions, &migrations}) {
        notes->removeDuplicates();
        notes->sort();
    }
    return result;
}

QByteArray ShortcutPresetStore::encode(const Presets& presets)
{
    QJsonArray array;
    // The qualifier is needed: inside this class a plain encode would find the static member,
    // which takes the whole list, and hide the function for one preset.
    for (const ShortcutPreset& preset : presets)
        array.append(tav::encode(preset));
    return formattedJSON(array);
}

void ShortcutPresetStore::validateForPersistence(const Presets& presets)
{
    const auto invalid = [] {
        return PersistenceError::invalidCollection(
            QStringLiteral("TAV cannot persist an invalid or duplicate preset."));
    };
    QSet<QUuid> seenIDs;
    QSet<QString> seenNames;
    for (const ShortcutPreset& preset : presets) {
        const QString name = ShortcutPreset::normalizedName(preset.name);
        // Checks the normalized name but does not require the stored one to be in that form. The
        // lower-case key matches the reader's, so two names it would treat as duplicates cannot be
        // saved.
        if (!isRecoverableName(name) || seenIDs.contains(preset.id) || seenNames.contains(name.toLower())
            || preset.bindings.isEmpty())
            throw invalid();
        seenIDs.insert(preset.id);
        seenNames.insert(name.toLower());

        // Refuses incomplete bindings, repeated binding IDs and overlapping enabled triggers. It
        // runs per preset, so two presets may use the same binding IDs and triggers.
        ShortcutStore::validateForPersistence(preset.bindings);
        ShortcutFolderStore::validateForPersistence(preset.folders);

        const QSet<QUuid> folderIDs = idsOf(preset.folders);
        for (const ShortcutBinding& binding : preset.bindings) {
            // The reader clears such an assignment and adds a note; a save refuses it instead, so
            // callers must detach bindings from a folder they delete.
            if (binding.folderID && !folderIDs.contains(*binding.folderID))
                throw PersistenceError::invalidCollection(
                    QStringLiteral("TAV cannot persist a preset with a missing folder assignment."));
        }
    }
}

const PersistenceCodec<ShortcutPresetStore::Presets>& ShortcutPresetStore::codec()
{
    // Built once, on first use, and kept until the program ends, so the returned reference stays
    // valid.
    static const PersistenceCodec<Presets> codec{encode, decodeAndRepair, validateForPersistence};
    return codec;
}

PersistenceLoadResult<ShortcutPresetStore::Presets> ShortcutPresetStore::load() const
{
    return m_persistenceFile.load(Presets{}, codec());
}

void ShortcutPresetStore::save(const Presets& value, PersistenceFaultPoint faultPoint) const
{
    m_persistenceFile.save(value, codec(), faultPoint);
}

} // namespace tav
