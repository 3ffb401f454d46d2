/*
 * Guards one data file on disk through POSIX calls: it locates the file, restricts it to its
 * owner, reads it within a byte limit, replaces it whole, sets damaged data aside and clears
 * leftovers. Writing the marker or a damaged copy runs ensureDirectory first and then atomicWrite,
 * with the fault injector consulted before the step it can fail. A path that is not absolute means
 * no data location was found, and such a file is neither read nor written. Failures become
 * FileSystemError or PersistenceError, which readIfPresent returns as a value instead of throwing.
 */
#include "TAV/storage/SecurePersistenceFile.h"

#include "TAV/model/Identifiers.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tav {

namespace {

// A directory needs the owner's execute bit to be entered, so it cannot share the files' 0600.
constexpr mode_t directoryMode = 0700;
constexpr mode_t fileMode = 0600;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// ENOTDIR counts as missing too: when a parent in the path is a plain file, nothing can exist
// below it.
bool isMissing(int code)
{
    return code == ENOENT || code == ENOTDIR;
}

// Call this directly after the failed system call, because another library call in between may
// overwrite errno.
[[noreturn]] void throwLastError(const QString& path)
{
    throw FileSystemError(errno, path);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives an empty string. The root is its own
// parent, which makeDirectories checks for to end its recursion.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponentOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the whole string is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

/// 0 when the path exists, else the errno of stat (or lstat).
int statPath(const QString& path, struct stat& st, bool followLinks = true)
{
    const QByteArray native = nativePath(path);
    const int rc = followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    return rc == 0 ? 0 : errno;
}

/// Sets the mode when it differs; a read-only file system with the right mode is no error.
void setMode(const QString& path, const struct stat& st, mode_t mode)
{
    // The mask includes the setuid, setgid and sticky bits, so a directory at 02700 counts as
    // different from 0700 and is changed.
    if ((st.st_mode & 07777) == mode)
        return;
    if (::chmod(nativePath(path).constData(), mode) != 0)
        throwLastError(path);
}

/// Creates a directory and its missing parents, each owner-only.
void makeDirectories(const QString& directory)
{
    struct stat st { };
    const int code = statPath(directory, st);
    if (code == 0) {
        if (!S_ISDIR(st.st_mode))
            throw FileSystemError(ENOTDIR, directory);
        // An existing directory keeps its mode here, so parents that TAV did not create are left
        // as they are.
        return;
    }
    // Only ENOENT can be cured by creating something. ENOTDIR means a file stands where a parent
    // should be, so it is reported.
    if (code != ENOENT)
        throw FileSystemError(code, directory);
    const QString parent = parentOf(directory);
    if (!parent.isEmpty() && parent != directory)
        makeDirectories(parent);
    // EEXIST is accepted because another process may have created the directory since the check
    // above.
    if (::mkdir(nativePath(directory).constData(), directoryMode) != 0 && errno != EEXIST)
        throwLastError(directory);
    // mkdir's mode passes through the umask; the directory must end up exactly owner-only.
    if (::chmod(nativePath(directory).constData(), directoryMode) != 0)
        throwLastError(directory);
}

} // namespace

// MARK: errors

PersistenceError::PersistenceError(Kind kind, qint64 limit, QString message)
    : m_kind(kind)
    , m_limit(limit)
    , m_message(std::move(message))
{
    // Built in the body because description() reads the three members set above. Storing the bytes
    // lets what() return a pointer that stays valid as long as the error does.
    m_what = description().toUtf8();
}

PersistenceError PersistenceError::fileTooLarge(qint64 limit)
{
    return {Kind::fileTooLarge, limit, {}};
}

PersistenceError PersistenceError::invalidCollection(const QString& message)
{
    return {Kind::invalidCollection, 0, message};
}

PersistenceError PersistenceError::transactionIncomplete(const QString& message)
{
    return {Kind::transactionIncomplete, 0, message};
}

PersistenceError PersistenceError::encodedDataInvalid()
{
    return {Kind::encodedDataInvalid, 0, {}};
}

PersistenceError PersistenceError::existingDataCannotBeReplaced()
{
    return {Kind::existingDataCannotBeReplaced, 0, {}};
}

QString PersistenceError::description() const
{
    switch (m_kind) {
    case Kind::fileTooLarge:
        return QStringLiteral("The saved file exceeds the ") + QString::number(m_limit)
            + QStringLiteral("-byte safety limit.");
    case Kind::invalidCollection:
    case Kind::transactionIncomplete:
        return m_message;
    case Kind::encodedDataInvalid:
        return QStringLiteral("TAV refused to promote data that could not be decoded and validated.");
    case Kind::existingDataCannotBeReplaced:
        return QStringLiteral("TAV could not verify the existing saved data, so it was not replaced.");
    }
    return {};
}

FileSystemError::FileSystemError(int code, QString path)
    : FileSystemError(code, std::move(path), QByteArray::fromStdString(std::generic_category().message(code)))
{
}

FileSystemError::FileSystemError(int code, QString path, QByteArray what)
    : m_code(code)
    , m_path(std::move(path))
    , m_what(std::move(what))
{
}

// The code is ENOENT, but the text is a fixed sentence, since no system call failed and strerror's
// wording would mislead.
FileSystemError FileSystemError::noDataLocation(QString path)
{
    return {ENOENT, std::move(path), QByteArrayLiteral("No user data folder is available.")};
}

QString persistenceErrorDescription(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

PersistenceReadResult PersistenceReadResult::rejected(const PersistenceError& error)
{
    // The error is kept both as an exception pointer, so a caller can rethrow it with its own
    // type, and as text ready to show.
    return {Kind::rejected, {}, std::make_exception_ptr(error), error.description()};
}

PersistenceReadResult PersistenceReadResult::failed(const FileSystemError& error)
{
    return {Kind::failed, {}, std::make_exception_ptr(error), error.description()};
}

// MARK: location

SecurePersistenceFile::SecurePersistenceFile(QString fileURL, qint64 maximumSize, FaultInjector faultInjector)
    : m_fileURL(QDir::isAbsolutePath(fileURL) ? QDir::cleanPath(fileURL) : std::move(fileURL))
    , m_maximumSize(maximumSize)
    , m_faultInjector(std::move(faultInjector))
{
}

std::optional<QString> SecurePersistenceFile::dataDirectoryURL()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative base would make the data's place depend on the current working directory, so it
    // counts as no location.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return std::nullopt;
    const QString clean = QDir::cleanPath(base);
    // The file-system root is no user's data location.
    if (clean == QLatin1String("/"))
        return std::nullopt;
    return clean + QStringLiteral("/TAV");
}

QString SecurePersistenceFile::pathInDataDirectory(const QString& fileName)
{
    const std::optional<QString> directory = dataDirectoryURL();
    // The bare name is still useful in messages, and requireLocation later recognises it by its
    // not being absolute.
    return directory ? *directory + QLatin1Char('/') + fileName : fileName;
}

QString SecurePersistenceFile::directoryURL() const
{
    return QDir::isAbsolutePath(m_fileURL) ? parentOf(m_fileURL) : QString();
}

QString SecurePersistenceFile::backupURL() const
{
    return m_fileURL + QStringLiteral(".backup");
}

QString SecurePersistenceFile::fileName() const
{
    return lastComponentOf(m_fileURL);
}

void SecurePersistenceFile::consult(PersistenceFaultPoint point) const
{
    if (m_faultInjector)
        m_faultInjector(point);
}

void SecurePersistenceFile::requireLocation() const
{
    if (!QDir::isAbsolutePath(m_fileURL))
        throw FileSystemError::noDataLocation(m_fileURL);
}

// MARK: operations

void SecurePersistenceFile::secureExistingFiles() const
{
    // Throws for a path without a location, whereas files or a directory that do not exist yet are
    // skipped without error.
    requireLocation();
    struct stat st { };
    const QString directory = directoryURL();
    if (const int code = statPath(directory, st); code == 0) {
        // The directory comes first: if it lacks the owner's search bit, the checks of the files
        // inside would fail until it is back at 0700.
        if (S_ISDIR(st.st_mode))
            setMode(directory, st, directoryMode);
    } else if (!isMissing(code)) {
        throw FileSystemError(code, directory);
    }
    // Only regular files are tightened: 0600 on a directory would take away its owner's access,
    // and anything that is not a regular file fails the read that follows anyway.
    for (const QString& path : {m_fileURL, backupURL()}) {
        if (const int code = statPath(path, st); code == 0) {
            if (S_ISREG(st.st_mode))
                setMode(path, st, fileMode);
        } else if (!isMissing(code)) {
            throw FileSystemError(code, path);
        }
    }
}

PersistenceReadResult SecurePersistenceFile::readIfPresent(const QString& url) const
{
    if (!QDir::isAbsolutePath(url))
        return PersistenceReadResult::failed(FileSystemError::noDataLocation(url));
    platform::FileRead read = platform::readFile(url, m_maximumSize);
    switch (read.status) {
    case platform::FileRead::Status::data:
        return PersistenceReadResult::withData(std::move(read.data));
    case platform::FileRead::Status::notFound:
        return PersistenceReadResult::missing();
    case platform::FileRead::Status::tooLarge:
        return PersistenceReadResult::rejected(PersistenceError::fileTooLarge(m_maximumSize));
    case platform::FileRead::Status::notRegularFile:
    case platform::FileRead::Status::failed:
        break;
    }
    // Both remaining statuses carry an error code from the platform layer, which is passed on with
    // the path that was asked for.
    return PersistenceReadResult::failed(FileSystemError(read.error, url));
}

void SecurePersistenceFile::ensureDirectory() const
{
    consult(PersistenceFaultPoint::createDirectory);
    requireLocation();
    const QString directory = directoryURL();
    makeDirectories(directory);
    struct stat st { };
    if (const int code = statPath(directory, st); code != 0)
        throw FileSystemError(code, directory);
    // makeDirectories leaves an existing directory's mode alone, so one found at 0755 is brought
    // to 0700 here.
    setMode(directory, st, directoryMode);
}

void SecurePersistenceFile::atomicWrite(const QByteArray& bytes, const QString& target)
{
    if (!QDir::isAbsolutePath(target))
        throw FileSystemError::noDataLocation(target);
    if (const std::optional<platform::FileWriteError> error = platform::replaceFile(target, bytes, fileMode))
        throw FileSystemError(error->code, error->path);
}

QString SecurePersistenceFile::damagedFileURL() const
{
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "shortcuts.json" has its dot at 9 of 14 characters and splits into "shortcuts" and ".json".
    // A leading dot, as in ".name", or a trailing one, as in "name.", does not start an extension.
    const bool hasExtension = dot > 0 && dot + 1 < name.size();
    const QString base = hasExtension ? name.left(dot) : name;
    const QString suffix = hasExtension ? name.mid(dot) : QString();
    const QString directory = directoryURL();
    return (directory.isEmpty() ? QString() : directory + QLatin1Char('/')) + base
        + QStringLiteral(".damaged-") + uuidString(QUuid::createUuid()) + suffix;
}

QString SecurePersistenceFile::preserveDamagedBytes(const QByteArray& bytes) const
{
    // Two fault points can stop this: this one, then createDirectory inside ensureDirectory. The
    // path is returned only once the bytes are written.
    consult(PersistenceFaultPoint::preserveDamagedFile);
    ensureDirectory();
    const QString url = damagedFileURL();
    atomicWrite(bytes, url);
    return url;
}

std::optional<QString> SecurePersistenceFile::writeDamagedCopy(const QByteArray& bytes) const
{
    try {
        return preserveDamagedBytes(bytes);
    } catch (...) {
        // Catches whatever was thrown, an injected fault included, so that a failed copy cannot
        // displace the outcome the caller is already handling.
        return std::nullopt;
    }
}

QString SecurePersistenceFile::moveDamagedPrimaryAside() const
{
    consult(PersistenceFaultPoint::preserveDamagedFile);
    ensureDirectory();
    const QString url = damagedFileURL();
    // Renaming needs no read access to the content, so it also works on a file that cannot be
    // opened, a directory or a link. The fresh UUID in the new name keeps rename from replacing an
    // earlier damaged copy.
    if (::rename(nativePath(m_fileURL).constData(), nativePath(url).constData()) != 0)
        throwLastError(m_fileURL);
    struct stat st { };
    if (const int code = statPath(url, st, false); code != 0)
        throw FileSystemError(code, url);
    // A directory keeps its search bit so its owner can still open what was moved aside.
    if (!S_ISLNK(st.st_mode))
        setMode(url, st, S_ISDIR(st.st_mode) ? directoryMode : fileMode);
    return url;
}

void SecurePersistenceFile::removeIfExists(const QString& url)
{
    // unlink removes a link itself rather than its target, and it does not remove directories.
    if (QDir::isAbsolutePath(url))
        ::unlink(nativePath(url).constData());
}

void SecurePersistenceFile::removeStaleTemporaryFiles(const QStringList& fileURLs)
{
    // Grouping by directory means two data files in the same folder share one listing, checked
    // against four targets: each primary and its backup.
    QMap<QString, QStringList> targetsByDirectory;
    for (const QString& url : fileURLs) {
        const SecurePersistenceFile file(url);
        const QString directory = file.directoryURL();
        if (!directory.isEmpty())
            targetsByDirectory[directory] << file.fileName() << lastComponentOf(file.backupURL());
    }
    for (auto entry = targetsByDirectory.cbegin(); entry != targetsByDirectory.cend(); ++entry) {
        const QString& directory = entry.key();
        const QStringList& targets = entry.value();
        // Hidden is needed because replaces write through hidden temporary files, which a plain
        // listing would leave out.
        const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            const bool ours = std::any_of(targets.begin(), targets.end(),
                [&](const QString& target) { return platform::isTemporaryFileName(name, target); });
            if (!ours)
                continue;
            // A link or anything else by that name was not written by a replace.
            struct stat st { };
            const QString path = directory + QLatin1Char('/') + name;
            if (statPath(path, st, false) == 0 && S_ISREG(st.st_mode))
                removeIfExists(path);
        }
    }
}

QString SecurePersistenceFile::restrictionsMessage(const QStringList& notes) const
{
    return QStringLiteral("TAV loaded ") + fileName() + QStringLiteral(" with safety restrictions: ")
        + notes.join(QLatin1Char(' '));
}

void SecurePersistenceFile::writeTransactionMarker(const QByteArray& bytes) const
{
    // Checked before anything on disk changes. A marker of exactly the limit passes; one byte more
    // is refused, since readIfPresent applies the same limit when reading it back.
    if (bytes.size() > m_maximumSize)
        throw PersistenceError::fileTooLarge(m_maximumSize);
    ensureDirectory();
    consult(PersistenceFaultPoint::writeTransactionMarker);
    atomicWrite(bytes, m_fileURL);
}

void SecurePersistenceFile::removeTransactionMarker() const
{
    // Nothing can have been written without a location, so there is no marker to remove and this
    // counts as success.
    if (!QDir::isAbsolutePath(m_fileURL))
        return;
    struct stat st { };
    // lstat lets a dangling link count as a present marker, so the link itself gets removed.
    if (const int code = statPath(m_fileURL, st, false); code != 0) {
        if (isMissing(code))
            return;
        throw FileSystemError(code, m_fileURL);
    }
    // Consulted only once the marker is known to exist, so removing an absent one succeeds even
    // when this fault is injected.
    consult(PersistenceFaultPoint::removeTransactionMarker);
    if (::unlink(nativePath(m_fileURL).constData()) != 0)
        throwLastError(m_fileURL);
}

} // namespace tav
