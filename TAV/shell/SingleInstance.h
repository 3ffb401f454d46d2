#pragma once
// Keeps one TAV per user: the first instance listens on a private local socket;
// a later one asks it to show its main window and then exits.

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tav {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class StartResult {
        /// This is the running instance; requests arrive as reopenRequested().
        listening,
        /// Another instance runs and was asked to show its main window.
        alreadyRunning,
        /// No private socket could be set up; this process runs on its own.
        unavailable,
    };

    static constexpr const char* socketName = "app.tavimo.TAV.instance";
    /// The one request an instance understands; anything else a peer sends is dropped.
    static constexpr const char* reopenMessage = "reopen";

    /// The socket in $XDG_RUNTIME_DIR when that is a private directory of ours, else in a
    /// private directory of ours under the temporary directory; absent when neither works.
    static std::optional<QString> defaultSocketPath();

    /// `socketPath` must lie in a directory owned by this user and closed to everyone else.
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    StartResult start();

    /// How long a peer may take to send its request and close; a silent peer is cut off.
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

signals:
    void reopenRequested();

private:
    bool sendReopen() const;
    void acceptConnections();
    void drop(QLocalSocket* peer);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    std::chrono::milliseconds m_readTimeout{2000};
};

} // namespace tav
