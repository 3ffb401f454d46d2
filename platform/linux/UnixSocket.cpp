#include "platform/linux/UnixSocket.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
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
    if (connected < 0)
        socket.close();
    return socket;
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

UnixSocket::ReadResult UnixSocket::readAvailable(QByteArray& buffer, qsizetype cap)
{
    char chunk[16384];
    bool gotData = false;
    for (;;) {
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return gotData ? ReadResult::data : ReadResult::nothingYet;
        if (got < 0)
            return ReadResult::failed;
        if (got == 0)
            return ReadResult::closed;
        if (buffer.size() + got > cap)
            return ReadResult::overCap;
        buffer.append(chunk, got);
        gotData = true;
    }
}

std::optional<QByteArray> UnixSocket::readToEnd(qsizetype cap)
{
    QByteArray bytes;
    for (;;) {
        switch (readAvailable(bytes, cap)) {
        case ReadResult::closed:
            return bytes;
        case ReadResult::data:
            continue;
        case ReadResult::nothingYet: // the receive time-out ran out
        case ReadResult::failed:
        case ReadResult::overCap:
            return std::nullopt;
        }
    }
}

} // namespace tav::platform
