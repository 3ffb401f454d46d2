// SecurePersistenceFile's load, recovery and save policy, shared by every data
// collection. It lives here once, over PersistenceCollection's slots, rather
// than in a template per collection type; SecurePersistenceFile.cpp keeps the
// file system steps it is built from.
#include "TAV/storage/PersistenceLoadResult.h"
#include "TAV/storage/SecurePersistenceFile.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace tav {

namespace {

using State = PersistenceLoadState;
using Slot = PersistenceCollection::Slot;
using ReadKind = PersistenceReadResult::Kind;

const QString safelyUpdated = QStringLiteral("TAV safely updated its saved data.");

QString joined(const QStringList& notes)
{
    return notes.join(QLatin1Char(' '));
}

// Uses lstat, so a dangling symbolic link still counts as something there. Only ENOENT and ENOTDIR
// mean absence; any other failure, such as EACCES, returns true because the path may well be
// occupied.
bool somethingAt(const QString& path)
{
    struct stat st { };
    const int rc = ::lstat(QFile::encodeName(path).constData(), &st);
    return rc == 0 || (errno != ENOENT && errno != ENOTDIR);
}

} // namespace

// Checks the new bytes, keeps a copy of what is on disk, and only then replaces the primary.
// Besides being passed to consult, faultPoint selects policy: with writePrimary a primary needing
// repair is copied first, while the repair at load passes writeRepair because it has already
// preserved those bytes.
void SecurePersistenceFile::saveCollection(
    PersistenceCollection& collection, Slot slot, PersistenceFaultPoint faultPoint) const
{
    collection.validate(slot);
    // When encodeProven returns bytes they are used as they are and the trial decode below is
    // skipped. Bytes from plain encode must decode again without needing a rewrite, otherwise the
    // save would store data that the next load has to repair. The size limit applies to both.
    std::optional<QByteArray> proven = collection.encodeProven(slot);
    const QByteArray encoded = proven ? std::move(*proven) : collection.encode(slot);
    if (encoded.size() > m_maximumSize)
        throw PersistenceError::fileTooLarge(m_maximumSize);
    if (!proven && collection.decode(encoded, PersistenceCollection::checkSlot).requiresRewrite())
        throw PersistenceError::encodedDataInvalid();

    ensureDirectory();
    const PersistenceReadResult current = readIfPresent(m_fileURL);
    switch (current.kind) {
    case ReadKind::missing:
        break;
    // Bytes that could not be read cannot be kept as a backup or a damaged copy, so replacing this
    // file would lose them. The save stops instead.
    case ReadKind::rejected:
    case ReadKind::failed:
        throw PersistenceError::existingDataCannotBeReplaced();
    case ReadKind::data: {
        PersistenceNotes currentNotes;
        // A match with the remembered bytes saves decoding the whole file again and leaves
        // currentNotes empty, which leads to the backup branch. Bytes that fail to decode stop the
        // save, so an ordinary save does not replace a corrupt primary.
        if (!isKnownClean(current.data, collection)) {
            try {
                currentNotes = collection.decode(current.data, PersistenceCollection::checkSlot);
            } catch (...) {
                throw PersistenceError::existingDataCannotBeReplaced();
            }
        }
        // The backup is written before the primary. With A on disk and B being saved, A goes to
        // the backup and then B to the primary. If the backup write throws, the primary is still
        // A.
        if (!currentNotes.requiresRewrite()) {
            try {
                consult(PersistenceFaultPoint::writeBackup);
                atomicWrite(current.data, backupURL());
            } catch (...) {
                throw PersistenceError::existingDataCannotBeReplaced();
            }
        } else if (faultPoint == PersistenceFaultPoint::writePrimary) {
            // A primary that still needs repair never becomes the backup, so an ordinary save keeps
            // a damaged copy first: the repair rewrite at load may have failed before making one.
            if (!writeDamagedCopy(current.data))
                throw PersistenceError::existingDataCannotBeReplaced();
        }
        break;
    }
    }

    consult(faultPoint);
    atomicWrite(encoded, m_fileURL);
    // Reached only once the write has returned, so a failed save leaves the earlier remembered
    // bytes in place.
    rememberClean(encoded, collection);
}

// Both the bytes and the codec must match, since data that is clean for one codec may need repair
// under another. The null test is needed because Qt treats a null and an empty QByteArray as
// equal, so an empty file could otherwise match when nothing has been remembered.
bool SecurePersistenceFile::isKnownClean(
    const QByteArray& bytes, const PersistenceCollection& collection) const
{
    return m_knownCleanCodec == collection.codecIdentity() && !m_knownCleanBytes.isNull()
        && m_knownCleanBytes == bytes;
}

// Holds one entry: each call replaces the bytes and the codec identity together, and isKnownClean
// relies on the two belonging to each other.
void SecurePersistenceFile::rememberClean(
    const QByteArray& bytes, const PersistenceCollection& collection) const
{
    m_knownCleanBytes = bytes;
    m_knownCleanCodec = collection.codecIdentity();
}

// Turns the state of primary and backup into one outcome: a state, the slot holding usable data, a
// message, and where damaged data was preserved. An empty slot means nothing was loaded. The
// backup is read only when the primary gives no usable data.
PersistenceLoadOutcome SecurePersistenceFile::loadCollection(PersistenceCollection& collection) const
{
    const QString name = fileName();
    try {
        // Runs before either file is read; if it throws, the load ends here with readFailure and
        // no contents are looked at.
        secureExistingFiles();
    } catch (const std::exception& error) {
        return {State::readFailure, std::nullopt,
            QStringLiteral("TAV could not secure ") + name + QStringLiteral(": ")
                + persistenceErrorDescription(error),
            std::nullopt};
    }

    const PersistenceReadResult primary = readIfPresent(m_fileURL);
    switch (primary.kind) {
    case ReadKind::data: {
        PersistenceNotes notes;
        try {
            // Damage that decode can repair comes back as notes and is handled further down. An
            // exception means the primary gave no usable collection, so the backup is tried.
            notes = collection.decode(primary.data, PersistenceCollection::primarySlot);
        } catch (const std::exception& error) {
            const QString decodeError = persistenceErrorDescription(error);
            const PersistenceReadResult backup = readIfPresent(backupURL());
            // No damaged copy is made before this call, because recoverFromBackup preserves the
            // primary bytes itself once the backup has proved usable.
            if (backup.kind == ReadKind::data)
                return recoverFromBackup(collection, primary.data, false, backup.data, decodeError);
            const std::optional<QString> copy = writeDamagedCopy(primary.data);
            if (backup.kind == ReadKind::missing)
                return {State::unrecoverableCorruption, std::nullopt,
                    QStringLiteral("TAV could not decode ") + name
                        + QStringLiteral(", and no valid backup is available. The damaged data was not "
                                         "overwritten."),
                    copy};
            return {State::unrecoverableCorruption, std::nullopt,
                QStringLiteral("TAV could not decode ") + name + QStringLiteral(" or read its backup: ")
                    + backup.errorDescription + QStringLiteral(". The damaged data was not overwritten."),
                copy};
        }

        // The original bytes are preserved before the save, and a throw there prevents the
        // overwrite. saveCollection then finds the same primary still needing a rewrite; because
        // it is given writeRepair, it neither copies it to the backup nor makes a second damaged
        // copy, so the existing backup survives.
        if (notes.requiresRewrite()) {
            std::optional<QString> preserved;
            try {
                preserved = preserveDamagedBytes(primary.data);
                saveCollection(
                    collection, PersistenceCollection::primarySlot, PersistenceFaultPoint::writeRepair);
            } catch (const std::exception& error) {
                // The decoded collection is still usable, so a failed write keeps the repaired
                // state and the primary slot. Migration notes are included here, unlike in the
                // success message.
                QString text = joined(notes.repairNotes + notes.migrationNotes + notes.restrictionNotes);
                if (text.isEmpty())
                    text = safelyUpdated;
                return {State::repaired, PersistenceCollection::primarySlot,
                    text + QStringLiteral(" The repaired data is in memory, but TAV could not save it: ")
                        + persistenceErrorDescription(error),
                    std::nullopt};
            }
            // A load that only migrated data returns repaired with no message. If the notes exist
            // but hold no text, as with a list of one empty string, the general sentence is shown
            // instead.
            const QStringList shown = notes.repairNotes + notes.restrictionNotes;
            std::optional<QString> message;
            if (!shown.isEmpty())
                message = joined(shown).isEmpty() ? safelyUpdated : joined(shown);
            return {State::repaired, PersistenceCollection::primarySlot, message, preserved};
        }
        // Lets the next save skip decoding this file if it is unchanged. Restriction notes that
        // need no rewrite also come this way: they are reported as repaired, though nothing is
        // written.
        rememberClean(primary.data, collection);
        if (!notes.restrictionNotes.isEmpty())
            return {State::repaired, PersistenceCollection::primarySlot,
                restrictionsMessage(notes.restrictionNotes), std::nullopt};
        return {State::valid, PersistenceCollection::primarySlot, std::nullopt, std::nullopt};
    }

    case ReadKind::rejected: {
        const PersistenceReadResult backup = readIfPresent(backupURL());
        // There are no primary bytes to copy, so the true flag tells recovery to move the file
        // itself aside.
        if (backup.kind == ReadKind::data)
            return recoverFromBackup(collection, std::nullopt, true, backup.data, primary.errorDescription);
        return {State::unrecoverableCorruption, std::nullopt,
            QStringLiteral("TAV rejected ") + name + QStringLiteral(": ") + primary.errorDescription
                + QStringLiteral(
                    ". No valid backup is available, and the original file was not overwritten."),
            std::nullopt};
    }

    case ReadKind::failed: {
        const PersistenceReadResult backup = readIfPresent(backupURL());
        if (backup.kind == ReadKind::data)
            return recoverFromBackup(collection, std::nullopt, true, backup.data, primary.errorDescription);
        // Without a usable backup this stays a readFailure, not corruption: the file could not be
        // read, which says nothing about its contents.
        return {State::readFailure, std::nullopt,
            QStringLiteral("TAV could not read ") + name + QStringLiteral(": ") + primary.errorDescription,
            std::nullopt};
    }

    case ReadKind::missing: {
        const PersistenceReadResult backup = readIfPresent(backupURL());
        switch (backup.kind) {
        case ReadKind::missing:
            return {State::missing, std::nullopt, std::nullopt, std::nullopt};
        case ReadKind::rejected:
            return {State::unrecoverableCorruption, std::nullopt,
                QStringLiteral("TAV found only an invalid backup for ") + name + QStringLiteral(": ")
                    + backup.errorDescription,
                std::nullopt};
        case ReadKind::failed:
            return {State::readFailure, std::nullopt,
                QStringLiteral("TAV could not read the saved backup: ") + backup.errorDescription,
                std::nullopt};
        case ReadKind::data:
            // With no primary there is nothing to preserve and no primary error to report, so
            // recovery goes straight to writing the file.
            return recoverFromBackup(collection, std::nullopt, false, backup.data, std::nullopt);
        }
    }
    }
    // Each case above returns, so this is reached only by a kind outside the named values.
    return {State::readFailure, std::nullopt, std::nullopt, std::nullopt};
}

// Works in a fixed order: prove the backup, preserve the primary, write the new primary. An
// unusable backup is therefore found before any file is touched.
PersistenceLoadOutcome SecurePersistenceFile::recoverFromBackup(PersistenceCollection& collection,
    const std::optional<QByteArray>& primaryBytes, bool primaryUnreadable, const QByteArray& backupBytes,
    const std::optional<QString>& primaryError) const
{
    const QString name = fileName();
    try {
        const PersistenceNotes backupNotes
            = collection.decode(backupBytes, PersistenceCollection::backupSlot);
        // The decoded backup is encoded afresh instead of copied byte for byte, so repairs made
        // while decoding reach the new primary. The backup file itself is left as it was.
        const QByteArray encoded = collection.encode(PersistenceCollection::backupSlot);
        if (encoded.size() > m_maximumSize)
            throw PersistenceError::encodedDataInvalid();
        if (collection.decode(encoded, PersistenceCollection::checkSlot).requiresRewrite())
            throw PersistenceError::encodedDataInvalid();

        std::optional<QString> preserved;
        // Bytes that were read are copied, and an unreadable file is moved. The path is checked
        // again because an unreadable primary may be gone by now, leaving nothing to move.
        if (primaryBytes)
            preserved = preserveDamagedBytes(*primaryBytes);
        else if (primaryUnreadable && somethingAt(m_fileURL))
            preserved = moveDamagedPrimaryAside();

        ensureDirectory();
        consult(PersistenceFaultPoint::writeRepair);
        // These bytes are not passed to rememberClean, so the next save normally decodes the
        // primary before using it as a backup.
        atomicWrite(encoded, m_fileURL);

        QString message
            = QStringLiteral("TAV recovered ") + name + QStringLiteral(" from its last-known-good backup.");
        const QStringList attention = backupNotes.repairNotes + backupNotes.restrictionNotes;
        if (!attention.isEmpty())
            message += QStringLiteral(" The backup also required attention: ") + joined(attention);
        return {State::recoveredFromBackup, PersistenceCollection::backupSlot, message, preserved};
    } catch (const std::exception&) {
        // Any failure above ends here, including an oversized encoding or a failed write. The
        // message gives the primary's error, if there was one, but not the exception caught here.
        QString message
            = QStringLiteral("TAV could not recover ") + name + QStringLiteral(" from either saved copy.");
        if (primaryError)
            message += QStringLiteral(" Primary failure: ") + *primaryError + QLatin1Char('.');
        message += QStringLiteral(" The files were not replaced.");
        // The bytes as read are copied again so the reported location is one this load vouches for.
        std::optional<QString> copy;
        if (primaryBytes)
            copy = writeDamagedCopy(*primaryBytes);
        return {State::unrecoverableCorruption, std::nullopt, message, copy};
    }
}

} // namespace tav
