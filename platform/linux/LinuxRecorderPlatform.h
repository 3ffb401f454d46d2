#pragma once
// The recorder's services on the Linux desktop. With access to the input
// devices the recorder records through the global input backend, so the keys
// the desktop keeps for itself can be recorded too; without it, through
// in-process taps over TAV's own windows, which need no permission. The held
// modifiers come from the same side; the pointer from Qt's cursor; the beep is
// the application's.

#include "platform/RecorderPlatform.h"
#include "platform/linux/InProcessEventTaps.h"
#include "platform/linux/LinuxInput.h"

namespace tav::platform {

class LinuxRecorderPlatform {
public:
    /// `backend` (optional) is the global input; it is asked for access at each recording's start.
    LinuxRecorderPlatform(Scheduler& scheduler, std::function<void()> beep, LinuxInput* backend = nullptr);

    RecorderPlatform& services() { return m_services; }

    /// The flags word of Qt's modifiers: Ctrl is the stored Command, Super the stored Control, Alt Option.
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

    // The backend's taps while its access is granted, else the in-process ones.
    class ChosenTaps final : public EventTaps {
    public:
        ChosenTaps(InProcessEventTaps& inProcess, LinuxInput* backend)
            : m_inProcess(inProcess)
            , m_backend(backend)
        {
        }
        std::unique_ptr<EventTap> createSessionTap(
            TapPlacement placement, EventTypeMask mask, EventTapCallback callback) override;
        bool usesBackend() const { return m_backend && m_backend->preflightListenAccess(); }

    private:
        InProcessEventTaps& m_inProcess;
        LinuxInput* m_backend;
    };

    InProcessEventTaps m_taps;
    ChosenTaps m_chosenTaps;
    LinuxInput* m_backend;
    OwnWindowsAccess m_access;
    RecorderPlatform m_services;
};

} // namespace tav::platform
