#pragma once
// What the Linux desktop tests share besides the servers of support/ServerProcess.h
// (included here for them): the frontmost reports of a tracker, waited for with a
// deadline.

#include "platform/linux/FrontmostApplicationTracker.h"
#include "support/ServerProcess.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <ostream>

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
