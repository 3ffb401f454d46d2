#include "TAV/controller/CaptureSessionRuntime.h"

namespace tav {

std::optional<CaptureSessionRuntime::BeginResult> CaptureSessionRuntime::begin(const QUuid& sessionID)
{
    // An id already open leaves the set non-empty before and after, so it reports nothing.
    const bool wasEmpty = activeSessionIDs.isEmpty();
    activeSessionIDs.insert(sessionID);
    return wasEmpty ? std::optional(BeginResult::firstSessionBegan) : std::nullopt;
}

std::optional<CaptureSessionRuntime::EndResult> CaptureSessionRuntime::end(const QUuid& sessionID)
{
    if (!activeSessionIDs.remove(sessionID))
        return std::nullopt;
    return activeSessionIDs.isEmpty() ? std::optional(EndResult::allSessionsEnded) : std::nullopt;
}

} // namespace tav
