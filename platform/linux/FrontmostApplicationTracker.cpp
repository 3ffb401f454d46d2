#include "platform/linux/FrontmostApplicationTracker.h"

#include "platform/ThreadName.h"
#include "platform/linux/LinuxWorkspace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tav::platform {

FrontmostApplicationTracker::FrontmostApplicationTracker()
    : m_stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

FrontmostApplicationTracker::~FrontmostApplicationTracker()
{
    stop();
    if (m_stopEvent >= 0)
        ::close(m_stopEvent);
}

void FrontmostApplicationTracker::start(Report report)
{
    if (m_thread.joinable() || m_stopEvent < 0)
        return;
    m_report = std::move(report);
    m_thread = std::thread([this] { run(); });
}

void FrontmostApplicationTracker::stop()
{
    if (!m_thread.joinable())
        return;
    const quint64 one = 1;
    while (::write(m_stopEvent, &one, sizeof one) < 0 && errno == EINTR) { }
    m_thread.join();
}

void FrontmostApplicationTracker::report(const std::optional<RunningApplication>& application)
{
    m_reportedNothing = !application;
    if (m_report)
        m_report(application);
}

RunningApplication FrontmostApplicationTracker::applicationOf(
    DesktopEntries& entries, const QStringList& classes, double pid)
{
    // Longer than any application id a desktop uses.
    constexpr qsizetype maximumLength = 255;
    QStringList usable;
    for (const QString& raw : classes) {
        const QString name = raw.trimmed();
        const bool clean = std::none_of(
            name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
        if (!name.isEmpty() && name.size() <= maximumLength && clean)
            usable << name;
    }
    RunningApplication application;
    for (const QString& name : std::as_const(usable)) {
        if (const auto id = entries.idForWindowClass(name)) {
            application.bundleIdentifier
                = entries.isFileManager(*id) ? QString::fromLatin1(fileManagerBundleIdentifier) : *id;
            break;
        }
    }
    if (application.bundleIdentifier.isEmpty() && !usable.isEmpty())
        application.bundleIdentifier = usable.first();
    if (pid >= 1 && pid <= std::numeric_limits<qint32>::max() && pid == std::floor(pid))
        application.processIdentifier = qint32(pid);
    return application;
}

void FrontmostApplicationTracker::run()
{
    setCurrentThreadName(QStringLiteral("TAV frontmost"));
    using namespace std::chrono;
    int failuresInARow = 0;
    for (;;) {
        const auto connectedAt = steady_clock::now();
        if (follow())
            return;
        // Said once per outage, not again on each attempt that fails.
        if (!m_reportedNothing.value_or(false))
            report(std::nullopt);
        // A source that served for a while has recovered: the next failure starts the pauses afresh.
        if (steady_clock::now() - connectedAt >= maximumReconnectPause)
            failuresInARow = 0;
        // The first reconnection is at once (a restarted compositor), then 0.5 s, 1 s, 2 s … 30 s.
        const milliseconds pause = failuresInARow == 0
            ? milliseconds(0)
            : std::min<milliseconds>(milliseconds(500) * (1 << std::min(failuresInARow - 1, 16)), maximumReconnectPause);
        ++failuresInARow;
        if (waitForStop(pause))
            return;
    }
}

bool FrontmostApplicationTracker::follow()
{
    const int source = connectSource();
    // A connection may have queued input while it was set up; nothing would wake the wait for it.
    bool following = source >= 0 && readAvailable();
    while (following) {
        pollfd fds[2] = {{m_stopEvent, POLLIN, 0}, {source, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents != 0)
            break;
        if (fds[1].revents != 0)
            following = readAvailable();
    }
    disconnectSource();
    // A source that gave up because stop() was called has not failed.
    return waitForStop(std::chrono::milliseconds(0));
}

bool FrontmostApplicationTracker::waitForStop(std::chrono::milliseconds pause) const
{
    pollfd stopped{m_stopEvent, POLLIN, 0};
    int ready = -1;
    while ((ready = ::poll(&stopped, 1, int(pause.count()))) < 0 && errno == EINTR) { }
    return ready != 0;
}

} // namespace tav::platform
