#pragma once
// The user's login-item registration for this application: whether the desktop
// opens TAV at login, and the calls that change it.

#include <QtGlobal>

namespace tav::platform {

/// The registration as the service reports it. A service may report a value outside
/// these four (a newer system's status); callers treat such a value as unknown.
enum class LoginItemStatus : int {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2,
    notFound = 3,
};

/// The one argument a login-item launch carries, so the application can tell such a
/// launch apart from one the user started.
inline constexpr char loginItemLaunchArgument[] = "--login-item";

class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() const = 0;
    /// Registers this copy of the application; false when the system refused.
    virtual bool registerLoginItem() = 0;
    /// Removes the registration; false when the system refused.
    virtual bool unregisterLoginItem() = 0;
    /// Shows the user where login items are managed.
    virtual void openLoginItemSettings() = 0;
};

} // namespace tav::platform
