/*
 * Decides when the main window is shown, hidden or opened anew, and switches the activation policy
 * to match. Requests only record what is wanted in m_wantsMainWindowVisible and its companion
 * flags; opening and closing then finish in a step queued on the main queue, which reads those
 * flags again. A request made during a close is thus honoured when the close ends. The window
 * itself comes from the host or is handed in through configureMainWindow().
 */
#include "TAV/shell/TAVWindowLifecycleCoordinator.h"

namespace tav {

TAVWindowLifecycleCoordinator::TAVWindowLifecycleCoordinator(TAVWindowHost& host,
    TAVActivationPresence& presence, platform::Scheduler& scheduler, LaunchContext launch)
    : m_host(host)
    , m_presence(presence)
    , m_scheduler(scheduler)
    , m_launch(std::move(launch))
    , m_lifetime(std::make_shared<TAVWindowLifecycleCoordinator*>(this))
{
}

TAVWindowLifecycleCoordinator::~TAVWindowLifecycleCoordinator() = default;

void TAVWindowLifecycleCoordinator::wire(
    std::weak_ptr<TAVRuntimeStateRefresher> controller, OpenWindowAction openWindowAction)
{
    m_controller = std::move(controller);
    // A refresh requested before there was a controller can run now, provided the window is still
    // wanted.
    runPendingPermissionRefresh();
    m_openWindowAction = std::move(openWindowAction);
}

bool TAVWindowLifecycleCoordinator::isSilentLoginLaunch(std::optional<bool> isDefaultLaunch) const
{
    // With no tray the window is the only way to reach TAV, so it is never kept hidden.
    return m_launch.trayAvailable && m_launch.isLoginItemLaunch
        && m_launch.isLoginItemLaunch(isDefaultLaunch);
}

void TAVWindowLifecycleCoordinator::prepareForLaunch()
{
    // The desktop's answer is not known yet, so the question is put without it and again in
    // finishLaunching(). Both calls only ever set the flag, so a yes from either is enough.
    if (isSilentLoginLaunch(std::nullopt))
        m_shouldSuppressInitialWindow = true;
    m_wantsMainWindowVisible = false;
    setPolicy(ActivationPolicy::accessory);
}

void TAVWindowLifecycleCoordinator::finishLaunching(std::optional<bool> isDefaultLaunch)
{
    if (isSilentLoginLaunch(isDefaultLaunch))
        m_shouldSuppressInitialWindow = true;
    // A user request that came during launch wins over the suppression.
    if (!m_shouldSuppressInitialWindow || m_userRequestedWindow) {
        showMainWindow(false, false);
        return;
    }
    m_wantsMainWindowVisible = false;
    hideWindowsForSilentLaunch();
}

void TAVWindowLifecycleCoordinator::hideWindowsForSilentLaunch()
{
    if (!m_shouldSuppressInitialWindow || m_userRequestedWindow)
        return;
    m_wantsMainWindowVisible = false;
    // A refresh or open request left over from earlier in the launch must not outlive the decision
    // to stay hidden.
    m_pendingPermissionRefresh = false;
    m_isOpenRequestInFlight = false;
    for (QWidget* window : m_host.windows()) {
        if (isNormalWindow(window))
            m_host.orderOut(window);
    }
    setPolicy(ActivationPolicy::accessory);
}

// The wishes are recorded before the check for a running close, because finishClosing() reads them
// to decide whether to open the window again.
void TAVWindowLifecycleCoordinator::showMainWindow(bool userRequested, bool refreshPermissions)
{
    if (userRequested) {
        m_shouldSuppressInitialWindow = false;
        m_userRequestedWindow = true;
    }
    m_wantsMainWindowVisible = true;
    if (refreshPermissions)
        m_pendingPermissionRefresh = true;
    setPolicy(ActivationPolicy::regular);
    // The close sequence's end opens the window again, since it is wanted now.
    if (m_isMainWindowClosing)
        return;
    if (QWidget* window = findMainWindow()) {
        m_isOpenRequestInFlight = false;
        bringMainWindowToFront(window);
        runPendingPermissionRefresh();
    } else {
        requestOpenMainWindow();
    }
}

// Unlike showMainWindow(), a reopen during a close is dropped altogether, so it does not bring the
// window back afterwards.
void TAVWindowLifecycleCoordinator::reopen()
{
    if (!m_isMainWindowClosing)
        showMainWindow(true, false);
}

// Lifts the silent launch without asking for the main window: m_wantsMainWindowVisible stays as it
// was. If launching has not finished yet, finishLaunching() will show the window, since the user
// now counts as having asked.
void TAVWindowLifecycleCoordinator::prepareForHelpPanel()
{
    m_shouldSuppressInitialWindow = false;
    m_userRequestedWindow = true;
    setPolicy(ActivationPolicy::regular);
}

void TAVWindowLifecycleCoordinator::applyMainWindowAttributes(QWidget& window)
{
    // Window tabbing and full-screen tiling have no counterpart here; the window system's default
    // decorations already hold the maximise (zoom) button.
    window.setWindowTitle(QString::fromLatin1(mainWindowTitle));
    // isMainWindow() recognises the window by this name, even before m_mainWindow points to it.
    window.setObjectName(QString::fromLatin1(mainWindowIdentifier));
    window.setMinimumSize(mainWindowMinimumWidth, mainWindowMinimumHeight);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TAVWindowLifecycleCoordinator::configureMainWindow(QWidget* window)
{
    if (!window)
        return;
    applyMainWindowAttributes(*window);
    // A window still in its close sequence must not be adopted again; that would undo what
    // windowWillClose() has just recorded.
    if (window == m_closingWindow && m_isMainWindowClosing)
        return;
    // Both values are taken before the fields below are overwritten. They let a repeated call for
    // the same window, with no request under way, leave the stacking order and focus alone.
    const bool isNew = m_mainWindow != window;
    const bool wasInFlight = m_isOpenRequestInFlight;
    m_mainWindow = window;
    m_closingWindow = nullptr;
    m_isOpenRequestInFlight = false;

    // During a silent launch even a freshly created window is hidden at once, until the user asks
    // for it.
    if (m_shouldSuppressInitialWindow && !m_userRequestedWindow) {
        m_wantsMainWindowVisible = false;
        m_host.orderOut(window);
        setPolicy(ActivationPolicy::accessory);
        return;
    }
    presentMainWindow(window, isNew || wasInFlight);
}

void TAVWindowLifecycleCoordinator::bringMainWindowToFront(QWidget* window)
{
    if (!m_wantsMainWindowVisible)
        return;
    setPolicy(ActivationPolicy::regular);
    m_host.bringToFront(window);
}

// The remembered window counts only while the host still lists it as open. Otherwise the first
// open window that passes isMainWindow() is adopted; the one being closed is skipped in both
// cases.
QWidget* TAVWindowLifecycleCoordinator::findMainWindow()
{
    const QList<QWidget*> windows = m_host.windows();
    if (m_mainWindow && m_mainWindow != m_closingWindow && windows.contains(m_mainWindow.data()))
        return m_mainWindow;
    for (QWidget* window : windows) {
        if (window != m_closingWindow && isMainWindow(window)) {
            m_mainWindow = window;
            return window;
        }
    }
    return nullptr;
}

void TAVWindowLifecycleCoordinator::requestOpenMainWindow()
{
    if (!m_wantsMainWindowVisible || m_isMainWindowClosing)
        return;
    if (findMainWindow() || m_isOpenRequestInFlight || !m_openWindowAction)
        return;
    // Set before the action runs, so that a request made from within it does not open a second
    // window.
    m_isOpenRequestInFlight = true;
    m_openWindowAction();
    later([](TAVWindowLifecycleCoordinator& coordinator) { coordinator.completeOpenRequest(); });
}

// Runs one turn of the main queue after the open action. The in-flight flag is cleared even when
// no window has appeared, as otherwise no later request could ever try again.
void TAVWindowLifecycleCoordinator::completeOpenRequest()
{
    QWidget* window = findMainWindow();
    m_isOpenRequestInFlight = false;
    if (!window)
        return;
    // Not wanted any more when it was closed or hidden while the request was on its way.
    presentMainWindow(window, true);
}

void TAVWindowLifecycleCoordinator::presentMainWindow(QWidget* window, bool bringToFront)
{
    if (m_wantsMainWindowVisible) {
        if (bringToFront)
            bringMainWindowToFront(window);
        runPendingPermissionRefresh();
        return;
    }
    m_host.orderOut(window);
    // While a close is running, finishClosing() settles the policy instead.
    if (!m_isMainWindowClosing)
        dropPresenceUnlessWindowVisible();
}

void TAVWindowLifecycleCoordinator::windowWillClose(QWidget* window)
{
    if (!window || !isMainWindow(window))
        return;
    // Numbers the closes so that only the latest one ends the sequence. With two closes in quick
    // succession, the step carrying 1 finds m_closeSequence at 2 and returns; the step carrying 2
    // does the work.
    const int sequence = ++m_closeSequence;
    m_wantsMainWindowVisible = false;
    m_pendingPermissionRefresh = false;
    m_isOpenRequestInFlight = false;
    m_isMainWindowClosing = true;
    m_closingWindow = window;
    if (m_mainWindow == window)
        m_mainWindow = nullptr;
    // The ending waits in the queue, and the widget may be deleted before it runs; the QPointer is
    // then null instead of dangling.
    later([closing = QPointer<QWidget>(window), sequence](
              TAVWindowLifecycleCoordinator& coordinator) { coordinator.finishClosing(closing, sequence); });
}

bool TAVWindowLifecycleCoordinator::isMainWindow(const QWidget* window) const
{
    if (!window)
        return false;
    // The title alone is accepted only for a normal window, so a dialog or a stay-on-top window
    // with the same title is not mistaken for the main one.
    return window == m_mainWindow || window->objectName() == QLatin1String(mainWindowIdentifier)
        || (isNormalWindow(window) && window->windowTitle() == QLatin1String(mainWindowTitle));
}

void TAVWindowLifecycleCoordinator::finishClosing(const QPointer<QWidget>& window, int sequence)
{
    // A later close owns the ending now.
    if (sequence != m_closeSequence)
        return;
    m_isMainWindowClosing = false;
    if (m_mainWindow == window)
        m_mainWindow = nullptr;
    m_closingWindow = nullptr;
    // True here means that showMainWindow() was called after the close began. The closing flag is
    // already cleared, or requestOpenMainWindow() would refuse.
    if (m_wantsMainWindowVisible) {
        setPolicy(ActivationPolicy::regular);
        requestOpenMainWindow();
    } else {
        dropPresenceUnlessWindowVisible();
    }
}

bool TAVWindowLifecycleCoordinator::hasVisibleNormalWindow() const
{
    // Qt counts a minimised window as visible.
    for (const QWidget* window : m_host.windows()) {
        if (isNormalWindow(window) && window->isVisible())
            return true;
    }
    return false;
}

bool TAVWindowLifecycleCoordinator::isNormalWindow(const QWidget* window)
{
    // Dialogs and tool windows have a window type of their own and fail the comparison, so they
    // neither keep the regular policy alive nor get hidden by a silent launch.
    return window && window->windowType() == Qt::Window
        && !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TAVWindowLifecycleCoordinator::runPendingPermissionRefresh()
{
    if (!m_pendingPermissionRefresh || !m_wantsMainWindowVisible)
        return;
    // Without a controller the refresh waits for the next chance.
    const std::shared_ptr<TAVRuntimeStateRefresher> controller = m_controller.lock();
    if (!controller)
        return;
    // Cleared before the call, so a refresh that leads back here does not start another.
    m_pendingPermissionRefresh = false;
    controller->refreshRuntimeState(false);
}

void TAVWindowLifecycleCoordinator::dropPresenceUnlessWindowVisible()
{
    if (!hasVisibleNormalWindow())
        setPolicy(ActivationPolicy::accessory);
}

void TAVWindowLifecycleCoordinator::later(std::function<void(TAVWindowLifecycleCoordinator&)> step)
{
    // The queued step holds only a weak reference to m_lifetime, which the coordinator owns. If
    // the coordinator is destroyed first, lock() yields null and the step is skipped.
    m_scheduler.mainQueue()->async([alive = std::weak_ptr(m_lifetime), step = std::move(step)] {
        if (const auto coordinator = alive.lock())
            step(**coordinator);
    });
}

} // namespace tav
