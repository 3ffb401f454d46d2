#include "platform/linux/UnixSocket.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tav::platform {

UnixSocket::~UnixSocket()
{
    close();
}

UnixSocket::UnixSocket(UnixSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

UnixSocket& UnixSocket::operator=(UnixSocket&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UnixSocket UnixSocket::connectTo(const QString& path, double timeoutSeconds)
{
    UnixSocket socket;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!path.startsWith(QLatin1Char('/')) || name.contains('\0') || name.size() >= qsizetype(sizeof address.sun_path))
        return socket;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    socket.m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket.m_fd < 0)
        return socket;
    timeval limit{};
    limit.tv_sec = time_t(timeoutSeconds);
    limit.tv_usec = suseconds_t((timeoutSeconds - std::floor(timeoutSeconds)) * 1e6);
    ::setsockopt(socket.m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket.m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected = -1;
    do {
        connected = ::connect(socket.m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected < 0 && errno == EINTR);
    // Only a peer of this user may speak for the desktop: anyone can listen at a path in a shared folder.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (connected < 0 || ::getsockopt(socket.m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0
        || peer.uid != ::geteuid())
        socket.close();
    return socket;
}

bool UnixSocket::isOwnDirectory(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

void UnixSocket::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

bool UnixSocket::setNonBlocking()
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    return flags >= 0 && ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool UnixSocket::writeAll(const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // MSG_NOSIGNAL: a peer that went away is an error here, not a signal that ends TAV.
        const ssize_t put
            = ::send(m_fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += put;
    }
    return true;
}

UnixSocket::ReadResult UnixSocket::readPiece(QByteArray& buffer)
{
    char piece[16384];
    for (;;) {
        const ssize_t got = ::recv(m_fd, piece, sizeof piece, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadResult::nothingYet;
        if (got < 0)
            return ReadResult::failed;
        if (got == 0)
            return ReadResult::closed;
        buffer.append(piece, got);
        return ReadResult::data;
    }
}

UnixSocket::ReadResult UnixSocket::readAvailable(QByteArray& buffer, const std::function<bool()>& consume)
{
    bool gotData = false;
    for (qsizetype read = 0; read < maximumReadPerCall;) {
        const qsizetype before = buffer.size();
        const ReadResult result = readPiece(buffer);
        if (result == ReadResult::nothingYet)
            return gotData ? ReadResult::data : ReadResult::nothingYet;
        if (result != ReadResult::data)
            return result;
        read += buffer.size() - before;
        gotData = true;
        // Taken apart as it arrives, so the buffer holds one unfinished message at most.
        if (!consume())
            return ReadResult::failed;
    }
    return ReadResult::data;
}

std::optional<QByteArray> UnixSocket::readToEnd(qsizetype cap, Deadline deadline, int stopDescriptor)
{
    if (!setNonBlocking())
        return std::nullopt;
    QByteArray bytes;
    for (;;) {
        switch (readPiece(bytes)) {
        case ReadResult::closed:
            return bytes;
        case ReadResult::failed:
            return std::nullopt;
        case ReadResult::data:
            if (bytes.size() > cap)
                return std::nullopt;
            continue;
        case ReadResult::nothingYet:
            break;
        }
        // One deadline for the whole answer: a peer that trickles it byte by byte runs out of time all the same.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
        const int ready = ::poll(fds, stopDescriptor >= 0 ? 2 : 1, int(std::min<qint64>(left.count(), 60'000)));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (stopDescriptor >= 0 && fds[1].revents != 0)
            return std::nullopt;
    }
}

} // namespace tav::platform
