/*
 * Answers false on each call and leaves both arguments untouched.
 */
#include "TAV/InputSourceSwitcher.h"

namespace tav {

bool selectNextKeyboardInputSource(platform::Scheduler&, platform::InputSources&)
{
    return false;
}

} // namespace tav
