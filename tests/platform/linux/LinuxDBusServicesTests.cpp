/*
 * Runs the D-Bus watcher and the file manager service against fake services on a private bus that
 * SetUp starts for each test. The fakes sit on one connection and the code under test gets
 * another, so calls and signals cross a real daemon. A sleep or session signal becomes a
 * WorkspaceNotice, which the workspace passes on to the controller, and that stops or restarts its
 * listener. Delivery is asynchronous, so a test has to spin the Qt event loop and the desktop's
 * main queue before it looks at a result.
 */
#include "platform/linux/FileManagerService.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/LogindSessionWatcher.h"

#include "DesktopTestSupport.h"
#include "support/ControllerFixture.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::platform;

#if defined(__SANITIZE_THREAD__)
// Qt and libdbus are not built for ThreadSanitizer: the hand-overs between Qt's D-Bus thread and
// ours (posted events, glib's wake-ups) go through atomics it cannot see. Only this file's
// program runs with these.
extern "C" const char* __tsan_default_suppressions()
{
    // Each entry matches by substring against the frames of a report, so a versioned file name
    // such as libQt6Core.so.6 matches too. Races in our own code stay reported unless one of these
    // libraries is in the stack.
    return "race:libQt6DBus.so\nrace:libdbus-1.so\nrace:libQt6Core.so\nrace:libglib-2.0.so\n";
}
#endif

namespace {

// The manager's answer, the exported session object and the PropertiesChanged signal all use this
// path; they have to agree for the watcher to connect them.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// logind as far as TAV uses it: the manager hands out our session and announces sleep; the session
// has an Active property.
class FakeLogindManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Every process id asked about, in order, so a test can wait for the question and also see
    // that it came only once.
    QList<uint> askedFor;

public Q_SLOTS:
    // Gives the same session for any pid. The parameter and return types set the D-Bus signature
    // (u in, o out), so changing them changes which calls match.
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        askedFor.append(pid);
        return QDBusObjectPath(sessionPath);
    }
};

// Changing isActive sends nothing on the bus, as the property has no notify signal;
// announceActive() does the announcing.
class FakeLogindSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
public:
    bool isActive = true;
    bool active() const { return isActive; }
};

class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per call, each with the whole list of that call, so two calls with one folder
    // differ from one call with two.
    QList<QStringList> shown;

public Q_SLOTS:
    // The unused second string has to stay: without it the slot would no longer match a call that
    // passes a list and a string.
    void ShowFolders(const QStringList& uris, const QString&) { shown.append(uris); }
};

// A private bus with the fake services on a connection of their own, and the connection TAV uses.
class DBusServicesTest : public test::ControllerTest {
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // possibly with both connection pointers empty.
    void SetUp() override
    {
        test::ControllerTest::SetUp();
        const auto address = test::startBus(busProcess, busDirectory.path());
        if (!address)
            GTEST_SKIP() << "dbus-daemon is not installed or did not start; these tests need a private bus.";
        // Different names make Qt open separate connections although the address is the same.
        services = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(*address, QStringLiteral("tav-test-services")));
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(*address, QStringLiteral("tav-test")));
        ASSERT_TRUE(services->isConnected() && bus->isConnected());
    }
    void TearDown() override
    {
        // Goes by name, so it does not depend on the pointers being set. A name left registered
        // would give the next test this test's old connection instead of one to its new bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("tav-test"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tav-test-services"));
        test::ControllerTest::TearDown();
    }
    // Has to come before the watcher is built, so that its question about the session finds an
    // owner of the name.
    void offerLogind()
    {
        ASSERT_TRUE(services->registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(services->registerObject(
            QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services->registerObject(sessionPath, &session, QDBusConnection::ExportAllProperties));
    }
    void announceSleep(bool sleeping)
    {
        // Built by hand because the fake manager declares no signal. It leaves from the connection
        // that owns the logind name, as a real one would.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        services->send(signal);
    }
    // Sends either form that PropertiesChanged allows. With a value, true gives {Active: true} and
    // an empty list; without one, the map is empty and the list names Active, so the receiver has
    // to read the property itself.
    void announceActive(bool active, bool withValue = true)
    {
        // Set before the signal goes out, so a read it prompts already finds the new value.
        session.isActive = active;
        QDBusMessage signal = QDBusMessage::createSignal(
            sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        QVariantMap changed;
        if (withValue)
            changed.insert(QStringLiteral("Active"), active);
        signal << QStringLiteral("org.freedesktop.login1.Session") << changed
               << (withValue ? QStringList() : QStringList{QStringLiteral("Active")});
        services->send(signal);
    }
    /// Spins both the bus and the main queue until `ready`.
    bool settleUntil(const std::function<bool()>& ready)
    {
        return test::waitUntil(ready, 10, [this] {
            QCoreApplication::processEvents();
            desktop.settle();
        });
    }

    // Members are destroyed from the bottom up: the fakes first, then the connection handles, and
    // the bus process last.
    test::ServerProcess busProcess;
    QTemporaryDir busDirectory;
    std::unique_ptr<QDBusConnection> services;
    std::unique_ptr<QDBusConnection> bus;
    FakeLogindManager manager;
    FakeLogindSession session;
};

} // namespace

TEST_F(DBusServicesTest, SleepWakeAndOurSessionReachTheControllersSuspension)
{
    offerLogind();
    LinuxWorkspace workspace(desktop.scheduler().mainQueue(), [](const QUrl&) { return false; });
    setPermissions(true, true);
    TAVControllerServices withLinuxWorkspace{
        .scheduler = desktop.scheduler(),
        .inputAccess = access,
        .workspace = workspace,
        .privacySettings = panes,
        .vocabulary = platform::DesktopVocabulary::linuxDesktop(),
        .userDefaults = *settings,
        .isApplicationRunning = [this] { return applicationRunning; },
        .store = ShortcutStore(),
        .folderStore = ShortcutFolderStore(),
        .presetStore = ShortcutPresetStore(),
        .finishPendingFolderDeletion = {},
        .folderTransactionStore = FolderDeletionTransactionStore(),
    };
    TAVController& c = makeController(std::move(withLinuxWorkspace));
    // The controller leaves the workspace's observers before the workspace goes.
    const auto dropController = qScopeGuard([&] { controller.reset(); });
    c.startIfNeeded();
    desktop.settle();
    ASSERT_TRUE(c.listenerActive());
    // Drops the calls made while starting, so the first case sees only its own.
    engine->takeCalls();

    QList<WorkspaceNotice> notices;
    workspace.observeNotices([&](WorkspaceNotice notice) { notices.append(notice); });
    // The explicit 4242 gives the check below a known number. Declared after the list and the
    // workspace, the watcher is destroyed before what its callback uses.
    LogindSessionWatcher watcher(
        *bus, [&](WorkspaceNotice notice) { workspace.reportNotice(notice); }, 4242);
    ASSERT_TRUE(settleUntil([&] { return !manager.askedFor.isEmpty(); }));
    EXPECT_EQ(manager.askedFor, QList<uint>{4242});

    // The order matters, as each case starts from the state the one before left: asleep, awake,
    // inactive, active again.
    const struct {
        const char* label;
        std::function<void()> event;
        WorkspaceNotice notice;
        bool listening;
    } cases[] = {
        {"will sleep", [&] { announceSleep(true); }, WorkspaceNotice::willSleep, false},
        {"did wake", [&] { announceSleep(false); }, WorkspaceNotice::didWake, true},
        {"session inactive", [&] { announceActive(false); }, WorkspaceNotice::sessionDidResignActive, false},
        {"session active, the value to be asked for", [&] { announceActive(true, false); },
            WorkspaceNotice::sessionDidBecomeActive, true},
    };
    // This c hides the controller reference of the same name, hence controller-> in the body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        notices.clear();
        c.event();
        ASSERT_TRUE(settleUntil([&] { return !notices.isEmpty(); }));
        EXPECT_EQ(notices, QList<WorkspaceNotice>{c.notice});
        EXPECT_EQ(controller->listenerActive(), c.listening);
        EXPECT_TRUE(engine->takeCalls().contains(c.listening ? QStringLiteral("start") : QStringLiteral("stop")));
    }

    // Signals of the wrong shape and an unchanged state are no notices.
    notices.clear();
    QDBusMessage wrong = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    wrong << QStringLiteral("yes");
    services->send(wrong);
    announceActive(true);
    announceSleep(true); // a marker that the ones before it were handled
    ASSERT_TRUE(settleUntil([&] { return !notices.isEmpty(); }));
    // Messages from one connection arrive in order, so a notice from either earlier signal would
    // stand in front of the marker.
    EXPECT_EQ(notices, QList<WorkspaceNotice>{WorkspaceNotice::willSleep});
}

TEST_F(DBusServicesTest, WithoutLogindNothingIsReported)
{
    QList<WorkspaceNotice> notices;
    LogindSessionWatcher watcher(*bus, [&](WorkspaceNotice notice) { notices.append(notice); });
    // A name that was never connected gives an unconnected handle, which the watcher has to accept
    // without reporting anything.
    LogindSessionWatcher unconnected(
        QDBusConnection(QStringLiteral("no-such-bus")), [&](WorkspaceNotice notice) { notices.append(notice); });
    // The bus answers in order: once its answer to a later call is in, the refusal of the session
    // question has been handled too.
    const QDBusMessage ping = bus->call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    // Without a real reply the empty list below would prove nothing about the bus having answered.
    EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    desktop.settle();
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(DBusServicesTest, FoldersGoToTheFileManagerElseToTheUrlOpener)
{
    QList<QUrl> opened;
    LinuxWorkspace workspace(desktop.scheduler().mainQueue(), [&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    FileManagerService fileManager(*bus);
    workspace.showFoldersWith(
        [&](const QUrl& folder, auto done) { fileManager.showFolder(folder, std::move(done)); });
    const QString home = *workspace.applicationLocation(QStringLiteral("com.apple.finder"));
    // The optional tells "no answer yet" from "answered false"; a timeout fails the expectation
    // and counts as false.
    const auto open = [&] {
        std::optional<bool> result;
        workspace.openApplication(home, {}, [&](bool opened) { result = opened; });
        EXPECT_TRUE(settleUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    };

    // No file manager on the bus: the URL opener shows the folder.
    EXPECT_TRUE(open());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(home)});

    // Appears only after the first open, with the same workspace and service kept, so an earlier
    // failure must not be remembered.
    FakeFileManager files;
    ASSERT_TRUE(services->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(services->registerObject(
        QStringLiteral("/org/freedesktop/FileManager1"), &files, QDBusConnection::ExportAllSlots));
    opened.clear();
    EXPECT_TRUE(open());
    EXPECT_EQ(files.shown, QList<QStringList>{{QUrl::fromLocalFile(home).toString()}});
    EXPECT_TRUE(opened.isEmpty());
}

#include "LinuxDBusServicesTests.moc"
