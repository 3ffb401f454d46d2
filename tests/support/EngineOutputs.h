/*
 * Builds the volume and keyboard outputs on the desktop's own scheduler, audio and input, so that
 * what they do lands on the virtual desktop and a test can look for it there.
 */
#pragma once
// The engine's outputs over the virtual desktop, for the engine tests.

#include "TAV/engine/GlobalShortcutEngine.h"
#include "platform/sim/VirtualDesktop.h"

#include <memory>

namespace tav::test {

inline GlobalShortcutEngine::Outputs engineOutputs(sim::VirtualDesktop& desktop)
{
    GlobalShortcutEngine::Outputs outputs;
    outputs.systemVolumeController = std::make_shared<SystemVolumeController>(
        desktop.scheduler(), desktop.audio(), desktop.scheduler().mainQueue());
    // Takes nothing from the desktop, unlike the other two.
    outputs.horizontalScrollExecutor = std::make_shared<HorizontalScrollExecutor>();
    outputs.syntheticKeyboardEmitter
        = std::make_shared<SyntheticKeyboardEventEmitter>(desktop.scheduler(), desktop.input());
    return outputs;
}

} // namespace tav::test
