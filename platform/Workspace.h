#pragma once
// The running applications as the desktop sees them: the frontmost one and its
// activations, sleep, wake and session notices, application lookup and
// opening applications and URLs.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tav::platform {

/// The bundle identifier of the file manager in stored data and presets, on every desktop:
/// shortcuts travel between machines, so it stays the identifier they were written with.
inline constexpr const char* fileManagerBundleIdentifier = "com.apple.finder";

struct RunningApplication {
    /// Empty when the application has none.
    QString bundleIdentifier;
    qint32 processIdentifier = 0;
    bool isTerminated = false;

    bool operator==(const RunningApplication&) const = default;
};

enum class WorkspaceNotice {
    willSleep,
    didWake,
    sessionDidResignActive,
    sessionDidBecomeActive,
    /// Applications were installed, removed, launched or quit, or a volume came or went: what an
    /// application lookup answered may have changed.
    applicationsDidChange,
};

struct OpenConfiguration {
    bool activates = true;
    bool addsToRecentItems = false;

    bool operator==(const OpenConfiguration&) const = default;
};

using ObserverId = quint64;

class Workspace {
public:
    using ActivationHandler = std::function<void(const RunningApplication& application)>;
    using NoticeHandler = std::function<void(WorkspaceNotice notice)>;

    virtual ~Workspace() = default;

    /// The frontmost application, absent when there is none. Any thread.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    /// Each activation of an application, on the main queue.
    virtual ObserverId observeActivations(ActivationHandler handler) = 0;
    /// Sleep, wake and session changes, on the main queue.
    virtual ObserverId observeNotices(NoticeHandler handler) = 0;
    /// No handler of that observation runs after this returns on the main thread.
    virtual void removeObserver(ObserverId id) = 0;

    /// Where the application with that bundle identifier is installed; absent when it is not found.
    virtual std::optional<QString> applicationLocation(const QString& bundleIdentifier) const = 0;
    /// Opens (launches or activates) the application at `location`; the completion runs once on the
    /// main queue with whether a running application resulted.
    virtual void openApplication(const QString& location, const OpenConfiguration& configuration,
        std::function<void(bool opened)> completion)
        = 0;
    /// Hands the URL to its default handler; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace tav::platform
