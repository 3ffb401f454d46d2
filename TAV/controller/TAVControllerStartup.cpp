// The controller's start-up loading: a pending folder deletion finished first, then
// the folders, the shortcuts (with missing folder references repaired) and the
// presets, their notes joined into one persistent storage status.
#include "TAV/controller/TAVController.h"

namespace tav {

namespace {

const QString deletionCompletedText = QStringLiteral("TAV completed an interrupted folder deletion safely.");
const QString folderReferencesMovedText
    = QStringLiteral("Missing folder references were moved to My Shortcuts.");
const QString folderRepairUnsavedText
    = QStringLiteral("TAV repaired missing folder references in memory but could not persist the repair: ");

} // namespace

/// The notes of the start-up loads and the status kind they add up to.
struct TAVController::StartupNotes {
    QStringList notes;
    std::optional<StatusKind> kind;

    void add(const QString& note, StatusKind noteKind)
    {
        notes.append(note);
        kind = noteKind;
    }

    /// A load's message joins the notes; repaired or recovered data warns, unusable data is an error,
    /// and the other states leave the kind alone.
    void add(PersistenceLoadState state, const std::optional<QString>& message)
    {
        if (!message)
            return;
        notes.append(*message);
        switch (state) {
        case PersistenceLoadState::missing:
        case PersistenceLoadState::valid:
            break;
        case PersistenceLoadState::repaired:
        case PersistenceLoadState::recoveredFromBackup:
            if (kind != StatusKind::error)
                kind = StatusKind::warning;
            break;
        case PersistenceLoadState::unrecoverableCorruption:
        case PersistenceLoadState::readFailure:
            kind = StatusKind::error;
            break;
        }
    }

    std::optional<StatusLine> status() const
    {
        // A load that the completion of a deletion already reported may report the same again.
        const QStringList shown = ShortcutStore::uniqueNotices(notes);
        if (!kind || shown.isEmpty())
            return std::nullopt;
        return StatusLine{*kind, shown.join(QLatin1Char(' '))};
    }
};

FinishPendingFolderDeletion finishingPendingFolderDeletions(FolderDeletionTransactionStore transactions)
{
    return [transactions = std::move(transactions)](
               const ShortcutStore& store, const ShortcutFolderStore& folderStore) {
        return transactions.finishPending(store, folderStore);
    };
}

void TAVController::loadStoredData()
{
    StartupNotes startup;

    if (m_finishPendingFolderDeletion) {
        const FolderDeletionCompletion completion = m_finishPendingFolderDeletion(m_store, m_folderStore);
        switch (completion.outcome) {
        case FolderDeletionCompletion::Outcome::noPendingDeletion:
            break;
        case FolderDeletionCompletion::Outcome::completed:
            startup.add(deletionCompletedText, StatusKind::warning);
            break;
        case FolderDeletionCompletion::Outcome::failed:
            blockWrites(true, true, false);
            startup.add(completion.errorDescription, StatusKind::error);
            break;
        }
        // The completion's own loads may have repaired or recovered a file; that is news too.
        for (const FolderDeletionLoadReport& load : completion.loads)
            startup.add(load.state, load.message);
    }

    const PersistenceLoadResult<QList<ShortcutFolder>> folders = m_folderStore.load();
    publishFolders(folders.value.value_or(QList<ShortcutFolder>{}));
    startup.add(folders.state, folders.message);
    if (isUnusable(folders.state)) {
        blockWrites(true, true, false);
    }

    const PersistenceLoadResult<QList<ShortcutBinding>> shortcuts = m_store.load();
    const QList<ShortcutBinding> loaded = shortcuts.value.value_or(QList<ShortcutBinding>{});
    startup.add(shortcuts.state, shortcuts.message);
    if (isUnusable(shortcuts.state))
        blockWrites(true, false, false);

    if (m_folderWritesBlocked) {
        // Folders that could not be loaded may still exist on disk; their shortcuts keep them.
        publishBindings(loaded);
    } else {
        QSet<QUuid> folderIDs;
        for (const ShortcutFolder& folder : m_folders)
            folderIDs.insert(folder.id);
        const QList<ShortcutBinding> repaired = ShortcutStore::detachingMissingFolders(loaded, folderIDs);
        publishBindings(repaired);
        if (repaired != loaded && !m_shortcutWritesBlocked) {
            try {
                m_store.save(repaired, PersistenceFaultPoint::writePrimary);
                startup.add(folderReferencesMovedText, startup.kind.value_or(StatusKind::warning));
            } catch (const std::exception& error) {
                blockWrites(true, false, false);
                startup.add(folderRepairUnsavedText + persistenceErrorDescription(error), StatusKind::error);
            }
        }
    }

    const PersistenceLoadResult<QList<ShortcutPreset>> presets = m_presetStore.load();
    publishCustomPresets(presets.value.value_or(QList<ShortcutPreset>{}));
    startup.add(presets.state, presets.message);
    if (isUnusable(presets.state))
        blockWrites(false, false, true);

    setPersistentPersistenceStatus(startup.status());
    if (m_persistentPersistenceStatus)
        setStatus(*m_persistentPersistenceStatus);
}

} // namespace tav
