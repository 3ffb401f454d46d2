#pragma once
// The editing sheets currently on screen. While any is open the engine stays
// stopped: the first session to open stops it, the last to close hands control
// back to the runtime refresh.

#include <QSet>
#include <QUuid>

#include <optional>

namespace tav {

struct CaptureSessionRuntime {
    enum class BeginResult { firstSessionBegan };
    enum class EndResult { allSessionsEnded };

    QSet<QUuid> activeSessionIDs;

    /// Opens a session; `firstSessionBegan` when it is new and no other session was open.
    /// Beginning an open session again changes nothing.
    std::optional<BeginResult> begin(const QUuid& sessionID);
    /// Closes a session; `allSessionsEnded` when it was open and was the last one.
    /// Ending an unknown session changes nothing.
    std::optional<EndResult> end(const QUuid& sessionID);

    bool hasOpenSessions() const { return !activeSessionIDs.isEmpty(); }

    bool operator==(const CaptureSessionRuntime&) const = default;
};

} // namespace tav
