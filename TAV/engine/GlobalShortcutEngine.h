#pragma once
// The input engine's host: one event tap on its own event thread, its recovery,
// the timers, the status and the action outputs around the matching core, whose
// answers it carries out. The controller calls it from the main thread; every
// report comes back on the main queue.

#include "TAV/engine/BuiltInActionExecutor.h"
#include "TAV/engine/EventThreadOwner.h"
#include "TAV/engine/GlobalShortcutEngineInterface.h"
#include "TAV/engine/HorizontalScrollExecutor.h"
#include "TAV/engine/ShortcutCandidateIndex.h"
#include "TAV/engine/ShortcutMatchingCore.h"
#include "TAV/engine/SyntheticKeyboardEvents.h"
#include "TAV/engine/SystemVolumeController.h"
#include "TAV/model/ShortcutBinding.h"

#include "platform/Platform.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tav {

/// Per-shortcut throttle of failure reports: after a report, further failures of that shortcut within
/// the window are dropped. A time earlier than the last report (a clock or time stamp that went back)
/// reports again.
class FailureReportThrottle {
public:
    explicit FailureReportThrottle(double window)
        : m_window(window)
    {
    }

    /// Whether a failure of `bindingID` at `time` (seconds) is reported; a reported one opens a new
    /// window.
    bool admit(const QUuid& bindingID, double time);
    /// Forgets the shortcuts that are not in `bindings`.
    void retain(const QList<ShortcutBinding>& bindings);
    void clear() { m_lastReportTimes.clear(); }
    const QHash<QUuid, double>& lastReportTimes() const { return m_lastReportTimes; }

private:
    double m_window;
    QHash<QUuid, double> m_lastReportTimes;
};

class GlobalShortcutEngine final : public GlobalShortcutEngineInterface,
                                   public std::enable_shared_from_this<GlobalShortcutEngine> {
public:
    /// Seconds a public operation waits for the event thread before it gives up.
    static constexpr double eventThreadAnswerLimit = 2.0;
    /// Per-shortcut windows of the throttled failure reports.
    static constexpr double volumeFailureReportWindow = 2.5;
    static constexpr double horizontalScrollFailureReportWindow = 2.0;

    /// The user info of one installed tap. Removing the tap clears `engine`, so a callback still in
    /// flight passes its event.
    struct EventTapCallbackContext {
        std::weak_ptr<GlobalShortcutEngine> engine;
    };
    struct EventTapRecoveryRuntime {
        /// The one automatic re-enable of this installation was used.
        bool attemptedReenable = false;
    };

    /// The outputs the controller makes. The built-in actions (keyboard output through the emitter,
    /// the next input language, Finder, the pointer click) the engine makes itself over the platform.
    struct Outputs {
        std::shared_ptr<SystemVolumeController> systemVolumeController;
        std::shared_ptr<HorizontalScrollExecutor> horizontalScrollExecutor;
        std::shared_ptr<SyntheticKeyboardEmitting> syntheticKeyboardEmitter;
    };

    /// Starts the event thread and waits until it runs, wires the volume callbacks and observes
    /// application activations. The tap is installed by start().
    static std::shared_ptr<GlobalShortcutEngine> make(const platform::Platform& platform, Outputs outputs);
    /// Removes the activation observer, then shuts down.
    ~GlobalShortcutEngine() override;
    GlobalShortcutEngine(const GlobalShortcutEngine&) = delete;
    GlobalShortcutEngine& operator=(const GlobalShortcutEngine&) = delete;

    void updateBindings(const QList<ShortcutBinding>& bindings) override;
    void clearPendingHold() override;
    bool isEventTapEnabled() override;
    bool start() override;
    bool restart() override;
    void stop() override;
    void shutdown() override;

private:
    struct PrivateToken { };

public:
    GlobalShortcutEngine(PrivateToken, const platform::Platform& platform, Outputs outputs);

private:
    // Runs `body` on the event thread: inline when already there, else handed over and waited for at
    // most eventThreadAnswerLimit. Absent when the thread refused, did not answer in time, or the
    // engine was gone when the body's turn came.
    template <typename Result>
    std::optional<Result> onEventThread(std::function<Result(GlobalShortcutEngine&)> body);
    // Hands `work` to the event thread without waiting (inline when already there).
    void toEventThread(std::function<void(GlobalShortcutEngine&)> work);
    // Runs `work` later on the event thread, never inline.
    void laterOnEventThread(std::function<void(GlobalShortcutEngine&)> work);

    // Bindings
    void applyBindings(ShortcutCandidateIndex index);
    // Does what the core asked, in order; `event` is the event being handled, when there is one.
    void carryOut(matching::Effects effects, platform::InputEvent* event = nullptr);

    // Reports, delivered on the main queue.
    void reportStatus(bool isActive, const std::optional<QString>& message);
    void reportBindingTriggered(const QUuid& bindingID);
    void reportBindingExecutionFailed(const QUuid& bindingID, const QString& message);
    template <typename Call> void onMainQueue(Call call);

    // The tap
    bool installEventTap();
    bool tapIsEnabled() const { return m_eventTap && m_eventTap->isEnabled(); }
    void resetInputStateAfterInstall();
    void removeEventTap(bool replayingBufferedEvents);
    static platform::TapDecision eventTapCallback(
        const std::shared_ptr<EventTapCallbackContext>& context, platform::InputEvent& event);
    platform::TapDecision handleEvent(platform::InputEvent& event);
    void handleEventTapDisabled();
    ApplicationIdentity frontmostApplicationIdentity() const;
    void updateActiveApplication(const ApplicationIdentity& identity);
    ShortcutModifiers combinedSessionModifiers() const;

    // Rewrites the event into horizontal scrolling; a failure leaves it unchanged, ends the
    // conversion and is reported (false).
    bool convertHorizontalScroll(platform::InputEvent& event,
        const HorizontalScrollConversionContext& context, const ScrollSample& sample, double timestamp);
    // Execution of matched shortcuts, queued by the core's answers to run after the tap callback.
    bool isStillInApplication(const ApplicationIdentity& snapshot);
    void executeMatchedBinding(const ApplicationIdentity& snapshot, const ShortcutTrigger& trigger,
        const std::optional<QUuid>& bindingID, const std::optional<QPointF>& pointerLocation);
    void executeResolvedBinding(
        const ApplicationIdentity& snapshot, const ShortcutBinding& binding, const ShortcutTrigger& trigger);
    void execute(const ShortcutBinding& binding, const std::optional<QPointF>& pointerLocation,
        const std::optional<QString>& frontmostBundleIdentifier);
    void completeExecution(const BuiltInActionExecutor::Result& result, const QUuid& bindingID);
    void reportVolumeFailure(SystemVolumeController::Failure failure, const QUuid& bindingID);
    void reportHorizontalScrollFailure(const QUuid& bindingID, double timestamp);

    // Services
    platform::Scheduler& m_scheduler;
    platform::EventTaps& m_eventTaps;
    platform::EventPosting& m_eventPosting;
    platform::InputAccess& m_inputAccess;
    const platform::DesktopVocabulary& m_vocabulary;
    platform::Workspace& m_workspace;
    std::shared_ptr<platform::Queue> m_mainQueue;

    // Outputs
    std::shared_ptr<SystemVolumeController> m_systemVolumeController;
    std::shared_ptr<HorizontalScrollExecutor> m_horizontalScrollExecutor;
    std::shared_ptr<SyntheticKeyboardEmitting> m_syntheticKeyboardEmitter;
    std::shared_ptr<BuiltInActionExecutor> m_builtInActionExecutor;

    // Declared before the tap, so the tap goes first when the engine is destroyed.
    std::unique_ptr<EventThreadOwner> m_eventThread;
    std::mutex m_shutdownLock;
    bool m_didShutdown = false; // guarded by m_shutdownLock
    // The index updateBindings made last, which the next list is indexed against.
    std::mutex m_indexLock;
    ShortcutCandidateIndex m_lastIndex; // guarded by m_indexLock

    // Everything from here on is event-thread state, except the activation observer.
    std::unique_ptr<platform::EventTap> m_eventTap;
    std::shared_ptr<EventTapCallbackContext> m_callbackContext;
    EventTapRecoveryRuntime m_eventTapRecovery;
    ShortcutMatchingCore m_core;
    FailureReportThrottle m_horizontalFailureReportTimes{horizontalScrollFailureReportWindow};
    FailureReportThrottle m_volumeFailureReportTimes{volumeFailureReportWindow};
    std::optional<platform::ObserverId> m_workspaceActivationObserver; // main thread
};

} // namespace tav
