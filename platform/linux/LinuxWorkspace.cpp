/*
 * Watchers report from any thread; what they report is turned into tasks on the main queue, which
 * look up the observers and call them there. One mutex guards the frontmost application and both
 * observer maps, and it is never held while a handler runs. Opening folders and links goes through
 * the two injected functions, which are used without that mutex.
 */
#include "platform/linux/LinuxWorkspace.h"

#include "platform/linux/DesktopEntryBundleReader.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace tav::platform {

LinuxWorkspace::LinuxWorkspace(
    std::shared_ptr<Queue> mainQueue, UrlOpener openUrl, FolderShower showFolder, DesktopEntries applications)
    : m_mainQueue(std::move(mainQueue))
    , m_openUrl(std::move(openUrl))
    , m_showFolder(std::move(showFolder))
    , m_applications(std::move(applications))
    , m_self(std::make_shared<LinuxWorkspace*>(this))
{
    // Calling an empty std::function throws, so the default is filled in once here and later code
    // calls m_openUrl unchecked.
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

LinuxWorkspace::~LinuxWorkspace() = default;

// The task holds only a weak pointer to the cell behind m_self. Locking it keeps that cell alive,
// not the workspace, so the workspace has to be destroyed on the thread that runs the queue.
template <typename Handler, typename Call>
void LinuxWorkspace::notifyLater(std::map<ObserverId, std::shared_ptr<Handler>> LinuxWorkspace::*observers, Call call)
{
    // The handlers are looked up when the task runs on the main thread, so one removed before then
    // is not called.
    m_mainQueue->async([weak = std::weak_ptr<LinuxWorkspace*>(m_self), observers, call = std::move(call)] {
        const auto self = weak.lock();
        if (!self)
            return;
        LinuxWorkspace& workspace = **self;
        // The copy lets handlers add or remove observers without deadlocking on the mutex or
        // invalidating the loop, and the shared pointers keep a handler alive even if it removes
        // itself while running.
        std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> handlers;
        {
            const std::lock_guard lock(workspace.m_mutex);
            handlers.assign((workspace.*observers).begin(), (workspace.*observers).end());
        }
        for (const auto& [id, handler] : handlers) {
            // An earlier handler may have removed a later one: with observers 1 and 2, if 1
            // removes 2, count(2) is 0 and 2 is skipped.
            bool stillObserving = false;
            {
                const std::lock_guard lock(workspace.m_mutex);
                stillObserving = (workspace.*observers).count(id) != 0;
            }
            if (stillObserving)
                call(*handler);
        }
    });
}

void LinuxWorkspace::reportFrontmost(const std::optional<RunningApplication>& application)
{
    {
        const std::lock_guard lock(m_mutex);
        if (application == m_frontmost)
            return;
        m_frontmost = application;
    }
    // The value is captured now, so two quick changes reach observers as two values, although
    // frontmostApplication() already returns the second.
    const RunningApplication activated = application.value_or(RunningApplication{});
    notifyLater(&LinuxWorkspace::m_activationObservers,
        [activated](const ActivationHandler& handler) { handler(activated); });
}

void LinuxWorkspace::reportNotice(WorkspaceNotice notice)
{
    notifyLater(&LinuxWorkspace::m_noticeObservers, [notice](const NoticeHandler& handler) { handler(notice); });
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() const
{
    const std::lock_guard lock(m_mutex);
    return m_frontmost;
}

ObserverId LinuxWorkspace::observeActivations(ActivationHandler handler)
{
    const std::lock_guard lock(m_mutex);
    // Both kinds of observer draw on one counter, so an id occurs in at most one map and
    // removeObserver can erase it from both.
    const ObserverId id = m_nextObserver++;
    m_activationObservers.emplace(id, std::make_shared<ActivationHandler>(std::move(handler)));
    return id;
}

ObserverId LinuxWorkspace::observeNotices(NoticeHandler handler)
{
    const std::lock_guard lock(m_mutex);
    const ObserverId id = m_nextObserver++;
    m_noticeObservers.emplace(id, std::make_shared<NoticeHandler>(std::move(handler)));
    return id;
}

void LinuxWorkspace::removeObserver(ObserverId id)
{
    const std::lock_guard lock(m_mutex);
    m_activationObservers.erase(id);
    m_noticeObservers.erase(id);
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString& bundleIdentifier) const
{
    const QString id = bundleIdentifier.trimmed();
    if (id.compare(QLatin1String(fileManagerBundleIdentifier), Qt::CaseInsensitive) == 0)
        return DesktopEntryBundleReader::defaultFileManagerLocation();
    // Ids are looked up among the entries, never made into a path.
    const std::optional<DesktopEntry> entry = m_applications.entry(id);
    if (!entry)
        return std::nullopt;
    const auto bundle = DesktopEntryBundleReader::bundleInfo(*entry, {});
    if (!bundle || !bundle->executableIsExecutable)
        return std::nullopt;
    return entry->path;
}

void LinuxWorkspace::openApplication(
    const QString& location, const OpenConfiguration&, std::function<void(bool opened)> completion)
{
    const QFileInfo folder(location);
    // The result is posted rather than called directly, whichever path produced it. The lambda
    // holds copies instead of `this`, so a late answer does not need the workspace.
    const auto finish = [mainQueue = m_mainQueue, completion = std::move(completion)](bool opened) {
        if (completion)
            mainQueue->async([completion, opened] { completion(opened); });
    };
    if (!folder.isAbsolute() || !folder.isDir()) {
        finish(false);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(location);
    if (!m_showFolder) {
        finish(m_openUrl(url));
        return;
    }
    // The URL opener is tried only when the file manager reports false.
    m_showFolder(url, [openUrl = m_openUrl, url, finish](bool shown) { finish(shown || openUrl(url)); });
}

bool LinuxWorkspace::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    return m_openUrl(url);
}

} // namespace tav::platform
