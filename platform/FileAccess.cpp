/*
 * Reads whole files under a size limit and replaces files so that a reader sees either the old
 * content or the new. A path read opens the file and hands the descriptor to the bounded reader,
 * which checks type and size before it takes bytes. A replace runs in a fixed order: write a
 * temporary, set its mode, sync it, ask the caller's last check, rename, then sync the directory.
 * System calls report through errno, so each helper turns it into a return value before another
 * call can change it.
 */
#include "platform/FileAccess.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::platform {

namespace {

FileRead failure(FileRead::Status status, int error)
{
    return {status, {}, error};
}

// Leaves errno as the last attempt set it, so a caller must read it before any other call. The
// mode matters only when the flags create a file.
int openRetrying(const QByteArray& path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

/// 0, or the errno of the first failed write.
int writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // A write that makes no progress would keep this loop running forever, so it counts as an
        // I/O error.
        if (put == 0)
            return EIO;
        written += put;
    }
    return 0;
}

/// 0, or the errno of fsync.
int syncDescriptor(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

/// 0, or the errno that kept a completed rename from being made durable. File systems that
/// cannot sync a directory say so with EINVAL; the rename itself has already happened there.
int syncDirectory(const QString& directory)
{
    const int fd = openRetrying(QFile::encodeName(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int code = syncDescriptor(fd);
    ::close(fd);
    return (code == EINVAL || code == ENOTSUP) ? 0 : code;
}

QString directoryOf(const QString& path)
{
    // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", so there is always a directory
    // to open.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

std::optional<QByteArray> FileRead::bytes() const&
{
    return hasData() ? std::optional<QByteArray>(data) : std::nullopt;
}

std::optional<QByteArray> FileRead::bytes() &&
{
    return hasData() ? std::optional<QByteArray>(std::move(data)) : std::nullopt;
}

FileRead readFile(int fd, qint64 maximumSize)
{
    struct stat info { };
    // Asking the descriptor rather than the path ties the answer to the very file that is read,
    // even if the path is renamed meanwhile.
    if (::fstat(fd, &info) != 0)
        return failure(FileRead::Status::failed, errno);
    if (!S_ISREG(info.st_mode))
        return failure(FileRead::Status::notRegularFile, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    if (info.st_size > maximumSize)
        return failure(FileRead::Status::tooLarge, EFBIG);
    // Room for the size fstat gave and one byte more, growing up to one byte past the limit, so a
    // file that grew since fstat is still read whole or refused.
    const qsizetype capacity = qsizetype(maximumSize + 1);
    QByteArray bytes;
    // With a limit of 100 and a size of 40 the buffer holds 41 bytes, so the spare byte lets the
    // next read report the end without growing. If the file keeps growing, the buffer goes 41, 82,
    // 101 and the read stops there.
    bytes.resize(std::min(capacity, qsizetype(info.st_size) + 1));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() == capacity)
                break;
            bytes.resize(std::min(capacity, bytes.size() * 2));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure(FileRead::Status::failed, errno);
        if (got == 0)
            break;
        filled += got;
    }
    // One byte past the limit is enough to prove the file too large.
    if (filled > maximumSize)
        return failure(FileRead::Status::tooLarge, EFBIG);
    bytes.truncate(filled);
    return {FileRead::Status::data, std::move(bytes), 0};
}

FileRead readFile(const QString& path, qint64 maximumSize)
{
    const QByteArray name = QFile::encodeName(path);
    // The system call takes a C string, so an embedded NUL would cut the name short and open a
    // different path.
    if (name.contains('\0'))
        return failure(FileRead::Status::failed, EINVAL);
    // O_NONBLOCK: opening a FIFO or a device must not wait for a writer or a carrier.
    const int fd = openRetrying(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return failure(
            code == ENOENT || code == ENOTDIR ? FileRead::Status::notFound : FileRead::Status::failed, code);
    }
    FileRead read = readFile(fd, maximumSize);
    ::close(fd);
    return read;
}

QString temporaryFilePath(const QString& target)
{
    // The temporary shares the target's directory because a rename cannot cross file systems.
    // Without a slash the index is -1, so the left part is empty and the whole target is the name.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    return target.left(slash + 1) + QLatin1Char('.') + target.mid(slash + 1) + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
}

bool isTemporaryFileName(const QString& name, const QString& targetName)
{
    const QString prefix = QLatin1Char('.') + targetName + QLatin1Char('.');
    const QLatin1String suffix(".tmp");
    constexpr qsizetype uuidLength = 36;
    // The exact length comes first, so the middle is just the UUID: for "a.json" that is 8 + 36 +
    // 4 = 48 characters.
    if (name.size() != prefix.size() + uuidLength + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix))
        return false;
    return !QUuid::fromString(QStringView(name).mid(prefix.size(), uuidLength)).isNull();
}

std::optional<FileWriteError> replaceFile(
    const QString& target, const QByteArray& bytes, mode_t mode, const std::function<bool()>& mayReplace)
{
    const QString temporary = temporaryFilePath(target);
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    // O_EXCL refuses a name that already exists, so another file's content is never overwritten
    // here.
    const int fd = openRetrying(nativeTemporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileWriteError{errno, temporary};
    int code = writeAll(fd, bytes);
    // Unlike the mode given to open, fchmod is not narrowed by the umask. It comes before the
    // sync, so the sync follows both the bytes and the mode.
    if (code == 0 && ::fchmod(fd, mode) != 0)
        code = errno;
    if (code == 0)
        code = syncDescriptor(fd);
    // On Linux the descriptor is gone even after EINTR.
    if (::close(fd) != 0 && code == 0 && errno != EINTR)
        code = errno;
    if (code != 0) {
        ::unlink(nativeTemporary.constData());
        return FileWriteError{code, temporary};
    }
    // An empty function means no check. The question comes after the slow writing and syncing,
    // which keeps the gap before the rename short.
    if (mayReplace && !mayReplace()) {
        ::unlink(nativeTemporary.constData());
        return FileWriteError{EEXIST, target};
    }
    if (::rename(nativeTemporary.constData(), QFile::encodeName(target).constData()) != 0) {
        // Saved first, because unlink may overwrite errno.
        code = errno;
        ::unlink(nativeTemporary.constData());
        return FileWriteError{code, target};
    }
    const QString directory = directoryOf(target);
    // The rename has happened, so there is no temporary left to remove, and the true flag tells
    // the caller that the new bytes are in place.
    if (const int synced = syncDirectory(directory); synced != 0)
        return FileWriteError{synced, directory, true};
    return std::nullopt;
}

} // namespace tav::platform
