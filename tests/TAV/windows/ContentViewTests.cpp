// The main window's content over the real controller on the virtual desktop:
// the Add menu, the folder-name sheet and its capture session, the alerts and
// the operations they confirm, navigation, appearance and closing.

#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/cards/FooterLinks.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/SurfaceFrame.h"
#include "TAV/windows/presets/PresetLibraryCard.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceListView.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>

namespace tav::test {
namespace {

/// A tool tip as Qt shows it: rich text is rendered, anything else is shown as it is.
QString shownToolTip(const QWidget& widget)
{
    const QString tip = widget.toolTip();
    // Converting to plain text drops the tags and decodes the entities, so a test can compare the
    // result with the name the user should read.
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// Gives the tests short ways into the workspace. Both helpers go through the view, so shown() or
// showWindow() must have run first.
class ContentViewTest : public WindowTest {
protected:
    ShortcutWorkspace& workspace() { return *view->workspace(); }
    // Reads the names from the list's model in row order, so it also covers rows that are scrolled
    // out of sight.
    QStringList rowNames()
    {
        QStringList names;
        for (const WorkspaceListModel::Row& row : workspace().listModel()->rows())
            names << row.name;
        return names;
    }
};

// The same Add controls change with the open folder. At the root both actions work and a new
// shortcut has no folder; inside Work the folder action is disabled, the tool tip and accessible
// name say where the shortcut goes, and the request carries the folder's id.
TEST_F(ContentViewTest, TheAddMenuAtTheRootAndInsideAFolder)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    ContentView& v = shown(folders, {});
    QSignalSpy editor(&v, &ContentView::editorRequested);

    EXPECT_TRUE(workspace().titleBlock()->isVisible());
    EXPECT_EQ(workspace().addShortcutAction()->text(), QStringLiteral("Shortcut"));
    EXPECT_EQ(workspace().addFolderAction()->text(), QStringLiteral("Folder"));
    EXPECT_TRUE(workspace().addFolderAction()->isEnabled());
    EXPECT_EQ(shownToolTip(*workspace().addButton()), QStringLiteral("Add a shortcut or folder"));
    EXPECT_EQ(workspace().addButton()->accessibleName(), QStringLiteral("Add shortcut or folder"));
    // Triggering the action does what choosing the menu entry does, without a popup menu to open
    // and close.
    workspace().addShortcutAction()->trigger();
    ASSERT_EQ(editor.count(), 1);
    EXPECT_EQ(editor[0][0].value<EditorRequest>().folderID, std::nullopt);
    // Until the editor exists, a request opens nothing and is cleared.
    EXPECT_EQ(v.state().editorRequest, std::nullopt);

    v.openFolder(folders[0].id);
    EXPECT_TRUE(workspace().breadcrumb()->isVisible());
    EXPECT_FALSE(workspace().addFolderAction()->isEnabled());
    EXPECT_EQ(shownToolTip(*workspace().addButton()), QStringLiteral("Add a shortcut to this folder"));
    EXPECT_EQ(workspace().addButton()->accessibleName(), QStringLiteral("Add shortcut to Work"));
    EXPECT_EQ(workspace().body(), WorkspaceBody::folderEmptyState);
    // The empty state's button makes the shortcut inside the open folder.
    ASSERT_NE(workspace().emptyStateButton(), nullptr);
    workspace().emptyStateButton()->click();
    ASSERT_EQ(editor.count(), 2);
    EXPECT_EQ(editor[1][0].value<EditorRequest>().folderID, folders[0].id);

    workspace().breadcrumbRootButton()->click();
    EXPECT_TRUE(v.state().isAtRoot());
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("Work")});
}

// While the sheet is open the shortcut listener is off and the status says so; closing the sheet
// must turn it on again. The permissions are granted first, because the last check needs a
// listener that can run.
TEST_F(ContentViewTest, TheFolderSheetHoldsACaptureSessionAndCommitsTheTrimmedName)
{
    setPermissions(true, true);
    ContentView& v = shown();
    engine->takeCalls();
    workspace().addFolderAction()->trigger();
    FolderNameDialog* sheet = v.folderNameDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(controller->statusMessage(), paused);
    EXPECT_FALSE(controller->listenerActive());

    // The spaces on both sides are the point: "  Work  " must be saved as "Work".
    QTest::keyClicks(sheet->nameField(), QStringLiteral("  Work  "));
    sheet->actionButton()->click();
    // Runs the work still queued after the click, so the sheet is gone and the session has ended
    // before the checks.
    desktop.settle();
    EXPECT_EQ(v.folderNameDialog(), nullptr);
    EXPECT_EQ(v.state().folderNameRequest, std::nullopt);
    ASSERT_EQ(controller->folders().size(), 1);
    EXPECT_EQ(controller->folders()[0].name, QStringLiteral("Work"));
    // The new folder is listed, not opened; the session ended, so the engine runs again.
    EXPECT_TRUE(v.state().isAtRoot());
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("Work")});
    EXPECT_TRUE(controller->listenerActive());
}

TEST_F(ContentViewTest, ARefusedFolderNameStaysInTheSheetWithTheControllersSentence)
{
    // Written before shown(), so the controller already meets the unreadable file when it loads
    // the folders, and refuses to change them from then on.
    writeGarbage(QStringLiteral("folders.json"));
    ContentView& v = shown();
    v.requestNewFolder();
    FolderNameDialog* sheet = v.folderNameDialog();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Later"));
    sheet->actionButton()->click();
    // The same pointer means that the sheet stayed open, not that a new one took its place. The
    // typed name must survive too, so the user can try again without retyping.
    ASSERT_EQ(v.folderNameDialog(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Later"));
    EXPECT_EQ(sheet->hintLabel()->text(),
        QStringLiteral("Folders are read-only until TAV's saved-folder error is resolved."));
}

// The folder keeps its id when its name changes, so the view stays inside it and only the
// breadcrumb's text follows.
TEST_F(ContentViewTest, RenamingOpensTheSheetWithTheNameAndKeepsTheFolderOpen)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    ContentView& v = shown(folders, {});
    v.openFolder(folders[0].id);
    v.requestRenameFolder(folders[0]);
    FolderNameDialog* sheet = v.folderNameDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Work"));
    sheet->nameField()->setText(QStringLiteral("Home"));
    sheet->commit();
    EXPECT_EQ(controller->folders()[0].name, QStringLiteral("Home"));
    EXPECT_EQ(v.state().currentFolderID, folders[0].id);
    EXPECT_EQ(workspace().breadcrumbFolderName()->text(), QStringLiteral("Home"));
}

// The steps share one controller and build on each other. Copy is deleted first, which leaves
// Paste as the only shortcut, so bindings()[0] further down is the one that was in Home.
TEST_F(ContentViewTest, EachConfirmationRunsItsOperation)
{
    const QList<ShortcutFolder> folders
        = {namedFolder(QStringLiteral("Work"), 0), namedFolder(QStringLiteral("Home"), 1)};
    ShortcutBinding copy = keyShortcut(8, QStringLiteral("Copy"));
    ShortcutBinding paste = keyShortcut(9, QStringLiteral("Paste"));
    paste.folderID = folders[1].id;
    ContentView& v = shown(folders, {copy, paste});

    // Presents an alert, answers it and checks that it is gone. The operation runs as a result of
    // the click, so callers look at the controller right after this returns.
    const auto confirm = [&](const ContentAlert& alert, bool primary) {
        v.presentAlert(alert);
        AlertDialog* dialog = v.alertDialog();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return;
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        (primary ? dialog->primaryButton() : dialog->cancelButton())->click();
        desktop.settle();
        EXPECT_EQ(v.state().activeAlert, std::nullopt);
    };

    // Cancel comes first, with the same alert that is then confirmed: both shortcuts must still be
    // there before the real deletion.
    confirm(ContentAlert::deleteShortcut(copy), false);
    EXPECT_EQ(controller->bindings().size(), 2);
    confirm(ContentAlert::deleteShortcut(copy), true);
    EXPECT_EQ(names(controller->bindings()), QStringList{QStringLiteral("Paste")});

    // The folder's shortcuts go to My Shortcuts first.
    confirm(ContentAlert::deleteFolder(folders[1]), true);
    EXPECT_EQ(controller->folders().size(), 1);
    EXPECT_EQ(controller->bindings()[0].folderID, std::nullopt);

    confirm(ContentAlert::applyPreset(PresetOption::starter()), true);
    EXPECT_EQ(controller->derivedState().activePresetName, PresetOption::starter().name);

    confirm(ContentAlert::clearLayout(), true);
    EXPECT_TRUE(controller->bindings().isEmpty() && controller->folders().isEmpty());
    EXPECT_EQ(workspace().body(), WorkspaceBody::rootEmptyState);
}

TEST_F(ContentViewTest, AFailedFolderDeletionShowsSaveErrorAfterTheConfirmationHasGone)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    ContentView& v = shown(folders, {});
    // Set only after shown(), so the window is built normally and the folder write made by the
    // deletion is the one that fails.
    folderWrites.remaining = 0;
    v.presentAlert(ContentAlert::deleteFolder(folders[0]));
    AlertDialog* confirmation = v.alertDialog();
    ASSERT_NE(confirmation, nullptr);
    confirmation->primaryButton()->click();
    // Not yet: the error comes one main-queue turn later.
    EXPECT_EQ(v.state().activeAlert, std::nullopt);
    // Taken before the queued work runs: the alert must show the sentence the failed deletion left
    // on the status line.
    const QString message = controller->statusMessage();
    desktop.settle();
    ASSERT_TRUE(v.state().activeAlert.has_value());
    EXPECT_EQ(v.state().activeAlert->kind(), ContentAlert::Kind::operationError);
    ASSERT_NE(v.alertDialog(), nullptr);
    EXPECT_EQ(v.alertDialog()->content().title, QStringLiteral("Save Error"));
    EXPECT_EQ(v.alertDialog()->content().message, message);
    EXPECT_EQ(v.alertDialog()->cancelButton(), nullptr);
    // The whole list is compared, so a failed deletion must leave the folder with its name and
    // order unchanged.
    EXPECT_EQ(controller->folders(), folders);

    // A folder that is gone shows nothing, not a stale status line.
    v.alertDialog()->primaryButton()->click();
    // Called directly with a folder the controller does not have, as if it had vanished while the
    // question was open.
    v.deleteFolderConfirmed(namedFolder(QStringLiteral("Gone"), 5));
    desktop.settle();
    EXPECT_EQ(v.state().activeAlert, std::nullopt);
}

// The changes are made on the controller and not through the view, so this shows that the view
// follows the folder list by itself. Renaming and moving keep the id and the open folder; deletion
// removes the id and returns to the root.
TEST_F(ContentViewTest, DeletingTheOpenFolderReturnsToTheRootRenamingKeepsItOpen)
{
    const QList<ShortcutFolder> folders
        = {namedFolder(QStringLiteral("Work"), 0), namedFolder(QStringLiteral("Home"), 1)};
    ContentView& v = shown(folders, {});
    v.openFolder(folders[0].id);
    controller->renameFolder(folders[0].id, QStringLiteral("Office"));
    EXPECT_EQ(v.state().currentFolderID, folders[0].id);
    controller->moveFolderDown(folders[0].id);
    EXPECT_EQ(v.state().currentFolderID, folders[0].id);
    controller->deleteFolder(folders[0].id);
    EXPECT_TRUE(v.state().isAtRoot());
    EXPECT_TRUE(workspace().titleBlock()->isVisible());
}

// Two names cover both ways Qt reads a tool tip. "<b>R&D</b>" looks like markup and has to be
// escaped, while "R&D  & Co" does not and must be given as it is.
TEST_F(ContentViewTest, NamesThatLookLikeMarkupReadLiterally)
{
    const QString name = QStringLiteral("<b>R&D</b>");
    const QList<ShortcutFolder> folders = {namedFolder(name, 0)};
    ContentView& v = shown(folders, {});
    EXPECT_EQ(rowNames(), QStringList{name});
    v.openFolder(folders[0].id);
    EXPECT_EQ(workspace().breadcrumbFolderName()->text(), name);
    // Read back as Qt shows it: the tool tip says the name and nothing else.
    EXPECT_EQ(shownToolTip(*workspace().breadcrumbFolderName()), name);
    EXPECT_EQ(
        workspace().breadcrumbFolderName()->accessibleName(), QStringLiteral("Current folder: ") + name);
    v.presentAlert(ContentAlert::deleteFolder(folders[0]));
    ASSERT_NE(v.alertDialog(), nullptr);
    const auto* message = v.alertDialog()->findChild<QTextEdit*>(QStringLiteral("alertMessage"));
    ASSERT_NE(message, nullptr);
    // Only part of the message is the name, so the test looks for it inside the text. If the tags
    // were rendered, they would be missing from the plain text.
    EXPECT_TRUE(message->toPlainText().contains(name)) << "the name reads as markup";
    v.alertDialog()->cancelButton()->click();
    // Without anything that looks like a tag, Qt would show an escaped "&amp;" as it is.
    controller->renameFolder(folders[0].id, QStringLiteral("R&D  & Co"));
    // The two spaces count as well: rendered as ordinary HTML, they would shrink to one.
    EXPECT_EQ(shownToolTip(*workspace().breadcrumbFolderName()), QStringLiteral("R&D  & Co"));
}

// The controller is made here without a window, to show that the first appearance is what starts
// it. Later appearances and a return to the application read the login setting again but must not
// start the controller a second time.
TEST_F(ContentViewTest, EachAppearanceRefreshesOpenAtLoginAndStartsTheControllerOnce)
{
    TAVController& c = makeController();
    EXPECT_FALSE(c.didStart());
    loginItems.setStatus(platform::LoginItemStatus::notRegistered);
    ContentView& v = showWindow(c);
    EXPECT_TRUE(c.didStart());
    EXPECT_FALSE(launchAtLogin->isEnabled());
    // takeCalls() also empties the record, so each later check sees only the calls made since the
    // one before it.
    const QStringList firstStart = engine->takeCalls();
    EXPECT_TRUE(firstStart.contains(QStringLiteral("updateBindings(0)")));

    // Changed behind TAV's back, as in the desktop's own settings.
    loginItems.setStatus(platform::LoginItemStatus::enabled);
    // Hiding and showing gives the same window and controller a second appearance.
    window->hide();
    window->show();
    desktop.settle();
    EXPECT_TRUE(launchAtLogin->isEnabled());
    EXPECT_FALSE(engine->takeCalls().contains(QStringLiteral("updateBindings(0)")));

    loginItems.setStatus(platform::LoginItemStatus::notRegistered);
    // Coming back to the application refreshes the setting without hiding the window, and the
    // engine must get no call at all from it.
    v.handleApplicationDidBecomeActive();
    EXPECT_FALSE(launchAtLogin->isEnabled());
    EXPECT_TRUE(engine->takeCalls().isEmpty());
}

TEST_F(ContentViewTest, ClosingTheWindowEndsWhatIsOpenInIt)
{
    setPermissions(true, true);
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    ContentView& v = shown(folders, {});
    v.openFolder(folders[0].id);
    v.requestRenameFolder(folders[0]);
    ASSERT_NE(v.folderNameDialog(), nullptr);
    // Shows that the rename sheet's session really holds the listener, so the check at the end
    // proves that closing released it.
    EXPECT_FALSE(controller->listenerActive());

    window->close();
    desktop.settle();
    EXPECT_EQ(v.folderNameDialog(), nullptr);
    // Equal to a default state, so the open folder is forgotten along with the sheet.
    EXPECT_EQ(v.state(), ContentViewState());
    // The sheet's session ended with it, so the engine is not left paused with no window.
    EXPECT_NE(controller->statusMessage(), paused);
    EXPECT_TRUE(controller->listenerActive());
}

// The permissions are needed for the end of the test: once the error has passed, the status line
// goes back to the listening text.
TEST_F(ContentViewTest, ALinkTheDesktopCannotOpenIsReportedOnTheStatusLine)
{
    setPermissions(true, true);
    ContentView& v = shown();
    desktop.workspace().setOpensUrls(false);
    v.footerLinks()->privacyPolicyLink()->click();
    EXPECT_EQ(controller->statusKind(), StatusKind::error);
    EXPECT_EQ(controller->statusMessage(),
        QStringLiteral("TAV could not open %1: no web browser is set up on this desktop.")
            .arg(TAVController::privacyPolicyURL().toDisplayString()));
    // It passes as an action's failure does.
    desktop.play(QStringLiteral("4s"));
    EXPECT_EQ(controller->statusMessage(), listening);
}

// The cards are moved and not rebuilt: the pointers taken before the first resize are used in both
// layouts. 1300 is above the wide breakpoint of 1120 and 900 is below it.
TEST_F(ContentViewTest, AResizeMovesTheSameCardsBetweenTheLayouts)
{
    ContentView& v = shown();
    QWidget* status = v.statusCard();
    QWidget* workspacePanel = v.workspacePanel();
    window->resize(1300, 800);
    // Lets the pending resize and layout events run, so the positions read next belong to the new
    // size.
    QCoreApplication::processEvents();
    ASSERT_TRUE(v.layout().wide);
    // QRect::right() is the last column inside the rectangle, one less than x plus width. Adding 1
    // gives the edge, and 20 is the spacing of the wide layout.
    EXPECT_EQ(status->x(), workspacePanel->geometry().right() + 1 + 20); // the side column
    EXPECT_EQ(status->width(), int(v.layout().sideColumnWidth));
    window->resize(900, 800);
    QCoreApplication::processEvents();
    ASSERT_FALSE(v.layout().wide);
    EXPECT_EQ(v.statusCard(), status);
    EXPECT_LT(status->y(), workspacePanel->y()); // above the workspace
    EXPECT_GE(workspacePanel->height(), 440);
}

// Tab goes from control to control: every stop shows where it is, the page itself is none.
TEST_F(ContentViewTest, TabVisitsTheControlsAndNoBlankStop)
{
    ContentView& v = shown({}, {keyShortcut(1, QStringLiteral("First"))});
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // loop needs an active window first.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QSet<QWidget*> stops;
    // The focus may come round to the same control again; the set keeps each stop once, and the
    // order does not matter.
    for (int i = 0; i < 24; ++i) {
        QWidget* focused = QApplication::focusWidget();
        // Before the first Tab nothing may have the focus, in which case the window itself gets
        // the key.
        QTest::keyClick(focused ? focused : window.get(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        stops.insert(QApplication::focusWidget());
    }
    for (QWidget* stop : std::as_const(stops))
        EXPECT_FALSE(qobject_cast<QScrollArea*>(stop)) << "the page is a stop that shows nothing";
    EXPECT_TRUE(stops.contains(v.workspace()->listView())) << "the rows cannot be reached";
    // If there is no such child, findChild() gives null. The loop has ruled null out of the set,
    // so a missing menu fails here just as an unreachable one does.
    EXPECT_TRUE(stops.contains(v.findChild<PresetMenuFace*>())) << "the preset menu cannot be reached";
}

} // namespace
} // namespace tav::test
