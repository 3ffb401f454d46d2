// Dragging the workspace's rows over the real controller: the start from a
// handle up to the moment the drag loop would run, and the drop side through
// drag events sent to the list and the breadcrumb, refusals included.

#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/workspace/DragAndDrop.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/workspace/WorkspaceDragAndDrop.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceListView.h"
#include "support/WindowFixture.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>

namespace tav::test {
namespace {

class WorkspaceDragTest : public WindowTest {
protected:
    // These accessors go through `view` on each call, so a window must be up before a test uses
    // them or the helpers built on them.
    WorkspaceListView& list() { return *view->workspace()->listView(); }
    QWidget& viewport() { return *list().viewport(); }
    WorkspaceDragAndDrop& drag() { return *view->dragAndDrop(); }

    // sendEvent delivers synchronously, so a test can check the outcome on its next line.
    // `buttons` is what is still held after the event: the left button for a press or move, none
    // for a release.
    void mouse(QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, position, viewport().mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&viewport(), &event);
    }
    // The row is looked up at the time of the call. After a reorder the same number means
    // whichever item stands there now, and at the root the folders take the first numbers.
    QPointF handleOf(int row) { return list().zoneCentre(row, int(RowZone::handle)); }
    QPointF cardOf(int row) { return list().zoneCentre(row, int(RowZone::tile)); }

    // The caller keeps the data alive: a Qt drop event holds only a pointer to it, so it must
    // outlive each event that is sent with it.
    static std::unique_ptr<QMimeData> carrying(const QString& type, const QUuid& id)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(type, dragPayload(id));
        return data;
    }
    /// Sends a drag's enter (or move) and answers whether the widget takes a drop there.
    bool hover(QWidget& target, QPointF position, const QMimeData& data, QEvent::Type type = QEvent::DragMove)
    {
        // Acceptance alone is not enough here: the answer must also be a move, so a target that
        // took the drag as a copy would count as a refusal.
        QDragMoveEvent event(position.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QCoreApplication::sendEvent(&target, &event);
        return event.isAccepted() && event.dropAction() == Qt::MoveAction;
    }
    // QApplication passes moves, leaves and drops on to the widget that accepted the enter, so a
    // test enters before it hovers or drops. For the list an accepted enter says only that the
    // type is known; whether a row takes the drop is answered by the move that follows.
    bool enter(QWidget& target, QPointF position, const QMimeData& data)
    {
        QDragEnterEvent event(position.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
        return event.isAccepted();
    }
    void leave(QWidget& target)
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&target, &event);
    }
    bool drop(QWidget& target, QPointF position, const QMimeData& data)
    {
        QDropEvent event(position, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
        return event.isAccepted();
    }

    // Reads the rows of the list's model, folders included, so it tells what the window lists
    // rather than what the controller or the store holds.
    QStringList shownNames()
    {
        QStringList names;
        for (const WorkspaceListModel::Row& row : list().listModel().rows())
            names << row.name;
        return names;
    }
    static QStringList names(const QList<ShortcutBinding>& bindings)
    {
        QStringList out;
        for (const ShortcutBinding& b : bindings)
            out << b.name;
        return out;
    }
};

TEST_F(WorkspaceDragTest, AHandleStartsOneDragAtThreePixelsWithTheShortcutsTypeAndPayload)
{
    const QList<ShortcutBinding> bindings
        = {keyShortcut(1, QStringLiteral("One")), keyShortcut(2, QStringLiteral("Two"))};
    shown({}, bindings);
    int runs = 0;
    // The runner takes the place of the blocking drag loop and receives the finished QDrag, so its
    // picture, data and source can be read at the point where dragging would begin.
    drag().setDragRunner([&](QDrag& d) {
        ++runs;
        EXPECT_EQ(d.source(), &list());
        // The whole format list is compared: an extra format, such as plain text, would let other
        // drop targets take the row.
        EXPECT_EQ(d.mimeData()->formats(), QStringList{DragTypes::shortcutBinding()});
        EXPECT_EQ(d.mimeData()->data(DragTypes::shortcutBinding()), dragPayload(bindings[1].id));
        // The 30 is half of the picture's 60-pixel height, so the picture hangs centred on the
        // pointer vertically and near its left end horizontally. The size is compared in
        // device-independent pixels, so the display's scale factor does not matter.
        EXPECT_EQ(d.hotSpot(), QPoint(21, 30));
        EXPECT_EQ(d.pixmap().deviceIndependentSize().toSize(), QSize(720, 60));
        EXPECT_EQ(view->state().draggedBindingID, bindings[1].id);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    });

    // The press point is kept because the distance is measured from it. At 2.9 pixels nothing
    // starts, at exactly 3.0 the drag does, and the later move to (9, 9) must not start a second
    // one.
    const QPointF press = handleOf(1);
    mouse(QEvent::MouseButtonPress, press, Qt::LeftButton);
    // The press alone already puts up the cursor, while the view state stays untouched until the
    // threshold is reached.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    mouse(QEvent::MouseMove, press + QPointF(2.9, 0), Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(view->state(), ContentViewState{});
    mouse(QEvent::MouseMove, press + QPointF(3.0, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, press + QPointF(9, 9), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // The end of the drag resets the view and the marks one main-queue turn later.
    EXPECT_EQ(view->state().draggedBindingID, bindings[1].id);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Runs the queued reset. Just before it the state still names the dragged shortcut although
    // the runner has returned, so code that runs right after the loop can still see what was
    // dragged.
    desktop.settle();
    EXPECT_EQ(view->state(), ContentViewState{});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(drag().tracker().pressPosition());
}

TEST_F(WorkspaceDragTest, AReleaseBeforeTheThresholdOrNoImageStartsNothingAndBalancesTheCursor)
{
    // One folder and one shortcut make row 0 a folder and row 1 a shortcut, so the early release
    // is tried on one kind and the missing picture on the other.
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    shown(folders, {keyShortcut(1, QStringLiteral("One"))});
    int runs = 0;
    drag().setDragRunner([&](QDrag&) { ++runs; });

    mouse(QEvent::MouseButtonPress, handleOf(0), Qt::LeftButton);
    mouse(QEvent::MouseMove, handleOf(0) + QPointF(0, 2), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, handleOf(0) + QPointF(0, 2), Qt::NoButton);
    // Qt keeps override cursors on a stack, and a null answer means it is empty: the cursor set by
    // the press was taken off again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // With an empty picture the drag is given up when the move crosses the threshold. The cursor
    // must be gone by then, not only after the release, and the release must leave it so.
    drag().setPreviewMaker([](const WorkspaceRow&) { return QPixmap(); });
    mouse(QEvent::MouseButtonPress, handleOf(1), Qt::LeftButton);
    mouse(QEvent::MouseMove, handleOf(1) + QPointF(0, 5), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    mouse(QEvent::MouseButtonRelease, handleOf(1) + QPointF(0, 5), Qt::NoButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A press off the handle is the row's, not a drag's.
    mouse(QEvent::MouseButtonPress, cardOf(1), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    mouse(QEvent::MouseMove, cardOf(1) + QPointF(0, 20), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, cardOf(1) + QPointF(0, 20), Qt::NoButton);

    // Anything still queued gets its turn first, so a drag started late would be counted too.
    desktop.settle();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(view->state(), ContentViewState{});
}

TEST_F(WorkspaceDragTest, ReorderingShortcutsShowsTheCapsuleAndDropsThroughTheController)
{
    // Without folders the row number equals the index in `bindings`, which the rows used below
    // rely on. The second shortcut is dragged because it has neighbours on both sides.
    const QList<ShortcutBinding> bindings = {keyShortcut(1, QStringLiteral("One")),
        keyShortcut(2, QStringLiteral("Two")), keyShortcut(3, QStringLiteral("Three")),
        keyShortcut(4, QStringLiteral("Four"))};
    TAVController& c = started({}, bindings);
    showWindow(c);
    const auto data = carrying(DragTypes::shortcutBinding(), bindings[1].id);
    // The drop happens inside the drag loop, as it does on screen: the commit rebuilds the list
    // before the loop returns.
    drag().setDragRunner([&](QDrag&) {
        EXPECT_TRUE(enter(viewport(), cardOf(0), *data));
        EXPECT_TRUE(hover(viewport(), cardOf(0), *data));
        // The edge follows the direction of travel: from row 1 up to row 0 the capsule sits above
        // the target, and from row 1 down to row 3 it sits below.
        EXPECT_EQ(list().insertionMark(), (InsertionMark{bindings[0].id, InsertionEdge::top}));
        // The gap between two cards is no target: the old row's mark goes, nothing new comes.
        const QPointF gap = list().pointInRow(1, {100, -4});
        EXPECT_FALSE(hover(viewport(), gap, *data));
        EXPECT_EQ(view->state().dropTargetBindingID, std::nullopt);
        EXPECT_FALSE(hover(viewport(), cardOf(1), *data)) << "its own row";
        EXPECT_TRUE(hover(viewport(), cardOf(3), *data));
        EXPECT_EQ(view->state().dropTargetBindingID, bindings[3].id);
        EXPECT_EQ(list().insertionMark(), (InsertionMark{bindings[3].id, InsertionEdge::bottom}));
        EXPECT_TRUE(drop(viewport(), cardOf(3), *data));
        // State and mark are already clear when the drop returns, still inside the runner. The
        // reset queued for the end of the drag comes later and finds nothing left to undo.
        EXPECT_EQ(view->state(), ContentViewState{});
        EXPECT_EQ(list().insertionMark(), std::nullopt);
    });
    mouse(QEvent::MouseButtonPress, handleOf(1), Qt::LeftButton);
    // Three pixels reach the threshold, so the whole runner above, drop included, runs inside this
    // one call.
    mouse(QEvent::MouseMove, handleOf(1) + QPointF(0, 3), Qt::LeftButton);
    desktop.settle();
    // "Two" leaves row 1 and lands below "Four", and the others close up. The list and the stored
    // shortcuts are checked apart, since either could be right without the other.
    EXPECT_EQ(shownNames(), (QStringList{"One", "Three", "Four", "Two"}));
    EXPECT_EQ(names(storedShortcuts()), (QStringList{"One", "Three", "Four", "Two"}));
    EXPECT_EQ(view->state(), ContentViewState{});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WorkspaceDragTest, FoldersReorderWithCapsulesOnlyAndShortcutsMoveInWithTheDestinationLook)
{
    // The root lists First, Second, Third and then Loose as rows 0 to 3. Filed has no row there
    // because it lies in Second.
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("First"), 0),
        namedFolder(QStringLiteral("Second"), 1), namedFolder(QStringLiteral("Third"), 2)};
    ShortcutBinding inSecond = keyShortcut(1, QStringLiteral("Filed"));
    inSecond.folderID = folders[1].id;
    const ShortcutBinding loose = keyShortcut(2, QStringLiteral("Loose"));
    ContentView& v = shown(folders, {inSecond, loose});

    // Starting the drag on the view directly skips the press and the threshold; the drop side
    // needs only the state that this sets.
    v.beginFolderDrag(folders[0]);
    const auto folderData = carrying(DragTypes::shortcutFolder(), folders[0].id);
    EXPECT_TRUE(enter(viewport(), cardOf(2), *folderData));
    EXPECT_TRUE(hover(viewport(), cardOf(2), *folderData));
    EXPECT_EQ(list().insertionMark(), (InsertionMark{folders[2].id, InsertionEdge::bottom}));
    EXPECT_EQ(list().listModel().folderDestinationID(), std::nullopt) << "a folder is never a destination";
    EXPECT_FALSE(hover(viewport(), cardOf(3), *folderData)) << "a folder onto a shortcut row";
    EXPECT_TRUE(drop(viewport(), cardOf(2), *folderData));
    // First moves from row 0 to below Third, which gives Second, Third, First.
    EXPECT_EQ(folderNames(controller->folders()), (QStringList{"Second", "Third", "First"}));
    EXPECT_EQ(v.state(), ContentViewState{});

    // Now Second, Third, First. The loose shortcut goes into Second; the filed one is in it already.
    v.beginShortcutDrag(inSecond);
    // `folders` keeps its first order while the rows have changed: row 0 is now folders[1] and row
    // 1 is folders[2].
    const auto filedData = carrying(DragTypes::shortcutBinding(), inSecond.id);
    EXPECT_TRUE(enter(viewport(), cardOf(0), *filedData));
    EXPECT_FALSE(hover(viewport(), cardOf(0), *filedData));
    EXPECT_EQ(list().listModel().folderDestinationID(), std::nullopt);
    leave(viewport());
    // The refused drag never dropped, so the state still belongs to Filed; beginning the next drag
    // puts Loose in its place.
    v.beginShortcutDrag(loose);
    const auto looseData = carrying(DragTypes::shortcutBinding(), loose.id);
    // As on screen, a leave ends what the widget hears of a drag until the next enter.
    EXPECT_TRUE(enter(viewport(), cardOf(0), *looseData));
    EXPECT_TRUE(hover(viewport(), cardOf(0), *looseData));
    EXPECT_EQ(list().listModel().folderDestinationID(), folders[1].id);
    EXPECT_EQ(list().insertionMark(), std::nullopt);
    // Going from one folder row straight to the next, with no leave between, must move the
    // destination look along, and going back must return it, so that the drop lands in Second.
    EXPECT_TRUE(hover(viewport(), cardOf(1), *looseData));
    EXPECT_EQ(list().listModel().folderDestinationID(), folders[2].id);
    EXPECT_TRUE(hover(viewport(), cardOf(0), *looseData));
    EXPECT_TRUE(drop(viewport(), cardOf(0), *looseData));
    EXPECT_EQ(names(controller->derivedState().bindingsByFolder.value(folders[1].id)), (QStringList{"Filed", "Loose"}))
        << "it lands last in its new folder";
    EXPECT_EQ(list().listModel().folderDestinationID(), std::nullopt);
}

TEST_F(WorkspaceDragTest, InsideAFolderTheBreadcrumbTakesItsShortcutsToMyShortcuts)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    ShortcutBinding filed = keyShortcut(1, QStringLiteral("Filed"));
    filed.folderID = folders[0].id;
    const ShortcutBinding rootOne = keyShortcut(2, QStringLiteral("Root"));
    ContentView& v = shown(folders, {filed, rootOne});
    // Opening the folder comes first: the breadcrumb is a drop target for the shortcuts of the
    // folder that is open.
    v.openFolder(folders[0].id);
    QPushButton& crumb = *v.workspace()->breadcrumbRootButton();
    const QPointF middle = QRectF(crumb.rect()).center();

    const auto data = carrying(DragTypes::shortcutBinding(), filed.id);
    // The payload is a valid one for Filed, yet the enter is refused: the view must have a drag of
    // its own under way. Unlike the list, the breadcrumb decides this at the enter.
    EXPECT_FALSE(enter(crumb, middle, *data)) << "no drag of ours: nothing lights up";
    EXPECT_FALSE(v.state().rootShortcutDestinationTargeted);

    v.beginShortcutDrag(filed);
    const auto folderData = carrying(DragTypes::shortcutFolder(), folders[0].id);
    // The view is dragging a shortcut while the data offers a folder, so the type has to fit as
    // well.
    EXPECT_FALSE(enter(crumb, middle, *folderData)) << "the wrong kind";
    EXPECT_TRUE(enter(crumb, middle, *data));
    EXPECT_TRUE(v.state().rootShortcutDestinationTargeted);
    leave(crumb);
    EXPECT_FALSE(v.state().rootShortcutDestinationTargeted);
    EXPECT_TRUE(enter(crumb, middle, *data));
    EXPECT_TRUE(drop(crumb, middle, *data));
    // The null folder id is the key for the root. Filed is put behind the shortcut that was there
    // already.
    EXPECT_EQ(names(controller->derivedState().bindingsByFolder.value(std::nullopt)), (QStringList{"Root", "Filed"}));
    EXPECT_EQ(v.state().currentFolderID, folders[0].id) << "the view stays in the folder";
    EXPECT_FALSE(v.state().rootShortcutDestinationTargeted);
}

TEST_F(WorkspaceDragTest, AForeignDragWithOurTypeMovesNothing)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0)};
    const QList<ShortcutBinding> bindings
        = {keyShortcut(1, QStringLiteral("One")), keyShortcut(2, QStringLiteral("Two"))};
    shown(folders, bindings);
    // The first payload names a real shortcut, the others cannot be read as an id. All three end
    // alike because no drag was begun on the view, so a well-formed id from elsewhere moves
    // nothing either.
    for (const QByteArray& payload : {dragPayload(bindings[0].id), QByteArray("not a uuid"), QByteArray()}) {
        QMimeData data;
        data.setData(DragTypes::shortcutBinding(), payload);
        data.setData(DragTypes::shortcutFolder(), payload);
        // The list takes the enter for the type alone and refuses at the move; the marks and the
        // state stay empty throughout.
        EXPECT_TRUE(enter(viewport(), cardOf(2), data));
        EXPECT_FALSE(hover(viewport(), cardOf(2), data));
        EXPECT_FALSE(drop(viewport(), cardOf(2), data));
        EXPECT_FALSE(drop(viewport(), cardOf(0), data));
    }
    EXPECT_EQ(names(controller->bindings()), (QStringList{"One", "Two"}));
    EXPECT_EQ(controller->derivedState().bindingsByFolder.value(folders[0].id).size(), 0);
    EXPECT_EQ(view->state(), ContentViewState{});
}

TEST_F(WorkspaceDragTest, ARefusedMoveAnswersFalseClearsTheMarksAndLeavesTheReason)
{
    const QList<ShortcutFolder> folders = {namedFolder(QStringLiteral("Work"), 0), namedFolder(QStringLiteral("Home"), 1)};
    const QList<ShortcutBinding> bindings
        = {keyShortcut(1, QStringLiteral("One")), keyShortcut(2, QStringLiteral("Two"))};
    ContentView& v = shown(folders, bindings);
    // From here both stores refuse writes, with the rows already up. The moves themselves are
    // valid, so only the commit can fail.
    shortcutWrites.remaining = 0;
    folderWrites.remaining = 0;
    struct Case {
        const char* label;
        std::function<void()> begin;
        QString type;
        QUuid id;
        int row;
    };
    // The rows are Work, Home, One, Two. So One goes onto Two at row 3, Work onto Home at row 1,
    // and Two into Work at row 0: the three kinds of move the list knows.
    const Case cases[] = {
        {"reorder", [&] { v.beginShortcutDrag(bindings[0]); }, DragTypes::shortcutBinding(), bindings[0].id, 3},
        {"folders", [&] { v.beginFolderDrag(folders[0]); }, DragTypes::shortcutFolder(), folders[0].id, 1},
        {"into a folder", [&] { v.beginShortcutDrag(bindings[1]); }, DragTypes::shortcutBinding(), bindings[1].id,
            0},
    };
    for (const Case& k : cases) {
        k.begin();
        const auto data = carrying(k.type, k.id);
        EXPECT_TRUE(enter(viewport(), cardOf(k.row), *data)) << k.label;
        // The hover still says yes because nothing is written before the drop; the refusal shows
        // only in the drop's answer.
        EXPECT_TRUE(hover(viewport(), cardOf(k.row), *data)) << k.label;
        EXPECT_FALSE(drop(viewport(), cardOf(k.row), *data)) << k.label;
        EXPECT_EQ(v.state(), ContentViewState{}) << k.label;
        // Only the end is compared, since the message may put its own words before the store's
        // reason.
        EXPECT_TRUE(controller->statusMessage().endsWith(injectedFailure)) << k.label;
    }
    // After three failed commits the rows stand as they began, so no move was left half done on
    // screen.
    EXPECT_EQ(shownNames(), (QStringList{"Work", "Home", "One", "Two"}));
}

} // namespace
} // namespace tav::test
