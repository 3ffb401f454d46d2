/*
 * Turns raw input from an event tap into one recorded trigger or action. beginRecording starts the
 * tap and takes in the modifiers already held; handleTapEvent then passes or swallows each event
 * and feeds the key, mouse, modifier and scroll handlers. A capture is reported at once, while
 * m_pendingRelease remembers which input must still come up. When that input and the modifiers are
 * released, finishRecording gives up first responder on a later main-queue turn. Timers carry
 * tokens, so a step whose token was replaced or cleared does nothing.
 */
#include "TAV/windows/recorder/ShortcutRecorder.h"

#include "TAV/controller/NotificationCenter.h"
#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/model/ShortcutDisplayText.h"
#include "platform/InputEvent.h"

namespace tav {

using platform::InputEvent;
using platform::InputEventType;
using platform::TapDecision;

namespace {

ShortcutModifiers modifiersOf(quint64 flags)
{
    return ShortcutModifiers{platform::modifierBitsFromFlags(flags)};
}

// Asks whether each key of the combination has come up at some point, not whether all came up
// together. An empty list counts as released.
bool allReleased(const QList<qint64>& codes, const QSet<qint64>& released)
{
    for (qint64 code : codes) {
        if (!released.contains(code))
            return false;
    }
    return true;
}

} // namespace

QString ShortcutRecorder::inputMonitoringMissingText(const platform::DesktopVocabulary& words)
{
    return QStringLiteral("Allow TAV in ") + words.inputMonitoring
        + QStringLiteral(" so it can record the trigger you press.");
}

QString ShortcutRecorder::tapRefusedDespiteAccessText(const platform::DesktopVocabulary& words)
{
    return words.system + QStringLiteral(" reports ") + words.inputMonitoring
        + QStringLiteral(" is enabled, but the protected recorder could not start.");
}

QString ShortcutRecorder::tapNotEnabledText(const platform::DesktopVocabulary& words)
{
    return words.system
        + QStringLiteral(" stopped protected recording. Click here to retry; review Access only if it continues.");
}

// m_self is the sign of life for delayed steps: later() keeps only a weak reference to it, which
// expires with the recorder.
ShortcutRecorder::ShortcutRecorder(
    Mode mode, platform::RecorderPlatform& platform, ShortcutRecorderHost& host)
    : m_platform(platform)
    , m_host(host)
    , m_mode(mode)
    , m_self(std::make_shared<ShortcutRecorder*>(this))
{
}

ShortcutRecorder::~ShortcutRecorder()
{
    // The tap's callback reaches this recorder through a plain pointer in the context, so that
    // pointer has to be cleared before the recorder is gone.
    stopEventTap();
}

void ShortcutRecorder::setOnTriggerChange(std::function<void(const std::optional<ShortcutTrigger>&)> callback)
{
    m_onTriggerChange = std::move(callback);
}

void ShortcutRecorder::setOnActionChange(std::function<void(const ShortcutAction&)> callback)
{
    m_onActionChange = std::move(callback);
}

void ShortcutRecorder::setTriggerInterpretation(const ShortcutTriggerInterpretation& interpretation)
{
    // Setting the same interpretation again must not wipe a capture in progress.
    if (interpretation == m_triggerInterpretation)
        return;
    m_triggerInterpretation = interpretation;
    resetCaptureState();
    // The reset also forgot the modifiers that are down right now, so they are read again while
    // recording.
    if (m_host.isFirstResponder())
        seedModifierCaptureState();
    m_host.redraw();
}

// Action mode ignores the interpretation; only a trigger can be recorded under Hyper.
bool ShortcutRecorder::isUnderHyper() const
{
    return m_mode == Mode::trigger
        && m_triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper;
}

// MARK: Lifecycle

void ShortcutRecorder::focusRecorder()
{
    if (!m_host.isFirstResponder())
        m_host.makeFirstResponder();
    else if (!isTapRunning())
        beginRecording(); // stopped while recording: start again in place
}

void ShortcutRecorder::resignFirstResponder()
{
    stopEventTap();
    resetCaptureState();
    m_host.redraw();
}

void ShortcutRecorder::didLeaveWindow()
{
    stopEventTap();
    resetCaptureState();
}

bool ShortcutRecorder::beginRecording()
{
    resetCaptureState();
    // Cleared before the start, because startEventTap leaves a new message here when it fails.
    m_captureFailureMessage.reset();
    const bool started = startEventTap();
    if (started)
        seedModifierCaptureState();
    m_host.redraw();
    return started;
}

// Modifiers pressed before the tap existed sent it no event, so they are asked from the platform.
// Without this, a Shift held from before and then released would look like a release of nothing,
// and could not be recorded by itself.
void ShortcutRecorder::seedModifierCaptureState()
{
    const ShortcutModifiers held = modifiersOf(m_platform.heldModifierFlags());
    m_modifierCaptureState.liveModifiers = held;
    m_modifierCaptureState.accumulatedModifiers |= held;
}

platform::EventTypeMask ShortcutRecorder::eventMask(Mode mode)
{
    using platform::eventTypeBit;
    platform::EventTypeMask mask = eventTypeBit(InputEventType::keyDown) | eventTypeBit(InputEventType::keyUp)
        | eventTypeBit(InputEventType::flagsChanged) | eventTypeBit(InputEventType::leftMouseDown)
        | eventTypeBit(InputEventType::leftMouseUp) | eventTypeBit(InputEventType::rightMouseDown)
        | eventTypeBit(InputEventType::rightMouseUp) | eventTypeBit(InputEventType::otherMouseDown)
        | eventTypeBit(InputEventType::otherMouseUp);
    // Scrolling is part of a trigger only, so in action mode the tap does not ask for it.
    if (mode == Mode::trigger)
        mask |= eventTypeBit(InputEventType::scrollWheel);
    return mask;
}

bool ShortcutRecorder::startEventTap()
{
    stopEventTap();
    auto context = std::make_shared<CallbackContext>(CallbackContext{this});
    // The tap holds the context; the context only names the recorder, and stopEventTap clears it.
    platform::EventTapCallback callback = [context](InputEvent& event) {
        ShortcutRecorder* recorder = context->recorder;
        return recorder ? recorder->handleTapEvent(event) : TapDecision::pass;
    };
    const platform::EventTypeMask mask = eventMask(m_mode);
    // The head of the event stream is tried first and the tail second; only when both are refused
    // does the start fail.
    std::unique_ptr<platform::EventTap> tap
        = m_platform.eventTaps.createSessionTap(platform::TapPlacement::head, mask, callback);
    if (!tap)
        tap = m_platform.eventTaps.createSessionTap(platform::TapPlacement::tail, mask, callback);
    if (!tap) {
        // Tells two failures apart for the user: access is granted but the tap was refused, or
        // access is still missing. Both access requests follow in either case.
        const bool granted = m_platform.inputAccess.preflightListenAccess();
        m_captureFailureMessage
            = granted ? tapRefusedDespiteAccessText(displayVocabulary()) : inputMonitoringMissingText(displayVocabulary());
        m_platform.inputAccess.requestListenAccess();
        m_platform.inputAccess.requestPostAccess();
        NotificationCenter::defaultCenter().postRecorderCaptureDidFail(*m_captureFailureMessage);
        return false;
    }
    if (!tap->attach(m_platform.scheduler.mainQueue())) {
        // The tap and context are still local here, out of stopEventTap's reach, so this path cuts
        // the callback off and invalidates the tap itself.
        context->recorder = nullptr;
        tap->invalidate();
        m_captureFailureMessage = QString::fromUtf8(noRunLoopSourceText);
        return false;
    }
    m_callbackContext = std::move(context);
    m_eventTap = std::move(tap);
    m_eventTap->setEnabled(true);
    // A tap that stays disabled would deliver nothing while the recorder seemed to be recording,
    // so its state is read back after enabling.
    if (!m_eventTap->isEnabled()) {
        stopEventTap();
        m_captureFailureMessage = tapNotEnabledText(displayVocabulary());
        NotificationCenter::defaultCenter().postRecorderCaptureDidFail(*m_captureFailureMessage);
        return false;
    }
    // Each newly started tap gets one automatic re-enable in handleTapDisabled.
    m_attemptedTapReenable = false;
    return true;
}

// Can be called with no tap running, as the start, the loss of focus, leaving the window and the
// destructor all do. Clearing the context turns any callback still held elsewhere into a plain
// pass.
void ShortcutRecorder::stopEventTap()
{
    if (m_eventTap) {
        m_eventTap->setEnabled(false);
        m_eventTap->invalidate();
        m_eventTap.reset();
    }
    if (m_callbackContext) {
        m_callbackContext->recorder = nullptr;
        m_callbackContext.reset();
    }
    // A new tap sees a new stream: presses it never saw pass by the window rule.
    m_swallowedMouseButtons.clear();
    m_passedMouseButtons.clear();
}

// Forgets the capture in progress but keeps the recorded trigger or action, the failure message
// and the tap. Clearing the three tokens is what cancels the timers: they still fire, but find no
// matching token.
void ShortcutRecorder::resetCaptureState()
{
    m_scrollCompletionToken.reset();
    m_incompleteScrollResetToken.reset();
    m_keyboardCompletionToken.reset();
    m_modifierCaptureState = {};
    m_pendingRelease.reset();
    m_primaryInputReleased = false;
    m_didUseNonModifierInput = false;
    m_completionScheduled = false;
    m_scrollGestureInactive = false;
    m_releasedKeyCodes.clear();
    m_scrollAccumulator = {};
}

// MARK: The tap

bool ShortcutRecorder::isInsideWindow(
    QPointF point, const std::optional<QRectF>& window, const QList<QRectF>& popups)
{
    // Half-open: the far edges belong to the next rectangle over.
    const auto inside = [&](const QRectF& r) {
        // With edges at 0 and 100, a point at 0 is inside and a point at 100 is not.
        return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top()
            && point.y() < r.bottom();
    };
    if (window && inside(*window))
        return true;
    for (const QRectF& popup : popups) {
        if (inside(popup))
            return true;
    }
    return false;
}

bool ShortcutRecorder::pointerIsInsideWindow() const
{
    return isInsideWindow(m_platform.pointerLocation(), m_host.windowFrame(), m_host.openPopupFrames());
}

TapDecision ShortcutRecorder::handleTapEvent(InputEvent& event)
{
    // Without a window or focus nothing may be recorded, so input goes on to its normal receiver.
    if (!m_host.hasWindow() || !m_host.isFirstResponder())
        return TapDecision::pass;
    // Events bearing the synthetic marker are dropped before any handler sees them, so they cannot
    // become part of a capture.
    if (event.userData == syntheticEventMarker)
        return TapDecision::swallow;

    const ShortcutModifiers modifiers = modifiersOf(event.flags);
    switch (event.type) {
    case InputEventType::leftMouseDown:
    case InputEventType::rightMouseDown:
    case InputEventType::otherMouseDown:
        // A plain left click in the window or one of its popups must still work the controls. With
        // a modifier, with another button or outside these frames, the press belongs to the
        // recording.
        if (modifiers.isEmpty() && event.type == InputEventType::leftMouseDown && pointerIsInsideWindow()) {
            m_passedMouseButtons.insert(event.mouseButton);
            return TapDecision::pass;
        }
        // Remembered in action mode too, where the press records nothing, so that its release is
        // swallowed with it.
        m_swallowedMouseButtons.insert(event.mouseButton);
        if (m_mode == Mode::trigger)
            handleMouseDown(event.mouseButton, modifiers);
        return TapDecision::swallow;
    case InputEventType::leftMouseUp:
    case InputEventType::rightMouseUp:
    case InputEventType::otherMouseUp:
        if (shouldPassThroughMouseUp(event, modifiers))
            return TapDecision::pass;
        if (m_mode == Mode::trigger)
            handleMouseUp(event.mouseButton, modifiers);
        return TapDecision::swallow;
    case InputEventType::keyDown:
        // Holding a key records it once.
        if (!event.isAutorepeat)
            handleKeyDown(event.keyCode, modifiers);
        return TapDecision::swallow;
    case InputEventType::keyUp:
        handleKeyUp(event.keyCode, modifiers);
        return TapDecision::swallow;
    case InputEventType::flagsChanged:
        handleFlagsChanged(modifiers);
        return TapDecision::swallow;
    case InputEventType::scrollWheel:
        if (m_mode == Mode::action)
            return TapDecision::pass;
        handleScrollWheel(event);
        return TapDecision::swallow;
    case InputEventType::tapDisabledByTimeout:
    case InputEventType::tapDisabledByUserInput:
        handleTapDisabled();
        return TapDecision::pass;
    default:
        return TapDecision::pass;
    }
}

// A release shares the fate of its press, even if the pointer or the modifiers changed in between:
// a plain click begun in the window and dragged out still passes its release. Removing the button
// from its set uses the record up, so the next press decides afresh.
bool ShortcutRecorder::shouldPassThroughMouseUp(const InputEvent& event, ShortcutModifiers modifiers)
{
    if (m_swallowedMouseButtons.remove(event.mouseButton))
        return false;
    if (m_passedMouseButtons.remove(event.mouseButton))
        return true;
    // A press from before this tap (the click that started recording).
    return modifiers.isEmpty() && event.type == InputEventType::leftMouseUp && m_host.hasWindow()
        && pointerIsInsideWindow();
}

void ShortcutRecorder::handleTapDisabled()
{
    // Releases may have been missed while the tap was off, so the old capture state can no longer
    // be relied on.
    resetCaptureState();
    // The first stop is answered by enabling the same tap again. A second stop, or a missing tap,
    // ends recording with a message, which avoids an endless cycle of stopping and restarting.
    if (m_eventTap && !m_attemptedTapReenable) {
        m_attemptedTapReenable = true;
        m_eventTap->setEnabled(true);
        if (m_eventTap->isEnabled()) {
            seedModifierCaptureState();
        } else {
            m_captureFailureMessage = tapNotEnabledText(displayVocabulary());
            NotificationCenter::defaultCenter().postRecorderCaptureDidFail(*m_captureFailureMessage);
            stopEventTap();
        }
    } else {
        m_captureFailureMessage = QString::fromUtf8(tapStoppedText);
        stopEventTap();
    }
    m_host.redraw();
}

// MARK: Capture

bool ShortcutRecorder::isActionKeyWithoutModifiers(qint64 keyCode)
{
    // These keys make an action without modifiers; any other key except Escape is refused when
    // pressed alone. Code 114 lies between the two ranges and so needs a modifier.
    return keyCode == platform::KeyCodes::section || (keyCode >= 96 && keyCode <= 113)
        || (keyCode >= 115 && keyCode <= 126);
}

// The live set is what is down now, while the accumulated set only grows here. An empty set does
// not clear the accumulated one; that is left to handleFlagsChanged and resetCaptureState.
void ShortcutRecorder::noteModifiers(ShortcutModifiers modifiers)
{
    m_modifierCaptureState.liveModifiers = modifiers;
    if (!modifiers.isEmpty())
        m_modifierCaptureState.accumulatedModifiers |= modifiers;
}

// An absent trigger is reported as well: under Hyper it withdraws one that was already written.
void ShortcutRecorder::captureTrigger(std::optional<ShortcutTrigger> trigger)
{
    m_trigger = std::move(trigger);
    if (m_onTriggerChange)
        m_onTriggerChange(m_trigger);
}

void ShortcutRecorder::captureAction(const ShortcutAction& action)
{
    m_action = action;
    if (m_onActionChange)
        m_onActionChange(action);
}

// Rejects only the input at hand. What was captured before and what is awaited stay as they are.
void ShortcutRecorder::refuse()
{
    m_platform.beep();
    m_host.redraw();
}

void ShortcutRecorder::handleKeyDown(qint64 keyCode, ShortcutModifiers modifiers)
{
    noteModifiers(modifiers);
    if (isUnderHyper()) {
        handleHyperKeyDown(keyCode, modifiers);
        return;
    }
    using Kind = PendingRelease::Kind;
    if (m_mode == Mode::action) {
        // An action is one key with its modifiers, so once a key is captured or Escape is pressed,
        // later keys are ignored.
        if (m_pendingRelease)
            return;
        // Escape ends action recording without capturing, whatever modifiers are held, and waits
        // for its own release like any other key. In trigger mode it has no such role.
        if (keyCode == platform::KeyCodes::escape) {
            m_didUseNonModifierInput = true;
            m_pendingRelease = PendingRelease::cancel(keyCode);
            m_primaryInputReleased = false;
        } else if (modifiers.isEmpty() && !isActionKeyWithoutModifiers(keyCode)) {
            refuse();
            return;
        } else {
            m_didUseNonModifierInput = true;
            captureAction(ShortcutAction::keyboard(keyCode, modifiers));
            m_pendingRelease = PendingRelease::keys({keyCode});
            m_primaryInputReleased = false;
            m_releasedKeyCodes.clear();
        }
        m_host.redraw();
        return;
    }

    // A further key extends the combination, even after the earlier ones came up, as long as
    // recording has not ended. Press A, release A, press B: the completion timer is cancelled, the
    // trigger becomes A and B, and A still counts as released, so B's release completes the set.
    if (m_pendingRelease && m_pendingRelease->kind == Kind::keys) {
        m_keyboardCompletionToken.reset();
        QList<qint64> codes = m_pendingRelease->keyCodes;
        codes.append(keyCode);
        // The latest key's modifiers replace the earlier ones.
        const ShortcutTrigger candidate = ShortcutTrigger::keyboard(codes, modifiers);
        if (!candidate.isValid()) {
            refuse();
            return;
        }
        m_didUseNonModifierInput = true;
        captureTrigger(candidate);
        m_pendingRelease = PendingRelease::keys(codes);
        m_primaryInputReleased = false;
    } else if (m_pendingRelease) {
        // A mouse press or a scroll is already captured, and a later key does not change it.
        return;
    } else {
        // Codes up to 127 are taken; 128 and above are refused before anything is captured.
        if (keyCode > 127) {
            refuse();
            return;
        }
        m_keyboardCompletionToken.reset();
        m_didUseNonModifierInput = true;
        captureTrigger(ShortcutTrigger::keyboard({keyCode}, modifiers));
        m_pendingRelease = PendingRelease::keys({keyCode});
        m_primaryInputReleased = false;
        m_releasedKeyCodes.clear();
    }
    m_host.redraw();
}

void ShortcutRecorder::handleKeyUp(qint64 keyCode, ShortcutModifiers modifiers)
{
    noteModifiers(modifiers);
    if (isUnderHyper()) {
        handleHyperKeyUp(keyCode, modifiers);
        return;
    }
    using Kind = PendingRelease::Kind;
    if (m_pendingRelease) {
        switch (m_pendingRelease->kind) {
        case Kind::keys:
            if (!m_pendingRelease->keyCodes.contains(keyCode))
                break;
            m_releasedKeyCodes.insert(keyCode);
            // With modifiers still down, only the released flag is set, and handleFlagsChanged
            // ends the recording when they come up. In trigger mode the end goes through a short
            // delay, which leaves time for another key.
            if (allReleased(m_pendingRelease->keyCodes, m_releasedKeyCodes)) {
                m_primaryInputReleased = true;
                if (modifiers.isEmpty()) {
                    if (m_mode == Mode::action)
                        finishRecording();
                    else
                        scheduleKeyboardCompletion();
                }
            } else {
                m_primaryInputReleased = false;
            }
            break;
        case Kind::scroll:
            if (m_pendingRelease->heldKeyCode != keyCode)
                break;
            m_primaryInputReleased = true;
            // A scroll with a held key ends when three things are true: the key is up, the
            // scrolling has paused and no modifier is down. Whichever comes last ends it, here or
            // in scrollCompletionFired or handleFlagsChanged.
            if (m_scrollGestureInactive && modifiers.isEmpty())
                finishRecording();
            break;
        case Kind::cancel:
            if (m_pendingRelease->code != keyCode)
                break;
            m_primaryInputReleased = true;
            if (modifiers.isEmpty())
                finishRecording();
            break;
        case Kind::mouse:
            break;
        }
    }
    m_host.redraw();
}

// Modifiers pressed on their own are recorded when the last one comes up, from all that were down
// since the accumulated set was last emptied. Press Shift, press Control, release Shift, release
// Control: the capture is Shift and Control, although only Control was down at the end.
void ShortcutRecorder::handleFlagsChanged(ShortcutModifiers modifiers)
{
    ModifierOnlyCaptureState& state = m_modifierCaptureState;
    state.liveModifiers = modifiers;
    ShortcutModifiers released;
    if (!modifiers.isEmpty()) {
        state.accumulatedModifiers |= modifiers;
    } else {
        released = state.accumulatedModifiers;
        state.accumulatedModifiers = {};
    }

    using Kind = PendingRelease::Kind;
    if (isUnderHyper()) {
        // Under Hyper, modifiers are no part of a trigger, so they are not collected; their
        // release can only end a capture that is already complete.
        state.accumulatedModifiers = {};
        if (m_pendingRelease && modifiers.isEmpty() && m_primaryInputReleased)
            finishRecording();
    } else if (m_pendingRelease) {
        if (m_pendingRelease->kind == Kind::scroll) {
            if (m_scrollGestureInactive && modifiers.isEmpty() && m_primaryInputReleased)
                finishRecording();
        } else if (modifiers.isEmpty() && m_primaryInputReleased) {
            // Key triggers take the delayed end here too, so a further key can still join after
            // the modifiers are up.
            if (m_mode == Mode::trigger && m_pendingRelease->kind == Kind::keys)
                scheduleKeyboardCompletion();
            else
                finishRecording();
        }
    } else if (modifiers.isEmpty()) {
        // One modifier is enough for a trigger, but an action needs two. Shift alone in action
        // mode is dropped and recording goes on.
        const int needed = m_mode == Mode::trigger ? 1 : 2;
        if (!m_didUseNonModifierInput && released.count() >= needed) {
            commitModifierOnlyCapture(released);
            finishRecording();
        } else {
            state.accumulatedModifiers = {};
            // An undecided scroll may have set this flag. Clearing it once the modifiers are up
            // lets the next modifier press be recorded by itself.
            m_didUseNonModifierInput = false;
        }
    }
    m_host.redraw();
}

void ShortcutRecorder::commitModifierOnlyCapture(ShortcutModifiers modifiers)
{
    if (m_mode == Mode::trigger)
        captureTrigger(ShortcutTrigger::modifiersOnly(modifiers));
    else
        captureAction(ShortcutAction::modifiersOnly(modifiers));
}

void ShortcutRecorder::handleMouseDown(qint64 button, ShortcutModifiers modifiers)
{
    // Once something is awaited, a further button is ignored without a beep.
    if (m_pendingRelease)
        return;
    if (isUnderHyper()) {
        refuse();
        return;
    }
    const ShortcutTrigger candidate = ShortcutTrigger::mouse(button, modifiers);
    if (!candidate.isValid()) {
        refuse();
        return;
    }
    m_didUseNonModifierInput = true;
    noteModifiers(modifiers);
    captureTrigger(candidate);
    m_pendingRelease = PendingRelease::mouse(button);
    m_primaryInputReleased = false;
    m_host.redraw();
}

void ShortcutRecorder::handleMouseUp(qint64 button, ShortcutModifiers modifiers)
{
    noteModifiers(modifiers);
    // Only the captured button's release counts; another button, or no pending press, does not
    // match. If modifiers are still down, handleFlagsChanged ends the recording later.
    if (m_pendingRelease == PendingRelease::mouse(button)) {
        m_primaryInputReleased = true;
        if (modifiers.isEmpty())
            finishRecording();
    }
    m_host.redraw();
}

ShortcutRecorder::ScrollDeltas ShortcutRecorder::scrollDeltas(const InputEvent& event)
{
    // Axis 2 is the horizontal movement and axis 1 the vertical one.
    return {event.scrollIsContinuous, event.scrollDeltaAxis2(), event.scrollDeltaAxis1()};
}

void ShortcutRecorder::handleScrollWheel(const InputEvent& event)
{
    using Kind = PendingRelease::Kind;
    if (isUnderHyper()) {
        refuse();
        return;
    }
    // The direction is fixed once captured. Further scroll events, momentum included, only put off
    // the end of the recording.
    if (m_pendingRelease && m_pendingRelease->kind == Kind::scroll) {
        scheduleScrollCompletion();
    } else if (!m_pendingRelease || m_pendingRelease->kind == Kind::keys) {
        // Momentum left over from an earlier gesture must not start a new capture.
        if (event.momentumPhase != platform::MomentumPhase::none)
            return;
        const ScrollDeltas deltas = scrollDeltas(event);
        if (deltas.horizontal == 0 && deltas.vertical == 0)
            return;
        m_didUseNonModifierInput = true;
        const auto direction
            = m_scrollAccumulator.accumulate(deltas.isContinuous, deltas.horizontal, deltas.vertical);
        if (!direction) {
            scheduleIncompleteScrollReset();
            return;
        }
        // A key counts as held only while it is down: a key released before the scroll is not part
        // of it, and the recording can end by the scroll's own rules.
        std::optional<qint64> heldKey;
        // Only a single key can be held for a scroll. With two keys in the combination, the scroll
        // is recorded without either.
        if (m_pendingRelease && m_pendingRelease->keyCodes.size() == 1
            && !m_releasedKeyCodes.contains(m_pendingRelease->keyCodes.first()))
            heldKey = m_pendingRelease->keyCodes.first();
        const ShortcutTrigger candidate
            = ShortcutTrigger::scroll(*direction, m_modifierCaptureState.liveModifiers, heldKey);
        if (!candidate.isValid()) {
            m_scrollAccumulator = {};
            refuse();
            return;
        }
        // Replaces a key trigger that was already reported: pressing A reports A, and scrolling up
        // while it is down then reports the scroll with A held.
        captureTrigger(candidate);
        m_incompleteScrollResetToken.reset();
        m_pendingRelease = PendingRelease::scroll(heldKey);
        // Without a held key there is nothing to wait for but the pause in scrolling and the
        // modifiers.
        m_primaryInputReleased = !heldKey;
        m_didUseNonModifierInput = true;
        m_scrollGestureInactive = false;
        scheduleScrollCompletion();
    }
    m_host.redraw();
}

// Accepts just one shape: § first, then one other key while § is still down. § alone is reported
// as a provisional trigger, which the second key replaces with the pair. A third key is refused,
// because the awaited keys are then no longer § alone.
void ShortcutRecorder::handleHyperKeyDown(qint64 keyCode, ShortcutModifiers modifiers)
{
    using Kind = PendingRelease::Kind;
    if (!modifiers.isEmpty()) {
        refuse();
        return;
    }
    const qint64 section = platform::KeyCodes::section;
    if (m_pendingRelease && m_pendingRelease->kind == Kind::keys) {
        const QList<qint64>& codes = m_pendingRelease->keyCodes;
        // A key that is already part of the combination is ignored without a beep.
        if (codes.contains(keyCode))
            return;
        const ShortcutTrigger candidate = ShortcutTrigger::keyboard({section, keyCode}, {});
        const bool accepted = codes == QList<qint64>{section} && !m_releasedKeyCodes.contains(section)
            && keyCode != section && keyCode < 128 && candidate.isValid()
            && candidate.sectionHyperCompatibility(m_triggerInterpretation)
                == ShortcutTrigger::SectionHyperCompatibility::compatible;
        if (!accepted) {
            refuse();
            return;
        }
        m_didUseNonModifierInput = true;
        captureTrigger(candidate);
        m_pendingRelease = PendingRelease::keys({section, keyCode});
        m_primaryInputReleased = false;
    } else if (m_pendingRelease || keyCode != section) {
        refuse();
        return;
    } else {
        m_didUseNonModifierInput = true;
        captureTrigger(ShortcutTrigger::keyboard({section}, {}));
        m_pendingRelease = PendingRelease::keys({section});
        m_primaryInputReleased = false;
        m_releasedKeyCodes.clear();
    }
    m_host.redraw();
}

void ShortcutRecorder::handleHyperKeyUp(qint64 keyCode, ShortcutModifiers modifiers)
{
    using Kind = PendingRelease::Kind;
    if (m_pendingRelease && m_pendingRelease->kind == Kind::keys
        && m_pendingRelease->keyCodes.contains(keyCode)) {
        m_releasedKeyCodes.insert(keyCode);
        if (m_pendingRelease->keyCodes == QList<qint64>{platform::KeyCodes::section}) {
            // § went up before a second key: nothing recorded, start over.
            captureTrigger(std::nullopt);
            resetCaptureState();
            m_platform.beep();
        } else if (allReleased(m_pendingRelease->keyCodes, m_releasedKeyCodes)) {
            m_primaryInputReleased = true;
            if (modifiers.isEmpty())
                finishRecording();
        } else {
            m_primaryInputReleased = false;
        }
    }
    m_host.redraw();
}

// MARK: Finishing and timers

void ShortcutRecorder::finishRecording()
{
    // Several releases can complete the same capture, but only the first schedules the end;
    // resetCaptureState opens the way again.
    if (m_completionScheduled)
        return;
    m_completionScheduled = true;
    m_keyboardCompletionToken.reset();
    // Waits for a later turn so that the event at hand is fully handled before the focus changes.
    later(0, [](ShortcutRecorder& recorder) { recorder.resignRecording(); });
}

void ShortcutRecorder::resignRecording()
{
    if (m_host.hasWindow())
        m_host.makeNoFirstResponder();
}

// Runs a step on the main queue if the recorder still exists by then. It gives back no handle to
// cancel with, so a step that may go stale has to carry a token and check it.
void ShortcutRecorder::later(double seconds, std::function<void(ShortcutRecorder&)> step)
{
    std::weak_ptr<ShortcutRecorder*> self = m_self;
    auto task = [self, step = std::move(step)] {
        if (const auto recorder = self.lock())
            step(**recorder);
    };
    if (seconds <= 0)
        m_platform.scheduler.mainQueue()->async(std::move(task));
    else
        m_platform.scheduler.mainQueue()->asyncAfter(seconds, std::move(task));
}

void ShortcutRecorder::scheduleKeyboardCompletion()
{
    if (m_mode == Mode::action) {
        finishRecording();
        return;
    }
    const QUuid token = QUuid::createUuid();
    // Replacing the token makes any earlier completion timer stale, so only the latest counts.
    m_keyboardCompletionToken = token;
    later(keyboardCompletionDelay, [token](ShortcutRecorder& r) { r.keyboardCompletionFired(token); });
}

void ShortcutRecorder::keyboardCompletionFired(const QUuid& token)
{
    if (m_keyboardCompletionToken != token)
        return;
    // The state may have moved on during the delay. If A came up and Shift went down since,
    // nothing ends here; Shift's release schedules a new completion. A scroll that took over from
    // the key is left to its own timer.
    if (m_host.isFirstResponder() && m_pendingRelease && m_pendingRelease->kind == PendingRelease::Kind::keys
        && m_primaryInputReleased && m_modifierCaptureState.liveModifiers.isEmpty()) {
        m_keyboardCompletionToken.reset();
        finishRecording();
    }
}

// Each scroll event starts the wait anew, so the gesture counts as over only after a full delay
// without one.
void ShortcutRecorder::scheduleScrollCompletion()
{
    m_scrollGestureInactive = false;
    const QUuid token = QUuid::createUuid();
    m_scrollCompletionToken = token;
    later(scrollCompletionDelay, [token](ShortcutRecorder& r) { r.scrollCompletionFired(token); });
}

void ShortcutRecorder::scrollCompletionFired(const QUuid& token)
{
    if (m_scrollCompletionToken != token)
        return;
    m_scrollCompletionToken.reset();
    m_scrollGestureInactive = true;
    // If a key or modifier is still down, only the pause is noted, and the handler of its release
    // ends the recording.
    if (m_pendingRelease && m_pendingRelease->kind == PendingRelease::Kind::scroll && m_primaryInputReleased
        && m_modifierCaptureState.liveModifiers.isEmpty())
        finishRecording();
    m_host.redraw();
}

// Small movements add up only while they follow closely; a pause of the full delay discards their
// sum.
void ShortcutRecorder::scheduleIncompleteScrollReset()
{
    const QUuid token = QUuid::createUuid();
    m_incompleteScrollResetToken = token;
    later(incompleteScrollResetDelay, [token](ShortcutRecorder& r) { r.incompleteScrollResetFired(token); });
}

void ShortcutRecorder::incompleteScrollResetFired(const QUuid& token)
{
    if (m_incompleteScrollResetToken != token)
        return;
    // A capture that now awaits something other than keys is not disturbed.
    if (m_pendingRelease && m_pendingRelease->kind != PendingRelease::Kind::keys)
        return;
    m_incompleteScrollResetToken.reset();
    m_scrollAccumulator = {};
    // With keys pending, the flag stays set, since a key really was used. Otherwise the abandoned
    // scroll should not stop modifiers from being recorded alone.
    if (!m_pendingRelease)
        m_didUseNonModifierInput = false;
    m_host.redraw();
}

} // namespace tav
