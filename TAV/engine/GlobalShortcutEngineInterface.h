#pragma once
// What the controller asks of the input engine: the public operations, all
// called on the main thread, and the callbacks the engine raises on the main
// thread. GlobalShortcutEngine implements it; controller tests use a recording
// fake.

#include "TAV/model/ShortcutBinding.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace tav {

class GlobalShortcutEngineInterface {
public:
    virtual ~GlobalShortcutEngineInterface() = default;

    /// Listener status reports: whether the tap runs, and a sentence when it does not.
    std::function<void(bool isActive, const std::optional<QString>& message)> onStatusChange;
    /// A shortcut's action was performed.
    std::function<void(const QUuid& bindingID)> onBindingTriggered;
    /// Stored but never raised.
    std::function<void(const QUuid& bindingID)> onBindingExecutionStarted;
    /// Stored but never raised.
    std::function<void(const QUuid& bindingID)> onBindingExecutionCompleted;
    /// A shortcut's action failed, with a user-facing sentence.
    std::function<void(const QUuid& bindingID, const QString& message)> onBindingExecutionFailed;

    /// Hands the engine the whole shortcut list; it keeps the enabled, runtime-eligible ones.
    virtual void updateBindings(const QList<ShortcutBinding>& bindings) = 0;
    virtual void clearPendingHold() = 0;
    /// False when the event thread does not answer in time.
    virtual bool isEventTapEnabled() = 0;
    virtual bool start() = 0;
    virtual bool restart() = 0;
    virtual void stop() = 0;
    /// Once per engine; later calls do nothing.
    virtual void shutdown() = 0;
};

} // namespace tav
