#pragma once
// The two privacy permissions input needs: listening to global input (Input
// Monitoring) and posting events ("Shortcut Output").

namespace tav::platform {

class InputAccess {
public:
    virtual ~InputAccess() = default;

    virtual bool preflightListenAccess() const = 0;
    /// Asks the system to grant listening (it may show a prompt); answers whether it is granted now.
    virtual bool requestListenAccess() = 0;
    virtual bool preflightPostAccess() const = 0;
    virtual bool requestPostAccess() = 0;
};

} // namespace tav::platform
