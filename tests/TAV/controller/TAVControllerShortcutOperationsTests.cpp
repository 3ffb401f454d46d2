// The controller's shortcut edits and their one commit path: status texts and
// kinds, refusals that leave screen, disk and engine alone, the shortcut
// limit, the engine hand-off, and the moves inside and between folder groups.

#include "fixtures/MixedShortcuts.h"
#include "support/OperationsFixture.h"

#include <gmock/gmock.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;

// Tests compare these texts in full, so a changed word in the controller's message has to be
// changed here as well.
const QString added = QStringLiteral("Shortcut added and active.");
const QString readOnly
    = QStringLiteral("Shortcuts are read-only until TAV's saved-shortcut error is resolved.");
const QString invalid = QStringLiteral("TAV could not save an incomplete or invalid shortcut.");
const QString limit = QStringLiteral("TAV can store up to 2000 shortcuts.");

// The argument is the name of the shortcut that stays active, not of the one being refused: when
// Twin collides with Copy, the expected text is built by conflictWith("Copy").
QString conflictWith(const QString& name)
{
    return QStringLiteral("The same trigger and activation used by “") + name
        + QStringLiteral("” is already active for an overlapping application scope.");
}

// Adds two shortcuts that do not collide to the base fixture. They are rebuilt for each test, so a
// test may change its own copy, for example by filing it in a folder, before it starts the
// controller.
class ShortcutOperations : public OperationsTest {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the base set-up has to be called by hand.
        OperationsTest::SetUp();
        // The numbers 8 and 9 give the two different triggers, so both can be enabled together. A
        // test forces a collision by building another enabled shortcut with 8 or 9.
        copy = keyShortcut(8, QStringLiteral("Copy"));
        paste = keyShortcut(9, QStringLiteral("Paste"));
    }

    // Returns the raw bytes rather than decoded shortcuts, so a comparison also works when the
    // file holds garbage and notices any change of content, even one that would decode to the same
    // list.
    QByteArray shortcutFile() const { return readBytes(dataPath(QStringLiteral("shortcuts.json"))); }

    ShortcutBinding copy;
    ShortcutBinding paste;
};

TEST_F(ShortcutOperations, EditsReportTheirTextsAndReachTheFile)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    // The folder has to be set before the start, because the controller works from the list handed
    // over here.
    copy.folderID = folders[0].id;
    TAVController& c = started(folders, {copy, paste});

    ShortcutBinding cut = keyShortcut(7, QStringLiteral("Cut"));
    cut.folderID = QUuid::createUuid(); // deleted while the editor was open
    EXPECT_EQ(c.addShortcut(cut), std::nullopt);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::success, added}));
    // An added shortcut whose folder is gone is accepted and lands outside all folders, instead of
    // being refused. Only the folder reference is dropped.
    EXPECT_EQ(c.bindings().last().folderID, std::nullopt);
    EXPECT_THAT(names(storedShortcuts()), ElementsAre("Copy", "Paste", "Cut"));

    ShortcutBinding renamed = copy;
    renamed.name = QStringLiteral("Copy text");
    renamed.folderID.reset(); // an update never moves a shortcut
    EXPECT_EQ(c.updateShortcut(renamed), std::nullopt);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::success, QStringLiteral("Shortcut updated.")}));
    EXPECT_EQ(c.bindings()[0].name, QStringLiteral("Copy text"));
    // The edited copy came in without a folder, yet the stored shortcut keeps Work: the update
    // takes the new name and leaves the folder as it was.
    EXPECT_EQ(c.bindings()[0].folderID, folders[0].id);

    // Add and update report with the success kind, while pausing, enabling and removing report
    // with ready. The comparison covers kind and text together.
    c.setShortcutEnabled(paste.id, false);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut paused.")}));
    EXPECT_FALSE(storedShortcuts()[1].isEnabled);
    c.setShortcutEnabled(paste.id, true);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut enabled.")}));

    c.removeShortcut(paste.id);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut removed.")}));
    EXPECT_THAT(names(c.bindings()), ElementsAre("Copy text", "Cut"));
    // Paste was enabled again before its removal, so what remains is Copy text and Cut, both
    // enabled, which gives 2.
    EXPECT_EQ(c.derivedState().enabledBindingCount, 2);

    // An unknown id still commits and reports.
    c.removeShortcut(QUuid::createUuid());
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut removed.")}));

    // Two shortcuts are left at this point. The second removal empties the list, and the status
    // then shows the prompt to add a first shortcut instead of the removal text.
    c.removeShortcut(copy.id);
    c.removeShortcut(cut.id);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, addFirst}));
    EXPECT_TRUE(storedShortcuts().isEmpty());
}

TEST_F(ShortcutOperations, FailedPreconditionsDoNothingAndReportNothing)
{
    // Other sits in Work while Copy and Paste sit outside it. That makes Copy the first and Paste
    // the last of their group, and gives the reorder check a target in a different group.
    ShortcutBinding other = keyShortcut(10, QStringLiteral("Other"));
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    other.folderID = folders[0].id;
    TAVController& c = started(folders, {copy, paste, other});
    // Both snapshots are taken after the start and before the first call, so a single comparison
    // at the end covers the whole series.
    const StatusLine before = c.statusLine();
    const QByteArray file = shortcutFile();
    const QUuid unknown = QUuid::createUuid();

    // This text goes back to the caller only. The status line compared at the end must still be
    // the one from before.
    EXPECT_EQ(c.updateShortcut(keyShortcut(20, QStringLiteral("Stranger"))),
        QStringLiteral("TAV could not find the shortcut being edited."));
    c.setShortcutEnabled(unknown, false);
    EXPECT_FALSE(c.moveShortcut(copy.id, std::nullopt)); // already there
    EXPECT_FALSE(c.moveShortcut(copy.id, unknown)); // no such folder
    EXPECT_FALSE(c.moveShortcut(unknown, folders[0].id));
    c.moveShortcutUp(copy); // first of its group
    c.moveShortcutDown(paste); // last of its group
    c.moveShortcutUp(keyShortcut(21, QStringLiteral("Not stored")));
    EXPECT_FALSE(c.reorderShortcut(copy.id, copy.id));
    EXPECT_FALSE(c.reorderShortcut(copy.id, other.id)); // another group
    EXPECT_FALSE(c.reorderShortcut(unknown, copy.id));

    EXPECT_EQ(c.statusLine(), before);
    EXPECT_EQ(shortcutFile(), file);
    // A committed change leaves at least a clearPendingHold here, even for a mere rename, so an
    // empty list shows that none of the calls got as far as a commit.
    EXPECT_TRUE(engine->takeCalls().isEmpty());
}

TEST_F(ShortcutOperations, RefusedCommitsKeepScreenDiskAndEngine)
{
    // It shares Copy's trigger but is paused, so it causes no conflict. The storage and read-only
    // cases use it because their refusal can then come only from the cause they arrange.
    ShortcutBinding pausedTwin = keyShortcut(8, QStringLiteral("Paused twin"));
    pausedTwin.isEnabled = false;
    ShortcutBinding twin = keyShortcut(8, QStringLiteral("Twin"));
    ShortcutBinding unnamed = keyShortcut(12, QString());
    // Key 13 is used by no other shortcut in the list, which leaves the repeated id as the one
    // thing wrong with it.
    ShortcutBinding sameID = keyShortcut(13, QStringLiteral("Same id"));
    sameID.id = copy.id;
    ShortcutBinding dangling = keyShortcut(14, QStringLiteral("Dangling"));
    dangling.folderID = QUuid::createUuid();

    // Each case gives a label, a step that prepares the disk or the fault, a commit that returns
    // true when it was refused, and the expected status text. addShortcut signals refusal by
    // returning a text, hence has_value().
    const QList<RefusalCase> cases = {
        {"conflict names the shortcut already active", [] {},
            [&](TAVController& c) { return c.addShortcut(twin).has_value(); },
            conflictWith(QStringLiteral("Copy"))},
        {"incomplete shortcut", [] {}, [&](TAVController& c) { return c.addShortcut(unnamed).has_value(); },
            invalid},
        {"repeated id", [] {}, [&](TAVController& c) { return c.addShortcut(sameID).has_value(); }, invalid},
        {"folder that does not exist", [] {},
            [&](TAVController& c) {
                // The dangling folder is passed through saveShortcuts because addShortcut would
                // clear the unknown folder and succeed. saveShortcuts returns false on refusal, so
                // the result is negated to fit the table.
                return !c.saveShortcuts(c.bindings() + QList<ShortcutBinding>{dangling});
            },
            invalid},
        {"storage error", [this] { shortcutWrites.remaining = 0; },
            [&](TAVController& c) { return c.addShortcut(pausedTwin).has_value(); },
            QStringLiteral("TAV could not save its shortcuts: ") + injectedFailure},
        {"read-only shortcuts", [this] { writeGarbage(QStringLiteral("shortcuts.json")); },
            [&](TAVController& c) { return c.addShortcut(pausedTwin).has_value(); }, readOnly},
    };
    for (const RefusalCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        QDir(dataDirectory).removeRecursively();
        // Put back to -1 so that the zero set by the storage case does not carry over into the
        // read-only case after it.
        shortcutWrites.remaining = -1;
        writeShortcuts({copy, paste});
        // Runs after the valid file is written and before the controller loads: the garbage has to
        // replace that file, and the read-only state arises while loading.
        testCase.arrange();
        TAVController& c = started();
        // The comparison is with what this controller loaded, not with Copy and Paste, because the
        // read-only case starts from a file that cannot be decoded.
        const QList<ShortcutBinding> shown = c.bindings();
        const TAVDerivedState derived = c.derivedState();
        const QByteArray file = shortcutFile();

        EXPECT_TRUE(testCase.commit(c));

        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, testCase.text}));
        EXPECT_EQ(c.bindings(), shown);
        EXPECT_EQ(c.derivedState(), derived);
        // In the read-only case this also shows that the damaged file is kept byte for byte.
        EXPECT_EQ(shortcutFile(), file);
        EXPECT_TRUE(engine->takeCalls().isEmpty());
    }
}

TEST_F(ShortcutOperations, AddShortcutReturnsTheRefusalText)
{
    TAVController& c = started({}, {copy});
    EXPECT_EQ(c.addShortcut(keyShortcut(8, QStringLiteral("Twin"))), conflictWith(QStringLiteral("Copy")));
    ShortcutBinding paused = keyShortcut(8, QStringLiteral("Paused twin"));
    paused.isEnabled = false;
    // Only enabled shortcuts compete for a trigger, so a paused duplicate of Copy is accepted and
    // the conflict is put off until someone enables it.
    EXPECT_EQ(c.addShortcut(paused), std::nullopt);
    // Enabling the paused twin collides with the earlier Copy.
    c.setShortcutEnabled(paused.id, true);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, conflictWith(QStringLiteral("Copy"))}));
    // The refused enable leaves the shortcut paused on screen, at index 1 where the add had
    // appended it.
    EXPECT_FALSE(c.bindings()[1].isEnabled);
}

TEST_F(ShortcutOperations, AConflictNamesTheShortcutTheChangeDidNotTouch)
{
    // Copy stands first and Paste second; each case makes one of them collide with the other.
    ShortcutBinding pausedCopy = copy;
    pausedCopy.isEnabled = false;
    // The edited versions carry the id of the stored shortcut, since an update finds its target by
    // id. Copy moves to key 9 here, and Paste moves to key 8 below.
    ShortcutBinding copyOnPasteKey = keyShortcut(9, QStringLiteral("Copy"));
    copyOnPasteKey.id = copy.id;
    ShortcutBinding pasteOnCopyKey = keyShortcut(8, QStringLiteral("Paste"));
    pasteOnCopyKey.id = paste.id;
    ShortcutBinding pausedPasteOnCopyKey = pasteOnCopyKey;
    pausedPasteOnCopyKey.isEnabled = false;
    // Each row stores a list, applies one change and names the shortcut the message must mention.
    // The two enabling rows store a pair with the same trigger, which loads without conflict
    // because one of the two is paused.
    const struct {
        const char* label;
        QList<ShortcutBinding> stored;
        std::function<void(TAVController&)> change;
        const char* named;
    } cases[] = {
        {"add, the new one last", {copy, paste},
            [](TAVController& c) { c.addShortcut(keyShortcut(8, QStringLiteral("Twin"))); }, "Copy"},
        {"edit the earlier one", {copy, paste}, [&](TAVController& c) { c.updateShortcut(copyOnPasteKey); },
            "Paste"},
        {"edit the later one", {copy, paste}, [&](TAVController& c) { c.updateShortcut(pasteOnCopyKey); },
            "Copy"},
        {"enable the earlier one", {pausedCopy, pasteOnCopyKey},
            [&](TAVController& c) { c.setShortcutEnabled(copy.id, true); }, "Paste"},
        {"enable the later one", {copy, pausedPasteOnCopyKey},
            [&](TAVController& c) { c.setShortcutEnabled(paste.id, true); }, "Copy"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        QDir(dataDirectory).removeRecursively();
        writeShortcuts(testCase.stored);
        TAVController& c = started();
        testCase.change(c);
        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, conflictWith(QString::fromLatin1(testCase.named))}));
    }
    // Without a changed shortcut to go by, the commit names the earlier one of the pair.
    QDir(dataDirectory).removeRecursively();
    writeShortcuts({copy, paste});
    TAVController& c = started();
    // saveShortcuts receives a whole list and no hint of which entry changed. Copy at index 0 and
    // Paste at index 1 now share key 8, so the message names Copy.
    EXPECT_FALSE(c.saveShortcuts({copy, pasteOnCopyKey}));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, conflictWith(QStringLiteral("Copy"))}));
    // The walk itself reports the later one of the pair.
    EXPECT_EQ(TAVController::firstConflictingShortcut({copy, pasteOnCopyKey}), pasteOnCopyKey);
}

TEST_F(ShortcutOperations, TheLimitBindsOnlyGrowth)
{
    // Exactly 2000 shortcuts fill the list, so the next add would make 2001 and is refused.
    // Removing one brings the count to 1999.
    QList<ShortcutBinding> full = mixedShortcuts(2000);
    TAVController& c = started({}, full);
    EXPECT_EQ(c.addShortcut(keyShortcut(8, QStringLiteral("One too many"))), limit);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, limit}));
    c.removeShortcut(full[0].id);
    EXPECT_EQ(c.bindings().size(), 1999);

    // A stored list above the limit keeps its excess turned off and may still be edited.
    full.append(mixedShortcuts(2001, 7).last());
    // The test's own list still holds the shortcut removed from the controller, so 2000 plus the
    // appended one gives 2001. Writing the file directly gets past the limit that binds additions.
    writeShortcuts(full);
    TAVController& over = started();
    // All 2001 entries must be loaded, not cut to 2000. The check is an ASSERT because the steps
    // below rely on that list.
    ASSERT_EQ(over.bindings().size(), 2001);
    // Pausing and renaming leave the count at 2001 and pass, although the list is over the limit.
    // Only the add that would make it 2002 is refused.
    over.setShortcutEnabled(full[0].id, false);
    EXPECT_EQ(over.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut paused.")}));
    ShortcutBinding renamed = over.bindings()[1];
    renamed.name = QStringLiteral("Renamed");
    EXPECT_EQ(over.updateShortcut(renamed), std::nullopt);
    EXPECT_EQ(over.addShortcut(keyShortcut(8, QStringLiteral("One too many"))), limit);
    over.removeShortcut(full[2].id);
    EXPECT_EQ(over.bindings().size(), 2000);
}

TEST_F(ShortcutOperations, OnlyEngineRelevantChangesHandTheListToTheEngine)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    TAVController& c = started(folders, {copy, paste});

    ShortcutBinding renamed = copy;
    renamed.name = QStringLiteral("Copy text");
    c.updateShortcut(renamed);
    // takeCalls also empties the record, so each expectation sees only what happened since the one
    // before. A new name, order or folder does not change what the engine matches, hence no
    // updateBindings.
    EXPECT_THAT(engine->takeCalls(), ElementsAre("clearPendingHold"));
    c.moveShortcutDown(copy);
    EXPECT_THAT(engine->takeCalls(), ElementsAre("clearPendingHold"));
    c.moveShortcut(copy.id, folders[0].id);
    EXPECT_THAT(engine->takeCalls(), ElementsAre("clearPendingHold"));

    // A pause changes what the engine matches; the refresh follows at once.
    c.setShortcutEnabled(paste.id, false);
    // The count in updateBindings covers paused shortcuts too: the list still has two entries, and
    // the pause travels as a flag.
    EXPECT_THAT(engine->takeCalls(), ElementsAre("updateBindings(2)", "stop"));
    // Index 0 is Paste, because moving Copy down and then into Work left the order Paste, Copy.
    EXPECT_FALSE(engine->lastBindings[0].isEnabled);

    // With an editing sheet open the list arrives, and the refresh waits for the sheet to close.
    const QUuid sheet = QUuid::createUuid();
    c.beginCaptureSession(sheet);
    // Drops whatever opening the session recorded, so that the next expectation holds only the
    // calls made by the add.
    engine->takeCalls();
    EXPECT_EQ(c.addShortcut(keyShortcut(7, QStringLiteral("Cut"))), std::nullopt);
    EXPECT_THAT(engine->takeCalls(), ElementsAre("updateBindings(3)"));
    // The session has to be ended with the id it was opened with. The stop that was held back
    // during the add arrives now.
    c.endCaptureSession(sheet);
    EXPECT_THAT(engine->takeCalls(), ElementsAre("stop"));
}

TEST_F(ShortcutOperations, MovesBetweenFoldersAppendToTheNewGroup)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    ShortcutBinding filed = keyShortcut(10, QStringLiteral("Filed"));
    filed.folderID = folders[0].id;
    TAVController& c = started(folders, {copy, filed, paste});

    EXPECT_TRUE(c.canMoveShortcut(copy.id, folders[0].id));
    EXPECT_FALSE(c.canMoveShortcut(copy.id, std::nullopt));
    // The moved shortcut is taken out of its place and appended to the whole list: Copy, Filed,
    // Paste becomes Filed, Paste, Copy. It is therefore also last within Work, after Filed.
    EXPECT_TRUE(c.moveShortcut(copy.id, folders[0].id));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut moved to Work.")}));
    EXPECT_THAT(names(c.bindings()), ElementsAre("Filed", "Paste", "Copy"));
    EXPECT_THAT(names(c.derivedState().bindingsByFolder.value(folders[0].id)), ElementsAre("Filed", "Copy"));

    // No folder stands for My Shortcuts. Filed goes to the end in the same way, so the file reads
    // Paste, Copy, Filed.
    EXPECT_TRUE(c.moveShortcut(filed.id, std::nullopt));
    EXPECT_EQ(
        c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut moved to My Shortcuts.")}));
    EXPECT_THAT(names(storedShortcuts()), ElementsAre("Paste", "Copy", "Filed"));
    EXPECT_EQ(storedShortcuts()[2].folderID, std::nullopt);
}

TEST_F(ShortcutOperations, UpAndDownSwapInsideTheGroupOnly)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    ShortcutBinding a = keyShortcut(1, QStringLiteral("A"));
    ShortcutBinding x = keyShortcut(2, QStringLiteral("X"));
    ShortcutBinding b = keyShortcut(3, QStringLiteral("B"));
    x.folderID = folders[0].id;
    // X lies between A and B in the list but belongs to Work, so the neighbours that count for a
    // move are not the neighbours in the list.
    TAVController& c = started(folders, {a, x, b});

    EXPECT_FALSE(c.canMoveShortcutUp(a));
    EXPECT_TRUE(c.canMoveShortcutDown(a));
    // X is alone in its folder, which makes it first and last at once, so it can move neither way.
    EXPECT_FALSE(c.canMoveShortcutUp(x));
    EXPECT_FALSE(c.canMoveShortcutDown(x));
    EXPECT_TRUE(c.canMoveShortcutUp(b));
    EXPECT_FALSE(c.canMoveShortcutDown(b));

    // B at index 2 changes places with A at index 0, the nearest earlier shortcut of the same
    // group, and X stays at index 1.
    c.moveShortcutUp(b);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut moved up.")}));
    // The folder's shortcut keeps its slot; the root's two slots swap contents.
    EXPECT_THAT(names(c.bindings()), ElementsAre("B", "X", "A"));
    c.moveShortcutDown(b);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut moved down.")}));
    EXPECT_THAT(names(storedShortcuts()), ElementsAre("A", "X", "B"));
}

TEST_F(ShortcutOperations, DraggingLandsAfterATargetBelowAndBeforeATargetAbove)
{
    const QList<ShortcutBinding> four
        = {keyShortcut(1, QStringLiteral("1")), keyShortcut(2, QStringLiteral("2")),
            keyShortcut(3, QStringLiteral("3")), keyShortcut(4, QStringLiteral("4"))};
    TAVController& c = started({}, four);

    // Dragging 1 onto 3 goes downwards: without 1 the list is 2, 3, 4, and 1 goes in after 3. It
    // ends at index 2, where the target stood.
    EXPECT_TRUE(c.reorderShortcut(four[0].id, four[2].id));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Shortcut order updated.")}));
    EXPECT_THAT(names(c.bindings()), ElementsAre("2", "3", "1", "4"));

    // Restores the original order on disk and loads it afresh, so the second drag does not build
    // on the first.
    writeShortcuts(four);
    TAVController& again = started();
    // Dragging 4 onto 2 goes upwards: without 4 the list is 1, 2, 3, and 4 goes in before 2, at
    // the target's old index 1.
    EXPECT_TRUE(again.reorderShortcut(four[3].id, four[1].id));
    EXPECT_THAT(names(again.bindings()), ElementsAre("1", "4", "2", "3"));
    EXPECT_THAT(names(storedShortcuts()), ElementsAre("1", "4", "2", "3"));
}

TEST_F(ShortcutOperations, FolderLookup)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    TAVController& c = started(folders, {});
    EXPECT_EQ(c.folder(folders[0].id), folders[0]);
    // An unknown id gives an empty optional, so callers have to check the result before using the
    // folder.
    EXPECT_EQ(c.folder(QUuid::createUuid()), std::nullopt);
}

} // namespace
} // namespace tav::test
