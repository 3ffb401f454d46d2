#pragma once
// The application controller: loads the data files at start-up, holds everything
// the windows show, and decides from the permissions, open editing sheets and
// sleep or session state whether the input engine runs. Main thread only.

#include "TAV/controller/ActionStatusRuntime.h"
#include "TAV/controller/CaptureSessionRuntime.h"
#include "TAV/controller/RuntimeCaptureSessionModifier.h"
#include "TAV/controller/TAVDerivedState.h"
#include "TAV/controller/TAVStatus.h"
#include "TAV/engine/GlobalShortcutEngineInterface.h"
#include "TAV/model/TAVPermissionSnapshot.h"
#include "TAV/storage/FolderDeletionTransaction.h"
#include "TAV/storage/PersistenceLoadResult.h"
#include "TAV/storage/ShortcutFolderStore.h"
#include "TAV/storage/ShortcutPresetStore.h"
#include "TAV/storage/ShortcutStore.h"
#include "platform/DesktopVocabulary.h"
#include "platform/InputAccess.h"
#include "platform/PrivacySettings.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tav {

/// Finishes a folder deletion that an earlier run left half done and says how that ended, with a
/// report of every guarded load it ran, in order, also when it then failed.
using FinishPendingFolderDeletion = std::function<FolderDeletionCompletion(
    const ShortcutStore& store, const ShortcutFolderStore& folderStore)>;

/// The start-up completion through the folder-deletion marker in `transactions`.
FinishPendingFolderDeletion finishingPendingFolderDeletions(FolderDeletionTransactionStore transactions);

/// What the controller talks to besides the engine. Every reference must outlive the controller.
struct TAVControllerServices {
    /// Its main queue runs the controller's deferred work; its clock times the waits.
    platform::Scheduler& scheduler;
    platform::InputAccess& inputAccess;
    /// Sleep, wake and session notices.
    platform::Workspace& workspace;
    platform::PrivacySettings& privacySettings;
    /// The words of the desktop's sentences.
    const platform::DesktopVocabulary& vocabulary;
    /// Only read at start-up, to drop a legacy key.
    QSettings& userDefaults;
    /// Whether the application has finished launching.
    std::function<bool()> isApplicationRunning;
    ShortcutStore store;
    ShortcutFolderStore folderStore;
    ShortcutPresetStore presetStore;
    /// Absent: no deletion is ever pending.
    FinishPendingFolderDeletion finishPendingFolderDeletion;
    /// The marker that guards a folder deletion while it runs.
    FolderDeletionTransactionStore folderTransactionStore = FolderDeletionTransactionStore();
};

class TAVController : public QObject, public CaptureSessionHost {
    Q_OBJECT
public:
    using StatusKind = tav::StatusKind;
    enum class PermissionState { granted, required };

    /// The user-defaults key of an older version; removed at every start.
    static constexpr const char* legacyActivePresetNameKey = "TAV.activePresetName";
    /// Suspension reasons.
    static constexpr const char* sleepReason = "sleep";
    static constexpr const char* sessionReason = "session";
    /// Waits of the permission poll, in seconds: the first before check 1, entry n after check n.
    static constexpr double permissionPollDelays[] = {0.5, 0.8, 1.3, 2.0, 3.0, 4.0, 5.0, 5.0};
    static constexpr int permissionPollChecks = 8;
    /// How long after an activation the runtime is refreshed.
    static constexpr double activationRefreshDelay = 0.35;

    /// Loads the data files and sets everything up; the engine starts later, on the first of the
    /// three start triggers. Never fails: storage trouble makes stores read-only and shows a status.
    TAVController(std::shared_ptr<GlobalShortcutEngineInterface> engine, TAVControllerServices services,
        QObject* parent = nullptr);
    ~TAVController() override;
    TAVController(const TAVController&) = delete;
    TAVController& operator=(const TAVController&) = delete;

    // Published state; each has a change signal below.
    const QList<ShortcutBinding>& bindings() const { return m_bindings; }
    const QList<ShortcutFolder>& folders() const { return m_folders; }
    const QList<ShortcutPreset>& customPresets() const { return m_customPresets; }
    PermissionState permissionState() const { return m_permissionState; }
    /// The engine's event tap runs.
    bool listenerActive() const { return m_listenerActive; }
    const QString& statusMessage() const { return m_status.message; }
    StatusKind statusKind() const { return m_status.kind; }
    const StatusLine& statusLine() const { return m_status; }
    /// The shortcut whose action just ran (row highlight).
    const std::optional<QUuid>& lastTriggeredBindingID() const { return m_lastTriggeredBindingID; }
    /// Both permissions are reported granted, yet input monitoring could not start.
    bool needsAccessRepair() const { return m_needsAccessRepair; }

    // Read when drawing; derivedStateChanged follows every recompute.
    const TAVDerivedState& derivedState() const { return m_derivedState; }
    /// The storage status that outranks runtime and short-lived texts.
    const std::optional<StatusLine>& persistentPersistenceStatus() const
    {
        return m_persistentPersistenceStatus;
    }
    bool didStart() const { return m_didStart; }
    /// The words of the desktop's sentences, for the windows' texts that name the system.
    const platform::DesktopVocabulary& vocabulary() const { return m_vocabulary; }
    bool shortcutWritesBlocked() const { return m_shortcutWritesBlocked; }
    bool folderWritesBlocked() const { return m_folderWritesBlocked; }
    bool presetWritesBlocked() const { return m_presetWritesBlocked; }

    /// Hands the engine the shortcuts and runs a forced refresh, once per run.
    void startIfNeeded();
    /// The one place that starts, restarts or stops the engine, from the permissions read now, the
    /// open editing sheets and the suspensions.
    void refreshRuntimeState(bool force);
    /// Asks for both permissions, opens the settings of the first one missing, and polls.
    void requestAccess();
    /// The pane of the permission to grant: Accessibility while listening is allowed, else Input
    /// Monitoring; posting is not consulted.
    void openPrivacySettings();
    /// The desktop opened nothing for `url`: the status line says so for as long as an action's
    /// failure shows.
    void showUnopenedAddress(const QUrl& url);
    /// Clears a persistent storage warning; a persistent error stays.
    void dismissPersistenceNotice();
    void recomputeDerivedState();

    /// Sleep ("sleep") or an inactive user session ("session") begins or ends.
    void setRuntimeSuspended(bool suspended, const QString& reason);

    // Application events, called by the application shell.
    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    /// The recorder-failure notice; its user info may carry the text under "message".
    void recorderCaptureDidFail(const QVariantMap& userInfo);

    // Shortcut edits. Each builds the whole new list and commits it through saveShortcuts.

    /// The one shortcut commit: checks, writes, publishes and hands the list to the engine.
    /// A refusal leaves everything as it was and its text on the status line. `changedID` is the
    /// shortcut an edit changed, so that a conflict names the other shortcut of the pair.
    bool saveShortcuts(const QList<ShortcutBinding>& bindings, const std::optional<QUuid>& changedID = std::nullopt);
    /// Absent on success, else the refusal's text.
    std::optional<QString> addShortcut(ShortcutBinding binding);
    /// Absent on success, else the refusal's text. The shortcut keeps its stored folder.
    std::optional<QString> updateShortcut(ShortcutBinding binding);
    void removeShortcut(const QUuid& id);
    void setShortcutEnabled(const QUuid& id, bool isEnabled);
    /// Absent destination: "My Shortcuts".
    bool canMoveShortcut(const QUuid& id, const std::optional<QUuid>& destination) const;
    bool moveShortcut(const QUuid& id, const std::optional<QUuid>& destination);
    bool canMoveShortcutUp(const ShortcutBinding& binding) const;
    bool canMoveShortcutDown(const ShortcutBinding& binding) const;
    void moveShortcutUp(const ShortcutBinding& binding);
    void moveShortcutDown(const ShortcutBinding& binding);
    /// Drag and drop inside one folder group.
    bool reorderShortcut(const QUuid& draggedID, const QUuid& targetID);
    std::optional<ShortcutFolder> folder(const QUuid& id) const;
    std::optional<ShortcutBinding> binding(const QUuid& id) const;
    /// The first enabled shortcut, in list order, whose trigger an earlier enabled one already holds.
    static std::optional<ShortcutBinding> firstConflictingShortcut(const QList<ShortcutBinding>& bindings);
    /// The shortcut a refused commit names as already active: the other one of a conflicting pair
    /// that holds the shortcut the user changed, wherever it stands in the list; without a changed
    /// shortcut in a pair, the earlier one of the first pair. Absent when nothing conflicts.
    static std::optional<ShortcutBinding> activeConflictingShortcut(
        const QList<ShortcutBinding>& bindings, const std::optional<QUuid>& changedID);
    /// The list with the slots of one folder group filled from `group` in order; unchanged when
    /// the group's size does not match.
    QList<ShortcutBinding> reorderedShortcuts(
        const std::optional<QUuid>& folderID, const QList<ShortcutBinding>& group) const;

    // Folder edits.

    /// The one folder commit; the engine is not involved.
    bool saveFolders(const QList<ShortcutFolder>& folders);
    std::optional<ShortcutFolder> createFolder(const QString& name);
    bool renameFolder(const QUuid& id, const QString& name);
    /// Deletes the folder and moves its shortcuts to "My Shortcuts", guarded by the deletion marker.
    bool deleteFolder(const QUuid& id);
    bool canMoveFolderUp(const QUuid& id) const;
    bool canMoveFolderDown(const QUuid& id) const;
    void moveFolderUp(const QUuid& id);
    void moveFolderDown(const QUuid& id);
    bool canMoveFolder(const QUuid& draggedID, const QUuid& targetID) const;
    bool reorderFolders(const QUuid& draggedID, const QUuid& targetID);
    /// In layout order, names trimmed, sortOrder equal to the position.
    static QList<ShortcutFolder> normalizedFolders(QList<ShortcutFolder> folders);
    static void sortFolders(QList<ShortcutFolder>& folders);

    // Layouts and presets.

    void applyPreset(const PresetOption& option);
    void clearLayout();
    /// Writes folders, then shortcuts, restoring the folder file when the shortcut write fails.
    bool applyLayout(const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings);
    /// Throws PresetError or the storage error; the caller shows it.
    void savePreset(const QString& name);
    /// Throws PresetError, the file system's or the storage error.
    void importPreset(const QString& path);
    /// Throws PresetError or the file system's error.
    void exportPreset(const ShortcutPreset& preset, const QString& path);
    /// Absent on success, else the refusal's text.
    std::optional<QString> removePreset(const QUuid& id);
    /// The one custom-preset commit; throws what stopped it.
    void saveCustomPresets(const QList<ShortcutPreset>& presets);
    /// The normalised name, or with " 2", " 3", ... when it is reserved or taken, within 120 characters.
    QString uniquePresetName(const QString& name) const;

    /// The version tile's text from an application information dictionary.
    static QString versionText(const std::optional<QVariantMap>& information);
    static const QUrl& privacyPolicyURL();
    static const QUrl& supportURL();

    // CaptureSessionHost: one session per editing sheet on screen.
    void beginCaptureSession(const QUuid& sessionID) override;
    void endCaptureSession(const QUuid& sessionID) override;

signals:
    void bindingsChanged();
    void foldersChanged();
    void customPresetsChanged();
    void permissionStateChanged(tav::TAVController::PermissionState state);
    void listenerActiveChanged(bool active);
    void statusMessageChanged(const QString& message);
    void statusKindChanged(tav::StatusKind kind);
    void lastTriggeredBindingIDChanged();
    void needsAccessRepairChanged(bool needsRepair);
    void derivedStateChanged();
    void persistentPersistenceStatusChanged();
    /// A store became read-only for the rest of the run.
    void writeBlocksChanged();

private:
    struct StartupNotes;
    struct PermissionPoll;

    void loadStoredData();
    void connectEngineCallbacks();
    void registerObservers();
    void startAfterLaunchIfRunning();

    TAVPermissionSnapshot readPermissions() const;
    /// The one choice of pane, from a reading of listen access already made.
    void openPrivacyPane(bool listenAllowed);
    /// An editing sheet is open or a sleep or session suspension is in force.
    bool isRuntimeSuspended() const;
    void pollPermissions(const std::shared_ptr<PermissionPoll>& poll, TAVPermissionSnapshot pair, int check);
    void cancelPermissionPolling();

    void setPersistentPersistenceStatus(std::optional<StatusLine> status);
    void blockWrites(bool shortcuts, bool folders, bool presets);
    void handleListenerStatusChange(bool isActive, const std::optional<QString>& message);
    void scheduleActionStatus(const QUuid& bindingID);
    void handleActionFailure(const QUuid& bindingID, const QString& message);
    void applyListenerStatus(bool isActive, const std::optional<QString>& message);
    void showActionStatus(const QUuid& bindingID);
    void showActionFailure(const QUuid& bindingID, const QString& message);
    void showActionUpdate(const std::optional<ActionStatusRuntime::Update>& update);
    void resetActionStatusIfCurrent(quint64 generation);
    /// Back to idle (silencing pending reverts) and no highlighted row.
    void resetActionStatus(bool listenerActive);

    /// After a shortcut commit: the engine gets the list when what it matches changed, otherwise
    /// it only drops a pending hold.
    void handBindingsToEngine(bool runtimeUnchanged);
    void moveShortcutWithinGroup(const ShortcutBinding& binding, int step);
    void moveFolderBy(const QUuid& id, int step);
    /// The guarded write of "folders.json"; throws what stopped it.
    void writeFolderFile(const QList<ShortcutFolder>& folders) const;

    void publishBindings(QList<ShortcutBinding> bindings);
    void publishFolders(QList<ShortcutFolder> folders);
    void publishCustomPresets(QList<ShortcutPreset> presets);
    void setPermissionState(PermissionState state);
    void setListenerActive(bool active);
    void setStatus(const StatusLine& status);
    /// The persistent status when there is one, else `own`.
    void showRuntimeStatus(const StatusLine& own);
    void setLastTriggeredBindingID(const std::optional<QUuid>& id);
    void setNeedsAccessRepair(bool needsRepair);

    /// Runs `work` in a later turn of the main queue, unless the controller is gone by then.
    void soon(std::function<void(TAVController&)> work);
    /// Runs `work` on the main queue after `seconds`, unless the controller is gone by then.
    void later(double seconds, std::function<void(TAVController&)> work);

    QList<ShortcutBinding> m_bindings;
    QList<ShortcutFolder> m_folders;
    QList<ShortcutPreset> m_customPresets;
    PermissionState m_permissionState = PermissionState::required;
    bool m_listenerActive = false;
    StatusLine m_status;
    std::optional<QUuid> m_lastTriggeredBindingID;
    bool m_needsAccessRepair = false;

    std::shared_ptr<GlobalShortcutEngineInterface> m_engine;
    platform::Scheduler& m_scheduler;
    platform::InputAccess& m_inputAccess;
    platform::Workspace& m_workspace;
    platform::PrivacySettings& m_privacySettings;
    const platform::DesktopVocabulary& m_vocabulary;
    std::function<bool()> m_isApplicationRunning;
    ShortcutStore m_store;
    ShortcutFolderStore m_folderStore;
    ShortcutPresetStore m_presetStore;
    FinishPendingFolderDeletion m_finishPendingFolderDeletion;
    FolderDeletionTransactionStore m_folderTransactionStore;

    bool m_didStart = false;
    CaptureSessionRuntime m_captureSessions;
    TAVDerivedState m_derivedState;
    std::shared_ptr<PermissionPoll> m_permissionPollingTask;
    std::optional<TAVPermissionSnapshot> m_lastPermissionSnapshot;
    bool m_listenerRetryRequired = false;
    std::optional<platform::ObserverId> m_workspaceLifecycleObserver;
    QSet<QString> m_runtimeSuspensionReasons;
    ActionStatusRuntime m_actionStatusRuntime;
    std::optional<StatusLine> m_persistentPersistenceStatus;
    bool m_shortcutWritesBlocked = false;
    bool m_folderWritesBlocked = false;
    bool m_presetWritesBlocked = false;
};

} // namespace tav
