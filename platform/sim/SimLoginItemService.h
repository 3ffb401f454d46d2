#pragma once
// An in-memory login-item registration with settable status and failures, which
// records every call made to it.

#include "platform/LoginItemService.h"

namespace tav::platform {

class SimLoginItemService : public LoginItemService {
public:
    /// Any value, including one outside the known statuses.
    void setStatus(LoginItemStatus status) { m_status = status; }
    /// What a successful registration leaves (enabled, or waiting for approval).
    void setStatusAfterRegistration(LoginItemStatus status) { m_statusAfterRegistration = status; }
    /// A refused call changes nothing.
    void setRegistrationFails(bool fails) { m_registrationFails = fails; }
    void setUnregistrationFails(bool fails) { m_unregistrationFails = fails; }

    int registerCalls() const { return m_registerCalls; }
    int unregisterCalls() const { return m_unregisterCalls; }
    int openSettingsCalls() const { return m_openSettingsCalls; }

    LoginItemStatus status() const override { return m_status; }
    bool registerLoginItem() override;
    bool unregisterLoginItem() override;
    void openLoginItemSettings() override;

private:
    LoginItemStatus m_status = LoginItemStatus::notRegistered;
    LoginItemStatus m_statusAfterRegistration = LoginItemStatus::enabled;
    bool m_registrationFails = false;
    bool m_unregistrationFails = false;
    int m_registerCalls = 0;
    int m_unregisterCalls = 0;
    int m_openSettingsCalls = 0;
};

} // namespace tav::platform
