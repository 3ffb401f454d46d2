#pragma once
// What the Linux desktop tests share: the desktop's own servers (an X server,
// a D-Bus bus, a sound server) started for one test with a bounded wait for
// readiness, and the frontmost reports of a tracker, waited for with a deadline.

#include "platform/linux/FrontmostApplicationTracker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_reports.empty(); }))
            return platform::RunningApplication{QStringLiteral("(no report)"), -1, true};
        Frontmost report = m_reports.front();
        m_reports.pop_front();
        return report;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Frontmost> m_reports;
};

/// Waits until `ready` holds, calling `step` (say, settling a scheduler) in between; false after
/// `seconds` without it.
inline bool waitUntil(const std::function<bool()>& ready, double seconds = 10,
    const std::function<void()>& step = [] { })
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > qint64(seconds * 1000))
            return false;
        step();
        QProcess().waitForFinished(5); // a short real pause: the server is a real process
    }
    return true;
}

/// A server process of the test; ended with it.
class ServerProcess {
public:
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }

    /// Starts `program` and returns the first line it prints (its address or display); absent when
    /// the program is not installed or prints nothing within the deadline.
    std::optional<QString> startAndReadLine(const QString& program, const QStringList& arguments)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return std::nullopt;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(path, arguments);
        if (!m_process.waitForStarted(5000))
            return std::nullopt;
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (!output.contains('\n') && timer.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            output += m_process.readAllStandardOutput();
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        if (!output.contains('\n'))
            return std::nullopt;
        return QString::fromUtf8(output.left(output.indexOf('\n'))).trimmed();
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

/// An Xvfb server on a free display; absent without Xvfb.
inline std::optional<QByteArray> startXvfb(ServerProcess& server)
{
    const auto display = server.startAndReadLine(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")});
    if (!display || display->isEmpty())
        return std::nullopt;
    return QByteArray(":") + display->toLatin1();
}

/// A private D-Bus bus; its address, absent without dbus-daemon.
inline std::optional<QString> startBus(ServerProcess& server, const QString& directory)
{
    return server.startAndReadLine(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
            QStringLiteral("--address=unix:dir=") + directory});
}

} // namespace tav::test
