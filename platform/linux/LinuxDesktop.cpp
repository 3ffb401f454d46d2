#include "platform/linux/LinuxDesktop.h"

namespace tav::platform {

std::unique_ptr<EventTap> LinuxInput::createSessionTap(TapPlacement, EventTypeMask, EventTapCallback)
{
    return nullptr;
}

std::optional<InputEvent> LinuxInput::makeKeyboardEvent(const EventSource&, qint64, bool)
{
    return std::nullopt;
}

std::optional<InputEvent> LinuxInput::makeMouseEvent(const EventSource&, InputEventType, QPointF, qint64)
{
    return std::nullopt;
}

LinuxDesktop::LinuxDesktop(LinuxWorkspace::UrlOpener openUrl)
    : m_workspace(m_scheduler.mainQueue(), std::move(openUrl))
    , m_loginItems(XdgAutostartLoginItemService::runningExecutablePath())
{
}

Platform LinuxDesktop::platform()
{
    return {m_scheduler, m_input, m_input, m_input, m_workspace, m_inputSources, m_audio,
        DesktopVocabulary::linuxDesktop()};
}

} // namespace tav::platform
