#include "platform/linux/LinuxDesktop.h"

#include "platform/linux/EvdevInputDevices.h"

namespace tav::platform {

LinuxDesktop::LinuxDesktop(LinuxWorkspace::UrlOpener openUrl)
    : m_workspace(m_scheduler.mainQueue(), std::move(openUrl))
    , m_input(m_scheduler, std::make_unique<linuxinput::EvdevInputDevices>())
    , m_loginItems(XdgAutostartLoginItemService::runningExecutablePath())
    , m_privacySettings(m_input)
{
}

Platform LinuxDesktop::platform()
{
    return {m_scheduler, m_input, m_input, m_input, m_workspace, m_inputSources, m_audio};
}

} // namespace tav::platform
