/*
 * Turns scroll input into a direction and a decision to let the event through, swallow it or fire
 * a shortcut. An event is first reduced to its deltas and phases, a direction is chosen from
 * those, and process() then weighs the magnitude against the gesture remembered so far. That
 * memory holds the context, the accumulated movement and the last event and fire times, so events
 * must arrive in time order or the gesture starts over.
 */
#include "TAV/engine/ScrollTriggerRuntime.h"

#include <algorithm>
#include <cmath>

namespace tav {

using Direction = ShortcutTrigger::ScrollDirection;

double ScrollSample::magnitude() const
{
    return std::max(std::abs(horizontal), std::abs(vertical));
}

ScrollSample scrollSample(const platform::InputEvent& event)
{
    ScrollSample sample;
    sample.isContinuous = event.scrollIsContinuous;
    sample.momentumPhase = event.momentumPhase;
    sample.isMomentum = event.momentumPhase != platform::MomentumPhase::none;
    sample.scrollPhase = event.scrollPhase;
    sample.vertical = event.scrollDeltaAxis1();
    sample.horizontal = event.scrollDeltaAxis2();
    return sample;
}

double scrollEventTimestamp(const platform::InputEvent& event, double now)
{
    // Event times are nanoseconds. `now` must run on the same clock, because process() compares
    // successive timestamps.
    return event.timestamp != 0 ? double(event.timestamp) / 1e9 : now;
}

ScrollDirectionClassification ScrollTriggerRuntimeState::classifyDirection(
    std::optional<Direction> expected, double horizontal, double vertical)
{
    // NaN fails each comparison below and would otherwise still fall through to a direction.
    if (!std::isfinite(horizontal) || !std::isfinite(vertical))
        return {};
    const double h = std::abs(horizontal);
    const double v = std::abs(vertical);
    if (h == 0 && v == 0)
        return {};
    // Keeps a slightly diagonal gesture from flipping: with up expected, vertical 10 and
    // horizontal 11 stay up (11 <= 12), while without an expectation the same movement is left.
    if (expected) {
        switch (*expected) {
        case Direction::up:
            if (vertical > 0 && h <= expectedDirectionRatio * v)
                return {Direction::up, h};
            break;
        case Direction::down:
            if (vertical < 0 && h <= expectedDirectionRatio * v)
                return {Direction::down, h};
            break;
        case Direction::left:
            if (horizontal > 0 && v <= expectedDirectionRatio * h)
                return {Direction::left, v};
            break;
        case Direction::right:
            if (horizontal < 0 && v <= expectedDirectionRatio * h)
                return {Direction::right, v};
            break;
        }
    }
    // Equal axes count as vertical.
    bool isVertical = v >= h;
    if (v >= dominantAxisRatio * h)
        isVertical = true;
    else if (h >= dominantAxisRatio * v)
        isVertical = false;
    if (isVertical)
        return {vertical > 0 ? Direction::up : Direction::down, 0};
    return {horizontal > 0 ? Direction::left : Direction::right, 0};
}

namespace {

// Whether `timestamp` comes too soon after `last` (or before it) to fire again.
bool isThrottled(const std::optional<double>& last, double timestamp, double interval)
{
    return last && (timestamp < *last || timestamp - *last < interval);
}

} // namespace

ScrollTriggerOutcome ScrollTriggerRuntimeState::process(
    bool isMomentum, const ScrollTriggerRuntimeContext& given, double magnitude, double timestamp)
{
    // Returns before the state is touched, so an empty event neither prolongs nor ends a gesture.
    if (!std::isfinite(timestamp) || !std::isfinite(magnitude) || magnitude <= 0)
        return ScrollTriggerOutcome::pass;
    if (lastEventTimestamp
        && (timestamp < *lastEventTimestamp || timestamp - *lastEventTimestamp > maximumEventGap))
        *this = {};
    if (isMomentum) {
        // The tail of a gesture that was taken belongs to it; any other tail is not ours.
        if (claimedPhysicalGesture && context == given) {
            lastEventTimestamp = timestamp;
            return ScrollTriggerOutcome::consume;
        }
        *this = {};
        return ScrollTriggerOutcome::pass;
    }
    // A different shortcut, direction or application starts from zero and may fire without waiting
    // out the earlier interval.
    if (context != given) {
        context = given;
        accumulatedMagnitude = 0;
        lastFireTimestamp.reset();
    }
    claimedPhysicalGesture = true;
    lastEventTimestamp = timestamp;
    if (given.isContinuous) {
        // Events of 4, 4 and 4 reach 12 and fire, and the surplus 2 is dropped. Movement swallowed
        // during the interval still accumulates, so the first event after it may fire at once.
        accumulatedMagnitude = std::min(
            accumulatedMagnitude + std::min(magnitude, maximumEventMagnitude), maximumAccumulatedMagnitude);
        if (accumulatedMagnitude < continuousFireMagnitude
            || isThrottled(lastFireTimestamp, timestamp, minimumContinuousFireInterval))
            return ScrollTriggerOutcome::consume;
        accumulatedMagnitude = 0;
        lastFireTimestamp = timestamp;
        return ScrollTriggerOutcome::fire;
    }
    // A wheel tick fires whatever its size. Throttled ticks leave the last fire time alone, so
    // steady ticking cannot hold off the next firing.
    accumulatedMagnitude = 0;
    if (isThrottled(lastFireTimestamp, timestamp, minimumDiscreteFireInterval))
        return ScrollTriggerOutcome::consume;
    lastFireTimestamp = timestamp;
    return ScrollTriggerOutcome::fire;
}

} // namespace tav
