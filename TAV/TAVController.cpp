/*
 * Runs the shortcut engine according to permissions, pauses and stored data, and publishes the
 * outcome through change signals. Construction loads the stored lists, wires the callbacks and
 * queues the start. From then on refreshRuntimeState() is the central decision: it stops, starts
 * or restarts the engine and sets the flags and status line to match. Engine reports are queued to
 * the main queue before they change state. Notes from loading stay in
 * m_persistentPersistenceStatus and are weighed against each runtime line, while the write-blocked
 * flags record which stores must not be saved over.
 */
#include "TAV/TAVController.h"

#include "TAV/NotificationCenter.h"

#include <QPointer>

#include <utility>

namespace tav {

namespace {

const QString preparingText = QStringLiteral("Preparing TAV…");
const QString capturePausedText = QStringLiteral("TAV capture is paused while you edit.");
const QString requestingAccessText = QStringLiteral("Requesting access for this exact running TAV build…");
const QString tapFailedText = QStringLiteral(
    "macOS reports both permissions are enabled, but TAV could not begin monitoring input. Quit and reopen "
    "TAV, then review its two privacy entries if the problem continues.");
const QString recorderFailedText = QStringLiteral("Protected shortcut recording could not start.");
const QString deletionCompletedText = QStringLiteral("TAV completed an interrupted folder deletion safely.");
const QString folderReferencesMovedText
    = QStringLiteral("Missing folder references were moved to My Shortcuts.");
const QString folderRepairUnsavedText
    = QStringLiteral("TAV repaired missing folder references in memory but could not persist the repair: ");

bool isUnusable(PersistenceLoadState state)
{
    return state == PersistenceLoadState::unrecoverableCorruption
        || state == PersistenceLoadState::readFailure;
}

// Drops the loaded value, so loads of folders, shortcuts and presets can all go into the same
// notes.
template <typename T> StorageLoadReport reportOf(const PersistenceLoadResult<T>& result)
{
    return {result.state, result.message};
}

} // namespace

/// The notes of the start-up loads and the status kind they add up to.
struct TAVController::StartupNotes {
    QStringList notes;
    std::optional<StatusKind> kind;

    // Sets the kind outright, so a warning added after an error would lower it. A caller that must
    // keep an earlier error passes the present kind itself.
    void add(const QString& note, StatusKind noteKind)
    {
        notes.append(note);
        kind = noteKind;
    }

    /// A load's message joins the notes; repaired or recovered data warns, unusable data is an error,
    /// and the other states leave the kind alone.
    void add(const StorageLoadReport& load)
    {
        // Without a message the load adds nothing, and its state does not touch the kind either.
        if (!load.message)
            return;
        notes.append(*load.message);
        switch (load.state) {
        case PersistenceLoadState::missing:
        case PersistenceLoadState::valid:
            break;
        case PersistenceLoadState::repaired:
        case PersistenceLoadState::recoveredFromBackup:
            // An error from an earlier load outlasts a later repair: error, then repaired, stays
            // an error.
            if (kind != StatusKind::error)
                kind = StatusKind::warning;
            break;
        case PersistenceLoadState::unrecoverableCorruption:
        case PersistenceLoadState::readFailure:
            kind = StatusKind::error;
            break;
        }
    }

    std::optional<StatusLine> status() const
    {
        // A load that the completion of a deletion already reported may report the same again.
        const QStringList shown = ShortcutStore::uniqueNotices(notes);
        // Messages from missing or valid loads set no kind, so on their own they produce no status
        // line.
        if (!kind || shown.isEmpty())
            return std::nullopt;
        return StatusLine{*kind, shown.join(QLatin1Char(' '))};
    }
};

/// One run of the permission poll; cancelling it makes every later step do nothing.
struct TAVController::PermissionPoll {
    // A delayed block cannot be taken back from the queue. It holds this object through a shared
    // pointer and looks at the flag when it fires.
    bool cancelled = false;
};

TAVController::TAVController(
    std::shared_ptr<GlobalShortcutEngineInterface> engine, TAVControllerServices services, QObject* parent)
    : QObject(parent)
    , m_status{StatusKind::ready, preparingText}
    , m_engine(std::move(engine))
    , m_scheduler(services.scheduler)
    , m_inputAccess(services.inputAccess)
    , m_workspace(services.workspace)
    , m_privacySettings(services.privacySettings)
    , m_isApplicationRunning(std::move(services.isApplicationRunning))
    , m_store(std::move(services.store))
    , m_folderStore(std::move(services.folderStore))
    , m_presetStore(std::move(services.presetStore))
    , m_finishPendingFolderDeletion(std::move(services.finishPendingFolderDeletion))
{
    // Loading may already replace the preparing text with a notice, so it runs after m_status has
    // been initialised.
    loadStoredData();
    // Checked first so that a start without the key creates no settings file.
    const QString legacyKey = QString::fromLatin1(legacyActivePresetNameKey);
    if (services.userDefaults.contains(legacyKey))
        services.userDefaults.remove(legacyKey);
    // The publish functions do not update the derived state, so it is computed once here, when all
    // three lists are in place.
    recomputeDerivedState();
    connectEngineCallbacks();
    registerObservers();
    // Queued rather than called directly; startIfNeeded() sorts out whether this or the launch
    // event comes first.
    soon([](TAVController& controller) { controller.startAfterLaunchIfRunning(); });
}

TAVController::~TAVController()
{
    // The queued blocks hold weak pointers, but the workspace and the engine may live on, so the
    // observer is removed and the engine shut down explicitly.
    cancelPermissionPolling();
    if (m_workspaceLifecycleObserver)
        m_workspace.removeObserver(*m_workspaceLifecycleObserver);
    m_engine->shutdown();
}

FinishPendingFolderDeletion finishingPendingFolderDeletions(FolderDeletionTransactionStore transactions)
{
    return [transactions = std::move(transactions)](const ShortcutStore& store,
               const ShortcutFolderStore& folderStore, QList<StorageLoadReport>& loads) {
        const FolderDeletionCompletion completion = transactions.finishPending(store, folderStore);
        // The loads are handed over before a stored error is rethrown, so the caller can report
        // them even when the completion failed.
        for (const FolderDeletionLoadReport& load : completion.loads)
            loads.append({load.state, load.message});
        if (completion.error)
            std::rethrow_exception(completion.error);
        // False also covers the case where nothing was completed, so the caller announces a
        // deletion only when one was really finished.
        return completion.outcome == FolderDeletionCompletion::Outcome::completed;
    };
}

// The order matters. An interrupted deletion is finished first because it works on both the
// shortcut and the folder store, which are read next. Folders come before shortcuts because the
// shortcuts' folder references are checked against them. Presets depend on neither.
void TAVController::loadStoredData()
{
    StartupNotes startup;

    if (m_finishPendingFolderDeletion) {
        QList<StorageLoadReport> loads;
        try {
            if (m_finishPendingFolderDeletion(m_store, m_folderStore, loads))
                startup.add(deletionCompletedText, StatusKind::warning);
        } catch (const std::exception& error) {
            // The deletion spans both stores, so a failure blocks writes to both. Loading still
            // goes on, and the data that can be read is published.
            m_shortcutWritesBlocked = true;
            m_folderWritesBlocked = true;
            startup.add(persistenceErrorDescription(error), StatusKind::error);
        }
        // The completion's own loads may have repaired or recovered a file; that is news too.
        for (const StorageLoadReport& load : loads)
            startup.add(load);
    }

    const PersistenceLoadResult<QList<ShortcutFolder>> folders
        = m_folderStore.persistenceFile().load(QList<ShortcutFolder>{}, ShortcutFolderStore::codec());
    publishFolders(folders.value.value_or(QList<ShortcutFolder>{}));
    startup.add(reportOf(folders));
    if (isUnusable(folders.state)) {
        // Without a reliable folder list the shortcuts' references cannot be checked, so shortcuts
        // are blocked along with the folders.
        m_folderWritesBlocked = true;
        m_shortcutWritesBlocked = true;
    }

    const PersistenceLoadResult<QList<ShortcutBinding>> shortcuts = m_store.load();
    const QList<ShortcutBinding> loaded = shortcuts.value.value_or(QList<ShortcutBinding>{});
    startup.add(reportOf(shortcuts));
    if (isUnusable(shortcuts.state))
        m_shortcutWritesBlocked = true;

    if (m_folderWritesBlocked) {
        // Folders that could not be loaded may still exist on disk; their shortcuts keep them.
        publishBindings(loaded);
    } else {
        QSet<QUuid> folderIDs;
        for (const ShortcutFolder& folder : m_folders)
            folderIDs.insert(folder.id);
        const QList<ShortcutBinding> repaired = ShortcutStore::detachingMissingFolders(loaded, folderIDs);
        publishBindings(repaired);
        // An unchanged list is not written back. When writes are blocked the repair stays in
        // memory, and no note says that references were moved.
        if (repaired != loaded && !m_shortcutWritesBlocked) {
            try {
                m_store.save(repaired, PersistenceFaultPoint::writePrimary);
                // Passing the present kind keeps an earlier error; with no kind yet this is a
                // warning.
                startup.add(folderReferencesMovedText, startup.kind.value_or(StatusKind::warning));
            } catch (const std::exception& error) {
                // The repaired list is already published while the file still holds the old
                // references. Blocking writes keeps the two from being mixed by a later save.
                m_shortcutWritesBlocked = true;
                startup.add(folderRepairUnsavedText + persistenceErrorDescription(error), StatusKind::error);
            }
        }
    }

    const PersistenceLoadResult<QList<ShortcutPreset>> presets
        = m_presetStore.persistenceFile().load(QList<ShortcutPreset>{}, ShortcutPresetStore::codec());
    publishCustomPresets(presets.value.value_or(QList<ShortcutPreset>{}));
    startup.add(reportOf(presets));
    if (isUnusable(presets.state))
        m_presetWritesBlocked = true;

    // Kept beyond start-up so that later runtime lines are weighed against it until
    // dismissPersistenceNotice() clears it.
    m_persistentPersistenceStatus = startup.status();
    if (m_persistentPersistenceStatus)
        setStatus(*m_persistentPersistenceStatus);
}

void TAVController::connectEngineCallbacks()
{
    // The engine is shared and may outlive this controller, so its callbacks hold a weak pointer
    // rather than this.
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
        // Sleep and session use separate reasons because their notices can overlap. If the session
        // resigns during sleep, didWake removes just the sleep reason and the engine stays stopped
        // until the session is active again.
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
        }
    });
    // Passing this as the context object ends the connection when the controller is destroyed, so
    // the lambda may use this directly.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
        [this](const QString& name, const QVariantMap& userInfo) {
            if (name == QLatin1String(NotificationCenter::recorderCaptureDidFail))
                recorderCaptureDidFail(userInfo);
        });
}

void TAVController::soon(std::function<void(TAVController&)> work)
{
    // If the controller is gone when the block runs, the work is dropped.
    const QPointer<TAVController> weak(this);
    m_scheduler.mainQueue()->async([weak, work = std::move(work)] {
        if (weak)
            work(*weak);
    });
}

// The delayed work cannot be cancelled through this function. Callers whose work can go stale
// bring their own check, such as the poll's flag or the action status generation.
void TAVController::later(double seconds, std::function<void(TAVController&)> work)
{
    const QPointer<TAVController> weak(this);
    m_scheduler.mainQueue()->asyncAfter(seconds, [weak, work = std::move(work)] {
        if (weak)
            work(*weak);
    });
}

// MARK: Start and shut-down

void TAVController::startIfNeeded()
{
    // The queued start and the did-finish-launching event can both arrive here; the first one
    // wins.
    if (m_didStart)
        return;
    m_didStart = true;
    // refreshRuntimeState() hands over the bindings only once it is past its pause and permission
    // checks, so the engine gets them here in any case.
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
    cancelPermissionPolling();
    // The destructor calls shutdown() again, so the engine has to accept a repeated call.
    m_engine->shutdown();
}

// MARK: Runtime refresh

TAVPermissionSnapshot TAVController::readPermissions() const
{
    return {m_inputAccess.preflightListenAccess(), m_inputAccess.preflightPostAccess()};
}

bool TAVController::isRuntimeSuspended() const
{
    // Either cause is enough. Capture sessions and system reasons are tracked apart, so ending one
    // does not lift the other.
    return m_captureSessions.hasOpenSessions() || !m_runtimeSuspensionReasons.isEmpty();
}

// Checks in a fixed order: a pause wins over missing permissions, and both win over starting the
// engine. With force the engine is restarted even if nothing changed.
void TAVController::refreshRuntimeState(bool force)
{
    const TAVPermissionSnapshot permissions = readPermissions();
    // The new reading is stored before the early returns, so the next refresh compares against it
    // even after a pause. The first call has no previous reading and therefore restarts.
    const std::optional<TAVPermissionSnapshot> previous
        = std::exchange(m_lastPermissionSnapshot, permissions);

    // m_listenerRetryRequired is left as it is here, so a start that failed before the pause still
    // leads to a restart afterwards.
    if (isRuntimeSuspended()) {
        // The status line keeps whatever the pause put there.
        m_engine->stop();
        setListenerActive(false);
        resetActionStatus(false);
        setPermissionState(permissions.bothGranted() ? PermissionState::granted : PermissionState::required);
        setNeedsAccessRepair(false);
        return;
    }

    if (!permissions.bothGranted()) {
        m_engine->stop();
        setListenerActive(false);
        // Clearing the mark loses nothing: once both permissions are granted, an inactive listener
        // leads to restart() or start() below.
        m_listenerRetryRequired = false;
        resetActionStatus(false);
        setPermissionState(PermissionState::required);
        setNeedsAccessRepair(false);
        const bool oneGranted = permissions.listenEventAccess || permissions.postEventAccess;
        showRuntimeStatus({oneGranted ? StatusKind::warning : StatusKind::ready, permissions.summaryText()});
        return;
    }

    m_engine->updateBindings(m_bindings);
    // A restart is used when the engine may hold an outdated view: first reading, changed
    // permissions, an explicit request or an earlier failure. Otherwise the gentler start() will
    // do.
    const bool restartNeeded = !previous || *previous != permissions || force || m_listenerRetryRequired;
    bool running = false;
    if (restartNeeded)
        running = m_engine->restart();
    else if (m_listenerActive)
        running = m_engine->isEventTapEnabled() || m_engine->start();
    else
        running = m_engine->start();

    setListenerActive(running);
    // After a failure the next refresh that gets this far restarts, even with the same
    // permissions.
    m_listenerRetryRequired = !running;
    resetActionStatus(running);
    if (running) {
        setPermissionState(PermissionState::granted);
        setNeedsAccessRepair(false);
        showRuntimeStatus(listeningStatusLine(!m_bindings.isEmpty()));
    } else {
        // Both permissions read as granted here, yet the engine did not run. The repair flag tells
        // this case apart from a permission that is simply missing.
        setPermissionState(PermissionState::required);
        setNeedsAccessRepair(true);
        showRuntimeStatus({StatusKind::error, tapFailedText});
    }
}

// Keeps a set of reasons rather than a flag. The first reason stops the engine, further ones are
// just recorded, and the refresh waits until the last has gone.
void TAVController::setRuntimeSuspended(bool suspended, const QString& reason)
{
    if (suspended) {
        const bool wasEmpty = m_runtimeSuspensionReasons.isEmpty();
        m_runtimeSuspensionReasons.insert(reason);
        // The engine was already stopped for the earlier reason.
        if (!wasEmpty)
            return;
        m_engine->stop();
        setListenerActive(false);
        resetActionStatus(false);
        return;
    }
    // Ending a reason that was not recorded, such as a wake without a preceding sleep notice,
    // changes nothing.
    if (!m_runtimeSuspensionReasons.remove(reason))
        return;
    // With a capture session still open, the refresh is left to endCaptureSession().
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
    setStatus({StatusKind::ready, requestingAccessText});
    m_inputAccess.requestListenAccess();
    m_inputAccess.requestPostAccess();
    const TAVPermissionSnapshot permissions = readPermissions();
    // Otherwise one pane is opened, with input monitoring first. If neither permission is granted
    // that pane is shown; if just the post permission is missing, the accessibility pane is.
    if (permissions.bothGranted())
        refreshRuntimeState(true);
    else
        m_privacySettings.openPane(permissions.listenEventAccess
                ? platform::PrivacySettingsPane::accessibility
                : platform::PrivacySettingsPane::inputMonitoring);

    // A repeated request replaces the running poll, so two chains do not refresh side by side. The
    // reading taken above is the baseline for the first check.
    cancelPermissionPolling();
    m_permissionPollingTask = std::make_shared<PermissionPoll>();
    pollPermissions(m_permissionPollingTask, permissions, 1);
}

// Each step queues the next one instead of blocking, passing on the latest reading and check + 1.
// Checks count from 1 up to permissionPollChecks, so the delay table needs at least that many
// entries.
void TAVController::pollPermissions(
    const std::shared_ptr<PermissionPoll>& poll, TAVPermissionSnapshot pair, int check)
{
    // The wait before check n is entry n - 1: 0.5 s after the request, then 0.8, 1.3, ... 5 s.
    later(permissionPollDelays[check - 1], [poll, pair, check](TAVController& controller) {
        if (poll->cancelled)
            return;
        const TAVPermissionSnapshot current = controller.readPermissions();
        // A changed pair forces a restart. An unchanged pair that is fully granted while the
        // listener is inactive gets a plain refresh, which tries the engine again.
        if (current != pair)
            controller.refreshRuntimeState(true);
        else if (current.bothGranted() && !controller.m_listenerActive)
            controller.refreshRuntimeState(false);

        // Judged after the refresh above, so a listener that has just started ends the poll at
        // once.
        const bool done = controller.m_listenerActive || check == permissionPollChecks;
        if (!done) {
            controller.pollPermissions(poll, current, check + 1);
            return;
        }
        // The last check ran out without a listener; one more refresh leaves the flags and status
        // line matching the current state.
        if (!controller.m_listenerActive)
            controller.refreshRuntimeState(false);
        // The refreshes above emit signals, and a slot may call requestAccess() and install a new
        // poll. The comparison keeps this finished one from dropping it.
        if (controller.m_permissionPollingTask == poll)
            controller.m_permissionPollingTask.reset();
    });
}

void TAVController::cancelPermissionPolling()
{
    // The flag must be set before the pointer is released, because the queued step keeps its own
    // reference and will still fire.
    if (m_permissionPollingTask)
        m_permissionPollingTask->cancelled = true;
    m_permissionPollingTask.reset();
}

void TAVController::recorderCaptureDidFail(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QString::fromLatin1(NotificationCenter::messageKey));
    // A missing key gives an invalid variant, which fails the type test just like a value that is
    // not a text, so the general sentence is used.
    const QString message = value.typeId() == QMetaType::QString ? value.toString() : recorderFailedText;

    // The engine keeps running and the last reading stays: the next refresh sets both right.
    const TAVPermissionSnapshot permissions = readPermissions();
    setPermissionState(PermissionState::required);
    setListenerActive(false);
    resetActionStatus(false);
    // Repair is suggested only when both permissions read as granted; otherwise granting the
    // missing one is the next step.
    setNeedsAccessRepair(permissions.bothGranted());
    const bool oneGranted = permissions.listenEventAccess || permissions.postEventAccess;
    showRuntimeStatus({oneGranted ? StatusKind::error : StatusKind::warning, message});
}

// MARK: Engine reports and the action status

void TAVController::handleListenerStatusChange(bool isActive, const std::optional<QString>& message)
{
    // The arguments are captured by value because the block runs after the engine's call has
    // returned.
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
    // Makes the next refresh restart the engine instead of merely starting it, even if the
    // permissions have not changed.
    m_listenerRetryRequired = !isActive;
    if (isActive) {
        setPermissionState(PermissionState::granted);
        setNeedsAccessRepair(false);
        showRuntimeStatus(listeningStatusLine(!m_bindings.isEmpty()));
        return;
    }

    const TAVPermissionSnapshot permissions = readPermissions();
    setPermissionState(PermissionState::required);
    setNeedsAccessRepair(permissions.bothGranted());
    const bool oneGranted = permissions.listenEventAccess || permissions.postEventAccess;
    QString text;
    // The engine's own message comes first. Without one, the text depends on whether the
    // permissions could explain the failure.
    if (message)
        text = *message;
    else if (permissions.bothGranted())
        text = tapFailedText;
    else
        text = permissions.summaryText();
    // An error if at least one permission is granted, a warning if none is.
    showRuntimeStatus({oneGranted ? StatusKind::error : StatusKind::warning, text});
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
    // The action status runtime decides whether a report is shown; an empty update leaves the line
    // and the highlight alone.
    if (!update)
        return;
    setLastTriggeredBindingID(update->highlightedBindingID);
    setStatus(update->statusLine);
    // The timer cannot be called off, so it carries the number of its update. When it fires, that
    // number lets the runtime recognise whether a newer update has taken over.
    const quint64 generation = update->generation;
    later(update->revertDelay,
        [generation](TAVController& controller) { controller.resetActionStatusIfCurrent(generation); });
}

void TAVController::resetActionStatusIfCurrent(quint64 generation)
{
    const std::optional<StatusLine> shown
        = m_actionStatusRuntime.revertIfCurrent(generation, m_persistentPersistenceStatus);
    // An empty answer means the timer is out of date, and whatever is shown now stays.
    if (!shown)
        return;
    setLastTriggeredBindingID(std::nullopt);
    setStatus(*shown);
}

// Called wherever the listener's state is set, so no highlight outlasts the state it belonged to.
// The status line is left to the caller.
void TAVController::resetActionStatus(bool listenerActive)
{
    m_actionStatusRuntime.reset(listenerActive);
    setLastTriggeredBindingID(std::nullopt);
}

void TAVController::dismissPersistenceNotice()
{
    if (!isDismissable(m_persistentPersistenceStatus))
        return;
    // Cleared before the refresh, because showRuntimeStatus() still consults the stored notice
    // when it picks the line.
    m_persistentPersistenceStatus.reset();
    refreshRuntimeState(false);
}

// MARK: Capture sessions

void TAVController::beginCaptureSession(const QUuid& sessionID)
{
    if (!m_captureSessions.begin(sessionID))
        return;
    m_engine->stop();
    setListenerActive(false);
    resetActionStatus(false);
    showRuntimeStatus({StatusKind::ready, capturePausedText});
}

void TAVController::endCaptureSession(const QUuid& sessionID)
{
    // The refresh checks for pauses again, so a sleeping system or an inactive session keeps the
    // engine stopped after editing ends.
    if (m_captureSessions.end(sessionID))
        refreshRuntimeState(false);
}

// MARK: Published state

void TAVController::recomputeDerivedState()
{
    // Derived from all three lists, so it has to be called again after any of them is published;
    // it signals without comparing old and new.
    m_derivedState = TAVDerivedState::derive(m_bindings, m_folders, m_customPresets);
    emit derivedStateChanged();
}

// Signals even if the new list equals the old one, and leaves the derived state to
// recomputeDerivedState().
void TAVController::publishBindings(QList<ShortcutBinding> bindings)
{
    m_bindings = std::move(bindings);
    emit bindingsChanged();
}

void TAVController::publishFolders(QList<ShortcutFolder> folders)
{
    m_folders = std::move(folders);
    emit foldersChanged();
}

void TAVController::publishCustomPresets(QList<ShortcutPreset> presets)
{
    m_customPresets = std::move(presets);
    emit customPresetsChanged();
}

void TAVController::setPermissionState(PermissionState state)
{
    // The new value is stored before the signal, so a slot that reads the property sees it;
    // setting the same value again is silent.
    if (std::exchange(m_permissionState, state) != state)
        emit permissionStateChanged(state);
}

void TAVController::setListenerActive(bool active)
{
    if (std::exchange(m_listenerActive, active) != active)
        emit listenerActiveChanged(active);
}

void TAVController::setStatus(const StatusLine& status)
{
    // Both halves change before either signal, so a listener never sees a mixed line.
    const StatusLine previous = std::exchange(m_status, status);
    if (previous.message != status.message)
        emit statusMessageChanged(status.message);
    if (previous.kind != status.kind)
        emit statusKindChanged(status.kind);
}

void TAVController::showRuntimeStatus(const StatusLine& own)
{
    // The stored notice and the runtime line compete here, which is why runtime code calls this
    // rather than setStatus(). Action updates were already given the notice and go straight to
    // setStatus().
    setStatus(statusLineShown(m_persistentPersistenceStatus, own));
}

void TAVController::setLastTriggeredBindingID(const std::optional<QUuid>& id)
{
    // Triggering the same binding twice while it is highlighted emits no second signal.
    if (std::exchange(m_lastTriggeredBindingID, id) != id)
        emit lastTriggeredBindingIDChanged();
}

void TAVController::setNeedsAccessRepair(bool needsRepair)
{
    if (std::exchange(m_needsAccessRepair, needsRepair) != needsRepair)
        emit needsAccessRepairChanged(needsRepair);
}

} // namespace tav
