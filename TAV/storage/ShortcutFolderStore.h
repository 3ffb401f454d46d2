#pragma once
// The store of "folders.json": the user's folders as one guarded data file, with
// the lenient decode-and-repair, the encoder and the strict check before a write.

#include "TAV/model/ShortcutFolder.h"
#include "TAV/storage/SecurePersistenceFile.h"

#include <QByteArray>
#include <QList>

namespace tav {

/// A folder list brought into stored form, and what had to change; callers word the notes.
struct ShortcutFolderRepair {
    /// Trimmed, in layout order, sortOrder equal to the position, no decode flags.
    QList<ShortcutFolder> folders;
    /// A folder with an empty or too long name was left out.
    bool droppedInvalidName = false;
    /// A folder whose id an earlier kept folder has was left out.
    bool droppedDuplicateID = false;
    /// A kept folder had its name trimmed or its negative sortOrder raised by the reader.
    bool repairedFolder = false;
    /// A kept folder's sortOrder was not its position after sorting.
    bool reordered = false;

    /// Walks the folders in order: invalid names go, then later copies of an id.
    static ShortcutFolderRepair of(const QList<ShortcutFolder>& folders);
};

class ShortcutFolderStore {
public:
    using Folders = QList<ShortcutFolder>;

    /// "folders.json" in the data directory.
    static QString defaultFileURL();

    explicit ShortcutFolderStore(
        SecurePersistenceFile persistenceFile = SecurePersistenceFile(defaultFileURL()));

    const SecurePersistenceFile& persistenceFile() const { return m_persistenceFile; }

    /// Every readable folder, repaired, in layout order with sortOrder equal to the position.
    /// All notes are repair notes, each once, sorted. Throws when the bytes are not a JSON array.
    static PersistenceDecoded<Folders> decodeAndRepair(const QByteArray& bytes);
    /// The list as one pretty-printed array with sorted keys and reference-second dates.
    static QByteArray encode(const Folders& folders);
    /// Throws PersistenceError::invalidCollection for the first folder that may not be written.
    static void validateForPersistence(const Folders& folders);
    /// The three functions above, for the guarded load and save of the file.
    static const PersistenceCodec<Folders>& codec();

    /// The guarded load of the file, with an empty list as the default.
    PersistenceLoadResult<Folders> load() const;
    /// The guarded save (validation first); throws what stopped it.
    void save(
        const Folders& value, PersistenceFaultPoint faultPoint = PersistenceFaultPoint::writePrimary) const;

private:
    SecurePersistenceFile m_persistenceFile;
};

} // namespace tav
