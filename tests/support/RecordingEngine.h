#pragma once
// A stand-in for the input engine that records every call the controller makes
// and lets a test decide whether the tap starts and raise the engine's reports.

#include "TAV/engine/GlobalShortcutEngineInterface.h"

#include <QStringList>

#include <memory>
#include <utility>

namespace tav::test {

class RecordingEngine final : public GlobalShortcutEngineInterface {
public:
    /// Calls in order: "updateBindings(<count>)", "clearPendingHold", "isEventTapEnabled", "start",
    /// "restart", "stop", "shutdown". Shared, so a test can read it after the engine is gone.
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    QList<ShortcutBinding> lastBindings;
    /// Whether start() and restart() get the tap running.
    bool startSucceeds = true;
    /// The tap runs (what isEventTapEnabled answers).
    bool tapRunning = false;

    /// The calls so far, cleared.
    QStringList takeCalls() { return std::exchange(*log, {}); }

    void updateBindings(const QList<ShortcutBinding>& bindings) override
    {
        log->append(QStringLiteral("updateBindings(%1)").arg(bindings.size()));
        lastBindings = bindings;
    }
    void clearPendingHold() override { log->append(QStringLiteral("clearPendingHold")); }
    bool isEventTapEnabled() override
    {
        log->append(QStringLiteral("isEventTapEnabled"));
        return tapRunning;
    }
    bool start() override
    {
        log->append(QStringLiteral("start"));
        return tapRunning = startSucceeds;
    }
    bool restart() override
    {
        log->append(QStringLiteral("restart"));
        return tapRunning = startSucceeds;
    }
    void stop() override
    {
        log->append(QStringLiteral("stop"));
        tapRunning = false;
    }
    void shutdown() override
    {
        log->append(QStringLiteral("shutdown"));
        tapRunning = false;
    }

    // The engine's reports, as it raises them on the main thread.
    void reportStatus(bool isActive, const std::optional<QString>& message = std::nullopt)
    {
        if (onStatusChange)
            onStatusChange(isActive, message);
    }
    void reportTriggered(const QUuid& bindingID)
    {
        if (onBindingTriggered)
            onBindingTriggered(bindingID);
    }
    void reportFailed(const QUuid& bindingID, const QString& message)
    {
        if (onBindingExecutionFailed)
            onBindingExecutionFailed(bindingID, message);
    }
};

} // namespace tav::test
