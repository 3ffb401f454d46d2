/*
 * Runs one input event tap on a dedicated event thread and turns the matching core's answers into
 * posted events, timers, actions and reports. A tapped event goes through eventTapCallback and
 * handleEvent to the core, and carryOut performs the effects that come back. Matched shortcuts are
 * queued behind the callback and check the state again before they act. The tap, the core and the
 * throttle tables belong to the event thread and have no lock, so other threads hop there with
 * work that holds the engine weakly. stop() only removes the tap, while shutdown() also ends the
 * thread and is final.
 */
#include "TAV/engine/GlobalShortcutEngine.h"

#include "TAV/model/Identifiers.h"
#include "TAV/model/TAVPermissionSnapshot.h"

#include <algorithm>

namespace tav {

using platform::InputEvent;
using platform::InputEventType;
using platform::TapDecision;

// MARK: Values

bool FailureReportThrottle::admit(const QUuid& bindingID, double time)
{
    const auto last = m_lastReportTimes.constFind(bindingID);
    // With a window of 2.5 and a report at 10.0, failures from 10.0 up to just before 12.5 are
    // dropped and one at 12.5 is admitted. A failure at 9.0 fails the `<=` test and is admitted
    // too; without that test the negative difference would count as inside the window.
    if (last != m_lastReportTimes.constEnd() && last.value() <= time && time - last.value() < m_window)
        return false;
    // Dropped failures do not move the start of the window, so a shortcut that keeps failing is
    // still reported once per window instead of falling silent.
    m_lastReportTimes.insert(bindingID, time);
    return true;
}

// Keeps entries of deleted shortcuts from piling up. The ids are put in a set first, so each table
// entry costs one hash lookup and not a walk through the list.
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
    // A type left out of this list is not asked for. The two tapDisabled types that handleEvent
    // checks are notices about the tap itself and are not part of the mask.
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

const QString statusTapLost = QStringLiteral("TAV can no longer monitor keyboard and mouse input.");
// A function and not a constant, because the sentence starts with the vocabulary's word for the
// system, which is known only at run time.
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
    , m_core([&posting = platform.eventPosting](const InputEvent& event) { return posting.copyEvent(event); })
{
}

std::shared_ptr<GlobalShortcutEngine> GlobalShortcutEngine::make(
    const platform::Platform& platform, Outputs outputs)
{
    auto engine = std::make_shared<GlobalShortcutEngine>(PrivateToken{}, platform, std::move(outputs));
    // Weak references to the engine exist only once a shared_ptr owns it, so the callbacks are
    // wired here and not in the constructor. They must stay weak: the engine owns the volume
    // controller, and a strong capture in its callbacks would form a cycle that keeps both alive.
    const std::weak_ptr<GlobalShortcutEngine> weak = engine;
    // A success needs no hop, since reporting it touches no event-thread state and goes to the
    // main queue by itself.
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
              // Taken as a value before the hop, because the queued work may run after this
              // callback has returned.
              const ApplicationIdentity identity = ApplicationIdentity::of(application);
              alive->toEventThread(
                  [identity](GlobalShortcutEngine& e) { e.updateActiveApplication(identity); });
          });
    return engine;
}

GlobalShortcutEngine::~GlobalShortcutEngine()
{
    // Goes first, so that no further activation is delivered to an engine that is being taken
    // down.
    if (m_workspaceActivationObserver)
        m_workspace.removeObserver(*m_workspaceActivationObserver);
    // Off the event thread the hop finds the engine gone and the tap goes with the engine's fields;
    // no queued work can reach them, since all of it holds the engine weakly.
    shutdown();
}

void GlobalShortcutEngine::shutdown()
{
    {
        // The lock covers the flag only and is released before the hop, which can take up to
        // eventThreadAnswerLimit. A second caller therefore returns at once, possibly while the
        // first is still shutting down.
        std::lock_guard lock(m_shutdownLock);
        if (m_didShutdown)
            return;
        m_didShutdown = true;
    }
    // Must come before the thread is stopped, since a stopped thread refuses the hop and the tap
    // would not be removed here.
    onEventThread<bool>([](GlobalShortcutEngine& e) {
        e.removeEventTap(false);
        return true;
    });
    // Also after a timed-out wait: the outputs and the thread must stop either way.
    m_syntheticKeyboardEmitter->stop();
    m_systemVolumeController->stop();
    // From here on the hop from another thread is refused, so a later start() or restart() answers
    // false.
    m_eventThread->stop();
}

// MARK: The event-thread hop

template <typename Result>
std::optional<Result> GlobalShortcutEngine::onEventThread(std::function<Result(GlobalShortcutEngine&)> body)
{
    // Queueing and waiting here would block the very thread that has to answer, until the limit
    // ran out.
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
              // Computed before the box is locked, so a caller whose wait has ended is not held up
              // by a long body.
              std::optional<Result> result;
              if (const auto engine = weak.lock())
                  result = body(*engine);
              {
                  std::lock_guard lock(box->mutex);
                  box->result = std::move(result);
              }
              // Sent after the result is stored, and also when the engine was gone, so the caller
              // neither misses a finished result nor waits out the limit for a body that will not
              // run.
              answered->signal();
          });
    // No answer does not mean that nothing happened: after a timeout the queued body is not
    // withdrawn and can still run.
    if (!accepted || !answered->wait(eventThreadAnswerLimit))
        return std::nullopt;
    std::lock_guard lock(box->mutex);
    return box->result;
}

void GlobalShortcutEngine::toEventThread(std::function<void(GlobalShortcutEngine&)> work)
{
    if (m_eventThread->isCurrentThread()) {
        // Inline work runs ahead of anything already queued. Callers that need it to come after
        // the current task use laterOnEventThread.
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
    // Never inline, even on the event thread. This lets the tap callback return before an action
    // runs or the tap is removed.
    m_eventThread->performAsync([weak = weak_from_this(), work = std::move(work)] {
        if (const auto engine = weak.lock())
            work(*engine);
    });
}

// MARK: Public operations

void GlobalShortcutEngine::updateBindings(const QList<ShortcutBinding>& bindings)
{
    // Built here, so the event thread only compares and swaps; against the list handed over last,
    // so a list after one edit costs little more than that edit.
    ShortcutCandidateIndex index;
    {
        // Held while the index is built, so simultaneous updates take turns and each builds on the
        // one before it. It is released before the hop.
        const std::lock_guard lock(m_indexLock);
        index = ShortcutCandidateIndex::ofActive(bindings, m_lastIndex);
        // Records the list handed over last, not the one the core holds, so it moves on even if
        // the hop below gets no answer.
        m_lastIndex = index;
    }
    onEventThread<bool>([index = std::move(index)](GlobalShortcutEngine& e) {
        e.applyBindings(index);
        return true;
    });
}

void GlobalShortcutEngine::clearPendingHold()
{
    onEventThread<bool>([](GlobalShortcutEngine& e) {
        e.m_core.clearPendingHold();
        return true;
    });
}

bool GlobalShortcutEngine::isEventTapEnabled()
{
    // No answer from the event thread counts as not enabled.
    return onEventThread<bool>([](GlobalShortcutEngine& e) { return e.tapIsEnabled(); }).value_or(false);
}

bool GlobalShortcutEngine::start()
{
    // Read on the calling thread and carried over as a value, so the event thread does not query
    // the workspace here.
    const ApplicationIdentity frontmost = frontmostApplicationIdentity();
    return onEventThread<bool>([frontmost](GlobalShortcutEngine& e) {
        // Set before the tap is installed, so the first tapped event already meets a known active
        // application.
        e.m_core.setActiveApplication(frontmost);
        return e.installEventTap();
    }).value_or(false);
}

bool GlobalShortcutEngine::restart()
{
    const ApplicationIdentity frontmost = frontmostApplicationIdentity();
    return onEventThread<bool>([frontmost](GlobalShortcutEngine& e) {
        // installEventTap keeps a tap that is enabled, so without this removal a restart would
        // change little. The new tap also gets a fresh automatic re-enable.
        e.removeEventTap(true);
        e.m_core.setActiveApplication(frontmost);
        return e.installEventTap();
    }).value_or(false);
}

void GlobalShortcutEngine::stop()
{
    // The event thread keeps running, so a later start() can install a new tap.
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
    if (index.bindings() == m_core.bindings().bindings())
        return;
    carryOut(m_core.applyBindings(std::move(index)));
    m_syntheticKeyboardEmitter->cancelPendingEmissions();
    // Read back from the core, because `index` was moved into it above.
    m_horizontalFailureReportTimes.retain(m_core.bindings().bindings());
    m_volumeFailureReportTimes.retain(m_core.bindings().bindings());
}

// MARK: The core's answers

void GlobalShortcutEngine::carryOut(matching::Effects effects, InputEvent* event)
{
    for (const matching::Effect& effect : effects) {
        if (const auto* post = std::get_if<matching::PostToProcess>(&effect)) {
            m_eventPosting.postToProcess(post->processIdentifier, post->event);
        } else if (const auto* matched = std::get_if<matching::ExecuteMatched>(&effect)) {
            // The effect is copied into the work, since `effects` is gone by the time the work
            // runs.
            laterOnEventThread([matched = *matched](GlobalShortcutEngine& e) {
                e.executeMatchedBinding(
                    matched.frontmost, matched.trigger, matched.bindingID, matched.pointerLocation);
            });
        } else if (const auto* resolved = std::get_if<matching::ExecuteResolved>(&effect)) {
            laterOnEventThread([resolved = *resolved](GlobalShortcutEngine& e) {
                e.executeResolvedBinding(resolved.frontmost, resolved.binding, resolved.trigger);
            });
        } else if (const auto* timer = std::get_if<matching::StartSequenceTimer>(&effect)) {
            // The timer fires on a global queue, so it has to hop back before it touches the core.
            // Nothing here cancels it; the token goes back to the core to say which wait ran out.
            m_scheduler.globalQueue()->asyncAfter(
                timer->delay, [weak = weak_from_this(), token = timer->token] {
                    if (const auto engine = weak.lock())
                        engine->toEventThread([token](GlobalShortcutEngine& e) {
                            // Carried out without an event, so a scroll conversion among these
                            // effects would be skipped.
                            e.carryOut(e.m_core.keyboardSequenceTimedOut(token));
                        });
                });
        } else if (const auto* conversion = std::get_if<matching::ConvertHorizontalScroll>(&effect)) {
            // Only ever asked for while its scroll event is being handled.
            if (event && convertHorizontalScroll(*event, conversion->context, conversion->sample,
                    conversion->timestamp) && conversion->reportsTrigger)
                reportBindingTriggered(conversion->context.bindingID);
        }
    }
}

// MARK: Reports

template <typename Call> void GlobalShortcutEngine::onMainQueue(Call call)
{
    // A report still queued when the engine is destroyed is dropped.
    m_mainQueue->async([weak = weak_from_this(), call = std::move(call)] {
        if (const auto engine = weak.lock())
            call(*engine);
    });
}

void GlobalShortcutEngine::reportStatus(bool isActive, const std::optional<QString>& message)
{
    onMainQueue([isActive, message](GlobalShortcutEngine& e) {
        // The handler is looked up when the report is delivered, not when it is made, so the event
        // thread never reads it.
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
    // Calling start() with a tap in place keeps that tap if it is enabled or can be enabled, but
    // still resets the input state and reports the status again. A tap that stays disabled is
    // removed and replaced below.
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

    // Each tap gets its own context, shared with its callback, so removeEventTap can cut off an
    // old tap without touching its successor.
    auto context = std::make_shared<EventTapCallbackContext>();
    context->engine = weak_from_this();
    const auto callback = [context](InputEvent& event) { return eventTapCallback(context, event); };
    auto tap = m_eventTaps.createSessionTap(platform::TapPlacement::head, tapEventMask, callback);
    // The tail placement is tried only when the head is refused.
    if (!tap)
        tap = m_eventTaps.createSessionTap(platform::TapPlacement::tail, tapEventMask, callback);
    if (!tap) {
        // Permissions are looked up only after both placements failed, to word the reason.
        const TAVPermissionSnapshot permissions{
            m_inputAccess.preflightListenAccess(), m_inputAccess.preflightPostAccess()};
        reportStatus(false, permissions.monitoringFailureText(m_vocabulary));
        return false;
    }
    if (!tap->attach(m_eventThread->runLoop())) {
        // The tap is not yet in m_eventTap, so removeEventTap would not reach it and it is
        // invalidated by hand.
        tap->invalidate();
        reportStatus(false, statusNoRunLoopSource);
        return false;
    }
    // Both are stored before the tap is enabled, so that removeEventTap below can undo the
    // installation if enabling fails.
    m_callbackContext = std::move(context);
    m_eventTap = std::move(tap);
    m_eventTap->setEnabled(true);
    if (m_eventTap->isEnabled()) {
        // The only place that gives the automatic re-enable back: one for each new tap.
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
    // Input made while no tap was listening went unseen, so the core starts from the modifiers
    // that are down now.
    carryOut(m_core.resetAfterInstall(combinedSessionModifiers()));
}

void GlobalShortcutEngine::removeEventTap(bool replayingBufferedEvents)
{
    // Also works without a tap: pending output is still cancelled, the core told and the throttles
    // cleared, so stop() before start() is allowed.
    m_syntheticKeyboardEmitter->cancelPendingEmissions();
    if (m_eventTap) {
        m_eventTap->setEnabled(false);
        m_eventTap->invalidate();
        m_eventTap.reset();
    }
    if (m_callbackContext) {
        // Dropping our own reference would not be enough, because the callback holds the context
        // as well.
        m_callbackContext->engine.reset();
        m_callbackContext.reset();
    }
    // Comes after the tap is gone, so events the core asks to have posted do not come back through
    // it.
    carryOut(m_core.tapRemoved(replayingBufferedEvents));
    // Forgetting the report times means the first failure after a restart is reported at once.
    m_horizontalFailureReportTimes.clear();
    m_volumeFailureReportTimes.clear();
}

TapDecision GlobalShortcutEngine::eventTapCallback(
    const std::shared_ptr<EventTapCallbackContext>& context, InputEvent& event)
{
    // The strong reference keeps the engine alive until the callback returns. Without an engine
    // the event passes unchanged, so input still reaches the applications.
    const auto engine = context ? context->engine.lock() : nullptr;
    if (!engine)
        return TapDecision::pass;
    return engine->handleEvent(event);
}

TapDecision GlobalShortcutEngine::handleEvent(InputEvent& event)
{
    switch (event.type) {
    // These are notices and not user input, so they do not go to the core and nothing is passed
    // on.
    case InputEventType::tapDisabledByTimeout:
    case InputEventType::tapDisabledByUserInput:
        handleEventTapDisabled();
        return TapDecision::swallow;
    default:
        break;
    }
    const matching::Outcome outcome = m_core.handle(event, m_scheduler.clock().uptime());
    // The event goes along because a horizontal scroll is rewritten in place, which must be done
    // before the decision is returned.
    if (!outcome.effects.empty())
        carryOut(outcome.effects, &event);
    return outcome.decision;
}

void GlobalShortcutEngine::handleEventTapDisabled()
{
    // Key and button releases may have been missed while the tap was off, so the held state can no
    // longer be relied on.
    carryOut(m_core.clearInputState(true));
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
    // The first disabling of a tap is answered by enabling it again, with an active status. The
    // flag then stays set until a new tap is installed, so a second disabling, however much later,
    // removes the tap and reports it as lost.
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
    // The modifiers are queried only while the core still waits for the application's identity;
    // otherwise it is told that there are none to consider.
    m_core.activeApplicationChanged(identity,
        m_core.isApplicationIdentityPending() ? std::optional(combinedSessionModifiers()) : std::nullopt);
}

// MARK: Horizontal scrolling

bool GlobalShortcutEngine::convertHorizontalScroll(InputEvent& event,
    const HorizontalScrollConversionContext& context, const ScrollSample& sample, double timestamp)
{
    // convert() answers true on failure, the reverse of what this method returns.
    const bool failed = m_horizontalScrollExecutor->convert(event, context.actionDirection,
        sample.isContinuous, sample.isMomentum, sample.scrollPhase, sample.momentumPhase, sample.magnitude());
    if (!failed)
        return true;
    m_core.horizontalScrollConversionFailed();
    reportHorizontalScrollFailure(context.bindingID, timestamp);
    return false;
}

// MARK: Execution

bool GlobalShortcutEngine::isStillInApplication(const ApplicationIdentity& snapshot)
{
    // Work queued before the tap was removed is dropped by the first test. The process identifier
    // is compared as well, because an application that was quit and reopened keeps its bundle
    // identifier: the same bundle under process 400 and then 512 does not match.
    return tapIsEnabled()
        && m_core.activeApplication().loweredBundleIdentifier() == snapshot.loweredBundleIdentifier()
        && m_core.activeApplication().processIdentifier == snapshot.processIdentifier;
}

void GlobalShortcutEngine::executeMatchedBinding(const ApplicationIdentity& snapshot,
    const ShortcutTrigger& trigger, const std::optional<QUuid>& bindingID,
    const std::optional<QPointF>& pointerLocation)
{
    if (!isStillInApplication(snapshot))
        return;
    // Looked up again in the current bindings, so a shortcut deleted since the input no longer
    // runs and an edited one runs in its present form. Without a bindingID, whichever candidate
    // comes first is accepted.
    const std::optional<ShortcutBinding> first
        = m_core.firstNormalPressCandidate(trigger, snapshot.bundleIdentifier);
    if (!first)
        return;
    // Edited since the input so that another shortcut now comes first: the input meant the old one.
    if (bindingID && *bindingID != first->id)
        return;
    execute(*first, pointerLocation, snapshot.bundleIdentifier);
}

void GlobalShortcutEngine::executeResolvedBinding(
    const ApplicationIdentity& snapshot, const ShortcutBinding& binding, const ShortcutTrigger& trigger)
{
    if (!isStillInApplication(snapshot))
        return;
    const QList<ShortcutBinding>& bindings = m_core.bindings().bindings();
    const auto current = std::find_if(
        bindings.begin(), bindings.end(), [&](const ShortcutBinding& b) { return b.id == binding.id; });
    if (current == bindings.end())
        return;
    // The whole binding is compared, not just its id, so any edit made since it was resolved, even
    // to the action alone, cancels it.
    if (!(*current == binding) || !current->isEnabled || !current->isRuntimeEligible()
        || !current->hasInputIdentity(trigger))
        return;
    // It must still be a candidate in this application but need not be the first, unlike in
    // executeMatchedBinding, because the choice was already made when it was resolved.
    const QList<ShortcutBinding> candidates
        = m_core.bindings().runtimeCandidates(trigger, snapshot.bundleIdentifier);
    if (std::none_of(candidates.begin(), candidates.end(),
            [&](const ShortcutBinding& b) { return b.id == binding.id; }))
        return;
    // Without a pointer location and bundle identifier, a resolved shortcut always takes the plain
    // path in execute().
    execute(*current, std::nullopt, std::nullopt);
}

void GlobalShortcutEngine::execute(const ShortcutBinding& binding,
    const std::optional<QPointF>& pointerLocation, const std::optional<QString>& frontmostBundleIdentifier)
{
    // A copy, because the Hyper interpretation replaces the action while the binding stays as it
    // is.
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
    // Volume changes skip the completion below; their outcome comes back through onAdjusted and
    // onFailure, wired in make().
    if (action.kind == ShortcutAction::Kind::increaseVolume
        || action.kind == ShortcutAction::Kind::decreaseVolume) {
        m_systemVolumeController->adjust(action.kind == ShortcutAction::Kind::increaseVolume
                ? SystemVolumeAdjustment::increase
                : SystemVolumeAdjustment::decrease,
            binding.id);
        return;
    }
    // Only a modifiers-only trigger on a normal press hands over its modifiers: Control+Option
    // alone passes those two, while Control+Option+K passes none.
    const ShortcutModifiers releasedModifiers = binding.trigger.kind == ShortcutTrigger::Kind::modifiersOnly
            && binding.activationMode == ShortcutActivationMode::normalPress
        ? binding.trigger.modifiers
        : ShortcutModifiers{};
    // The order of the tests matters, since both optionals must be known to hold a value before
    // the bundle identifier is dereferenced here and the location below.
    const bool targetsPointer = pointerLocation && binding.isFinderPointerTargetAction()
        && frontmostBundleIdentifier
        && bundleIdentifierKey(*frontmostBundleIdentifier)
            == QLatin1String(platform::fileManagerBundleIdentifier);
    // The action may finish after the engine is gone, and its result is then dropped. The thread
    // this runs on does not matter, as both reports go to the main queue.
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
    // A result that holds a value describes a failure; an empty one means success.
    if (result)
        reportBindingExecutionFailed(bindingID, result->description(m_vocabulary));
    else
        reportBindingTriggered(bindingID);
}

void GlobalShortcutEngine::reportVolumeFailure(
    SystemVolumeController::Failure failure, const QUuid& bindingID)
{
    // admit() opens a new window when it says yes, so it is asked only when the report will
    // follow. It runs on the event thread, where make() sends volume failures.
    if (m_volumeFailureReportTimes.admit(bindingID, m_scheduler.clock().uptime()))
        reportBindingExecutionFailed(bindingID, SystemVolumeController::description(failure));
}

void GlobalShortcutEngine::reportHorizontalScrollFailure(const QUuid& bindingID, double timestamp)
{
    // Uses the time that came with the conversion, while volume failures use the scheduler's
    // clock. The separate tables keep the times of one from being compared with the other's and
    // let each have its own window.
    if (m_horizontalFailureReportTimes.admit(bindingID, timestamp))
        reportBindingExecutionFailed(bindingID, failureScrollConversion);
}

} // namespace tav
