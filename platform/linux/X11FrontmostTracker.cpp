#include "platform/linux/X11FrontmostTracker.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tav::platform {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// WM_CLASS is two NUL-terminated strings, instance then class; either may be missing.
QStringList windowClasses(const QByteArray& bytes)
{
    QStringList names;
    for (const QByteArray& part : bytes.split('\0'))
        if (!part.isEmpty())
            names << QString::fromLatin1(part);
    // The class names the application; the instance is the fallback.
    if (names.size() >= 2)
        names = {names.at(1), names.at(0)};
    return names;
}

} // namespace

X11FrontmostTracker::X11FrontmostTracker(QByteArray display, DesktopEntries entries)
    : m_display(std::move(display))
    , m_entries(std::move(entries))
{
}

X11FrontmostTracker::~X11FrontmostTracker()
{
    stop();
}

int X11FrontmostTracker::connectSource()
{
    int screenNumber = 0;
    m_connection = xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return -1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return -1;
    m_root = screens.data->root;
    m_activeWindow = internAtom(m_connection, "_NET_ACTIVE_WINDOW");
    m_processIdentifier = internAtom(m_connection, "_NET_WM_PID");
    if (m_activeWindow == XCB_NONE)
        return -1;
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection);
    reportActiveWindow();
    return xcb_get_file_descriptor(m_connection);
}

void X11FrontmostTracker::disconnectSource()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

bool X11FrontmostTracker::readAvailable()
{
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
        const XcbReply<xcb_generic_event_t> event(raw);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (change->window == m_root && change->atom == m_activeWindow)
            reportActiveWindow();
    }
    return xcb_connection_has_error(m_connection) == 0;
}

std::optional<QByteArray> X11FrontmostTracker::property(
    xcb_window_t window, xcb_atom_t name, xcb_atom_t type, quint8 format, quint32 maximumLength)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, maximumLength), nullptr));
    if (!reply || reply->type != type || reply->format != format)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

void X11FrontmostTracker::reportActiveWindow()
{
    const auto active = property(m_root, m_activeWindow, XCB_ATOM_WINDOW, 32, 1);
    xcb_window_t window = XCB_NONE;
    if (active && active->size() == qsizetype(sizeof window))
        std::memcpy(&window, active->constData(), sizeof window);
    if (window == XCB_NONE) {
        report(std::nullopt);
        return;
    }
    // Class names are short; 256 units (1 KiB) is far more than any has.
    const auto classes = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 256);
    quint32 pid = 0;
    if (m_processIdentifier != XCB_NONE) {
        const auto value = property(window, m_processIdentifier, XCB_ATOM_CARDINAL, 32, 1);
        if (value && value->size() == qsizetype(sizeof pid))
            std::memcpy(&pid, value->constData(), sizeof pid);
    }
    report(applicationOf(m_entries, classes ? windowClasses(*classes) : QStringList(), pid));
}

} // namespace tav::platform
