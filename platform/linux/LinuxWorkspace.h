#pragma once
// The workspace of a Linux desktop: the frontmost application and sleep, wake
// and session notices as the desktop's watchers report them (any thread),
// https links through the desktop's opener, and the file manager.

#include "platform/Scheduler.h"
#include "platform/Workspace.h"
#include "platform/linux/DesktopEntries.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tav::platform {

class LinuxWorkspace final : public Workspace {
public:
    /// Hands a URL to the desktop; the default is the desktop's own opener (QDesktopServices).
    using UrlOpener = std::function<bool(const QUrl& url)>;
    /// Asks the desktop's file manager to show a folder; `done` runs once on the main thread with
    /// whether one did.
    using FolderShower = std::function<void(const QUrl& folder, std::function<void(bool shown)> done)>;

    /// Completions and notices run on `mainQueue`. Without `showFolder` folders go to `openUrl`.
    /// Applications are looked up in `applications`.
    explicit LinuxWorkspace(std::shared_ptr<Queue> mainQueue, UrlOpener openUrl = {}, FolderShower showFolder = {},
        DesktopEntries applications = DesktopEntries());
    ~LinuxWorkspace() override;
    LinuxWorkspace(const LinuxWorkspace&) = delete;
    LinuxWorkspace& operator=(const LinuxWorkspace&) = delete;

    /// What a watcher saw come to the front (absent: nothing known). Any thread; observers hear of
    /// a change on the main queue, an unknown application as one without identifier or process.
    void reportFrontmost(const std::optional<RunningApplication>& application);
    /// Any thread; observers hear of it on the main queue.
    void reportNotice(WorkspaceNotice notice);
    /// Folders go to the file manager first from now on. Main thread.
    void showFoldersWith(FolderShower showFolder) { m_showFolder = std::move(showFolder); }

    std::optional<RunningApplication> frontmostApplication() const override;
    ObserverId observeActivations(ActivationHandler handler) override;
    ObserverId observeNotices(NoticeHandler handler) override;
    void removeObserver(ObserverId id) override;
    /// The file manager's "location" is the folder it shows first, the home folder. Any other
    /// identifier is a desktop-file id: the path of its entry, the first directory winning, when it
    /// is an application that is not hidden and its program may run. Reads files: any thread but
    /// the main one.
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override;
    /// Opens a folder in the file manager, else through the URL opener; any other location reports
    /// false.
    void openApplication(const QString& location, const OpenConfiguration& configuration,
        std::function<void(bool opened)> completion) override;
    /// Only https links are handed on; other schemes could start arbitrary handlers.
    bool openUrl(const QUrl& url) override;

private:
    template <typename Handler, typename Call>
    void notifyLater(std::map<ObserverId, std::shared_ptr<Handler>> LinuxWorkspace::*observers, Call call);

    std::shared_ptr<Queue> m_mainQueue;
    UrlOpener m_openUrl;
    FolderShower m_showFolder;
    const DesktopEntries m_applications;
    mutable std::mutex m_mutex;
    std::optional<RunningApplication> m_frontmost;
    ObserverId m_nextObserver = 1;
    std::map<ObserverId, std::shared_ptr<ActivationHandler>> m_activationObservers;
    std::map<ObserverId, std::shared_ptr<NoticeHandler>> m_noticeObservers;
    // Posted notices look the workspace up through this, so one that outlives it does nothing.
    std::shared_ptr<LinuxWorkspace*> m_self;
};

} // namespace tav::platform
