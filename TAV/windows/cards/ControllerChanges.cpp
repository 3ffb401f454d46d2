/*
 * Connects eleven controller signals to one callback, dropping their arguments, so a receiver has
 * to read the current state itself.
 */
#include "TAV/windows/cards/ControllerChanges.h"

#include "TAV/controller/TAVController.h"

namespace tav {

void onControllerChanges(TAVController& controller, QObject* context, const std::function<void()>& changed)
{
    // Captures a copy, because the caller's function object may be a temporary that is gone when a
    // signal fires. The function must not be empty: calling an empty std::function throws. One
    // controller operation that emits several signals runs it several times.
    const auto call = [changed] { changed(); };
    QObject::connect(&controller, &TAVController::bindingsChanged, context, call);
    QObject::connect(&controller, &TAVController::foldersChanged, context, call);
    QObject::connect(&controller, &TAVController::customPresetsChanged, context, call);
    QObject::connect(&controller, &TAVController::permissionStateChanged, context, call);
    QObject::connect(&controller, &TAVController::listenerActiveChanged, context, call);
    QObject::connect(&controller, &TAVController::statusMessageChanged, context, call);
    QObject::connect(&controller, &TAVController::statusKindChanged, context, call);
    QObject::connect(&controller, &TAVController::needsAccessRepairChanged, context, call);
    QObject::connect(&controller, &TAVController::derivedStateChanged, context, call);
    QObject::connect(&controller, &TAVController::persistentPersistenceStatusChanged, context, call);
    QObject::connect(&controller, &TAVController::writeBlocksChanged, context, call);
}

} // namespace tav
