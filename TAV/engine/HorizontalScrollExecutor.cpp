/*
 * Follows one horizontal scroll gesture at a time and rewrites its events in place. Direct scroll
 * events go through begin, momentum events through continueGesture, and interrupt turns what is
 * left of the gesture into a swallowed tail. The state only decides; the executor keeps nothing
 * between events, so the caller asks the state first and calls convert when the answer is to
 * convert.
 */
#include "TAV/engine/HorizontalScrollExecutor.h"

#include <algorithm>
#include <cmath>

namespace tav {

QString rawValue(HorizontalScrollDirection direction)
{
    return direction == HorizontalScrollDirection::left ? QStringLiteral("left") : QStringLiteral("right");
}

namespace {

// A time stamp before the last one, or too long after it, ends the gesture.
bool isGap(double timestamp, const std::optional<double>& last)
{
    return std::isfinite(timestamp) && last
        && (timestamp < *last || timestamp - *last > HorizontalScrollGestureState::maximumEventGap);
}

} // namespace

HorizontalScrollGestureState::BeginResult HorizontalScrollGestureState::begin(
    const HorizontalScrollConversionContext& context, bool isContinuous, double timestamp)
{
    if (isGap(timestamp, lastEventTimestamp)) {
        activeContext.reset();
        isSuppressingTail = false;
        lastDiscreteConversionTimestamp.reset();
    }
    BeginResult result;
    // A direct scroll event during suppression counts as a new gesture even with the same context,
    // so suppression never outlasts a call to begin.
    result.startsNewGesture = !(activeContext == context && !isSuppressingTail);
    if (result.startsNewGesture) {
        activeContext = context;
        isSuppressingTail = false;
        lastDiscreteConversionTimestamp.reset();
    }
    // Recorded for swallowed ticks too, so a run of fast ticks does not open a gap in the gesture.
    lastEventTimestamp = timestamp;
    if (isContinuous) {
        result.shouldConvert = true;
        return result;
    }
    // Measured from the last converted tick, not the last tick seen: after a conversion at 1.00, a
    // tick at 1.02 is swallowed and one at 1.04 converts.
    if (lastDiscreteConversionTimestamp && timestamp >= *lastDiscreteConversionTimestamp
        && timestamp - *lastDiscreteConversionTimestamp < minimumDiscreteTickInterval)
        return result;
    lastDiscreteConversionTimestamp = timestamp;
    result.shouldConvert = true;
    return result;
}

HorizontalScrollContinuation HorizontalScrollGestureState::continueGesture(
    const std::optional<HorizontalScrollConversionContext>& context, double timestamp)
{
    if (isGap(timestamp, lastEventTimestamp)) {
        activeContext.reset();
        isSuppressingTail = false;
        lastDiscreteConversionTimestamp.reset();
        lastEventTimestamp.reset();
    }
    if (!activeContext)
        return HorizontalScrollContinuation::pass;
    lastEventTimestamp = timestamp;
    if (isSuppressingTail)
        return HorizontalScrollContinuation::swallow;
    // One mismatch condemns the rest of the tail: later momentum events are swallowed even if they
    // match again, until a gap or a new begin.
    if (!context || *context != *activeContext) {
        isSuppressingTail = true;
        return HorizontalScrollContinuation::swallow;
    }
    return HorizontalScrollContinuation::convert;
}

void HorizontalScrollGestureState::interrupt()
{
    if (activeContext)
        isSuppressingTail = true;
}

bool HorizontalScrollExecutor::convert(platform::InputEvent& event, HorizontalScrollDirection direction,
    bool isContinuous, bool isMomentum, qint64 scrollPhase, qint64 momentumPhase, double magnitude) const
{
    // Checked before any field is written, so a failed call leaves the event as it was. NaN and
    // infinity fail here too.
    if (!std::isfinite(magnitude) || magnitude <= 0)
        return true;
    const double sign = direction == HorizontalScrollDirection::right ? -1.0 : 1.0;
    qint64 lineDelta = 0;
    qint64 pointDelta = 0;
    double fixedDelta = 0;
    if (isContinuous) {
        // The cap applies before the sign. A magnitude of 300 to the left gives 240; 2.5 to the
        // right gives a fixed delta of -2.5 and a point delta of -3.
        const double amount = std::min(magnitude, maximumContinuousPoints) * sign;
        pointDelta = qint64(std::round(amount)); // std::round rounds half away from zero
        fixedDelta = amount;
    } else {
        const double capped = std::min(magnitude, maximumDiscreteLines);
        // At least one whole line, since a small tick would otherwise round to nothing: 0.3 gives
        // one line while the fixed delta stays 0.3. A magnitude of 20 is capped to 12 in both.
        const qint64 lines = std::max<qint64>(qint64(std::round(capped)), 1);
        lineDelta = lines * qint64(sign);
        pointDelta = lineDelta;
        fixedDelta = capped * sign;
    }
    // Drops the flags of the original event, so modifiers held for the trigger do not act on the
    // converted scroll.
    event.flags = 0;
    event.scrollLineDeltaAxis1 = 0;
    event.scrollLineDeltaAxis2 = lineDelta;
    event.scrollFixedDeltaAxis1 = 0.0;
    event.scrollFixedDeltaAxis2 = fixedDelta;
    event.scrollPointDeltaAxis1 = 0;
    event.scrollPointDeltaAxis2 = pointDelta;
    event.scrollIsContinuous = isContinuous;
    event.scrollPhase = scrollPhase;
    event.momentumPhase = isMomentum ? momentumPhase : platform::MomentumPhase::none;
    event.userData = m_syntheticEventMarker;
    return false;
}

} // namespace tav
