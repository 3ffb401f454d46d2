/*
 * Reads the layout names from a property of the root window and matches them by position to the
 * XKB groups of the server. The public queries all go through groupIdentifiers(), which connects
 * first when needed and asks the server anew, so no layout list is kept between calls. A position
 * in that list is the group number: the current source is the entry at the locked group, and
 * selecting a source locks the group at its index. An absent list means no usable connection, an
 * empty one that the server gave no names.
 */
#include "platform/linux/XkbInputSources.h"

#include <QStringList>

// The XKB header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tav::platform {

namespace {

// XCB hands out replies and errors as blocks from malloc, which the caller has to release with
// free() and not with delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// XKB has at most four groups.
constexpr qsizetype maximumGroups = 4;

} // namespace

XkbInputSources::XkbInputSources(QByteArray display)
    : m_display(std::move(display))
{
}

XkbInputSources::~XkbInputSources()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XkbInputSources::connectIfNeeded() const
{
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    // An XCB connection that has failed never recovers, so it is closed and replaced; this lets a
    // later call work again after the X server was lost.
    if (m_connection)
        xcb_disconnect(m_connection);
    int screenNumber = 0;
    m_connection = xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), &screenNumber);
    const XcbReply<xcb_xkb_use_extension_reply_t> extension(xcb_xkb_use_extension_reply(m_connection,
        xcb_xkb_use_extension(m_connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    // The screen number comes from the display name: for ":0.1" it is 1, so the walk takes one
    // step and ends at the second screen.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (xcb_connection_has_error(m_connection) || !extension || !extension->supported || screens.rem <= 0) {
        // A connection object has to be closed even when it is in error. The null pointer makes
        // the next call start over.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    m_root = screens.data->root;
    return true;
}

std::optional<QStringList> XkbInputSources::groupIdentifiers() const
{
    if (!connectIfNeeded())
        return std::nullopt;
    static const char name[] = "_XKB_RULES_NAMES";
    // The 1 asks for an existing atom only, so where nobody has set the names the server answers
    // XCB_NONE instead of creating the atom.
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 1, quint16(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_NONE)
        return QStringList{};
    // Rules, model, layouts, variants, options: NUL-separated, a few hundred bytes at most.
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8)
        return QStringList{};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
    const QList<QByteArray> fields = value.split('\0');
    // With layouts "us,de" and variants ",nodeadkeys" the result is "us" and "de(nodeadkeys)":
    // variants pair with layouts by position, and a missing or empty one leaves the bare layout.
    const QStringList layouts = fields.size() > 2 ? QString::fromLatin1(fields.at(2)).split(QLatin1Char(',')) : QStringList();
    const QStringList variants = fields.size() > 3 ? QString::fromLatin1(fields.at(3)).split(QLatin1Char(',')) : QStringList();
    QStringList identifiers;
    for (qsizetype i = 0; i < layouts.size() && i < maximumGroups; ++i) {
        const QString layout = layouts.at(i).trimmed();
        // Ends the list instead of skipping the gap, because skipping would shift later names away
        // from their group numbers.
        if (layout.isEmpty())
            break;
        const QString variant = i < variants.size() ? variants.at(i).trimmed() : QString();
        identifiers << (variant.isEmpty() ? layout : layout + QLatin1Char('(') + variant + QLatin1Char(')'));
    }
    return identifiers;
}

std::optional<QList<KeyboardInputSource>> XkbInputSources::enabledKeyboardSources() const
{
    const auto identifiers = groupIdentifiers();
    if (!identifiers)
        return std::nullopt;
    QList<KeyboardInputSource> sources;
    for (const QString& identifier : *identifiers)
        sources.append({identifier});
    return sources;
}

std::optional<QString> XkbInputSources::currentKeyboardSourceIdentifier() const
{
    const auto identifiers = groupIdentifiers();
    if (!identifiers)
        return std::nullopt;
    const XcbReply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
        m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    // The server may lock a group that has no name here, such as group 2 when two layouts are
    // listed.
    if (!state || state->lockedGroup >= identifiers->size())
        return std::nullopt;
    return identifiers->at(state->lockedGroup);
}

bool XkbInputSources::selectKeyboardSource(const QString& identifier)
{
    const auto identifiers = groupIdentifiers();
    // When two groups carry the same identifier, the first one is taken.
    const qsizetype group = identifiers ? identifiers->indexOf(identifier) : -1;
    if (group < 0)
        return false;
    // The zero masks leave modifier locks and latches as they are; only the group lock changes.
    // The checked form lets the next call wait for the server's verdict.
    const xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD,
        0, 0, 1, quint8(group), 0, 0, 0);
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
    return !error;
}

} // namespace tav::platform
