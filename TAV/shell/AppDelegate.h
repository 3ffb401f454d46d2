#pragma once
// The application's answers to its own lifecycle: launching, another launch
// asking for the window, the last window closing, termination, and every
// window's close, handed on to the window lifecycle coordinator.

#include <QObject>

#include <optional>

namespace tav {

class TAVApplicationWindowHost;
class TAVWindowLifecycleCoordinator;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    /// Both must outlive the delegate.
    AppDelegate(TAVWindowLifecycleCoordinator& coordinator, TAVApplicationWindowHost& windowHost,
        QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationWillFinishLaunching();
    /// isDefaultLaunch is absent when the desktop does not say (a Linux desktop never does).
    void applicationDidFinishLaunching(std::optional<bool> isDefaultLaunch);
    /// Another launch of TAV asked for it: the window comes up unless a close sequence runs.
    /// Answers false: nothing else is done.
    bool applicationShouldHandleReopen();
    /// TAV keeps running, and listening, without a window.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    void applicationWillTerminate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose(QObject* object);

    TAVWindowLifecycleCoordinator& m_coordinator;
    TAVApplicationWindowHost& m_windowHost;
    bool m_observingWindows = false;
};

} // namespace tav
