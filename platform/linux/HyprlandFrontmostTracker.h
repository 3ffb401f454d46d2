#pragma once
// The frontmost application under Hyprland: its event socket announces each
// change of the active window, and its request socket names the window's
// class and process id.

#include "platform/linux/DesktopEntries.h"
#include "platform/linux/FrontmostApplicationTracker.h"
#include "platform/linux/UnixSocket.h"

namespace tav::platform {

class HyprlandFrontmostTracker final : public FrontmostApplicationTracker {
public:
    /// No event line is anywhere near this long; a longer one is skipped.
    static constexpr qsizetype maximumLineSize = 64 * 1024;
    /// The answer about one window is a few hundred bytes.
    static constexpr qsizetype maximumAnswerSize = 1024 * 1024;

    /// The instance's socket folder ("$XDG_RUNTIME_DIR/hypr/<signature>", else the older
    /// "/tmp/hypr/<signature>"), taken only when it is this user's and not writable by everyone;
    /// absent without $HYPRLAND_INSTANCE_SIGNATURE, with one that is not a plain name, or when
    /// neither folder is ours.
    static std::optional<QString> socketDirectoryFromEnvironment();

    explicit HyprlandFrontmostTracker(QString socketDirectory, DesktopEntries entries = DesktopEntries());
    ~HyprlandFrontmostTracker() override;

protected:
    int connectSource() override;
    bool readAvailable() override;
    void disconnectSource() override;

private:
    /// Asks the request socket for the active window; false when its answer is unusable.
    bool reportActiveWindow();

    QString m_socketDirectory;
    DesktopEntries m_entries;
    UnixSocket m_events;
    QByteArray m_buffer;
    // The start of an over-long line was dropped; the rest of it goes too.
    bool m_skippingLine = false;
};

} // namespace tav::platform
