/*
 * Tests how the Sway and Hyprland trackers turn compositor messages into a sequence of frontmost
 * applications. A FakeServer plays the compositor on a UNIX socket in a temporary folder, the
 * tracker under test connects to it, and the test reads the tracker's reports in order. Scripts
 * cover normal focus changes, split and malformed data, slow answers and reconnection. Server
 * callbacks run on the server's thread, so state shared with other threads is guarded by a mutex.
 * The last tests check which socket folders and which peers are accepted. A tracker has to be
 * stopped or destroyed before its server, whose callbacks often wait for the tracker to hang up.
 */
#include "platform/linux/HyprlandFrontmostTracker.h"
#include "platform/linux/SwayFrontmostTracker.h"
#include "platform/linux/UnixSocket.h"

#include "DesktopTestSupport.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace tav::platform;

namespace {

using tav::test::Frontmost;

RunningApplication app(const char* identifier, qint32 pid)
{
    return tav::test::runningApp(identifier, pid);
}

// A listening UNIX socket whose connections a test serves on a thread of their own.
class FakeServer {
public:
    using Serve = std::function<void(int connection)>;

    // Binds and listens before the thread starts, so a tracker created after this constructor can
    // connect at once. Connections are served one after another; up to the backlog, later ones
    // wait while the callback is busy with an earlier one.
    FakeServer(const QString& path, Serve serve)
        : m_serve(std::move(serve))
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The address was zeroed, so the copied path is followed by a null as long as it is
        // shorter than sun_path.
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 8), 0);
        m_thread = std::thread([this] {
            for (;;) {
                const int connection = ::accept(m_listener, nullptr, nullptr);
                // This is the way out of the loop: the destructor's shutdown makes the blocked
                // accept fail.
                if (connection < 0)
                    return;
                m_serve(connection);
                ::close(connection);
            }
        });
    }
    // On Linux, closing the listener would not wake a thread blocked in accept, hence the shutdown
    // first. The join then waits for a callback still running, so whatever that callback waits for
    // must already have happened. Variables a callback captures by reference have to be declared
    // before the server.
    ~FakeServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

private:
    Serve m_serve;
    int m_listener = -1;
    std::thread m_thread;
};

// Repeats after partial sends. MSG_NOSIGNAL turns a write to a peer that hung up into an error
// instead of a SIGPIPE that would end the test process; the rest is then dropped silently, since
// some tests expect the tracker to leave early.
void sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (put <= 0)
            return;
        sent += put;
    }
}

// Builds a message of 6 bytes of magic, 4 of length and 4 of type in host byte order, then the
// payload. The length is passed separately so a test can lie about it, for example announcing more
// than the permitted maximum before a payload of 2 bytes.
QByteArray i3Message(quint32 type, const QByteArray& payload, quint32 declaredSize)
{
    QByteArray bytes("i3-ipc");
    const quint32 header[2] = {declaredSize, type};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    return bytes + payload;
}

QByteArray i3Message(quint32 type, const QByteArray& payload)
{
    return i3Message(type, payload, quint32(payload.size()));
}

// Reads the two requests the tracker sends (the tree, the subscription) before answering.
void readRequests(int fd, int count)
{
    for (int i = 0; i < count; ++i) {
        // 6 + 4 + 4 bytes: the length starts at offset 6, right after "i3-ipc", and the type at
        // offset 10. MSG_WAITALL keeps a header that arrives in pieces from being taken as short.
        char header[14];
        if (::recv(fd, header, sizeof header, MSG_WAITALL) != qsizetype(sizeof header))
            return;
        quint32 size = 0;
        std::memcpy(&size, header + 6, sizeof size);
        QByteArray payload(qsizetype(size), '\0');
        if (size > 0)
            ::recv(fd, payload.data(), size, MSG_WAITALL);
    }
}

// Blocks until the tracker closes its side, so the test sees what it did with everything sent.
void awaitClose(int fd)
{
    // Received bytes are discarded; recv returns 0 once the peer closes and -1 on an error, and
    // either ends the wait.
    char byte;
    while (::recv(fd, &byte, 1, 0) > 0) { }
}

// Container 11 is the focused one. It has no app_id, only the window class "Editor-bin" and
// process 301, so reporting it as org.example.Editor requires the desktop entry the fixture
// writes.
const QByteArray tree = R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","nodes":[{"id":3,
    "type":"workspace","nodes":[{"id":10,"type":"con","focused":false,"app_id":"org.example.Terminal","pid":300},
    {"id":11,"type":"con","focused":true,"app_id":null,"pid":301,"window_properties":{"class":"Editor-bin"}}]}]}]})";

} // namespace

// Gives each test a folder of its own for the socket and for one desktop entry, which maps the
// class Editor-bin to org.example.Editor. The reports are a member, so they outlive a tracker
// created inside a test body.
class SwayFrontmostTrackerTest : public ::testing::Test {
protected:
    // The entry is closed, and so flushed to disk, when the local QFile goes out of scope, before
    // a test can call entries().
    SwayFrontmostTrackerTest()
    {
        QDir().mkpath(directory.path() + QStringLiteral("/applications"));
        QFile entry(directory.path() + QStringLiteral("/applications/org.example.Editor.desktop"));
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Editor\nStartupWMClass=Editor-bin\n");
    }
    QString socketPath() const { return directory.path() + QStringLiteral("/sway.sock"); }
    DesktopEntries entries() const { return DesktopEntries({directory.path() + QStringLiteral("/applications")}, {}); }

    QTemporaryDir directory;
    tav::test::FrontmostReports reports;
};

TEST_F(SwayFrontmostTrackerTest, TheFocusedContainerBecomesTheFrontmostApplication)
{
    FakeServer server(socketPath(), [](int fd) {
        readRequests(fd, 2);
        // In these scripts type 4 carries the tree, type 2 the outcome of the subscription and
        // 0x80000003 a change to a container. The tree alone must already produce the first
        // report.
        sendAll(fd, i3Message(4, tree));
        sendAll(fd, i3Message(2, R"({"success":true})"));
        const auto focus = [&](const QByteArray& container) {
            sendAll(fd, i3Message(0x80000003, R"({"change":"focus","container":)" + container + "}"));
        };
        focus(R"({"id":10,"type":"con","app_id":"org.example.Terminal","pid":300})");
        // Events the tracker did not ask for, and changes other than focus, change nothing; both
        // halves of one message may arrive apart.
        sendAll(fd, i3Message(0x80000000, R"({"change":"focus"})"));
        // A title change must add no report: the next one expected after the terminal is mpv.
        sendAll(fd, i3Message(0x80000003, R"({"change":"title","container":{"id":10,"type":"con"}})"));
        // The process id 5e9 is 5,000,000,000, above the 2,147,483,647 a qint32 can hold, so the
        // application is expected with id 0 rather than a truncated number.
        const QByteArray split = i3Message(0x80000003,
            R"({"change":"focus","container":{"id":12,"type":"floating_con","app_id":"mpv","pid":5e9}})");
        // Nine bytes are the magic and the first 3 of the 4 length bytes, so the tracker cannot
        // even know the message's size until the rest arrives.
        sendAll(fd, split.left(9));
        std::this_thread::yield();
        sendAll(fd, split.mid(9));
        // Container 12 is the one focused last; its closing leaves nothing focused, which is
        // reported as nullopt.
        sendAll(fd, i3Message(0x80000003, R"({"change":"close","container":{"id":12,"type":"con"}})"));
        awaitClose(fd);
    });
    SwayFrontmostTracker tracker(socketPath(), entries());
    tracker.start(reports.sink());

    EXPECT_EQ(reports.next(), Frontmost(app("org.example.Editor", 301))); // Xwayland: the class, mapped
    EXPECT_EQ(reports.next(), Frontmost(app("org.example.Terminal", 300)));
    EXPECT_EQ(reports.next(), Frontmost(app("mpv", 0))); // a process id out of range is none
    EXPECT_EQ(reports.next(), std::nullopt); // the focused window closed
    tracker.stop();
}

TEST_F(SwayFrontmostTrackerTest, AServerThatMisbehavesLeavesNoFrontmostApplicationUntilItIsConnectedAgain)
{
    // The server stays connected unless the case closes: the tracker must give up by itself, and
    // then connects again.
    const struct {
        const char* label;
        // What the first connection receives after a valid tree. The huge case sends a 2-byte
        // payload under an oversized length and stays open, so the tracker has to refuse on the
        // length alone. The case closed mid-message sends 20 of 32 bytes: the 14-byte header and 6
        // of the 18 payload bytes.
        QByteArray after;
        bool closes;
    } cases[] = {
        {"garbage", "HTTP/1.1 400 Bad Request\r\n\r\n", false},
        {"not JSON", i3Message(0x80000003, "{\"change\":"), false},
        {"huge", i3Message(0x80000003, "{}", SwayFrontmostTracker::maximumMessageSize + 1), false},
        {"closed mid-message", i3Message(0x80000003, R"({"change":"focus"})").left(20), true},
        {"refused subscription", i3Message(2, R"({"success":false})"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The socket file outlives the previous case's server, and bind fails on a path that
        // exists.
        QFile::remove(socketPath());
        // Used only on the server's thread. The first connection misbehaves; later ones get a
        // valid focus event, which proves that the new connection is really followed.
        int connections = 0;
        FakeServer server(socketPath(), [&](int fd) {
            readRequests(fd, 2);
            sendAll(fd, i3Message(4, tree));
            if (connections++ == 0)
                sendAll(fd, c.after);
            else
                sendAll(fd, i3Message(0x80000003,
                    R"({"change":"focus","container":{"id":10,"type":"con","app_id":"org.example.Terminal","pid":300}})"));
            // The counter was already raised above, so it is 1 during the first connection.
            // Returning here makes FakeServer close that connection; in every other situation the
            // tracker must be the one to hang up.
            if (!c.closes || connections > 1)
                awaitClose(fd);
        });
        tav::test::FrontmostReports caseReports;
        SwayFrontmostTracker tracker(socketPath(), entries());
        tracker.start(caseReports.sink());
        // The expected order is the tree's focused window, nothing once the connection is given
        // up, the tree again after reconnecting, then the focus event.
        EXPECT_EQ(caseReports.next(), Frontmost(app("org.example.Editor", 301)));
        EXPECT_EQ(caseReports.next(), std::nullopt);
        EXPECT_EQ(caseReports.next(), Frontmost(app("org.example.Editor", 301))); // connected again
        EXPECT_EQ(caseReports.next(), Frontmost(app("org.example.Terminal", 300)));
    }
    // Nothing listens at all.
    QFile::remove(socketPath());
    SwayFrontmostTracker tracker(socketPath(), entries());
    tracker.start(reports.sink());
    // A tracker that cannot connect still has to report, so that its user learns there is no
    // frontmost application.
    EXPECT_EQ(reports.next(), std::nullopt);
}

// Reuses the folder, desktop entry and reports of the Sway fixture. Hyprland's protocol needs two
// sockets: one streams event lines, the other answers one question per connection.
class HyprlandFrontmostTrackerTest : public SwayFrontmostTrackerTest {
protected:
    QString events() const { return directory.path() + QStringLiteral("/.socket2.sock"); }
    QString requests() const { return directory.path() + QStringLiteral("/.socket.sock"); }

    // The request socket answers each "j/activewindow" with the next of `answers`.
    FakeServer answering(QList<QByteArray> answers)
    {
        // FakeServer has no copy or move constructor, as its thread captures this; returning it as
        // a temporary works because C++17 builds it directly in the caller's variable. The counter
        // lives in the stored callback and so carries on from one connection to the next. Once the
        // answers run out, "{}" means no active window.
        return FakeServer(requests(), [this, answers, next = 0](int fd) mutable {
            char request[64] = {};
            const ssize_t got = ::recv(fd, request, sizeof request - 1, 0);
            // A failed recv gives -1, clamped to 0 so that the comparison sees an empty request
            // instead of a negative length.
            EXPECT_EQ(QByteArray(request, qsizetype(std::max<ssize_t>(got, 0))), "j/activewindow");
            sendAll(fd, next < answers.size() ? answers.at(next++) : QByteArray("{}"));
        });
    }
};

TEST_F(HyprlandFrontmostTrackerTest, EachActiveWindowEventAsksForTheWindow)
{
    // Guards step, which the request thread advances and the event thread waits on.
    std::mutex gate;
    std::condition_variable opened;
    int step = 0;
    FakeServer requestServer(requests(), [&](int fd) {
        char request[64] = {};
        ::recv(fd, request, sizeof request - 1, 0);
        // Held until the answer has been sent, so the event thread cannot see step reach 2 before
        // the second answer is on its way.
        const std::lock_guard lock(gate);
        const QByteArray answers[] = {R"({"class":"Editor-bin","initialClass":"editor","pid":301})",
            R"({"class":"org.example.Terminal","pid":300})", "{}"};
        // The first question gets the editor, the second the terminal, and the third and later
        // ones "{}".
        sendAll(fd, answers[std::min(step++, 2)]);
        opened.notify_all();
    });
    FakeServer eventServer(events(), [&](int fd) {
        // The batch holds an event of no interest, a change of window and the start of a third
        // line. That line is cut after "5a", so the tracker must keep the fragment for the next
        // read.
        sendAll(fd, "workspace>>2\nactivewindow>>org.example.Terminal,shell\nactivewindowv2>>5a");
        {
            // Sent together, the two batches would be answered by one question.
            std::unique_lock lock(gate);
            // Step 2 means that both the question asked on connecting and the one for the first
            // batch were answered. The time limit lets a tracker that never asks fail the
            // expectations instead of hanging the test.
            opened.wait_until(lock, std::chrono::system_clock::now() + std::chrono::seconds(10), [&] { return step == 2; });
        }
        // "f0" completes the line left open above, and the empty class and title after it announce
        // that no window is active.
        sendAll(fd, "f0\nactivewindow>>,\n");
        awaitClose(fd);
    });
    HyprlandFrontmostTracker tracker(directory.path(), entries());
    tracker.start(reports.sink());
    EXPECT_EQ(reports.next(), Frontmost(app("org.example.Editor", 301))); // asked once on connecting
    EXPECT_EQ(reports.next(), Frontmost(app("org.example.Terminal", 300))); // one question per batch
    EXPECT_EQ(reports.next(), std::nullopt); // no window active
    tracker.stop();
}

TEST_F(HyprlandFrontmostTrackerTest, AServerThatMisbehavesLeavesNoFrontmostApplicationUntilItIsConnectedAgain)
{
    const QByteArray terminal = R"({"class":"org.example.Terminal","pid":300})";
    const QByteArray editor = R"({"class":"Editor-bin","pid":301})";
    const struct {
        const char* label;
        QByteArray event;
        // The bad reply to the question the event triggers; empty where the event socket itself is
        // at fault. The huge answer is valid JSON with a class of maximumAnswerSize bytes, and the
        // 12 bytes around it take it over the limit, so size is the only ground for refusing it.
        QByteArray answer;
        bool closes;
    } cases[] = {
        {"an answer that is not JSON", "activewindow>>a,b\n", "garbage", false},
        {"a huge answer", "activewindow>>a,b\n",
            "{\"class\":\"" + QByteArray(HyprlandFrontmostTracker::maximumAnswerSize, 'a') + "\"}", false},
        {"an event socket closed mid-line", "activewindow>>a", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(events());
        QFile::remove(requests());
        // Question 1, on connecting, gets the terminal. With a bad answer in the case, that is
        // question 2 and the editor is question 3, asked after reconnecting; without one, the
        // editor is already question 2.
        QList<QByteArray> answers{terminal};
        if (!c.answer.isEmpty())
            answers << c.answer;
        FakeServer requestServer = answering(answers << editor);
        int connections = 0;
        FakeServer eventServer(events(), [&](int fd) {
            // The event goes out on the first connection only, so after reconnecting the editor's
            // report comes from the question asked on connecting.
            if (connections++ == 0)
                sendAll(fd, c.event);
            if (!c.closes || connections > 1)
                awaitClose(fd);
        });
        tav::test::FrontmostReports caseReports;
        HyprlandFrontmostTracker tracker(directory.path(), entries());
        tracker.start(caseReports.sink());
        EXPECT_EQ(caseReports.next(), Frontmost(app("org.example.Terminal", 300)));
        EXPECT_EQ(caseReports.next(), std::nullopt);
        EXPECT_EQ(caseReports.next(), Frontmost(app("org.example.Editor", 301))); // connected again
    }
}

TEST_F(HyprlandFrontmostTrackerTest, ABurstOfEventsOrAnOverlongLineBlindsNothing)
{
    // Ordinary title changes, far more bytes together than one line may hold, then a line that is too
    // long by itself: only that line is dropped, and the focus change after it is followed.
    QByteArray burst;
    // 2000 short lines, none too long by itself. The assertion below makes sure that their sum
    // exceeds the limit, so a tracker that measured its whole buffer instead of one line would
    // fail here.
    for (int i = 0; i < 2000; ++i)
        burst += "windowtitlev2>>5a0c7e10,Editing document " + QByteArray::number(i) + " — Editor\n";
    ASSERT_GT(burst.size(), HyprlandFrontmostTracker::maximumLineSize);
    burst += "activewindow>>" + QByteArray(HyprlandFrontmostTracker::maximumLineSize + 10, 'x') + "\n";
    burst += "activewindow>>Editor-bin,doc\n";
    // The first answer belongs to the question on connecting, the second to the focus change at
    // the end of the burst.
    FakeServer requestServer = answering(
        {R"({"class":"org.example.Terminal","pid":300})", R"({"class":"Editor-bin","pid":301})"});
    FakeServer eventServer(events(), [&](int fd) {
        sendAll(fd, burst);
        awaitClose(fd);
    });
    HyprlandFrontmostTracker tracker(directory.path(), entries());
    tracker.start(reports.sink());
    EXPECT_EQ(reports.next(), Frontmost(app("org.example.Terminal", 300)));
    // Had the tracker given up the connection over the burst, an empty report would stand between
    // these two.
    EXPECT_EQ(reports.next(), Frontmost(app("org.example.Editor", 301)));
    tracker.stop();
}

TEST_F(HyprlandFrontmostTrackerTest, ASlowAnswerHoldsNeitherTheFollowingNorTheExit)
{
    // The first answer comes at once; every later one a byte every 200 ms, until the tracker hangs up.
    std::mutex gate;
    std::condition_variable changed;
    // Counts the questions under the mutex; the first is answered at once and later ones slowly.
    int asked = 0;
    FakeServer requestServer(requests(), [&](int fd) {
        char request[64];
        ::recv(fd, request, sizeof request, 0);
        {
            const std::lock_guard lock(gate);
            ++asked;
            changed.notify_all();
            if (asked == 1) {
                sendAll(fd, R"({"class":"org.example.Terminal","pid":300})");
                return;
            }
        }
        // The answer has 32 bytes, so at 200 ms each it would take about 6.4 seconds. Since bytes
        // keep arriving, a limit on the silence between two reads would not end it; a deadline for
        // the whole answer does.
        for (const char byte : QByteArray(R"({"class":"Editor-bin","pid":301})")) {
            if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1)
                return;
            // The tracker's request was already read, so the socket turning readable means that it
            // hung up. The poll serves as the pause as well: 0 is the timeout and leads to the
            // next byte, anything else ends the answer.
            pollfd hangUp{fd, POLLIN, 0};
            if (::poll(&hangUp, 1, 200) != 0)
                return;
        }
    });
    FakeServer eventServer(events(), [&](int fd) {
        sendAll(fd, "activewindow>>Editor-bin,doc\n");
        awaitClose(fd);
    });
    // Held by pointer so that the test can destroy the tracker at a chosen moment and time it.
    auto tracker = std::make_unique<HyprlandFrontmostTracker>(directory.path(), entries());
    tracker->start(reports.sink());
    EXPECT_EQ(reports.next(), Frontmost(app("org.example.Terminal", 300)));
    // The answer is given up at its deadline, not taken however long it trickles.
    EXPECT_EQ(reports.next(), std::nullopt);
    {
        // Connected again, the tracker waits for the next slow answer…
        std::unique_lock lock(gate);
        ASSERT_TRUE(changed.wait_until(
            lock, std::chrono::system_clock::now() + std::chrono::seconds(10), [&] { return asked >= 2; }));
    }
    // …and stopping it does not wait for that answer.
    const auto stopping = std::chrono::steady_clock::now();
    // Destroying the tracker has to interrupt a pending read: 500 ms is far less than the seconds
    // a trickled answer would need.
    tracker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(500));
}

TEST(HyprlandFrontmostTracker, TakesOnlyAPlainInstanceSignatureAndAFolderOfOurs)
{
    // The signature becomes one component of a path, so values that climb out of the folder,
    // contain a slash, are empty or start with a dot must yield no folder.
    for (const char* signature : {"../../etc", "a/b", "", ".hidden"}) {
        SCOPED_TRACE(signature);
        qputenv("HYPRLAND_INSTANCE_SIGNATURE", signature);
        EXPECT_EQ(HyprlandFrontmostTracker::socketDirectoryFromEnvironment(), std::nullopt);
    }
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    // The process id makes the name unlikely to match a real session's folder, which would
    // otherwise be a second candidate.
    const QString signature = QStringLiteral("tav-test-") + QString::number(::getpid());
    const QString hypr = runtime.path() + QStringLiteral("/hypr");
    const QString folder = hypr + QLatin1Char('/') + signature;
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("HYPRLAND_INSTANCE_SIGNATURE", signature.toUtf8());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const struct {
        const char* label;
        uid_t owner;
        // 0775 and 0777 differ only in the write bit for others, so the two cases mark exactly
        // where a folder stops being accepted.
        mode_t mode;
        bool taken;
    } cases[] = {
        {"ours", ::geteuid(), 0700, true},
        {"ours, writable by the group (a umask of 002)", ::geteuid(), 0775, true},
        {"ours, writable by everyone", ::geteuid(), 0777, false},
        // A test run as root stands for another user by giving the folder to nobody.
        {"another user's", 65534, 0700, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A group of -1 leaves the group as it is. Owner and mode are set anew for each case, so
        // no case depends on the one before.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner, gid_t(-1)), 0);
        // An explicit chmod is not subject to the umask, unlike the mode given when a folder is
        // created.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        // Nothing of ours is at "/tmp/hypr/<signature>" either.
        EXPECT_EQ(HyprlandFrontmostTracker::socketDirectoryFromEnvironment(),
            c.taken ? std::optional<QString>(folder) : std::nullopt);
    }
    // A link to a folder of ours is not a folder of ours.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ::geteuid(), gid_t(-1)), 0);
    // The folder keeps its owner and its last mode, 0700, and is merely reached through a link at
    // the expected path. The refusal must therefore come from the link itself.
    ASSERT_TRUE(QDir().rename(folder, hypr + QStringLiteral("/real")));
    ASSERT_TRUE(QFile::link(hypr + QStringLiteral("/real"), folder));
    EXPECT_EQ(HyprlandFrontmostTracker::socketDirectoryFromEnvironment(), std::nullopt);
    qunsetenv("HYPRLAND_INSTANCE_SIGNATURE");
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

TEST(UnixSocket, DoesNotTalkToAPeerOfAnotherUser)
{
    // A listener that runs as nobody, in a folder nobody may write to.
    QTemporaryDir directory;
    // QTemporaryDir makes a folder only its owner can enter; the child needs write access to
    // create its socket there after giving up its identity.
    ASSERT_EQ(::chmod(QFile::encodeName(directory.path()).constData(), 0777), 0);
    const QString path = directory.path() + QStringLiteral("/other.sock");
    // Encoded before the fork, so the child only has to copy finished bytes.
    const QByteArray name = QFile::encodeName(path);
    // The child writes one byte once it listens. The parent closes its own write end before
    // reading, so a child that exits early gives end of file and a failed assertion instead of an
    // endless wait.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The group is changed first, because after setuid the process may no longer do so. Both
        // come before listen, as Linux records the credentials shown to a connecting peer at that
        // point. On failure _exit leaves without running the parent's test code or cleanup in the
        // child.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0
            || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0)
            ::_exit(1);
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        // Stays alive with the socket listening until the parent's signal ends it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // The byte has proved that a listener exists, so a closed result cannot be put down to nobody
    // listening.
    EXPECT_FALSE(UnixSocket::connectTo(path, 1.0).isOpen());
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
}
