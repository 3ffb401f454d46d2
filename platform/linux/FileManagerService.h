#pragma once
// The desktop's file manager over D-Bus (org.freedesktop.FileManager1), asked to
// show a folder without blocking the caller.

#include <QDBusConnection>
#include <QUrl>

#include <functional>

namespace tav::platform {

class FileManagerService {
public:
    /// Answers that take longer than this count as no file manager.
    static constexpr int callTimeoutMilliseconds = 3000;

    /// `bus` is the session bus in the application.
    explicit FileManagerService(QDBusConnection bus = QDBusConnection::sessionBus());

    /// Calls ShowFolders; `done` runs once on the calling thread's event loop with whether the file
    /// manager took the folder.
    void showFolder(const QUrl& folder, std::function<void(bool shown)> done);

private:
    QDBusConnection m_bus;
};

} // namespace tav::platform
