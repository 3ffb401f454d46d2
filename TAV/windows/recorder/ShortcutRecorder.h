#pragma once
// The recorder behind the trigger and action recorder controls: while its host
// has the keyboard focus it runs an event tap of its own, swallows the input
// it records, builds the trigger or action from it and hands every captured
// value to the host at once. No widgets: the host stands for the view.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/windows/recorder/ScrollRecordingAccumulator.h"
#include "TAV/windows/recorder/ShortcutRecorderHost.h"
#include "platform/DesktopVocabulary.h"
#include "platform/RecorderPlatform.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tav {

class ShortcutRecorder {
public:
    enum class Mode { trigger, action };

    /// The captured input whose release the recording waits for.
    struct PendingRelease {
        enum class Kind { keys, mouse, scroll, cancel };
        Kind kind = Kind::keys;
        /// keys: the captured key codes in press order.
        QList<qint64> keyCodes;
        /// mouse: the button; cancel: the key code (Escape).
        qint64 code = 0;
        /// scroll: the key held with it.
        std::optional<qint64> heldKeyCode;

        static PendingRelease keys(QList<qint64> codes) { return {Kind::keys, std::move(codes), 0, {}}; }
        static PendingRelease mouse(qint64 button) { return {Kind::mouse, {}, button, {}}; }
        static PendingRelease scroll(std::optional<qint64> key) { return {Kind::scroll, {}, 0, key}; }
        static PendingRelease cancel(qint64 keyCode) { return {Kind::cancel, {}, keyCode, {}}; }
        bool operator==(const PendingRelease&) const = default;
    };

    /// The one tap's view of the recorder: cleared when the tap stops or the recorder goes, so a
    /// late callback finds nobody and passes its event.
    struct CallbackContext {
        ShortcutRecorder* recorder = nullptr;
    };

    static constexpr double keyboardCompletionDelay = 1.0;
    static constexpr double scrollCompletionDelay = 0.22;
    static constexpr double incompleteScrollResetDelay = 0.22;

    static QString inputMonitoringMissingText(const platform::DesktopVocabulary& words);
    static QString tapRefusedDespiteAccessText(const platform::DesktopVocabulary& words);
    static constexpr const char* noRunLoopSourceText
        = "TAV could not start protected recording. Click here to retry.";
    static QString tapNotEnabledText(const platform::DesktopVocabulary& words);
    static constexpr const char* tapStoppedText = "Protected recording stopped. Click here to retry.";

    ShortcutRecorder(Mode mode, platform::RecorderPlatform& platform, ShortcutRecorderHost& host);
    ~ShortcutRecorder();
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    // What the host sets.
    void setTrigger(std::optional<ShortcutTrigger> trigger) { m_trigger = std::move(trigger); }
    void setAction(std::optional<ShortcutAction> action) { m_action = std::move(action); }
    void setOnTriggerChange(std::function<void(const std::optional<ShortcutTrigger>&)> callback);
    void setOnActionChange(std::function<void(const ShortcutAction&)> callback);
    /// An equal value changes and redraws nothing; another one restarts a recording in progress
    /// from nothing under the new rules.
    void setTriggerInterpretation(const ShortcutTriggerInterpretation& interpretation);

    // The host's lifecycle.
    /// A click on the control.
    void focusRecorder();
    /// The window asks: answers whether the tap started.
    bool becomeFirstResponder() { return beginRecording(); }
    void resignFirstResponder();
    /// The control left its window.
    void didLeaveWindow();

    bool beginRecording();
    bool startEventTap();
    void stopEventTap();
    void resetCaptureState();
    /// What the tap's callback does with one event.
    platform::TapDecision handleTapEvent(platform::InputEvent& event);

    // The state, for the display and for tests.
    Mode mode() const { return m_mode; }
    const std::optional<ShortcutTrigger>& trigger() const { return m_trigger; }
    const std::optional<ShortcutAction>& action() const { return m_action; }
    const ShortcutTriggerInterpretation& triggerInterpretation() const { return m_triggerInterpretation; }
    bool isUnderHyper() const;
    bool isTapRunning() const { return m_eventTap != nullptr; }
    const std::optional<QString>& captureFailureMessage() const { return m_captureFailureMessage; }
    const ModifierOnlyCaptureState& modifierCaptureState() const { return m_modifierCaptureState; }
    const std::optional<PendingRelease>& pendingRelease() const { return m_pendingRelease; }
    const QSet<qint64>& releasedKeyCodes() const { return m_releasedKeyCodes; }
    bool didUseNonModifierInput() const { return m_didUseNonModifierInput; }
    bool scrollGestureInactive() const { return m_scrollGestureInactive; }

    /// The event types the tap of a recorder in `mode` asks for.
    static platform::EventTypeMask eventMask(Mode mode);
    /// Keys an action may use without a modifier: §, the function keys, Home, End, Page Up and
    /// Down, Forward Delete and the arrows (not Help).
    static bool isActionKeyWithoutModifiers(qint64 keyCode);
    /// Whether `point` lies in the window or one of the open popups; each a half-open rectangle.
    static bool isInsideWindow(
        QPointF point, const std::optional<QRectF>& window, const QList<QRectF>& popups);

    struct ScrollDeltas {
        bool isContinuous = false;
        double horizontal = 0;
        double vertical = 0;
    };
    /// Points of a continuous device (the fixed-point deltas where points are 0), lines of a wheel.
    static ScrollDeltas scrollDeltas(const platform::InputEvent& event);

private:
    void seedModifierCaptureState();
    void failStart(const QString& message, bool notify);
    void handleTapDisabled();
    bool shouldPassThroughMouseUp(const platform::InputEvent& event, ShortcutModifiers modifiers);
    bool pointerIsInsideWindow() const;

    void handleKeyDown(qint64 keyCode, ShortcutModifiers modifiers);
    void handleKeyUp(qint64 keyCode, ShortcutModifiers modifiers);
    void handleFlagsChanged(ShortcutModifiers modifiers);
    void handleMouseDown(qint64 button, ShortcutModifiers modifiers);
    void handleMouseUp(qint64 button, ShortcutModifiers modifiers);
    void handleScrollWheel(const platform::InputEvent& event);
    void handleHyperKeyDown(qint64 keyCode, ShortcutModifiers modifiers);
    void handleHyperKeyUp(qint64 keyCode, ShortcutModifiers modifiers);
    void noteModifiers(ShortcutModifiers modifiers);
    void commitModifierOnlyCapture(ShortcutModifiers modifiers);
    void captureTrigger(std::optional<ShortcutTrigger> trigger);
    void captureAction(const ShortcutAction& action);
    void refuse();
    void finishRecording();
    void resignRecording();

    void scheduleKeyboardCompletion();
    void keyboardCompletionFired(const QUuid& token);
    void scheduleScrollCompletion();
    void scrollCompletionFired(const QUuid& token);
    void scheduleIncompleteScrollReset();
    void incompleteScrollResetFired(const QUuid& token);
    /// Runs `step` on the main queue after `seconds` unless the recorder is gone by then.
    void later(double seconds, std::function<void(ShortcutRecorder&)> step);

    platform::RecorderPlatform& m_platform;
    ShortcutRecorderHost& m_host;

    std::optional<ShortcutTrigger> m_trigger;
    std::optional<ShortcutAction> m_action;
    std::function<void(const std::optional<ShortcutTrigger>&)> m_onTriggerChange;
    std::function<void(const ShortcutAction&)> m_onActionChange;
    ShortcutTriggerInterpretation m_triggerInterpretation = ShortcutTriggerInterpretation::literal();
    const Mode m_mode;
    std::unique_ptr<platform::EventTap> m_eventTap;
    std::shared_ptr<CallbackContext> m_callbackContext;
    bool m_attemptedTapReenable = false;
    std::optional<QString> m_captureFailureMessage;
    ModifierOnlyCaptureState m_modifierCaptureState;
    std::optional<PendingRelease> m_pendingRelease;
    bool m_primaryInputReleased = false;
    QSet<qint64> m_releasedKeyCodes;
    bool m_didUseNonModifierInput = false;
    bool m_completionScheduled = false;
    ScrollRecordingAccumulator m_scrollAccumulator;
    bool m_scrollGestureInactive = false;
    std::optional<QUuid> m_scrollCompletionToken;
    std::optional<QUuid> m_incompleteScrollResetToken;
    std::optional<QUuid> m_keyboardCompletionToken;

    /// Buttons whose press this tap swallowed or passed: the release goes the same way, so a
    /// capture whose modifier went up first still ends and no window sees half a click.
    QSet<qint64> m_swallowedMouseButtons;
    QSet<qint64> m_passedMouseButtons;
    /// Held by the main-queue steps weakly, so a step after the recorder is gone does nothing.
    std::shared_ptr<ShortcutRecorder*> m_self;
};

} // namespace tav
