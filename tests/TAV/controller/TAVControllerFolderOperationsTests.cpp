// The controller's folder edits: the name rule, the folder commit with its
// normalisation and refusals, moves and drags, and the guarded deletion with
// a failure at each of its writes.

#include "support/OperationsFixture.h"

#include <gmock/gmock.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;

// Three spaces are refused like an empty name, so blanks are cut before the length is judged; 80
// characters pass and 81 do not.
const QString nameRule = QStringLiteral("Folder names must contain 1–80 characters.");
const QString deleted = QStringLiteral("Folder deleted.");
const QString deletedWithShortcuts
    = QStringLiteral("Folder deleted and its shortcuts moved to My Shortcuts.");
const QString deletionBlocked
    = QStringLiteral("This folder cannot be deleted until TAV's saved-data error is resolved.");
const QString foldersReadOnly
    = QStringLiteral("Folders are read-only until TAV's saved-folder error is resolved.");
const QString shortcutsReadOnly
    = QStringLiteral("Shortcuts are read-only until TAV's saved-shortcut error is resolved.");

// Lets a test check that the stored positions run from 0 without gaps, whatever values were handed
// in.
QList<qint64> sortOrders(const QList<ShortcutFolder>& folders)
{
    QList<qint64> out;
    for (const ShortcutFolder& folder : folders)
        out.append(folder.sortOrder);
    return out;
}

// Holds four folders, named Folder 0 to Folder 3, as a copy apart from the controller's list. So
// four[0].id goes on meaning Folder 0 after the controller has moved it.
class FolderOperations : public OperationsTest {
protected:
    QList<ShortcutFolder> four = numberedFolders(4);
};

TEST_F(FolderOperations, CreateAndRenameFollowTheNameRule)
{
    TAVController& c = started(numberedFolders(2), {});

    // The blanks and the newline around the name are cut, and the new folder goes last: the two
    // existing ones hold 0 and 1, so it gets 2.
    const std::optional<ShortcutFolder> work = c.createFolder(QStringLiteral("  Work \n"));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->name, QStringLiteral("Work"));
    EXPECT_EQ(work->sortOrder, 2);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::success, QStringLiteral("Folder created.")}));
    EXPECT_EQ(storedFolders().last(), *work);
    EXPECT_TRUE(c.createFolder(QString(80, QLatin1Char('x'))));

    for (const QString& bad : {QString(81, QLatin1Char('x')), QStringLiteral("   "), QString()}) {
        // Puts a success line up first, so the error read after the next call must come from that
        // call and not from the round before.
        c.createFolder(QStringLiteral("Reset"));
        EXPECT_EQ(c.createFolder(bad), std::nullopt);
        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, nameRule}));
        EXPECT_FALSE(c.renameFolder(work->id, bad));
        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, nameRule}));
    }

    EXPECT_TRUE(c.renameFolder(work->id, QStringLiteral(" Play ")));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::success, QStringLiteral("Folder renamed.")}));
    EXPECT_EQ(c.folder(work->id)->name, QStringLiteral("Play"));
    // A folder that does not exist is reported with the same text as a bad name, although this
    // name would pass.
    EXPECT_FALSE(c.renameFolder(QUuid::createUuid(), QStringLiteral("Fine name")));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, nameRule}));
}

TEST_F(FolderOperations, RefusedFolderCommitsKeepTheFolders)
{
    // Each row sets up one obstacle, tries one commit and names the error text. The last needs no
    // set-up because the submitted list itself, with one id in it twice, is what gets refused.
    const QList<RefusalCase> cases = {
        {"read-only folders", [this] { writeGarbage(QStringLiteral("folders.json")); },
            [](TAVController& c) { return c.createFolder(QStringLiteral("New")).has_value(); },
            foldersReadOnly},
        {"storage error", [this] { folderWrites.remaining = 0; },
            [](TAVController& c) { return c.createFolder(QStringLiteral("New")).has_value(); },
            QStringLiteral("TAV could not save its folders: ") + injectedFailure},
        {"repeated id", [] {},
            [](TAVController& c) {
                QList<ShortcutFolder> twice = c.folders();
                twice.append(twice[0]);
                return c.saveFolders(twice);
            },
            QStringLiteral("TAV could not save an invalid folder.")},
    };
    for (const RefusalCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        QDir(dataDirectory).removeRecursively();
        // -1 lifts the limit and 0 makes the next write fail. Without this reset the 0 of the
        // storage error row would carry over into the repeated id row.
        folderWrites.remaining = -1;
        writeFolders(four);
        // Has to come after writeFolders, since one row overwrites that file, and before started,
        // because the controller finds out at start-up that a file is unreadable.
        testCase.arrange();
        TAVController& c = started();
        // One row ruins the folder file, so the list on screen need not be the four folders.
        // Screen and file are therefore each compared with their own state before the commit.
        const QList<ShortcutFolder> shown = c.folders();
        const QByteArray file = readBytes(dataPath(QStringLiteral("folders.json")));

        EXPECT_FALSE(testCase.commit(c));

        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, testCase.text}));
        EXPECT_EQ(c.folders(), shown);
        EXPECT_EQ(readBytes(dataPath(QStringLiteral("folders.json"))), file);
    }
}

TEST_F(FolderOperations, SavedFoldersAreNormalisedInLayoutOrder)
{
    TAVController& c = started();
    // First and Second share the order 5, so the fourth field decides and 10.0 goes before 20.0.
    // Late comes last because of its 9, although its 1.0 is the lowest of the three. The orders 5,
    // 5 and 9 are then stored as 0, 1 and 2.
    QList<ShortcutFolder> unordered = {{QUuid::createUuid(), QStringLiteral("Late"), 9, 1.0, false},
        {QUuid::createUuid(), QStringLiteral(" Second "), 5, 20.0, false},
        {QUuid::createUuid(), QStringLiteral("First"), 5, 10.0, false}};
    EXPECT_TRUE(c.saveFolders(unordered));
    EXPECT_THAT(folderNames(c.folders()), ElementsAre("First", "Second", "Late"));
    EXPECT_THAT(sortOrders(storedFolders()), ElementsAre(0, 1, 2));
    EXPECT_EQ(storedFolders(), c.folders());
}

TEST_F(FolderOperations, MovesAndDrags)
{
    TAVController& c = started(four, {});
    const StatusLine before = c.statusLine();
    // Moving past either end, moving an unknown folder and dropping a folder on itself or on an
    // unknown one change nothing, and even the status line stays.
    c.moveFolderUp(four[0].id);
    c.moveFolderDown(four[3].id);
    c.moveFolderUp(QUuid::createUuid());
    EXPECT_FALSE(c.reorderFolders(four[1].id, four[1].id));
    EXPECT_FALSE(c.reorderFolders(four[1].id, QUuid::createUuid()));
    EXPECT_EQ(c.statusLine(), before);
    EXPECT_EQ(c.folders(), four);

    EXPECT_FALSE(c.canMoveFolderUp(four[0].id));
    EXPECT_TRUE(c.canMoveFolderDown(four[0].id));
    EXPECT_FALSE(c.canMoveFolderDown(four[3].id));
    EXPECT_FALSE(c.canMoveFolderUp(QUuid::createUuid()));
    EXPECT_FALSE(c.canMoveFolder(four[0].id, four[0].id));
    EXPECT_TRUE(c.canMoveFolder(four[0].id, four[1].id));

    c.moveFolderDown(four[0].id);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Folder moved down.")}));
    EXPECT_THAT(folderNames(c.folders()), ElementsAre("Folder 1", "Folder 0", "Folder 2", "Folder 3"));
    // Brings Folder 0 back to the top, the order from which the drags below start.
    c.moveFolderUp(four[0].id);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Folder moved up.")}));

    // A folder dragged down lands behind its target, one dragged up lands before it. Folder 0
    // dropped on Folder 2 gives 1, 2, 0, 3; Folder 3 dropped on Folder 1 then gives 3, 1, 2, 0.
    EXPECT_TRUE(c.reorderFolders(four[0].id, four[2].id));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Folder order updated.")}));
    EXPECT_THAT(folderNames(storedFolders()), ElementsAre("Folder 1", "Folder 2", "Folder 0", "Folder 3"));
    EXPECT_THAT(sortOrders(storedFolders()), ElementsAre(0, 1, 2, 3));
    EXPECT_TRUE(c.reorderFolders(four[3].id, four[1].id));
    EXPECT_THAT(folderNames(c.folders()), ElementsAre("Folder 3", "Folder 1", "Folder 2", "Folder 0"));
    // Folder moves never touch the engine.
    EXPECT_TRUE(engine->takeCalls().isEmpty());
}

TEST_F(FolderOperations, DeletionMovesTheFoldersShortcutsToMyShortcutsInPlace)
{
    ShortcutBinding a = keyShortcut(1, QStringLiteral("A"));
    ShortcutBinding b = keyShortcut(2, QStringLiteral("B"));
    ShortcutBinding c1 = keyShortcut(3, QStringLiteral("C"));
    // A and C lie on either side of B, which is in another folder. This shows that the moved
    // shortcuts keep their places in the list instead of being appended.
    a.folderID = four[1].id;
    c1.folderID = four[1].id;
    b.folderID = four[2].id;
    TAVController& c = started(four, {a, b, c1});

    // No shortcut is in Folder 0, so the shorter text is due; Folder 1 holds two and gets the one
    // that mentions the move.
    EXPECT_TRUE(c.deleteFolder(four[0].id));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, deleted}));
    EXPECT_TRUE(c.deleteFolder(four[1].id));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, deletedWithShortcuts}));

    EXPECT_THAT(folderNames(c.folders()), ElementsAre("Folder 2", "Folder 3"));
    EXPECT_THAT(sortOrders(storedFolders()), ElementsAre(0, 1));
    EXPECT_THAT(names(storedShortcuts()), ElementsAre("A", "B", "C"));
    // An empty folderID is what places a shortcut in My Shortcuts; the index by folder uses the
    // same empty value as its key.
    EXPECT_EQ(c.bindings()[0].folderID, std::nullopt);
    EXPECT_EQ(c.bindings()[1].folderID, four[2].id);
    EXPECT_EQ(c.bindings()[2].folderID, std::nullopt);
    EXPECT_THAT(names(c.derivedState().bindingsByFolder.value(std::nullopt)), ElementsAre("A", "C"));
    EXPECT_FALSE(markerExists());
    // One call for each successful deletion, the empty folder's included, and no other: the
    // changed folderID is of no concern to the engine.
    EXPECT_THAT(engine->takeCalls(), ElementsAre("clearPendingHold", "clearPendingHold"));

    const StatusLine before = c.statusLine();
    EXPECT_FALSE(c.deleteFolder(QUuid::createUuid()));
    EXPECT_EQ(c.statusLine(), before);
}

TEST_F(FolderOperations, DeletionIsRefusedWhileEitherFileIsReadOnly)
{
    for (const QString& file : {QStringLiteral("shortcuts.json"), QStringLiteral("folders.json")}) {
        SCOPED_TRACE(file.toStdString());
        QDir(dataDirectory).removeRecursively();
        writeFolders(four);
        writeGarbage(file);
        TAVController& c = started();
        const DirectorySnapshot disk = snapshotOf(dataDirectory);

        // When the folder file is the ruined one the list may be empty, so an id from the original
        // four stands in. The read-only check must come before the lookup of the id, since an
        // unknown id alone would leave the status line as it was.
        EXPECT_FALSE(c.deleteFolder(c.folders().isEmpty() ? four[0].id : c.folders()[0].id));

        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, deletionBlocked}));
        EXPECT_EQ(snapshotOf(dataDirectory), disk);
    }
}

TEST_F(FolderOperations, AFailedDeletionKeepsTheScreenAndBlocksWritesUntilTheNextStart)
{
    // Lies in the folder to be deleted, so the deletion has to change both files and every write
    // in the table is reached.
    ShortcutBinding filed = keyShortcut(1, QStringLiteral("Filed"));
    filed.folderID = four[1].id;

    struct Case {
        const char* label;
        std::function<void()> arrange;
        /// What is on disk afterwards: the folder's shortcut moved, the folder gone, the marker.
        bool shortcutsWritten, foldersWritten, markerLeft;
    };
    // The rows follow the order of the writes: marker, shortcuts, folders, removal of the marker.
    // A fault stops the deletion at its step with the earlier ones already on disk. Shortcuts go
    // before folders, so a stop in between leaves an empty folder and not a shortcut that names a
    // missing one.
    const QList<Case> cases = {
        {"marker write", [this] { markerFault = PersistenceFaultPoint::writeTransactionMarker; }, false,
            false, false},
        {"shortcut write", [this] { shortcutWrites.remaining = 0; }, false, false, true},
        {"folder write", [this] { folderWrites.remaining = 0; }, true, false, true},
        {"marker removal", [this] { markerFault = PersistenceFaultPoint::removeTransactionMarker; }, true,
            true, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        QDir(dataDirectory).removeRecursively();
        shortcutWrites.remaining = -1;
        folderWrites.remaining = -1;
        markerFault.reset();
        writeFolders(four);
        writeShortcuts({filed});
        TAVController& c = started();
        // The fault is set only after start-up, so that it hits the deletion and not the
        // preparation.
        testCase.arrange();
        const TAVDerivedState derived = c.derivedState();

        EXPECT_FALSE(c.deleteFolder(four[1].id));

        EXPECT_EQ(c.statusLine(),
            (StatusLine{
                StatusKind::error, QStringLiteral("TAV could not delete the folder: ") + injectedFailure}));
        // Screen and index keep the old state even in the marker removal row, where both files
        // already hold the new one. The two agree again only after the restart below.
        EXPECT_EQ(c.folders(), four);
        EXPECT_EQ(c.bindings()[0].folderID, four[1].id);
        EXPECT_EQ(c.derivedState(), derived);
        EXPECT_TRUE(engine->takeCalls().isEmpty());
        EXPECT_EQ(storedShortcuts()[0].folderID == std::nullopt, testCase.shortcutsWritten);
        EXPECT_EQ(storedFolders().size() == 3, testCase.foldersWritten);
        EXPECT_EQ(markerExists(), testCase.markerLeft);

        // Past the marker nothing more is written this run; before it the files are untouched.
        shortcutWrites.remaining = -1;
        folderWrites.remaining = -1;
        markerFault.reset();
        // A marker on disk means a deletion was begun and not finished. If writing the marker
        // itself failed, nothing was begun, and the same controller can delete the folder at the
        // second try.
        const bool blocked = testCase.markerLeft;
        EXPECT_EQ(c.shortcutWritesBlocked(), blocked);
        EXPECT_EQ(c.folderWritesBlocked(), blocked);
        if (blocked) {
            c.createFolder(QStringLiteral("Later"));
            EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, foldersReadOnly}));
            c.setShortcutEnabled(filed.id, false);
            EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, shortcutsReadOnly}));
            EXPECT_FALSE(c.deleteFolder(four[1].id));
            EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, deletionBlocked}));

            // The next start-up finishes the deletion the marker names.
            TAVControllerServices next = faultyServices();
            // The finishing step runs while the controller starts, so it must be in the services
            // before they are moved into makeController.
            next.finishPendingFolderDeletion
                = finishingPendingFolderDeletions(FolderDeletionTransactionStore());
            TAVController& restarted = makeController(std::move(next));
            // The result is the same from each stopping point. After the shortcut write row both
            // files still need changing, after the marker removal row only the marker is left, so
            // the finish has to cope with steps that are already done.
            EXPECT_THAT(folderNames(restarted.folders()), ElementsAre("Folder 0", "Folder 2", "Folder 3"));
            EXPECT_EQ(restarted.bindings()[0].folderID, std::nullopt);
            EXPECT_FALSE(markerExists());
        } else {
            EXPECT_TRUE(c.deleteFolder(four[1].id));
        }
    }
}

} // namespace
} // namespace tav::test
