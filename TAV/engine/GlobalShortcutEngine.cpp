#include "TAV/engine/GlobalShortcutEngine.h"

#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/model/Identifiers.h"
#include "TAV/model/TAVPermissionSnapshot.h"

#include <algorithm>
#include <limits>

namespace tav {

using platform::InputEvent;
using platform::InputEventType;
using platform::TapDecision;

// MARK: Values

ApplicationIdentity ApplicationIdentity::of(const std::optional<platform::RunningApplication>& application)
{
    if (!application || application->isTerminated)
        return {};
    const QString bundleIdentifier = application->bundleIdentifier.trimmed();
    if (bundleIdentifier.isEmpty())
        return {};
    return {bundleIdentifier, application->processIdentifier};
}

bool FailureReportThrottle::admit(const QUuid& bindingID, double time)
{
    const auto last = m_lastReportTimes.constFind(bindingID);
    if (last != m_lastReportTimes.constEnd() && last.value() <= time && time - last.value() < m_window)
        return false;
    m_lastReportTimes.insert(bindingID, time);
    return true;
}

void FailureReportThrottle::retain(const QList<ShortcutBinding>& bindings)
{
    if (m_lastReportTimes.isEmpty())
        return;
    QSet<QUuid> present;
    for (const ShortcutBinding& binding : bindings)
        present.insert(binding.id);
    m_lastReportTimes.removeIf([&](const auto& entry) { return !present.contains(entry.key()); });
}

namespace {

// The session tap's event types; bit n stands for type n.
constexpr platform::EventTypeMask tapEventMask = [] {
    platform::EventTypeMask mask = 0;
    for (const InputEventType type :
        {InputEventType::keyDown, InputEventType::keyUp, InputEventType::flagsChanged,
            InputEventType::leftMouseDown, InputEventType::leftMouseUp, InputEventType::rightMouseDown,
            InputEventType::rightMouseUp, InputEventType::otherMouseDown, InputEventType::otherMouseUp,
            InputEventType::leftMouseDragged, InputEventType::rightMouseDragged,
            InputEventType::otherMouseDragged, InputEventType::scrollWheel})
        mask |= platform::eventTypeBit(type);
    return mask;
}();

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
    return bundleIdentifierKey(bundleIdentifier.value_or(QString()))
        == bundleIdentifierKey(application.bundleIdentifier.value_or(QString()))
        && processIdentifier && processIdentifier == application.processIdentifier;
}

std::optional<QString> loweredBundleIdentifier(const std::optional<QString>& bundleIdentifier)
{
    return bundleIdentifier ? std::optional<QString>(bundleIdentifierKey(*bundleIdentifier)) : std::nullopt;
}

const QString statusTapLost = QStringLiteral("TAV can no longer monitor keyboard and mouse input.");
QString statusDisabledAgain(const platform::DesktopVocabulary& words)
{
    return words.system
        + QStringLiteral(" disabled TAV's keyboard and mouse monitoring again after recovery.");
}
QString statusNotRestored(const platform::DesktopVocabulary& words)
{
    return words.system
        + QStringLiteral(
            " would not restore TAV's keyboard and mouse monitoring after it stopped responding.");
}
const QString statusNoRunLoopSource
    = QStringLiteral("TAV could not start monitoring keyboard and mouse input.");
QString statusDisabledImmediately(const platform::DesktopVocabulary& words)
{
    return words.system + QStringLiteral(" immediately disabled TAV's keyboard and mouse monitoring.");
}

const QString failureHyperOutput = QStringLiteral("TAV could not prepare the Hyper keyboard output.");
const QString failureHorizontalScrollWithoutScroll
    = QStringLiteral("Horizontal scrolling requires a scroll trigger.");
const QString failureScrollConversion = QStringLiteral("TAV could not convert that scroll movement.");

} // namespace

// MARK: Construction and shut-down

GlobalShortcutEngine::GlobalShortcutEngine(PrivateToken, const platform::Platform& platform, Outputs outputs)
    : m_scheduler(platform.scheduler)
    , m_eventTaps(platform.eventTaps)
    , m_eventPosting(platform.eventPosting)
    , m_inputAccess(platform.inputAccess)
    , m_vocabulary(platform.vocabulary)
    , m_workspace(platform.workspace)
    , m_mainQueue(platform.scheduler.mainQueue())
    , m_systemVolumeController(std::move(outputs.systemVolumeController))
    , m_horizontalScrollExecutor(std::move(outputs.horizontalScrollExecutor))
    , m_syntheticKeyboardEmitter(std::move(outputs.syntheticKeyboardEmitter))
    , m_builtInActionExecutor(std::make_shared<BuiltInActionExecutor>(m_syntheticKeyboardEmitter, platform))
    , m_eventThread(std::make_unique<EventThreadOwner>(platform.scheduler, platform.eventTaps.makeReaderRunLoop()))
{
}

std::shared_ptr<GlobalShortcutEngine> GlobalShortcutEngine::make(
    const platform::Platform& platform, Outputs outputs)
{
    auto engine = std::make_shared<GlobalShortcutEngine>(PrivateToken{}, platform, std::move(outputs));
    const std::weak_ptr<GlobalShortcutEngine> weak = engine;
    engine->m_systemVolumeController->onAdjusted = [weak](const QUuid& bindingID) {
        if (const auto alive = weak.lock())
            alive->reportBindingTriggered(bindingID);
    };
    engine->m_systemVolumeController->onFailure = [weak](const QUuid& bindingID,
                                                      SystemVolumeController::Failure failure) {
        // The throttle table is event-thread state.
        if (const auto alive = weak.lock())
            alive->toEventThread(
                [bindingID, failure](GlobalShortcutEngine& e) { e.reportVolumeFailure(failure, bindingID); });
    };
    engine->m_workspaceActivationObserver
        = platform.workspace.observeActivations([weak](const platform::RunningApplication& application) {
              const auto alive = weak.lock();
              if (!alive)
                  return;
              const ApplicationIdentity identity = ApplicationIdentity::of(application);
              alive->toEventThread(
                  [identity](GlobalShortcutEngine& e) { e.updateActiveApplication(identity); });
          });
    return engine;
}

GlobalShortcutEngine::~GlobalShortcutEngine()
{
    if (m_workspaceActivationObserver)
        m_workspace.removeObserver(*m_workspaceActivationObserver);
    // Off the event thread the hop finds the engine gone and the tap goes with the engine's fields;
    // no queued work can reach them, since all of it holds the engine weakly.
    shutdown();
}

void GlobalShortcutEngine::shutdown()
{
    {
        std::lock_guard lock(m_shutdownLock);
        if (m_didShutdown)
            return;
        m_didShutdown = true;
    }
    onEventThread<bool>([](GlobalShortcutEngine& e) {
        e.removeEventTap(false);
        return true;
    });
    // Also after a timed-out wait: the outputs and the thread must stop either way.
    m_syntheticKeyboardEmitter->stop();
    m_systemVolumeController->stop();
    m_eventThread->stop();
}

// MARK: The event-thread hop

template <typename Result>
std::optional<Result> GlobalShortcutEngine::onEventThread(std::function<Result(GlobalShortcutEngine&)> body)
{
    if (m_eventThread->isCurrentThread())
        return body(*this);
    // Shared with the queued work, which may run after the caller stopped waiting.
    struct ResultBox {
        std::mutex mutex;
        std::optional<Result> result;
    };
    auto box = std::make_shared<ResultBox>();
    auto answered = m_scheduler.makeSemaphore();
    const bool accepted
        = m_eventThread->enqueue([weak = weak_from_this(), body = std::move(body), box, answered] {
              std::optional<Result> result;
              if (const auto engine = weak.lock())
                  result = body(*engine);
              {
                  std::lock_guard lock(box->mutex);
                  box->result = std::move(result);
              }
              answered->signal();
          });
    if (!accepted || !answered->wait(eventThreadAnswerLimit))
        return std::nullopt;
    std::lock_guard lock(box->mutex);
    return box->result;
}

void GlobalShortcutEngine::toEventThread(std::function<void(GlobalShortcutEngine&)> work)
{
    if (m_eventThread->isCurrentThread()) {
        work(*this);
        return;
    }
    m_eventThread->enqueue([weak = weak_from_this(), work = std::move(work)] {
        if (const auto engine = weak.lock())
            work(*engine);
    });
}

void GlobalShortcutEngine::laterOnEventThread(std::function<void(GlobalShortcutEngine&)> work)
{
    m_eventThread->performAsync([weak = weak_from_this(), work = std::move(work)] {
        if (const auto engine = weak.lock())
            work(*engine);
    });
}

// MARK: Public operations

void GlobalShortcutEngine::updateBindings(const QList<ShortcutBinding>& bindings)
{
    // Built here, so the event thread only compares and swaps.
    ShortcutCandidateIndex index = ShortcutCandidateIndex::ofActive(bindings);
    onEventThread<bool>([index = std::move(index)](GlobalShortcutEngine& e) {
        e.applyBindings(index);
        return true;
    });
}

void GlobalShortcutEngine::clearPendingHold()
{
    onEventThread<bool>([](GlobalShortcutEngine& e) {
        e.m_pendingHoldState.reset();
        return true;
    });
}

bool GlobalShortcutEngine::isEventTapEnabled()
{
    return onEventThread<bool>([](GlobalShortcutEngine& e) { return e.tapIsEnabled(); }).value_or(false);
}

bool GlobalShortcutEngine::start()
{
    const ApplicationIdentity frontmost = frontmostApplicationIdentity();
    return onEventThread<bool>([frontmost](GlobalShortcutEngine& e) {
        e.m_activeApplicationContext = frontmost;
        e.m_applicationIdentityPending = false;
        return e.installEventTap();
    }).value_or(false);
}

bool GlobalShortcutEngine::restart()
{
    const ApplicationIdentity frontmost = frontmostApplicationIdentity();
    return onEventThread<bool>([frontmost](GlobalShortcutEngine& e) {
        e.removeEventTap(true);
        e.m_activeApplicationContext = frontmost;
        e.m_applicationIdentityPending = false;
        return e.installEventTap();
    }).value_or(false);
}

void GlobalShortcutEngine::stop()
{
    onEventThread<bool>([](GlobalShortcutEngine& e) {
        e.removeEventTap(true);
        return true;
    });
}

// MARK: Bindings and the key sequence

void GlobalShortcutEngine::applyBindings(ShortcutCandidateIndex index)
{
    // The controller hands the list over again on every refresh; an unchanged list must not cancel
    // the output of a shortcut that is still being sent.
    if (index.bindings() == m_bindings.bindings())
        return;
    m_pendingHoldState.reset();
    cancelKeyboardSequence(true);
    m_syntheticKeyboardEmitter->cancelPendingEmissions();
    m_bindings = std::move(index);
    m_hasScrollBindings = m_bindings.hasScrollBindings();
    resetScrollTriggerState();
    m_horizontalScrollGestureState.interrupt();
    m_horizontalFailureReportTimes.retain(m_bindings.bindings());
    m_volumeFailureReportTimes.retain(m_bindings.bindings());
}

void GlobalShortcutEngine::cancelKeyboardSequence(bool replayingBufferedEvents)
{
    m_keyboardSequenceTimeoutToken.reset();
    if (!m_keyboardSequenceState.context) {
        m_bufferedKeyboardEvents.clear();
        m_sequenceElementIndexByHeldKeyCode.clear();
        m_keyboardChordProgress.keyCodes.clear();
        return;
    }
    if (replayingBufferedEvents) {
        const KeyboardSequenceRuntimeContext context = *m_keyboardSequenceState.context;
        replayBufferedKeyboardEvents(context.exactFallbackElementCount.value_or(0), context);
    }
    resetKeyboardSequenceState();
}

void GlobalShortcutEngine::resetKeyboardSequenceState()
{
    m_keyboardSequenceTimeoutToken.reset();
    m_bufferedKeyboardEvents.clear();
    m_sequenceElementIndexByHeldKeyCode.clear();
    m_keyboardSequenceState.context.reset();
    m_keyboardChordProgress.keyCodes.clear();
}

void GlobalShortcutEngine::replayBufferedKeyboardEvents(
    qsizetype from, const KeyboardSequenceRuntimeContext& context)
{
    // Withheld keys go back only to the application they were typed into.
    if (!context.originalProcessIdentifier
        || !context.matchesApplication(
            m_activeApplicationContext.bundleIdentifier, m_activeApplicationContext.processIdentifier))
        return;
    QSet<qint64> replayedKeyCodes;
    for (const BufferedKeyboardEvent& buffered : std::as_const(m_bufferedKeyboardEvents)) {
        if (buffered.sequenceElementIndex < from)
            continue;
        replayedKeyCodes.insert(buffered.event.keyCode);
        InputEvent event = buffered.event;
        event.userData = syntheticEventMarker;
        m_eventPosting.postToProcess(*context.originalProcessIdentifier, event);
    }
    for (const qint64 keyCode : std::as_const(replayedKeyCodes))
        m_inputSuppressionState.keyCodes.remove(keyCode);
}

// MARK: Reports

template <typename Call> void GlobalShortcutEngine::onMainQueue(Call call)
{
    m_mainQueue->async([weak = weak_from_this(), call = std::move(call)] {
        if (const auto engine = weak.lock())
            call(*engine);
    });
}

void GlobalShortcutEngine::reportStatus(bool isActive, const std::optional<QString>& message)
{
    onMainQueue([isActive, message](GlobalShortcutEngine& e) {
        if (e.onStatusChange)
            e.onStatusChange(isActive, message);
    });
}

void GlobalShortcutEngine::reportBindingTriggered(const QUuid& bindingID)
{
    onMainQueue([bindingID](GlobalShortcutEngine& e) {
        if (e.onBindingTriggered)
            e.onBindingTriggered(bindingID);
    });
}

void GlobalShortcutEngine::reportBindingExecutionFailed(const QUuid& bindingID, const QString& message)
{
    onMainQueue([bindingID, message](GlobalShortcutEngine& e) {
        if (e.onBindingExecutionFailed)
            e.onBindingExecutionFailed(bindingID, message);
    });
}

// MARK: The tap

bool GlobalShortcutEngine::installEventTap()
{
    if (m_eventTap) {
        if (!m_eventTap->isEnabled())
            m_eventTap->setEnabled(true);
        if (m_eventTap->isEnabled()) {
            resetInputStateAfterInstall();
            reportStatus(true, std::nullopt);
            return true;
        }
        removeEventTap(true);
    }

    auto context = std::make_shared<EventTapCallbackContext>();
    context->engine = weak_from_this();
    const auto callback = [context](InputEvent& event) { return eventTapCallback(context, event); };
    auto tap = m_eventTaps.createSessionTap(platform::TapPlacement::head, tapEventMask, callback);
    if (!tap)
        tap = m_eventTaps.createSessionTap(platform::TapPlacement::tail, tapEventMask, callback);
    if (!tap) {
        const TAVPermissionSnapshot permissions{
            m_inputAccess.preflightListenAccess(), m_inputAccess.preflightPostAccess()};
        reportStatus(false, permissions.monitoringFailureText(m_vocabulary));
        return false;
    }
    if (!tap->attach(m_eventThread->runLoop())) {
        tap->invalidate();
        reportStatus(false, statusNoRunLoopSource);
        return false;
    }
    m_callbackContext = std::move(context);
    m_eventTap = std::move(tap);
    m_eventTap->setEnabled(true);
    if (m_eventTap->isEnabled()) {
        m_eventTapRecovery.attemptedReenable = false;
        resetInputStateAfterInstall();
        reportStatus(true, std::nullopt);
        return true;
    }
    removeEventTap(true);
    reportStatus(false, statusDisabledImmediately(m_vocabulary));
    return false;
}

void GlobalShortcutEngine::resetInputStateAfterInstall()
{
    m_pendingHoldState.reset();
    m_currentModifiers = combinedSessionModifiers();
    cancelKeyboardSequence(true);
    m_modifierOnlyState = {};
}

void GlobalShortcutEngine::removeEventTap(bool replayingBufferedEvents)
{
    m_syntheticKeyboardEmitter->cancelPendingEmissions();
    if (m_eventTap) {
        m_eventTap->setEnabled(false);
        m_eventTap->invalidate();
        m_eventTap.reset();
    }
    if (m_callbackContext) {
        m_callbackContext->engine.reset();
        m_callbackContext.reset();
    }
    clearInputState(replayingBufferedEvents);
    m_horizontalFailureReportTimes.clear();
    m_volumeFailureReportTimes.clear();
    m_applicationIdentityPending = false;
}

TapDecision GlobalShortcutEngine::eventTapCallback(
    const std::shared_ptr<EventTapCallbackContext>& context, InputEvent& event)
{
    const auto engine = context ? context->engine.lock() : nullptr;
    if (!engine)
        return TapDecision::pass;
    return engine->handleEvent(event);
}

TapDecision GlobalShortcutEngine::handleEvent(InputEvent& event)
{
    switch (event.type) {
    case InputEventType::tapDisabledByTimeout:
    case InputEventType::tapDisabledByUserInput:
        handleEventTapDisabled();
        return TapDecision::swallow;
    default:
        break;
    }
    if (event.userData == syntheticEventMarker) {
        if (event.type == InputEventType::flagsChanged)
            m_modifiersLeftDownByOutput = modifiersOf(event);
        return TapDecision::pass;
    }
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

void GlobalShortcutEngine::clearInputState(bool replayingBufferedEvents)
{
    cancelKeyboardSequence(replayingBufferedEvents);
    m_inputSuppressionState = {};
    m_heldKeyCodes.clear();
    m_heldMouseButtons.clear();
    m_pendingHoldState.reset();
    resetScrollTriggerState();
    m_horizontalScrollGestureState = {};
    m_currentModifiers = {};
    m_modifierOnlyState = {};
}

void GlobalShortcutEngine::handleEventTapDisabled()
{
    clearInputState(true);
    if (!m_eventTap) {
        reportStatus(false, statusTapLost);
        return;
    }
    // The tap is never removed inside its own callback; the removal waits for the next turn.
    if (m_eventTapRecovery.attemptedReenable) {
        laterOnEventThread([](GlobalShortcutEngine& e) {
            e.removeEventTap(false);
            e.reportStatus(false, statusDisabledAgain(e.m_vocabulary));
        });
        return;
    }
    m_eventTapRecovery.attemptedReenable = true;
    m_eventTap->setEnabled(true);
    if (m_eventTap->isEnabled()) {
        reportStatus(true, std::nullopt);
        return;
    }
    laterOnEventThread([](GlobalShortcutEngine& e) {
        e.removeEventTap(false);
        e.reportStatus(false, statusNotRestored(e.m_vocabulary));
    });
}

bool GlobalShortcutEngine::noteEventTargetProcess(const InputEvent& event)
{
    if (event.targetProcessIdentifier <= 0)
        return false;
    const auto target
        = qint32(std::min<qint64>(event.targetProcessIdentifier, std::numeric_limits<qint32>::max()));
    if (m_activeApplicationContext.processIdentifier == target)
        return false;
    m_activeApplicationContext = {std::nullopt, target};
    m_applicationIdentityPending = true;
    cancelKeyboardSequence(false);
    m_pendingHoldState.reset();
    resetScrollTriggerState();
    m_horizontalScrollGestureState.interrupt();
    m_currentModifiers = {};
    m_modifierOnlyState = {};
    // The suppression sets and the held inputs stay, so releases of swallowed presses stay swallowed.
    return true;
}

TapDecision GlobalShortcutEngine::handleEventWhileApplicationIdentityPending(const InputEvent& event)
{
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

ApplicationIdentity GlobalShortcutEngine::frontmostApplicationIdentity() const
{
    return ApplicationIdentity::of(m_workspace.frontmostApplication());
}

ShortcutModifiers GlobalShortcutEngine::combinedSessionModifiers() const
{
    return {platform::modifierBitsFromFlags(
        m_eventPosting.modifierFlags(platform::EventSourceState::combinedSession))};
}

void GlobalShortcutEngine::updateActiveApplication(const ApplicationIdentity& identity)
{
    const bool wasPending = m_applicationIdentityPending;
    m_activeApplicationContext = identity;
    m_applicationIdentityPending = false;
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
    if (wasPending)
        m_currentModifiers = combinedSessionModifiers();
}

// MARK: Input handlers

TapDecision GlobalShortcutEngine::handleKeyDown(InputEvent& event)
{
    const qint64 keyCode = event.keyCode;
    const bool isRepeat = event.isAutorepeat;
    const bool wasHeld = m_heldKeyCodes.contains(keyCode);
    if (!wasHeld) {
        m_heldKeyCodes.insert(keyCode);
        if (!isRepeat)
            m_keyboardChordProgress.keyCodes.append(keyCode);
        resetScrollTriggerState();
        m_horizontalScrollGestureState.interrupt();
    }
    const bool isSuppressed = m_inputSuppressionState.keyCodes.contains(keyCode);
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
    if (isRepeat || wasHeld)
        return TapDecision::pass;

    const ShortcutModifiers modifiers = modifiersOf(event);
    if (m_keyboardSequenceState.context && m_keyboardSequenceState.context->trigger.modifiers != modifiers) {
        resolveKeyboardSequenceOnInterruption();
        m_keyboardChordProgress.keyCodes.assign(keyCode);
    }
    if (m_keyboardSequenceState.context
        && !m_keyboardSequenceState.context->matchesApplication(
            m_activeApplicationContext.bundleIdentifier, m_activeApplicationContext.processIdentifier)) {
        cancelKeyboardSequence(false);
        m_keyboardChordProgress.keyCodes.assign(keyCode);
    }

    KeyboardSequenceMatch match = matchKeyboardChord(modifiers);
    match.exactCandidates = match.physicallyEligibleCandidates(m_heldKeyCodes, m_heldMouseButtons, modifiers);
    if (match.hasLongerCandidate)
        return extendKeyboardSequence(event, match);
    if (!match.exactCandidates.isEmpty()) {
        resetKeyboardSequenceState();
        if (match.hasHoldCandidates()) {
            const auto plan = HoldActivationPlan::make(
                match.exactCandidates, match.trigger, m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers);
            if (!plan)
                return TapDecision::pass;
            storePendingHold(*plan);
        } else {
            queueMatchedExecution(
                m_activeApplicationContext, match.trigger, match.firstNormalPressCandidate()->id);
        }
        m_inputSuppressionState.keyCodes.insert(keyCode);
        return TapDecision::swallow;
    }
    if (m_keyboardSequenceState.context)
        return resolveKeyboardSequenceMismatch(event, keyCode);
    m_keyboardChordProgress.keyCodes.clear();
    return TapDecision::pass;
}

TapDecision GlobalShortcutEngine::handleKeyUp(InputEvent& event)
{
    const qint64 keyCode = event.keyCode;
    if (m_keyboardSequenceState.context && m_inputSuppressionState.keyCodes.contains(keyCode)) {
        const auto index = m_sequenceElementIndexByHeldKeyCode.constFind(keyCode);
        if (index != m_sequenceElementIndexByHeldKeyCode.constEnd())
            bufferKeyboardEvent(event, index.value());
    }
    m_sequenceElementIndexByHeldKeyCode.remove(keyCode);
    if (m_pendingHoldState && m_pendingHoldState->requirements.keyCodes.contains(keyCode))
        markPendingHoldReleased();
    if (m_heldKeyCodes.remove(keyCode)) {
        if (!m_keyboardSequenceState.context)
            m_keyboardChordProgress.keyCodes.remove(keyCode);
        resetScrollTriggerState();
        m_horizontalScrollGestureState.interrupt();
    }
    resolvePendingHoldIfReleased();
    return m_inputSuppressionState.keyCodes.remove(keyCode) ? TapDecision::swallow : TapDecision::pass;
}

TapDecision GlobalShortcutEngine::handleFlagsChanged(InputEvent& event)
{
    const ShortcutModifiers previous = m_currentModifiers;
    TapDecision decision = trackModifierPress(event);
    const ShortcutModifiers current = modifiersOf(event);
    // Swallowing the release of a modifier the output pressed (putting back one the user held while
    // its press was swallowed) would leave it down in the application for good. Presses stay
    // swallowed: their releases would be.
    const ShortcutModifiers released{previous.rawValue & ~current.rawValue};
    if (decision == TapDecision::swallow && !(released & m_modifiersLeftDownByOutput).isEmpty())
        decision = TapDecision::pass;
    if (decision == TapDecision::pass)
        m_modifiersLeftDownByOutput = m_modifiersLeftDownByOutput & current;
    return decision;
}

TapDecision GlobalShortcutEngine::trackModifierPress(InputEvent& event)
{
    const ShortcutModifiers current = modifiersOf(event);
    const ShortcutModifiers previous = m_currentModifiers;
    m_currentModifiers = current;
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

void GlobalShortcutEngine::offerModifierOnlyCandidate(ShortcutModifiers modifiers)
{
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

TapDecision GlobalShortcutEngine::finishModifierPress(ShortcutModifiers previous)
{
    const ModifierOnlyRelease release = m_modifierOnlyState.released(previous, hasModifierOnlyHold());
    m_currentModifiers = {};
    switch (release.effect) {
    case ModifierOnlyRelease::Effect::execute: {
        const ModifierOnlyCandidate& candidate = *release.candidate;
        queueMatchedExecution({candidate.frontmostBundleIdentifier, candidate.frontmostProcessIdentifier},
            candidate.trigger, *candidate.normalBindingID);
        break;
    }
    case ModifierOnlyRelease::Effect::releaseHold:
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

std::optional<TapDecision> GlobalShortcutEngine::applyModifierOnlyInputPress(
    ModifierOnlyTriggerRuntimeState::InputPressEffect effect, bool isSuppressed)
{
    switch (effect) {
    case ModifierOnlyTriggerRuntimeState::InputPressEffect::keepArmed:
        // Neither matched nor suppressed, but an input whose press was consumed earlier keeps its
        // repeats consumed.
        return isSuppressed ? TapDecision::swallow : TapDecision::pass;
    case ModifierOnlyTriggerRuntimeState::InputPressEffect::interrupt:
        clearModifierOnlyHold();
        return std::nullopt;
    case ModifierOnlyTriggerRuntimeState::InputPressEffect::none:
        return std::nullopt;
    }
    return std::nullopt;
}

void GlobalShortcutEngine::interruptModifierOnlyPress()
{
    m_modifierOnlyState.interrupt();
    clearModifierOnlyHold();
}

bool GlobalShortcutEngine::hasModifierOnlyHold() const
{
    return m_pendingHoldState && m_pendingHoldState->inputTrigger.kind == ShortcutTrigger::Kind::modifiersOnly;
}

void GlobalShortcutEngine::clearModifierOnlyHold()
{
    if (hasModifierOnlyHold())
        m_pendingHoldState.reset();
}

// MARK: Key sequences

KeyboardSequenceMatch GlobalShortcutEngine::matchKeyboardChord(ShortcutModifiers modifiers) const
{
    KeyboardSequenceMatch match;
    match.trigger = keyboardTrigger(m_keyboardChordProgress.keyCodes, modifiers);
    const std::optional<QString>& frontmost = m_activeApplicationContext.bundleIdentifier;
    match.exactCandidates = m_bindings.runtimeCandidates(match.trigger, frontmost);
    match.hasLongerCandidate = m_bindings.hasLongerKeyboardCandidate(match.trigger, frontmost);
    return match;
}

TapDecision GlobalShortcutEngine::extendKeyboardSequence(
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
    if (match.hasHoldCandidates()) {
        const auto plan = HoldActivationPlan::make(
            match.exactCandidates, match.trigger, m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers);
        if (!plan) {
            cancelKeyboardSequence(true);
            return TapDecision::pass;
        }
        storePendingHold(*plan);
    }
    recordKeyboardSequenceElement(event);
    if (started || !m_keyboardSequenceTimeoutToken)
        scheduleKeyboardSequenceTimeout();
    return TapDecision::swallow;
}

TapDecision GlobalShortcutEngine::resolveKeyboardSequenceMismatch(const InputEvent& event, qint64)
{
    if (!m_keyboardSequenceState.context) {
        m_keyboardChordProgress.keyCodes.clear();
        return TapDecision::pass;
    }
    const KeyboardSequenceResolution resolution
        = m_keyboardSequenceState.resolution(sequenceResolutionMayAwait());
    if (resolution.kind == KeyboardSequenceResolution::Kind::replay) {
        // Replayed behind the withheld keys, so the application sees them in typing order.
        recordKeyboardSequenceElement(event);
        applyKeyboardSequenceResolution(resolution, true);
        return TapDecision::swallow;
    }
    applyKeyboardSequenceResolution(resolution, true);
    return TapDecision::pass;
}

void GlobalShortcutEngine::resolveKeyboardSequenceOnInterruption()
{
    if (!m_keyboardSequenceState.context)
        return;
    applyKeyboardSequenceResolution(m_keyboardSequenceState.resolution(sequenceResolutionMayAwait()), true);
}

bool GlobalShortcutEngine::sequenceResolutionMayAwait() const
{
    return m_pendingHoldState && m_keyboardSequenceState.context
        && m_pendingHoldState->inputTrigger == m_keyboardSequenceState.context->trigger;
}

void GlobalShortcutEngine::applyKeyboardSequenceResolution(
    const KeyboardSequenceResolution& resolution, bool replayingBufferedEvents)
{
    if (!m_keyboardSequenceState.context) {
        resetKeyboardSequenceState();
        return;
    }
    m_keyboardSequenceTimeoutToken.reset();
    const KeyboardSequenceRuntimeContext context = *m_keyboardSequenceState.context;
    switch (resolution.kind) {
    case KeyboardSequenceResolution::Kind::execute: {
        if (replayingBufferedEvents && context.exactFallbackElementCount)
            replayBufferedKeyboardEvents(*context.exactFallbackElementCount, context);
        const ShortcutTrigger trigger = context.exactFallbackTrigger.value_or(context.trigger);
        resetKeyboardSequenceState();
        if (resolution.binding)
            queueResolvedExecution({context.originalBundleIdentifier, context.originalProcessIdentifier},
                *resolution.binding, trigger);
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
        if (replayingBufferedEvents && context.exactFallbackElementCount)
            replayBufferedKeyboardEvents(*context.exactFallbackElementCount, context);
        resetKeyboardSequenceState();
        return;
    }
}

void GlobalShortcutEngine::bufferKeyboardEvent(const InputEvent& event, qsizetype sequenceElementIndex)
{
    // An event that cannot be copied is never replayed; its suppression still holds.
    if (auto copy = m_eventPosting.copyEvent(event))
        m_bufferedKeyboardEvents.append({std::move(*copy), sequenceElementIndex});
}

void GlobalShortcutEngine::recordKeyboardSequenceElement(const InputEvent& event)
{
    const qsizetype index = std::max<qsizetype>(0, m_keyboardChordProgress.keyCodes.size() - 1);
    m_sequenceElementIndexByHeldKeyCode.insert(event.keyCode, index);
    bufferKeyboardEvent(event, index);
    m_inputSuppressionState.keyCodes.insert(event.keyCode);
}

void GlobalShortcutEngine::scheduleKeyboardSequenceTimeout()
{
    const QUuid token = QUuid::createUuid();
    m_keyboardSequenceTimeoutToken = token;
    m_scheduler.globalQueue()->asyncAfter(keyboardSequenceTimeout, [weak = weak_from_this(), token] {
        if (const auto engine = weak.lock())
            engine->toEventThread(
                [token](GlobalShortcutEngine& e) { e.handleKeyboardSequenceTimeout(token); });
    });
}

void GlobalShortcutEngine::handleKeyboardSequenceTimeout(const QUuid& token)
{
    if (m_keyboardSequenceTimeoutToken != token || !m_keyboardSequenceState.context)
        return;
    applyKeyboardSequenceResolution(m_keyboardSequenceState.resolution(sequenceResolutionMayAwait()), true);
}

// MARK: Holds

void GlobalShortcutEngine::storePendingHold(const HoldActivationPlan& plan)
{
    m_pendingHoldState = PendingHoldState::start(plan, m_scheduler.clock().uptime(),
        m_activeApplicationContext.bundleIdentifier, m_activeApplicationContext.processIdentifier);
}

std::optional<TapDecision> GlobalShortcutEngine::applyPendingHoldPress(
    PendingHoldState::KeyDownEffect effect, QSet<qint64>& suppressed, qint64 code)
{
    switch (effect) {
    case PendingHoldState::KeyDownEffect::keepAndPass:
        return TapDecision::pass;
    case PendingHoldState::KeyDownEffect::keepAndSwallow:
        return TapDecision::swallow;
    case PendingHoldState::KeyDownEffect::clearAndSwallow:
        m_pendingHoldState.reset();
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

void GlobalShortcutEngine::markPendingHoldReleased()
{
    if (m_pendingHoldState)
        m_pendingHoldState->markReleased(m_scheduler.clock().uptime());
}

void GlobalShortcutEngine::resolvePendingHoldIfReleased()
{
    if (!m_pendingHoldState || !m_pendingHoldState->releaseElapsed
        || !m_pendingHoldState->requirements.isReleased(
            m_heldKeyCodes, m_heldMouseButtons, m_currentModifiers))
        return;
    const PendingHoldState pending = *m_pendingHoldState;
    m_pendingHoldState.reset();
    const std::optional<ShortcutBinding> selected = HoldActivationPlan::selectBinding(
        *pending.releaseElapsed, pending.holdBindings, pending.normalBinding);
    if (m_keyboardSequenceState.context && m_keyboardSequenceState.context->trigger == pending.inputTrigger) {
        // The sequence runs the choice when it resolves.
        m_keyboardSequenceState.recordPhysicalActivation(selected);
        return;
    }
    if (selected)
        queueResolvedExecution({pending.frontmostBundleIdentifier, pending.frontmostProcessIdentifier},
            *selected, pending.inputTrigger);
}

// A matched press is swallowed with its release and queues its action with the press's pointer
// location, or starts a pending hold that its release resolves.
TapDecision GlobalShortcutEngine::handleMouseDown(InputEvent& event)
{
    m_horizontalScrollGestureState.interrupt();
    const qint64 button = event.mouseButton;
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
        queueMatchedExecution(m_activeApplicationContext, trigger, candidates.front().id, event.location);
    }
    m_inputSuppressionState.mouseButtons.insert(button);
    return TapDecision::swallow;
}

TapDecision GlobalShortcutEngine::handleMouseUp(InputEvent& event)
{
    const qint64 button = event.mouseButton;
    if (m_pendingHoldState && m_pendingHoldState->requirements.mouseButton == button)
        markPendingHoldReleased();
    m_heldMouseButtons.remove(button);
    resolvePendingHoldIfReleased();
    return m_inputSuppressionState.mouseButtons.remove(button) ? TapDecision::swallow : TapDecision::pass;
}

// Drags always reach the application, also while their button's press was swallowed.
TapDecision GlobalShortcutEngine::handleMouseDragged(InputEvent&)
{
    m_horizontalScrollGestureState.interrupt();
    if (m_keyboardSequenceState.context)
        resolveKeyboardSequenceOnInterruption();
    m_pendingHoldState.reset();
    return TapDecision::pass;
}

namespace {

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

TapDecision GlobalShortcutEngine::handleScrollWheel(InputEvent& event)
{
    const ScrollSample sample = scrollSample(event);
    const double timestamp = scrollEventTimestamp(event, m_scheduler.clock());
    const ShortcutModifiers modifiers = m_currentModifiers;
    if (sample.isMomentum) {
        if (m_horizontalScrollGestureState.activeContext)
            return continueHorizontalScrollGesture(event, sample, modifiers, timestamp);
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
    if (!(magnitude > 0)) {
        if (!sample.isMomentum && sample.scrollPhase == platform::ScrollPhase::ended && magnitude == 0)
            return TapDecision::pass;
        return passUnconverted();
    }
    // A gesture keeps its direction only while it runs: once its gap has passed, the next movement
    // is classified afresh.
    const auto isRunning = [timestamp](const std::optional<double>& lastEventTimestamp, double maximumGap) {
        return lastEventTimestamp && timestamp >= *lastEventTimestamp
            && timestamp - *lastEventTimestamp <= maximumGap;
    };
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
        = loweredBundleIdentifier(m_activeApplicationContext.bundleIdentifier);
    const std::optional<qint32> frontmostProcessIdentifier = m_activeApplicationContext.processIdentifier;

    if (const auto actionDirection = horizontalScrollDirection(binding->action)) {
        resetScrollTriggerState();
        if (sample.isMomentum) {
            // A tail never starts a conversion.
            m_horizontalScrollGestureState = {};
            return TapDecision::pass;
        }
        const HorizontalScrollConversionContext context{
            binding->id, trigger, frontmostBundleIdentifier, frontmostProcessIdentifier, *actionDirection};
        const auto begun = m_horizontalScrollGestureState.begin(context, sample.isContinuous, timestamp);
        if (!begun.shouldConvert)
            return TapDecision::swallow;
        if (convertHorizontalScroll(event, context, sample, timestamp) && begun.startsNewGesture)
            reportBindingTriggered(binding->id);
        return TapDecision::pass;
    }

    m_horizontalScrollGestureState = {};
    const ScrollTriggerRuntimeContext context{binding->id, *direction, heldKeyCode, modifiers,
        frontmostBundleIdentifier, frontmostProcessIdentifier, sample.isContinuous};
    switch (m_scrollRuntimeState.process(sample.isMomentum, context, magnitude, timestamp)) {
    case ScrollTriggerOutcome::pass:
        return TapDecision::pass;
    case ScrollTriggerOutcome::consume:
        return TapDecision::swallow;
    case ScrollTriggerOutcome::fire:
        queueMatchedExecution(m_activeApplicationContext, trigger, binding->id);
        return TapDecision::swallow;
    }
    return TapDecision::pass;
}

TapDecision GlobalShortcutEngine::continueHorizontalScrollGesture(
    InputEvent& event, const ScrollSample& sample, const ShortcutModifiers& modifiers, double timestamp)
{
    if (!m_horizontalScrollGestureState.activeContext)
        return TapDecision::pass;
    const HorizontalScrollConversionContext active = *m_horizontalScrollGestureState.activeContext;
    // The context this event would start, when it still goes the active conversion's way.
    std::optional<HorizontalScrollConversionContext> context;
    if (m_heldKeyCodes.size() <= 1 && active.trigger.scrollDirection) {
        const auto direction = ScrollTriggerRuntimeState::classifyDirection(
            active.trigger.scrollDirection, sample.horizontal, sample.vertical)
                                   .direction;
        if (direction == active.trigger.scrollDirection) {
            const ShortcutTrigger trigger
                = ShortcutTrigger::scroll(*direction, modifiers, singleHeldKeyCode());
            const std::optional<ShortcutBinding> binding = trigger == active.trigger
                ? firstNormalPressCandidate(trigger, m_activeApplicationContext.bundleIdentifier)
                : std::nullopt;
            if (binding && binding->id == active.bindingID
                && horizontalScrollDirection(binding->action) == active.actionDirection)
                context = HorizontalScrollConversionContext{binding->id, trigger,
                    loweredBundleIdentifier(m_activeApplicationContext.bundleIdentifier),
                    m_activeApplicationContext.processIdentifier, active.actionDirection};
        }
    }
    switch (m_horizontalScrollGestureState.continueGesture(context, timestamp)) {
    case HorizontalScrollContinuation::pass:
        return TapDecision::pass;
    case HorizontalScrollContinuation::swallow:
        return TapDecision::swallow;
    case HorizontalScrollContinuation::convert:
        convertHorizontalScroll(event, active, sample, timestamp);
        return TapDecision::pass;
    }
    return TapDecision::pass;
}

std::optional<qint64> GlobalShortcutEngine::singleHeldKeyCode() const
{
    return m_heldKeyCodes.size() == 1 ? std::optional<qint64>(m_heldKeyCodes[0]) : std::nullopt;
}

bool GlobalShortcutEngine::convertHorizontalScroll(InputEvent& event,
    const HorizontalScrollConversionContext& context, const ScrollSample& sample, double timestamp)
{
    const bool failed = m_horizontalScrollExecutor->convert(event, context.actionDirection,
        sample.isContinuous, sample.isMomentum, sample.scrollPhase, sample.momentumPhase, sample.magnitude());
    if (!failed)
        return true;
    m_horizontalScrollGestureState = {};
    reportHorizontalScrollFailure(context.bindingID, timestamp);
    return false;
}

// MARK: Execution

void GlobalShortcutEngine::queueMatchedExecution(const ApplicationIdentity& frontmost,
    const ShortcutTrigger& trigger, const QUuid& bindingID, const std::optional<QPointF>& pointerLocation)
{
    laterOnEventThread([frontmost, trigger, bindingID, pointerLocation](GlobalShortcutEngine& e) {
        e.executeMatchedBinding(frontmost, trigger, bindingID, pointerLocation);
    });
}

void GlobalShortcutEngine::queueResolvedExecution(
    const ApplicationIdentity& frontmost, const ShortcutBinding& binding, const ShortcutTrigger& trigger)
{
    laterOnEventThread([frontmost, binding, trigger](GlobalShortcutEngine& e) {
        e.executeResolvedBinding(frontmost, binding, trigger);
    });
}

bool GlobalShortcutEngine::isStillInApplication(const ApplicationIdentity& snapshot)
{
    return tapIsEnabled()
        && loweredBundleIdentifier(m_activeApplicationContext.bundleIdentifier)
        == loweredBundleIdentifier(snapshot.bundleIdentifier)
        && m_activeApplicationContext.processIdentifier == snapshot.processIdentifier;
}

void GlobalShortcutEngine::executeMatchedBinding(const ApplicationIdentity& snapshot,
    const ShortcutTrigger& trigger, const std::optional<QUuid>& bindingID,
    const std::optional<QPointF>& pointerLocation)
{
    if (!isStillInApplication(snapshot))
        return;
    const std::optional<ShortcutBinding> first
        = firstNormalPressCandidate(trigger, snapshot.bundleIdentifier);
    if (!first)
        return;
    // Edited since the input so that another shortcut now comes first: the input meant the old one.
    if (bindingID && *bindingID != first->id)
        return;
    execute(*first, pointerLocation, snapshot.bundleIdentifier);
}

std::optional<ShortcutBinding> GlobalShortcutEngine::firstNormalPressCandidate(
    const ShortcutTrigger& trigger, const std::optional<QString>& frontmostBundleIdentifier) const
{
    const ShortcutBinding* first = m_bindings.firstNormalPressCandidate(trigger, frontmostBundleIdentifier);
    return first ? std::optional<ShortcutBinding>(*first) : std::nullopt;
}

void GlobalShortcutEngine::executeResolvedBinding(
    const ApplicationIdentity& snapshot, const ShortcutBinding& binding, const ShortcutTrigger& trigger)
{
    if (!isStillInApplication(snapshot))
        return;
    const QList<ShortcutBinding>& bindings = m_bindings.bindings();
    const auto current = std::find_if(
        bindings.begin(), bindings.end(), [&](const ShortcutBinding& b) { return b.id == binding.id; });
    if (current == bindings.end())
        return;
    if (!(*current == binding) || !current->isEnabled || !current->isRuntimeEligible()
        || !current->hasInputIdentity(trigger))
        return;
    const QList<ShortcutBinding> candidates
        = m_bindings.runtimeCandidates(trigger, snapshot.bundleIdentifier);
    if (std::none_of(candidates.begin(), candidates.end(),
            [&](const ShortcutBinding& b) { return b.id == binding.id; }))
        return;
    execute(*current, std::nullopt, std::nullopt);
}

void GlobalShortcutEngine::execute(const ShortcutBinding& binding,
    const std::optional<QPointF>& pointerLocation, const std::optional<QString>& frontmostBundleIdentifier)
{
    ShortcutAction action = binding.action;
    if (binding.triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper) {
        const auto hyper = binding.hyperOutputAction();
        if (!hyper) {
            reportBindingExecutionFailed(binding.id, failureHyperOutput);
            return;
        }
        action = *hyper;
    }
    // Horizontal scrolling is done by rewriting the scroll events themselves, never from here.
    if (action.isHorizontalScroll()) {
        reportBindingExecutionFailed(binding.id, failureHorizontalScrollWithoutScroll);
        return;
    }
    if (action.kind == ShortcutAction::Kind::increaseVolume
        || action.kind == ShortcutAction::Kind::decreaseVolume) {
        m_systemVolumeController->adjust(action.kind == ShortcutAction::Kind::increaseVolume
                ? SystemVolumeAdjustment::increase
                : SystemVolumeAdjustment::decrease,
            binding.id);
        return;
    }
    const ShortcutModifiers releasedModifiers = binding.trigger.kind == ShortcutTrigger::Kind::modifiersOnly
            && binding.activationMode == ShortcutActivationMode::normalPress
        ? binding.trigger.modifiers
        : ShortcutModifiers{};
    const bool targetsPointer = pointerLocation && binding.isFinderPointerTargetAction()
        && frontmostBundleIdentifier
        && bundleIdentifierKey(*frontmostBundleIdentifier)
            == QLatin1String(platform::fileManagerBundleIdentifier);
    auto completion
        = [weak = weak_from_this(), bindingID = binding.id](const BuiltInActionExecutor::Result& result) {
              if (const auto engine = weak.lock())
                  engine->completeExecution(result, bindingID);
          };
    if (targetsPointer)
        m_builtInActionExecutor->executeTargetingPointer(
            action, releasedModifiers, *pointerLocation, completion);
    else
        m_builtInActionExecutor->execute(action, releasedModifiers, completion);
}

void GlobalShortcutEngine::completeExecution(
    const BuiltInActionExecutor::Result& result, const QUuid& bindingID)
{
    if (result)
        reportBindingExecutionFailed(bindingID, result->description(m_vocabulary));
    else
        reportBindingTriggered(bindingID);
}

void GlobalShortcutEngine::reportVolumeFailure(
    SystemVolumeController::Failure failure, const QUuid& bindingID)
{
    if (m_volumeFailureReportTimes.admit(bindingID, m_scheduler.clock().uptime()))
        reportBindingExecutionFailed(bindingID, SystemVolumeController::description(failure));
}

void GlobalShortcutEngine::reportHorizontalScrollFailure(const QUuid& bindingID, double timestamp)
{
    if (m_horizontalFailureReportTimes.admit(bindingID, timestamp))
        reportBindingExecutionFailed(bindingID, failureScrollConversion);
}

} // namespace tav
