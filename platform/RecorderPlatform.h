#pragma once
// What the shortcut recorder needs of the desktop: taps it attaches to the
// main queue, the listen and post access its failure texts ask about, the
// modifiers held now, the pointer, and the system beep. The application builds
// the Linux one, tests the virtual desktop's.

#include "platform/EventTap.h"
#include "platform/InputAccess.h"
#include "platform/Scheduler.h"

#include <QPointF>

#include <functional>

namespace tav::platform {

struct RecorderPlatform {
    /// Its taps deliver on the scheduler's main queue; its timers run there too.
    Scheduler& scheduler;
    EventTaps& eventTaps;
    InputAccess& inputAccess;
    /// The flags word of the modifiers held now in the combined session.
    std::function<quint64()> heldModifierFlags;
    /// The pointer now, in the global coordinates of window frames.
    std::function<QPointF()> pointerLocation;
    std::function<void()> beep;
};

} // namespace tav::platform
