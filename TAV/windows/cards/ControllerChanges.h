#pragma once
// One callback for every change the controller publishes. The cards re-read all
// they show on any of them: that is cheap, and no card goes stale on a signal it
// did not think it needed (the derived state and the persistent status have
// none of their own beyond these).

#include <QObject>

#include <functional>

namespace tav {

class TAVController;

/// Calls `changed` on each change signal of `controller` while `context` lives.
void onControllerChanges(TAVController& controller, QObject* context, const std::function<void()>& changed);

} // namespace tav
