#pragma once
// Keyboard layouts on an X11 desktop: the XKB groups the X server has (the
// layouts of _XKB_RULES_NAMES, "us", "de(nodeadkeys)" and so on), the locked
// group as the current one, and selection by locking another group. Main
// thread only, like every input-source service.

#include "platform/InputSources.h"

#include <QByteArray>

#include <xcb/xcb.h>

namespace tav::platform {

class XkbInputSources final : public InputSources {
public:
    /// `display` as in $DISPLAY; empty: the environment's. Connects on first use.
    explicit XkbInputSources(QByteArray display = {});
    ~XkbInputSources() override;
    XkbInputSources(const XkbInputSources&) = delete;
    XkbInputSources& operator=(const XkbInputSources&) = delete;

    /// Absent without an X server that has XKB.
    std::optional<QList<KeyboardInputSource>> enabledKeyboardSources() const override;
    std::optional<QString> currentKeyboardSourceIdentifier() const override;
    bool selectKeyboardSource(const QString& identifier) override;

private:
    bool connectIfNeeded() const;
    /// One identifier per group, in group order.
    std::optional<QStringList> groupIdentifiers() const;

    QByteArray m_display;
    mutable xcb_connection_t* m_connection = nullptr;
    mutable xcb_window_t m_root = XCB_NONE;
};

} // namespace tav::platform
