#pragma once
// The engine on its own virtual desktop, with its outputs, recording what it
// reports to the main thread: the shape every engine test and the engine
// benchmark start from.

#include "TAV/engine/GlobalShortcutEngine.h"
#include "platform/sim/VirtualDesktop.h"

#include "support/EngineOutputs.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace tav::test {

/// One status report of the engine.
struct EngineStatus {
    bool isActive = false;
    std::optional<QString> message;
    bool operator==(const EngineStatus&) const = default;
};

inline void PrintTo(const EngineStatus& status, std::ostream* out)
{
    *out << (status.isActive ? "active" : "inactive");
    if (status.message)
        *out << " \"" << status.message->toStdString() << '"';
}

/// A test fixture derives from it (beside ::testing::Test) or a test makes one. The engine is
/// made but not started; startWith() gives it a list and starts it, with the desktop's
/// permissions granted. Free of GoogleTest, so the benchmark builds on it too.
class EngineOnDesktop {
public:
    /// The engine over the desktop's own services.
    EngineOnDesktop() { makeEngine(desktop.input(), desktop.input()); }

    EngineOnDesktop(const EngineOnDesktop&) = delete;
    EngineOnDesktop& operator=(const EngineOnDesktop&) = delete;

    /// Hands the list over and starts the tap; settles, so the engine works with the list when it
    /// returns. False when the tap did not start.
    [[nodiscard]] bool startWith(const QList<ShortcutBinding>& bindings)
    {
        engine->updateBindings(bindings);
        const bool started = engine->start();
        desktop.settle();
        return started;
    }

    /// Each takes the reports that reached the main thread since its last call; they settle first.
    QList<EngineStatus> takeStatuses()
    {
        desktop.settle();
        return std::exchange(statuses, {});
    }
    QList<QUuid> takeTriggered()
    {
        desktop.settle();
        return std::exchange(triggered, {});
    }

    /// What the process (Finder unless named) received since the last call; settles first.
    QString takeDelivered(qint32 processIdentifier)
    {
        desktop.settle();
        const QString text = desktop.delivered(processIdentifier);
        desktop.workspace().clearDeliveredEvents();
        return text;
    }
    QString takeDelivered() { return takeDelivered(desktop.finder()); }

    /// Everything Finder received, in the output notation.
    QString deliveredToFinder() const { return desktop.delivered(desktop.finder()); }

    sim::VirtualDesktop desktop;

private:
    // Services a fixture puts over the desktop's own, kept until the engine is gone.
    std::vector<std::shared_ptr<void>> m_services;

public:
    /// The reports, in the order they reached the main thread.
    QList<EngineStatus> statuses;
    QList<QUuid> triggered;
    QList<std::pair<QUuid, QString>> failures;
    /// Every shortcut that ran, reported triggered or failed.
    QList<QUuid> ran;
    /// Called on the main thread with each report, before it is recorded.
    std::function<void()> onReport;

    // Last, so it goes first: nothing it reports while it shuts down finds its records gone.
    std::shared_ptr<GlobalShortcutEngine> engine;

protected:
    /// For a fixture that puts a service of its own over the desktop's: it keeps the service
    /// with keep() and then makes the engine with makeEngine().
    struct OwnServices { };
    explicit EngineOnDesktop(OwnServices) { }

    /// A service that lives until the engine is gone.
    template <typename Service, typename... Arguments> Service& keep(Arguments&&... arguments)
    {
        auto service = std::make_shared<Service>(std::forward<Arguments>(arguments)...);
        m_services.push_back(service);
        return *service;
    }

    /// The engine over the desktop, with these taps and this posting in place of its own.
    void makeEngine(platform::EventTaps& taps, platform::EventPosting& posting)
    {
        const platform::Platform p = desktop.platform();
        engine = GlobalShortcutEngine::make(platform::Platform{p.scheduler, taps, posting, p.inputAccess,
                                                p.workspace, p.inputSources, p.audioOutput, p.vocabulary},
            engineOutputs(desktop));
        engine->onStatusChange = [this](bool isActive, const std::optional<QString>& message) {
            report();
            statuses.append({isActive, message});
        };
        engine->onBindingTriggered = [this](const QUuid& id) {
            report();
            triggered.append(id);
            ran.append(id);
        };
        engine->onBindingExecutionFailed = [this](const QUuid& id, const QString& message) {
            report();
            failures.append({id, message});
            ran.append(id);
        };
    }

private:
    void report()
    {
        if (onReport)
            onReport();
    }
};

} // namespace tav::test
