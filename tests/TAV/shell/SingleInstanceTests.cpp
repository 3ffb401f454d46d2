/*
 * Checks the single-instance socket from both ends: a SingleInstance listens in a fresh temporary
 * directory while another one, a plain QLocalSocket or leftover files are set against it. A
 * request that gets through shows up as reopenRequested on the listener. That signal needs a
 * running event loop, so the tests wait on spies instead of reading a count straight after
 * start(). Two later cases hand directories to user 65534, which needs the right to change
 * ownership.
 */
#include "TAV/shell/SingleInstance.h"

#include "support/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tav;
using Result = SingleInstance::StartResult;

namespace {

// Google Test makes a new fixture for each test, so no socket or lock is carried from one to the
// next. QTemporaryDir creates its directory for the owner only, which start() insists on, and
// removes it afterwards.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString socketPath() const { return m_dir.path() + QStringLiteral("/instance"); }

    // A peer that sends `bytes` and closes its end, as a second instance would.
    void send(const QByteArray& bytes) const
    {
        QLocalSocket peer;
        peer.connectToServer(socketPath());
        ASSERT_TRUE(peer.waitForConnected(1000));
        peer.write(bytes);
        peer.flush();
        peer.disconnectFromServer();
        // The socket may already have closed during disconnectFromServer(), and waiting on an
        // unconnected socket only gives a warning and false.
        if (peer.state() != QLocalSocket::UnconnectedState)
            peer.waitForDisconnected(1000);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SingleInstanceTest, SecondInstanceAsksTheFirstToReopen)
{
    SingleInstance first(socketPath());
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    ASSERT_EQ(first.start(), Result::listening);
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask keeps the group and other bits: 0700 gives 0, while 0755 would give 055.
    EXPECT_EQ(info.st_mode & 077, 0u);

    SingleInstance second(socketPath());
    EXPECT_EQ(second.start(), Result::alreadyRunning);
    // wait() counts only signals that arrive after it begins, so the request is delivered here,
    // after second.start() has returned.
    ASSERT_TRUE(reopened.wait(2000));
    EXPECT_EQ(reopened.count(), 1);
}

TEST_F(SingleInstanceTest, IgnoresAnythingButTheReopenRequest)
{
    SingleInstance first(socketPath());
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    ASSERT_EQ(first.start(), Result::listening);

    // Near misses of the request: cut short, wrong case, one byte too many, or the right six bytes
    // followed by 100000 others. Only an exact match of the whole message may count.
    const QByteArray garbage[] = {
        "", "hello", "reop", "reopen\n", "REOPEN", "reopenx", QByteArray("reopen") + QByteArray(100000, 'x')};
    for (const QByteArray& bytes : garbage) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        send(bytes);
        // A real request after the garbage is the only one that counts.
        send("reopen");
        ASSERT_TRUE(reopened.wait(2000));
        // Lets a late signal from the garbage arrive too, which would make the count 2.
        QCoreApplication::processEvents();
        EXPECT_EQ(reopened.count(), 1);
        reopened.clear();
    }
}

TEST_F(SingleInstanceTest, CutsOffAPeerThatSendsTooMuchOrNothing)
{
    SingleInstance first(socketPath());
    first.setReadTimeout(std::chrono::milliseconds(20));
    ASSERT_EQ(first.start(), Result::listening);
    for (const QByteArray& bytes : {QByteArray(), QByteArray(100000, 'x')}) {
        SCOPED_TRACE(bytes.size());
        QLocalSocket peer;
        QSignalSpy closed(&peer, &QLocalSocket::disconnected);
        peer.connectToServer(socketPath());
        ASSERT_TRUE(peer.waitForConnected(1000));
        // This peer never closes its own end, so the disconnected signal has to come from the
        // listener. The empty message sends nothing, which leaves only the timeout to end that
        // connection.
        peer.write(bytes);
        EXPECT_TRUE(closed.wait(2000));
    }
}

TEST_F(SingleInstanceTest, ReplacesWhatACrashedInstanceLeft)
{
    // Bound and closed without unlinking: the file stays and nobody listens.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    // Strictly less, so that at least one zero byte of the cleared address stays behind the path
    // and ends it.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // And the start-up lock of a process that no longer runs.
    QFile lock(socketPath() + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The layout is that of QLockFile: process id, application name, host name. The host has to be
    // this one, as a process id can only be checked on the machine it belongs to.
    lock.write("999999999\ntav\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    SingleInstance first(socketPath());
    QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
    ASSERT_EQ(first.start(), Result::listening);
    EXPECT_EQ(SingleInstance(socketPath()).start(), Result::alreadyRunning);
    EXPECT_TRUE(reopened.wait(2000));
}

TEST_F(SingleInstanceTest, RefusesPathsThatAreNotPrivateOrNotASocket)
{
    {
        QFile file(socketPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    EXPECT_EQ(SingleInstance(socketPath()).start(), Result::unavailable);
    QFile file(socketPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));

    const QString open = m_dir.path() + QStringLiteral("/open");
    // mkdir() applies the umask, so chmod() sets the mode again: under a umask of 077 the
    // directory would come out as 0700 and count as private.
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0755), 0);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_EQ(SingleInstance(open + QStringLiteral("/instance")).start(), Result::unavailable);
    EXPECT_FALSE(QFile::exists(open + QStringLiteral("/instance")));
}

TEST_F(SingleInstanceTest, DefaultSocketLivesInAPrivateDirectoryThatNoOtherUserCanCreateFirst)
{
    // The environment belongs to the whole process, so the old values are put back at the end for
    // later tests.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const QString runtime = m_dir.path() + QStringLiteral("/runtime");
    const QString open = m_dir.path() + QStringLiteral("/open");
    const QString temp = m_dir.path() + QStringLiteral("/tmp");
    const QString cache = m_dir.path() + QStringLiteral("/cache");
    // The cache directory is not made here: the lstat() below finds the fallback directory inside
    // it only because defaultSocketPath() creates it.
    for (const QString& dir : {runtime, open, temp})
        ASSERT_TRUE(QDir().mkpath(dir));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    qputenv("TMPDIR", QFile::encodeName(temp));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    // Another user was first to make the folder TAV would once have used in the shared temporary
    // folder (a test run as root stands for that user by giving it to nobody).
    const QString squatted = temp + QStringLiteral("/tav-") + QString::number(::geteuid());
    ASSERT_EQ(::mkdir(QFile::encodeName(squatted).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(squatted).constData(), 65534, 65534), 0);
    const QString fallback = cache + QStringLiteral("/app.tavimo.TAV");

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EXPECT_EQ(SingleInstance::defaultSocketPath(), runtime + QStringLiteral("/app.tavimo.TAV.instance"));

    for (const QByteArray& unusable : {QFile::encodeName(open), QByteArray("relative"), QByteArray()}) {
        SCOPED_TRACE(unusable.toStdString());
        qputenv("XDG_RUNTIME_DIR", unusable);
        // The first round creates the fallback directory; the later ones have to accept the one
        // already there.
        EXPECT_EQ(SingleInstance::defaultSocketPath(), fallback + QStringLiteral("/app.tavimo.TAV.instance"));
        struct stat info { };
        ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }

    // A fallback directory that is not private, or not ours, is not used.
    ::chmod(QFile::encodeName(fallback).constData(), 0755);
    // XDG_RUNTIME_DIR is still empty from the last round, so the fallback is the only candidate
    // left.
    EXPECT_EQ(SingleInstance::defaultSocketPath(), std::nullopt);
    ::chmod(QFile::encodeName(fallback).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
    EXPECT_EQ(SingleInstance::defaultSocketPath(), std::nullopt);

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemp);
    qputenv("XDG_CACHE_HOME", savedCache);
}

TEST_F(SingleInstanceTest, TavDoesNotStartWithoutAPrivateDirectory)
{
    const QString open = m_dir.path() + QStringLiteral("/open");
    // The fallback for the XDG_CACHE_HOME set below lies here, so both candidates are unusable:
    // one is open to others, the other belongs to somebody else.
    const QString taken = m_dir.path() + QStringLiteral("/cache/app.tavimo.TAV");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QDir().mkpath(taken));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
    QStringList environment{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("HOME=") + m_dir.path(),
        QStringLiteral("XDG_RUNTIME_DIR=") + open, QStringLiteral("XDG_CACHE_HOME=") + m_dir.path() + QStringLiteral("/cache"),
        // Qt makes a runtime folder of its own in the temporary folder when $XDG_RUNTIME_DIR is unusable.
        QStringLiteral("TMPDIR=") + m_dir.path()};
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        environment << QString::fromLatin1(name) + QLatin1Char('=') + m_dir.filePath(QString::fromLatin1(name));

    // It says why on its error output (and in a message box, which the test ends with the process).
    test::ServerProcess tav;
    ASSERT_TRUE(tav.start(QStringLiteral(TAV_EXECUTABLE), {}, environment, test::ServerProcess::Errors::toOutput));
    std::optional<QString> line;
    // Skips other output. The loop ends either on the text, with line set, or when readLine()
    // gives nothing, with line empty, which the next check tells apart.
    while ((line = tav.readLine(30)) && *line != QString::fromUtf8(SingleInstance::unavailableText)) { }
    EXPECT_TRUE(line) << "TAV did not say why it did not start";
    EXPECT_FALSE(QFile::exists(open + QStringLiteral("/app.tavimo.TAV.instance")));
    EXPECT_FALSE(QFile::exists(taken + QStringLiteral("/app.tavimo.TAV.instance")));
}
