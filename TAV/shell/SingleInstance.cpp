#include "TAV/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 1000;
constexpr int lockTimeoutMs = 3000;

// Ours alone: a real directory (not a link), owned by this user, closed to group and others.
bool isPrivateDirectory(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

} // namespace

std::optional<QString> SingleInstance::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !QDir::isRelativePath(runtime) && isPrivateDirectory(runtime))
        return runtime + QLatin1Char('/') + QLatin1String(socketName);
    // Not the shared temporary folder: another user could create our folder there first and so
    // switch the guard off. The cache folder lies in our home, where nobody else can.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache) || !QDir().mkpath(cache))
        return std::nullopt;
    const QString fallback = cache + QStringLiteral("/app.tavimo.TAV");
    // An existing directory is kept only when it passes the same test; we never take over
    // or loosen one that someone else created.
    if (::mkdir(QFile::encodeName(fallback).constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!isPrivateDirectory(fallback))
        return std::nullopt;
    return fallback + QLatin1Char('/') + QLatin1String(socketName);
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::StartResult SingleInstance::start()
{
    if (m_server && m_server->isListening())
        return StartResult::listening;
    if (!isPrivateDirectory(QFileInfo(m_socketPath).absolutePath()))
        return StartResult::unavailable;
    // Listening with access options replaces whatever is at the path, a live socket included,
    // so two instances starting together take turns: each looks for a running one and listens
    // under this lock. A lock left by a crashed process is taken over.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMs))
        return StartResult::unavailable;
    if (sendReopen())
        return StartResult::alreadyRunning;

    // Nobody answers. A socket of ours left there by a crashed instance is replaced; anything
    // else at that path is not ours to remove.
    const QByteArray path = QFile::encodeName(m_socketPath);
    struct stat info { };
    if (::lstat(path.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            return StartResult::unavailable;
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return StartResult::unavailable;
    }

    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    }
    return m_server->listen(m_socketPath) ? StartResult::listening : StartResult::unavailable;
}

bool SingleInstance::sendReopen() const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write(reopenMessage);
    socket.flush();
    socket.waitForBytesWritten(writeTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(writeTimeoutMs);
    // Whatever became of the request, an instance is running.
    return true;
}

void SingleInstance::acceptConnections()
{
    const qsizetype messageSize = qsizetype(std::strlen(reopenMessage));
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        // One byte more than the request is enough to know a message is too long.
        peer->setReadBufferSize(messageSize + 1);
        auto* deadline = new QTimer(peer);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, peer] { drop(peer); });
        deadline->start(m_readTimeout);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, messageSize] {
            if (peer->bytesAvailable() > messageSize)
                drop(peer);
        });
        // The request is what the peer sent before closing its end; only then is it read.
        connect(peer, &QLocalSocket::disconnected, this, [this, peer, messageSize] {
            const bool isReopen = peer->bytesAvailable() == messageSize && peer->readAll() == reopenMessage;
            drop(peer);
            if (isReopen)
                emit reopenRequested();
        });
    }
}

void SingleInstance::drop(QLocalSocket* peer)
{
    disconnect(peer, nullptr, this, nullptr);
    for (QTimer* deadline : peer->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        deadline->stop();
    peer->abort();
    peer->deleteLater();
}

} // namespace tav
