#pragma once
// The value TAV writes into the user-data field of every event it posts,
// replays or rewrites, so its own taps and the recorder can tell those events
// from the user's.

#include <QtGlobal>

namespace tav {

/// "TAVSYNT" in ASCII: unlikely to appear in the user-data field of anyone else's events.
inline constexpr qint64 syntheticEventMarker = 0x0054'4156'5359'4E54;

} // namespace tav
