#pragma once
// The services of the Linux desktop TAV runs on, bundled as the virtual desktop
// bundles its own. Global input goes through the event devices and TAV's uinput
// device (LinuxInput); there are no keyboard input sources to switch and no
// audio output device to control.

#include "platform/Platform.h"
#include "platform/PrivacySettings.h"
#include "platform/SystemScheduler.h"
#include "platform/linux/LinuxInput.h"
#include "platform/linux/LinuxPrivacySettings.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/XdgAutostartLoginItemService.h"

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

/// No output device whose volume TAV could read or change.
class LinuxAudioOutput final : public AudioOutput {
public:
    std::optional<AudioDeviceId> defaultOutputDevice() const override { return std::nullopt; }
    bool hasVolume(AudioDeviceId, quint32) const override { return false; }
    bool isVolumeSettable(AudioDeviceId, quint32) const override { return false; }
    std::optional<float> volume(AudioDeviceId, quint32) const override { return std::nullopt; }
    bool setVolume(AudioDeviceId, quint32, float) override { return false; }
    std::optional<std::array<quint32, 2>> preferredStereoChannels(AudioDeviceId) const override
    {
        return std::nullopt;
    }
};

class LinuxDesktop {
public:
    /// `openUrl` hands links and folders to the desktop (default: its own opener).
    explicit LinuxDesktop(LinuxWorkspace::UrlOpener openUrl = {});
    LinuxDesktop(const LinuxDesktop&) = delete;
    LinuxDesktop& operator=(const LinuxDesktop&) = delete;

    Platform platform();

    SystemScheduler& scheduler() { return m_scheduler; }
    LinuxWorkspace& workspace() { return m_workspace; }
    /// Open at Login for the running executable.
    XdgAutostartLoginItemService& loginItems() { return m_loginItems; }
    LinuxPrivacySettings& privacySettings() { return m_privacySettings; }
    LinuxInput& input() { return m_input; }

private:
    SystemScheduler m_scheduler;
    LinuxWorkspace m_workspace;
    LinuxInput m_input;
    LinuxInputSources m_inputSources;
    LinuxAudioOutput m_audio;
    XdgAutostartLoginItemService m_loginItems;
    LinuxPrivacySettings m_privacySettings;
};

} // namespace tav::platform
