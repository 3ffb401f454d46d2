/*
 * Simulates keyboard, mouse and trackpad hardware as well as events posted by programs. An input
 * method changes the shared state and stamps its event under the state's mutex, then releases the
 * mutex and queues the event on the serial window server queue. There route() fills in a target,
 * runs the event through the taps and, unless one swallows it, delivers it to the frontmost
 * application. Key repeats and later swipe events are timers on that same queue, while events
 * posted to a process bypass queue and taps.
 */
#include "platform/sim/VirtualInput.h"

#include "platform/TapChain.h"
#include "platform/sim/Keys.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/VirtualWorkspace.h"

#include <QMap>

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace tav::sim {

namespace EventFlag = platform::EventFlag;
using platform::EventTapCallback;
using platform::InputEvent;
using platform::InputEventType;
using platform::mouseButtonType;
using platform::mouseDraggedType;
using platform::TapDecision;

namespace {

// While failing is set, successesLeft is how many more attempts still succeed; otherwise it is
// ignored.
struct FaultSwitch {
    bool failing = false;
    int successesLeft = 0;
};

} // namespace

// Held by shared pointer so that queued tasks can keep it alive on their own. fails(),
// hardwareFlags() and hardwareEvent() do not lock; the caller must hold the mutex. now() reads
// only the clock and is also called without it.
struct VirtualInput::State {
    const platform::Clock* clock = nullptr;
    mutable std::mutex mutex;
    std::shared_ptr<platform::TapChain> taps;
    std::map<Fault, FaultSwitch> faults;
    bool listenAccess = true;
    bool postAccess = true;
    int listenRequests = 0;
    int postRequests = 0;

    // In order of pressing and without duplicates, since keyDown() ignores a key already held.
    QList<qint64> heldKeys;
    bool capsLock = false;
    std::optional<qint64> repeatingKey;
    // Raised whenever a key starts repeating or the repeating key is released, which makes timers
    // set up earlier recognise that they are stale.
    quint64 repeatGeneration = 0;
    double repeatDelay = 0.5;
    double repeatInterval = 0.1;
    QList<qint64> heldButtons;
    QPointF pointer;
    std::optional<qint64> lastClickButton;
    quint64 lastClickTime = 0;
    qint64 lastClickCount = 0;
    // The click count each button got at its latest press, kept so that its release can carry the
    // same number.
    QMap<qint64, qint64> clickStateOfButton;

    QList<PostedEvent> posted;
    // Modifier keys held down by posted events only; hardware keys are in heldKeys. route()
    // maintains it.
    QList<qint64> postedModifierKeys;

    quint64 now() const { return clock->uptimeNanoseconds(); }

    bool fails(Fault fault)
    {
        // Asking uses up a success, so ask once per attempt. With failing set and successesLeft 2,
        // the first two calls return false and later ones true. A fault never set gets a default
        // entry that does not fail.
        auto& entry = faults[fault];
        if (!entry.failing)
            return false;
        if (entry.successesLeft > 0) {
            --entry.successesLeft;
            return false;
        }
        return true;
    }

    quint64 hardwareFlags() const
    {
        // Caps lock contributes its flag while latched, whether or not its key is down.
        quint64 flags = capsLock ? EventFlag::capsLock : 0;
        for (const qint64 code : heldKeys)
            if (const auto* key = modifierKey(code))
                flags |= key->flag | key->deviceBit;
        return flags;
    }

    InputEvent hardwareEvent(InputEventType type) const
    {
        InputEvent event;
        event.type = type;
        // Flags and location are read from the state as it is now, so callers must update held
        // keys and the pointer before making the event.
        event.flags = hardwareFlags() | EventFlag::nonCoalesced;
        event.timestamp = now();
        event.location = pointer;
        return event;
    }
};

VirtualInput::VirtualInput(ManualScheduler& scheduler, VirtualWorkspace& workspace)
    : m_scheduler(scheduler)
    , m_workspace(workspace)
    , m_state(std::make_shared<State>())
{
    m_state->clock = &scheduler.clock();
    // The fault switches decide at the moment the system would fail; the hooks hold the state
    // weakly, since a tap may outlive the desktop.
    platform::TapChain::Hooks hooks;
    // A strong pointer would also form a cycle, because the state owns the chain these hooks are
    // given to. Once the state is gone the answer is no.
    hooks.mayAttach = [weak = std::weak_ptr<State>(m_state)](const platform::Queue&) {
        const auto state = weak.lock();
        if (!state)
            return false;
        std::lock_guard lock(state->mutex);
        return !state->fails(Fault::runLoopAttachment);
    };
    hooks.mayEnable = [weak = std::weak_ptr<State>(m_state)](bool reenabling) {
        const auto state = weak.lock();
        if (!state)
            return false;
        std::lock_guard lock(state->mutex);
        return !state->fails(reenabling ? Fault::tapReenable : Fault::tapEnable);
    };
    m_state->taps = platform::TapChain::make(std::move(hooks));
    m_windowServer = scheduler.makeSerialQueue(QStringLiteral("window server"));
}

VirtualInput::~VirtualInput()
{
    // First, so no routing runs on a half-destroyed object.
    m_windowServer.reset();
}

std::unique_ptr<platform::EventTap> VirtualInput::createSessionTap(
    platform::TapPlacement placement, platform::EventTypeMask mask, EventTapCallback callback)
{
    {
        std::lock_guard lock(m_state->mutex);
        const Fault fault
            = placement == platform::TapPlacement::head ? Fault::tapCreationAtHead : Fault::tapCreationAtTail;
        // Access is tested first, so a refusal for lack of it uses up none of the fault's
        // remaining successes.
        if (!m_state->listenAccess || m_state->fails(fault))
            return nullptr;
    }
    // Called with the mutex released, since the chain's hooks lock it themselves and it is not
    // recursive.
    return m_state->taps->add(placement, mask, std::move(callback));
}

std::optional<platform::EventSource> VirtualInput::makeEventSource(platform::EventSourceState state)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->fails(Fault::eventSourceCreation))
        return std::nullopt;
    return platform::EventSource{state};
}

std::optional<InputEvent> VirtualInput::makeKeyboardEvent(
    const platform::EventSource&, qint64 keyCode, bool isDown)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->fails(Fault::eventCreation))
        return std::nullopt;
    // Held modifiers are not copied in: the flags stay at the event's default until the caller
    // sets them.
    InputEvent event;
    event.type = isDown ? InputEventType::keyDown : InputEventType::keyUp;
    event.keyCode = keyCode;
    event.timestamp = m_state->now();
    event.location = m_state->pointer;
    return event;
}

std::optional<InputEvent> VirtualInput::makeMouseEvent(
    const platform::EventSource&, InputEventType type, QPointF location, qint64 button)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->fails(Fault::eventCreation))
        return std::nullopt;
    InputEvent event;
    event.type = type;
    event.mouseButton = button;
    event.timestamp = m_state->now();
    event.location = location;
    return event;
}

std::optional<InputEvent> VirtualInput::copyEvent(const InputEvent& event)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->fails(Fault::eventCopy))
        return std::nullopt;
    return event;
}

quint64 VirtualInput::modifierFlags(platform::EventSourceState state) const
{
    std::lock_guard lock(m_state->mutex);
    quint64 flags = m_state->hardwareFlags();
    // Posted modifiers count only for the combined session, and add just the general flag, not the
    // device bit that a hardware key also sets.
    if (state == platform::EventSourceState::combinedSession)
        for (const qint64 code : std::as_const(m_state->postedModifierKeys))
            if (const auto* key = modifierKey(code))
                flags |= key->flag;
    return flags;
}

bool VirtualInput::post(const InputEvent& event)
{
    InputEvent posted = event;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->postAccess || m_state->fails(Fault::sessionPost))
            return false;
        if (posted.timestamp == 0)
            posted.timestamp = m_state->now();
        // Recorded before routing, so the list also holds events that a tap later swallows.
        // Returning true means queued, not delivered.
        m_state->posted.append({posted, std::nullopt, m_state->now()});
    }
    submit(posted, Origin::session);
    return true;
}

bool VirtualInput::postToProcess(qint32 processIdentifier, const InputEvent& event)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->postAccess || m_state->fails(Fault::processPost))
            return false;
    }
    // The workspace is asked between two locked sections so that the state's mutex is not held
    // during the call. By now the fault switch has been consulted, so an attempt on a process that
    // is not running still uses up a success.
    if (!m_workspace.isRunning(processIdentifier))
        return false;
    InputEvent posted = event;
    {
        std::lock_guard lock(m_state->mutex);
        if (posted.timestamp == 0)
            posted.timestamp = m_state->now();
        m_state->posted.append({posted, processIdentifier, m_state->now()});
    }
    // Straight into the process's queue: hardware events still waiting for the taps arrive after it.
    m_workspace.deliver(processIdentifier, {posted, m_state->now(), true});
    return true;
}

bool VirtualInput::preflightListenAccess() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->listenAccess;
}

bool VirtualInput::requestListenAccess()
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->listenRequests;
    return m_state->listenAccess;
}

bool VirtualInput::preflightPostAccess() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->postAccess;
}

bool VirtualInput::requestPostAccess()
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->postRequests;
    return m_state->postAccess;
}

void VirtualInput::keyDown(qint64 keyCode)
{
    InputEvent event;
    std::optional<quint64> repeatGeneration;
    double repeatDelay = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->heldKeys.contains(keyCode))
            return;
        // Added before the event is made, so a modifier's own press already carries its flag.
        m_state->heldKeys.append(keyCode);
        if (keyCode == platform::KeyCodes::capsLock) {
            // Each press toggles the latch and sends one event, and keyUp() sends none: the first
            // press turns the flag on, the second turns it off.
            m_state->capsLock = !m_state->capsLock;
            event = m_state->hardwareEvent(InputEventType::flagsChanged);
        } else if (modifierKey(keyCode)) {
            event = m_state->hardwareEvent(InputEventType::flagsChanged);
        } else {
            event = m_state->hardwareEvent(InputEventType::keyDown);
            m_state->repeatingKey = keyCode;
            // Raised even when repeating is switched off, so that a timer still pending for an
            // earlier key goes stale.
            repeatGeneration = ++m_state->repeatGeneration;
            repeatDelay = m_state->repeatDelay;
            if (m_state->repeatInterval <= 0)
                repeatGeneration.reset();
        }
        event.keyCode = keyCode;
    }
    submit(event, Origin::hardware);
    // The press is queued before the timer is set. With the initial settings a key pressed at time
    // 0 and kept down repeats at 0.5, 0.6, 0.7 and so on.
    if (repeatGeneration)
        m_windowServer->asyncAfter(
            repeatDelay, [this, keyCode, generation = *repeatGeneration] { repeat(keyCode, generation); });
}

void VirtualInput::repeat(qint64 keyCode, quint64 generation)
{
    InputEvent event;
    double interval = 0;
    {
        std::lock_guard lock(m_state->mutex);
        // The key alone would not do: after press, release and press of one key, the first press's
        // timer finds the same key repeating but a newer generation, and stops here.
        if (m_state->repeatingKey != keyCode || m_state->repeatGeneration != generation
            || m_state->repeatInterval <= 0)
            return;
        event = m_state->hardwareEvent(InputEventType::keyDown);
        event.keyCode = keyCode;
        event.isAutorepeat = true;
        interval = m_state->repeatInterval;
    }
    // Set up before routing, so that time spent waiting on a tap does not push the next repeat
    // back. This already runs on the window server queue, hence route() directly: submit() would
    // put the repeat behind events that are waiting.
    m_windowServer->asyncAfter(interval, [this, keyCode, generation] { repeat(keyCode, generation); });
    route(event, Origin::hardware);
}

void VirtualInput::keyUp(qint64 keyCode)
{
    InputEvent event;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->heldKeys.removeOne(keyCode))
            return;
        if (keyCode == platform::KeyCodes::capsLock)
            return;
        // Only releasing the repeating key ends the repeat. Hold A, then B: B repeats, releasing A
        // changes nothing, and releasing B stops it without A starting again.
        if (m_state->repeatingKey == keyCode) {
            m_state->repeatingKey.reset();
            ++m_state->repeatGeneration;
        }
        // The key has left heldKeys by now, so a modifier's release no longer shows its flag
        // unless another held key supplies it.
        event = m_state->hardwareEvent(
            modifierKey(keyCode) ? InputEventType::flagsChanged : InputEventType::keyUp);
        event.keyCode = keyCode;
    }
    submit(event, Origin::hardware);
}

void VirtualInput::setKeyRepeat(double initialDelay, double interval)
{
    std::lock_guard lock(m_state->mutex);
    // A timer already pending keeps its delay. The interval is read at each repeat, so setting it
    // to zero or less ends a running repeat when its next timer fires.
    m_state->repeatDelay = initialDelay;
    m_state->repeatInterval = interval;
}

void VirtualInput::mouseDown(qint64 button)
{
    InputEvent event;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->heldButtons.contains(button))
            return;
        m_state->heldButtons.append(button);
        const quint64 now = m_state->now();
        // Measured from press to press, limit included, and regardless of pointer movement. Three
        // quick presses of one button count 1, 2, 3; a press of another button, or a late one,
        // starts again at 1.
        const bool counts = m_state->lastClickButton == button
            && now - m_state->lastClickTime <= platform::nanosecondsFromSeconds(doubleClickInterval);
        m_state->lastClickCount = counts ? m_state->lastClickCount + 1 : 1;
        m_state->lastClickButton = button;
        m_state->lastClickTime = now;
        m_state->clickStateOfButton.insert(button, m_state->lastClickCount);
        event = m_state->hardwareEvent(mouseButtonType(button, true));
        event.mouseButton = button;
        event.clickState = m_state->lastClickCount;
    }
    submit(event, Origin::hardware);
}

void VirtualInput::mouseUp(qint64 button)
{
    InputEvent event;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->heldButtons.removeOne(button))
            return;
        event = m_state->hardwareEvent(mouseButtonType(button, false));
        event.mouseButton = button;
        // Taken from this button's own press, not from lastClickCount: if the right button goes
        // down during a left double click, the left release still carries 2.
        event.clickState = m_state->clickStateOfButton.value(button, 1);
    }
    submit(event, Origin::hardware);
}

void VirtualInput::movePointer(QPointF to, int steps)
{
    QList<InputEvent> drags;
    {
        std::lock_guard lock(m_state->mutex);
        const QPointF from = m_state->pointer;
        // A move with no button held sends no event; the pointer jumps to its goal and steps is
        // ignored.
        if (m_state->heldButtons.isEmpty()) {
            m_state->pointer = to;
            return;
        }
        // The left button drags before the right, the right before the others.
        qint64 button = m_state->heldButtons.front();
        for (const qint64 held : std::as_const(m_state->heldButtons))
            if (held < button)
                button = held;
        steps = std::max(steps, 1);
        for (int i = 1; i <= steps; ++i) {
            // From x = 0 to 100 in 4 steps the drags lie at 25, 50, 75 and 100. The pointer has
            // reached its goal before the first of them is submitted.
            m_state->pointer = from + (to - from) * (double(i) / steps);
            InputEvent event = m_state->hardwareEvent(mouseDraggedType(button));
            event.mouseButton = button;
            drags.append(event);
        }
    }
    for (const auto& event : std::as_const(drags))
        submit(event, Origin::hardware);
}

void VirtualInput::wheel(qint64 lines, qint64 horizontalLines)
{
    InputEvent event;
    {
        std::lock_guard lock(m_state->mutex);
        event = m_state->hardwareEvent(InputEventType::scrollWheel);
    }
    event.scrollLineDeltaAxis1 = lines;
    event.scrollLineDeltaAxis2 = horizontalLines;
    event.scrollFixedDeltaAxis1 = double(lines);
    event.scrollFixedDeltaAxis2 = double(horizontalLines);
    // Axis 1 is vertical and axis 2 horizontal, with ten points to a line: 3 lines give a line
    // delta of 3, a fixed delta of 3.0 and a point delta of 30.
    event.scrollPointDeltaAxis1 = lines * 10;
    event.scrollPointDeltaAxis2 = horizontalLines * 10;
    submit(event, Origin::hardware);
}

double VirtualInput::swipe(const TrackpadSwipe& swipe)
{
    struct Step {
        double at;
        InputEvent event;
    };
    const auto scroll = [](double vertical, double horizontal, qint64 phase, qint64 momentum) {
        InputEvent event;
        event.type = InputEventType::scrollWheel;
        event.scrollIsContinuous = true;
        // Points are rounded and lines cut towards zero: a vertical movement of 25 gives 25
        // points, 25.0 fixed and 2 lines.
        event.scrollPointDeltaAxis1 = std::llround(vertical);
        event.scrollPointDeltaAxis2 = std::llround(horizontal);
        event.scrollFixedDeltaAxis1 = vertical;
        event.scrollFixedDeltaAxis2 = horizontal;
        event.scrollLineDeltaAxis1 = qint64(vertical / 10);
        event.scrollLineDeltaAxis2 = qint64(horizontal / 10);
        event.scrollPhase = phase;
        event.momentumPhase = momentum;
        return event;
    };
    // At least one step, so the plan below is never empty and its front() and back() are valid.
    const int steps = std::max(swipe.steps, 1);
    const double vertical = swipe.vertical / steps;
    const double horizontal = swipe.horizontal / steps;
    QList<Step> plan;
    for (int i = 0; i < steps; ++i)
        plan.append({i * swipe.interval,
            scroll(vertical, horizontal,
                i == 0 ? platform::ScrollPhase::began : platform::ScrollPhase::changed,
                platform::MomentumPhase::none)});
    plan.append(
        {steps * swipe.interval, scroll(0, 0, platform::ScrollPhase::ended, platform::MomentumPhase::none)});
    // Momentum starts one interval after the finger phase ends. With 4 steps, interval 0.01 and 2
    // momentum steps, scrolling falls at 0 to 0.03, its end at 0.04, momentum at 0.05 and 0.06,
    // and the momentum's end at 0.07.
    if (swipe.momentumSteps > 0) {
        double factor = 1;
        for (int j = 0; j < swipe.momentumSteps; ++j) {
            // Each momentum event moves half as far as the one before: after steps of 40 come 20,
            // 10 and so on.
            factor /= 2;
            plan.append({(steps + 1 + j) * swipe.interval,
                scroll(vertical * factor, horizontal * factor, platform::ScrollPhase::none,
                    j == 0 ? platform::MomentumPhase::begin : platform::MomentumPhase::continuing)});
        }
        plan.append({(steps + 1 + swipe.momentumSteps) * swipe.interval,
            scroll(0, 0, platform::ScrollPhase::none, platform::MomentumPhase::end)});
    }
    // Stamped when they happen, with the modifiers and pointer of that moment.
    const auto happen = [state = m_state](InputEvent event) {
        std::lock_guard lock(state->mutex);
        const InputEvent stamp = state->hardwareEvent(InputEventType::scrollWheel);
        event.flags = stamp.flags;
        event.timestamp = stamp.timestamp;
        event.location = stamp.location;
        return event;
    };
    // The first event goes through the queue behind input already submitted. The later ones are
    // routed straight from their timers, which run on that queue.
    submit(happen(plan.front().event), Origin::hardware);
    for (qsizetype i = 1; i < plan.size(); ++i)
        m_windowServer->asyncAfter(
            plan[i].at, [this, happen, event = plan[i].event] { route(happen(event), Origin::hardware); });
    // The clock must move this far for the whole swipe to happen.
    return plan.back().at;
}

void VirtualInput::inject(const InputEvent& event)
{
    // Apart from a zero timestamp the event goes out as given, with its own flags. Held keys and
    // buttons are not updated, and it does not appear in postedEvents().
    InputEvent injected = event;
    if (injected.timestamp == 0) {
        std::lock_guard lock(m_state->mutex);
        injected.timestamp = m_state->now();
    }
    submit(injected, Origin::hardware);
}

QList<qint64> VirtualInput::heldKeys() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->heldKeys;
}

QList<qint64> VirtualInput::heldMouseButtons() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->heldButtons;
}

QPointF VirtualInput::pointer() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->pointer;
}

QList<TapInfo> VirtualInput::taps() const
{
    QList<TapInfo> infos;
    for (const auto& tap : m_state->taps->states())
        infos.append({tap.id, tap.placement, tap.mask, tap.attached, tap.enabled, tap.disabledBySystem,
            tap.queueAddress});
    return infos;
}

void VirtualInput::disableTap(quint64 id, InputEventType reason)
{
    // Done on the window server queue, so it takes its turn between events submitted before and
    // after it. The tap is looked up only then; an unknown id does nothing.
    m_windowServer->async([state = m_state, id, reason] {
        if (const auto tap = state->taps->find(id))
            state->taps->disableBySystem(tap, reason, state->now(), false);
    });
}

void VirtualInput::setListenAccess(bool granted)
{
    std::lock_guard lock(m_state->mutex);
    // Withdrawing access stops new taps from being created but leaves existing ones as they are.
    m_state->listenAccess = granted;
}

void VirtualInput::setPostAccess(bool granted)
{
    std::lock_guard lock(m_state->mutex);
    m_state->postAccess = granted;
}

int VirtualInput::listenAccessRequestCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->listenRequests;
}

int VirtualInput::postAccessRequestCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->postRequests;
}

void VirtualInput::setFault(Fault fault, bool failing, int successesFirst)
{
    std::lock_guard lock(m_state->mutex);
    // Replaces any earlier setting along with its remaining successes; a negative count is taken
    // as zero.
    m_state->faults[fault] = {failing, std::max(successesFirst, 0)};
}

QList<PostedEvent> VirtualInput::postedEvents() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->posted;
}

QList<qint64> VirtualInput::postedModifierKeys() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->postedModifierKeys;
}

void VirtualInput::submit(const InputEvent& event, Origin origin)
{
    m_windowServer->async([this, event, origin] { route(event, origin); });
}

void VirtualInput::route(InputEvent event, Origin origin)
{
    // Filled in before the taps run, so their callbacks see a target; one set by the sender is
    // kept.
    if (event.targetProcessIdentifier == 0)
        if (const auto frontmost = m_workspace.frontmostApplication())
            event.targetProcessIdentifier = frontmost->processIdentifier;
    if (origin == Origin::session && event.type == InputEventType::flagsChanged) {
        // Done before the taps, so a posted modifier change counts in the combined flags even if a
        // tap then swallows it.
        std::lock_guard lock(m_state->mutex);
        applyModifierChange(m_state->postedModifierKeys, event.keyCode, event.flags);
    }

    platform::TapChain::Wait wait;
    wait.scheduler = &m_scheduler;
    wait.timeout = tapTimeout;
    wait.now = [state = m_state] { return state->now(); };
    // The mutex must be free here, because a tap callback may call post() or modifierFlags(),
    // which lock it.
    if (m_state->taps->dispatch(event, wait) == TapDecision::swallow)
        return;
    // The session keeps one state per modifier: a hardware release that gets through lets go of a
    // press a program posted for it. A swallowed release leaves the posted press standing.
    if (origin == Origin::hardware && event.type == InputEventType::flagsChanged) {
        std::lock_guard lock(m_state->mutex);
        releaseModifierKeys(m_state->postedModifierKeys, event.keyCode, event.flags);
    }
    // Asked again after the taps, so an application that came to the front while a callback ran
    // receives the event; 0 is passed when none is in front.
    const auto frontmost = m_workspace.frontmostApplication();
    m_workspace.deliver(frontmost ? frontmost->processIdentifier : 0, {event, m_state->now(), false});
}

} // namespace tav::sim
