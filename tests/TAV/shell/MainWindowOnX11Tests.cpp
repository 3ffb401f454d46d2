// TAV itself on a real X server (Xvfb, started here): its main window is mapped
// under exactly its title, and "Quit TAV" (Control+Q in the window's menu) ends
// the run; a login-item launch with no tray host shows the window as well.

#include "support/ServerProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace tav::test;

namespace {

struct XConnection {
    explicit XConnection(const QByteArray& display)
        : connection(xcb_connect(display.constData(), nullptr))
    {
        if (!xcb_connection_has_error(connection))
            root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~XConnection() { xcb_disconnect(connection); }
    bool ok() const { return !xcb_connection_has_error(connection); }

    xcb_atom_t atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    QByteArray property(xcb_window_t window, xcb_atom_t property) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection,
                xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                nullptr),
            &std::free);
        if (!reply)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get()));
    }

    /// The mapped top-level windows whose title (the desktop's name, else the plain one) is `title`.
    QList<xcb_window_t> viewableWindowsTitled(const QByteArray& title) const
    {
        QList<xcb_window_t> found;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, children[i]), nullptr),
                &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            QByteArray name = property(children[i], netName);
            if (name.isEmpty())
                name = property(children[i], XCB_ATOM_WM_NAME);
            if (name == title)
                found.append(children[i]);
        }
        return found;
    }

    /// The key code that types `keysym` without modifiers.
    xcb_keycode_t keycode(xcb_keysym_t keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(count)), nullptr),
            &std::free);
        if (!mapping)
            return 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int code = 0; code < count; ++code)
            if (symbols[code * mapping->keysyms_per_keycode] == keysym)
                return xcb_keycode_t(setup->min_keycode + code);
        return 0;
    }

    /// A key press and release with `state` held, sent to `window` as the server would deliver it.
    void sendKey(xcb_window_t window, xcb_keycode_t code, quint16 state) const
    {
        for (const quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = code;
            event.root = root;
            event.event = window;
            event.child = XCB_NONE;
            event.state = state;
            event.same_screen = 1;
            event.time = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, window,
                type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                reinterpret_cast<const char*>(&event));
        }
        xcb_flush(connection);
    }

    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
};

} // namespace

TEST(MainWindowOnX11, IsMappedUnderItsTitleAndQuitsThroughQuitTav)
{
    const struct {
        const char* label;
        QStringList arguments;
    } cases[] = {
        {"an ordinary launch", {}},
        {"a login-item launch without a tray host", {QStringLiteral("--login-item")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServerProcess xvfb;
        const std::optional<QByteArray> display = startXvfb(xvfb);
        if (!display)
            GTEST_SKIP() << "Xvfb is not installed or did not start; this test needs an X server.";
        XConnection x(*display);
        ASSERT_TRUE(x.ok());

        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QStringList environment{QStringLiteral("DISPLAY=") + QString::fromLatin1(*display),
            QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("HOME=") + home.path(),
            QStringLiteral("XDG_RUNTIME_DIR=") + home.path()};
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment << QString::fromLatin1(name) + QLatin1Char('=')
                    + home.filePath(QString::fromLatin1(name));
        // No session bus or compositor of the developer's may leak into the run.
        environment << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=")
                + home.filePath(QStringLiteral("none"))
                    << QStringLiteral("WAYLAND_DISPLAY=") << QStringLiteral("SWAYSOCK=")
                    << QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE=");

        ServerProcess tav;
        ASSERT_TRUE(tav.start(QStringLiteral(TAV_EXECUTABLE), c.arguments, environment));
        QList<xcb_window_t> windows;
        ASSERT_TRUE(waitUntil(
            [&] {
                windows = x.viewableWindowsTitled(QByteArrayLiteral("TAV (Tavimo)"));
                return !windows.isEmpty();
            },
            30))
            << "no window titled exactly \"TAV (Tavimo)\" was mapped";
        EXPECT_EQ(windows.size(), 1);

        const xcb_keycode_t q = x.keycode(0x71); // XK_q
        ASSERT_NE(q, 0);
        int status = -1;
        ASSERT_TRUE(waitUntil(
            [&] {
                x.sendKey(windows.first(), q, XCB_MOD_MASK_CONTROL);
                return tav.waitForExit(1, &status);
            },
            30))
            << "Control+Q did not end TAV";
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
