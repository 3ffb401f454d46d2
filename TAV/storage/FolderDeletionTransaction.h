#pragma once
// The marker that guards a folder deletion across its two data-file writes, and
// the start-up completion of a deletion that an earlier run left half done.

#include "TAV/model/Identifiers.h"
#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"
#include "TAV/storage/PersistenceLoadResult.h"
#include "TAV/storage/SecurePersistenceFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <exception>
#include <optional>
#include <utility>

namespace tav {

class ShortcutFolderStore;
class ShortcutStore;

/// One folder deletion in progress, as "folder-transaction.json" names it.
struct FolderDeletionTransaction {
    /// A new identity for each deletion.
    QUuid id;
    /// The folder being deleted.
    QUuid folderID;
    /// When the deletion began.
    ReferenceDate createdAt = 0;

    /// One pretty-printed object with sorted keys: "createdAt", "folderID", "id".
    static QByteArray encode(const FolderDeletionTransaction& transaction);
    /// Reads the marker's bytes. Throws JSONReadError when they are not such an object with all
    /// three keys, and PersistenceError::transactionIncomplete when the date is not finite.
    static FolderDeletionTransaction decode(const QByteArray& bytes);

    bool operator==(const FolderDeletionTransaction&) const = default;
};

/// What reading the marker found; never an exception.
struct FolderTransactionLoadResult {
    enum class Kind { valid, corrupt, readFailure, missing };

    Kind kind = Kind::missing;
    /// For `valid`.
    std::optional<FolderDeletionTransaction> transaction;
    /// For `corrupt` and `readFailure`: the sentence to show.
    QString message;

    static FolderTransactionLoadResult valid(FolderDeletionTransaction transaction);
    static FolderTransactionLoadResult corrupt(QString message);
    static FolderTransactionLoadResult readFailure(QString message);
    static FolderTransactionLoadResult missing() { return {}; }

    bool operator==(const FolderTransactionLoadResult&) const = default;
};

/// One guarded load the completion ran, as the start-up status reports it.
struct FolderDeletionLoadReport {
    /// "shortcuts.json" or "folders.json".
    QString fileName;
    PersistenceLoadState state = PersistenceLoadState::missing;
    std::optional<QString> message;
    std::optional<QString> damagedFileURL;

    bool operator==(const FolderDeletionLoadReport&) const = default;
};

/// How the start-up completion ended, with everything the start-up needs to report it.
struct FolderDeletionCompletion {
    enum class Outcome {
        /// There was no marker; nothing was read or written.
        noPendingDeletion,
        /// The deletion the marker named is finished and the marker is gone.
        completed,
        /// The marker stays; folder and shortcut writes must stay blocked.
        failed,
    };

    Outcome outcome = Outcome::noPendingDeletion;
    /// The loads of "shortcuts.json" and "folders.json", in that order, when they ran; also
    /// when the completion then failed, since a load may already have repaired or recovered a file.
    QList<FolderDeletionLoadReport> loads;
    /// For `failed`: what stopped the completion, unchanged, and its user-facing description.
    std::exception_ptr error;
    QString errorDescription;

    bool operator==(const FolderDeletionCompletion&) const = default;
};

/// Owns "folder-transaction.json": writes it when a deletion begins, reads it back, and finishes
/// the deletion it names. Cheap to copy; it holds only the marker's location and fault hook.
class FolderDeletionTransactionStore {
public:
    using FaultInjector = SecurePersistenceFile::FaultInjector;

    /// "folder-transaction.json" in the data directory.
    static QString defaultFileURL();

    explicit FolderDeletionTransactionStore(
        QString fileURL = defaultFileURL(), FaultInjector faultInjector = {});

    const QString& fileURL() const { return m_fileURL; }
    const FaultInjector& faultInjector() const { return m_faultInjector; }
    void setFaultInjector(FaultInjector faultInjector) { m_faultInjector = std::move(faultInjector); }

    /// The guarded file that writes and removes the marker, built for each use so that it carries
    /// the current fault injector. The folder delete removes the marker through it.
    SecurePersistenceFile markerFile() const;

    /// Checks the four lists and the proposal (the folder exists now, and afterwards neither it
    /// nor any shortcut refers to it), then writes the marker. Throws what stopped it; nothing
    /// is written then.
    void begin(const QUuid& folderID, const QList<ShortcutBinding>& currentBindings,
        const QList<ShortcutFolder>& currentFolders, const QList<ShortcutBinding>& proposedBindings,
        const QList<ShortcutFolder>& proposedFolders) const;

    /// Reads the marker (bounded, after tightening its permissions); never throws and never
    /// consults the fault injector.
    FolderTransactionLoadResult load() const;

    /// Finishes the deletion a marker names from whatever the two data files hold now: moves the
    /// folder's shortcuts to "My Shortcuts", removes the folder, renumbers the rest, saves
    /// shortcuts, then folders, then removes the marker. Any failure leaves the marker for the
    /// next start-up. Never throws a storage error; the outcome carries it.
    FolderDeletionCompletion finishPending(
        const ShortcutStore& shortcutStore, const ShortcutFolderStore& folderStore) const;

private:
    void complete(const FolderDeletionTransaction& transaction, const ShortcutStore& shortcutStore,
        const ShortcutFolderStore& folderStore, QList<FolderDeletionLoadReport>& loads) const;

    QString m_fileURL;
    FaultInjector m_faultInjector;
};

} // namespace tav
