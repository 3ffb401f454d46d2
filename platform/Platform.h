#pragma once
// Every operating-system service in one bundle, handed to the engine, the
// controller and the windows at construction.

#include "platform/AudioOutput.h"
#include "platform/DesktopVocabulary.h"
#include "platform/EventPosting.h"
#include "platform/EventTap.h"
#include "platform/InputAccess.h"
#include "platform/InputSources.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"

namespace tav::platform {

struct Platform {
    Scheduler& scheduler;
    EventTaps& eventTaps;
    EventPosting& eventPosting;
    InputAccess& inputAccess;
    Workspace& workspace;
    InputSources& inputSources;
    AudioOutput& audioOutput;
    /// The words this desktop's sentences use.
    const DesktopVocabulary& vocabulary;
};

} // namespace tav::platform
