#pragma once
// A window lifecycle coordinator on the manual scheduler, with a window host the
// test controls, a presence that records its changes, and a controller stand-in
// that counts runtime refreshes.

#include "TAV/shell/TAVWindowLifecycleCoordinator.h"
#include "platform/sim/ManualScheduler.h"

#include <QStringList>
#include <QWidget>

#include <list>
#include <memory>

namespace tav::testing {

/// The windows are whatever the test puts in `open`; each call is logged as "front <name>" or
/// "out <name>", and does to the widget what the real host does.
class FakeWindowHost final : public TAVWindowHost {
public:
    QList<QWidget*> windows() const override { return open; }
    void bringToFront(QWidget* window) override
    {
        calls << QStringLiteral("front ") + name(window);
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
    void orderOut(QWidget* window) override
    {
        calls << QStringLiteral("out ") + name(window);
        window->hide();
    }
    static QString name(const QWidget* window) { return window->property("testName").toString(); }

    QList<QWidget*> open;
    QStringList calls;
};

/// Records each change of the policy, as "regular" or "accessory".
class RecordingPresence final : public TAVActivationPresence {
public:
    void setActivationPolicy(ActivationPolicy policy) override
    {
        const QString text
            = policy == ActivationPolicy::regular ? QStringLiteral("regular") : QStringLiteral("accessory");
        if (changes.isEmpty() || changes.constLast() != text)
            changes << text;
        TAVActivationPresence::setActivationPolicy(policy);
    }
    bool isRegular() const { return activationPolicy() == ActivationPolicy::regular; }

    QStringList changes;
};

class CountingController final : public TAVRuntimeStateRefresher {
public:
    void refreshRuntimeState(bool force) override { forces << force; }
    QList<bool> forces;
};

/// What an open request does at once: make the window and adopt it, only make it (the test
/// adopts it), or nothing yet (the test calls appear() to make and adopt it).
enum class Opening { adoptsAtOnce, makesAtOnce, makesLater };

struct LaunchKind {
    bool loginItem = false;
    bool tray = true;
};

class WindowLifecycleHarness {
public:
    explicit WindowLifecycleHarness(LaunchKind launch = {})
        : coordinator(host, presence, scheduler,
            {[this, launch](std::optional<bool> isDefaultLaunch) {
                 loginTests << isDefaultLaunch;
                 return launch.loginItem;
             },
                launch.tray})
    {
        coordinator.wire(controller, [this] { openWindow(); });
    }

    /// Both launch steps, as the application runs them.
    void launch(std::optional<bool> isDefaultLaunch = std::nullopt)
    {
        coordinator.prepareForLaunch();
        coordinator.finishLaunching(isDefaultLaunch);
    }
    void settle() { scheduler.settle(); }

    /// A window of the application, on the host's list.
    QWidget* addWindow(const QString& name, const QString& title = {}, Qt::WindowType type = Qt::Window,
        const QString& identifier = {})
    {
        auto& window = windows.emplace_back(std::make_unique<QWidget>(nullptr, type));
        window->setProperty("testName", name);
        window->setWindowTitle(title);
        window->setObjectName(identifier);
        window->resize(200, 100);
        host.open << window.get();
        return window.get();
    }
    /// The user closes the window: it closes and leaves the application's windows.
    void close(QWidget* window)
    {
        coordinator.windowWillClose(window);
        window->hide();
        host.open.removeAll(window);
    }
    void adopt(QWidget* window) { coordinator.configureMainWindow(window); }
    /// The window of a request made with Opening::makesLater turns up.
    void appear()
    {
        makeWindow();
        adopt(m_opened);
    }

    /// The window the last open request made.
    QWidget* opened() const { return m_opened; }

    sim::ManualScheduler scheduler;
    FakeWindowHost host;
    RecordingPresence presence;
    std::shared_ptr<CountingController> controller = std::make_shared<CountingController>();
    std::list<std::unique_ptr<QWidget>> windows;
    QList<std::optional<bool>> loginTests;
    Opening opening = Opening::adoptsAtOnce;
    int opens = 0;
    TAVWindowLifecycleCoordinator coordinator;

private:
    void openWindow()
    {
        ++opens;
        if (opening == Opening::makesLater)
            return;
        makeWindow();
        if (opening == Opening::adoptsAtOnce)
            adopt(m_opened);
    }
    void makeWindow()
    {
        m_opened = addWindow(QStringLiteral("main%1").arg(windows.size() + 1), {}, Qt::Window,
            QString::fromLatin1(TAVWindowLifecycleCoordinator::mainWindowIdentifier));
    }

    QWidget* m_opened = nullptr;
};

} // namespace tav::testing
