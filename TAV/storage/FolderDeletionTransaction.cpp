/*
 * Makes the deletion of a folder, which touches both the shortcut file and the folder file,
 * survive an interruption. begin checks the planned change and writes a small marker naming the
 * folder, but saves neither collection itself. finishPending reads the marker through load and, if
 * it is valid, lets complete apply the deletion to whatever the two files now hold. The marker is
 * removed last, so a completion that stops halfway can be repeated from the start with the same
 * result.
 */
#include "TAV/storage/FolderDeletionTransaction.h"

#include "TAV/model/ShortcutJSON.h"
#include "TAV/storage/ShortcutFolderStore.h"
#include "TAV/storage/ShortcutStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

const QString kFileName = QStringLiteral("folder-transaction.json");

namespace Key {
const QString id = QStringLiteral("id");
const QString folderID = QStringLiteral("folderID");
const QString createdAt = QStringLiteral("createdAt");
} // namespace Key

const QString kDeletionUnverified = QStringLiteral("TAV could not verify the folder deletion safely.");
// Messages ending in a colon are prefixes to which load appends the underlying error; the others
// stand as whole sentences.
const QString kMarkerUnverified = QStringLiteral("TAV could not verify the pending folder operation safely.");
const QString kOversized = QStringLiteral("The pending folder operation is oversized.");
const QString kUndecodable = QStringLiteral("TAV could not decode its pending folder operation: ");
const QString kUnreadable = QStringLiteral("TAV could not read its pending folder operation: ");
// This and the folder message below are used only when the failed load brings no message of its
// own.
const QString kShortcutsUnloaded
    = QStringLiteral("TAV could not load shortcuts to finish the pending folder operation.");
const QString kFoldersUnloaded
    = QStringLiteral("TAV could not load folders to finish the pending folder operation.");

// A template because the two stores load different list types; the report leaves the loaded value
// out, so complete can still move it afterwards.
template <typename T>
FolderDeletionLoadReport reportOf(const SecurePersistenceFile& file, const PersistenceLoadResult<T>& result)
{
    return {file.fileName(), result.state, result.message, result.damagedFileURL};
}

bool containsFolder(const QList<ShortcutFolder>& folders, const QUuid& folderID)
{
    return std::any_of(
        folders.begin(), folders.end(), [&](const ShortcutFolder& f) { return f.id == folderID; });
}

} // namespace

// MARK: the marker's JSON form

QByteArray FolderDeletionTransaction::encode(const FolderDeletionTransaction& transaction)
{
    // The date is written as a number of seconds, which decode depends on: it rejects a createdAt
    // that is not a JSON number.
    return formattedJSON(QJsonObject{
        {Key::createdAt, encodeDate(transaction.createdAt, JSONDateForm::referenceSeconds)},
        {Key::folderID, uuidString(transaction.folderID)},
        {Key::id, uuidString(transaction.id)},
    });
}

// Throws JSONReadError for a wrong shape or field and PersistenceError for a date that is not
// finite. load catches both kinds and reports either as a corrupt marker.
FolderDeletionTransaction FolderDeletionTransaction::decode(const QByteArray& bytes)
{
    const QJsonValue value = parseJSON(bytes);
    if (!value.isObject())
        throw JSONReadError(description(ShortcutJSONError::notAnObject));
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = decodeUuid(object.value(Key::id));
    const std::optional<QUuid> folderID = decodeUuid(object.value(Key::folderID));
    const QJsonValue createdAt = object.value(Key::createdAt);
    // A missing createdAt yields an undefined value, for which isDouble() is false, so absence and
    // a wrong type end in the same error.
    if (!id || !folderID || !createdAt.isDouble())
        throw JSONReadError(description(ShortcutJSONError::missingOrInvalidField));
    // A date that is a number but no real moment is a marker nobody wrote.
    if (!std::isfinite(createdAt.toDouble()))
        throw PersistenceError::transactionIncomplete(kMarkerUnverified);
    return {*id, *folderID, createdAt.toDouble()};
}

// Of these three results only this one carries a transaction, so callers must check the kind
// before dereferencing it, as finishPending does.
FolderTransactionLoadResult FolderTransactionLoadResult::valid(FolderDeletionTransaction transaction)
{
    return {Kind::valid, std::move(transaction), {}};
}

FolderTransactionLoadResult FolderTransactionLoadResult::corrupt(QString message)
{
    return {Kind::corrupt, std::nullopt, std::move(message)};
}

FolderTransactionLoadResult FolderTransactionLoadResult::readFailure(QString message)
{
    return {Kind::readFailure, std::nullopt, std::move(message)};
}

// MARK: the store

QString FolderDeletionTransactionStore::defaultFileURL()
{
    return SecurePersistenceFile::pathInDataDirectory(kFileName);
}

FolderDeletionTransactionStore::FolderDeletionTransactionStore(QString fileURL, FaultInjector faultInjector)
    : m_fileURL(std::move(fileURL))
    , m_faultInjector(std::move(faultInjector))
{
}

SecurePersistenceFile FolderDeletionTransactionStore::markerFile() const
{
    // Built anew for each use, with the store's fault injector, so injected faults can reach the
    // writing and the removal of the marker.
    return SecurePersistenceFile(m_fileURL, SecurePersistenceFile::standardMaximumSize, m_faultInjector);
}

// Must run before either collection is saved with the folder gone, since currentFolders has to
// contain it still. Any failed check throws before the marker is written, leaving the disk as it
// was.
void FolderDeletionTransactionStore::begin(const QUuid& folderID,
    const QList<ShortcutBinding>& currentBindings, const QList<ShortcutFolder>& currentFolders,
    const QList<ShortcutBinding>& proposedBindings, const QList<ShortcutFolder>& proposedFolders) const
{
    ShortcutStore::validateForPersistence(currentBindings);
    ShortcutFolderStore::validateForPersistence(currentFolders);
    ShortcutStore::validateForPersistence(proposedBindings);
    ShortcutFolderStore::validateForPersistence(proposedFolders);

    // A shortcut outside any folder has no folderID and never matches. One proposed shortcut that
    // still points at the folder is enough to refuse the deletion, because it would be left
    // referring to a folder that no longer exists.
    const bool stillReferenced = std::any_of(proposedBindings.begin(), proposedBindings.end(),
        [&](const ShortcutBinding& b) { return b.folderID == folderID; });
    if (!containsFolder(currentFolders, folderID) || containsFolder(proposedFolders, folderID)
        || stillReferenced)
        throw PersistenceError::transactionIncomplete(kDeletionUnverified);

    // The marker gets a fresh id and the current time, but complete acts on the folderID alone.
    const QByteArray bytes
        = FolderDeletionTransaction::encode({QUuid::createUuid(), folderID, referenceDateNow()});
    // Only a marker that reads back can finish the deletion after a crash.
    FolderDeletionTransaction::decode(bytes);
    markerFile().writeTransactionMarker(bytes);
}

FolderTransactionLoadResult FolderDeletionTransactionStore::load() const
{
    // Without a data location nothing was ever written, so no deletion can be pending.
    if (!QDir::isAbsolutePath(m_fileURL) || !QFileInfo::exists(m_fileURL))
        return FolderTransactionLoadResult::missing();

    // Built without the fault injector, unlike markerFile(), so injected faults do not affect this
    // read.
    const SecurePersistenceFile file(m_fileURL);
    try {
        file.secureExistingFiles();
    } catch (const std::exception& error) {
        // A failure here is reported as a read failure rather than corruption: the marker's
        // content has not been looked at yet.
        return FolderTransactionLoadResult::readFailure(kUnreadable + persistenceErrorDescription(error));
    }

    const PersistenceReadResult read = file.readIfPresent(m_fileURL);
    switch (read.kind) {
    // The file can still disappear between the existence check above and this read; that too means
    // nothing is pending.
    case PersistenceReadResult::Kind::missing:
        return FolderTransactionLoadResult::missing();
    case PersistenceReadResult::Kind::rejected:
        return FolderTransactionLoadResult::corrupt(kOversized);
    case PersistenceReadResult::Kind::failed:
        return FolderTransactionLoadResult::readFailure(kUnreadable + read.errorDescription);
    case PersistenceReadResult::Kind::data:
        break;
    }

    try {
        return FolderTransactionLoadResult::valid(FolderDeletionTransaction::decode(read.data));
    } catch (const JSONReadError& error) {
        return FolderTransactionLoadResult::corrupt(kUndecodable + error.description());
    } catch (const PersistenceError& error) {
        return FolderTransactionLoadResult::corrupt(error.description());
    }
}

// Failures derived from std::exception are returned in the result instead of thrown, with the
// exception kept so that the caller can rethrow it. With no marker the result comes back as
// constructed, without load reports, and neither store is touched.
FolderDeletionCompletion FolderDeletionTransactionStore::finishPending(
    const ShortcutStore& shortcutStore, const ShortcutFolderStore& folderStore) const
{
    FolderDeletionCompletion result;
    try {
        const FolderTransactionLoadResult marker = load();
        switch (marker.kind) {
        case FolderTransactionLoadResult::Kind::missing:
            return result;
        case FolderTransactionLoadResult::Kind::corrupt:
        case FolderTransactionLoadResult::Kind::readFailure:
            // A marker nobody can read still says a deletion was cut short; the start-up keeps
            // both collections read-only rather than guess.
            throw PersistenceError::transactionIncomplete(marker.message);
        case FolderTransactionLoadResult::Kind::valid:
            break;
        }
        // The reports go straight into the result, so those already gathered survive when complete
        // throws.
        complete(*marker.transaction, shortcutStore, folderStore, result.loads);
        result.outcome = FolderDeletionCompletion::Outcome::completed;
    } catch (const std::exception& error) {
        result.outcome = FolderDeletionCompletion::Outcome::failed;
        // std::current_exception() yields the active exception only while it is being handled, so
        // it has to be captured inside this block.
        result.error = std::current_exception();
        result.errorDescription = persistenceErrorDescription(error);
    }
    return result;
}

void FolderDeletionTransactionStore::complete(const FolderDeletionTransaction& transaction,
    const ShortcutStore& shortcutStore, const ShortcutFolderStore& folderStore,
    QList<FolderDeletionLoadReport>& loads) const
{
    // Both loads run first: each may repair or recover its own file, and both are reported.
    PersistenceLoadResult<QList<ShortcutBinding>> shortcutLoad = shortcutStore.load();
    PersistenceLoadResult<QList<ShortcutFolder>> folderLoad = folderStore.load();
    // Both reports are added before either load is judged, so the caller learns about both files
    // even when the first one stops the completion.
    loads.append(reportOf(shortcutStore.persistenceFile(), shortcutLoad));
    loads.append(reportOf(folderStore.persistenceFile(), folderLoad));

    // A missing shortcut file is accepted, unlike a missing folder file below: it simply means
    // there are no shortcuts to detach. Both checks come before the first save, so a refusal
    // writes neither list.
    if (isUnusable(shortcutLoad.state))
        throw PersistenceError::transactionIncomplete(shortcutLoad.message.value_or(kShortcutsUnloaded));
    // The folder existed when the deletion began, so a missing folder file means the data is not
    // what the marker was written against.
    if (!folderLoad.value || folderLoad.state == PersistenceLoadState::missing
        || isUnusable(folderLoad.state))
        throw PersistenceError::transactionIncomplete(folderLoad.message.value_or(kFoldersUnloaded));

    // Stays empty when the shortcut file is missing, and that empty list is then saved.
    QList<ShortcutBinding> bindings;
    if (shortcutLoad.state != PersistenceLoadState::missing && shortcutLoad.value)
        bindings = std::move(*shortcutLoad.value);
    // The shortcuts themselves are kept; they only lose their folder. On a repeated run none
    // matches any more and the list stays as it is.
    for (ShortcutBinding& binding : bindings)
        if (binding.folderID == transaction.folderID)
            binding.folderID.reset();

    QList<ShortcutFolder> folders = std::move(*folderLoad.value);
    // Removing nothing is fine: an earlier run may have saved the folders and stopped before the
    // marker was removed.
    folders.removeIf([&](const ShortcutFolder& f) { return f.id == transaction.folderID; });
    // Closes the gap in the order: with A, B and C at 0, 1 and 2, deleting B leaves A at 0 and C
    // at 1. The numbers follow the list's positions, not the old sortOrder values.
    for (qsizetype position = 0; position < folders.size(); ++position)
        folders[position].sortOrder = position;

    // Shortcuts first: an interruption before the folder save leaves the folder present and
    // empty, and the next completion removes it. Each save validates its list before writing.
    shortcutStore.save(bindings, PersistenceFaultPoint::writePrimary);
    folderStore.save(folders, PersistenceFaultPoint::writePrimary);
    // Reached only when both saves succeeded. If either throws, the marker stays and the next
    // finishPending tries again.
    markerFile().removeTransactionMarker();
}

} // namespace tav
