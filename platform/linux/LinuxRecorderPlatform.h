#pragma once
// The recorder's services on the Linux desktop: the in-process taps over TAV's
// own windows (which need no permission), Qt's keyboard state for the held
// modifiers, Qt's cursor for the pointer, and the beep the application gives.

#include "platform/RecorderPlatform.h"
#include "platform/linux/InProcessEventTaps.h"

namespace tav::platform {

class LinuxRecorderPlatform {
public:
    LinuxRecorderPlatform(Scheduler& scheduler, std::function<void()> beep);

    RecorderPlatform& services() { return m_services; }

    /// The flags word of Qt's modifiers: Control ⌃, Alt ⌥, Shift ⇧, Super ⌘.
    static quint64 flagsOfQtModifiers(Qt::KeyboardModifiers modifiers);

private:
    // Taps over our own windows read nothing of anyone else: nothing to grant.
    class OwnWindowsAccess final : public InputAccess {
    public:
        bool preflightListenAccess() const override { return true; }
        bool requestListenAccess() override { return true; }
        bool preflightPostAccess() const override { return true; }
        bool requestPostAccess() override { return true; }
    };

    InProcessEventTaps m_taps;
    OwnWindowsAccess m_access;
    RecorderPlatform m_services;
};

} // namespace tav::platform
