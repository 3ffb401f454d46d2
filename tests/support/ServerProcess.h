#pragma once
// Real programs a test starts and stops itself: an X server, a D-Bus bus, TAV
// itself. Each start waits for readiness with a deadline; a test that dies
// leaves no server behind.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
// The servers are started with fork and exec from a process that has threads; the child only execs.
// Weak, as more than one file of a test program may include this header.
extern "C" __attribute__((weak)) const char* __tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

namespace tav::test {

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
        ::usleep(5000); // a short real pause: the server is a real process
    }
    return true;
}

/// A program of the test, started with posix_spawn: QProcess's vfork runs the child in the parent's
/// memory, where ThreadSanitizer's bookkeeping of the child would become the parent's.
class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess()
    {
        if (m_output >= 0)
            ::close(m_output);
        stop();
    }

    /// Where the program's error output goes: nowhere, or where readLine() reads.
    enum class Errors { discarded, toOutput };

    /// Starts `program` (found on the search path) with `environment` added to ours; false when it
    /// is not installed or cannot start.
    bool start(const QString& program, const QStringList& arguments, const QStringList& environment = {},
        Errors errors = Errors::discarded)
    {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return false;
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            return false;
        QList<QByteArray> argumentBytes;
        // A test that dies leaves no server behind: the kernel ends it with its parent.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (!setpriv.isEmpty())
            argumentBytes << QFile::encodeName(setpriv) << "--pdeathsig" << "KILL" << "--";
        argumentBytes << QFile::encodeName(path);
        for (const QString& argument : arguments)
            argumentBytes << argument.toLocal8Bit();
        QList<QByteArray> environmentBytes;
        for (const QString& variable : environment)
            environmentBytes << variable.toLocal8Bit();
        const auto overridden = [&](const QByteArray& inherited) {
            const QByteArray name = inherited.left(inherited.indexOf('=') + 1);
            return std::any_of(environmentBytes.cbegin(), environmentBytes.cend(),
                [&](const QByteArray& given) { return given.startsWith(name); });
        };
        for (char** variable = environ; *variable; ++variable)
            if (!overridden(QByteArray(*variable)))
                environmentBytes << QByteArray(*variable);
        std::vector<char*> argv, envp;
        for (QByteArray& argument : argumentBytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (QByteArray& variable : environmentBytes)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        if (errors == Errors::toOutput)
            posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        m_output = output[0];
        if (spawned != 0)
            m_pid = 0;
        return spawned == 0;
    }

    /// The next line the program prints (the first: its address or display); absent when none comes
    /// in time.
    std::optional<QString> readLine(int seconds = 10)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_pending.contains('\n') && timer.elapsed() < seconds * 1000) {
            pollfd fd{m_output, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            char chunk[256];
            const ssize_t got = ::read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                break;
            m_pending.append(chunk, got);
        }
        const qsizetype end = m_pending.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        return line;
    }

    /// Whether it ended within `seconds`.
    bool waitForExit(double seconds, int* status = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_pid > 0) {
            int code = 0;
            if (::waitpid(m_pid, &code, WNOHANG) == m_pid) {
                m_pid = 0;
                if (status)
                    *status = code;
                return true;
            }
            if (timer.elapsed() > qint64(seconds * 1000))
                return false;
            ::usleep(5000); // a real process: there is no clock of ours to advance
        }
        return true;
    }

    /// Asks it to end (SIGTERM) so that it removes what it made, such as an X server's socket in
    /// /tmp/.X11-unix, and waits for it; kills it only if it has not ended after 3 s.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        if (!waitForExit(3))
            kill();
    }

    /// Ends it at once (SIGKILL): what it made stays behind.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_output = -1;
    QByteArray m_pending;
};

/// Runs a program to its end; false when it is missing, fails or takes longer than 10 s.
inline bool runProgram(const QString& program, const QStringList& arguments)
{
    ServerProcess process;
    int status = 0;
    return process.start(program, arguments) && process.waitForExit(10, &status) && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

/// An Xvfb server on a free display with one screen of `screen` (WIDTHxHEIGHT); absent without Xvfb.
inline std::optional<QByteArray> startXvfb(ServerProcess& server, const QString& screen = QStringLiteral("640x480"))
{
    if (!server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
            QStringLiteral("-screen"), QStringLiteral("0"), screen + QStringLiteral("x24")}))
        return std::nullopt;
    const auto display = server.readLine();
    if (!display || display->isEmpty())
        return std::nullopt;
    return QByteArray(":") + display->toLatin1();
}

/// A private D-Bus bus; its address, absent without dbus-daemon.
inline std::optional<QString> startBus(ServerProcess& server, const QString& directory)
{
    if (!server.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:dir=") + directory}))
        return std::nullopt;
    return server.readLine();
}

} // namespace tav::test
