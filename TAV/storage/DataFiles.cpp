#include "TAV/storage/DataFiles.h"

#include "TAV/storage/FolderDeletionTransaction.h"
#include "TAV/storage/SecurePersistenceFile.h"
#include "TAV/storage/ShortcutFolderStore.h"
#include "TAV/storage/ShortcutPresetStore.h"
#include "TAV/storage/ShortcutStore.h"

namespace tav {

QStringList dataFileURLs()
{
    return {ShortcutStore::defaultFileURL(), ShortcutFolderStore::defaultFileURL(),
        ShortcutPresetStore::defaultFileURL(), FolderDeletionTransactionStore::defaultFileURL()};
}

void removeStaleTemporaryFiles()
{
    SecurePersistenceFile::removeStaleTemporaryFiles(dataFileURLs());
}

} // namespace tav
