#pragma once
// The input engine: one event tap on its own event thread, the matching state
// the input handlers keep, and the action outputs. The controller calls it
// from the main thread; every report comes back on the main queue.

#include "TAV/engine/BuiltInActionExecutor.h"
#include "TAV/engine/EventThreadOwner.h"
#include "TAV/engine/GlobalShortcutEngineInterface.h"
#include "TAV/engine/HoldTriggerRuntime.h"
#include "TAV/engine/HorizontalScrollExecutor.h"
#include "TAV/engine/KeyboardSequenceRuntime.h"
#include "TAV/engine/ModifierOnlyTriggerRuntime.h"
#include "TAV/engine/ScrollTriggerRuntime.h"
#include "TAV/engine/ShortcutCandidateIndex.h"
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

/// The application input is matched for. A bundle identifier is trimmed; without one the process
/// identifier is absent too.
struct ApplicationIdentity {
    std::optional<QString> bundleIdentifier;
    std::optional<qint32> processIdentifier;

    /// Trimmed bundle identifier and process identifier; both absent for no application, a terminated
    /// one, or one without a bundle identifier.
    static ApplicationIdentity of(const std::optional<platform::RunningApplication>& application);

    bool operator==(const ApplicationIdentity&) const = default;
};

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

/// Inputs whose press was consumed, so that their repeats and their release are consumed too.
struct InputSuppressionState {
    QSet<qint64> keyCodes;
    QSet<qint64> mouseButtons;

    bool operator==(const InputSuppressionState&) const = default;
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
    using BufferedKeyboardEvent = tav::BufferedKeyboardEvent;
    using PendingHoldState = tav::PendingHoldState;
    /// Seconds after its first key at which an unfinished key sequence ends.
    static constexpr double keyboardSequenceTimeout = 1.0;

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
    void cancelKeyboardSequence(bool replayingBufferedEvents);
    void resetKeyboardSequenceState();
    void replayBufferedKeyboardEvents(qsizetype from, const KeyboardSequenceRuntimeContext& context);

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
    bool noteEventTargetProcess(const platform::InputEvent& event);
    platform::TapDecision handleEventWhileApplicationIdentityPending(const platform::InputEvent& event);
    // Clears what the handlers know of keys, buttons and gestures in progress.
    void clearInputState(bool replayingBufferedEvents);
    ApplicationIdentity frontmostApplicationIdentity() const;
    void updateActiveApplication(const ApplicationIdentity& identity);
    ShortcutModifiers combinedSessionModifiers() const;

    // Input handlers: each passes the event (possibly rewritten in place) or swallows it.
    platform::TapDecision handleKeyDown(platform::InputEvent& event);
    platform::TapDecision handleKeyUp(platform::InputEvent& event);
    platform::TapDecision handleFlagsChanged(platform::InputEvent& event);
    // The modifier-only tracking of a flags change; handleFlagsChanged may still let it pass.
    platform::TapDecision trackModifierPress(platform::InputEvent& event);
    platform::TapDecision handleMouseDown(platform::InputEvent& event);
    platform::TapDecision handleMouseUp(platform::InputEvent& event);
    platform::TapDecision handleMouseDragged(platform::InputEvent& event);
    platform::TapDecision handleScrollWheel(platform::InputEvent& event);
    // A momentum event while a horizontal-scroll conversion is active.
    platform::TapDecision continueHorizontalScrollGesture(platform::InputEvent& event,
        const ScrollSample& sample, const ShortcutModifiers& modifiers, double timestamp);
    // The held key when exactly one is held.
    std::optional<qint64> singleHeldKeyCode() const;
    // Rewrites the event into horizontal scrolling; a failure leaves it unchanged, ends the
    // conversion and is reported (false).
    bool convertHorizontalScroll(platform::InputEvent& event,
        const HorizontalScrollConversionContext& context, const ScrollSample& sample, double timestamp);
    // Modifier-only presses: m_modifierOnlyState decides, these carry out its answers.
    platform::TapDecision finishModifierPress(ShortcutModifiers previous);
    // Looks up the shortcuts of `modifiers` alone for the press and plans the hold they ask for.
    void offerModifierOnlyCandidate(ShortcutModifiers modifiers);
    // Applies what a key or button press does to the modifier-only press, when it does anything (the
    // common case, nothing, costs no call); a decision ends the handler.
    std::optional<platform::TapDecision> applyModifierOnlyInputPress(
        ModifierOnlyTriggerRuntimeState::InputPressEffect effect, bool isSuppressed);
    void interruptModifierOnlyPress();
    // The pending hold is one of a modifier-only trigger.
    bool hasModifierOnlyHold() const;
    void clearModifierOnlyHold();
    // Key sequences
    KeyboardSequenceMatch matchKeyboardChord(ShortcutModifiers modifiers) const;
    platform::TapDecision extendKeyboardSequence(
        const platform::InputEvent& event, const KeyboardSequenceMatch& match);
    platform::TapDecision resolveKeyboardSequenceMismatch(const platform::InputEvent& event, qint64 keyCode);
    void resolveKeyboardSequenceOnInterruption();
    bool sequenceResolutionMayAwait() const;
    void applyKeyboardSequenceResolution(
        const KeyboardSequenceResolution& resolution, bool replayingBufferedEvents);
    void bufferKeyboardEvent(const platform::InputEvent& event, qsizetype sequenceElementIndex);
    void recordKeyboardSequenceElement(const platform::InputEvent& event);
    void scheduleKeyboardSequenceTimeout();
    void handleKeyboardSequenceTimeout(const QUuid& token);
    // Holds
    void storePendingHold(const HoldActivationPlan& plan);
    /// Applies what a key or button press does to the pending hold; a decision ends the handler.
    std::optional<platform::TapDecision> applyPendingHoldPress(
        PendingHoldState::KeyDownEffect effect, QSet<qint64>& suppressed, qint64 code);
    void markPendingHoldReleased();
    void resolvePendingHoldIfReleased();
    void resetScrollTriggerState() { m_scrollRuntimeState = {}; }

    // Execution of matched shortcuts, queued by the handlers to run after the tap callback.
    void queueMatchedExecution(const ApplicationIdentity& frontmost, const ShortcutTrigger& trigger,
        const QUuid& bindingID, const std::optional<QPointF>& pointerLocation = std::nullopt);
    void queueResolvedExecution(
        const ApplicationIdentity& frontmost, const ShortcutBinding& binding, const ShortcutTrigger& trigger);
    bool isStillInApplication(const ApplicationIdentity& snapshot);
    // The first normal-press shortcut among the runtime candidates; hold shortcuts are left out.
    std::optional<ShortcutBinding> firstNormalPressCandidate(
        const ShortcutTrigger& trigger, const std::optional<QString>& frontmostBundleIdentifier) const;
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

    // Everything from here on is event-thread state, except the activation observer.
    std::unique_ptr<platform::EventTap> m_eventTap;
    std::shared_ptr<EventTapCallbackContext> m_callbackContext;
    EventTapRecoveryRuntime m_eventTapRecovery;
    ApplicationIdentity m_activeApplicationContext;
    bool m_applicationIdentityPending = false;
    ShortcutCandidateIndex m_bindings;
    bool m_hasScrollBindings = false;
    InputSuppressionState m_inputSuppressionState;
    HeldKeyCodes m_heldKeyCodes;
    QSet<qint64> m_heldMouseButtons;
    KeyboardChordProgress m_keyboardChordProgress;
    KeyboardSequenceRuntimeState m_keyboardSequenceState;
    QList<BufferedKeyboardEvent> m_bufferedKeyboardEvents;
    QHash<qint64, qsizetype> m_sequenceElementIndexByHeldKeyCode;
    std::optional<QUuid> m_keyboardSequenceTimeoutToken;
    ScrollTriggerRuntimeState m_scrollRuntimeState;
    HorizontalScrollGestureState m_horizontalScrollGestureState;
    FailureReportThrottle m_horizontalFailureReportTimes{horizontalScrollFailureReportWindow};
    FailureReportThrottle m_volumeFailureReportTimes{volumeFailureReportWindow};
    std::optional<PendingHoldState> m_pendingHoldState;
    std::optional<platform::ObserverId> m_workspaceActivationObserver; // main thread
    ShortcutModifiers m_currentModifiers;
    ModifierOnlyTriggerRuntimeState m_modifierOnlyState;
    /// The modifier state TAV's own output last left in the session, until the user's releases
    /// reach the application: a release of one of these is never swallowed.
    ShortcutModifiers m_modifiersLeftDownByOutput;
};

} // namespace tav
