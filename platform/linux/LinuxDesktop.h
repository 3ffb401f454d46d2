#pragma once
// The services of the Linux desktop TAV runs on, bundled as the virtual desktop
// bundles its own. Global input goes through the event devices and TAV's uinput
// device (LinuxInput); the workspace, the volume and the input sources come from
// the desktop's own services. Any of them may be absent, which is a normal state.

#include "platform/Platform.h"
#include "platform/PrivacySettings.h"
#include "platform/SystemScheduler.h"
#include "platform/linux/DesktopEntryBundleReader.h"
#include "platform/linux/FileManagerService.h"
#include "platform/linux/FrontmostApplicationTracker.h"
#include "platform/linux/LinuxInput.h"
#include "platform/linux/LinuxPrivacySettings.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/LogindSessionWatcher.h"
#include "platform/linux/PulseAudioOutput.h"
#include "platform/linux/XdgAutostartLoginItemService.h"

#include <QFileSystemWatcher>

namespace tav::platform {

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

class LinuxDesktop {
public:
    /// `openUrl` hands links and folders to the desktop (default: its own opener).
    explicit LinuxDesktop(LinuxWorkspace::UrlOpener openUrl = {});
    ~LinuxDesktop();
    LinuxDesktop(const LinuxDesktop&) = delete;
    LinuxDesktop& operator=(const LinuxDesktop&) = delete;

    Platform platform();

    /// Starts following the desktop: the frontmost application (X11, Sway or Hyprland), logind's
    /// sleep and session changes, the file manager over D-Bus, and the applications directories,
    /// whose changes the workspace reports as applicationsDidChange. Main thread, once.
    void followDesktop();

    SystemScheduler& scheduler() { return m_scheduler; }
    LinuxWorkspace& workspace() { return m_workspace; }
    /// The applications the workspace finds, read from their desktop entries.
    const DesktopEntryBundleReader& applicationBundles() const { return m_applicationBundles; }
    /// Open at Login for the running executable.
    XdgAutostartLoginItemService& loginItems() { return m_loginItems; }
    LinuxPrivacySettings& privacySettings() { return m_privacySettings; }
    LinuxInput& input() { return m_input; }

private:
    SystemScheduler m_scheduler;
    LinuxWorkspace m_workspace;
    DesktopEntryBundleReader m_applicationBundles;
    std::unique_ptr<QFileSystemWatcher> m_applicationsWatcher;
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
