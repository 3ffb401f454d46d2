/*
 * Turns a requested key or modifier combination into keyboard events and posts them one at a time,
 * with a delay between them. The public methods only put work on a serial queue, where the core
 * keeps requests in arrival order and runs one emission at a time. Each emission is planned as
 * descriptors, made into events by the sink, posted step by step, and finally compared with the
 * modifiers the user is holding, so that the session ends in step with the keyboard. Results
 * return through a separate callback queue.
 */
#include "TAV/engine/SyntheticKeyboardEvents.h"

#include "TAV/model/Identifiers.h"

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

namespace tav {

QString description(SyntheticKeyboardEmissionFailure failure)
{
    switch (failure) {
    case SyntheticKeyboardEmissionFailure::invalidRequest:
        return QStringLiteral("The keyboard action is invalid.");
    case SyntheticKeyboardEmissionFailure::eventCreationFailed:
        return QStringLiteral("TAV could not prepare the keyboard command.");
    case SyntheticKeyboardEmissionFailure::eventSubmissionFailed:
        return QStringLiteral("TAV could not send the complete keyboard command.");
    case SyntheticKeyboardEmissionFailure::queueFull:
        return QStringLiteral("TAV is still sending other keyboard commands. Try again in a moment.");
    case SyntheticKeyboardEmissionFailure::emitterStopped:
        return QStringLiteral("TAV stopped before the keyboard action could complete.");
    }
    // Reached only for a value that is none of the enumerators.
    return {};
}

SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::key(
    qint64 keyCode, ShortcutModifiers modifiers)
{
    return {Kind::key, keyCode, modifiers, {}};
}

SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::modifiersOnly(ShortcutModifiers modifiers)
{
    // The 0 here only fills the field. It is also a valid key code, so code must ask hasKey()
    // before it reads keyCode.
    return {Kind::modifiersOnly, 0, modifiers, {}};
}

// `releasedModifiers` are those the emitter waits to see go up before it starts. They are also
// left out of the modifiers pressed again at the end.
SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::keyAfterModifierRelease(
    qint64 keyCode, ShortcutModifiers modifiers, ShortcutModifiers releasedModifiers)
{
    return {Kind::keyAfterModifierRelease, keyCode, modifiers, releasedModifiers};
}

SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::modifiersOnlyAfterModifierRelease(
    ShortcutModifiers modifiers, ShortcutModifiers releasedModifiers)
{
    return {Kind::modifiersOnlyAfterModifierRelease, 0, modifiers, releasedModifiers};
}

// Fields the kind does not use are ignored: two modifier-only requests with the same modifiers are
// equal even when their key codes differ.
bool SyntheticKeyboardEmissionRequest::operator==(const SyntheticKeyboardEmissionRequest& other) const
{
    return kind == other.kind && modifiers == other.modifiers && (!hasKey() || keyCode == other.keyCode)
        && (!isAfterModifierRelease() || releasedModifiers == other.releasedModifiers);
}

namespace {

// Clears the bits of `removed`; bits that were not set do no harm. For example 0b0110 without
// 0b0011 gives 0b0100.
ShortcutModifiers without(ShortcutModifiers modifiers, ShortcutModifiers removed)
{
    return {modifiers.rawValue & ~removed.rawValue};
}

// Appends one modifier event and moves the running flag state with it.
void appendModifier(QList<SyntheticKeyboardEventDescriptor>& events, const SyntheticModifierKey& key,
    bool isDown, ShortcutModifiers& flags, qint64 marker)
{
    // The flags change before the event is appended, so a press carries its own modifier and a
    // release no longer does.
    flags = isDown ? (flags | key.modifier) : without(flags, key.modifier);
    events.append({SyntheticKeyboardEventDescriptor::Kind::forModifier(key.modifier), key.keyCode, isDown,
        flags, marker});
}

template <typename Visit> void forEachInPressOrder(ShortcutModifiers modifiers, const Visit& visit)
{
    for (const auto& key : syntheticModifierKeys)
        if (modifiers.contains(key.modifier))
            visit(key);
}

// Walks the same table backwards, so the modifiers pressed last go up first, like nested brackets.
template <typename Visit> void forEachInReleaseOrder(ShortcutModifiers modifiers, const Visit& visit)
{
    for (auto it = std::rbegin(syntheticModifierKeys); it != std::rend(syntheticModifierKeys); ++it)
        if (modifiers.contains(it->modifier))
            visit(*it);
}

} // namespace

// Lifts the held modifiers, presses the requested ones, taps the key if there is one, then undoes
// both steps. With one modifier held and a key wanted with one other modifier, that is six events:
// up, down, key down, key up, up, down. Nothing is posted here; an invalid request gives no list
// at all.
std::optional<QList<SyntheticKeyboardEventDescriptor>> SyntheticKeyboardEventDescriptor::sequence(
    const SyntheticKeyboardEmissionRequest& request, ShortcutModifiers heldModifiers, qint64 marker)
{
    const ShortcutModifiers requested = request.modifiers;
    if (!heldModifiers.isValid() || !requested.isValid())
        return std::nullopt;
    // A key code must lie in 0 to 127, and its modifiers may be empty. Without a key at least two
    // modifiers are needed, so a single modifier alone is refused.
    if (request.hasKey() ? (request.keyCode < 0 || request.keyCode > 127) : requested.count() < 2)
        return std::nullopt;

    QList<SyntheticKeyboardEventDescriptor> events;
    ShortcutModifiers flags = heldModifiers;
    // Held modifiers go up first; otherwise they would add themselves to the requested
    // combination.
    forEachInReleaseOrder(
        heldModifiers, [&](const auto& key) { appendModifier(events, key, false, flags, marker); });
    forEachInPressOrder(
        requested, [&](const auto& key) { appendModifier(events, key, true, flags, marker); });
    if (request.hasKey()) {
        events.append({Kind::key(), request.keyCode, true, requested, marker});
        events.append({Kind::key(), request.keyCode, false, requested, marker});
    }
    forEachInReleaseOrder(
        requested, [&](const auto& key) { appendModifier(events, key, false, flags, marker); });
    // These presses must stay last, one for each held modifier, because startNextEmission() finds
    // where they begin by counting back from the end.
    forEachInPressOrder(
        heldModifiers, [&](const auto& key) { appendModifier(events, key, true, flags, marker); });
    return events;
}

// Leads from the state an emission left to the one wanted: keys go up in reverse order of their
// presses, then surplus modifiers go up, then lacking ones go down. With A and B down and B and C
// wanted, A goes up, C goes down and B gets no event. No keys and equal modifiers give an empty
// list.
QList<SyntheticKeyboardEventDescriptor> SyntheticKeyboardEventDescriptor::reconciliation(
    const QList<qint64>& keyCodes, ShortcutModifiers current, ShortcutModifiers target, qint64 marker)
{
    QList<SyntheticKeyboardEventDescriptor> events;
    for (auto it = keyCodes.crbegin(); it != keyCodes.crend(); ++it)
        events.append({Kind::key(), *it, false, current, marker});
    ShortcutModifiers flags = current;
    forEachInReleaseOrder(without(current, target),
        [&](const auto& key) { appendModifier(events, key, false, flags, marker); });
    forEachInPressOrder(
        without(target, current), [&](const auto& key) { appendModifier(events, key, true, flags, marker); });
    return events;
}

PlatformSyntheticKeyboardEventSink::PlatformSyntheticKeyboardEventSink(
    platform::EventPosting& posting)
    : m_posting(posting)
    , m_source(posting.makeEventSource(platform::EventSourceState::combinedSession))
{
}

std::optional<platform::InputEvent> PlatformSyntheticKeyboardEventSink::makeEvent(
    const SyntheticKeyboardEventDescriptor& descriptor)
{
    // Without an event source every request fails at its first event, and the core reports
    // eventCreationFailed.
    if (!m_source)
        return std::nullopt;
    auto event = m_posting.makeKeyboardEvent(*m_source, descriptor.keyCode, descriptor.isDown);
    if (!event)
        return std::nullopt;
    // The event was made as a key press or release; a modifier has to arrive as a change of flags
    // instead.
    if (descriptor.kind.isModifier())
        event->type = platform::InputEventType::flagsChanged;
    // Replaces the flags the event was made with, so it shows the planned state and not whatever
    // is held at this moment.
    event->flags = platform::flagsFromModifierBits(descriptor.flags.rawValue);
    event->userData = descriptor.marker;
    return event;
}

bool PlatformSyntheticKeyboardEventSink::post(const platform::InputEvent& event)
{
    return m_posting.post(event);
}

// All state below is touched only on the emission queue. Tasks hold the core weakly; completions
// are dropped once the emitter itself is gone.
struct SyntheticKeyboardEventEmitter::Core : std::enable_shared_from_this<Core> {
    // A request that has not started. Its times are on the clock's uptime scale.
    struct PendingEmission {
        SyntheticKeyboardEmissionRequest request;
        SyntheticKeyboardEmissionCompletion completion;
        double earliestStartUptime = 0;
        // Set only when the request names modifiers to wait for; past this time the emission
        // starts even if they are still down.
        std::optional<double> modifierReleaseDeadlineUptime;
    };

    struct ActiveEmission {
        QList<SyntheticKeyboardEvent> events;
        SyntheticKeyboardEmissionCompletion completion;
        // The next event to post; it equals the size of `events` once all have been dealt with.
        qsizetype index = 0;
        // Where the presses that bring back the held modifiers begin; equal to the size of
        // `events` when none were held.
        qsizetype restoreStartIndex = 0;
        ShortcutModifiers expectedReleasedModifiers;
        // The modifiers down as far as the posted events tell, starting from those held. Clean-up
        // after success or failure works from this, so it must follow each post.
        ShortcutModifiers activeModifiers;
        QList<qint64> pressedNonModifierKeyCodes;
        /// Tells the pacing step of this emission from a stale one of an aborted emission.
        quint64 serial = 0;
    };

    Core(const platform::Clock& clock, std::shared_ptr<platform::Queue> queue, Configuration configuration)
        : clock(clock)
        , emissionQueue(std::move(queue))
        , sink(std::move(configuration.sink))
        , callbackQueue(std::move(configuration.callbackQueue))
        , marker(configuration.marker)
        , interEventDelay(configuration.interEventDelay)
        , modifierReleasePropagationDelay(configuration.modifierReleasePropagationDelay)
        , modifierReleasePollInterval(configuration.modifierReleasePollInterval)
        , modifierReleaseMaximumWait(configuration.modifierReleaseMaximumWait)
        , physicalModifierProvider(std::move(configuration.physicalModifierProvider))
        , modifierReleaseStateProvider(std::move(configuration.modifierReleaseStateProvider))
    {
    }

    // Held by reference, so the scheduler's clock has to outlive the core.
    const platform::Clock& clock;
    std::shared_ptr<platform::Queue> emissionQueue;
    std::shared_ptr<SyntheticKeyboardEventPosting> sink;
    std::shared_ptr<platform::Queue> callbackQueue;
    qint64 marker;
    double interEventDelay;
    double modifierReleasePropagationDelay;
    double modifierReleasePollInterval;
    double modifierReleaseMaximumWait;
    std::function<ShortcutModifiers()> physicalModifierProvider;
    std::function<ShortcutModifiers()> modifierReleaseStateProvider;
    QList<PendingEmission> pendingEmissions;
    std::optional<ActiveEmission> activeEmission;
    // Names the one scheduled wake-up that still counts. Clearing it turns a wake-up already on
    // the queue into a no-op.
    std::optional<QUuid> deferredStartToken;
    // Never goes back to false, so a stopped emitter refuses all later requests.
    bool isStopped = false;
    quint64 nextSerial = 1;
    /// Set by the emitter's destructor, read by completions on the callback queue.
    std::atomic<bool> isEmitterDestroyed = false;

    void onQueue(std::function<void(Core&)> work)
    {
        // The lock keeps the core alive while `work` runs; if the core is already gone, the work
        // is dropped without a completion.
        emissionQueue->async([weak = weak_from_this(), work = std::move(work)] {
            if (const auto core = weak.lock())
                work(*core);
        });
    }

    void complete(
        const SyntheticKeyboardEmissionCompletion& completion, SyntheticKeyboardEmissionResult result)
    {
        callbackQueue->async([weak = weak_from_this(), completion, result] {
            const auto core = weak.lock();
            // Checked when the callback runs, not when it is queued, so a result already on its
            // way is also dropped once the emitter is destroyed.
            if (!core || core->isEmitterDestroyed)
                return;
            if (completion)
                completion(result);
        });
    }

    void accept(
        const SyntheticKeyboardEmissionRequest& request, SyntheticKeyboardEmissionCompletion completion)
    {
        if (isStopped) {
            complete(completion, SyntheticKeyboardEmissionFailure::emitterStopped);
            return;
        }
        // The limit counts waiting requests only; the active one has already left the list.
        if (pendingEmissions.size() >= maximumPendingEmissions) {
            complete(completion, SyntheticKeyboardEmissionFailure::queueFull);
            return;
        }
        const double now = clock.uptime();
        PendingEmission pending{request, std::move(completion), now, std::nullopt};
        // The trigger's own modifiers are still on their way up; give their release time to land.
        if (!request.effectiveReleasedModifiers().isEmpty()) {
            // With a propagation delay of 0.05 and a maximum wait of 0.5, a request accepted at
            // 10.0 starts no sooner than 10.05 and waits for the modifiers until 10.5 at most.
            pending.earliestStartUptime = now + modifierReleasePropagationDelay;
            pending.modifierReleaseDeadlineUptime = now + modifierReleaseMaximumWait;
        }
        pendingEmissions.append(std::move(pending));
        // Does nothing while another emission is active; the end of that one calls it again.
        startNextEmission();
    }

    // Starts the oldest request when its time has come. Order is strict: a first request that must
    // wait holds back those behind it, even if they could start at once. The loop goes on past
    // requests that fail before their first event.
    void startNextEmission()
    {
        while (!activeEmission && !pendingEmissions.isEmpty() && !isStopped) {
            const PendingEmission& next = pendingEmissions.first();
            const double now = clock.uptime();
            if (next.earliestStartUptime > now) {
                scheduleDeferredStart(next.earliestStartUptime - now);
                return;
            }
            const ShortcutModifiers released = next.request.effectiveReleasedModifiers();
            // Waits while even one of the named modifiers is still reported down and the deadline
            // lies ahead.
            if (!released.isEmpty() && !(modifierReleaseStateProvider() & released).isEmpty()
                && next.modifierReleaseDeadlineUptime && *next.modifierReleaseDeadlineUptime > now) {
                scheduleDeferredStart(modifierReleasePollInterval);
                return;
            }
            // A newly accepted request can bring control here before the scheduled wake-up fires;
            // clearing the token makes that wake-up stale.
            deferredStartToken.reset();
            // `next` refers into the list and is invalid from here on, which is why `released` was
            // copied before.
            PendingEmission pending = pendingEmissions.takeFirst();

            // Modifiers of the trigger count as up even if the deadline passed with them still
            // down, so they are not pressed again at the end.
            const ShortcutModifiers held = without(physicalModifierProvider(), released);
            const auto descriptors
                = SyntheticKeyboardEventDescriptor::sequence(pending.request, held, marker);
            if (!descriptors) {
                complete(pending.completion, SyntheticKeyboardEmissionFailure::invalidRequest);
                continue;
            }
            // Every event is made before the first is posted, so a failure never leaves half a shortcut.
            QList<SyntheticKeyboardEvent> events;
            bool created = true;
            for (const auto& descriptor : *descriptors) {
                auto event = sink->makeEvent(descriptor);
                if (!event) {
                    created = false;
                    break;
                }
                events.append({descriptor, std::move(event)});
            }
            if (!created) {
                complete(pending.completion, SyntheticKeyboardEmissionFailure::eventCreationFailed);
                continue;
            }
            ActiveEmission active;
            // With six events and one held modifier this is 5, the index of the last event.
            active.restoreStartIndex = events.size() - held.count();
            active.events = std::move(events);
            active.completion = std::move(pending.completion);
            active.expectedReleasedModifiers = released;
            active.activeModifiers = held;
            active.serial = nextSerial++;
            // Has to be in place before postNextEvent(), which works on the active emission and
            // returns at once without one.
            activeEmission = std::move(active);
            postNextEvent();
        }
    }

    void postNextEvent()
    {
        if (!activeEmission)
            return;
        if (isStopped) {
            abortActiveEmission(SyntheticKeyboardEmissionFailure::emitterStopped);
            return;
        }
        ActiveEmission& active = *activeEmission;
        // Each event, the last one too, is followed by a delay, so this point comes one interval
        // after the last event and finish() sees a fresh modifier state.
        if (active.index >= active.events.size()) {
            const auto result = finish(active);
            const auto completion = std::move(active.completion);
            // The completion is moved out first because the reset destroys the emission, and the
            // reset comes before startNextEmission(), which starts nothing while one is active.
            activeEmission.reset();
            complete(completion, result);
            startNextEmission();
            return;
        }
        const SyntheticKeyboardEvent& event = active.events.at(active.index);
        const SyntheticKeyboardEventDescriptor& descriptor = event.descriptor;
        // A held modifier the user let go of meanwhile is not pressed again.
        const bool skipped = active.index >= active.restoreStartIndex && descriptor.kind.isModifier()
            && descriptor.isDown && !physicalModifierProvider().contains(descriptor.kind.modifier);
        // A skipped press is not recorded as down either, but it still takes its turn and its
        // delay.
        if (!skipped) {
            if (!event.inputEvent || !sink->post(*event.inputEvent)) {
                abortActiveEmission(SyntheticKeyboardEmissionFailure::eventSubmissionFailed);
                return;
            }
            record(active, descriptor);
        }
        ++active.index;
        // Posting one event per task leaves the queue free in between, so a cancel or stop can
        // take effect in the middle of an emission.
        emissionQueue->asyncAfter(interEventDelay, [weak = weak_from_this(), serial = active.serial] {
            const auto core = weak.lock();
            if (core && core->activeEmission && core->activeEmission->serial == serial)
                core->postNextEvent();
        });
    }

    // Called only after a successful post, so the record never claims a key that was not sent.
    static void record(ActiveEmission& active, const SyntheticKeyboardEventDescriptor& descriptor)
    {
        if (descriptor.kind.isModifier()) {
            active.activeModifiers = descriptor.isDown
                ? (active.activeModifiers | descriptor.kind.modifier)
                : without(active.activeModifiers, descriptor.kind.modifier);
        } else if (descriptor.isDown) {
            active.pressedNonModifierKeyCodes.append(descriptor.keyCode);
        } else {
            // Takes away one press only, the latest of that code, so repeated presses of a key are
            // matched one to one.
            const auto at = active.pressedNonModifierKeyCodes.lastIndexOf(descriptor.keyCode);
            if (at >= 0)
                active.pressedNonModifierKeyCodes.removeAt(at);
        }
    }

    // Settles what the user changed during the emission. If a modifier was pressed meanwhile and
    // is still held, it is missing from activeModifiers and gets one press here; if nothing
    // changed, no event is posted.
    SyntheticKeyboardEmissionResult finish(const ActiveEmission& active)
    {
        const auto descriptors = SyntheticKeyboardEventDescriptor::reconciliation({}, active.activeModifiers,
            without(physicalModifierProvider(), active.expectedReleasedModifiers), marker);
        // All events are made before the first is posted, so a failure to make one leaves the
        // session as it was.
        QList<platform::InputEvent> events;
        for (const auto& descriptor : descriptors) {
            const auto event = sink->makeEvent(descriptor);
            if (!event)
                return SyntheticKeyboardEmissionFailure::eventCreationFailed;
            events.append(*event);
        }
        for (const auto& event : std::as_const(events))
            if (!sink->post(event))
                return SyntheticKeyboardEmissionFailure::eventSubmissionFailed;
        // No failure value means success.
        return std::nullopt;
    }

    // Lets go of every key and modifier the emission left down that the user is not holding.
    void abortActiveEmission(SyntheticKeyboardEmissionFailure failure)
    {
        if (!activeEmission)
            return;
        const ActiveEmission& active = *activeEmission;
        const auto descriptors = SyntheticKeyboardEventDescriptor::reconciliation(
            active.pressedNonModifierKeyCodes, active.activeModifiers,
            without(physicalModifierProvider(), active.expectedReleasedModifiers), marker);
        // Carries on past events that cannot be made or posted: the emission has already failed,
        // and each further release still helps.
        for (const auto& descriptor : descriptors)
            if (const auto event = sink->makeEvent(descriptor))
                sink->post(*event);
        const auto completion = std::move(activeEmission->completion);
        activeEmission.reset();
        complete(completion, failure);
        // One failed emission does not block the requests behind it. After a stop, or from
        // cancel(), which empties the list first, this starts nothing.
        startNextEmission();
    }

    void scheduleDeferredStart(double delay)
    {
        // One wake-up is enough: it concerns the first request, which stays first until it starts
        // or is cancelled.
        if (deferredStartToken)
            return;
        const QUuid token = QUuid::createUuid();
        deferredStartToken = token;
        emissionQueue->asyncAfter(std::max(delay, 0.0), [weak = weak_from_this(), token] {
            const auto core = weak.lock();
            // An empty token differs from every value, so a cancelled wake-up ends here just as a
            // replaced one does.
            if (!core || core->deferredStartToken != token)
                return;
            // Must come before the start: with the token still set, scheduleDeferredStart() would
            // return at once and the polling would end.
            core->deferredStartToken.reset();
            core->startNextEmission();
        });
    }

    void cancel()
    {
        deferredStartToken.reset();
        // The list is emptied before the active emission is aborted, since the abort tries to
        // start the next waiting request.
        const auto waiting = std::exchange(pendingEmissions, {});
        for (const auto& pending : waiting)
            complete(pending.completion, SyntheticKeyboardEmissionFailure::emitterStopped);
        abortActiveEmission(SyntheticKeyboardEmissionFailure::emitterStopped);
    }
};

namespace {

// The set-up for real use: events go through the platform's posting and results arrive on the main
// queue. Members not set here keep the defaults of Configuration.
SyntheticKeyboardEventEmitter::Configuration platformConfiguration(
    platform::Scheduler& scheduler, platform::EventPosting& posting)
{
    SyntheticKeyboardEventEmitter::Configuration configuration;
    configuration.sink = std::make_shared<PlatformSyntheticKeyboardEventSink>(posting);
    configuration.callbackQueue = scheduler.mainQueue();
    configuration.physicalModifierProvider
        = SyntheticKeyboardEventEmitter::defaultPhysicalModifierProvider(posting);
    configuration.modifierReleaseStateProvider
        = SyntheticKeyboardEventEmitter::defaultModifierReleaseStateProvider(posting);
    return configuration;
}

} // namespace

SyntheticKeyboardEventEmitter::SyntheticKeyboardEventEmitter(
    platform::Scheduler& scheduler, platform::EventPosting& posting)
    : SyntheticKeyboardEventEmitter(scheduler, platformConfiguration(scheduler, posting))
{
}

// The core must be owned by a shared pointer, because its tasks take weak references to it. The
// serial queue runs those tasks one after another, which is why the core's state needs no lock.
SyntheticKeyboardEventEmitter::SyntheticKeyboardEventEmitter(
    platform::Scheduler& scheduler, Configuration configuration)
    : m_core(std::make_shared<Core>(scheduler.clock(),
        scheduler.makeSerialQueue(
            QString::fromLatin1(reverseDnsPrefix) + QStringLiteral(".TAV.synthetic-keyboard-emitter")),
        std::move(configuration)))
{
}

SyntheticKeyboardEventEmitter::~SyntheticKeyboardEventEmitter()
{
    // A task that is just running can keep the core alive a little longer than the emitter; the
    // flag silences completions for that time.
    m_core->isEmitterDestroyed = true;
}

std::function<ShortcutModifiers()> SyntheticKeyboardEventEmitter::defaultPhysicalModifierProvider(
    platform::EventPosting& posting)
{
    // Captures `posting` by reference, so it must outlive the returned function.
    return [&posting] {
        return ShortcutModifiers{
            platform::modifierBitsFromFlags(posting.modifierFlags(platform::EventSourceState::hidSystem))};
    };
}

std::function<ShortcutModifiers()> SyntheticKeyboardEventEmitter::defaultModifierReleaseStateProvider(
    platform::EventPosting& posting)
{
    // Joins the hardware state with the session state, so a modifier counts as released only when
    // both report it up. If the hardware says up but the session still says down, the emission
    // keeps waiting.
    return [&posting] {
        return ShortcutModifiers{
            platform::modifierBitsFromFlags(posting.modifierFlags(platform::EventSourceState::hidSystem)
                | posting.modifierFlags(platform::EventSourceState::combinedSession))};
    };
}

// Returns before anything is checked or posted; even an invalid request is reported only through
// the completion.
void SyntheticKeyboardEventEmitter::emitRequest(
    const SyntheticKeyboardEmissionRequest& request, SyntheticKeyboardEmissionCompletion completion)
{
    m_core->onQueue(
        [request, completion = std::move(completion)](Core& core) { core.accept(request, completion); });
}

// Ends the active emission as well as the waiting ones, each with emitterStopped. Requests made
// afterwards are accepted as usual, unlike after stop().
void SyntheticKeyboardEventEmitter::cancelPendingEmissions()
{
    m_core->onQueue([](Core& core) {
        if (!core.isStopped)
            core.cancel();
    });
}

void SyntheticKeyboardEventEmitter::stop()
{
    m_core->onQueue([](Core& core) {
        if (core.isStopped)
            return;
        // Set before cancel(), so nothing can start while the emissions are being ended. A request
        // queued before the stop is still accepted first and then ended by it.
        core.isStopped = true;
        core.cancel();
    });
}

} // namespace tav
