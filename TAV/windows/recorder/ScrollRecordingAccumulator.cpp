/*
 * Adds up scroll deltas per axis until one axis is at least 1.2 times the other, or the larger sum
 * is big enough to decide a near-diagonal movement.
 */
#include "TAV/windows/recorder/ScrollRecordingAccumulator.h"

#include <algorithm>
#include <cmath>

namespace tav {

std::optional<ShortcutTrigger::ScrollDirection> ScrollRecordingAccumulator::accumulate(
    bool continuous, double horizontal, double vertical)
{
    // A wheel's lines and a trackpad's points do not add up: a change of device starts over.
    if (isContinuous && *isContinuous != continuous) {
        horizontalDelta = 0;
        verticalDelta = 0;
    }
    isContinuous = continuous;
    horizontalDelta = std::clamp(horizontalDelta + horizontal, -limit, limit);
    verticalDelta = std::clamp(verticalDelta + vertical, -limit, limit);

    const double h = std::abs(horizontalDelta);
    const double v = std::abs(verticalDelta);
    const double minimum = continuous ? 8 : 1;
    const double fallback = continuous ? 14 : 1.75;
    const double larger = v >= h ? v : h;
    if (larger < minimum)
        return std::nullopt;

    using Direction = ShortcutTrigger::ScrollDirection;
    const auto vertically = [&] { return verticalDelta > 0 ? Direction::up : Direction::down; };
    const auto horizontally = [&] { return horizontalDelta > 0 ? Direction::left : Direction::right; };
    // Wheel sums of 1 up and 0.9 left stay undecided: 1 is under 1.08, 0.9 is under 1.2, and 1 is
    // under the fallback of 1.75.
    if (v >= 1.2 * h)
        return vertically();
    if (h >= 1.2 * v)
        return horizontally();
    // Near-diagonal movement goes to the larger axis, and a tie goes to the vertical one.
    if (larger >= fallback)
        return v >= h ? vertically() : horizontally();
    return std::nullopt;
}

} // namespace tav
