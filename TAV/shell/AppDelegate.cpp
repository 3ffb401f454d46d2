/*
 * Passes launch, reopen and close moments on to the window lifecycle coordinator. From the end of
 * launching until termination, an event filter on the application object watches for Close events;
 * one that concerns the main window goes to the window host and then to the coordinator.
 */
#include "TAV/shell/AppDelegate.h"

#include "TAV/shell/TAVApplicationWindowHost.h"
#include "TAV/shell/TAVWindowLifecycleCoordinator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace tav {

AppDelegate::AppDelegate(
    TAVWindowLifecycleCoordinator& coordinator, TAVApplicationWindowHost& windowHost, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_windowHost(windowHost)
{
}

AppDelegate::~AppDelegate()
{
    // Harmless after an explicit call: the first one clears m_observingWindows, so the second
    // returns at once.
    applicationWillTerminate();
}

void AppDelegate::applicationWillFinishLaunching()
{
    m_coordinator.prepareForLaunch();
}

void AppDelegate::applicationDidFinishLaunching(std::optional<bool> isDefaultLaunch)
{
    if (!m_observingWindows) {
        if (auto* app = QCoreApplication::instance()) {
            app->installEventFilter(this);
            m_observingWindows = true;
        }
    }
    m_coordinator.finishLaunching(isDefaultLaunch);
}

bool AppDelegate::applicationShouldHandleReopen()
{
    m_coordinator.reopen();
    return false;
}

void AppDelegate::applicationWillTerminate()
{
    if (!m_observingWindows)
        return;
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_observingWindows = false;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close)
        windowWillClose(watched);
    // False lets the event travel on to its receiver; the filter only observes.
    return false;
}

void AppDelegate::windowWillClose(QObject* object)
{
    // Close events also reach widgets inside windows and the platform windows behind them; only the
    // main window's own counts.
    auto* window = qobject_cast<QWidget*>(object);
    if (!window || !window->isWindow() || !m_coordinator.isMainWindow(window))
        return;
    // Noted as closed, the widget stays out of the host's windows(), so the coordinator cannot
    // find it again after the close sequence, though Qt may keep it hidden.
    m_windowHost.noteClosed(window);
    m_coordinator.windowWillClose(window);
}

} // namespace tav
