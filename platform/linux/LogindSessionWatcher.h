#pragma once
// Sleep, wake and session changes from logind over D-Bus: PrepareForSleep of
// the manager and the Active property of TAV's own session. Lives on the main
// thread; every answer is checked before it counts.

#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

class QDBusMessage;

namespace tav::platform {

class LogindSessionWatcher final : public QObject {
    Q_OBJECT
public:
    using NoticeHandler = std::function<void(WorkspaceNotice notice)>;

    static constexpr int callTimeoutMilliseconds = 3000;

    /// `bus` is the system bus in the application. Without logind nothing is ever reported.
    /// `processIdentifier` picks the session (default: this process's).
    LogindSessionWatcher(QDBusConnection bus, NoticeHandler notice, qint64 processIdentifier = 0);

private Q_SLOTS:
    void prepareForSleep(const QDBusMessage& message);
    void sessionPropertiesChanged(const QDBusMessage& message);

private:
    void followSession(const QString& path);
    void readActive();
    void noteActive(bool active);

    QDBusConnection m_bus;
    NoticeHandler m_notice;
    QString m_sessionPath;
    std::optional<bool> m_active;
};

} // namespace tav::platform
