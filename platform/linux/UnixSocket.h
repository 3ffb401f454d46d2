#pragma once
// A client connection to a UNIX stream socket of the desktop (a compositor's
// IPC). What comes back is outside input: every read is bounded by the
// caller's cap and a peer that stops answering times out.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tav::platform {

class UnixSocket {
public:
    enum class ReadResult { data, nothingYet, closed, failed, overCap };

    UnixSocket() = default;
    ~UnixSocket();
    UnixSocket(UnixSocket&& other) noexcept;
    UnixSocket& operator=(UnixSocket&& other) noexcept;
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    /// Connects to the socket at the absolute `path`; reads and writes give up after `timeoutSeconds`.
    /// Not open when the path is too long for a socket address or nothing listens there.
    static UnixSocket connectTo(const QString& path, double timeoutSeconds);

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    void close();

    /// From now on reads return at once when nothing has arrived.
    bool setNonBlocking();
    bool writeAll(const QByteArray& bytes);
    /// Appends what has arrived to `buffer`; overCap once the buffer would exceed `cap` bytes.
    ReadResult readAvailable(QByteArray& buffer, qsizetype cap);
    /// Everything until the peer closes; absent on an error, a time-out or more than `cap` bytes.
    std::optional<QByteArray> readToEnd(qsizetype cap);

private:
    int m_fd = -1;
};

} // namespace tav::platform
