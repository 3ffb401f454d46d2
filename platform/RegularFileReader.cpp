#include "platform/RegularFileReader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::platform {

std::optional<QByteArray> readRegularFile(int fd, qint64 maximumSize)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumSize)
        return std::nullopt;
    // Room for the size fstat gave and one byte more, growing up to one byte past the limit, so a
    // file that grew since fstat is still read whole or refused.
    const qsizetype capacity = qsizetype(maximumSize + 1);
    QByteArray bytes;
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
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maximumSize)
        return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maximumSize)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes = readRegularFile(fd, maximumSize);
    ::close(fd);
    return bytes;
}

} // namespace tav::platform
