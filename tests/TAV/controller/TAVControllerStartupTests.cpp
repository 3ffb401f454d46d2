// Start-up of the controller: loading the three data files with every outcome,
// the write blocks, the missing-folder repair, the interrupted folder deletion,
// the legacy settings key, the derived state and the single start of the engine.

#include "support/ControllerFixture.h"
#include "support/QtPrinters.h"

#include <gmock/gmock.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;

// Each text names its own file, so a message that is reported for the wrong store fails the
// comparison.
const QString shortcutsUndecodable = QStringLiteral(
    "TAV could not decode shortcuts.json, and no valid backup is available. The damaged data was not "
    "overwritten.");
const QString presetsUndecodable = QStringLiteral(
    "TAV could not decode presets.json, and no valid backup is available. The damaged data was not "
    "overwritten.");
const QString presetsRecovered
    = QStringLiteral("TAV recovered presets.json from its last-known-good backup.");
const QString deletionCompleted = QStringLiteral("TAV completed an interrupted folder deletion safely.");
const QString referencesMoved = QStringLiteral("Missing folder references were moved to My Shortcuts.");

// Every call creates a new id, so two presets with the same name are still different. The fixed
// times keep the value the same from run to run, and the full comparison after a load can rely on
// them.
ShortcutPreset makePreset(const QString& name)
{
    return {QUuid::createUuid(), name, {}, {makeKeyBinding()}, 788918400.0, 788918400.0};
}

class ControllerStartup : public ControllerTest {
protected:
    // Both halves are needed: the damaged main file forces the store to look further, and the
    // backup, written with the store's own encoder, gives it something valid to find. Garbage
    // alone would be the unrecoverable case.
    void writeRecoverablePresets()
    {
        writeGarbage(QStringLiteral("presets.json"));
        writeRaw(dataPath(QStringLiteral("presets.json.backup")),
            ShortcutPresetStore::encode({makePreset(QStringLiteral("Kept"))}));
    }
};

TEST_F(ControllerStartup, FirstLaunchWithoutFilesWritesNothingAndWaitsForTheFirstRefresh)
{
    TAVController& c = makeController();

    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, preparing}));
    // The persistent status holds what loading has to report. It is empty here, so the status line
    // falls back to the preparing text.
    EXPECT_EQ(c.persistentPersistenceStatus(), std::nullopt);
    EXPECT_TRUE(c.bindings().isEmpty());
    EXPECT_TRUE(c.folders().isEmpty());
    EXPECT_TRUE(c.customPresets().isEmpty());
    EXPECT_FALSE(c.shortcutWritesBlocked() || c.folderWritesBlocked() || c.presetWritesBlocked());
    EXPECT_EQ(c.permissionState(), TAVController::PermissionState::required);
    EXPECT_FALSE(c.listenerActive());
    EXPECT_FALSE(c.didStart());
    // The load must not create empty data files when it finds none, so the directory stays without
    // entries.
    EXPECT_TRUE(entriesOf(dataDirectory).isEmpty());
    // No legacy key to remove, so no settings file either.
    settings->sync();
    EXPECT_FALSE(exists(settingsPath));
    EXPECT_TRUE(log->isEmpty());
}

// Runs the load against differently prepared directories. Each row states the message that must
// stay visible and which of the three stores may no longer be written.
TEST_F(ControllerStartup, LoadOutcomesDecideStatusAndWriteBlocks)
{
    // The flags are filled by position, in the order shortcuts, folders, presets. The defaulted
    // comparison lets one expectation check all three.
    struct Blocks {
        bool shortcuts, folders, presets;
        bool operator==(const Blocks&) const = default;
    };
    struct Case {
        const char* label;
        std::function<void()> arrange;
        // Empty means that loading had nothing to report, and the status line is then expected to
        // show the preparing text.
        std::optional<StatusLine> persistent;
        Blocks blocks;
    };
    // Repaired data and data from a backup give a warning and block nothing. Unreadable folders
    // block shortcut writes as well as folder writes, whereas unreadable shortcuts or presets
    // block only themselves.
    const QList<Case> cases = {
        {"valid files", [this] { writeFolders(numberedFolders(2)); }, std::nullopt, {false, false, false}},
        {"repaired folders", [this] { writeRepairableFolders(); },
            StatusLine{StatusKind::warning, foldersRepaired}, {false, false, false}},
        {"presets from backup", [this] { writeRecoverablePresets(); },
            StatusLine{StatusKind::warning, presetsRecovered}, {false, false, false}},
        {"unrecoverable folders", [this] { writeGarbage(QStringLiteral("folders.json")); },
            StatusLine{StatusKind::error, foldersUndecodable}, {true, true, false}},
        {"unrecoverable shortcuts", [this] { writeGarbage(QStringLiteral("shortcuts.json")); },
            StatusLine{StatusKind::error, shortcutsUndecodable}, {true, false, false}},
        {"unrecoverable presets", [this] { writeGarbage(QStringLiteral("presets.json")); },
            StatusLine{StatusKind::error, presetsUndecodable}, {false, false, true}},
        {"repaired folders, then unrecoverable presets",
            [this] {
                // Two stores report at once: a repair, which alone would be a warning, and a
                // corruption. The texts are joined with a space, folders first, and the error
                // decides the kind of the whole line.
                writeRepairableFolders();
                writeGarbage(QStringLiteral("presets.json"));
            },
            StatusLine{StatusKind::error, foldersRepaired + QLatin1Char(' ') + presetsUndecodable},
            {false, false, true}},
        {"unrecoverable shortcuts, then presets from backup",
            [this] {
                // Here the error comes first and the warning second, and the kind is still error:
                // a later, milder note does not lower it.
                writeGarbage(QStringLiteral("shortcuts.json"));
                writeRecoverablePresets();
            },
            StatusLine{StatusKind::error, shortcutsUndecodable + QLatin1Char(' ') + presetsRecovered},
            {true, false, false}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Clears the files of the previous row, whose damage would otherwise add its own message
        // and block.
        QDir(dataDirectory).removeRecursively();
        testCase.arrange();

        TAVController& c = makeController();

        EXPECT_EQ(c.persistentPersistenceStatus(), testCase.persistent);
        // The same text has to appear in both places when there is one: the persistent status
        // keeps it, and the status line shows it.
        EXPECT_EQ(c.statusLine(), testCase.persistent.value_or(StatusLine{StatusKind::ready, preparing}));
        EXPECT_EQ((Blocks{c.shortcutWritesBlocked(), c.folderWritesBlocked(), c.presetWritesBlocked()}),
            testCase.blocks);
    }
}

TEST_F(ControllerStartup, LoadedCollectionsArePublishedWithTheirDerivedState)
{
    const QList<ShortcutFolder> folders = numberedFolders(2);
    // One enabled shortcut in the second folder and one paused shortcut without a folder give the
    // derived state something to count and to group.
    ShortcutBinding inFolder = makeKeyBinding();
    inFolder.folderID = folders[1].id;
    ShortcutBinding paused = makeBinding(ShortcutTrigger::keyboard({1}, ShortcutModifiers::command),
        ShortcutAction::keyboard(12, ShortcutModifiers::command));
    paused.isEnabled = false;
    const ShortcutPreset preset = makePreset(QStringLiteral("Mine"));
    writeFolders(folders);
    writeShortcuts({inFolder, paused});
    writePresets({preset});

    TAVController& c = makeController();

    EXPECT_EQ(c.folders(), folders);
    EXPECT_EQ(c.bindings(), (QList<ShortcutBinding>{inFolder, paused}));
    EXPECT_EQ(c.customPresets(), QList<ShortcutPreset>{preset});
    // The published state has to equal one computed anew from the three published lists, so a list
    // that changes without a new derivation would fail here.
    EXPECT_EQ(c.derivedState(), TAVDerivedState::derive(c.bindings(), c.folders(), c.customPresets()));
    // Two shortcuts are loaded and one is paused, which leaves 1.
    EXPECT_EQ(c.derivedState().enabledBindingCount, 1);
    // One preset comes from the file, so the other two options are not custom presets.
    EXPECT_EQ(c.derivedState().presetOptions.size(), 3);
    EXPECT_EQ(c.derivedState().bindingsByFolder.value(folders[1].id), QList<ShortcutBinding>{inFolder});
}

TEST_F(ControllerStartup, ShortcutsOfMissingFoldersMoveToMyShortcutsOnce)
{
    const QList<ShortcutFolder> folders = numberedFolders(1);
    ShortcutBinding kept = makeKeyBinding();
    kept.folderID = folders[0].id;
    ShortcutBinding orphan = makeBinding(ShortcutTrigger::keyboard({1}, ShortcutModifiers::command),
        ShortcutAction::keyboard(12, ShortcutModifiers::command));
    // A new random id matches no stored folder, which makes this reference a dangling one.
    orphan.folderID = QUuid::createUuid();
    writeFolders(folders);
    writeShortcuts({kept, orphan});

    TAVController& c = makeController();

    ShortcutBinding moved = orphan;
    moved.folderID.reset();
    // The repair clears the folder reference and nothing else: the order, the other fields and the
    // validly filed shortcut stay the same.
    EXPECT_EQ(c.bindings(), (QList<ShortcutBinding>{kept, moved}));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::warning, referencesMoved}));
    // Reads the file through a separate store, which shows that the repair was saved and not just
    // applied in memory.
    EXPECT_EQ(ShortcutStore().load().value, (QList<ShortcutBinding>{kept, moved}));
    EXPECT_FALSE(c.shortcutWritesBlocked());

    // The second start finds nothing left to repair.
    controller.reset();
    // The bytes are taken between the two starts, so the comparison below concerns the second
    // start alone.
    const QByteArray saved = readBytes(dataPath(QStringLiteral("shortcuts.json")));
    EXPECT_EQ(makeController().persistentPersistenceStatus(), std::nullopt);
    EXPECT_EQ(readBytes(dataPath(QStringLiteral("shortcuts.json"))), saved);
}

TEST_F(ControllerStartup, AFolderReferenceRepairThatCannotBeSavedBlocksShortcutWrites)
{
    ShortcutBinding orphan = makeKeyBinding();
    orphan.folderID = QUuid::createUuid();
    writeFolders(numberedFolders(1));
    writeShortcuts({orphan});
    // Taken while the file still holds the dangling reference. The failed repair must leave
    // exactly these bytes.
    const QByteArray before = readBytes(dataPath(QStringLiteral("shortcuts.json")));
    writeRepairableFolders();

    TAVControllerServices withFault = services();
    // The store works on the usual file, but its hook throws when the main file is about to be
    // written. Loading is not affected, so the controller gets as far as the repair and fails only
    // when saving it.
    withFault.store = ShortcutStore(SecurePersistenceFile(ShortcutStore::defaultFileURL(),
        SecurePersistenceFile::standardMaximumSize, [](PersistenceFaultPoint point) {
            if (point == PersistenceFaultPoint::writePrimary)
                throw InjectedFault();
        }));
    TAVController& c = makeController(std::move(withFault));

    // The folder repair was saved and would be a warning. The shortcut repair that could not be
    // saved follows it and turns the line into an error.
    EXPECT_EQ(c.statusLine(),
        (StatusLine{StatusKind::error,
            foldersRepaired
                + QStringLiteral(
                    " TAV repaired missing folder references in memory but could not persist the "
                    "repair: Injected failure.")}));
    // Memory and disk now differ, so shortcut writes are blocked. Folders loaded and saved
    // normally and stay writable.
    EXPECT_TRUE(c.shortcutWritesBlocked());
    EXPECT_FALSE(c.folderWritesBlocked());
    ASSERT_EQ(c.bindings().size(), 1);
    // The screen shows the repaired reference although the file still has the old one.
    EXPECT_EQ(c.bindings()[0].folderID, std::nullopt);
    EXPECT_EQ(readBytes(dataPath(QStringLiteral("shortcuts.json"))), before);
}

TEST_F(ControllerStartup, UnusableFoldersLeaveFolderReferencesAndTheShortcutFileAlone)
{
    // Without a usable folder list nothing shows which references are dangling. The controller
    // must keep them all, since clearing them would unfile shortcuts whose folders may still be
    // recovered.
    ShortcutBinding orphan = makeKeyBinding();
    orphan.folderID = QUuid::createUuid();
    writeShortcuts({orphan});
    writeGarbage(QStringLiteral("folders.json"));
    const QByteArray before = readBytes(dataPath(QStringLiteral("shortcuts.json")));

    TAVController& c = makeController();

    EXPECT_EQ(c.bindings(), QList<ShortcutBinding>{orphan});
    EXPECT_EQ(readBytes(dataPath(QStringLiteral("shortcuts.json"))), before);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, foldersUndecodable}));
}

// Replaces the completion step with one that returns a prepared result, and checks how its outcome
// and load messages become the start-up status and the write blocks.
TEST_F(ControllerStartup, InterruptedFolderDeletionJoinsTheStartupNotes)
{
    // These two loads have a message to pass on. The valid load used in the table has none and
    // must add nothing to the line.
    const FolderDeletionLoadReport repairedLoad{QStringLiteral("shortcuts.json"),
        PersistenceLoadState::repaired, QStringLiteral("Shortcuts were repaired."), std::nullopt};
    const FolderDeletionLoadReport recoveredLoad{QStringLiteral("folders.json"),
        PersistenceLoadState::recoveredFromBackup, QStringLiteral("Folders came from the backup."),
        std::nullopt};
    const QString incomplete
        = QStringLiteral("TAV could not load folders to finish the pending folder operation.");
    using Outcome = FolderDeletionCompletion::Outcome;
    struct Case {
        const char* label;
        Outcome outcome;
        QList<FolderDeletionLoadReport> loads;
        StatusLine expected;
        bool blocked;
    };
    // The text about the deletion itself comes first and the load messages follow. A failure gives
    // an error and blocks writes, while a completion gives a warning and blocks nothing, even when
    // a load needed repair.
    const QList<Case> cases = {
        {"nothing pending", Outcome::noPendingDeletion, {}, {StatusKind::ready, preparing}, false},
        {"completed", Outcome::completed, {}, {StatusKind::warning, deletionCompleted}, false},
        {"completed after a repair", Outcome::completed,
            {repairedLoad,
                {QStringLiteral("folders.json"), PersistenceLoadState::valid, std::nullopt, std::nullopt}},
            {StatusKind::warning, deletionCompleted + QLatin1Char(' ') + repairedLoad.message.value()},
            false},
        {"failed", Outcome::failed, {}, {StatusKind::error, incomplete}, true},
        {"failed after a recovery", Outcome::failed, {recoveredLoad},
            {StatusKind::error, incomplete + QLatin1Char(' ') + recoveredLoad.message.value()}, true},
        // A failing load's message is also the completion's error; it is shown once.
        {"failed on its own load", Outcome::failed,
            {repairedLoad,
                {QStringLiteral("folders.json"), PersistenceLoadState::unrecoverableCorruption, incomplete,
                    std::nullopt}},
            {StatusKind::error, incomplete + QLatin1Char(' ') + repairedLoad.message.value()}, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Filled by the lambda through its reference capture. The check after makeController also
        // shows that the completion step already ran while the controller was being made.
        QStringList seenFiles;
        TAVControllerServices withDeletion = services();
        withDeletion.finishPendingFolderDeletion
            = [&](const ShortcutStore& store, const ShortcutFolderStore& folderStore) {
                  seenFiles = {store.persistenceFile().fileName(), folderStore.persistenceFile().fileName()};
                  FolderDeletionCompletion completion{testCase.outcome, testCase.loads, nullptr, QString()};
                  // A failed completion carries the exception and its text. The other outcomes
                  // leave both empty.
                  if (testCase.outcome == Outcome::failed) {
                      completion.error
                          = std::make_exception_ptr(PersistenceError::transactionIncomplete(incomplete));
                      completion.errorDescription = incomplete;
                  }
                  return completion;
              };

        TAVController& c = makeController(std::move(withDeletion));

        // The step must receive the controller's own two stores, in this order, because a
        // completion works on the files behind them.
        EXPECT_EQ(seenFiles, (QStringList{QStringLiteral("shortcuts.json"), QStringLiteral("folders.json")}));
        EXPECT_EQ(c.statusLine(), testCase.expected);
        EXPECT_EQ(c.shortcutWritesBlocked(), testCase.blocked);
        // A pending deletion concerns shortcuts and folders together, so a failure blocks both.
        // Presets take no part in it and stay writable.
        EXPECT_EQ(c.folderWritesBlocked(), testCase.blocked);
        EXPECT_FALSE(c.presetWritesBlocked());
    }
}

TEST_F(ControllerStartup, AMarkerLeftOnDiskIsFinishedBeforeTheLoads)
{
    const ShortcutFolder kept{QUuid::createUuid(), QStringLiteral("Kept"), 0, 788918400.0};
    const ShortcutFolder doomed{QUuid::createUuid(), QStringLiteral("Doomed"), 1, 788918400.0};
    ShortcutBinding filed = makeKeyBinding();
    filed.folderID = doomed.id;
    writeFolders({kept, doomed});
    writeShortcuts({filed});
    // This is the state the deletion was heading for: the same shortcut with its folder reference
    // cleared.
    ShortcutBinding unfiled = filed;
    unfiled.folderID.reset();
    // The deletion stopped right after its marker was written.
    const FolderDeletionTransactionStore transactions;
    // The marker receives the folder's id, then shortcuts and folders as they were, then both as
    // they should become. The data files still hold the old state, with Doomed in place.
    transactions.begin(doomed.id, {filed}, {kept, doomed}, {unfiled}, {kept});

    TAVControllerServices withDeletion = services();
    // The real completion step runs here instead of a prepared answer, so the files and the marker
    // are really worked on.
    withDeletion.finishPendingFolderDeletion = finishingPendingFolderDeletions(transactions);
    TAVController& c = makeController(std::move(withDeletion));

    // Only the deletion is reported. Had the loads come first, the controller would have read the
    // old files with Doomed still in them.
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::warning, deletionCompleted}));
    EXPECT_EQ(c.folders(), QList<ShortcutFolder>{kept});
    EXPECT_EQ(c.bindings(), QList<ShortcutBinding>{unfiled});
    // The marker has to be gone after the completion, or the next start would find a pending
    // deletion again.
    EXPECT_FALSE(exists(dataPath(QStringLiteral("folder-transaction.json"))));
    EXPECT_FALSE(c.shortcutWritesBlocked());
    EXPECT_FALSE(c.folderWritesBlocked());
}

TEST_F(ControllerStartup, CompletedDeletionComesFirstAndALaterErrorDecidesTheKind)
{
    writeRepairableFolders();
    writeGarbage(QStringLiteral("shortcuts.json"));
    TAVControllerServices withDeletion = services();
    // Reports a completed deletion without touching the files, so the repairable folders and the
    // damaged shortcuts are still there for the loads that follow.
    withDeletion.finishPendingFolderDeletion = [](const ShortcutStore&, const ShortcutFolderStore&) {
        return FolderDeletionCompletion{FolderDeletionCompletion::Outcome::completed, {}, nullptr, QString()};
    };

    TAVController& c = makeController(std::move(withDeletion));

    // Three notes in the order in which they arise: deletion, folders, shortcuts. The first two
    // alone would make a warning.
    EXPECT_EQ(c.statusLine(),
        (StatusLine{StatusKind::error,
            deletionCompleted + QLatin1Char(' ') + foldersRepaired + QLatin1Char(' ')
                + shortcutsUndecodable}));
}

TEST_F(ControllerStartup, TheLegacyPresetKeyIsRemoved)
{
    settings->setValue(
        QString::fromLatin1(TAVController::legacyActivePresetNameKey), QStringLiteral("Starter"));
    // A second, unrelated key shows that the clean-up takes out the one old entry and does not
    // clear the settings.
    settings->setValue(QStringLiteral("other"), 1);
    settings->sync();

    makeController();
    // Brings pending changes to the file before it is read again through a separate QSettings
    // object.
    settings->sync();

    QSettings reread(settingsPath, QSettings::IniFormat);
    EXPECT_FALSE(reread.contains(QString::fromLatin1(TAVController::legacyActivePresetNameKey)));
    EXPECT_EQ(reread.value(QStringLiteral("other")).toInt(), 1);
}

TEST_F(ControllerStartup, TheEngineStartsOnceWhicheverTriggerComesFirst)
{
    writeShortcuts({makeKeyBinding()});
    // The whole first start, in order: the list of one shortcut is handed over twice, and then the
    // engine is restarted. A second start would add further calls to this list.
    const QStringList firstStart{
        QStringLiteral("updateBindings(1)"), QStringLiteral("updateBindings(1)"), QStringLiteral("restart")};
    struct Case {
        const char* label;
        bool runningAtCreation;
        std::function<void()> first;
    };
    // The first row has an empty trigger because a controller made in a running application starts
    // by itself once deferred work runs. The other rows go through the controller member, since no
    // controller exists yet when the table is built.
    const QList<Case> cases = {
        {"deferred start", true, [] {}},
        {"did finish launching", false, [this] { controller->applicationDidFinishLaunching(); }},
        {"main window", false, [this] { controller->startIfNeeded(); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Has to be set before the controller is made, because this is the condition the deferred
        // start depends on.
        applicationRunning = testCase.runningAtCreation;
        TAVController& c = makeController();
        // Making the controller must not call the engine, even where the start is due by itself.
        EXPECT_TRUE(log->isEmpty());

        testCase.first();
        // Runs the deferred work, which the first row needs in order to start at all.
        desktop.settle();
        EXPECT_EQ(engine->takeCalls(), firstStart);
        EXPECT_TRUE(c.didStart());
        EXPECT_TRUE(c.listenerActive());
        EXPECT_EQ(c.statusMessage(), listening);

        // Now every trigger comes again after the start, with the application running. None of
        // them may reach the engine a second time.
        applicationRunning = true;
        c.applicationDidFinishLaunching();
        c.startIfNeeded();
        desktop.settle();
        EXPECT_TRUE(engine->takeCalls().isEmpty());
    }
}

TEST_F(ControllerStartup, TheDeferredStartWaitsWhileTheApplicationIsNotRunning)
{
    TAVController& c = makeController();
    // Deferred work gets its chance to run here. The controller must still be waiting for one of
    // the explicit triggers afterwards.
    desktop.settle();
    EXPECT_FALSE(c.didStart());
    EXPECT_TRUE(log->isEmpty());
}

TEST_F(ControllerStartup, TerminationAndTeardownShutTheEngineDown)
{
    TAVController& c = startedController();
    // Starts the poll that reads the permissions over and over, so that there is something for
    // termination to cancel.
    c.requestAccess();
    // The calls and permission reads made so far are dropped, so what is counted below happened
    // after termination.
    engine->takeCalls();
    access.readTimes.clear();

    c.applicationWillTerminate();
    // Moves the clock on far enough for a poll that was still alive to read the permissions again.
    desktop.advance(30);
    EXPECT_EQ(engine->takeCalls(), QStringList{QStringLiteral("shutdown")});
    // The poll the request started was cancelled.
    EXPECT_TRUE(access.readTimes.isEmpty());

    controller.reset();
    // The log outlives the controller, so it can still be read after the reset.
    EXPECT_EQ(*log, QStringList{QStringLiteral("shutdown")});
    // A workspace notice arrives once the controller is gone. An observer that was still
    // registered would be called on a destroyed object when the deferred work runs.
    desktop.workspace().postNotice(platform::WorkspaceNotice::willSleep);
    desktop.settle();
}

TEST_F(ControllerStartup, DeferredWorkAfterTheControllerIsGoneDoesNothing)
{
    // The calls that follow leave work behind in several ways: a permission request, an
    // activation, a refresh and two engine reports. None of it is given time to run before the
    // controller is destroyed.
    TAVController& c = startedController();
    // Permissions are missing at first, so the request has something to wait for. They are granted
    // afterwards, which would let a surviving poll or refresh go on to the engine.
    setPermissions(false, false);
    c.requestAccess();
    c.applicationDidBecomeActive();
    setPermissions(true, true);
    c.refreshRuntimeState(false);
    engine->reportTriggered(QUuid::createUuid());
    engine->reportStatus(false, QStringLiteral("Stopped."));
    controller.reset();
    // Cleared after the reset, because the teardown itself logs a shutdown. Anything found later
    // must come from work that outlived the controller.
    log->clear();

    desktop.advance(30);
    EXPECT_TRUE(log->isEmpty());
}

} // namespace
} // namespace tav::test
