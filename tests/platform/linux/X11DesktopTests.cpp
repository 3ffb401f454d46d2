/*
 * Runs the X11 tracker, workspace and keyboard-layout code against a real X server. The fixture's
 * own xcb client plays window manager: makeWindow sets class and process properties, activate
 * writes the active window on the root, and the tracker, which is given only the display name,
 * turns that into a report. One test reads the reports from a sink, another feeds them to a
 * workspace to see whether an application-scoped shortcut fires, and the last switches XKB groups.
 */
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/X11FrontmostTracker.h"
#include "platform/linux/XkbInputSources.h"

#include "DesktopTestSupport.h"
#include "TAV/engine/GlobalShortcutEngine.h"
#include "platform/sim/VirtualDesktop.h"
#include "support/EngineOutputs.h"
#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace tav;
using namespace tav::platform;
using tav::test::Frontmost;
using tav::test::runningApp;

namespace {

// An X server for the test, and a client of the test's own that makes windows and says which is
// active, as a window manager would.
class X11DesktopTest : public ::testing::Test {
protected:
    // A skip or failed assertion here keeps the test body from running, but TearDown still runs.
    // The two desktop entries are what window classes are matched against: Editor through its
    // StartupWMClass, Files through its id, with the FileManager category marking it as the file
    // manager. Both files are closed, and so written out, when this returns.
    void SetUp() override
    {
        const auto started = test::startXvfb(xvfb);
        if (!started)
            GTEST_SKIP() << "Xvfb is not installed or did not start; these tests need an X server.";
        display = *started;
        connection = xcb_connect(display.constData(), nullptr);
        // xcb_connect returns an object even when it fails, so the error state has to be asked
        // for; a null check would not notice.
        ASSERT_FALSE(xcb_connection_has_error(connection));
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        activeWindow = atom("_NET_ACTIVE_WINDOW");
        processIdentifier = atom("_NET_WM_PID");
        QDir().mkpath(entriesDirectory());
        QFile entry(entriesDirectory() + QStringLiteral("/org.example.Editor.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Editor\nStartupWMClass=Editor-bin\n");
        QFile files(entriesDirectory() + QStringLiteral("/org.example.Files.desktop"));
        ASSERT_TRUE(files.open(QIODevice::WriteOnly));
        files.write("[Desktop Entry]\nType=Application\nName=Files\nCategories=GTK;Utility;FileManager;\n");
    }
    void TearDown() override
    {
        if (connection)
            xcb_disconnect(connection);
    }

    // Waits for the server's reply. The 0 passed for only_if_exists has a missing atom created, so
    // XCB_NONE means that the reply failed.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        // The reply belongs to the caller and comes from malloc; free also accepts the null of a
        // failed reply.
        std::free(reply);
        return value;
    }
    /// A window with WM_CLASS (instance and class) and _NET_WM_PID when given.
    xcb_window_t makeWindow(const QByteArray& wmClass, std::optional<quint32> pid)
    {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 10, 10, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        // wmClass holds instance and class, normally each ended by a zero byte, so the length is
        // passed explicitly: xterm and XTerm make 5 + 1 + 5 + 1 = 12 bytes. An empty array leaves
        // the property off altogether.
        if (!wmClass.isEmpty())
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                quint32(wmClass.size()), wmClass.constData());
        if (pid)
            xcb_change_property(
                connection, XCB_PROP_MODE_REPLACE, window, processIdentifier, XCB_ATOM_CARDINAL, 32, 1, &*pid);
        // Requests wait in xcb's buffer until flushed, so without this the server might not learn
        // of the window.
        xcb_flush(connection);
        return window;
    }
    // XCB_NONE is allowed: the property then stays on the root with the value zero, for no active
    // window.
    void activate(xcb_window_t window)
    {
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, root, activeWindow, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(connection);
    }
    QString entriesDirectory() const { return directory.path() + QStringLiteral("/applications"); }
    DesktopEntries entries() const { return DesktopEntries({entriesDirectory()}, {}); }

    test::ServerProcess xvfb;
    QByteArray display;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t activeWindow = XCB_NONE;
    xcb_atom_t processIdentifier = XCB_NONE;
    QTemporaryDir directory;
};

} // namespace

// Neighbouring cases expect different applications, so a repeat of the previous report cannot pass
// for the new one.
TEST_F(X11DesktopTest, TheActiveWindowNamesTheFrontmostApplication)
{
    // The explicit sizes keep the inner zero bytes; QByteArray would otherwise stop at the first
    // one.
    const xcb_window_t editor = makeWindow(QByteArray("editor\0Editor-bin\0", 18), 301);
    const xcb_window_t terminal = makeWindow(QByteArray("xterm\0XTerm\0", 12), 302);
    // The instance differs from the entry id org.example.Editor in case alone and must still match
    // it. Without _NET_WM_PID the expected process identifier is 0.
    const xcb_window_t instanceOnly = makeWindow(QByteArray("org.example.editor\0", 19), std::nullopt);
    const xcb_window_t bare = makeWindow({}, 303);
    // Nine bytes are spelled out and the literal's own terminator is the tenth. The class part
    // holds DEL and ESC, so the name is expected empty while process 304 is kept.
    const xcb_window_t garbled = makeWindow(QByteArray("\x01\x02\0\x7f\x1b[2J\0", 10), 304);
    const xcb_window_t files = makeWindow(QByteArray("files\0Org.example.Files\0", 24), 305);
    // Set before the tracker starts, so the first report has to come from the property's existing
    // value and not from a change.
    activate(editor);

    test::FrontmostReports reports;
    X11FrontmostTracker tracker(display, entries());
    tracker.start(reports.sink());
    EXPECT_EQ(reports.next(), Frontmost(runningApp("org.example.Editor", 301))); // the state on connecting
    // A window that cannot be read still counts as an application, with an empty name and process
    // 0; nullopt is kept for no active window.
    const struct {
        const char* label;
        xcb_window_t window;
        Frontmost application;
    } cases[] = {
        {"a class without an entry stays the class", terminal, runningApp("XTerm", 302)},
        {"the instance when there is no class, matched to an entry's id", instanceOnly,
            runningApp("org.example.Editor", 0)},
        {"a window without WM_CLASS", bare, runningApp("", 303)},
        {"control characters are not a name", garbled, runningApp("", 304)},
        {"the file manager, under the name TAV asks for it by", files, runningApp("com.apple.finder", 305)},
        {"a window that does not exist", xcb_window_t(0x7fffff), runningApp("", 0)},
        {"no active window", XCB_NONE, std::nullopt},
        {"back to the editor", editor, runningApp("org.example.Editor", 301)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        activate(c.window);
        EXPECT_EQ(reports.next(), c.application);
    }

    // The server going away leaves no frontmost application.
    xvfb.stop();
    EXPECT_EQ(reports.next(), std::nullopt);
}

TEST_F(X11DesktopTest, AShortcutForOneApplicationFiresOnlyWhileItsWindowIsActive)
{
    // The virtual desktop gives the engine its input; the frontmost application comes from the X
    // server through the real workspace.
    sim::VirtualDesktop desktop;
    desktop.workspace().clearFrontmost();
    LinuxWorkspace workspace(desktop.scheduler().mainQueue(), [](const QUrl&) { return false; });
    const Platform virtualPlatform = desktop.platform();
    // The initializers go by position. All but the workspace come from the virtual desktop, so
    // keys stay scripted while the frontmost application is real.
    const Platform platform{virtualPlatform.scheduler, virtualPlatform.eventTaps, virtualPlatform.eventPosting,
        virtualPlatform.inputAccess, workspace, virtualPlatform.inputSources, virtualPlatform.audioOutput, virtualPlatform.vocabulary};
    const auto engine = GlobalShortcutEngine::make(platform, test::engineOutputs(desktop));
    QList<QUuid> triggered;
    engine->onBindingTriggered = [&](const QUuid& id) { triggered.append(id); };
    ShortcutBinding editorOnly = test::makeKeyBinding();
    editorOnly.applicationScope = test::appScope(QStringLiteral("org.example.Editor"));
    engine->updateBindings({editorOnly});
    ASSERT_TRUE(engine->start());

    const xcb_window_t editor = makeWindow(QByteArray("editor\0Editor-bin\0", 18), 301);
    const xcb_window_t terminal = makeWindow(QByteArray("xterm\0XTerm\0", 12), 302);
    X11FrontmostTracker tracker(display, entries());
    tracker.start([&](const Frontmost& application) { workspace.reportFrontmost(application); });
    // The X server answers in real time, which the virtual clock does not govern, so its report is
    // awaited by polling; the settle handed in lets main-queue work run meanwhile.
    const auto frontmostIs = [&](const Frontmost& expected) {
        return test::waitUntil([&] { return workspace.frontmostApplication() == expected; }, 10,
            [&] { desktop.settle(); });
    };
    const struct {
        const char* label;
        xcb_window_t window;
        Frontmost frontmost;
        bool fires;
    } cases[] = {
        {"the editor", editor, runningApp("org.example.Editor", 301), true},
        {"another application", terminal, runningApp("XTerm", 302), false},
        {"no window", XCB_NONE, std::nullopt, false},
        {"the editor again", editor, runningApp("org.example.Editor", 301), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        activate(c.window);
        ASSERT_TRUE(frontmostIs(c.frontmost));
        desktop.settle(); // the activation notice reaches the engine
        // Cleared after the settle and before the keys, so that the check below counts this case's
        // triggers alone.
        triggered.clear();
        // Command goes down, a is tapped and command comes up, so nothing stays held for the next
        // case.
        desktop.play(QStringLiteral("+cmd a -cmd"));
        desktop.advance(0.2);
        EXPECT_EQ(triggered, c.fires ? QList<QUuid>{editorOnly.id} : QList<QUuid>{});
    }
    tracker.stop();
    engine->stop();
}

TEST_F(X11DesktopTest, KeyboardLayoutsAreTheXkbGroups)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap (x11-xkb-utils) is needed to give the server two layouts.";
    // Two groups, as a desktop's keyboard settings would set them.
    ASSERT_TRUE(test::runProgram(QStringLiteral("setxkbmap"),
        {QStringLiteral("-display"), QString::fromLatin1(display), QStringLiteral("-layout"), QStringLiteral("us,de"),
            QStringLiteral("-variant"), QStringLiteral(",nodeadkeys")}));

    // Made after setxkbmap, so it meets both groups. Layouts and variants pair by position: us,de
    // with ,nodeadkeys leaves us plain and gives de the variant, hence de(nodeadkeys).
    XkbInputSources sources(display);
    EXPECT_EQ(sources.enabledKeyboardSources(),
        (QList<KeyboardInputSource>{{QStringLiteral("us")}, {QStringLiteral("de(nodeadkeys)")}}));
    EXPECT_EQ(sources.currentKeyboardSourceIdentifier(), QStringLiteral("us"));
    EXPECT_TRUE(sources.selectKeyboardSource(QStringLiteral("de(nodeadkeys)")));
    EXPECT_EQ(sources.currentKeyboardSourceIdentifier(), QStringLiteral("de(nodeadkeys)"));
    EXPECT_FALSE(sources.selectKeyboardSource(QStringLiteral("fr")));
    EXPECT_TRUE(sources.selectKeyboardSource(QStringLiteral("us")));
    EXPECT_EQ(sources.currentKeyboardSourceIdentifier(), QStringLiteral("us"));

    // Without a server there is no list, and so no switch.
    XkbInputSources nowhere(":9999");
    // Constructing with an unreachable display goes through; the failure shows up here as nullopt,
    // not as an empty list.
    EXPECT_EQ(nowhere.enabledKeyboardSources(), std::nullopt);
    EXPECT_FALSE(nowhere.selectKeyboardSource(QStringLiteral("us")));
}
