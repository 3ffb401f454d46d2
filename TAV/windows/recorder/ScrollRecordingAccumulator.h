#pragma once
// The scroll movement a recording has seen until it can tell one direction:
// sums per axis, kept apart for wheels and continuous devices.

#include "TAV/model/ShortcutBinding.h"

#include <optional>

namespace tav {

struct ScrollRecordingAccumulator {
    /// Each sum stays within -limit...limit, so one long gesture cannot outweigh a later turn.
    static constexpr double limit = 256;

    /// Positive is left.
    double horizontalDelta = 0;
    /// Positive is up.
    double verticalDelta = 0;
    /// Absent while empty.
    std::optional<bool> isContinuous;

    /// Adds one event's deltas (points for a continuous device, lines for a wheel) and answers the
    /// direction once one axis clearly leads; absent while undecided. The sums are kept either way.
    std::optional<ShortcutTrigger::ScrollDirection> accumulate(
        bool continuous, double horizontal, double vertical);

    bool operator==(const ScrollRecordingAccumulator&) const = default;
};

} // namespace tav
