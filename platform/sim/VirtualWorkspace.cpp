/*
 * Keeps a table of simulated processes, files delivered events under them and tells observers
 * about activations and notices. One non-recursive mutex guards the changing state, so methods
 * ending in Locked expect the caller to hold it, and nothing that locks again or runs a handler
 * may be called under it. State changes take effect at once, while handlers and completions run
 * later as tasks on the scheduler's main queue. Processes are never removed from the table:
 * terminating one only marks it, so its identity and events stay readable.
 */
#include "platform/sim/VirtualWorkspace.h"

#include "platform/sim/Keys.h"
#include "platform/sim/ManualScheduler.h"

namespace tav::sim {

using platform::InputEventType;

VirtualWorkspace::VirtualWorkspace(ManualScheduler& scheduler)
    : m_scheduler(scheduler)
{
}

VirtualWorkspace::~VirtualWorkspace() = default;

std::optional<platform::RunningApplication> VirtualWorkspace::frontmostApplication() const
{
    std::lock_guard lock(m_mutex);
    if (!m_frontmost)
        return std::nullopt;
    return identityLocked(*m_frontmost);
}

platform::ObserverId VirtualWorkspace::observeActivations(ActivationHandler handler)
{
    std::lock_guard lock(m_mutex);
    // Both kinds of observer draw from this one counter, so an id names at most one handler and
    // removeObserver() can try both maps.
    const auto id = m_nextObserver++;
    m_activationObservers.insert(id, std::make_shared<ActivationHandler>(std::move(handler)));
    return id;
}

platform::ObserverId VirtualWorkspace::observeNotices(NoticeHandler handler)
{
    std::lock_guard lock(m_mutex);
    const auto id = m_nextObserver++;
    m_noticeObservers.insert(id, std::make_shared<NoticeHandler>(std::move(handler)));
    return id;
}

void VirtualWorkspace::removeObserver(platform::ObserverId id)
{
    std::shared_ptr<ActivationHandler> activation;
    std::shared_ptr<NoticeHandler> notice;
    std::lock_guard lock(m_mutex);
    // Taken out and released after the lock: a handler may own things that call back in.
    activation = m_activationObservers.take(id);
    notice = m_noticeObservers.take(id);
}

std::optional<QString> VirtualWorkspace::applicationLocation(const QString& bundleIdentifier) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_locations.constFind(bundleIdentifier.toLower());
    if (it == m_locations.cend())
        return std::nullopt;
    return *it;
}

void VirtualWorkspace::openApplication(const QString& location,
    const platform::OpenConfiguration& configuration, std::function<void(bool opened)> completion)
{
    bool opened = false;
    std::optional<qint32> toActivate;
    {
        std::lock_guard lock(m_mutex);
        m_openedApplications.append({location, configuration});
        opened = m_opensApplications;
        // Reverse lookup: the key is the lower-cased identifier, which a newly launched process
        // then gets as its own. A location that was never registered gives an empty string, and
        // then nothing is launched or activated, though the completion can still report success.
        const QString bundleIdentifier = m_locations.key(location);
        if (opened && configuration.activates && !bundleIdentifier.isEmpty()) {
            // The loop runs on to the end and the map is ordered by process identifier, so the
            // most recently launched match wins: with 100 and 103 both running, 103 is activated.
            // Terminated ones are passed over, which leads to a fresh launch when no other is
            // left.
            for (const auto& application : std::as_const(m_applications))
                if (!application.identity.isTerminated
                    && application.identity.bundleIdentifier.compare(bundleIdentifier, Qt::CaseInsensitive)
                        == 0)
                    toActivate = application.identity.processIdentifier;
            if (!toActivate)
                toActivate = launchLocked(bundleIdentifier);
        }
    }
    // Done after the lock is released, since activate() takes it again. The activation notice is
    // queued ahead of the completion.
    if (toActivate)
        activate(*toActivate);
    m_scheduler.mainQueue()->async([opened, completion = std::move(completion)] {
        if (completion)
            completion(opened);
    });
}

bool VirtualWorkspace::openUrl(const QUrl& url)
{
    std::lock_guard lock(m_mutex);
    m_openedUrls.append(url);
    return m_opensUrls;
}

qint32 VirtualWorkspace::launch(const QString& bundleIdentifier)
{
    std::lock_guard lock(m_mutex);
    return launchLocked(bundleIdentifier);
}

qint32 VirtualWorkspace::launchLocked(const QString& bundleIdentifier)
{
    // Identifiers are not reused: the first two launches get 100 and 101, even for the same bundle
    // identifier.
    const qint32 pid = m_nextProcessIdentifier++;
    Application application;
    application.identity = {bundleIdentifier, pid, false};
    m_applications.insert(pid, application);
    return pid;
}

void VirtualWorkspace::activate(qint32 processIdentifier, bool notify)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_applications.contains(processIdentifier))
            return;
        m_frontmost = processIdentifier;
    }
    if (notify)
        notifyActivation(processIdentifier);
}

void VirtualWorkspace::notifyActivation(qint32 processIdentifier)
{
    m_scheduler.mainQueue()->async([this, processIdentifier] {
        std::optional<platform::RunningApplication> identity;
        {
            // Looked up when the task runs, not when it was queued: a process terminated in
            // between is reported with isTerminated set.
            std::lock_guard lock(m_mutex);
            identity = identityLocked(processIdentifier);
        }
        if (identity)
            callEach(m_activationObservers, [&](const ActivationHandler& handler) { handler(*identity); });
    });
}

void VirtualWorkspace::clearFrontmost()
{
    std::lock_guard lock(m_mutex);
    m_frontmost.reset();
}

void VirtualWorkspace::terminate(qint32 processIdentifier)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_applications.find(processIdentifier);
    if (it != m_applications.end())
        it->identity.isTerminated = true;
}

bool VirtualWorkspace::isRunning(qint32 processIdentifier) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_applications.constFind(processIdentifier);
    return it != m_applications.cend() && !it->identity.isTerminated;
}

void VirtualWorkspace::postNotice(platform::WorkspaceNotice notice)
{
    m_scheduler.mainQueue()->async([this, notice] {
        callEach(m_noticeObservers, [&](const NoticeHandler& handler) { handler(notice); });
    });
}

// The ids are a snapshot in ascending order, which is registration order. An observer added during
// the round is not called in it, and one removed before its turn is skipped: if 1 removes 2 out of
// 1, 2 and 3, only 1 and 3 run. The map comes by reference and is read only under the lock.
template <typename Handler, typename Call>
void VirtualWorkspace::callEach(
    const QMap<platform::ObserverId, std::shared_ptr<Handler>>& observers, const Call& call)
{
    // Looked up one by one and called without the lock: a handler may remove observers or call back in.
    QList<platform::ObserverId> ids;
    {
        std::lock_guard lock(m_mutex);
        ids = observers.keys();
    }
    for (const auto id : ids) {
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard lock(m_mutex);
            // This copy keeps the handler alive through its call, even if it removes itself.
            handler = observers.value(id);
        }
        if (handler)
            call(*handler);
    }
}

void VirtualWorkspace::setApplicationLocation(const QString& bundleIdentifier, const QString& location)
{
    std::lock_guard lock(m_mutex);
    m_locations.insert(bundleIdentifier.toLower(), location);
}

void VirtualWorkspace::setOpensApplications(bool opens)
{
    std::lock_guard lock(m_mutex);
    m_opensApplications = opens;
}

QList<OpenedApplication> VirtualWorkspace::openedApplications() const
{
    std::lock_guard lock(m_mutex);
    return m_openedApplications;
}

void VirtualWorkspace::setOpensUrls(bool opens)
{
    std::lock_guard lock(m_mutex);
    m_opensUrls = opens;
}

QList<QUrl> VirtualWorkspace::openedUrls() const
{
    std::lock_guard lock(m_mutex);
    return m_openedUrls;
}

void VirtualWorkspace::deliver(qint32 processIdentifier, const DeliveredEvent& delivered)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_applications.find(processIdentifier);
    // Process 0 lands here, since launched identifiers start at 100, and so does any other unknown
    // one. A terminated process is still in the table and goes on recording.
    if (it == m_applications.end()) {
        m_unrouted.append(delivered);
        return;
    }
    Application& application = *it;
    application.events.append(delivered);
    const auto& event = delivered.event;
    const auto press = [](QList<qint64>& held, qint64 code) {
        if (!held.contains(code))
            held.append(code);
    };
    switch (event.type) {
    case InputEventType::keyDown:
        // A repeat is recorded as an event but not as a press, so a key held while another
        // application comes to the front does not show up as held there.
        if (!event.isAutorepeat)
            press(application.heldKeys, event.keyCode);
        break;
    case InputEventType::keyUp:
        application.heldKeys.removeAll(event.keyCode);
        break;
    case InputEventType::flagsChanged:
        applyModifierChange(application.heldKeys, event.keyCode, event.flags);
        break;
    case InputEventType::leftMouseDown:
    case InputEventType::rightMouseDown:
    case InputEventType::otherMouseDown:
        press(application.heldMouseButtons, event.mouseButton);
        break;
    case InputEventType::leftMouseUp:
    case InputEventType::rightMouseUp:
    case InputEventType::otherMouseUp:
        application.heldMouseButtons.removeAll(event.mouseButton);
        break;
    default:
        break;
    }
}

QList<DeliveredEvent> VirtualWorkspace::deliveredEvents(qint32 processIdentifier) const
{
    std::lock_guard lock(m_mutex);
    if (processIdentifier == 0)
        return m_unrouted;
    // An unknown process gives an empty list; events sent to it are among the unrouted ones, under
    // 0.
    return m_applications.value(processIdentifier).events;
}

QList<qint64> VirtualWorkspace::heldKeys(qint32 processIdentifier) const
{
    std::lock_guard lock(m_mutex);
    return m_applications.value(processIdentifier).heldKeys;
}

QList<qint64> VirtualWorkspace::heldMouseButtons(qint32 processIdentifier) const
{
    std::lock_guard lock(m_mutex);
    return m_applications.value(processIdentifier).heldMouseButtons;
}

void VirtualWorkspace::clearDeliveredEvents()
{
    std::lock_guard lock(m_mutex);
    // Only the event records go; held keys and buttons stay, so a later release still matches its
    // press.
    m_unrouted.clear();
    for (auto& application : m_applications)
        application.events.clear();
}

std::optional<platform::RunningApplication> VirtualWorkspace::identityLocked(qint32 processIdentifier) const
{
    const auto it = m_applications.constFind(processIdentifier);
    if (it == m_applications.cend())
        return std::nullopt;
    return it->identity;
}

} // namespace tav::sim
