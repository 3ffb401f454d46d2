/*
 * Words the volume failures and sets up a controller whose callbacks start out in a shared core.
 */
#include "TAV/SystemVolumeController.h"

namespace tav {

QString SystemVolumeController::description(Failure failure)
{
    switch (failure) {
    case Failure::noDefaultOutputDevice:
        return QStringLiteral("TAV could not find the current audio output device.");
    case Failure::unsupportedOutputDevice:
        return QStringLiteral("The current audio output does not support software volume control.");
    case Failure::couldNotReadVolume:
        return QStringLiteral("TAV could not read the current output volume.");
    case Failure::couldNotSetVolume:
        return QStringLiteral("TAV could not change the current output volume.");
    case Failure::requestQueueFull:
        return QStringLiteral("TAV is still processing volume changes. Try again in a moment.");
    case Failure::supersededByNewDirection:
        return QStringLiteral(
            "A pending volume change was replaced by a newer request in the opposite direction.");
    case Failure::controllerStopped:
        return QStringLiteral("TAV is shutting down and cannot change the volume.");
    }
    // Reached for a value outside the enum; the missing default lets compilers warn when a new
    // failure has no sentence.
    return {};
}

VolumeRequestBuffer::Addition VolumeRequestBuffer::add(SystemVolumeAdjustment, const QUuid&)
{
    return {};
}

struct SystemVolumeController::Core {
    AdjustedCallback onAdjusted;
    FailureCallback onFailure;
};

// onAdjusted and onFailure are initialised from the core, so the class has to declare m_core ahead
// of them: members are initialised in declaration order, whatever the order written here.
SystemVolumeController::SystemVolumeController(
    platform::Scheduler&, platform::AudioOutput&, std::shared_ptr<platform::Queue>)
    : m_core(std::make_shared<Core>())
    , onAdjusted(m_core->onAdjusted)
    , onFailure(m_core->onFailure)
{
}

SystemVolumeController::~SystemVolumeController() = default;

void SystemVolumeController::adjust(SystemVolumeAdjustment, const QUuid&)
{
}

void SystemVolumeController::stop()
{
}

} // namespace tav
