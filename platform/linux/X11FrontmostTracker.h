#pragma once
// The frontmost application on an X11 desktop: the root window's
// _NET_ACTIVE_WINDOW, followed through its property changes, and that
// window's WM_CLASS and _NET_WM_PID.

#include "platform/linux/DesktopEntries.h"
#include "platform/linux/FrontmostApplicationTracker.h"

#include <QByteArray>

#include <xcb/xcb.h>

namespace tav::platform {

class X11FrontmostTracker final : public FrontmostApplicationTracker {
public:
    /// `display` as in $DISPLAY; empty: the environment's.
    explicit X11FrontmostTracker(QByteArray display = {}, DesktopEntries entries = DesktopEntries());
    ~X11FrontmostTracker() override;

protected:
    int connectSource() override;
    bool readAvailable() override;
    void disconnectSource() override;

private:
    void reportActiveWindow();
    /// The property's bytes, at most `maximumLength` 32-bit units; absent when the window has none
    /// of that type and format.
    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, quint8 format,
        quint32 maximumLength);

    QByteArray m_display;
    DesktopEntries m_entries;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_activeWindow = XCB_NONE;
    xcb_atom_t m_processIdentifier = XCB_NONE;
};

} // namespace tav::platform
