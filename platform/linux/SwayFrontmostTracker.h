#pragma once
// The frontmost application under Sway (and other compositors speaking the
// i3 IPC protocol): the focused container's app_id, or its X11 class under
// Xwayland, and its process id, from the socket named by $SWAYSOCK.

#include "platform/linux/DesktopEntries.h"
#include "platform/linux/FrontmostApplicationTracker.h"
#include "platform/linux/UnixSocket.h"

#include <QJsonObject>

namespace tav::platform {

class SwayFrontmostTracker final : public FrontmostApplicationTracker {
public:
    /// No message of the protocol that TAV asks for comes near this; a larger one ends the connection.
    static constexpr quint32 maximumMessageSize = 8 * 1024 * 1024;

    /// $SWAYSOCK, absent when unset or not an absolute path.
    static std::optional<QString> socketPathFromEnvironment();

    explicit SwayFrontmostTracker(QString socketPath, DesktopEntries entries = DesktopEntries());
    ~SwayFrontmostTracker() override;

protected:
    int connectSource() override;
    bool readAvailable() override;
    void disconnectSource() override;

private:
    bool handleMessage(quint32 type, const QByteArray& payload);
    std::optional<RunningApplication> containerApplication(const QJsonObject& container);

    QString m_socketPath;
    DesktopEntries m_entries;
    UnixSocket m_socket;
    QByteArray m_buffer;
    // The container reported last, so its closing can clear the frontmost application.
    std::optional<qint64> m_focusedContainer;
};

} // namespace tav::platform
