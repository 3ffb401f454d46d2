/*
 * Loads and saves the folder list by giving SecurePersistenceFile a codec of three functions. On
 * load, bytes become a JSON array, the reader skips malformed elements, and ShortcutFolderRepair
 * cleans the rest, with each kind of change becoming one repair note. Such notes lead the guarded
 * load to write the cleaned list back. On save the rules are strict: a list that is not valid is
 * refused, not repaired.
 */
#include "TAV/storage/ShortcutFolderStore.h"

#include "TAV/model/ShortcutJSON.h"

#include <QSet>

#include <algorithm>

namespace tav {

QString ShortcutFolderStore::defaultFileURL()
{
    return SecurePersistenceFile::pathInDataDirectory(QStringLiteral("folders.json"));
}

ShortcutFolderRepair ShortcutFolderRepair::of(const QList<ShortcutFolder>& folders)
{
    ShortcutFolderRepair result;
    QSet<QUuid> kept;
    for (const ShortcutFolder& folder : folders) {
        ShortcutFolder copy = folder;
        copy.decodingRequiresRepair = false;
        // Trimmed before the check, so a name of spaces alone counts as empty and is dropped.
        copy.name = folder.name.trimmed();
        if (!ShortcutFolder::isValidName(copy.name)) {
            result.droppedInvalidName = true;
            continue;
        }
        if (kept.contains(copy.id)) {
            result.droppedDuplicateID = true;
            continue;
        }
        // An id is claimed only by a folder that is kept. If a blank-named folder and then "Work"
        // share an id, the first is dropped for its name and "Work" stays.
        kept.insert(copy.id);
        // Read from the original, since the flag on the copy was cleared above.
        result.repairedFolder |= folder.decodingRequiresRepair;
        result.folders.append(std::move(copy));
    }

    // A stable sort keeps folders that compare equal in their file order, so repeated loads give
    // the same layout.
    std::stable_sort(result.folders.begin(), result.folders.end(), ShortcutFolder::layoutOrder);
    for (qsizetype position = 0; position < result.folders.size(); ++position) {
        // Closes gaps and ties: sorted orders 0, 2, 5 become 0, 1, 2 and set reordered, while 0,
        // 1, 2 is left alone.
        if (result.folders[position].sortOrder != position) {
            result.folders[position].sortOrder = position;
            result.reordered = true;
        }
    }
    return result;
}

ShortcutFolderStore::ShortcutFolderStore(SecurePersistenceFile persistenceFile)
    : m_persistenceFile(std::move(persistenceFile))
{
}

PersistenceDecoded<ShortcutFolderStore::Folders> ShortcutFolderStore::decodeAndRepair(const QByteArray& bytes)
{
    ShortcutJSONResult<LossyShortcutFolderArray> read
        = LossyShortcutFolderArray::decode(parseJSONArray(bytes), JSONDateForm::referenceSeconds);
    ShortcutFolderRepair repair = ShortcutFolderRepair::of(read->folders);

    // Already in ascending order, each once.
    QStringList notes;
    if (repair.repairedFolder)
        notes.append(QStringLiteral("A folder name or order value was repaired."));
    if (repair.droppedDuplicateID)
        notes.append(QStringLiteral("A folder with a duplicate ID was isolated."));
    if (repair.droppedInvalidName)
        notes.append(QStringLiteral("A folder with an invalid name was isolated."));
    if (repair.reordered)
        notes.append(QStringLiteral("Folder ordering was normalized."));
    if (read->droppedInvalidElement)
        notes.append(QStringLiteral("One or more malformed folders were isolated."));
    return {std::move(repair.folders), std::move(notes), {}, {}};
}

QByteArray ShortcutFolderStore::encode(const Folders& folders)
{
    return formattedJSON(tav::encode(folders, JSONDateForm::referenceSeconds));
}

void ShortcutFolderStore::validateForPersistence(const Folders& folders)
{
    if (!ShortcutFolder::isValidList(folders))
        throw PersistenceError::invalidCollection(
            QStringLiteral("TAV cannot persist invalid or duplicate folders."));
}

const PersistenceCodec<ShortcutFolderStore::Folders>& ShortcutFolderStore::codec()
{
    // Built on the first call and kept until the program ends, so the returned reference does not
    // depend on any store.
    static const PersistenceCodec<Folders> codec{encode, decodeAndRepair, validateForPersistence};
    return codec;
}

PersistenceLoadResult<ShortcutFolderStore::Folders> ShortcutFolderStore::load() const
{
    return m_persistenceFile.load(Folders{}, codec());
}

void ShortcutFolderStore::save(const Folders& value, PersistenceFaultPoint faultPoint) const
{
    m_persistenceFile.save(value, codec(), faultPoint);
}

} // namespace tav
