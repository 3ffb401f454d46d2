/*
 * Turns a stream of input events into a pass or swallow decision for each one, plus a list of
 * effects (actions to run, keys to post back, timers to start, scrolls to convert) for the caller
 * to carry out. handle stores the time, clears the effects and dispatches by event type; the
 * handlers share the held inputs, the suppression sets, one pending hold, the modifier-only press,
 * the running key sequence and the scroll states. A matched press enters a suppression set so that
 * its release is swallowed too. An event aimed at another process puts matching on hold until
 * setActiveApplication or activeApplicationChanged supplies the identity.
 */
#include "TAV/engine/ShortcutMatchingCore.h"

#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/model/Identifiers.h"

#include <algorithm>
#include <limits>

namespace tav {

using platform::InputEvent;
using platform::InputEventType;
using platform::TapDecision;

// The result has both parts or neither: a missing or terminated application, or a blank bundle
// identifier, gives an empty identity even when the process identifier is known.
ApplicationIdentity ApplicationIdentity::of(const std::optional<platform::RunningApplication>& application)
{
    if (!application || application->isTerminated)
        return {};
    const QString bundleIdentifier = application->bundleIdentifier.trimmed();
    if (bundleIdentifier.isEmpty())
        return {};
    return {bundleIdentifier, application->processIdentifier};
}

std::optional<QString> ApplicationIdentity::loweredBundleIdentifier() const
{
    return bundleIdentifier ? std::optional<QString>(bundleIdentifierKey(*bundleIdentifier)) : std::nullopt;
}

namespace {

// Reads the event's own flags. m_currentModifiers is separate state that follows flagsChanged
// events and can differ from them, for instance after a process switch has emptied it.
ShortcutModifiers modifiersOf(const InputEvent& event)
{
    return {platform::modifierBitsFromFlags(event.flags)};
}

bool isMouseUp(InputEventType type)
{
    return type == InputEventType::leftMouseUp || type == InputEventType::rightMouseUp
        || type == InputEventType::otherMouseUp;
}

// Whether state kept for one application still belongs to the newly active one.
bool belongsTo(const std::optional<QString>& bundleIdentifier, const std::optional<qint32>& processIdentifier,
    const ApplicationIdentity& application)
{
    // Two missing bundle identifiers compare equal here, but a missing process identifier never
    // belongs. Stored state with no bundle identifier and process 500 fits an identity with the
    // same two values, while two empty identities do not fit each other.
    return bundleIdentifierKey(bundleIdentifier.value_or(QString()))
        == bundleIdentifierKey(application.bundleIdentifier.value_or(QString()))
        && processIdentifier && processIdentifier == application.processIdentifier;
}

} // namespace

ShortcutMatchingCore::ShortcutMatchingCore(EventCopier copyEvent)
    : m_copyEvent(std::move(copyEvent))
{
}

matching::Outcome ShortcutMatchingCore::handle(const InputEvent& event, double now)
{
    // Holds started or released during this event take their time from m_now, so it has to be set
    // before dispatch.
    m_now = now;
    m_effects.clear();
    const TapDecision decision = handleEvent(event);
    return {decision, m_effects};
}

// MARK: Bindings and the application

matching::Effects ShortcutMatchingCore::applyBindings(ShortcutCandidateIndex index)
{
    // The pending hold and the running sequence carry choices made from the old index, so both end
    // before it is replaced. The suppression sets stay, which keeps the releases of already
    // swallowed presses swallowed.
    m_effects.clear();
    m_pendingHoldState.reset();
    cancelKeyboardSequence(true);
    m_bindings = std::move(index);
    // Kept as a flag so that handleScrollWheel can leave early without a lookup.
    m_hasScrollBindings = m_bindings.hasScrollBindings();
    resetScrollTriggerState();
    m_horizontalScrollGestureState.interrupt();
    return m_effects;
}

void ShortcutMatchingCore::setActiveApplication(const ApplicationIdentity& identity)
{
    // Replaces the identity and nothing else. Holds, sequences and scroll state tied to the
    // previous application are not checked here, as activeApplicationChanged does.
    m_activeApplicationContext = identity;
    m_applicationIdentityPending = false;
}

matching::Effects ShortcutMatchingCore::resetAfterInstall(ShortcutModifiers sessionModifiers)
{
    m_effects.clear();
    m_pendingHoldState.reset();
    // Modifiers that are already down are taken from the caller, because this class otherwise
    // learns of them through flagsChanged events.
    m_currentModifiers = sessionModifiers;
    cancelKeyboardSequence(true);
    m_modifierOnlyState = {};
    return m_effects;
}

// Ends a sequence without running its action; applyKeyboardSequenceResolution is the path that can
// run one. Suppressed keys that are not replayed stay suppressed until they are released.
void ShortcutMatchingCore::cancelKeyboardSequence(bool replayingBufferedEvents)
{
    m_keyboardSequenceTimerToken.reset();
    // Without a sequence there is nothing to give back, but the chord typed so far is still
    // forgotten, so the next key starts a new one.
    if (!m_keyboardSequenceState.context) {
        m_bufferedKeyboardEvents.clear();
        m_sequenceElementIndexByHeldKeyCode.clear();
        m_keyboardChordProgress.keyCodes.clear();
        return;
    }
    if (replayingBufferedEvents) {
        const KeyboardSequenceRuntimeContext context = *m_keyboardSequenceState.context;
        // Elements below the fallback count belong to an exact match already reached and are not
        // given back. With a count of 1, element 0 stays withheld and elements from 1 on are
        // replayed; with no count the replay starts at 0.
        replayBufferedKeyboardEvents(context.exactFallbackElementCount.value_or(0), context);
    }
    resetKeyboardSequenceState();
}

// Drops the buffered events without replaying them, so a caller that wants them back must replay
// first. m_inputSuppressionState is left alone on purpose: withheld keys may still be down and
// their releases must be swallowed.
void ShortcutMatchingCore::resetKeyboardSequenceState()
{
    m_keyboardSequenceTimerToken.reset();
    m_bufferedKeyboardEvents.clear();
    m_sequenceElementIndexByHeldKeyCode.clear();
    m_keyboardSequenceState.context.reset();
    m_keyboardChordProgress.keyCodes.clear();
}

void ShortcutMatchingCore::replayBufferedKeyboardEvents(
    qsizetype from, const KeyboardSequenceRuntimeContext& context)
{
    // Withheld keys go back only to the application they were typed into.
    if (!context.originalProcessIdentifier
        || !context.matchesApplication(
            m_activeApplicationContext.bundleIdentifier, m_activeApplicationContext.processIdentifier))
        return;
    QSet<qint64> replayedKeyCodes;
    for (const BufferedKeyboardEvent& buffered : std::as_const(m_bufferedKeyboardEvents)) {
        // Presses, repeats and releases of one key share its element index, so they are kept back
        // or replayed together.
        if (buffered.sequenceElementIndex < from)
            continue;
        replayedKeyCodes.insert(buffered.event.keyCode);
        InputEvent event = buffered.event;
        // The marker makes handleEvent pass the replayed copy at once; without it the key would be
        // matched and withheld again.
        event.userData = syntheticEventMarker;
        m_effects.push_back(matching::PostToProcess{*context.originalProcessIdentifier, std::move(event)});
    }
    // The application has now received these presses, so the real release of a key that is still
    // down must reach it as well. Left in the set, the release would be swallowed and the key
    // would stay down for the application.
    for (const qint64 keyCode : std::as_const(replayedKeyCodes))
        m_inputSuppressionState.keyCodes.remove(keyCode);
}

TapDecision ShortcutMatchingCore::handleEvent(const InputEvent& event)
{
    // Marked events are output, not typing: they skip the held and suppressed bookkeeping. For
    // modifier changes the flags are remembered, because handleFlagsChanged must let the matching
    // releases through.
    if (event.userData == syntheticEventMarker) {
        if (event.type == InputEventType::flagsChanged)
            m_modifiersLeftDownByOutput = modifiersOf(event);
        return TapDecision::pass;
    }
    // noteEventTargetProcess stands first so that it also runs while the identity is pending; a
    // second switch before the first is settled is then noticed.
    if (noteEventTargetProcess(event) || m_applicationIdentityPending)
        return handleEventWhileApplicationIdentityPending(event);
    switch (event.type) {
    case InputEventType::leftMouseDown:
    case InputEventType::rightMouseDown:
    case InputEventType::otherMouseDown:
        return handleMouseDown(event);
    case InputEventType::leftMouseUp:
    case InputEventType::rightMouseUp:
    case InputEventType::otherMouseUp:
        return handleMouseUp(event);
    case InputEventType::leftMouseDragged:
    case InputEventType::rightMouseDragged:
    case InputEventType::otherMouseDragged:
        return handleMouseDragged(event);
    case InputEventType::keyDown:
        return handleKeyDown(event);
    case InputEventType::keyUp:
        return handleKeyUp(event);
    case InputEventType::flagsChanged:
        return handleFlagsChanged(event);
    case InputEventType::scrollWheel:
        return handleScrollWheel(event);
    default:
        return TapDecision::pass;
    }
}

matching::Effects ShortcutMatchingCore::clearInputState(bool replayingBufferedEvents)
{
    // Unlike a process switch, this also forgets held and suppressed inputs, so a release arriving
    // afterwards passes even if its press was swallowed. The sequence is cancelled first, while
    // its buffer can still be replayed.
    m_effects.clear();
    cancelKeyboardSequence(replayingBufferedEvents);
    m_inputSuppressionState = {};
    m_heldKeyCodes.clear();
    m_heldMouseButtons.clear();
    m_pendingHoldState.reset();
    resetScrollTriggerState();
    m_horizontalScrollGestureState = {};
    m_currentModifiers = {};
    m_modifierOnlyState = {};
    return m_effects;
}

matching::Effects ShortcutMatchingCore::tapRemoved(bool replayingBufferedEvents)
{
    matching::Effects effects = clearInputState(replayingBufferedEvents);
    // While this flag is set handleEvent does no matching, so it must not outlive the tap.
    m_applicationIdentityPending = false;
    return effects;
}

// Returns true just for the event that reveals a new target process. Zero or a negative identifier
// names no process and changes nothing.
bool ShortcutMatchingCore::noteEventTargetProcess(const InputEvent& event)
{
    if (event.targetProcessIdentifier <= 0)
        return false;
    // The event field is wider than the stored identifier. A value above 2147483647 is held at
    // that limit instead of wrapping round to an unrelated or negative number.
    const auto target
        = qint32(std::min<qint64>(event.targetProcessIdentifier, std::numeric_limits<qint32>::max()));
    if (m_activeApplicationContext.processIdentifier == target)
        return false;
    // The process is known from the event, the bundle identifier is not. Application-specific
    // bindings cannot be chosen until it arrives, hence the pending flag.
    m_activeApplicationContext = {std::nullopt, target};
    m_applicationIdentityPending = true;
    // No replay here: the active process is already the new one, and withheld keys were typed into
    // the old one.
    cancelKeyboardSequence(false);
    m_pendingHoldState.reset();
    resetScrollTriggerState();
    m_horizontalScrollGestureState.interrupt();
    m_currentModifiers = {};
    m_modifierOnlyState = {};
    // The suppression sets and the held inputs stay, so releases of swallowed presses stay swallowed.
    return true;
}

TapDecision ShortcutMatchingCore::handleEventWhileApplicationIdentityPending(const InputEvent& event)
{
    // While pending, releases are still tracked but presses are not. A key swallowed before the
    // switch has its release swallowed here; a key first pressed while pending is never recorded,
    // so both its press and its release pass.
    if (event.type == InputEventType::keyUp) {
        m_heldKeyCodes.remove(event.keyCode);
        return m_inputSuppressionState.keyCodes.remove(event.keyCode) ? TapDecision::swallow
                                                                      : TapDecision::pass;
    }
    if (isMouseUp(event.type)) {
        m_heldMouseButtons.remove(event.mouseButton);
        return m_inputSuppressionState.mouseButtons.remove(event.mouseButton) ? TapDecision::swallow
                                                                              : TapDecision::pass;
    }
    return TapDecision::pass;
}

void ShortcutMatchingCore::activeApplicationChanged(
    const ApplicationIdentity& identity, std::optional<ShortcutModifiers> sessionModifiers)
{
    // Read before the flag is cleared, since it decides at the end whether the session modifiers
    // are taken over.
    const bool wasPending = m_applicationIdentityPending;
    m_activeApplicationContext = identity;
    m_applicationIdentityPending = false;
    // Without a full identity, nothing in progress can be shown to belong to this application, so
    // it is all dropped, and withheld keys are not replayed.
    if (!identity.bundleIdentifier || !identity.processIdentifier) {
        cancelKeyboardSequence(false);
        m_pendingHoldState.reset();
        if (m_modifierOnlyState.candidate)
            interruptModifierOnlyPress();
        resetScrollTriggerState();
        m_horizontalScrollGestureState.interrupt();
        return;
    }
    resetScrollTriggerState();
    m_horizontalScrollGestureState.interrupt();
    // A notification that names the application the sequence started in leaves the sequence
    // running. The modifier-only press and the pending hold below follow the same rule.
    if (m_keyboardSequenceState.context
        && !m_keyboardSequenceState.context->matchesApplication(
            identity.bundleIdentifier, identity.processIdentifier))
        cancelKeyboardSequence(false);
    if (const auto& candidate = m_modifierOnlyState.candidate; candidate
        && !belongsTo(candidate->frontmostBundleIdentifier, candidate->frontmostProcessIdentifier, identity))
        interruptModifierOnlyPress();
    if (m_pendingHoldState
        && !belongsTo(m_pendingHoldState->frontmostBundleIdentifier,
            m_pendingHoldState->frontmostProcessIdentifier, identity))
        m_pendingHoldState.reset();
    // While the identity was pending, modifier changes went unseen.
    if (wasPending && sessionModifiers)
        m_currentModifiers = *sessionModifiers;
}

// MARK: Input handlers

TapDecision ShortcutMatchingCore::handleKeyDown(const InputEvent& event)
{
    // The checks run from the most to the least committed state: repeats of withheld keys, the
    // pending hold, the modifier-only press, then suppression. Each may settle the event, so a new
    // chord is matched just for a fresh press that nothing else claims.
    const qint64 keyCode = event.keyCode;
    const bool isRepeat = event.isAutorepeat;
    const bool wasHeld = m_heldKeyCodes.contains(keyCode);
    if (!wasHeld) {
        m_heldKeyCodes.insert(keyCode);
        // A key first seen through an autorepeat was pressed unnoticed. It counts as held, but it
        // does not join the chord, because no press of it was observed.
        if (!isRepeat)
            m_keyboardChordProgress.keyCodes.append(keyCode);
        resetScrollTriggerState();
        m_horizontalScrollGestureState.interrupt();
    }
    const bool isSuppressed = m_inputSuppressionState.keyCodes.contains(keyCode);
    // Repeats of a withheld key are stored under the element of its press, so a later replay
    // returns them together. They are swallowed even when no element is known for the key.
    if (isRepeat && m_keyboardSequenceState.context && isSuppressed) {
        const auto index = m_sequenceElementIndexByHeldKeyCode.constFind(keyCode);
        if (index != m_sequenceElementIndexByHeldKeyCode.constEnd())
            bufferKeyboardEvent(event, index.value());
        return TapDecision::swallow;
    }
    if (m_pendingHoldState) {
        if (const auto decision
            = applyPendingHoldPress(m_pendingHoldState->keyDown(keyCode, isRepeat, isSuppressed),
                m_inputSuppressionState.keyCodes, keyCode))
            return *decision;
    }
    if (const auto effect = m_modifierOnlyState.inputPressed(m_currentModifiers);
        effect != ModifierOnlyTriggerRuntimeState::InputPressEffect::none) {
        if (const auto decision = applyModifierOnlyInputPress(effect, isSuppressed))
            return *decision;
    }
    if (m_inputSuppressionState.keyCodes.contains(keyCode))
        return TapDecision::swallow;
    // Past this point the event is a first press. A key that is already down must not start its
    // action again.
    if (isRepeat || wasHeld)
        return TapDecision::pass;

    const ShortcutModifiers modifiers = modifiersOf(event);
    // One sequence keeps one set of modifiers. Different modifiers resolve the old sequence, which
    // also clears the chord, so the key just pressed is put back as the first key of a new one.
    if (m_keyboardSequenceState.context && m_keyboardSequenceState.context->trigger.modifiers != modifiers) {
        resolveKeyboardSequenceOnInterruption();
        m_keyboardChordProgress.keyCodes.assign(keyCode);
    }
    if (m_keyboardSequenceState.context
        && !m_keyboardSequenceState.context->matchesApplication(
            m_activeApplicationContext.bundleIdentifier, m_activeApplicationContext.processIdentifier)) {
        // The same restart applies after a change of application, but here the old sequence is
        // cancelled without running or replaying anything.
        cancelKeyboardSequence(false);
        m_keyboardChordProgress.keyCodes.assign(keyCode);
    }

    // The chord holds the keys in the order they were pressed. During a sequence, released keys
    // stay in it: pressing 4, letting it go and pressing 5 matches [4, 5]. With no sequence
    // running, handleKeyUp removes a released key.
    KeyboardSequenceMatch match = matchKeyboardChord(modifiers);
    match.exactCandidates = match.physicallyEligibleCandidates(m_heldKeyCodes, m_heldMouseButtons, modifiers);
    // A possible longer match takes precedence over an exact one. With bindings on [4] and on [4,
    // 5], pressing 4 does not act at once but is withheld while the sequence waits for 5 or its
    // timeout.
    if (match.hasLongerCandidate)
        return extendKeyboardSequence(event, match);
    if (!match.exactCandidates.isEmpty()) {
        // The earlier keys of the sequence were used up by this match, so their buffered copies
        // are dropped and not replayed. They remain suppressed until they are released.
        resetKeyboardSequenceState();
        if (match.hasHoldCandidates()) {
            const auto plan = HoldActivationPlan::make(
                match.exactCandidates, match.trigger, m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers);
            if (!plan)
                return TapDecision::pass;
            storePendingHold(*plan);
        } else {
            // The last field is the pointer location of the press, which only a mouse press
            // supplies.
            m_effects.push_back(matching::ExecuteMatched{m_activeApplicationContext, match.trigger,
                match.firstNormalPressCandidate()->id, std::nullopt});
        }
        // Covers the rest of this key press: its repeats and its release will be swallowed too.
        m_inputSuppressionState.keyCodes.insert(keyCode);
        return TapDecision::swallow;
    }
    if (m_keyboardSequenceState.context)
        return resolveKeyboardSequenceMismatch(event);
    // Nothing matches or continues this chord, so it is forgotten. If 4 passes here and 5 follows
    // while 4 is still held, the next chord is [5], not [4, 5].
    m_keyboardChordProgress.keyCodes.clear();
    return TapDecision::pass;
}

TapDecision ShortcutMatchingCore::handleKeyUp(const InputEvent& event)
{
    const qint64 keyCode = event.keyCode;
    // The release is buffered before its element index is removed. A replay has to deliver it,
    // because the real release is swallowed below and will not come again.
    if (m_keyboardSequenceState.context && m_inputSuppressionState.keyCodes.contains(keyCode)) {
        const auto index = m_sequenceElementIndexByHeldKeyCode.constFind(keyCode);
        if (index != m_sequenceElementIndexByHeldKeyCode.constEnd())
            bufferKeyboardEvent(event, index.value());
    }
    m_sequenceElementIndexByHeldKeyCode.remove(keyCode);
    // The hold's release time is marked first, then the key leaves the held set, then the hold is
    // resolved. The resolution requires both the mark and the required keys to be up.
    if (m_pendingHoldState && m_pendingHoldState->requirements.keyCodes.contains(keyCode))
        markPendingHoldReleased();
    if (m_heldKeyCodes.remove(keyCode)) {
        if (!m_keyboardSequenceState.context)
            m_keyboardChordProgress.keyCodes.remove(keyCode);
        resetScrollTriggerState();
        m_horizontalScrollGestureState.interrupt();
    }
    resolvePendingHoldIfReleased();
    // remove tells whether the press was swallowed and at the same time forgets it, so the next
    // press of this key is judged afresh.
    return m_inputSuppressionState.keyCodes.remove(keyCode) ? TapDecision::swallow : TapDecision::pass;
}

TapDecision ShortcutMatchingCore::handleFlagsChanged(const InputEvent& event)
{
    // Must be read before trackModifierPress, which overwrites m_currentModifiers.
    const ShortcutModifiers previous = m_currentModifiers;
    TapDecision decision = trackModifierPress(event);
    const ShortcutModifiers current = modifiersOf(event);
    // Swallowing the release of a modifier the output pressed (putting back one the user held while
    // its press was swallowed) would leave it down in the application for good. Presses stay
    // swallowed: their releases would be.
    const ShortcutModifiers released{previous.rawValue & ~current.rawValue};
    // Only modifiers that went up count. With previous bits 110 and current bits 010, 110 & ~010
    // gives 100, so the middle modifier, still down, does not force a pass.
    if (decision == TapDecision::swallow && !(released & m_modifiersLeftDownByOutput).isEmpty())
        decision = TapDecision::pass;
    // When the change passes, the application sees these flags, so modifiers that are up no longer
    // need remembering. After a swallowed change the record stays, since the application has not
    // seen it.
    if (decision == TapDecision::pass)
        m_modifiersLeftDownByOutput = m_modifiersLeftDownByOutput & current;
    return decision;
}

TapDecision ShortcutMatchingCore::trackModifierPress(const InputEvent& event)
{
    const ShortcutModifiers current = modifiersOf(event);
    const ShortcutModifiers previous = m_currentModifiers;
    // Stored before the steps below, because a hold planned from offerModifierOnlyCandidate is
    // checked against the new modifiers.
    m_currentModifiers = current;
    // The hold is updated before the sequence is resolved: sequenceResolutionMayAwait looks at
    // whether a hold is still pending.
    if (m_pendingHoldState) {
        switch (m_pendingHoldState->modifiersChanged(previous, current)) {
        case PendingHoldState::ModifierChangeEffect::keep:
            break;
        case PendingHoldState::ModifierChangeEffect::clear:
            m_pendingHoldState.reset();
            break;
        case PendingHoldState::ModifierChangeEffect::markReleased:
            markPendingHoldReleased();
            break;
        }
    }
    if (current != previous) {
        resetScrollTriggerState();
        m_horizontalScrollGestureState.interrupt();
        if (m_keyboardSequenceState.context)
            resolveKeyboardSequenceOnInterruption();
    }
    // The last modifier going up ends the modifier-only press, which may run its action there.
    // Changes that leave some modifier down go on to the switch below.
    if (current.isEmpty())
        return finishModifierPress(previous);
    switch (m_modifierOnlyState.modifiersChanged(previous, current)) {
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::interrupt:
        clearModifierOnlyHold();
        break;
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::lookUp:
        offerModifierOnlyCandidate(current);
        break;
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::keep:
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::planHold:
        break;
    }
    return m_modifierOnlyState.swallowsFlagsChanges ? TapDecision::swallow : TapDecision::pass;
}

void ShortcutMatchingCore::offerModifierOnlyCandidate(ShortcutModifiers modifiers)
{
    // Reached when the modifier state asks for a lookup. It holds no bindings itself, so the
    // candidates are fetched here and offered to it, and its answer says whether to drop the hold,
    // plan one or do nothing.
    const ShortcutTrigger trigger = ShortcutTrigger::modifiersOnly(modifiers);
    const QList<ShortcutBinding> candidates
        = m_bindings.runtimeCandidates(trigger, m_activeApplicationContext.bundleIdentifier);
    switch (m_modifierOnlyState.offer(trigger, candidates, m_activeApplicationContext.bundleIdentifier,
        m_activeApplicationContext.processIdentifier)) {
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::interrupt:
        clearModifierOnlyHold();
        break;
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::planHold:
        if (const auto plan = HoldActivationPlan::make(
                candidates, trigger, m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers))
            storePendingHold(*plan);
        break;
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::keep:
    case ModifierOnlyTriggerRuntimeState::ModifierChangeEffect::lookUp:
        break;
    }
}

TapDecision ShortcutMatchingCore::finishModifierPress(ShortcutModifiers previous)
{
    // Whether a modifier-only hold exists has to be asked before the cases below can mark or drop
    // it.
    const ModifierOnlyRelease release = m_modifierOnlyState.released(previous, hasModifierOnlyHold());
    m_currentModifiers = {};
    switch (release.effect) {
    case ModifierOnlyRelease::Effect::execute: {
        // An execute result must carry a candidate with a normal binding, since both are
        // dereferenced. The action goes to the application recorded with the candidate, which need
        // not be the one active now.
        const ModifierOnlyCandidate& candidate = *release.candidate;
        m_effects.push_back(matching::ExecuteMatched{
            {candidate.frontmostBundleIdentifier, candidate.frontmostProcessIdentifier}, candidate.trigger,
            *candidate.normalBindingID, std::nullopt});
        break;
    }
    case ModifierOnlyRelease::Effect::releaseHold:
        // This only marks the release. The call after the switch then makes the choice between
        // bindings, now that the modifiers are recorded as up.
        markPendingHoldReleased();
        break;
    case ModifierOnlyRelease::Effect::clearHold:
        m_pendingHoldState.reset();
        break;
    case ModifierOnlyRelease::Effect::none:
        break;
    }
    resolvePendingHoldIfReleased();
    return release.swallows ? TapDecision::swallow : TapDecision::pass;
}

// A returned decision settles the press for the caller; nullopt lets the caller go on with its own
// suppression check and matching.
std::optional<TapDecision> ShortcutMatchingCore::applyModifierOnlyInputPress(
    ModifierOnlyTriggerRuntimeState::InputPressEffect effect, bool isSuppressed)
{
    switch (effect) {
    case ModifierOnlyTriggerRuntimeState::InputPressEffect::keepArmed:
        // Neither matched nor suppressed, but an input whose press was consumed earlier keeps its
        // repeats consumed.
        return isSuppressed ? TapDecision::swallow : TapDecision::pass;
    case ModifierOnlyTriggerRuntimeState::InputPressEffect::interrupt:
        // The press now belongs to an ordinary combination, so holding the modifiers must no
        // longer trigger anything by itself.
        clearModifierOnlyHold();
        return std::nullopt;
    case ModifierOnlyTriggerRuntimeState::InputPressEffect::none:
        return std::nullopt;
    }
    return std::nullopt;
}

// Both halves have to go: the state's own candidate and the hold it may have placed in
// m_pendingHoldState. With one left, releasing the modifiers could still run an action.
void ShortcutMatchingCore::interruptModifierOnlyPress()
{
    m_modifierOnlyState.interrupt();
    clearModifierOnlyHold();
}

bool ShortcutMatchingCore::hasModifierOnlyHold() const
{
    // Keys, mouse buttons and modifier-only presses share the single pending hold. The trigger
    // kind tells them apart, so ending a modifier-only press does not discard a key or mouse hold.
    return m_pendingHoldState
        && m_pendingHoldState->inputTrigger.kind == ShortcutTrigger::Kind::modifiersOnly;
}

void ShortcutMatchingCore::clearModifierOnlyHold()
{
    if (hasModifierOnlyHold())
        m_pendingHoldState.reset();
}

// MARK: Key sequences

KeyboardSequenceMatch ShortcutMatchingCore::matchKeyboardChord(ShortcutModifiers modifiers) const
{
    // Changes no state. The exact candidates are not yet checked against what is physically held;
    // handleKeyDown filters them afterwards.
    KeyboardSequenceMatch match;
    match.trigger = keyboardTrigger(m_keyboardChordProgress.keyCodes, modifiers);
    const std::optional<QString>& frontmost = m_activeApplicationContext.bundleIdentifier;
    match.exactCandidates = m_bindings.runtimeCandidates(match.trigger, frontmost);
    match.hasLongerCandidate = m_bindings.hasLongerKeyboardCandidate(match.trigger, frontmost);
    return match;
}

TapDecision ShortcutMatchingCore::extendKeyboardSequence(
    const InputEvent& event, const KeyboardSequenceMatch& match)
{
    bool started = false;
    if (!m_keyboardSequenceState.context) {
        // Withheld keys could never be given back to an application without a process.
        if (!m_activeApplicationContext.processIdentifier) {
            resetKeyboardSequenceState();
            return TapDecision::pass;
        }
        m_keyboardSequenceState.context = KeyboardSequenceRuntimeContext::start(
            match, m_activeApplicationContext.bundleIdentifier, m_activeApplicationContext.processIdentifier);
        started = true;
    } else {
        m_keyboardSequenceState.context->recordExactMatch(match);
    }
    // A chord can be both a hold and the beginning of something longer. The hold then runs beside
    // the sequence, and the two are tied together by having the same trigger.
    if (match.hasHoldCandidates()) {
        const auto plan = HoldActivationPlan::make(
            match.exactCandidates, match.trigger, m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers);
        if (!plan) {
            // The keys withheld earlier are given back where no exact match claims them. The
            // current key has not been buffered yet, so it passes as the real event and is not
            // posted a second time.
            cancelKeyboardSequence(true);
            return TapDecision::pass;
        }
        storePendingHold(*plan);
    }
    recordKeyboardSequenceElement(event);
    // One timer covers the whole sequence. Its token is still set when later keys arrive, so they
    // do not restart it or extend the time.
    if (started || !m_keyboardSequenceTimerToken)
        startKeyboardSequenceTimer();
    return TapDecision::swallow;
}

TapDecision ShortcutMatchingCore::resolveKeyboardSequenceMismatch(const InputEvent& event)
{
    if (!m_keyboardSequenceState.context) {
        m_keyboardChordProgress.keyCodes.clear();
        return TapDecision::pass;
    }
    // The key that broke the sequence is not tried as the start of a new one: the resolution
    // clears the chord, and the key is either replayed with the others or passed.
    const KeyboardSequenceResolution resolution
        = m_keyboardSequenceState.resolution(sequenceResolutionMayAwait());
    // Recording the key also suppresses it, but the replay lifts that again for each key it posts,
    // so its real release passes.
    if (resolution.kind == KeyboardSequenceResolution::Kind::replay) {
        // Replayed behind the withheld keys, so the application sees them in typing order.
        recordKeyboardSequenceElement(event);
        applyKeyboardSequenceResolution(resolution, true);
        return TapDecision::swallow;
    }
    applyKeyboardSequenceResolution(resolution, true);
    return TapDecision::pass;
}

void ShortcutMatchingCore::resolveKeyboardSequenceOnInterruption()
{
    if (!m_keyboardSequenceState.context)
        return;
    // An interruption ends the sequence by the same resolution as its timeout, without waiting for
    // the timer.
    applyKeyboardSequenceResolution(m_keyboardSequenceState.resolution(sequenceResolutionMayAwait()), true);
}

bool ShortcutMatchingCore::sequenceResolutionMayAwait() const
{
    // True while the hold belongs to the chord the sequence has reached. The choice between a
    // normal press and a hold is then still open until the keys are released.
    return m_pendingHoldState && m_keyboardSequenceState.context
        && m_pendingHoldState->inputTrigger == m_keyboardSequenceState.context->trigger;
}

void ShortcutMatchingCore::applyKeyboardSequenceResolution(
    const KeyboardSequenceResolution& resolution, bool replayingBufferedEvents)
{
    if (!m_keyboardSequenceState.context) {
        resetKeyboardSequenceState();
        return;
    }
    m_keyboardSequenceTimerToken.reset();
    // Copied because resetKeyboardSequenceState clears the context before the effect is built from
    // it.
    const KeyboardSequenceRuntimeContext context = *m_keyboardSequenceState.context;
    switch (resolution.kind) {
    case KeyboardSequenceResolution::Kind::execute: {
        // Keys typed after the exact match are given back ahead of the action in the effect list.
        // With a fallback of 1 element after two keys, element 0 is spent on the action and
        // element 1 is replayed.
        if (replayingBufferedEvents && context.exactFallbackElementCount)
            replayBufferedKeyboardEvents(*context.exactFallbackElementCount, context);
        const ShortcutTrigger trigger = context.exactFallbackTrigger.value_or(context.trigger);
        resetKeyboardSequenceState();
        // A resolution may come without a binding; the sequence then ends with no action.
        if (resolution.binding)
            m_effects.push_back(matching::ExecuteResolved{
                {context.originalBundleIdentifier, context.originalProcessIdentifier}, *resolution.binding,
                trigger});
        return;
    }
    case KeyboardSequenceResolution::Kind::awaitPhysicalRelease:
        // The keys stay suppressed; the pending hold decides on its release.
        resetKeyboardSequenceState();
        return;
    case KeyboardSequenceResolution::Kind::replay:
        if (replayingBufferedEvents)
            replayBufferedKeyboardEvents(0, context);
        resetKeyboardSequenceState();
        return;
    case KeyboardSequenceResolution::Kind::discard:
        // Treats the keys as execute does, giving back just those beyond the exact match, but runs
        // no action.
        if (replayingBufferedEvents && context.exactFallbackElementCount)
            replayBufferedKeyboardEvents(*context.exactFallbackElementCount, context);
        resetKeyboardSequenceState();
        return;
    }
}

void ShortcutMatchingCore::bufferKeyboardEvent(const InputEvent& event, qsizetype sequenceElementIndex)
{
    // An event that cannot be copied is never replayed; its suppression still holds.
    if (auto copy = m_copyEvent(event))
        m_bufferedKeyboardEvents.append({std::move(*copy), sequenceElementIndex});
}

void ShortcutMatchingCore::recordKeyboardSequenceElement(const InputEvent& event)
{
    // handleKeyDown has already appended this key, so its index is the last position: chord [4, 5]
    // gives 1. The maximum keeps an empty chord from giving -1.
    const qsizetype index = std::max<qsizetype>(0, m_keyboardChordProgress.keyCodes.size() - 1);
    // Lets later repeats and the release of this key find the element they belong to.
    m_sequenceElementIndexByHeldKeyCode.insert(event.keyCode, index);
    bufferKeyboardEvent(event, index);
    m_inputSuppressionState.keyCodes.insert(event.keyCode);
}

void ShortcutMatchingCore::startKeyboardSequenceTimer()
{
    // The timer cannot be taken back once started: a newer token, or none, makes it stale.
    const quint64 token = ++m_lastSequenceTimerToken;
    // If timer 6 is still running when token 7 is stored, the timeout for 6 no longer matches and
    // is ignored.
    m_keyboardSequenceTimerToken = token;
    m_effects.push_back(matching::StartSequenceTimer{token, keyboardSequenceTimeout});
}

matching::Effects ShortcutMatchingCore::keyboardSequenceTimedOut(quint64 token)
{
    m_effects.clear();
    // A stale timeout returns no effects and leaves the current sequence untouched. A valid one
    // clears the token while resolving, so the same token has no effect a second time.
    if (m_keyboardSequenceTimerToken != token || !m_keyboardSequenceState.context)
        return {};
    applyKeyboardSequenceResolution(m_keyboardSequenceState.resolution(sequenceResolutionMayAwait()), true);
    return m_effects;
}

// MARK: Holds

void ShortcutMatchingCore::storePendingHold(const HoldActivationPlan& plan)
{
    // Replaces whatever hold was pending. The press time and the application are fixed now, so the
    // action later goes to the application of the press even if another has become active.
    m_pendingHoldState = PendingHoldState::start(plan, m_now, m_activeApplicationContext.bundleIdentifier,
        m_activeApplicationContext.processIdentifier);
}

// The caller passes the suppression set that fits the code, keys or mouse buttons. A returned
// decision ends its handling of the press; nullopt continues it.
std::optional<TapDecision> ShortcutMatchingCore::applyPendingHoldPress(
    PendingHoldState::KeyDownEffect effect, QSet<qint64>& suppressed, qint64 code)
{
    switch (effect) {
    case PendingHoldState::KeyDownEffect::keepAndPass:
        return TapDecision::pass;
    case PendingHoldState::KeyDownEffect::keepAndSwallow:
        return TapDecision::swallow;
    case PendingHoldState::KeyDownEffect::clearAndSwallow:
        m_pendingHoldState.reset();
        // The hold is given up but this press is still consumed, so it is added to the set for its
        // release to be swallowed too.
        suppressed.insert(code);
        return TapDecision::swallow;
    case PendingHoldState::KeyDownEffect::clearAndContinue:
        m_pendingHoldState.reset();
        return std::nullopt;
    case PendingHoldState::KeyDownEffect::ignore:
        return std::nullopt;
    }
    return std::nullopt;
}

void ShortcutMatchingCore::markPendingHoldReleased()
{
    // Records the time and runs nothing. The choice waits in resolvePendingHoldIfReleased until
    // the other required inputs are up as well.
    if (m_pendingHoldState)
        m_pendingHoldState->markReleased(m_now);
}

void ShortcutMatchingCore::resolvePendingHoldIfReleased()
{
    // Releasing one part of a combination is not enough. If the key goes up while a required
    // modifier is still down, the hold stays pending and is checked again when the modifiers are
    // released.
    if (!m_pendingHoldState || !m_pendingHoldState->releaseElapsed
        || !m_pendingHoldState->requirements.isReleased(
            m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers))
        return;
    // Copied before the reset, as the choice and the effect below are built from it.
    const PendingHoldState pending = *m_pendingHoldState;
    m_pendingHoldState.reset();
    // The time held decides between the hold bindings and the normal one; the result can also be
    // empty, in which case nothing runs.
    const std::optional<ShortcutBinding> selected = HoldActivationPlan::selectBinding(
        *pending.releaseElapsed, pending.holdBindings, pending.normalBinding);
    // The sequence is still waiting for a longer chord. Queuing the action here would run it
    // although further keys may yet complete that chord.
    if (m_keyboardSequenceState.context && m_keyboardSequenceState.context->trigger == pending.inputTrigger) {
        // The sequence runs the choice when it resolves.
        m_keyboardSequenceState.recordPhysicalActivation(selected);
        return;
    }
    if (selected)
        m_effects.push_back(
            matching::ExecuteResolved{{pending.frontmostBundleIdentifier, pending.frontmostProcessIdentifier},
                *selected, pending.inputTrigger});
}

// A matched press is swallowed with its release and queues its action with the press's pointer
// location, or starts a pending hold that its release resolves.
TapDecision ShortcutMatchingCore::handleMouseDown(const InputEvent& event)
{
    m_horizontalScrollGestureState.interrupt();
    const qint64 button = event.mouseButton;
    // Read before the insert, which would otherwise make each press look already held.
    const bool wasHeld = m_heldMouseButtons.contains(button);
    m_heldMouseButtons.insert(button);
    // A click ends a running sequence first, by the sequence's own interruption rule.
    if (m_keyboardSequenceState.context)
        resolveKeyboardSequenceOnInterruption();
    if (m_pendingHoldState) {
        if (const auto decision
            = applyPendingHoldPress(m_pendingHoldState->mouseDown(button, wasHeld,
                                        m_inputSuppressionState.mouseButtons.contains(button)),
                m_inputSuppressionState.mouseButtons, button))
            return *decision;
    }
    if (const auto effect = m_modifierOnlyState.inputPressed(m_currentModifiers);
        effect != ModifierOnlyTriggerRuntimeState::InputPressEffect::none) {
        if (const auto decision
            = applyModifierOnlyInputPress(effect, m_inputSuppressionState.mouseButtons.contains(button)))
            return *decision;
    }
    if (m_inputSuppressionState.mouseButtons.contains(button))
        return TapDecision::swallow;
    if (wasHeld)
        return TapDecision::pass;

    const ShortcutTrigger trigger = ShortcutTrigger::mouse(button, modifiersOf(event));
    const QList<ShortcutBinding> candidates
        = m_bindings.runtimeCandidates(trigger, m_activeApplicationContext.bundleIdentifier);
    if (candidates.isEmpty())
        return TapDecision::pass;
    // A single hold binding among the candidates sends the whole set through a hold. Whether the
    // normal one applies is then known only at release, from the time held.
    if (std::any_of(candidates.begin(), candidates.end(), [](const ShortcutBinding& b) {
            return b.activationMode == ShortcutActivationMode::holdToTrigger;
        })) {
        const auto plan = HoldActivationPlan::make(
            candidates, trigger, m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers);
        // Without a plan (something else is held) the press passes and nothing is suppressed.
        if (!plan)
            return TapDecision::pass;
        storePendingHold(*plan);
    } else {
        // None of the candidates is a hold here and the list is not empty, so the first one runs
        // at once.
        m_effects.push_back(matching::ExecuteMatched{
            m_activeApplicationContext, trigger, candidates.front().id, event.location});
    }
    m_inputSuppressionState.mouseButtons.insert(button);
    return TapDecision::swallow;
}

TapDecision ShortcutMatchingCore::handleMouseUp(const InputEvent& event)
{
    const qint64 button = event.mouseButton;
    if (m_pendingHoldState && m_pendingHoldState->requirements.mouseButton == button)
        markPendingHoldReleased();
    // Has to come before the resolution, which would otherwise still find the button held and keep
    // waiting.
    m_heldMouseButtons.remove(button);
    resolvePendingHoldIfReleased();
    return m_inputSuppressionState.mouseButtons.remove(button) ? TapDecision::swallow : TapDecision::pass;
}

// Drags always reach the application, also while their button's press was swallowed.
TapDecision ShortcutMatchingCore::handleMouseDragged(const InputEvent&)
{
    m_horizontalScrollGestureState.interrupt();
    if (m_keyboardSequenceState.context)
        resolveKeyboardSequenceOnInterruption();
    // Moving with the button down gives up the hold, so the release runs nothing. If the press was
    // swallowed, its release still is.
    m_pendingHoldState.reset();
    return TapDecision::pass;
}

namespace {

// An empty result separates bindings that run an action from those that turn the scroll into a
// horizontal one; handleScrollWheel branches on it.
std::optional<HorizontalScrollDirection> horizontalScrollDirection(const ShortcutAction& action)
{
    switch (action.kind) {
    case ShortcutAction::Kind::horizontalScrollLeft:
        return HorizontalScrollDirection::left;
    case ShortcutAction::Kind::horizontalScrollRight:
        return HorizontalScrollDirection::right;
    default:
        return std::nullopt;
    }
}

} // namespace

TapDecision ShortcutMatchingCore::handleScrollWheel(const InputEvent& event)
{
    const ScrollSample sample = scrollSample(event);
    const double timestamp = scrollEventTimestamp(event, m_now);
    const ShortcutModifiers modifiers = m_currentModifiers;
    // While a conversion is active, its momentum events skip the general matching below and are
    // held to the conversion that started them.
    if (sample.isMomentum) {
        if (m_horizontalScrollGestureState.activeContext)
            return continueHorizontalScrollGesture(sample, modifiers, timestamp);
    } else {
        // Only a physical scroll interrupts other input in progress; a momentum tail is no new input.
        m_pendingHoldState.reset();
        if (m_keyboardSequenceState.context)
            resolveKeyboardSequenceOnInterruption();
        if (m_modifierOnlyState.scrolled(m_currentModifiers)
            == ModifierOnlyTriggerRuntimeState::InputPressEffect::interrupt)
            clearModifierOnlyHold();
    }
    if (!m_hasScrollBindings) {
        resetScrollTriggerState();
        m_horizontalScrollGestureState = {};
        return TapDecision::pass;
    }
    // A momentum event never ends a conversion here: its gap or its own tail handling does. A physical
    // one ends it, except the movement-free event that closes a trackpad gesture, which its momentum
    // tail follows.
    const auto passUnconverted = [&] {
        if (!sample.isMomentum)
            m_horizontalScrollGestureState = {};
        return TapDecision::pass;
    };
    const double magnitude = sample.magnitude();
    // Written as a negated comparison so that a magnitude that is not a number lands here too. It
    // then fails the == 0 test and is passed on as unconverted.
    if (!(magnitude > 0)) {
        if (!sample.isMomentum && sample.scrollPhase == platform::ScrollPhase::ended && magnitude == 0)
            return TapDecision::pass;
        return passUnconverted();
    }
    // A gesture keeps its direction only while it runs: once its gap has passed, the next movement
    // is classified afresh.
    const auto isRunning = [timestamp](const std::optional<double>& lastEventTimestamp, double maximumGap) {
        // A last timestamp later than this event's counts as not running, so a clock that steps
        // back cannot keep an old direction alive.
        return lastEventTimestamp && timestamp >= *lastEventTimestamp
            && timestamp - *lastEventTimestamp <= maximumGap;
    };
    // The direction under way is handed to the classifier as the expected one. A running
    // conversion is asked first, and the scroll trigger state only when there is none.
    std::optional<ShortcutTrigger::ScrollDirection> expected;
    if (const auto& active = m_horizontalScrollGestureState.activeContext; active
        && isRunning(
            m_horizontalScrollGestureState.lastEventTimestamp, HorizontalScrollGestureState::maximumEventGap))
        expected = active->trigger.scrollDirection;
    else if (m_scrollRuntimeState.context
        && isRunning(m_scrollRuntimeState.lastEventTimestamp, ScrollTriggerRuntimeState::maximumEventGap))
        expected = m_scrollRuntimeState.context->direction;
    const auto direction
        = ScrollTriggerRuntimeState::classifyDirection(expected, sample.horizontal, sample.vertical)
              .direction;
    if (!direction)
        return passUnconverted();
    const std::optional<qint64> heldKeyCode = singleHeldKeyCode();
    const ShortcutTrigger trigger = ShortcutTrigger::scroll(*direction, modifiers, heldKeyCode);
    // singleHeldKeyCode returns nothing both for no key and for several. Without the size check,
    // scrolling with two keys down would match a binding that needs no key.
    if (m_heldKeyCodes.size() > 1 || !trigger.isValid()) {
        resetScrollTriggerState();
        m_horizontalScrollGestureState.interrupt();
        return TapDecision::pass;
    }
    const std::optional<ShortcutBinding> binding
        = firstNormalPressCandidate(trigger, m_activeApplicationContext.bundleIdentifier);
    if (!binding) {
        resetScrollTriggerState();
        return passUnconverted();
    }
    const std::optional<QString> frontmostBundleIdentifier
        = m_activeApplicationContext.loweredBundleIdentifier();
    const std::optional<qint32> frontmostProcessIdentifier = m_activeApplicationContext.processIdentifier;

    if (const auto actionDirection = horizontalScrollDirection(binding->action)) {
        resetScrollTriggerState();
        if (sample.isMomentum) {
            // A tail never starts a conversion.
            m_horizontalScrollGestureState = {};
            return TapDecision::pass;
        }
        // begin can refuse the event, which is then swallowed. Otherwise the event passes,
        // together with an effect that carries what is needed to convert it.
        const HorizontalScrollConversionContext context{
            binding->id, trigger, frontmostBundleIdentifier, frontmostProcessIdentifier, *actionDirection};
        const auto begun = m_horizontalScrollGestureState.begin(context, sample.isContinuous, timestamp);
        if (!begun.shouldConvert)
            return TapDecision::swallow;
        m_effects.push_back(
            matching::ConvertHorizontalScroll{context, sample, timestamp, begun.startsNewGesture});
        return TapDecision::pass;
    }

    // This binding runs an action, so a conversion that was under way ends here.
    m_horizontalScrollGestureState = {};
    const ScrollTriggerRuntimeContext context{binding->id, *direction, heldKeyCode, modifiers,
        frontmostBundleIdentifier, frontmostProcessIdentifier, sample.isContinuous};
    // One scroll gesture delivers many events. The runtime state decides which of them fires; the
    // others it consumes are swallowed without an action.
    switch (m_scrollRuntimeState.process(sample.isMomentum, context, magnitude, timestamp)) {
    case ScrollTriggerOutcome::pass:
        return TapDecision::pass;
    case ScrollTriggerOutcome::consume:
        return TapDecision::swallow;
    case ScrollTriggerOutcome::fire:
        m_effects.push_back(
            matching::ExecuteMatched{m_activeApplicationContext, trigger, binding->id, std::nullopt});
        return TapDecision::swallow;
    }
    return TapDecision::pass;
}

TapDecision ShortcutMatchingCore::continueHorizontalScrollGesture(
    const ScrollSample& sample, const ShortcutModifiers& modifiers, double timestamp)
{
    if (!m_horizontalScrollGestureState.activeContext)
        return TapDecision::pass;
    // Copied so that the effect below can still use it whatever continueGesture does to the state.
    const HorizontalScrollConversionContext active = *m_horizontalScrollGestureState.activeContext;
    // The context this event would start, when it still goes the active conversion's way.
    std::optional<HorizontalScrollConversionContext> context;
    // The tail keeps a context only if key, modifiers, direction, binding and action are all
    // unchanged. Otherwise the context stays empty, and continueGesture decides whether the event
    // passes or is swallowed.
    if (m_heldKeyCodes.size() <= 1 && active.trigger.scrollDirection) {
        const auto direction = ScrollTriggerRuntimeState::classifyDirection(
            active.trigger.scrollDirection, sample.horizontal, sample.vertical)
                                   .direction;
        if (direction == active.trigger.scrollDirection) {
            const ShortcutTrigger trigger
                = ShortcutTrigger::scroll(*direction, modifiers, singleHeldKeyCode());
            // Comparing whole triggers covers modifiers and held key at once: letting go of a
            // modifier during the tail already skips the lookup.
            const std::optional<ShortcutBinding> binding = trigger == active.trigger
                ? firstNormalPressCandidate(trigger, m_activeApplicationContext.bundleIdentifier)
                : std::nullopt;
            // The lookup is repeated because the bindings or the active application may have
            // changed since the gesture began.
            if (binding && binding->id == active.bindingID
                && horizontalScrollDirection(binding->action) == active.actionDirection)
                context = HorizontalScrollConversionContext{binding->id, trigger,
                    m_activeApplicationContext.loweredBundleIdentifier(),
                    m_activeApplicationContext.processIdentifier, active.actionDirection};
        }
    }
    switch (m_horizontalScrollGestureState.continueGesture(context, timestamp)) {
    case HorizontalScrollContinuation::pass:
        return TapDecision::pass;
    case HorizontalScrollContinuation::swallow:
        return TapDecision::swallow;
    case HorizontalScrollContinuation::convert:
        // A tail continues a gesture and never opens one, hence false for the start of a new
        // gesture.
        m_effects.push_back(matching::ConvertHorizontalScroll{active, sample, timestamp, false});
        return TapDecision::pass;
    }
    return TapDecision::pass;
}

std::optional<qint64> ShortcutMatchingCore::singleHeldKeyCode() const
{
    // Callers that must tell no key from several check the size themselves.
    return m_heldKeyCodes.size() == 1 ? std::optional<qint64>(m_heldKeyCodes[0]) : std::nullopt;
}

std::optional<ShortcutBinding> ShortcutMatchingCore::firstNormalPressCandidate(
    const ShortcutTrigger& trigger, const std::optional<QString>& frontmostBundleIdentifier) const
{
    // The lookup returns a pointer, null when nothing matches. The binding is copied out so that
    // callers do not depend on how long the index keeps it.
    const ShortcutBinding* first = m_bindings.firstNormalPressCandidate(trigger, frontmostBundleIdentifier);
    return first ? std::optional<ShortcutBinding>(*first) : std::nullopt;
}

} // namespace tav
