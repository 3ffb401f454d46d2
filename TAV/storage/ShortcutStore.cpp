#include "TAV/storage/ShortcutStore.h"

#include "TAV/model/JSONArrayElements.h"
#include "TAV/model/ShortcutConflictKey.h"
#include "TAV/model/ShortcutJSON.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <bit>
#include <mutex>

#include <stdexcept>

namespace tav {

namespace {

const QString kFileName = QStringLiteral("shortcuts.json");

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
    return parseJSONArray(
        bytes,
        [](const QJsonParseError& error) { return std::runtime_error(error.errorString().toStdString()); },
        [] {
            return PersistenceError::invalidCollection(
                QStringLiteral("The shortcuts file does not contain a JSON array."));
        });
}

/// Whether any object element of a stored array asks for a migration by `rule`; other elements
/// take no part.
template <typename Rule> bool anyStoredElementNeeds(const QByteArray& bytes, Rule rule)
{
    const QJsonArray elements = parseStoredArray(bytes);
    return std::any_of(elements.begin(), elements.end(),
        [&](const QJsonValue& element) { return element.isObject() && rule(element.toObject()); });
}

/// One stored element as read, before the collection's rules.
struct ElementReading {
    ShortcutBinding binding;
    bool scopeNeedsMigration = false;
    bool folderIDNeedsMigration = false;

    /// Nothing in the element asks for a rewrite. Reading such a text again gives the same
    /// binding; a damaged one may differ (a missing identifier is made afresh).
    bool isClean() const
    {
        return !binding.decodingRequiresRepair && !binding.decodingRepairRequiresAttention
            && !scopeNeedsMigration && !folderIDNeedsMigration;
    }
};

ElementReading readElement(const QJsonObject& element)
{
    ElementReading reading;
    reading.binding = std::move(decodeShortcutBinding(element, JSONDateForm::referenceSeconds).value());
    reading.scopeNeedsMigration = storedScopeNeedsMigration(element, &reading.binding.applicationScope);
    reading.folderIDNeedsMigration = storedFolderIDNeedsMigration(element);
    return reading;
}

/// The readable elements of a stored array in order, and what their raw forms ask for.
struct StoredElements {
    QList<ShortcutBinding> bindings;
    bool droppedInvalidElement = false;
    bool scopeNeedsMigration = false;
    bool folderIDNeedsMigration = false;

    void append(ShortcutBinding binding, bool scopeMigration, bool folderIDMigration)
    {
        bindings.append(std::move(binding));
        scopeNeedsMigration = scopeNeedsMigration || scopeMigration;
        folderIDNeedsMigration = folderIDNeedsMigration || folderIDMigration;
    }
    void append(ElementReading reading)
    {
        append(std::move(reading.binding), reading.scopeNeedsMigration, reading.folderIDNeedsMigration);
    }
};

StoredElements readElements(const QJsonArray& elements)
{
    StoredElements read;
    read.bindings.reserve(elements.size());
    for (const QJsonValue& element : elements) {
        if (element.isObject())
            read.append(readElement(element.toObject()));
        else
            read.droppedInvalidElement = true;
    }
    return read;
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

/// The collection's rules over its elements as read: what is kept, repaired and normalised, and
/// every note, in the order found.
PersistenceDecoded<QList<ShortcutBinding>> repairedCollection(const StoredElements& read)
{
    const QList<ShortcutBinding>& decodedBindings = read.bindings;
    PersistenceDecoded<QList<ShortcutBinding>> result;
    if (read.droppedInvalidElement)
        result.repairNotes.append(Note::malformed);
    if (read.scopeNeedsMigration)
        result.migrationNotes.append(Note::legacyScopes);
    if (read.folderIDNeedsMigration)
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

        if (p >= ShortcutStore::maximumActiveShortcuts && n.isEnabled) {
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
    if (result.value.size() > ShortcutStore::maximumActiveShortcuts)
        result.restrictionNotes.append(Note::collectionLimit);

    result.repairNotes = ShortcutStore::uniqueNotices(std::move(result.repairNotes));
    result.restrictionNotes = ShortcutStore::uniqueNotices(std::move(result.restrictionNotes));
    result.migrationNotes = ShortcutStore::uniqueNotices(std::move(result.migrationNotes));
    return result;
}

} // namespace

ShortcutStore::ShortcutStore()
    : ShortcutStore(SecurePersistenceFile(defaultFileURL()))
{
}

/// The clean elements of the text this store read last, by their exact text. A save proves its
/// bytes by reading them back; with these, only the elements that changed since are parsed again.
/// Reading through them gives what ShortcutStore::decodeAndRepair gives for the same bytes: a
/// clean element's reading is a function of its text alone, and anything unusual in the array's
/// shape leaves the whole text to the full parse.
class ShortcutStore::ElementReadings {
public:
    PersistenceDecoded<QList<ShortcutBinding>> decodeAndRepair(const QByteArray& bytes)
    {
        // Copies of a store share one set of readings.
        const std::lock_guard lock(m_mutex);
        // The views below point into the text, which must outlive the caller's bytes.
        QByteArray text = bytes;
        if (!text.data_ptr().isMutable())
            text = QByteArray(bytes.constData(), bytes.size());
        const std::optional<QList<QByteArrayView>> elementTexts
            = jsonArrayObjectTexts(text, maximumElementDepth);
        if (!elementTexts)
            return ShortcutStore::decodeAndRepair(bytes);

        StoredElements read;
        read.bindings.reserve(elementTexts->size());
        QHash<QByteArrayView, ShortcutBinding> clean;
        clean.reserve(elementTexts->size());
        for (const QByteArrayView elementText : *elementTexts) {
            if (const auto known = m_clean.constFind(elementText); known != m_clean.cend()) {
                clean.insert(elementText, known.value());
                read.append(known.value(), false, false);
                continue;
            }
            QJsonParseError error;
            const QJsonDocument element = QJsonDocument::fromJson(
                QByteArray::fromRawData(elementText.data(), elementText.size()), &error);
            if (error.error != QJsonParseError::NoError || !element.isObject())
                return ShortcutStore::decodeAndRepair(bytes);
            ElementReading reading = readElement(element.object());
            if (reading.isClean())
                clean.insert(elementText, reading.binding);
            read.append(std::move(reading));
        }
        m_clean = std::move(clean);
        m_text = std::move(text);
        return repairedCollection(read);
    }

    /// The shortcut a clean element text (from its opening brace) read as; absent when no text
    /// read last holds that element clean.
    std::optional<ShortcutBinding> cleanReading(QByteArrayView elementText)
    {
        const std::lock_guard lock(m_mutex);
        const auto known = m_clean.constFind(elementText);
        return known == m_clean.cend() ? std::nullopt : std::optional(known.value());
    }

private:
    /// Stored shortcuts nest a few levels; anything deeper is left to the full parse.
    static constexpr int maximumElementDepth = 32;

    std::mutex m_mutex;
    QByteArray m_text;
    QHash<QByteArrayView, ShortcutBinding> m_clean;
};

namespace {

/// Equal shortcuts can still be written differently: an application compares by its identifier
/// alone, ignoring case, and -0.0 equals 0.0. A proven text is reused only for the same stored form.
bool haveSameStoredForm(const ShortcutBinding& a, const ShortcutBinding& b)
{
    if (a != b || std::bit_cast<quint64>(a.createdAt) != std::bit_cast<quint64>(b.createdAt)
        || std::bit_cast<quint64>(a.holdDuration) != std::bit_cast<quint64>(b.holdDuration))
        return false;
    if (a.applicationScope.isAll())
        return true;
    // Equal scopes list as many applications.
    const QList<ShortcutApplication>& left = a.applicationScope.applications;
    const QList<ShortcutApplication>& right = b.applicationScope.applications;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (left[i].bundleIdentifier != right[i].bundleIdentifier
            || left[i].displayName != right[i].displayName)
            return false;
    }
    return true;
}

// The array as the writer lays it out: each element indented one level, whatever its neighbours.
constexpr QByteArrayView kArrayOpen("[\n");
constexpr QByteArrayView kElementSeparator(",\n");
constexpr QByteArrayView kArrayClose("\n]\n");
constexpr QByteArrayView kEmptyArray("[\n]\n");

/// The text of one shortcut as the writer lays it out inside the array.
QByteArray elementText(const ShortcutBinding& binding)
{
    JSONTextWriter writer(1024);
    write(writer, QList<ShortcutBinding>{binding}, JSONDateForm::referenceSeconds);
    const QByteArray whole = writer.take();
    return whole.sliced(kArrayOpen.size(), whole.size() - kArrayOpen.size() - kArrayClose.size());
}

/// Whether the reading of a shortcut's element text proves that text: clean, equal to the
/// shortcut, and unchanged by normalisation.
bool readingProves(const ElementReading& reading, const ShortcutBinding& binding)
{
    return reading.isClean() && reading.binding == binding
        && reading.binding.normalizedForCompatibility() == reading.binding;
}

/// The element text of one shortcut, once it reads back alone clean, equal and normalised. A text
/// the store has already read clean is not parsed again: its reading is a function of the text.
QByteArray provenElementText(
    const ShortcutBinding& binding, const ProvenShortcutElements::CleanReading& known)
{
    QByteArray text = elementText(binding);
    if (known) {
        const qsizetype brace = text.indexOf('{');
        if (const std::optional<ShortcutBinding> read = known(QByteArrayView(text).sliced(brace));
            read && readingProves(ElementReading{*read}, binding))
            return text;
    }
    QJsonParseError error;
    const QJsonDocument element = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !element.isObject()
        || !readingProves(readElement(element.object()), binding))
        throw PersistenceError::encodedDataInvalid();
    return text;
}

} // namespace

struct ProvenShortcutElements::State {
    struct Entry {
        ShortcutBinding binding;
        QByteArray text;
    };
    mutable std::mutex mutex;
    QHash<QUuid, Entry> entries;
};

ProvenShortcutElements::ProvenShortcutElements()
    : m_state(std::make_unique<State>())
{
}

ProvenShortcutElements::~ProvenShortcutElements() = default;

QByteArray ProvenShortcutElements::encodeProven(
    const QList<ShortcutBinding>& bindings, const CleanReading& known)
{
    const std::lock_guard lock(m_state->mutex);
    if (bindings.isEmpty()) {
        m_state->entries.clear();
        return kEmptyArray.toByteArray();
    }
    QHash<QUuid, State::Entry> proven;
    proven.reserve(bindings.size());
    QList<QByteArray> texts;
    texts.reserve(bindings.size());
    qsizetype size = kArrayOpen.size() + kArrayClose.size() - kElementSeparator.size();
    for (qsizetype p = 0; p < bindings.size(); ++p) {
        const ShortcutBinding& binding = bindings[p];
        // The reader turns these off, so they would not read back as written.
        if (p >= ShortcutStore::maximumActiveShortcuts && binding.isEnabled)
            throw PersistenceError::encodedDataInvalid();
        const auto cached = m_state->entries.constFind(binding.id);
        State::Entry entry = cached != m_state->entries.cend() && haveSameStoredForm(cached->binding, binding)
            ? *cached
            : State::Entry{binding, provenElementText(binding, known)};
        size += entry.text.size() + kElementSeparator.size();
        texts.append(entry.text);
        proven.insert(binding.id, std::move(entry));
    }

    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(kArrayOpen);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            bytes.append(kElementSeparator);
        bytes.append(texts[i]);
    }
    bytes.append(kArrayClose);
    m_state->entries = std::move(proven);
    return bytes;
}

std::optional<ShortcutBinding> ProvenShortcutElements::provenShortcut(const QUuid& id) const
{
    const std::lock_guard lock(m_state->mutex);
    const auto known = m_state->entries.constFind(id);
    if (known == m_state->entries.cend())
        return std::nullopt;
    return known->binding;
}

qsizetype ProvenShortcutElements::provenCount() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->entries.size();
}

ShortcutStore::ShortcutStore(SecurePersistenceFile persistenceFile)
    : m_persistenceFile(std::move(persistenceFile))
    , m_readings(std::make_shared<ElementReadings>())
    , m_proven(std::make_shared<ProvenShortcutElements>())
    , m_codec{encode,
          [readings = m_readings](const QByteArray& bytes) { return readings->decodeAndRepair(bytes); },
          validateForPersistence,
          [proven = m_proven, readings = m_readings](const QList<ShortcutBinding>& bindings) {
              // What this store read clean last (a loaded file) needs no second parse.
              return proven->encodeProven(
                  bindings, [&](QByteArrayView text) { return readings->cleanReading(text); });
          }}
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
    return repairedCollection(readElements(parseStoredArray(bytes)));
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
    return anyStoredElementNeeds(
        bytes, [](const QJsonObject& element) { return storedScopeNeedsMigration(element); });
}

bool ShortcutStore::storedFolderIDsNeedMigration(const QByteArray& bytes)
{
    return anyStoredElementNeeds(bytes, tav::storedFolderIDNeedsMigration);
}

bool ShortcutStore::storedFolderIDNeedsMigration(const QJsonObject& element)
{
    return tav::storedFolderIDNeedsMigration(element);
}

QStringList ShortcutStore::uniqueNotices(QStringList notes)
{
    notes.removeDuplicates();
    return notes;
}

PersistenceLoadResult<QList<ShortcutBinding>> ShortcutStore::load() const
{
    return m_persistenceFile.load(QList<ShortcutBinding>{}, m_codec);
}

void ShortcutStore::save(const QList<ShortcutBinding>& bindings, PersistenceFaultPoint faultPoint) const
{
    // The guarded save runs validateForPersistence before anything else.
    m_persistenceFile.save(bindings, m_codec, faultPoint);
}

} // namespace tav
