/*
 * Tracks the latest action result under a generation number that ties each delayed revert to the
 * result it was scheduled for. The show functions record a result and return the line, highlight
 * and delay to use; the caller later passes the same generation to revertIfCurrent. Any record,
 * reset or completed revert raises the number, so older reverts no longer match.
 */
#include "TAV/controller/ActionStatusRuntime.h"

namespace tav {

std::optional<quint64> ActionStatusRuntime::record(const State& newState)
{
    if (!listenerIsActive)
        return std::nullopt;
    // If one success is recorded as generation 5 and a second as 6 before the first delay ends,
    // the revert for 5 finds 6 and leaves the second text alone.
    ++generation;
    state = newState;
    highlightedBindingID
        = newState.kind == State::Kind::actionSucceeded ? std::optional(newState.bindingID) : std::nullopt;
    return generation;
}

std::optional<quint64> ActionStatusRuntime::recordActionSucceeded(const QUuid& bindingID)
{
    return record(State::actionSucceeded(bindingID));
}

std::optional<quint64> ActionStatusRuntime::recordActionFailed(const QUuid& bindingID)
{
    return record(State::actionFailed(bindingID));
}

void ActionStatusRuntime::reset(bool listenerActive)
{
    // The number rises even when the listener state stays the same, since a revert may still be
    // pending from before the reset.
    ++generation;
    listenerIsActive = listenerActive;
    state = State::idle();
    highlightedBindingID.reset();
}

std::optional<ActionStatusRuntime::Update> ActionStatusRuntime::showActionSucceeded(
    const QUuid& bindingID, const std::optional<StatusLine>& persistent)
{
    // Storage trouble stays on screen; a triggered shortcut must not cover it.
    if (persistent)
        return std::nullopt;
    const std::optional<quint64> recorded = recordActionSucceeded(bindingID);
    if (!recorded)
        return std::nullopt;
    return Update{*recorded, {StatusKind::success, StatusText::shortcutTriggered()}, highlightedBindingID,
        successRevertDelay};
}

std::optional<ActionStatusRuntime::Update> ActionStatusRuntime::showActionFailed(
    const QUuid& bindingID, const QString& message, const std::optional<StatusLine>& persistent)
{
    if (persistent)
        return std::nullopt;
    const std::optional<quint64> recorded = recordActionFailed(bindingID);
    if (!recorded)
        return std::nullopt;
    return Update{*recorded, {StatusKind::error, message}, highlightedBindingID, failureRevertDelay};
}

std::optional<StatusLine> ActionStatusRuntime::revertIfCurrent(
    quint64 expectedGeneration, const std::optional<StatusLine>& persistent)
{
    if (!listenerIsActive || generation != expectedGeneration)
        return std::nullopt;
    // Raising the number here too makes a repeated call with the same expectedGeneration return
    // nothing.
    ++generation;
    state = State::idle();
    highlightedBindingID.reset();
    // A storage status that appeared while the action text was up (a failed layout roll-back)
    // must come back rather than be replaced by the listening text.
    return statusLineShown(persistent, {StatusKind::ready, StatusText::listening()});
}

} // namespace tav
