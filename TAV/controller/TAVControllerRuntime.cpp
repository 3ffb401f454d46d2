// The controller's runtime supervision: starting and suspending the engine, the
// permission requests and their polling, and what the engine reports about its
// listener and the actions it runs.
#include "TAV/controller/TAVController.h"

#include "TAV/controller/NotificationCenter.h"

#include <QPointer>

namespace tav {

namespace {

const QString recorderFailedText = QStringLiteral("Protected shortcut recording could not start.");

} // namespace

/// One run of the permission poll; cancelling it makes every later step do nothing.
struct TAVController::PermissionPoll {
    // Each queued step holds this object through its own shared pointer and reads the flag when it
    // runs, since work already handed to the scheduler is not withdrawn.
    bool cancelled = false;
};

void TAVController::connectEngineCallbacks()
{
    // The engine is shared and may outlive the controller with these callbacks still set. The weak
    // pointer turns null when the controller is destroyed, so a late report does nothing.
    const QPointer<TAVController> weak(this);
    m_engine->onStatusChange = [weak](bool isActive, const std::optional<QString>& message) {
        if (weak)
            weak->handleListenerStatusChange(isActive, message);
    };
    m_engine->onBindingTriggered = [weak](const QUuid& bindingID) {
        if (weak)
            weak->scheduleActionStatus(bindingID);
    };
    m_engine->onBindingExecutionFailed = [weak](const QUuid& bindingID, const QString& message) {
        if (weak)
            weak->handleActionFailure(bindingID, message);
    };
}

void TAVController::registerObservers()
{
    const QPointer<TAVController> weak(this);
    m_workspaceLifecycleObserver = m_workspace.observeNotices([weak](platform::WorkspaceNotice notice) {
        if (!weak)
            return;
        switch (notice) {
        case platform::WorkspaceNotice::willSleep:
            weak->setRuntimeSuspended(true, QString::fromLatin1(sleepReason));
            break;
        case platform::WorkspaceNotice::didWake:
            weak->setRuntimeSuspended(false, QString::fromLatin1(sleepReason));
            break;
        case platform::WorkspaceNotice::sessionDidResignActive:
            weak->setRuntimeSuspended(true, QString::fromLatin1(sessionReason));
            break;
        case platform::WorkspaceNotice::sessionDidBecomeActive:
            weak->setRuntimeSuspended(false, QString::fromLatin1(sessionReason));
            break;
        case platform::WorkspaceNotice::applicationsDidChange:
            // Only the windows' application names and icons depend on it.
            break;
        }
    });
    // Passing `this` as the context object ends the connection with the controller, which is why
    // this lambda may capture it directly.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
        [this](const QString& name, const QVariantMap& userInfo) {
            if (name == QLatin1String(NotificationCenter::recorderCaptureDidFail))
                recorderCaptureDidFail(userInfo);
        });
}

// MARK: Start and shut-down

void TAVController::startIfNeeded()
{
    if (m_didStart)
        return;
    // Set before the refresh, so that a second start trigger, even one arriving during the
    // refresh, returns at once.
    m_didStart = true;
    // The refresh passes the list on only when it is neither paused nor short of a permission, so
    // the engine gets it here in any case.
    m_engine->updateBindings(m_bindings);
    refreshRuntimeState(true);
}

void TAVController::startAfterLaunchIfRunning()
{
    // Before launch has finished, the did-finish-launching event starts the engine instead.
    if (m_isApplicationRunning && m_isApplicationRunning())
        startIfNeeded();
}

void TAVController::applicationDidFinishLaunching()
{
    startIfNeeded();
}

void TAVController::applicationWillTerminate()
{
    // Cancelled before the shutdown, so that a permission check still in the queue cannot start
    // the engine again.
    cancelPermissionPolling();
    m_engine->shutdown();
}

// MARK: Runtime refresh

TAVPermissionSnapshot TAVController::readPermissions() const
{
    return {m_inputAccess.preflightListenAccess(), m_inputAccess.preflightPostAccess()};
}

bool TAVController::isRuntimeSuspended() const
{
    // The two causes are independent: closing the last editing sheet does not end a sleep, and
    // waking does not end an open sheet.
    return m_captureSessions.hasOpenSessions() || !m_runtimeSuspensionReasons.isEmpty();
}

void TAVController::refreshRuntimeState(bool force)
{
    const TAVPermissionSnapshot permissions = readPermissions();
    // Stores the new reading and hands back the old one in a single step. The old one is absent on
    // the first refresh, which then counts as a change. The reading is recorded during a pause
    // too.
    const std::optional<TAVPermissionSnapshot> previous
        = std::exchange(m_lastPermissionSnapshot, permissions);

    // A pause outranks the permissions. The retry flag is left alone here, so a start that failed
    // before the pause still leads to a full restart after it.
    if (isRuntimeSuspended()) {
        // The status line keeps whatever the pause put there.
        m_engine->stop();
        setListenerActive(false);
        resetActionStatus(false);
        setPermissionState(permissions.bothGranted() ? PermissionState::granted : PermissionState::required);
        // The engine is stopped on purpose, so an inactive listener is no sign of broken access.
        setNeedsAccessRepair(false);
        return;
    }

    if (!permissions.bothGranted()) {
        m_engine->stop();
        setListenerActive(false);
        // The missing permission explains the stop, so no retry is noted; a later grant makes the
        // reading differ from the stored one, which asks for a restart by itself.
        m_listenerRetryRequired = false;
        resetActionStatus(false);
        setPermissionState(PermissionState::required);
        setNeedsAccessRepair(false);
        const bool oneGranted = permissions.listenEventAccess || permissions.postEventAccess;
        showRuntimeStatus(
            {oneGranted ? StatusKind::warning : StatusKind::ready, permissions.summaryText(m_vocabulary)});
        return;
    }

    // Handed over before the engine starts, so that it begins with the current shortcuts.
    m_engine->updateBindings(m_bindings);
    // An unforced refresh with unchanged permissions and no earlier failure leaves a working
    // listener running; any of these four conditions calls for a full restart.
    const bool restartNeeded = !previous || *previous != permissions || force || m_listenerRetryRequired;
    bool running = false;
    if (restartNeeded)
        running = m_engine->restart();
    else if (m_listenerActive)
        running = m_engine->isEventTapEnabled() || m_engine->start();
    else
        running = m_engine->start();

    setListenerActive(running);
    // After a failure the next refresh that gets this far uses restart() instead of start(), even
    // when unforced.
    m_listenerRetryRequired = !running;
    resetActionStatus(running);
    if (running) {
        setPermissionState(PermissionState::granted);
        setNeedsAccessRepair(false);
        showRuntimeStatus(listeningStatusLine(!m_bindings.isEmpty()));
    } else {
        // Both permissions read as granted here, yet the state says required; the repair flag
        // tells this case from a permission that is really missing.
        setPermissionState(PermissionState::required);
        setNeedsAccessRepair(true);
        showRuntimeStatus({StatusKind::error, permissions.monitoringFailureText(m_vocabulary)});
    }
}

void TAVController::setRuntimeSuspended(bool suspended, const QString& reason)
{
    if (suspended) {
        // Only the first reason stops the engine. With sleep, then session, then wake, the set
        // still holds "session" and nothing restarts; the session's return empties it and triggers
        // the refresh.
        const bool wasEmpty = m_runtimeSuspensionReasons.isEmpty();
        m_runtimeSuspensionReasons.insert(reason);
        if (!wasEmpty)
            return;
        m_engine->stop();
        setListenerActive(false);
        resetActionStatus(false);
        return;
    }
    // A reason that was not in force, such as a second wake notice, changes nothing and causes no
    // refresh.
    if (!m_runtimeSuspensionReasons.remove(reason))
        return;
    if (m_runtimeSuspensionReasons.isEmpty() && !m_captureSessions.hasOpenSessions())
        refreshRuntimeState(false);
}

void TAVController::applicationDidBecomeActive()
{
    // Every activation gets its own refresh; permissions granted meanwhile are picked up.
    later(activationRefreshDelay, [](TAVController& controller) { controller.refreshRuntimeState(false); });
}

// MARK: Permissions

void TAVController::requestAccess()
{
    setStatus({StatusKind::ready, m_vocabulary.requestingAccess});
    m_inputAccess.requestListenAccess();
    m_inputAccess.requestPostAccess();
    // Read after the requests. This pair is also the baseline that the first poll check compares
    // with.
    const TAVPermissionSnapshot permissions = readPermissions();
    if (permissions.bothGranted() || !m_vocabulary.accessRequestShowsSettings)
        // Where nothing could be asked, the status line says what the check found.
        refreshRuntimeState(true);
    else
        openPrivacyPane(permissions.listenEventAccess);

    // A repeated request replaces the running poll, so two of them do not refresh the engine side
    // by side.
    cancelPermissionPolling();
    m_permissionPollingTask = std::make_shared<PermissionPoll>();
    pollPermissions(m_permissionPollingTask, permissions, 1);
}

void TAVController::openPrivacySettings()
{
    openPrivacyPane(m_inputAccess.preflightListenAccess());
}

void TAVController::showUnopenedAddress(const QUrl& url)
{
    // No row is highlighted: the failure is no shortcut's.
    showActionFailure(QUuid(),
        QStringLiteral("TAV could not open %1: no web browser is set up on this desktop.")
            .arg(url.toDisplayString()));
}

void TAVController::openPrivacyPane(bool listenAllowed)
{
    m_privacySettings.openPane(listenAllowed ? platform::PrivacySettingsPane::accessibility
                                             : platform::PrivacySettingsPane::inputMonitoring);
}

void TAVController::pollPermissions(
    const std::shared_ptr<PermissionPoll>& poll, TAVPermissionSnapshot pair, int check)
{
    // The wait before check n is entry n - 1: 0.5 s after the request, then 0.8, 1.3, ... 5 s.
    later(permissionPollDelays[check - 1], [poll, pair, check](TAVController& controller) {
        if (poll->cancelled)
            return;
        const TAVPermissionSnapshot current = controller.readPermissions();
        // A changed pair forces a restart. An unchanged, fully granted pair with an inactive
        // listener gets an unforced try.
        if (current != pair)
            controller.refreshRuntimeState(true);
        else if (current.bothGranted() && !controller.m_listenerActive)
            controller.refreshRuntimeState(false);

        // Stopping at check 8 also keeps the index inside the eight delays. Without success the
        // poll lasts about 21.6 s, the sum of the waits.
        const bool done = controller.m_listenerActive || check == permissionPollChecks;
        if (!done) {
            // The current reading becomes the next baseline, so one change forces one restart and
            // not one at each later check.
            controller.pollPermissions(poll, current, check + 1);
            return;
        }
        // The checks are used up: a last refresh replaces the text about requesting access with
        // the state actually found.
        if (!controller.m_listenerActive)
            controller.refreshRuntimeState(false);
        // A slot run by the refreshes above may have begun a new poll, whose handle must stay so
        // that it can be cancelled.
        if (controller.m_permissionPollingTask == poll)
            controller.m_permissionPollingTask.reset();
    });
}

void TAVController::cancelPermissionPolling()
{
    // Dropping the pointer alone would not stop the poll, because the queued step keeps the object
    // alive.
    if (m_permissionPollingTask)
        m_permissionPollingTask->cancelled = true;
    m_permissionPollingTask.reset();
}

void TAVController::recorderCaptureDidFail(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QString::fromLatin1(NotificationCenter::messageKey));
    // A missing or non-text value gives the standard sentence; an empty text is shown as it is.
    const QString message = value.typeId() == QMetaType::QString ? value.toString() : recorderFailedText;

    // The engine keeps running and the last reading stays: the next refresh sets both right.
    const TAVPermissionSnapshot permissions = readPermissions();
    setPermissionState(PermissionState::required);
    setListenerActive(false);
    resetActionStatus(false);
    // With both permissions granted the failure points to broken access, otherwise to a permission
    // still to be given.
    setNeedsAccessRepair(permissions.bothGranted());
    const bool oneGranted = permissions.listenEventAccess || permissions.postEventAccess;
    showRuntimeStatus({oneGranted ? StatusKind::error : StatusKind::warning, message});
}

// MARK: Engine reports and the action status

void TAVController::handleListenerStatusChange(bool isActive, const std::optional<QString>& message)
{
    // Deferred, so that a report the engine makes from within a start or stop is applied after the
    // refresh that caused it has finished. The captures are copies, as the references may be gone
    // by then.
    soon([isActive, message](
             TAVController& controller) { controller.applyListenerStatus(isActive, message); });
}

void TAVController::scheduleActionStatus(const QUuid& bindingID)
{
    soon([bindingID](TAVController& controller) { controller.showActionStatus(bindingID); });
}

void TAVController::handleActionFailure(const QUuid& bindingID, const QString& message)
{
    soon([bindingID, message](
             TAVController& controller) { controller.showActionFailure(bindingID, message); });
}

void TAVController::applyListenerStatus(bool isActive, const std::optional<QString>& message)
{
    // While paused the engine is stopped on purpose; the refresh that ends the pause decides again.
    if (isRuntimeSuspended())
        return;

    resetActionStatus(isActive);
    setListenerActive(isActive);
    // A listener lost while running makes the next unforced refresh restart the engine.
    m_listenerRetryRequired = !isActive;
    if (isActive) {
        setPermissionState(PermissionState::granted);
        setNeedsAccessRepair(false);
        showRuntimeStatus(listeningStatusLine(!m_bindings.isEmpty()));
        return;
    }

    // This reading chooses the wording and the repair flag but is not stored, so the next refresh
    // still notices a permission change.
    const TAVPermissionSnapshot permissions = readPermissions();
    setPermissionState(PermissionState::required);
    setNeedsAccessRepair(permissions.bothGranted());
    const bool oneGranted = permissions.listenEventAccess || permissions.postEventAccess;
    showRuntimeStatus({oneGranted ? StatusKind::error : StatusKind::warning,
        message.value_or(permissions.monitoringFailureText(m_vocabulary))});
}

void TAVController::showActionStatus(const QUuid& bindingID)
{
    showActionUpdate(m_actionStatusRuntime.showActionSucceeded(bindingID, m_persistentPersistenceStatus));
}

void TAVController::showActionFailure(const QUuid& bindingID, const QString& message)
{
    showActionUpdate(
        m_actionStatusRuntime.showActionFailed(bindingID, message, m_persistentPersistenceStatus));
}

void TAVController::showActionUpdate(const std::optional<ActionStatusRuntime::Update>& update)
{
    // Without an update the status line and the highlighted row stay, and no revert is scheduled.
    if (!update)
        return;
    setLastTriggeredBindingID(update->highlightedBindingID);
    setStatus(update->statusLine);
    // Timers are not cancelled; the number tells them apart. If a second action is shown before
    // the first one's delay ends, the first timer brings an outdated number and must not clear the
    // newer text.
    const quint64 generation = update->generation;
    later(update->revertDelay,
        [generation](TAVController& controller) { controller.resetActionStatusIfCurrent(generation); });
}

void TAVController::resetActionStatusIfCurrent(quint64 generation)
{
    const std::optional<StatusLine> shown
        = m_actionStatusRuntime.revertIfCurrent(generation, m_persistentPersistenceStatus);
    // An outdated revert returns here and leaves the row and text to whatever replaced them.
    if (!shown)
        return;
    setLastTriggeredBindingID(std::nullopt);
    setStatus(*shown);
}

void TAVController::resetActionStatus(bool listenerActive)
{
    // The status line itself is not touched, so callers that want a new text set it after this
    // call.
    m_actionStatusRuntime.reset(listenerActive);
    setLastTriggeredBindingID(std::nullopt);
}

} // namespace tav
