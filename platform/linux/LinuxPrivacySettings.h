#pragma once
// Where the user grants TAV's input access on Linux: TAV's own help text, which
// says what is still missing (membership of the input group, which reads the
// event devices, and TAV's udev rule, which gives that group /dev/uinput) and
// the commands that grant it. TAV never grants itself anything.

#include "platform/InputAccess.h"
#include "platform/PrivacySettings.h"

#include <QString>

#include <functional>

namespace tav::platform {

class LinuxPrivacySettings final : public PrivacySettings {
public:
    /// The group whose members may read the event devices.
    static constexpr const char* inputGroup = "input";
    /// TAV's udev rule, as shipped in its sources and installed under /etc/udev/rules.d.
    static constexpr const char* udevRuleFile = "60-tav-uinput.rules";

    /// Shows a help text with its title (the application shows it in a window of its own).
    using Presenter = std::function<void(const QString& title, const QString& text)>;
    /// Whether the user is in the input group now.
    using GroupCheck = std::function<bool()>;

    explicit LinuxPrivacySettings(const InputAccess& access, GroupCheck isInInputGroup = {});

    void setPresenter(Presenter presenter);
    /// Shows the help text for both kinds of access, whichever pane is asked for: both are granted
    /// the same way. Without a presenter nothing is shown.
    void openPane(PrivacySettingsPane pane) override;

    static QString helpTitle();
    /// The steps still missing; a note that all is in place when nothing is.
    static QString helpText(bool listenGranted, bool postGranted, bool inInputGroup);
    /// Whether the calling process's user belongs to the input group.
    static bool processIsInInputGroup();

private:
    const InputAccess& m_access;
    GroupCheck m_isInInputGroup;
    Presenter m_presenter;
};

} // namespace tav::platform
