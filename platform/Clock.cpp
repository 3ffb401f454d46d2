#include "platform/Clock.h"

#include <cmath>
#include <limits>

namespace tav::platform {

quint64 nanosecondsFromSeconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    // Half the range, so a deadline computed as now + limit never wraps.
    constexpr double limit = double(std::numeric_limits<quint64>::max() / 2);
    const double ns = std::round(seconds * 1e9);
    return ns >= limit ? quint64(limit) : quint64(ns);
}

} // namespace tav::platform
