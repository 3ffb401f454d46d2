#pragma once
// The short-lived action status ("Shortcut triggered." or an action's failure)
// with the generation counter that lets only the latest pending revert act.
// Pure record: the controller schedules the reverts and publishes the results.

#include "TAV/controller/TAVStatus.h"

#include <QUuid>

namespace tav {

struct ActionStatusRuntime {
    struct State {
        enum class Kind { actionSucceeded, actionFailed, idle };
        Kind kind = Kind::idle;
        /// The shortcut that ran; unused for `idle`.
        QUuid bindingID;

        static State actionSucceeded(const QUuid& id) { return {Kind::actionSucceeded, id}; }
        static State actionFailed(const QUuid& id) { return {Kind::actionFailed, id}; }
        static State idle() { return {}; }

        bool operator==(const State& other) const
        {
            return kind == other.kind && (kind == Kind::idle || bindingID == other.bindingID);
        }
    };

    /// What the controller shows after an action result was recorded, and when to revert it.
    struct Update {
        quint64 generation = 0;
        StatusLine statusLine;
        /// The row to highlight; absent after a failure.
        std::optional<QUuid> highlightedBindingID;
        /// Seconds until `revertIfCurrent` with `generation` is due.
        double revertDelay = 0;

        bool operator==(const Update&) const = default;
    };

    static constexpr double successRevertDelay = 0.7;
    static constexpr double failureRevertDelay = 3.0;

    /// The engine's tap ran at the last reset; actions are recorded only while this holds.
    bool listenerIsActive = false;
    quint64 generation = 0;
    State state;
    std::optional<QUuid> highlightedBindingID;

    /// Records the state while the listener is active and returns the new generation;
    /// otherwise changes nothing and returns nothing.
    std::optional<quint64> record(const State& newState);
    std::optional<quint64> recordActionSucceeded(const QUuid& bindingID);
    std::optional<quint64> recordActionFailed(const QUuid& bindingID);
    /// Back to idle under a new generation, silencing every pending revert.
    void reset(bool listenerActive);

    /// A successful action report. Absent while a persistent status is in force or the
    /// listener is inactive: then nothing changes at all.
    std::optional<Update> showActionSucceeded(
        const QUuid& bindingID, const std::optional<StatusLine>& persistent);
    /// A failed action report; the engine's message is shown unchanged.
    std::optional<Update> showActionFailed(
        const QUuid& bindingID, const QString& message, const std::optional<StatusLine>& persistent);
    /// The revert of the action status recorded under `expectedGeneration`. Absent when a later
    /// record, a reset or a stopped listener has taken over; otherwise the status is idle again
    /// and the line to show is returned: the persistent status when one exists, else the
    /// listening text.
    std::optional<StatusLine> revertIfCurrent(
        quint64 expectedGeneration, const std::optional<StatusLine>& persistent);

    bool operator==(const ActionStatusRuntime&) const = default;
};

} // namespace tav
