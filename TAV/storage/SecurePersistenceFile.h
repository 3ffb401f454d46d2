#pragma once
// One guarded data file in TAV's private data directory: where it lives, how
// large it may be, and every safe way to read, replace, preserve or remove it,
// plus the load, recovery and save policy that all data collections share.

#include "TAV/storage/PersistenceLoadResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace tav {

/// The risky steps a fault injector can make fail.
enum class PersistenceFaultPoint {
    createDirectory,
    writeBackup,
    writePrimary,
    writeRepair,
    preserveDamagedFile,
    writeTransactionMarker,
    removeTransactionMarker,
};

inline size_t qHash(PersistenceFaultPoint point, size_t seed = 0) noexcept
{
    return ::qHash(int(point), seed);
}

/// The storage layer's own errors; `description()` (and `what()`, in UTF-8) is the sentence shown
/// to the user.
class PersistenceError : public std::exception {
public:
    enum class Kind {
        fileTooLarge,
        invalidCollection,
        transactionIncomplete,
        encodedDataInvalid,
        existingDataCannotBeReplaced,
    };

    static PersistenceError fileTooLarge(qint64 limit);
    static PersistenceError invalidCollection(const QString& message);
    static PersistenceError transactionIncomplete(const QString& message);
    static PersistenceError encodedDataInvalid();
    static PersistenceError existingDataCannotBeReplaced();

    Kind kind() const { return m_kind; }
    /// For fileTooLarge: the byte limit.
    qint64 limit() const { return m_limit; }
    /// For invalidCollection and transactionIncomplete: the message.
    const QString& message() const { return m_message; }
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const PersistenceError& other) const
    {
        return m_kind == other.m_kind && m_limit == other.m_limit && m_message == other.m_message;
    }

private:
    PersistenceError(Kind kind, qint64 limit, QString message);

    Kind m_kind;
    qint64 m_limit = 0;
    QString m_message;
    QByteArray m_what;
};

/// A failed file-system call, described in the system's own words (strerror).
class FileSystemError : public std::exception {
public:
    FileSystemError(int code, QString path);
    /// The error for a file that has no usable location (no user data directory was found).
    static FileSystemError noDataLocation(QString path);

    int code() const { return m_code; }
    const QString& path() const { return m_path; }
    QString description() const { return QString::fromUtf8(m_what); }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    FileSystemError(int code, QString path, QByteArray what);

    int m_code;
    QString m_path;
    QByteArray m_what;
};

/// The user-facing text of any error thrown in or through the storage layer.
QString persistenceErrorDescription(const std::exception& error);

/// The outcome of reading one file without throwing.
struct PersistenceReadResult {
    enum class Kind { missing, data, rejected, failed };

    Kind kind = Kind::missing;
    /// For `data`: the file's bytes.
    QByteArray data;
    /// For `rejected` (a PersistenceError, in practice fileTooLarge) and `failed` (anything else).
    std::exception_ptr error;
    /// The error's description, for `rejected` and `failed`.
    QString errorDescription;

    static PersistenceReadResult missing() { return {}; }
    static PersistenceReadResult withData(QByteArray bytes) { return {Kind::data, std::move(bytes), {}, {}}; }
    static PersistenceReadResult rejected(const PersistenceError& error);
    static PersistenceReadResult failed(const FileSystemError& error);
};

/// A data file and its companions (backup, temporaries, damaged copies) in one directory.
/// Copying it is cheap; it holds no state besides its description.
class SecurePersistenceFile {
public:
    /// Called before each risky step; throwing makes that step fail as a file-system error would.
    using FaultInjector = std::function<void(PersistenceFaultPoint)>;

    /// The byte limit every data file of the application uses.
    static constexpr qint64 standardMaximumSize = 8388608;

    /// `fileURL` is the primary's absolute path. A path that is not absolute (there was no user
    /// data location) names the file for messages only: loads fail and nothing is ever written.
    explicit SecurePersistenceFile(
        QString fileURL, qint64 maximumSize = standardMaximumSize, FaultInjector faultInjector = {});

    /// "TAV" under the user data location ($XDG_DATA_HOME or ~/.local/share); absent when the
    /// system offers no absolute location.
    static std::optional<QString> dataDirectoryURL();
    /// The path of a data file named `fileName` in the data directory; only the bare name when
    /// there is no data directory (see the constructor).
    static QString pathInDataDirectory(const QString& fileName);

    const QString& fileURL() const { return m_fileURL; }
    qint64 maximumSize() const { return m_maximumSize; }
    const FaultInjector& faultInjector() const { return m_faultInjector; }
    void setFaultInjector(FaultInjector faultInjector) { m_faultInjector = std::move(faultInjector); }

    /// The directory that holds the primary and its companions.
    QString directoryURL() const;
    /// The primary's name with ".backup" appended, in the same directory.
    QString backupURL() const;
    /// The last path component of the primary, as messages name it.
    QString fileName() const;

    /// Tightens the directory to 0700 and the primary and backup to 0600 where they exist.
    void secureExistingFiles() const;
    /// Reads one regular file of at most `maximumSize` bytes; never throws and never blocks on
    /// a FIFO or device.
    PersistenceReadResult readIfPresent(const QString& url) const;
    /// Creates the data directory (and missing parents) and sets it to 0700.
    void ensureDirectory() const;
    /// Replaces `target` with `bytes` at mode 0600 through a hidden temporary file, durably:
    /// afterwards the target holds its old bytes or the new ones, whole.
    static void atomicWrite(const QByteArray& bytes, const QString& target);
    /// A fresh damaged-copy location, "<base>.damaged-<UUID>[.<extension>]"; nothing is created.
    QString damagedFileURL() const;
    /// Best-effort copy of damaged bytes to a new damaged-copy location; absent on any failure.
    std::optional<QString> writeDamagedCopy(const QByteArray& bytes) const;
    /// Moves the unreadable primary to a new damaged-copy location and returns it.
    QString moveDamagedPrimaryAside() const;
    /// Deletes a file if present, ignoring every error.
    static void removeIfExists(const QString& url);
    /// Deletes the temporaries that interrupted replaces of these primaries or their backups left
    /// behind (regular files named as `platform::temporaryFilePath` names them), reading each
    /// directory once and ignoring every error. Only safe while no other process can be saving them.
    static void removeStaleTemporaryFiles(const QStringList& fileURLs);
    /// The message of a load that succeeded with restrictions only.
    QString restrictionsMessage(const QStringList& notes) const;
    /// Writes the primary as the folder-deletion marker: no backup, nothing decoded.
    void writeTransactionMarker(const QByteArray& bytes) const;
    /// Deletes the marker if present.
    void removeTransactionMarker() const;

    /// Loads the collection, repairing, rewriting or recovering it from its backup as needed.
    /// Never throws: every outcome is a state with its message.
    template <typename T>
    PersistenceLoadResult<T> load(T defaultValue, const PersistenceCodec<T>& codec) const
    {
        PersistenceCollectionOf<T> collection(codec);
        PersistenceLoadOutcome outcome = loadCollection(collection);
        PersistenceLoadResult<T> result{
            outcome.state, std::nullopt, std::move(outcome.message), std::move(outcome.damagedFileURL)};
        if (outcome.state == PersistenceLoadState::missing)
            result.value = std::move(defaultValue);
        else if (outcome.valueSlot)
            result.value = collection.take(*outcome.valueSlot);
        return result;
    }

    /// Validates, encodes and proves the value before it replaces the primary, keeping the
    /// previous clean primary as the backup. Throws what stopped it; the primary then holds what
    /// it held before.
    template <typename T>
    void save(const T& value, const PersistenceCodec<T>& codec, PersistenceFaultPoint faultPoint) const
    {
        PersistenceCollectionOf<T> collection(codec);
        collection.put(PersistenceCollection::primarySlot, value);
        saveCollection(collection, PersistenceCollection::primarySlot, faultPoint);
    }

private:
    void consult(PersistenceFaultPoint point) const;
    void requireLocation() const;
    /// Copies bytes to a new damaged-copy location, throwing on failure.
    QString preserveDamagedBytes(const QByteArray& bytes) const;

    PersistenceLoadOutcome loadCollection(PersistenceCollection& collection) const;
    PersistenceLoadOutcome recoverFromBackup(PersistenceCollection& collection,
        const std::optional<QByteArray>& primaryBytes, bool primaryUnreadable, const QByteArray& backupBytes,
        const std::optional<QString>& primaryError) const;
    void saveCollection(PersistenceCollection& collection, PersistenceCollection::Slot slot,
        PersistenceFaultPoint faultPoint) const;

    /// Whether these bytes are the last ones this file read or wrote clean under the same codec.
    bool isKnownClean(const QByteArray& bytes, const PersistenceCollection& collection) const;
    void rememberClean(const QByteArray& bytes, const PersistenceCollection& collection) const;

    QString m_fileURL;
    qint64 m_maximumSize;
    FaultInjector m_faultInjector;
    // A save checks the current primary before it may become the backup; when those bytes are
    // the ones this file last read or wrote clean, the decode's answer is already known.
    mutable QByteArray m_knownCleanBytes;
    mutable const void* m_knownCleanCodec = nullptr;
};

} // namespace tav
