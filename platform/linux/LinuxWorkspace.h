#pragma once
// The workspace of a Linux desktop: https links and the file manager through the
// desktop's opener. The desktop does not say which application is frontmost, nor
// announce sleep, wake or session changes, so there is none and no notice comes.

#include "platform/Scheduler.h"
#include "platform/Workspace.h"

#include <atomic>
#include <functional>
#include <memory>

namespace tav::platform {

class LinuxWorkspace final : public Workspace {
public:
    /// Hands a URL to the desktop; the default is the desktop's own opener (QDesktopServices).
    using UrlOpener = std::function<bool(const QUrl& url)>;

    /// The bundle identifier callers ask for when they want the file manager.
    static constexpr const char* fileManagerBundleIdentifier = "com.apple.finder";

    /// Completions run on `mainQueue`.
    explicit LinuxWorkspace(std::shared_ptr<Queue> mainQueue, UrlOpener openUrl = {});

    std::optional<RunningApplication> frontmostApplication() const override;
    ObserverId observeActivations(ActivationHandler handler) override;
    ObserverId observeNotices(NoticeHandler handler) override;
    void removeObserver(ObserverId id) override;
    /// The file manager's "location" is the folder it shows first, the home folder; no other
    /// application can be looked up.
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override;
    /// Opens a folder in the file manager; any other location reports false.
    void openApplication(const QString& location, const OpenConfiguration& configuration,
        std::function<void(bool opened)> completion) override;
    /// Only https links are handed on; other schemes could start arbitrary handlers.
    bool openUrl(const QUrl& url) override;

private:
    std::shared_ptr<Queue> m_mainQueue;
    UrlOpener m_openUrl;
    std::atomic<ObserverId> m_nextObserver{1};
};

} // namespace tav::platform
