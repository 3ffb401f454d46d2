#pragma once
// Where the user grants TAV's two input permissions. The controller names the
// list it wants; each desktop maps it to the settings it offers, so no address
// taken from data is ever opened.

namespace tav::platform {

/// The privacy lists TAV sends the user to. On macOS these are System Settings' Privacy &
/// Security lists "Privacy_Accessibility" and "Privacy_ListenEvent".
enum class PrivacySettingsPane { accessibility, inputMonitoring };

class PrivacySettings {
public:
    virtual ~PrivacySettings() = default;

    /// Shows the pane; a desktop without such a pane does nothing.
    virtual void openPane(PrivacySettingsPane pane) = 0;
};

} // namespace tav::platform
