#include "TAV/storage/ShortcutStore.h"

#include "TAV/model/ShortcutConflictKey.h"
#include "TAV/model/ShortcutJSON.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <stdexcept>

namespace tav {

namespace {

const QString kFileName = QStringLiteral("shortcuts.json");
const QString kApplicationScopeKey = QStringLiteral("applicationScope");
const QString kFolderIDKey = QStringLiteral("folderID");
const QString kKindKey = QStringLiteral("kind");
const QString kSpecificApplicationsKind = QStringLiteral("specificApplications");

namespace Note {
const QString malformed = QStringLiteral("One or more malformed shortcuts were isolated.");
const QString legacyScopes = QStringLiteral("Legacy application scopes were migrated.");
const QString legacyFolders = QStringLiteral("Legacy folder assignments were migrated.");
const QString beyondActiveLimit
    = QStringLiteral("Shortcuts beyond the 2000-item active limit were preserved but disabled.");
const QString overlapping = QStringLiteral("An overlapping duplicate trigger was preserved but disabled.");
const QString unsupported
    = QStringLiteral("An unsupported future shortcut value remains preserved but disabled.");
const QString incompatibleHyper
    = QStringLiteral("An incompatible § Hyper trigger remains preserved but disabled.");
const QString editingLimits
    = QStringLiteral("A shortcut exceeds current editing limits and remains preserved but disabled.");
const QString collectionLimit = QStringLiteral(
    "The saved collection exceeds the 2000-shortcut limit; excess entries remain preserved but disabled.");

QString duplicateID(const QUuid& id)
{
    return QStringLiteral("A shortcut with duplicate ID ") + uuidString(id)
        + QStringLiteral(" was isolated.");
}

QString tooDamaged(qsizetype position)
{
    return QStringLiteral("Shortcut ") + QString::number(position)
        + QStringLiteral(" was too damaged to recover.");
}

QString terminal(qsizetype count)
{
    if (count == 1)
        return QStringLiteral(
            "1 older Terminal action is unavailable in this App Store version and was turned "
            "off. Replace its action or delete the shortcut.");
    return QString::number(count)
        + QStringLiteral(
            " older Terminal actions are unavailable in this App Store version and were turned off. "
            "Replace their actions or delete those shortcuts.");
}

QString dataRecovery(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 shortcut required data recovery and was made safe.");
    return QString::number(count) + QStringLiteral(" shortcuts required data recovery and were made safe.");
}

QString updated(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 shortcut was updated for compatibility.");
    return QString::number(count) + QStringLiteral(" shortcuts were updated for compatibility.");
}
} // namespace Note

namespace Refusal {
const QString incomplete = QStringLiteral("TAV cannot persist an incomplete shortcut.");
const QString duplicateIDs = QStringLiteral("TAV cannot persist duplicate shortcut IDs.");
const QString overlapping = QStringLiteral("TAV cannot persist overlapping enabled shortcut activations.");
} // namespace Refusal

/// The stored top-level array; throws the JSON reader's error or the store's array error.
QJsonArray parseStoredArray(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(error.errorString().toStdString());
    if (!document.isArray())
        throw PersistenceError::invalidCollection(
            QStringLiteral("The shortcuts file does not contain a JSON array."));
    return document.array();
}

/// `decoded`, when given, is the element decoder's reading of the same array: one binding per
/// object element, in order. A "specificApplications" list is in the current form exactly when
/// that decoder could read it (a list it cannot read leaves all applications), so the lists need
/// not be read a second time.
bool anyStoredScopeNeedsMigration(const QJsonArray& elements, const QList<ShortcutBinding>* decoded = nullptr)
{
    qsizetype objectIndex = 0;
    for (const QJsonValue& element : elements) {
        if (!element.isObject())
            continue;
        const QJsonValue scope = element.toObject().value(kApplicationScopeKey);
        const qsizetype position = objectIndex++;
        if (decoded && scope.isObject()
            && scope.toObject().value(kKindKey).toString() == kSpecificApplicationsKind) {
            Q_ASSERT(position < decoded->size());
            if (decoded->at(position).applicationScope.isAll())
                return true;
            continue;
        }
        if (applicationScopeStoredValueNeedsMigration(scope))
            return true;
    }
    return false;
}

bool anyStoredFolderIDNeedsMigration(const QJsonArray& elements)
{
    for (const QJsonValue& element : elements) {
        if (element.isObject() && ShortcutStore::storedFolderIDNeedsMigration(element.toObject()))
            return true;
    }
    return false;
}

/// For a persistable shortcut only.
bool exceedsEditingLimits(const ShortcutBinding& b)
{
    if (!userPerceivedLengthAtMost(b.name, ShortcutBinding::maximumEligibleNameLength))
        return true;
    // Enabled and persistable means runtime-eligible, which already bounds the keys and the
    // scope (and rules out Terminal actions); the name above counts untrimmed, eligibility does not.
    if (b.isEnabled)
        return false;
    if (b.trigger.keyCodeCount() > ShortcutBinding::maximumTriggerKeys)
        return true;
    if (!isValidApplicationScope(b.applicationScope, ShortcutBinding::maximumEligibleApplications))
        return true;
    return b.action.kind == ShortcutAction::Kind::terminal && b.action.terminalScript
        && utf8Length(*b.action.terminalScript) > ShortcutStore::maximumEditableTerminalScriptBytes;
}

/// The restriction notes one kept shortcut earns; they describe it and never change it.
void appendRestrictionNotes(const ShortcutBinding& b, QStringList& notes)
{
    using IK = ShortcutTriggerInterpretation::Kind;
    if (b.trigger.kind == ShortcutTrigger::Kind::unsupported
        || b.action.kind == ShortcutAction::Kind::unsupported
        || b.triggerInterpretation.kind == IK::unsupported)
        notes.append(Note::unsupported);
    if (b.triggerInterpretation.kind == IK::sectionAsHyper
        && (!b.trigger.isValid()
            || b.trigger.sectionHyperCompatibility(b.triggerInterpretation)
                != ShortcutTrigger::SectionHyperCompatibility::compatible))
        notes.append(Note::incompatibleHyper);
    if (exceedsEditingLimits(b))
        notes.append(Note::editingLimits);
}

} // namespace

ShortcutStore::ShortcutStore()
    : ShortcutStore(SecurePersistenceFile(defaultFileURL()))
{
}

ShortcutStore::ShortcutStore(SecurePersistenceFile persistenceFile)
    : m_persistenceFile(std::move(persistenceFile))
{
}

QString ShortcutStore::dataFileURL(const QString& name)
{
    return SecurePersistenceFile::pathInDataDirectory(name);
}

QString ShortcutStore::defaultFileURL()
{
    return dataFileURL(kFileName);
}

QByteArray ShortcutStore::encode(const QList<ShortcutBinding>& bindings)
{
    // Written straight to text: building a QJsonDocument first costs more than the rest of a save.
    JSONTextWriter writer(bindings.size() * 1024);
    write(writer, bindings, JSONDateForm::referenceSeconds);
    return writer.take();
}

PersistenceDecoded<QList<ShortcutBinding>> ShortcutStore::decodeAndRepair(const QByteArray& bytes)
{
    // One parse serves the element decoder and both raw passes.
    const QJsonArray elements = parseStoredArray(bytes);
    ShortcutJSONResult<LossyShortcutBindingArray> lossy
        = LossyShortcutBindingArray::decode(elements, JSONDateForm::referenceSeconds);
    if (!lossy)
        throw PersistenceError::invalidCollection(description(lossy.error()));
    const QList<ShortcutBinding>& decodedBindings = lossy->bindings;

    PersistenceDecoded<QList<ShortcutBinding>> result;
    if (lossy->droppedInvalidElement)
        result.repairNotes.append(Note::malformed);
    if (anyStoredScopeNeedsMigration(elements, &decodedBindings))
        result.migrationNotes.append(Note::legacyScopes);
    if (anyStoredFolderIDNeedsMigration(elements))
        result.migrationNotes.append(Note::legacyFolders);

    QSet<QUuid> seenIDs;
    seenIDs.reserve(decodedBindings.size());
    ShortcutConflictWalk usedKeys;
    qsizetype terminalCount = 0;
    qsizetype dataRecoveryCount = 0;
    qsizetype updatedCount = 0;
    result.value.reserve(decodedBindings.size());

    for (qsizetype p = 0; p < decodedBindings.size(); ++p) {
        const ShortcutBinding& decoded = decodedBindings[p];
        ShortcutBinding n = decoded.normalizedForCompatibility();

        if (decoded.decodingRequiresRepair || n != decoded) {
            if (decoded.decodingRequiresRepair && decoded.decodingRepairRequiresAttention
                && decoded.action.kind == ShortcutAction::Kind::terminal)
                ++terminalCount;
            else if (decoded.decodingRepairRequiresAttention)
                ++dataRecoveryCount;
            else
                ++updatedCount;
        }

        if (!n.isPersistable()) {
            result.repairNotes.append(Note::tooDamaged(p + 1));
            continue;
        }
        if (seenIDs.contains(n.id)) {
            result.repairNotes.append(Note::duplicateID(n.id));
            continue;
        }
        seenIDs.insert(n.id);

        if (p >= maximumActiveShortcuts && n.isEnabled) {
            n.isEnabled = false;
            result.repairNotes.append(Note::beyondActiveLimit);
        }
        // The first enabled shortcut in file order keeps its activation.
        if (usedKeys.visit(n, p)) {
            n.isEnabled = false;
            result.repairNotes.append(Note::overlapping);
        }
        appendRestrictionNotes(n, result.restrictionNotes);
        result.value.append(std::move(n));
    }

    if (terminalCount > 0)
        result.repairNotes.append(Note::terminal(terminalCount));
    if (dataRecoveryCount > 0)
        result.repairNotes.append(Note::dataRecovery(dataRecoveryCount));
    if (updatedCount > 0)
        result.migrationNotes.append(Note::updated(updatedCount));
    if (result.value.size() > maximumActiveShortcuts)
        result.restrictionNotes.append(Note::collectionLimit);

    result.repairNotes = uniqueNotices(std::move(result.repairNotes));
    result.restrictionNotes = uniqueNotices(std::move(result.restrictionNotes));
    result.migrationNotes = uniqueNotices(std::move(result.migrationNotes));
    return result;
}

void ShortcutStore::validateForPersistence(const QList<ShortcutBinding>& bindings)
{
    QSet<QUuid> seenIDs;
    seenIDs.reserve(bindings.size());
    ShortcutConflictWalk usedKeys;
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        const ShortcutBinding& b = bindings[i];
        if (!b.isPersistable())
            throw PersistenceError::invalidCollection(Refusal::incomplete);
        if (seenIDs.contains(b.id))
            throw PersistenceError::invalidCollection(Refusal::duplicateIDs);
        seenIDs.insert(b.id);
        if (usedKeys.visit(b, i))
            throw PersistenceError::invalidCollection(Refusal::overlapping);
    }
}

QList<ShortcutBinding> ShortcutStore::detachingMissingFolders(
    QList<ShortcutBinding> bindings, const QSet<QUuid>& validFolderIDs)
{
    for (ShortcutBinding& b : bindings) {
        if (b.folderID && !validFolderIDs.contains(*b.folderID))
            b.folderID.reset();
    }
    return bindings;
}

bool ShortcutStore::storedScopesNeedMigration(const QByteArray& bytes)
{
    return anyStoredScopeNeedsMigration(parseStoredArray(bytes));
}

bool ShortcutStore::storedFolderIDsNeedMigration(const QByteArray& bytes)
{
    return anyStoredFolderIDNeedsMigration(parseStoredArray(bytes));
}

bool ShortcutStore::storedFolderIDNeedsMigration(const QJsonObject& element)
{
    const QJsonValue folder = element.value(kFolderIDKey);
    if (folder.isNull())
        return false;
    return !folder.isString() || !parseUuid(folder.toString());
}

QStringList ShortcutStore::uniqueNotices(QStringList notes)
{
    notes.removeDuplicates();
    return notes;
}

const PersistenceCodec<QList<ShortcutBinding>>& ShortcutStore::codec()
{
    static const PersistenceCodec<QList<ShortcutBinding>> codec{
        encode, decodeAndRepair, validateForPersistence};
    return codec;
}

PersistenceLoadResult<QList<ShortcutBinding>> ShortcutStore::load() const
{
    return m_persistenceFile.load(QList<ShortcutBinding>{}, codec());
}

void ShortcutStore::save(const QList<ShortcutBinding>& bindings, PersistenceFaultPoint faultPoint) const
{
    // The guarded save runs validateForPersistence before anything else.
    m_persistenceFile.save(bindings, codec(), faultPoint);
}

} // namespace tav
