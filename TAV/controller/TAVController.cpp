/*
 * Holds the shortcuts, folders and presets in memory and carries each edit to disk, to listeners
 * and to the engine. An edit copies the current list, changes the copy and passes it to a save
 * function, which checks and writes it before publishing it, so a refused or failed save leaves
 * the lists in memory as they were. After publishing, the derived state is rebuilt and the engine
 * is updated if the shortcuts' behaviour changed. Deleting a folder and applying a layout write
 * two files and have their own recovery paths. Most failures become the status line, while several
 * preset functions throw to their caller.
 */
#include "TAV/controller/TAVController.h"

#include "TAV/controller/RuntimeBindingSnapshot.h"
#include "TAV/model/ShortcutConflictKey.h"
#include "TAV/storage/ShortcutPresetDocument.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace tav {

namespace {

const QString preparingText = QStringLiteral("Preparing TAV…");
const QString capturePausedText = QStringLiteral("TAV capture is paused while you edit.");

// Shortcut edits.
const QString shortcutsReadOnlyText
    = QStringLiteral("Shortcuts are read-only until TAV's saved-shortcut error is resolved.");
const QString invalidShortcutText = QStringLiteral("TAV could not save an incomplete or invalid shortcut.");
const QString shortcutsUnsavedText = QStringLiteral("TAV could not save its shortcuts: ");
const QString editedShortcutMissingText = QStringLiteral("TAV could not find the shortcut being edited.");

// Folder edits.
const QString foldersReadOnlyText
    = QStringLiteral("Folders are read-only until TAV's saved-folder error is resolved.");
const QString invalidFolderText = QStringLiteral("TAV could not save an invalid folder.");
const QString foldersUnsavedText = QStringLiteral("TAV could not save its folders: ");
const QString folderNameRuleText = QStringLiteral("Folder names must contain 1–80 characters.");
const QString deletionBlockedText
    = QStringLiteral("This folder cannot be deleted until TAV's saved-data error is resolved.");
const QString deletionUnsafeText = QStringLiteral("TAV could not safely delete this folder.");
const QString deletionFailedText = QStringLiteral("TAV could not delete the folder: ");

// Layouts and presets.
const QString layoutReadOnlyText
    = QStringLiteral("The shortcut and folder layout is read-only until TAV's saved-data error is resolved.");
const QString layoutUnsafeText
    = QStringLiteral("TAV could not safely apply this shortcut and folder layout.");
const QString layoutFoldersUnsavedText = QStringLiteral("TAV could not save the preset folder layout: ");
const QString layoutRestoredText
    = QStringLiteral("TAV could not save the preset shortcuts. The previous folder layout was restored.");
const QString layoutRollbackFailedText
    = QStringLiteral("TAV could not finish or roll back the preset layout safely: ");
const QString presetNotAppliedText = QStringLiteral("TAV could not apply the preset: ");
const QString presetsReadOnlyText
    = QStringLiteral("Saved presets are read-only until their persistence error is resolved.");
const QString presetNotRemovedText = QStringLiteral("TAV could not remove the preset: ");

QString shortcutLimitText()
{
    return QStringLiteral("TAV can store up to %1 shortcuts.").arg(ShortcutStore::maximumActiveShortcuts);
}

QString conflictText(const QString& name)
{
    return QStringLiteral("The same trigger and activation used by “") + name
        + QStringLiteral("” is already active for an overlapping application scope.");
}

/// Every shortcut may be written and no id comes twice.
bool allPersistableAndUnique(const QList<ShortcutBinding>& bindings)
{
    // An empty list passes, which lets the last shortcut be removed and the layout be cleared.
    QSet<QUuid> seen;
    seen.reserve(bindings.size());
    for (const ShortcutBinding& binding : bindings) {
        if (!binding.isPersistable() || seen.contains(binding.id))
            return false;
        seen.insert(binding.id);
    }
    return true;
}

/// Every present folder reference names one of the folders.
bool allFolderReferencesKnown(const QList<ShortcutBinding>& bindings, const QList<ShortcutFolder>& folders)
{
    QSet<QUuid> folderIDs;
    for (const ShortcutFolder& folder : folders)
        folderIDs.insert(folder.id);
    // A shortcut without a folder passes; one that names a folder outside the given list fails the
    // whole list.
    return std::all_of(bindings.begin(), bindings.end(),
        [&](const ShortcutBinding& b) { return !b.folderID || folderIDs.contains(*b.folderID); });
}

// Gives the first match, or -1 when the id is absent; callers test for a negative index before
// they use it.
template <typename T> qsizetype indexOfID(const QList<T>& list, const QUuid& id)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.id == id; });
    return found == list.end() ? -1 : qsizetype(found - list.begin());
}

/// Takes the element at `from` out and puts it at `to` as counted before the removal, capped.
template <typename T> void moveElement(QList<T>& list, qsizetype from, qsizetype to)
{
    // With A B C D, moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C. The dragged
    // element thus ends at the index the target had before.
    T element = list.takeAt(from);
    list.insert(std::min(to, list.size()), std::move(element));
}

/// Positions of the first pair of enabled shortcuts, in list order, whose triggers collide.
struct ConflictingPair {
    qsizetype later;
    /// The shortcut that already holds the trigger.
    qsizetype earlier;
};

// Walks the list once and stops at the first shortcut whose trigger is already held. If positions
// 1 and 3 collide and nothing before 3 does, the result is later 3, earlier 1.
std::optional<ConflictingPair> firstConflictingPair(const QList<ShortcutBinding>& bindings)
{
    ShortcutConflictWalk walk;
    for (qsizetype position = 0; position < bindings.size(); ++position) {
        if (const std::optional<qsizetype> earlier = walk.visit(bindings[position], position))
            return ConflictingPair{position, *earlier};
    }
    return std::nullopt;
}

/// Every folder's sortOrder becomes its position.
void renumber(QList<ShortcutFolder>& folders)
{
    // Sort orders 4, 7, 7 become 0, 1, 2. The list must already be in the wanted order, because
    // the old numbers are lost.
    for (qsizetype i = 0; i < folders.size(); ++i)
        folders[i].sortOrder = i;
}

} // namespace

TAVController::TAVController(
    std::shared_ptr<GlobalShortcutEngineInterface> engine, TAVControllerServices services, QObject* parent)
    : QObject(parent)
    , m_status{StatusKind::ready, preparingText}
    , m_engine(std::move(engine))
    , m_scheduler(services.scheduler)
    , m_inputAccess(services.inputAccess)
    , m_workspace(services.workspace)
    , m_privacySettings(services.privacySettings)
    , m_vocabulary(services.vocabulary)
    , m_isApplicationRunning(std::move(services.isApplicationRunning))
    , m_store(std::move(services.store))
    , m_folderStore(std::move(services.folderStore))
    , m_presetStore(std::move(services.presetStore))
    , m_finishPendingFolderDeletion(std::move(services.finishPendingFolderDeletion))
    , m_folderTransactionStore(std::move(services.folderTransactionStore))
{
    // Stored data is loaded before the derived state is computed from it and before the engine
    // callbacks are connected.
    loadStoredData();
    // Checked first so that a start without the key creates no settings file.
    const QString legacyKey = QString::fromLatin1(legacyActivePresetNameKey);
    if (services.userDefaults.contains(legacyKey))
        services.userDefaults.remove(legacyKey);
    recomputeDerivedState();
    connectEngineCallbacks();
    registerObservers();
    // Start-up is queued and not called here, so it is dropped if the controller is destroyed
    // before its turn comes.
    soon([](TAVController& controller) { controller.startAfterLaunchIfRunning(); });
}

// Polling and the workspace observer end before the engine is shut down. The shutdown is explicit
// because the engine is shared, and another owner could keep it alive after this object is gone.
TAVController::~TAVController()
{
    cancelPermissionPolling();
    if (m_workspaceLifecycleObserver)
        m_workspace.removeObserver(*m_workspaceLifecycleObserver);
    m_engine->shutdown();
}

void TAVController::soon(std::function<void(TAVController&)> work)
{
    // The queue can hold the work longer than the controller lives. QPointer turns null when the
    // object is destroyed, so late work does nothing instead of using a dead pointer.
    const QPointer<TAVController> weak(this);
    m_scheduler.mainQueue()->async([weak, work = std::move(work)] {
        if (weak)
            work(*weak);
    });
}

void TAVController::later(double seconds, std::function<void(TAVController&)> work)
{
    // The same guard as in soon, which matters more here because the delay gives the controller
    // more time to disappear.
    const QPointer<TAVController> weak(this);
    m_scheduler.mainQueue()->asyncAfter(seconds, [weak, work = std::move(work)] {
        if (weak)
            work(*weak);
    });
}

void TAVController::setPersistentPersistenceStatus(std::optional<StatusLine> status)
{
    // exchange stores the new value and returns the old one, so the signal goes out after the
    // change and is left out when both are equal or both absent.
    if (std::exchange(m_persistentPersistenceStatus, status) != status)
        emit persistentPersistenceStatusChanged();
}

void TAVController::blockWrites(bool shortcuts, bool folders, bool presets)
{
    // Blocks are only ever added during a run; each lasts until the next start-up.
    const bool changed = (shortcuts && !m_shortcutWritesBlocked) || (folders && !m_folderWritesBlocked)
        || (presets && !m_presetWritesBlocked);
    // changed is worked out above, before the flags are touched. If shortcuts are already blocked,
    // a call for shortcuts and folders still signals once, because the folder block is new.
    m_shortcutWritesBlocked = m_shortcutWritesBlocked || shortcuts;
    m_folderWritesBlocked = m_folderWritesBlocked || folders;
    m_presetWritesBlocked = m_presetWritesBlocked || presets;
    if (changed)
        emit writeBlocksChanged();
}

void TAVController::dismissPersistenceNotice()
{
    if (!isDismissable(m_persistentPersistenceStatus))
        return;
    // The line is cleared before the refresh, because a persistent status takes precedence over
    // the text the refresh wants to show.
    setPersistentPersistenceStatus(std::nullopt);
    refreshRuntimeState(false);
}

// MARK: Shortcut edits

std::optional<ShortcutBinding> TAVController::firstConflictingShortcut(const QList<ShortcutBinding>& bindings)
{
    const std::optional<ConflictingPair> first = firstConflictingPair(bindings);
    // Returns a copy of the shortcut that came too late, not the one that already holds the
    // trigger.
    return first ? std::optional(bindings[first->later]) : std::nullopt;
}

// Names the shortcut that the user should be told about. In the list A B C where A and C collide,
// a change to C names A, and a change to A names C; the plain first pair would name A both times.
std::optional<ShortcutBinding> TAVController::activeConflictingShortcut(
    const QList<ShortcutBinding>& bindings, const std::optional<QUuid>& changedID)
{
    const std::optional<ConflictingPair> first = firstConflictingPair(bindings);
    if (!first)
        return std::nullopt;
    const ShortcutBinding& earlier = bindings[first->earlier];
    const qsizetype changed = changedID ? indexOfID(bindings, *changedID) : -1;
    // Without a changed id, or with one that is not in the list, there is no edited side to leave
    // out, so the holder of the trigger is named.
    if (changed < 0)
        return earlier;
    // The changed shortcut claims its keys first, so any later visit that collides with it,
    // earlier or later in the list, names its partner.
    ShortcutConflictWalk walk;
    walk.visit(bindings[changed], changed);
    for (qsizetype position = 0; position < bindings.size(); ++position) {
        // The result of visit must equal changed, since two unrelated shortcuts can also collide
        // during this walk.
        if (position != changed && walk.visit(bindings[position], position) == changed)
            return bindings[position];
    }
    // Reached when the collision does not involve the changed shortcut.
    return earlier;
}

namespace {

/// What a refused shortcut save tells the user: an invalid shortcut, the active shortcut it
/// conflicts with, or the store's own reason.
QString refusalText(const QList<ShortcutBinding>& bindings, const std::optional<QUuid>& changedID,
    const PersistenceError& error)
{
    // The store reports several faults under this one kind, so the checks are run again here to
    // find which applies. Other kinds go straight to the store's own description.
    if (error.kind() == PersistenceError::Kind::invalidCollection) {
        // Validity comes first: an incomplete or duplicated entry is reported as such even if the
        // list also holds a conflict.
        if (!allPersistableAndUnique(bindings))
            return invalidShortcutText;
        if (const std::optional<ShortcutBinding> active
            = TAVController::activeConflictingShortcut(bindings, changedID))
            return conflictText(active->name);
    }
    return shortcutsUnsavedText + persistenceErrorDescription(error);
}

} // namespace

// The one path for edits that change shortcuts alone. It returns false with an error already in
// the status line, and callers set their own success text after a true result.
bool TAVController::saveShortcuts(const QList<ShortcutBinding>& bindings, const std::optional<QUuid>& changedID)
{
    if (m_shortcutWritesBlocked) {
        setStatus({StatusKind::error, shortcutsReadOnlyText});
        return false;
    }
    // A loaded list above the limit may still be edited, only not grown.
    if (bindings.size() > ShortcutStore::maximumActiveShortcuts && bindings.size() > m_bindings.size()) {
        // If the list was loaded with three shortcuts above the limit, a save of the same number
        // or fewer passes this test, and one more is refused.
        setStatus({StatusKind::error, shortcutLimitText()});
        return false;
    }
    // The store is given the shortcuts without the folders, so references to unknown folders have
    // to be caught here.
    if (!allFolderReferencesKnown(bindings, m_folders)) {
        setStatus({StatusKind::error, invalidShortcutText});
        return false;
    }
    try {
        // The store checks the list (complete shortcuts, unique ids, no overlap) before it writes
        // anything; that one pass serves the save, and a refusal is told apart only when it comes.
        m_store.save(bindings, PersistenceFaultPoint::writePrimary);
    } catch (const PersistenceError& error) {
        // changedID lets the text name the conflict partner of the edited shortcut and not the
        // edited shortcut itself.
        setStatus({StatusKind::error, refusalText(bindings, changedID, error)});
        return false;
    } catch (const std::exception& error) {
        setStatus({StatusKind::error, shortcutsUnsavedText + persistenceErrorDescription(error)});
        return false;
    }
    // This must come before publishBindings: afterwards m_bindings already holds the new list and
    // the comparison would find no difference.
    const bool unchanged = runtimeBindingsUnchanged(m_bindings, bindings);
    publishBindings(bindings);
    recomputeDerivedState();
    handBindingsToEngine(unchanged);
    return true;
}

// Call this after publishBindings, since the engine is given m_bindings, and pass the comparison
// made before publishing.
void TAVController::handBindingsToEngine(bool runtimeUnchanged)
{
    if (runtimeUnchanged) {
        // A rename or a move to another folder ends here: the engine keeps its bindings and its
        // running state, and just a pending hold is dropped.
        m_engine->clearPendingHold();
        return;
    }
    m_engine->updateBindings(m_bindings);
    // An open editing sheet keeps the engine stopped; closing the last one refreshes it.
    if (!m_captureSessions.hasOpenSessions())
        refreshRuntimeState(false);
}

// An empty result means success; otherwise the text is the error the user should see.
std::optional<QString> TAVController::addShortcut(ShortcutBinding binding)
{
    // The folder may have been deleted while the editor was open.
    if (binding.folderID && indexOfID(m_folders, *binding.folderID) < 0)
        binding.folderID.reset();
    // saveShortcuts has just set the status to the reason for its refusal, so the same text is
    // returned to the editor.
    if (!saveShortcuts(m_bindings + QList<ShortcutBinding>{binding}, binding.id))
        return m_status.message;
    setStatus({StatusKind::success, QStringLiteral("Shortcut added and active.")});
    return std::nullopt;
}

std::optional<QString> TAVController::updateShortcut(ShortcutBinding binding)
{
    // Shortcuts are found by id, because the list may have been reordered while the editor was
    // open. A missing one is reported through the return value, and the status line stays as it
    // was.
    const qsizetype index = indexOfID(m_bindings, binding.id);
    if (index < 0)
        return editedShortcutMissingText;
    // Editing never moves a shortcut between folders.
    binding.folderID = m_bindings[index].folderID;
    // The id is copied first because binding is moved into the list before saveShortcuts needs it.
    const QUuid changedID = binding.id;
    QList<ShortcutBinding> updated = m_bindings;
    updated[index] = std::move(binding);
    if (!saveShortcuts(updated, changedID))
        return m_status.message;
    setStatus({StatusKind::success, QStringLiteral("Shortcut updated.")});
    return std::nullopt;
}

void TAVController::removeShortcut(const QUuid& id)
{
    QList<ShortcutBinding> remaining = m_bindings;
    remaining.removeIf([&](const ShortcutBinding& b) { return b.id == id; });
    // Nothing is passed as the changed shortcut, since the one concerned is no longer in the list.
    if (!saveShortcuts(remaining))
        return;
    setStatus({StatusKind::ready,
        remaining.isEmpty() ? StatusText::addFirstShortcut() : QStringLiteral("Shortcut removed.")});
}

void TAVController::setShortcutEnabled(const QUuid& id, bool isEnabled)
{
    const qsizetype index = indexOfID(m_bindings, id);
    if (index < 0)
        return;
    QList<ShortcutBinding> updated = m_bindings;
    updated[index].isEnabled = isEnabled;
    // Enabling a shortcut can create a conflict. Passing its id makes the error name the other
    // shortcut, the one that is already active.
    if (saveShortcuts(updated, id))
        setStatus({StatusKind::ready,
            isEnabled ? QStringLiteral("Shortcut enabled.") : QStringLiteral("Shortcut paused.")});
}

bool TAVController::canMoveShortcut(const QUuid& id, const std::optional<QUuid>& destination) const
{
    const qsizetype index = indexOfID(m_bindings, id);
    // Two absent folders compare as equal, so a shortcut outside any folder cannot be moved to
    // where it already is.
    if (index < 0 || m_bindings[index].folderID == destination)
        return false;
    return !destination || indexOfID(m_folders, *destination) >= 0;
}

bool TAVController::moveShortcut(const QUuid& id, const std::optional<QUuid>& destination)
{
    if (!canMoveShortcut(id, destination))
        return false;
    // The shortcut is taken out and appended, so it comes after the others of its new folder. With
    // a in F and b, c in G, moving a to G gives b, c, a.
    QList<ShortcutBinding> moved = m_bindings;
    ShortcutBinding binding = moved.takeAt(indexOfID(moved, id));
    binding.folderID = destination;
    moved.append(std::move(binding));
    if (!saveShortcuts(moved))
        return false;
    // An absent destination means My Shortcuts, which has no folder entry to take a name from.
    const std::optional<ShortcutFolder> target = destination ? folder(*destination) : std::nullopt;
    setStatus({StatusKind::ready,
        target ? QStringLiteral("Shortcut moved to ") + target->name + QLatin1Char('.')
               : QStringLiteral("Shortcut moved to My Shortcuts.")});
    return true;
}

bool TAVController::canMoveShortcutUp(const ShortcutBinding& binding) const
{
    // An unknown folder gives an empty group and so index -1, which fails this test just as the
    // first position does.
    return indexOfID(m_derivedState.bindingsByFolder.value(binding.folderID), binding.id) > 0;
}

bool TAVController::canMoveShortcutDown(const ShortcutBinding& binding) const
{
    const QList<ShortcutBinding> group = m_derivedState.bindingsByFolder.value(binding.folderID);
    const qsizetype index = indexOfID(group, binding.id);
    return index >= 0 && index < group.size() - 1;
}

void TAVController::moveShortcutUp(const ShortcutBinding& binding)
{
    moveShortcutWithinGroup(binding, -1);
}

void TAVController::moveShortcutDown(const ShortcutBinding& binding)
{
    moveShortcutWithinGroup(binding, 1);
}

// step is -1 or 1. The shortcut trades places with its neighbour in the same folder, whatever lies
// between them in the whole list.
void TAVController::moveShortcutWithinGroup(const ShortcutBinding& binding, int step)
{
    QList<ShortcutBinding> group = m_derivedState.bindingsByFolder.value(binding.folderID);
    const qsizetype index = indexOfID(group, binding.id);
    const qsizetype other = index + step;
    // index needs its own test: for a missing shortcut it is -1, and with step 1 other becomes 0,
    // which would pass the range test.
    if (index < 0 || other < 0 || other >= group.size())
        return;
    group.swapItemsAt(index, other);
    if (saveShortcuts(reorderedShortcuts(binding.folderID, group)))
        setStatus({StatusKind::ready,
            step < 0 ? QStringLiteral("Shortcut moved up.") : QStringLiteral("Shortcut moved down.")});
}

bool TAVController::reorderShortcut(const QUuid& draggedID, const QUuid& targetID)
{
    if (draggedID == targetID)
        return false;
    const qsizetype dragged = indexOfID(m_bindings, draggedID);
    const qsizetype target = indexOfID(m_bindings, targetID);
    // Both must be in the same folder, because dragging changes the order and moveShortcut changes
    // the folder.
    if (dragged < 0 || target < 0 || m_bindings[dragged].folderID != m_bindings[target].folderID)
        return false;
    const std::optional<QUuid> folderID = m_bindings[dragged].folderID;
    QList<ShortcutBinding> group = m_derivedState.bindingsByFolder.value(folderID);
    const qsizetype from = indexOfID(group, draggedID);
    const qsizetype to = indexOfID(group, targetID);
    if (from < 0 || to < 0)
        return false;
    // The positions are those within the folder's group. Dragging a onto c in a b c gives b c a.
    moveElement(group, from, to);
    const QList<ShortcutBinding> reordered = reorderedShortcuts(folderID, group);
    // An unchanged list is not written again; this is also how a group that reorderedShortcuts
    // turned down ends.
    if (reordered == m_bindings || !saveShortcuts(reordered))
        return false;
    setStatus({StatusKind::ready, QStringLiteral("Shortcut order updated.")});
    return true;
}

// Puts the group's new order into the places its members already occupy. With a1 b1 a2 b2 a3 and
// the group a3 a1 a2, the result is a3 b1 a1 b2 a2, so other folders' shortcuts keep their
// positions.
QList<ShortcutBinding> TAVController::reorderedShortcuts(
    const std::optional<QUuid>& folderID, const QList<ShortcutBinding>& group) const
{
    const auto inPlace = [&](const ShortcutBinding& b) { return b.folderID == folderID; };
    // The counts must match, or next would run past the end of the group or leave a member out. On
    // a mismatch the current list comes back unchanged.
    if (std::count_if(m_bindings.begin(), m_bindings.end(), inPlace) != group.size())
        return m_bindings;
    QList<ShortcutBinding> result = m_bindings;
    auto next = group.begin();
    for (ShortcutBinding& binding : result) {
        if (inPlace(binding))
            binding = *next++;
    }
    return result;
}

// The result is a copy, so it stays valid when m_folders is replaced by a later save.
std::optional<ShortcutFolder> TAVController::folder(const QUuid& id) const
{
    const qsizetype index = indexOfID(m_folders, id);
    if (index < 0)
        return std::nullopt;
    return m_folders[index];
}

std::optional<ShortcutBinding> TAVController::binding(const QUuid& id) const
{
    const qsizetype index = indexOfID(m_bindings, id);
    if (index < 0)
        return std::nullopt;
    return m_bindings[index];
}

// MARK: Folder edits

void TAVController::sortFolders(QList<ShortcutFolder>& folders)
{
    // A stable sort keeps folders that layoutOrder treats as equal in the order they had in the
    // list.
    std::stable_sort(folders.begin(), folders.end(), ShortcutFolder::layoutOrder);
}

// The old sortOrder decides the position, then the numbers are closed up from 0. A caller that has
// rearranged the list must therefore renumber it first, or this sort puts the old order back.
QList<ShortcutFolder> TAVController::normalizedFolders(QList<ShortcutFolder> folders)
{
    sortFolders(folders);
    renumber(folders);
    for (ShortcutFolder& folder : folders)
        folder.name = folder.name.trimmed();
    return folders;
}

void TAVController::writeFolderFile(const QList<ShortcutFolder>& folders) const
{
    // The guarded save validates the list before anything is written.
    m_folderStore.save(folders);
}

bool TAVController::saveFolders(const QList<ShortcutFolder>& folders)
{
    if (m_folderWritesBlocked) {
        setStatus({StatusKind::error, foldersReadOnlyText});
        return false;
    }
    // The list is checked after this step, so names are judged without surrounding spaces and the
    // checked list is the one that gets written.
    QList<ShortcutFolder> normalized = normalizedFolders(folders);
    if (!ShortcutFolder::isValidList(normalized)) {
        setStatus({StatusKind::error, invalidFolderText});
        return false;
    }
    try {
        writeFolderFile(normalized);
    } catch (const std::exception& error) {
        setStatus({StatusKind::error, foldersUnsavedText + persistenceErrorDescription(error)});
        return false;
    }
    // The normalised list is published, which keeps memory equal to what was written. The engine
    // is not told, because the shortcuts did not change.
    publishFolders(std::move(normalized));
    recomputeDerivedState();
    return true;
}

std::optional<ShortcutFolder> TAVController::createFolder(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (!ShortcutFolder::isValidName(trimmed)) {
        setStatus({StatusKind::error, folderNameRuleText});
        return std::nullopt;
    }
    // The current count serves as the sort order: with folders numbered 0 to 2 the new one gets 3
    // and stays last after sorting.
    const ShortcutFolder created{QUuid::createUuid(), trimmed, m_folders.size(), referenceDateNow(), false};
    if (!saveFolders(m_folders + QList<ShortcutFolder>{created}))
        return std::nullopt;
    setStatus({StatusKind::success, QStringLiteral("Folder created.")});
    return created;
}

bool TAVController::renameFolder(const QUuid& id, const QString& name)
{
    const QString trimmed = name.trimmed();
    const qsizetype index = indexOfID(m_folders, id);
    if (!ShortcutFolder::isValidName(trimmed) || index < 0) {
        setStatus({StatusKind::error, folderNameRuleText});
        return false;
    }
    // The change is made on a copy, so a failed save leaves the old name in m_folders.
    QList<ShortcutFolder> renamed = m_folders;
    renamed[index].name = trimmed;
    if (!saveFolders(renamed))
        return false;
    setStatus({StatusKind::success, QStringLiteral("Folder renamed.")});
    return true;
}

bool TAVController::canMoveFolderUp(const QUuid& id) const
{
    return indexOfID(m_folders, id) > 0;
}

bool TAVController::canMoveFolderDown(const QUuid& id) const
{
    const qsizetype index = indexOfID(m_folders, id);
    return index >= 0 && index < m_folders.size() - 1;
}

void TAVController::moveFolderUp(const QUuid& id)
{
    moveFolderBy(id, -1);
}

void TAVController::moveFolderDown(const QUuid& id)
{
    moveFolderBy(id, 1);
}

void TAVController::moveFolderBy(const QUuid& id, int step)
{
    const qsizetype index = indexOfID(m_folders, id);
    const qsizetype other = index + step;
    // As with shortcuts, a missing folder with step 1 would give a valid other, so index is tested
    // as well.
    if (index < 0 || other < 0 || other >= m_folders.size())
        return;
    QList<ShortcutFolder> moved = m_folders;
    moved.swapItemsAt(index, other);
    // Without new numbers, normalizedFolders would sort the two folders back to their old places.
    renumber(moved);
    if (saveFolders(moved))
        setStatus({StatusKind::ready,
            step < 0 ? QStringLiteral("Folder moved up.") : QStringLiteral("Folder moved down.")});
}

bool TAVController::canMoveFolder(const QUuid& draggedID, const QUuid& targetID) const
{
    return draggedID != targetID && indexOfID(m_folders, draggedID) >= 0
        && indexOfID(m_folders, targetID) >= 0;
}

bool TAVController::reorderFolders(const QUuid& draggedID, const QUuid& targetID)
{
    if (!canMoveFolder(draggedID, targetID))
        return false;
    QList<ShortcutFolder> moved = m_folders;
    moveElement(moved, indexOfID(moved, draggedID), indexOfID(moved, targetID));
    renumber(moved);
    // Renumbering comes before this comparison, so it covers both the order and the numbers and
    // skips the write when neither changed.
    if (moved == m_folders || !saveFolders(moved))
        return false;
    setStatus({StatusKind::ready, QStringLiteral("Folder order updated.")});
    return true;
}

// Removes the folder but keeps its shortcuts, which then belong to no folder. The change spans two
// files, so a transaction marker brackets the writes and an interrupted deletion can be finished
// later.
bool TAVController::deleteFolder(const QUuid& id)
{
    // The deletion writes both files, so a block on either one rules it out before anything is
    // touched.
    if (m_shortcutWritesBlocked || m_folderWritesBlocked) {
        setStatus({StatusKind::error, deletionBlockedText});
        return false;
    }
    const qsizetype index = indexOfID(m_folders, id);
    if (index < 0)
        return false;

    bool heldShortcuts = false;
    QList<ShortcutBinding> proposedBindings = m_bindings;
    for (ShortcutBinding& binding : proposedBindings) {
        if (binding.folderID == id) {
            binding.folderID.reset();
            heldShortcuts = true;
        }
    }
    QList<ShortcutFolder> remaining = m_folders;
    remaining.removeAt(index);
    const QList<ShortcutFolder> proposedFolders = normalizedFolders(remaining);
    // Both proposed lists are checked before the marker is written, so a refusal here leaves the
    // files as they were and needs no recovery.
    if (!allPersistableAndUnique(proposedBindings) || firstConflictingShortcut(proposedBindings)
        || !ShortcutFolder::isValidList(proposedFolders)) {
        setStatus({StatusKind::error, deletionUnsafeText});
        return false;
    }

    // Separates a failure of begin itself, after which writing may go on, from one that comes once
    // the deletion is under way.
    bool markerWritten = false;
    try {
        m_folderTransactionStore.begin(id, m_bindings, m_folders, proposedBindings, proposedFolders);
        markerWritten = true;
        // Shortcuts are written before folders. If the second write fails, the folder is still in
        // its file but no saved shortcut points to it; the other order could leave references to a
        // folder that is gone.
        m_store.save(proposedBindings, PersistenceFaultPoint::writePrimary);
        writeFolderFile(proposedFolders);
        // The marker goes last, when both files hold the new state. If its removal fails, that
        // counts as a failed deletion too, and writes are blocked.
        m_folderTransactionStore.markerFile().removeTransactionMarker();
    } catch (const std::exception& error) {
        // Past the marker the files may already hold part of the deletion. Writing the layout on
        // screen now would undo it, so writes stay blocked until the next start-up finishes it.
        if (markerWritten)
            blockWrites(true, true, false);
        setStatus({StatusKind::error, deletionFailedText + persistenceErrorDescription(error)});
        return false;
    }

    const bool unchanged = runtimeBindingsUnchanged(m_bindings, proposedBindings);
    // Shortcuts are published before folders, so a listener that runs between the two signals
    // finds no shortcut pointing to a missing folder.
    publishBindings(std::move(proposedBindings));
    publishFolders(proposedFolders);
    recomputeDerivedState();
    // Leaving a folder does not alter what a shortcut does, so the engine normally keeps its
    // bindings here.
    handBindingsToEngine(unchanged);
    setStatus({StatusKind::ready,
        heldShortcuts ? QStringLiteral("Folder deleted and its shortcuts moved to My Shortcuts.")
                      : QStringLiteral("Folder deleted.")});
    return true;
}

// MARK: Layouts and presets

bool TAVController::applyLayout(const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings)
{
    // Both files are replaced, so either block refuses the whole layout and not just its half.
    if (m_shortcutWritesBlocked || m_folderWritesBlocked) {
        setStatus({StatusKind::error, layoutReadOnlyText});
        return false;
    }
    // Unlike saveShortcuts, this makes no exception for a list already above the limit, because
    // the layout replaces everything.
    if (bindings.size() > ShortcutStore::maximumActiveShortcuts) {
        setStatus({StatusKind::error, shortcutLimitText()});
        return false;
    }
    QList<ShortcutFolder> normalized = normalizedFolders(folders);
    // References are checked against the proposed folders, not the current ones, which the layout
    // is about to replace.
    if (!ShortcutFolder::isValidList(normalized) || !allPersistableAndUnique(bindings)
        || !allFolderReferencesKnown(bindings, normalized) || firstConflictingShortcut(bindings)) {
        setStatus({StatusKind::error, layoutUnsafeText});
        return false;
    }

    // m_folders still describes the folder file at this point and is what gets written back if the
    // shortcuts cannot be saved.
    const QList<ShortcutFolder> rollback = m_folders;
    try {
        // If this first write fails, the shortcut file has not been touched and no rollback is
        // tried.
        writeFolderFile(normalized);
    } catch (const std::exception& error) {
        setStatus({StatusKind::error, layoutFoldersUnsavedText + persistenceErrorDescription(error)});
        return false;
    }
    try {
        m_store.save(bindings, PersistenceFaultPoint::writePrimary);
    } catch (const std::exception&) {
        // The rollback can fail as well, so it has its own handler. When it works, the old folders
        // stand beside the old shortcuts again and writing stays allowed.
        try {
            writeFolderFile(rollback);
            setStatus({StatusKind::error, layoutRestoredText});
        } catch (const std::exception& rollbackError) {
            // The two files no longer belong together; nothing may be written over them this run.
            blockWrites(true, true, false);
            // Stored as the persistent status, so later runtime texts such as the listening line
            // do not hide it.
            setPersistentPersistenceStatus(StatusLine{
                StatusKind::error, layoutRollbackFailedText + persistenceErrorDescription(rollbackError)});
            setStatus(*m_persistentPersistenceStatus);
        }
        return false;
    }

    const bool unchanged = runtimeBindingsUnchanged(m_bindings, bindings);
    publishFolders(std::move(normalized));
    publishBindings(bindings);
    recomputeDerivedState();
    handBindingsToEngine(unchanged);
    return true;
}

void TAVController::applyPreset(const PresetOption& option)
{
    try {
        // Checked before anything is written, so an unusable preset is reported with its own
        // reason and not with the general text of applyLayout.
        ShortcutPreset::validateLayout(option.folders, option.bindings);
    } catch (const PresetError& error) {
        setStatus({StatusKind::error, presetNotAppliedText + error.errorDescription()});
        return;
    }
    const ShortcutPreset::Layout fresh = ShortcutPreset::freshLayout(option.folders, option.bindings);
    // applyLayout has already put its reason into the status line, so returning at once keeps that
    // text visible.
    if (!applyLayout(fresh.folders, fresh.bindings))
        return;
    setStatus({StatusKind::success, option.name + QStringLiteral(" shortcut and folder layout applied.")});
}

void TAVController::clearLayout()
{
    // With nothing to clear, no file is written and the status line stays as it is.
    if (m_bindings.isEmpty() && m_folders.isEmpty())
        return;
    if (!applyLayout({}, {}))
        return;
    setStatus({StatusKind::ready,
        QStringLiteral("Shortcut and folder layout cleared. Select a preset or add a shortcut.")});
}

// Throws instead of setting the status, so each caller decides how a failure is shown. A throw
// from any step leaves m_customPresets unchanged, because publishing comes after the write.
void TAVController::saveCustomPresets(const QList<ShortcutPreset>& presets)
{
    if (m_presetWritesBlocked)
        throw PersistenceError::invalidCollection(presetsReadOnlyText);
    // A loaded list above the limit may still be edited, only not grown.
    if (presets.size() > ShortcutPreset::maximumCustomPresets && presets.size() > m_customPresets.size())
        throw PresetError(PresetError::Kind::tooManyPresets);
    m_presetStore.save(presets);
    publishCustomPresets(presets);
    recomputeDerivedState();
}

void TAVController::savePreset(const QString& name)
{
    const QString normalized = ShortcutPreset::normalizedName(name);
    // The normalised name and the current layout are checked before the list is copied; a failure
    // leaves through an exception and the success text is not set.
    ShortcutPreset::validate(normalized, m_folders, m_bindings);
    const ReferenceDate now = referenceDateNow();
    QList<ShortcutPreset> presets = m_customPresets;
    const auto existing = std::find_if(presets.begin(), presets.end(),
        [&](const ShortcutPreset& preset) { return ShortcutPreset::namesClash(preset.name, normalized); });
    // A preset whose name clashes is overwritten in place: it keeps its id and its position and
    // takes the new spelling of the name, the current layout and a new update time.
    if (existing != presets.end()) {
        existing->name = normalized;
        existing->folders = m_folders;
        existing->bindings = m_bindings;
        existing->updatedAt = now;
    } else {
        presets.append({QUuid::createUuid(), normalized, m_folders, m_bindings, now, now});
    }
    saveCustomPresets(presets);
    setStatus({StatusKind::success, QStringLiteral("Preset saved.")});
}

void TAVController::importPreset(const QString& path)
{
    const ShortcutPresetDocument document = ShortcutPresetDocument::importDocument(path);
    // An import adds a preset and does not overwrite one: if the document's name is taken, it gets
    // a number at the end.
    const QString name = uniquePresetName(document.name);
    const ReferenceDate now = referenceDateNow();
    saveCustomPresets(m_customPresets
        + QList<ShortcutPreset>{{QUuid::createUuid(), name, document.folders, document.bindings, now, now}});
    setStatus({StatusKind::success, name + QStringLiteral(" preset imported.")});
}

void TAVController::exportPreset(const ShortcutPreset& preset, const QString& path)
{
    // Writes the preset it was given and leaves the stored list alone. If the export throws, the
    // success text below is not reached.
    ShortcutPresetDocument::exportDocument(preset.name, preset.folders, preset.bindings, path);
    setStatus({StatusKind::success, preset.name + QStringLiteral(" preset exported.")});
}

std::optional<QString> TAVController::removePreset(const QUuid& id)
{
    QList<ShortcutPreset> remaining = m_customPresets;
    remaining.removeIf([&](const ShortcutPreset& preset) { return preset.id == id; });
    // saveCustomPresets throws when presets are read-only or the write fails. Here that becomes
    // both the status line and the returned text, and an empty result means success.
    try {
        saveCustomPresets(remaining);
    } catch (const std::exception& error) {
        const QString text = presetNotRemovedText + persistenceErrorDescription(error);
        setStatus({StatusKind::error, text});
        return text;
    }
    setStatus({StatusKind::ready, QStringLiteral("Preset removed.")});
    return std::nullopt;
}

// With "Work" and "Work 2" taken, the loop tries "Work 2", then settles on "Work 3". A free name
// comes back without a number, and reserved names count as taken.
QString TAVController::uniquePresetName(const QString& name) const
{
    const QString base = ShortcutPreset::normalizedName(name);
    const auto isFree = [this](const QString& candidate) {
        return !ShortcutPreset::isReservedName(candidate)
            && std::none_of(
                m_customPresets.begin(), m_customPresets.end(), [&](const ShortcutPreset& preset) {
                    return ShortcutPreset::namesClash(preset.name, candidate);
                });
    };
    QString candidate = base;
    for (qint64 counter = 2; !isFree(candidate); ++counter) {
        const QString suffix = QLatin1Char(' ') + QString::number(counter);
        // The base is shortened to make room for the suffix: " 2" takes two places and " 10" takes
        // three. It is cut from the original base on each round, so shortening does not add up,
        // and at least one character is kept.
        candidate = userPerceivedPrefix(
                        base, std::max<qsizetype>(1, ShortcutPreset::maximumNameLength - suffix.size()))
            + suffix;
    }
    return candidate;
}

QString TAVController::versionText(const std::optional<QVariantMap>& information)
{
    const auto text = [&](const char* key) {
        const QVariant value = information ? information->value(QString::fromLatin1(key)) : QVariant();
        // A missing key, a missing map and a value that is not a string all give an empty text,
        // which the branches below treat as absent.
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    const QString shortVersion = text("CFBundleShortVersionString");
    const QString build = text("CFBundleVersion");
    // Version 1.2 with build 34 reads "1.2 (34)"; with one of them absent it reads "1.2" or "Build
    // 34".
    if (!shortVersion.isEmpty() && !build.isEmpty())
        return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
    if (!shortVersion.isEmpty())
        return shortVersion;
    if (!build.isEmpty())
        return QStringLiteral("Build ") + build;
    return QStringLiteral("Version unavailable");
}

const QUrl& TAVController::privacyPolicyURL()
{
    // A function-local static lives until the process ends, so the returned reference stays valid
    // for callers.
    static const QUrl url(QStringLiteral("https://tavimo.app/privacy"));
    return url;
}

const QUrl& TAVController::supportURL()
{
    static const QUrl url(QStringLiteral("https://tavimo.app/support"));
    return url;
}

// MARK: Capture sessions

void TAVController::beginCaptureSession(const QUuid& sessionID)
{
    // A second sheet that opens over the first stops here, since the engine is already stopped and
    // the paused text is already set.
    if (!m_captureSessions.begin(sessionID))
        return;
    m_engine->stop();
    setListenerActive(false);
    // Without this, a revert still pending from the last action could replace the paused text with
    // the listening text.
    resetActionStatus(false);
    // Goes through showRuntimeStatus, so a storage error stays visible in place of the paused
    // text.
    showRuntimeStatus({StatusKind::ready, capturePausedText});
}

void TAVController::endCaptureSession(const QUuid& sessionID)
{
    // With two sheets open, closing one changes nothing; the refresh comes when the second closes.
    if (m_captureSessions.end(sessionID))
        refreshRuntimeState(false);
}

// MARK: Published state

void TAVController::recomputeDerivedState()
{
    // Built from the three published lists, so it must run after them. Until it does, the folder
    // groups used for moving shortcuts up or down are out of date.
    m_derivedState = TAVDerivedState::derive(m_bindings, m_folders, m_customPresets);
    emit derivedStateChanged();
}

void TAVController::publishBindings(QList<ShortcutBinding> bindings)
{
    // Replaces the list and signals, nothing more: the caller still has to rebuild the derived
    // state and inform the engine.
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
    // Each half is compared on its own, so going from one ready text to another sends the message
    // signal without the kind signal.
    if (previous.message != status.message)
        emit statusMessageChanged(status.message);
    if (previous.kind != status.kind)
        emit statusKindChanged(status.kind);
}

void TAVController::showRuntimeStatus(const StatusLine& own)
{
    // Edits call setStatus directly and so can cover a persistent error for a while; texts that
    // come through here give way to it.
    setStatus(statusLineShown(m_persistentPersistenceStatus, own));
}

void TAVController::setLastTriggeredBindingID(const std::optional<QUuid>& id)
{
    // The same shortcut running twice in a row sends no second signal unless the highlight was
    // cleared in between.
    if (std::exchange(m_lastTriggeredBindingID, id) != id)
        emit lastTriggeredBindingIDChanged();
}

void TAVController::setNeedsAccessRepair(bool needsRepair)
{
    if (std::exchange(m_needsAccessRepair, needsRepair) != needsRepair)
        emit needsAccessRepairChanged(needsRepair);
}

} // namespace tav
