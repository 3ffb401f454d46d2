#include "TAV/storage/DataFiles.h"

#include "TAV/storage/FolderDeletionTransaction.h"
#include "TAV/storage/SecurePersistenceFile.h"
#include "TAV/storage/ShortcutFolderStore.h"
#include "TAV/storage/ShortcutPresetStore.h"
#include "TAV/storage/ShortcutStore.h"

namespace tav {

namespace {

/// The primaries of every data file: shortcuts, folders, presets and the folder-deletion marker.
QStringList dataFileURLs()
{
    return {ShortcutStore::defaultFileURL(), ShortcutFolderStore::defaultFileURL(),
        ShortcutPresetStore::defaultFileURL(), FolderDeletionTransactionStore::defaultFileURL()};
}

} // namespace

void removeStaleTemporaryFiles()
{
    SecurePersistenceFile::removeStaleTemporaryFiles(dataFileURLs());
}

} // namespace tav
