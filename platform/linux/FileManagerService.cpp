/*
 * Sends one asynchronous ShowFolders call and turns the reply into a yes or no for the caller's
 * callback.
 */
#include "platform/linux/FileManagerService.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace tav::platform {

FileManagerService::FileManagerService(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

void FileManagerService::showFolder(const QUrl& folder, std::function<void(bool shown)> done)
{
    if (!m_bus.isConnected()) {
        // Without a bus the answer comes at once, before showFolder returns.
        done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowFolders"));
    // The empty string is the startup id ShowFolders expects as second argument.
    call << QStringList{folder.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [done = std::move(done)](QDBusPendingCallWatcher* finished) {
            // The watcher has no parent and frees itself here; a timeout also arrives as an error.
            finished->deleteLater();
            done(!finished->isError());
        });
}

} // namespace tav::platform
