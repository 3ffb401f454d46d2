#pragma once
// Monotonic time since boot. Engine timers, hold durations and throttles read
// it, and input events carry time stamps on the same base.

#include <QtGlobal>

namespace tav::platform {

class Clock {
public:
    virtual ~Clock() = default;

    /// Nanoseconds of uptime; event time stamps count on this base.
    virtual quint64 uptimeNanoseconds() const = 0;

    /// Seconds of uptime.
    double uptime() const { return double(uptimeNanoseconds()) / 1e9; }
};

/// Seconds as whole nanoseconds: negative and NaN count as 0, huge values saturate.
quint64 nanosecondsFromSeconds(double seconds);

} // namespace tav::platform
