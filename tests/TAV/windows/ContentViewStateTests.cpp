/*
 * Tests the content view's state as plain values, without a window. Navigation and requests change
 * a ContentViewState through its methods, and the tests compare single fields or the whole state
 * with what is expected. The drag marks are the state shared by most of these tests: one helper
 * sets all six, and another tells whether all are gone. saveEditedShortcut() is tested with
 * recording callbacks in place of a controller.
 */
#include "TAV/windows/ContentViewState.h"

#include <gtest/gtest.h>

using namespace tav;

namespace {

// A new drag mark has to be added here and in hasNoDragMark(), or the tests will not notice when
// it is left set.
ContentViewState withEveryDragMark()
{
    ContentViewState state;
    state.draggedBindingID = QUuid::createUuid();
    state.dropTargetBindingID = QUuid::createUuid();
    state.draggedFolderID = QUuid::createUuid();
    state.dropTargetFolderID = QUuid::createUuid();
    state.shortcutFolderDestinationID = QUuid::createUuid();
    state.rootShortcutDestinationTargeted = true;
    return state;
}

// One mark still set is enough for false.
bool hasNoDragMark(const ContentViewState& s)
{
    return !s.draggedBindingID && !s.dropTargetBindingID && !s.draggedFolderID && !s.dropTargetFolderID
        && !s.shortcutFolderDestinationID && !s.rootShortcutDestinationTargeted;
}

} // namespace

// Opening a folder, going back or starting something new leaves the place where a drag began, so
// its marks must go. Renaming stays on the same page and keeps them.
TEST(ContentViewState, NavigationAndNewRequestsClearTheDragMarksRenamingDoesNot)
{
    const QUuid folderID = QUuid::createUuid();
    const ShortcutFolder folder{folderID, QStringLiteral("Work"), 0, 0, false};
    const struct {
        const char* label;
        std::function<void(ContentViewState&)> change;
        bool clearsMarks;
    } cases[] = {
        {"open a folder", [&](ContentViewState& s) { s.openFolder(folderID); }, true},
        {"return to the root", [](ContentViewState& s) { s.returnToRoot(); }, true},
        {"request a new shortcut", [](ContentViewState& s) { s.requestNewShortcut(); }, true},
        {"request a new folder", [](ContentViewState& s) { s.requestNewFolder(); }, true},
        {"rename a folder", [&](ContentViewState& s) { s.requestRenameFolder(folder); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ContentViewState state = withEveryDragMark();
        c.change(state);
        EXPECT_EQ(hasNoDragMark(state), c.clearsMarks);
    }
}

TEST(ContentViewState, RequestsAreFreshAndANewShortcutGoesIntoTheOpenFolder)
{
    ContentViewState state;
    state.requestNewShortcut();
    ASSERT_TRUE(state.editorRequest);
    EXPECT_EQ(state.editorRequest->binding, std::nullopt);
    EXPECT_EQ(state.editorRequest->folderID, std::nullopt);
    // Copied before the next request replaces editorRequest; the ids must differ even though both
    // requests ask for a new shortcut.
    const QUuid first = state.editorRequest->id;

    const QUuid folderID = QUuid::createUuid();
    state.openFolder(folderID);
    state.requestNewShortcut();
    EXPECT_EQ(state.editorRequest->folderID, folderID);
    EXPECT_NE(state.editorRequest->id, first);

    const ShortcutFolder folder{folderID, QStringLiteral("Work"), 0, 0, false};
    // A rename request carries the folder and a new-folder request carries none. The rename comes
    // first, so the last check also shows that the old folder does not linger.
    state.requestRenameFolder(folder);
    EXPECT_EQ(state.folderNameRequest->folder, folder);
    state.requestNewFolder();
    EXPECT_EQ(state.folderNameRequest->folder, std::nullopt);
}

// The rule is membership, not order: {other, open} keeps the open folder, {other} or an empty list
// drops it. At the root no list can cause a return.
TEST(ContentViewState, AFolderListChangeReturnsToTheRootOnlyWhenTheOpenFolderIsGone)
{
    const QUuid open = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    const struct {
        const char* label;
        std::optional<QUuid> currentFolder;
        QList<QUuid> newFolderIDs;
        bool returnsToRoot;
    } cases[] = {
        {"at the root", std::nullopt, {other}, false},
        {"renamed or reordered", open, {other, open}, false},
        {"deleted", open, {other}, true},
        {"all folders gone", open, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ContentViewState state = withEveryDragMark();
        state.currentFolderID = c.currentFolder;
        // Comparing with a full copy shows that a harmless list change touches nothing at all, the
        // drag marks included.
        const ContentViewState before = state;
        state.handleFolderIDsChanged(c.newFolderIDs);
        if (c.returnsToRoot) {
            EXPECT_TRUE(state.isAtRoot());
            EXPECT_TRUE(hasNoDragMark(state));
        } else {
            EXPECT_EQ(state, before);
        }
    }
}

// A request without a binding means a new shortcut: it goes to add, with its folder replaced by
// the request's, or by none for the root. A request with a binding is an edit and goes to update
// as produced. The callback's result is passed back, so "refused" reaches the caller and no text
// means success.
TEST(ContentViewState, TheSaveCallbackRoutesNewShortcutsToTheirFolderAndEditsUntouched)
{
    const QUuid folderID = QUuid::createUuid();
    ShortcutBinding produced;
    produced.id = QUuid::createUuid();
    produced.name = QStringLiteral("Copy");
    produced.folderID = QUuid::createUuid(); // whatever the editor left there

    QList<std::pair<QString, ShortcutBinding>> calls;
    // Takes the shortcut by value and records it, so the folder it had at the moment of the call
    // can be checked later.
    const auto add = [&](ShortcutBinding b) {
        calls.append({QStringLiteral("add"), b});
        return std::optional<QString>(QStringLiteral("refused"));
    };
    const auto update = [&](ShortcutBinding b) {
        calls.append({QStringLiteral("update"), b});
        return std::optional<QString>();
    };

    EXPECT_EQ(
        saveEditedShortcut(produced, EditorRequest{QUuid::createUuid(), std::nullopt, folderID}, add, update),
        QStringLiteral("refused"));
    EXPECT_EQ(saveEditedShortcut(
                  produced, EditorRequest{QUuid::createUuid(), std::nullopt, std::nullopt}, add, update),
        QStringLiteral("refused"));
    EXPECT_EQ(
        saveEditedShortcut(produced, EditorRequest{QUuid::createUuid(), produced, folderID}, add, update),
        std::nullopt);

    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].first, QStringLiteral("add"));
    EXPECT_EQ(calls[0].second.folderID, folderID);
    EXPECT_EQ(calls[1].second.folderID, std::nullopt);
    EXPECT_EQ(calls[2].first, QStringLiteral("update"));
    // The request named folderID, but an edit keeps the shortcut's own folder.
    EXPECT_EQ(calls[2].second.folderID, produced.folderID);
}

TEST(ContentViewState, ClosingTheWindowLeavesAFreshState)
{
    ContentViewState state = withEveryDragMark();
    state.openFolder(QUuid::createUuid());
    // Set again because openFolder() has just cleared every drag mark; without this the test would
    // close a state that has none.
    state.draggedBindingID = QUuid::createUuid();
    state.requestNewShortcut();
    state.requestNewFolder();
    state.activeAlert = ContentAlert::clearLayout();
    state.presetManagerPresented = true;
    state.closeEverything();
    // Compared with a default state as a whole, so the open folder, both requests, the alert and
    // the preset manager must all be reset.
    EXPECT_EQ(state, ContentViewState());
}
