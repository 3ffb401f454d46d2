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
        /// No private socket could be set up: this process must not run, or two might.
        unavailable,
    };

    static constexpr const char* socketName = "app.tavimo.TAV.instance";
    /// The one request an instance understands; anything else a peer sends is dropped.
    static constexpr const char* reopenMessage = "reopen";

    /// What TAV says when it does not start for want of a private socket.
    static constexpr const char* unavailableText
        = "TAV did not start: it keeps to one running copy per user through a folder that only you "
          "can use, and found none. Check that $XDG_RUNTIME_DIR, or the folder \"app.tavimo.TAV\" in "
          "your cache folder, belongs to you and is closed to other users.";

    /// The socket in $XDG_RUNTIME_DIR when that is a private directory of ours, else in a private
    /// directory of ours in the user's cache folder (which no other user can create first); absent
    /// when neither works.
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
