/*
 * Keeps a login-item status that successful calls change; registering and unregistering count the
 * attempt before testing the failure switch, so refused calls are counted too.
 */
#include "platform/sim/SimLoginItemService.h"

namespace tav::platform {

bool SimLoginItemService::registerLoginItem()
{
    ++m_registerCalls;
    if (m_registrationFails)
        return false;
    m_status = m_statusAfterRegistration;
    return true;
}

bool SimLoginItemService::unregisterLoginItem()
{
    ++m_unregisterCalls;
    if (m_unregistrationFails)
        return false;
    m_status = LoginItemStatus::notRegistered;
    return true;
}

void SimLoginItemService::openLoginItemSettings()
{
    ++m_openSettingsCalls;
}

} // namespace tav::platform
