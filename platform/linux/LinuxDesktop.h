#pragma once
// The services of the Linux desktop TAV runs on, bundled as the virtual desktop
// bundles its own. Global input has no backend here yet: listening and posting
// report their access as not granted, taps and synthetic events are refused, and
// asking for access does nothing (it never escalates privileges). The workspace,
// the volume and the input sources come from the desktop's own services; any of
// them may be absent, which is a normal state.

#include "platform/Platform.h"
#include "platform/PrivacySettings.h"
#include "platform/SystemScheduler.h"
#include "platform/linux/FileManagerService.h"
#include "platform/linux/FrontmostApplicationTracker.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/LogindSessionWatcher.h"
#include "platform/linux/PulseAudioOutput.h"
#include "platform/linux/XdgAutostartLoginItemService.h"

namespace tav::platform {

/// Input access, taps and posting without an input backend: everything is refused.
class LinuxInput final : public InputAccess, public EventTaps, public EventPosting {
public:
    bool preflightListenAccess() const override { return false; }
    bool requestListenAccess() override { return false; }
    bool preflightPostAccess() const override { return false; }
    bool requestPostAccess() override { return false; }

    std::unique_ptr<EventTap> createSessionTap(TapPlacement, EventTypeMask, EventTapCallback) override;

    std::optional<EventSource> makeEventSource(EventSourceState) override { return std::nullopt; }
    std::optional<InputEvent> makeKeyboardEvent(const EventSource&, qint64, bool) override;
    std::optional<InputEvent> makeMouseEvent(const EventSource&, InputEventType, QPointF, qint64) override;
    std::optional<InputEvent> copyEvent(const InputEvent&) override { return std::nullopt; }
    quint64 modifierFlags(EventSourceState) const override { return 0; }
    bool post(const InputEvent&) override { return false; }
    bool postToProcess(qint32, const InputEvent&) override { return false; }
};

/// No keyboard input sources are known; none can be selected.
class LinuxInputSources final : public InputSources {
public:
    std::optional<QList<KeyboardInputSource>> enabledKeyboardSources() const override
    {
        return QList<KeyboardInputSource>{};
    }
    std::optional<QString> currentKeyboardSourceIdentifier() const override { return std::nullopt; }
    bool selectKeyboardSource(const QString&) override { return false; }
};

/// There are no input-permission lists to open until an input backend exists; the status line
/// already says why TAV is not listening.
class LinuxPrivacySettings final : public PrivacySettings {
public:
    void openPane(PrivacySettingsPane) override { }
};

class LinuxDesktop {
public:
    /// `openUrl` hands links and folders to the desktop (default: its own opener).
    explicit LinuxDesktop(LinuxWorkspace::UrlOpener openUrl = {});
    ~LinuxDesktop();
    LinuxDesktop(const LinuxDesktop&) = delete;
    LinuxDesktop& operator=(const LinuxDesktop&) = delete;

    Platform platform();

    /// Starts following the desktop: the frontmost application (X11, Sway or Hyprland), logind's
    /// sleep and session changes, the file manager over D-Bus. Main thread, once.
    void followDesktop();

    SystemScheduler& scheduler() { return m_scheduler; }
    LinuxWorkspace& workspace() { return m_workspace; }
    /// Open at Login for the running executable.
    XdgAutostartLoginItemService& loginItems() { return m_loginItems; }
    PrivacySettings& privacySettings() { return m_privacySettings; }

private:
    SystemScheduler m_scheduler;
    LinuxWorkspace m_workspace;
    LinuxInput m_input;
    std::unique_ptr<InputSources> m_inputSources;
    PulseAudioOutput m_audio;
    std::unique_ptr<FileManagerService> m_fileManager;
    std::unique_ptr<LogindSessionWatcher> m_logind;
    // Last: it reports into the workspace, so it stops first.
    std::unique_ptr<FrontmostApplicationTracker> m_frontmost;
    XdgAutostartLoginItemService m_loginItems;
    LinuxPrivacySettings m_privacySettings;
};

} // namespace tav::platform
