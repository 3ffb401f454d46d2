#pragma once
// The matching of input to shortcuts as a state machine without threads: it takes an event and the
// time and answers with the event's verdict and what the host has to do for it. Held keys and
// buttons, suppressed inputs, key sequences, holds, modifier-only presses and scroll gestures live
// here; the tap, the clock, timers, posting and the action outputs stay with the host.

#include "TAV/engine/HoldTriggerRuntime.h"
#include "TAV/engine/HorizontalScrollExecutor.h"
#include "TAV/engine/KeyboardSequenceRuntime.h"
#include "TAV/engine/ModifierOnlyTriggerRuntime.h"
#include "TAV/engine/ScrollTriggerRuntime.h"
#include "TAV/engine/ShortcutCandidateIndex.h"
#include "TAV/model/ShortcutBinding.h"

#include "platform/EventTap.h"
#include "platform/InputEvent.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>

#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace tav {

/// The application input is matched for. A bundle identifier is trimmed; without one the process
/// identifier is absent too.
struct ApplicationIdentity {
    std::optional<QString> bundleIdentifier;
    std::optional<qint32> processIdentifier;

    /// Trimmed bundle identifier and process identifier; both absent for no application, a terminated
    /// one, or one without a bundle identifier.
    static ApplicationIdentity of(const std::optional<platform::RunningApplication>& application);
    /// The bundle identifier as identifiers are compared.
    std::optional<QString> loweredBundleIdentifier() const;

    bool operator==(const ApplicationIdentity&) const = default;
};

/// Inputs whose press was consumed, so that their repeats and their release are consumed too.
struct InputSuppressionState {
    QSet<qint64> keyCodes;
    QSet<qint64> mouseButtons;

    bool operator==(const InputSuppressionState&) const = default;
};

// What the core asks of the host: one effect each, carried out in the order asked.
namespace matching {

/// Gives a withheld key back to the application it was typed into (already marked as TAV's own).
struct PostToProcess {
    qint32 processIdentifier = 0;
    platform::InputEvent event;
};
/// Runs the first normal-press shortcut of `trigger` after the tap callback, when it is still
/// `bindingID` and the application is still `frontmost`.
struct ExecuteMatched {
    ApplicationIdentity frontmost;
    ShortcutTrigger trigger;
    QUuid bindingID;
    std::optional<QPointF> pointerLocation;
};
/// Runs `binding`, chosen by a hold or a sequence, after the tap callback when it is still current.
struct ExecuteResolved {
    ApplicationIdentity frontmost;
    ShortcutBinding binding;
    ShortcutTrigger trigger;
};
/// Calls keyboardSequenceTimedOut(token) `delay` seconds from now; a later token makes it stale.
struct StartSequenceTimer {
    quint64 token = 0;
    double delay = 0;
};
/// Rewrites the event being handled into horizontal scrolling. A failure is handed back through
/// horizontalScrollConversionFailed(); a success of a new gesture reports `context`'s shortcut.
struct ConvertHorizontalScroll {
    HorizontalScrollConversionContext context;
    ScrollSample sample;
    double timestamp = 0;
    bool reportsTrigger = false;
};

using Effect = std::variant<PostToProcess, ExecuteMatched, ExecuteResolved, StartSequenceTimer,
    ConvertHorizontalScroll>;
/// The effects of one answer. They stay in the core, which reuses their room, until its next call
/// that answers with effects.
using Effects = std::span<const Effect>;

/// The verdict on one event and what it asks of the host.
struct Outcome {
    platform::TapDecision decision = platform::TapDecision::pass;
    Effects effects;
};

} // namespace matching

class ShortcutMatchingCore {
public:
    /// Seconds after its first key at which an unfinished key sequence ends.
    static constexpr double keyboardSequenceTimeout = 1.0;
    /// The copy of an event the core keeps to give back later; absent when it cannot be made (the
    /// event is then never replayed, its suppression still holds).
    using EventCopier = std::function<std::optional<platform::InputEvent>(const platform::InputEvent&)>;

    explicit ShortcutMatchingCore(EventCopier copyEvent);

    /// The verdict on a tap event (never a tap-disabled notice) seen at `now` (seconds of uptime).
    matching::Outcome handle(const platform::InputEvent& event, double now);

    /// Takes a new shortcut list (which must differ from the current one): ends what is in progress
    /// and gives back withheld keys.
    matching::Effects applyBindings(ShortcutCandidateIndex index);
    const ShortcutCandidateIndex& bindings() const { return m_bindings; }
    /// The first normal-press shortcut among the runtime candidates; hold shortcuts are left out.
    std::optional<ShortcutBinding> firstNormalPressCandidate(
        const ShortcutTrigger& trigger, const std::optional<QString>& frontmostBundleIdentifier) const;

    /// The application input goes to, set when the tap starts.
    void setActiveApplication(const ApplicationIdentity& identity);
    const ApplicationIdentity& activeApplication() const { return m_activeApplicationContext; }
    bool isApplicationIdentityPending() const { return m_applicationIdentityPending; }
    /// Another application became active; `sessionModifiers` (the session's modifiers now) is needed
    /// only while the identity is pending, since modifier changes went unseen meanwhile.
    void activeApplicationChanged(
        const ApplicationIdentity& identity, std::optional<ShortcutModifiers> sessionModifiers);

    /// A fresh tap starts from the session's modifiers with nothing in progress.
    matching::Effects resetAfterInstall(ShortcutModifiers sessionModifiers);
    /// Forgets keys, buttons and gestures in progress, giving withheld keys back when asked.
    matching::Effects clearInputState(bool replayingBufferedEvents);
    /// The tap is gone: as clearInputState, and no application identity is awaited any more.
    matching::Effects tapRemoved(bool replayingBufferedEvents);
    void clearPendingHold() { m_pendingHoldState.reset(); }
    matching::Effects keyboardSequenceTimedOut(quint64 token);
    /// The host could not rewrite a scroll event: the conversion ends.
    void horizontalScrollConversionFailed() { m_horizontalScrollGestureState = {}; }

private:
    void cancelKeyboardSequence(bool replayingBufferedEvents);
    void resetKeyboardSequenceState();
    void replayBufferedKeyboardEvents(qsizetype from, const KeyboardSequenceRuntimeContext& context);
    bool noteEventTargetProcess(const platform::InputEvent& event);
    platform::TapDecision handleEventWhileApplicationIdentityPending(const platform::InputEvent& event);

    // Input handlers: each passes the event or swallows it.
    platform::TapDecision handleEvent(const platform::InputEvent& event);
    platform::TapDecision handleKeyDown(const platform::InputEvent& event);
    platform::TapDecision handleKeyUp(const platform::InputEvent& event);
    platform::TapDecision handleFlagsChanged(const platform::InputEvent& event);
    // The modifier-only tracking of a flags change; handleFlagsChanged may still let it pass.
    platform::TapDecision trackModifierPress(const platform::InputEvent& event);
    platform::TapDecision handleMouseDown(const platform::InputEvent& event);
    platform::TapDecision handleMouseUp(const platform::InputEvent& event);
    platform::TapDecision handleMouseDragged(const platform::InputEvent& event);
    platform::TapDecision handleScrollWheel(const platform::InputEvent& event);
    // A momentum event while a horizontal-scroll conversion is active.
    platform::TapDecision continueHorizontalScrollGesture(
        const ScrollSample& sample, const ShortcutModifiers& modifiers, double timestamp);
    // The held key when exactly one is held.
    std::optional<qint64> singleHeldKeyCode() const;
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
    platform::TapDecision resolveKeyboardSequenceMismatch(const platform::InputEvent& event);
    void resolveKeyboardSequenceOnInterruption();
    bool sequenceResolutionMayAwait() const;
    void applyKeyboardSequenceResolution(
        const KeyboardSequenceResolution& resolution, bool replayingBufferedEvents);
    void bufferKeyboardEvent(const platform::InputEvent& event, qsizetype sequenceElementIndex);
    void recordKeyboardSequenceElement(const platform::InputEvent& event);
    void startKeyboardSequenceTimer();
    // Holds
    void storePendingHold(const HoldActivationPlan& plan);
    /// Applies what a key or button press does to the pending hold; a decision ends the handler.
    std::optional<platform::TapDecision> applyPendingHoldPress(
        PendingHoldState::KeyDownEffect effect, QSet<qint64>& suppressed, qint64 code);
    void markPendingHoldReleased();
    void resolvePendingHoldIfReleased();
    void resetScrollTriggerState() { m_scrollRuntimeState = {}; }

    EventCopier m_copyEvent;
    // The effects asked for by the call in progress (and the last answer), and its time.
    std::vector<matching::Effect> m_effects;
    double m_now = 0;
    quint64 m_lastSequenceTimerToken = 0;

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
    std::optional<quint64> m_keyboardSequenceTimerToken;
    ScrollTriggerRuntimeState m_scrollRuntimeState;
    HorizontalScrollGestureState m_horizontalScrollGestureState;
    std::optional<PendingHoldState> m_pendingHoldState;
    ShortcutModifiers m_currentModifiers;
    ModifierOnlyTriggerRuntimeState m_modifierOnlyState;
    /// The modifier state TAV's own output last left in the session, until the user's releases
    /// reach the application: a release of one of these is never swallowed.
    ShortcutModifiers m_modifiersLeftDownByOutput;
};

} // namespace tav
