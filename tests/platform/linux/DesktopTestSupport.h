#pragma once
// What the Linux desktop tests share: the desktop's own servers (an X server,
// a D-Bus bus, a sound server) started for one test with a bounded wait for
// readiness, and the frontmost reports of a tracker, waited for with a deadline.

#include "platform/linux/FrontmostApplicationTracker.h"
#include "support/ServerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>


namespace tav::platform {

inline void PrintTo(const RunningApplication& application, std::ostream* out)
{
    *out << '"' << application.bundleIdentifier.toStdString() << "\" pid " << application.processIdentifier;
}

} // namespace tav::platform

namespace tav::test {

using Frontmost = std::optional<platform::RunningApplication>;

inline platform::RunningApplication runningApp(const char* identifier, qint32 pid)
{
    return {QString::fromLatin1(identifier), pid, false};
}

class FrontmostReports {
public:
    platform::FrontmostApplicationTracker::Report sink()
    {
        return [this](const Frontmost& application) {
            const std::lock_guard lock(m_mutex);
            m_reports.push_back(application);
            m_changed.notify_all();
        };
    }
    /// The next report; "(no report)" when none came in time.
    Frontmost next()
    {
        std::unique_lock lock(m_mutex);
        // The system clock: ThreadSanitizer follows pthread_cond_timedwait, not the steady clock's wait.
        if (!m_changed.wait_until(lock, std::chrono::system_clock::now() + std::chrono::seconds(10),
                [this] { return !m_reports.empty(); }))
            return platform::RunningApplication{QStringLiteral("(no report)"), -1, true};
        Frontmost report;
        report.swap(m_reports.front());
        m_reports.pop_front();
        return report;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Frontmost> m_reports;
};

} // namespace tav::test
