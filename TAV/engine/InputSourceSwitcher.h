#pragma once
// Switching to the next enabled keyboard input source (layout or input
// method), in the system's order, wrapping from the last to the first.

#include "platform/InputSources.h"
#include "platform/Scheduler.h"

namespace tav {

/// Selects the enabled source after the current one; false off the main thread, with fewer than two
/// sources that have an identifier, without a current source, or when the selection fails. A
/// current source that is not in the list selects the first one.
bool selectNextKeyboardInputSource(platform::Scheduler& scheduler, platform::InputSources& inputSources);

} // namespace tav
