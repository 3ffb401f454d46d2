#pragma once
// The store of "shortcuts.json": how the shortcut list is written, how a stored
// list is read back and repaired (every problem becomes a note), the strict
// check every list passes before it is written, and the folder detach repair.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/storage/SecurePersistenceFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>

namespace tav {

/// The encoder a save uses: it keeps, by shortcut id, the element text of each shortcut it has
/// already proven (decoded alone, clean, equal to the shortcut and unchanged by normalisation),
/// and encodes and proves only the shortcuts that differ from their proven form. Its bytes are
/// ShortcutStore::encode's, the concatenation of proven element texts with fixed separators.
/// Copies of a store share one; it is safe to use from several threads.
class ProvenShortcutElements {
public:
    ProvenShortcutElements();
    ~ProvenShortcutElements();

    /// The shortcut a clean element text (from its opening brace) read as, if it was read.
    using CleanReading = std::function<std::optional<ShortcutBinding>(QByteArrayView elementText)>;

    /// The list as ShortcutStore::encode writes it; throws PersistenceError::encodedDataInvalid
    /// when an element would not read back clean to exactly its shortcut, or an enabled shortcut
    /// lies past the active limit (the reader would turn it off). A failure changes nothing.
    /// `known` answers for texts already read: an element text it reads as its shortcut is proven
    /// without a parse, so the first save after a load parses only what changed.
    QByteArray encodeProven(const QList<ShortcutBinding>& bindings, const CleanReading& known = {});
    /// The shortcut whose proven text the next save reuses for `id`, absent when there is none;
    /// after a save, exactly the shortcuts of the list it wrote.
    std::optional<ShortcutBinding> provenShortcut(const QUuid& id) const;
    qsizetype provenCount() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ShortcutStore {
public:
    /// The active limit: shortcuts past this position are kept but turned off.
    static constexpr qsizetype maximumActiveShortcuts = 2000;
    /// Editing limits of a stored shortcut; exceeding one only adds a restriction note.
    static constexpr qsizetype maximumEditableTerminalScriptBytes = 32768;

    /// A store over "shortcuts.json" in the data directory, at the standard size limit.
    ShortcutStore();
    explicit ShortcutStore(SecurePersistenceFile persistenceFile);

    /// The path of a data file in the data directory (SecurePersistenceFile::pathInDataDirectory).
    static QString dataFileURL(const QString& name);
    /// The location of "shortcuts.json".
    static QString defaultFileURL();

    const SecurePersistenceFile& persistenceFile() const { return m_persistenceFile; }
    SecurePersistenceFile& persistenceFile() { return m_persistenceFile; }

    /// The list as a pretty-printed JSON array with sorted keys, dates in seconds since 2001.
    static QByteArray encode(const QList<ShortcutBinding>& bindings);
    /// Reads a stored list leniently: what can be kept, repaired and normalised, with the
    /// repair, restriction and migration notes in the order they were found. Throws when the
    /// bytes are not JSON or not an array.
    static PersistenceDecoded<QList<ShortcutBinding>> decodeAndRepair(const QByteArray& bytes);
    /// Throws the first reason (PersistenceError::invalidCollection) the list may not be written.
    static void validateForPersistence(const QList<ShortcutBinding>& bindings);
    /// The same list, with every shortcut of a folder not in `validFolderIDs` moved to the root.
    static QList<ShortcutBinding> detachingMissingFolders(
        QList<ShortcutBinding> bindings, const QSet<QUuid>& validFolderIDs);

    /// Whether any stored element keeps its application scope in an older or damaged form.
    /// Throws when the bytes are not JSON or not an array.
    static bool storedScopesNeedMigration(const QByteArray& bytes);
    /// Whether any stored element lacks a well-formed "folderID" (a UUID text or null).
    /// Throws when the bytes are not JSON or not an array.
    static bool storedFolderIDsNeedMigration(const QByteArray& bytes);
    /// The element's answer of the JSON form's storedFolderIDNeedsMigration.
    static bool storedFolderIDNeedsMigration(const QJsonObject& element);
    /// The notes with every repeated text removed, first occurrences kept in place.
    static QStringList uniqueNotices(QStringList notes);

    /// encode, decodeAndRepair and validateForPersistence, for the guarded load and save. Its
    /// decoder remembers the clean elements it read, so that reading a text again parses only
    /// the elements that changed; its answers are decodeAndRepair's. A save encodes through the
    /// store's ProvenShortcutElements, so it proves only the shortcuts that changed.
    const PersistenceCodec<QList<ShortcutBinding>>& codec() const { return m_codec; }

    /// The guarded load of the file, with an empty list as the default.
    PersistenceLoadResult<QList<ShortcutBinding>> load() const;
    /// Validates the list, then the guarded save; throws what stopped it.
    void save(const QList<ShortcutBinding>& bindings,
        PersistenceFaultPoint faultPoint = PersistenceFaultPoint::writePrimary) const;

private:
    class ElementReadings;

    SecurePersistenceFile m_persistenceFile;
    std::shared_ptr<ElementReadings> m_readings;
    std::shared_ptr<ProvenShortcutElements> m_proven;
    PersistenceCodec<QList<ShortcutBinding>> m_codec;
};

} // namespace tav
