#pragma once
// Owns the main window's show, hide and close sequence and the application's
// presence: a login-item launch keeps its first window hidden until the user asks
// for it, and closing the window never ends the process.

#include "platform/Scheduler.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tav {

/// Regular: the application shows itself beside its windows (its Dock icon and menus on macOS);
/// accessory: only its menu-bar item remains.
enum class ActivationPolicy { regular, accessory };

/// The application's presence on the desktop. A Linux desktop has no Dock, so the policy is
/// only kept; a desktop that shows it overrides setActivationPolicy.
class TAVActivationPresence {
public:
    virtual ~TAVActivationPresence() = default;
    virtual void setActivationPolicy(ActivationPolicy policy) { m_policy = policy; }
    ActivationPolicy activationPolicy() const { return m_policy; }

private:
    ActivationPolicy m_policy = ActivationPolicy::regular;
};

/// The application's top-level windows and the window-system calls made on them.
class TAVWindowHost {
public:
    virtual ~TAVWindowHost() = default;
    /// The application's open windows, in the application's order; menus and closed windows are
    /// not among them, windows taken off screen are.
    virtual QList<QWidget*> windows() const = 0;
    /// Activates the application over the others, restores the window if it is minimised, shows it
    /// in front and gives it the keyboard focus.
    virtual void bringToFront(QWidget* window) = 0;
    /// Takes the window off screen; it stays open and can be brought back.
    virtual void orderOut(QWidget* window) = 0;
};

/// What the window lifecycle needs of the controller.
class TAVRuntimeStateRefresher {
public:
    virtual ~TAVRuntimeStateRefresher() = default;
    virtual void refreshRuntimeState(bool force) = 0;
};

class TAVWindowLifecycleCoordinator {
public:
    static constexpr const char* mainWindowTitle = "TAV (Tavimo)";
    static constexpr const char* mainWindowIdentifier = "TAVMainWindow";
    static constexpr int mainWindowMinimumWidth = 820;
    static constexpr int mainWindowMinimumHeight = 725;

    /// Asks the application to open the main window; the window reports itself through
    /// configureMainWindow once it exists.
    using OpenWindowAction = std::function<void()>;

    struct LaunchContext {
        /// Whether this launch is a login-item launch; isDefaultLaunch is absent while unknown.
        std::function<bool(std::optional<bool> isDefaultLaunch)> isLoginItemLaunch;
        /// Whether a tray shows the menu-bar item. Without one nothing else reaches TAV, so a
        /// login-item launch shows its window after all.
        bool trayAvailable = false;
    };

    /// Later steps run on the scheduler's main queue. The host, presence and scheduler must
    /// outlive the coordinator.
    TAVWindowLifecycleCoordinator(TAVWindowHost& host, TAVActivationPresence& presence,
        platform::Scheduler& scheduler, LaunchContext launch);
    ~TAVWindowLifecycleCoordinator();
    TAVWindowLifecycleCoordinator(const TAVWindowLifecycleCoordinator&) = delete;
    TAVWindowLifecycleCoordinator& operator=(const TAVWindowLifecycleCoordinator&) = delete;

    /// Hands in the controller (held weakly) and the open action, then runs the pending
    /// permission refresh, as the window and the menu do before they use the coordinator.
    void wire(std::weak_ptr<TAVRuntimeStateRefresher> controller, OpenWindowAction openWindowAction);

    /// Before launching finishes: decides the suppression with the launch kind still unknown,
    /// and leaves only the menu-bar item.
    void prepareForLaunch();
    /// Launching finished: shows the main window, or hides every window of a silent launch.
    void finishLaunching(std::optional<bool> isDefaultLaunch);
    /// The window is wanted: brought front if it exists, opened otherwise. A user request ends the
    /// suppression of a login-item launch; refreshPermissions asks for a runtime refresh once the
    /// window is up.
    void showMainWindow(bool userRequested, bool refreshPermissions);
    /// The application asked to be shown again (another launch of it): a user request for the
    /// window, ignored while a close sequence runs.
    void reopen();
    /// The Help command ends a silent launch too, without asking for the main window.
    void prepareForHelpPanel();

    /// A window that shows the main window's content exists or changed; adopts it as the main window.
    void configureMainWindow(QWidget* window);
    /// A window of the application is closing; starts the close sequence when it is the main window.
    void windowWillClose(QWidget* window);

    /// The adopted main window if it is still open and not closing, else the first such window
    /// that looks like the main window (which is then adopted); null when there is none.
    QWidget* findMainWindow();
    bool isMainWindow(const QWidget* window) const;
    /// Whether a normal window of the application is on screen (a minimised one counts).
    bool hasVisibleNormalWindow() const;

    /// A window at the normal level: no dialog, panel, menu or always-on-top window.
    static bool isNormalWindow(const QWidget* window);
    /// The main window's title, identifier, size limits and window buttons.
    static void applyMainWindowAttributes(QWidget& window);

    bool shouldSuppressInitialWindow() const { return m_shouldSuppressInitialWindow; }
    bool userRequestedWindow() const { return m_userRequestedWindow; }
    bool wantsMainWindowVisible() const { return m_wantsMainWindowVisible; }
    bool pendingPermissionRefresh() const { return m_pendingPermissionRefresh; }
    bool isOpenRequestInFlight() const { return m_isOpenRequestInFlight; }
    bool isMainWindowClosing() const { return m_isMainWindowClosing; }
    int closeSequence() const { return m_closeSequence; }
    QWidget* mainWindow() const { return m_mainWindow; }

private:
    bool isSilentLoginLaunch(std::optional<bool> isDefaultLaunch) const;
    void hideWindowsForSilentLaunch();
    void bringMainWindowToFront(QWidget* window);
    void requestOpenMainWindow();
    void completeOpenRequest();
    /// The adopted window as it should be: in front (when asked) with the pending refresh while it
    /// is wanted, otherwise off screen.
    void presentMainWindow(QWidget* window, bool bringToFront);
    void finishClosing(const QPointer<QWidget>& window, int sequence);
    void runPendingPermissionRefresh();
    /// Without the Dock icon unless another normal window is still on screen.
    void dropPresenceUnlessWindowVisible();
    void setPolicy(ActivationPolicy policy) { m_presence.setActivationPolicy(policy); }
    /// Runs `step` on the main queue later, unless the coordinator is gone by then.
    void later(std::function<void(TAVWindowLifecycleCoordinator&)> step);

    TAVWindowHost& m_host;
    TAVActivationPresence& m_presence;
    platform::Scheduler& m_scheduler;
    LaunchContext m_launch;
    // Queued steps hold this weakly, so none runs after the coordinator is gone.
    std::shared_ptr<TAVWindowLifecycleCoordinator*> m_lifetime;

    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_closingWindow;
    std::weak_ptr<TAVRuntimeStateRefresher> m_controller;
    OpenWindowAction m_openWindowAction;
    bool m_shouldSuppressInitialWindow = false;
    bool m_userRequestedWindow = false;
    bool m_wantsMainWindowVisible = false;
    bool m_pendingPermissionRefresh = false;
    bool m_isOpenRequestInFlight = false;
    bool m_isMainWindowClosing = false;
    int m_closeSequence = 0;
};

} // namespace tav
