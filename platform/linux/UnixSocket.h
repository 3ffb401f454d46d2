#pragma once
// A client connection to a UNIX stream socket of the desktop (a compositor's
// IPC). What comes back is outside input: every read is bounded by the
// caller's cap, a request's answer by one deadline, and a peer that stops
// answering, or never stops talking, cannot hold the caller.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tav::platform {

class UnixSocket {
public:
    enum class ReadResult { data, nothingYet, closed, failed };
    using Deadline = std::chrono::steady_clock::time_point;

    /// At most this much is read by one readAvailable(); the rest waits for the next.
    static constexpr qsizetype maximumReadPerCall = 1024 * 1024;

    UnixSocket() = default;
    ~UnixSocket();
    UnixSocket(UnixSocket&& other) noexcept;
    UnixSocket& operator=(UnixSocket&& other) noexcept;
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    /// Connects to the socket at the absolute `path`; connecting and writing give up after
    /// `timeoutSeconds`. Not open when the path is too long for a socket address, nothing listens
    /// there, or what listens runs as another user.
    static UnixSocket connectTo(const QString& path, double timeoutSeconds);

    /// Whether `path` is a real directory (not a link) of this user that not everyone may write to.
    /// (A group-writable one is common under a umask of 002; the peer check guards the socket itself.)
    static bool isOwnDirectory(const QString& path);

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    void close();

    /// From now on reads return at once when nothing has arrived.
    bool setNonBlocking();
    bool writeAll(const QByteArray& bytes);
    /// Appends what has arrived to `buffer` a piece at a time, calling `consume` after each piece
    /// to take the complete messages out of it; failed when `consume` returns false. Returns data
    /// after `maximumReadPerCall` bytes even when more is there.
    ReadResult readAvailable(QByteArray& buffer, const std::function<bool()>& consume);
    /// Everything until the peer closes; absent on an error, more than `cap` bytes, at `deadline`,
    /// or as soon as `stopDescriptor` (when not -1) becomes readable.
    std::optional<QByteArray> readToEnd(qsizetype cap, Deadline deadline, int stopDescriptor = -1);

private:
    ReadResult readPiece(QByteArray& buffer);

    int m_fd = -1;
};

} // namespace tav::platform
