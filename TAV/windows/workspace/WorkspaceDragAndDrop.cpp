/*
 * Filters the events of the list's viewport and the breadcrumb button, and turns them into drags
 * and drops. A press on a row's handle is remembered, enough movement starts a drag that runs in a
 * nested event loop, and the press and marks are cleared one queue turn after it ends. On the
 * receiving side, events become a target plus the kinds of payload carried, which the plain drop
 * functions judge. Marks change through the host, while moves and reorders go to the controller.
 */
#include "TAV/windows/workspace/WorkspaceDragAndDrop.h"

#include "TAV/controller/TAVController.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceHost.h"
#include "TAV/windows/workspace/WorkspaceListView.h"
#include "platform/Scheduler.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace tav {

namespace {

DragKinds kindsOf(const QMimeData* data)
{
    // Missing data counts as carrying neither kind, so the callers need no null check of their
    // own.
    if (!data)
        return {};
    return {data->hasFormat(DragTypes::shortcutBinding()), data->hasFormat(DragTypes::shortcutFolder())};
}

bool carriesOurs(DragKinds kinds)
{
    return kinds.shortcut || kinds.folder;
}

} // namespace

WorkspaceDragAndDrop::WorkspaceDragAndDrop(WorkspaceHost& host, TAVController& controller,
    ShortcutWorkspace& workspace, platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_controller(controller)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
    , m_runDrag([](QDrag& drag) { drag.exec(Qt::MoveAction, Qt::MoveAction); })
    , m_makePreview([&host](const WorkspaceRow& row) { return host.dragPreviewImage(row); })
{
    // A scroll area gets its mouse and drag events on the viewport, so the filter and the drop
    // flag belong there and not on the list view itself.
    QWidget* viewport = m_workspace.listView()->viewport();
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
    m_listViewport = viewport;
    m_workspace.breadcrumbRootButton()->setAcceptDrops(true);
    m_workspace.breadcrumbRootButton()->installEventFilter(this);
    m_breadcrumbButton = m_workspace.breadcrumbRootButton();
}

WorkspaceDragAndDrop::~WorkspaceDragAndDrop()
{
    // A pushed cursor never outlives the press that pushed it.
    applyCursor(m_tracker.reset());
}

DropActions WorkspaceDragAndDrop::dropActions() const
{
    // The callbacks capture the controller and not this object, so they depend only on the
    // controller staying alive.
    TAVController& c = m_controller;
    return {
        [&c](const QUuid& id, const std::optional<QUuid>& to) { return c.canMoveShortcut(id, to); },
        [&c](const QUuid& id, const std::optional<QUuid>& to) { return c.moveShortcut(id, to); },
        [&c](const QUuid& dragged, const QUuid& target) { return c.reorderShortcut(dragged, target); },
        [&c](const QUuid& dragged, const QUuid& target) { return c.canMoveFolder(dragged, target); },
        [&c](const QUuid& dragged, const QUuid& target) { return c.reorderFolders(dragged, target); },
    };
}

bool WorkspaceDragAndDrop::eventFilter(QObject* watched, QEvent* event)
{
    const bool isList = watched == m_listViewport;
    const bool isBreadcrumb = watched == m_breadcrumbButton;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // Mouse events on the breadcrumb button pass through untouched, so it still works as an
        // ordinary button.
        return isList && handleListMouse(event);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (isList)
            handleListDrag(event);
        else if (isBreadcrumb)
            handleBreadcrumbDrag(event);
        else
            return false;
        // Drag events on either widget stop here whatever the answer was, so the widget's own drag
        // handling never runs for them.
        return true;
    default:
        return false;
    }
}

// MARK: The source

bool WorkspaceDragAndDrop::handleListMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    WorkspaceListView& list = *m_workspace.listView();
    const QPointF position = mouse->position();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (mouse->button() != Qt::LeftButton)
            return false;
        const auto [row, zone] = list.cardAt(position.toPoint());
        if (row < 0 || zone != RowZone::handle)
            return false;
        // The row is stored by value rather than by index, because the list may be republished
        // between the press and the start of the drag.
        m_pressedRow = list.listModel().row(row).row;
        applyCursor(m_tracker.press(position));
        // The handle is no click target: the list sees nothing of the press.
        return true;
    }
    case QEvent::MouseMove:
        // With the left button up this is plain hovering: only the cursor changes, and the list
        // still receives the move.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            const bool overHandle = list.cardAt(position.toPoint()).zone == RowZone::handle;
            if (overHandle)
                list.viewport()->setCursor(Qt::OpenHandCursor);
            else
                list.viewport()->unsetCursor();
            return false;
        }
        if (m_tracker.move(position))
            startDrag();
        // While a press on a handle is being tracked the list gets no moves, so it can't treat
        // them as its own gesture.
        return m_tracker.pressPosition().has_value();
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton && m_tracker.pressPosition())
            resetPress();
        return false;
    default:
        return false;
    }
}

// Qt keeps override cursors on a stack, so each push needs exactly one pop. The tracker reports
// which is due, and its result has to be passed here every time.
void WorkspaceDragAndDrop::applyCursor(DragPressTracker::Cursor cursor)
{
    if (cursor == DragPressTracker::Cursor::push)
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    else if (cursor == DragPressTracker::Cursor::pop)
        QGuiApplication::restoreOverrideCursor();
}

void WorkspaceDragAndDrop::resetPress()
{
    m_pressedRow.reset();
    applyCursor(m_tracker.reset());
}

void WorkspaceDragAndDrop::startDrag()
{
    const std::optional<WorkspaceRow> row = m_pressedRow;
    // A drag already in its nested loop must not start a second one. Giving up also resets the
    // press, which takes back the closed-hand cursor.
    if (m_sessionRunning || !row) {
        resetPress();
        return;
    }
    const bool isShortcut = row->kind == WorkspaceRow::Kind::shortcut;
    // The item is looked up afresh by id, and only in the store of its kind. If it is gone since
    // the press, both values stay empty, the preview is null and no drag starts.
    const std::optional<ShortcutBinding> binding
        = isShortcut ? m_controller.binding(row->id) : std::optional<ShortcutBinding>();
    const std::optional<ShortcutFolder> folder
        = isShortcut ? std::optional<ShortcutFolder>() : m_controller.folder(row->id);
    // The image shows the item as it is at this moment; without one there is no drag.
    const QPixmap preview = binding || folder ? m_makePreview(*row) : QPixmap();
    if (preview.isNull()) {
        resetPress();
        return;
    }

    auto* data = new QMimeData;
    data->setData(isShortcut ? DragTypes::shortcutBinding() : DragTypes::shortcutFolder(), dragPayload(row->id));
    // The list view lives through the drag; a row's value does not, since a drop republishes the list.
    // Qt wants the drag on the heap with its source as parent, which may go while the drag runs.
    const QPointer<QDrag> drag = new QDrag(m_workspace.listView());
    // The drag takes ownership of the mime data, so it is not deleted here.
    drag->setMimeData(data);
    drag->setPixmap(preview);
    drag->setHotSpot(ContentViewState::dragPreviewHandleAnchor);

    // Set before the nested loop, since mouse events can arrive while it runs and startDrag()
    // checks this flag.
    m_sessionRunning = true;
    if (binding)
        m_host.beginShortcutDrag(*binding);
    else
        m_host.beginFolderDrag(*folder);
    // The nested loop handles arbitrary events, so this object may be destroyed before it returns;
    // members may be touched only after the check below.
    const QPointer<WorkspaceDragAndDrop> weak(this);
    m_runDrag(*drag);
    // The pointer is null if the list view was destroyed during the drag and took its child along.
    if (drag)
        drag->deleteLater();
    if (!weak)
        return;
    m_sessionRunning = false;

    // Dropped or cancelled alike: the reset and the cleared marks one main-queue turn later.
    m_scheduler.mainQueue()->async([weak] {
        // Checked again because this object can also go away between queuing the call and running
        // it.
        if (!weak)
            return;
        weak->resetPress();
        weak->m_hovered.reset();
        weak->m_host.clearDragState();
    });
}

// MARK: The drop side

std::optional<DropTarget> WorkspaceDragAndDrop::targetAt(const QPoint& position) const
{
    const WorkspaceListView& list = *m_workspace.listView();
    const int row = list.cardAt(position).row;
    // Positions outside the cards give no target, which callers treat as leaving the current row.
    if (row < 0)
        return std::nullopt;
    const WorkspaceListModel& model = list.listModel();
    const WorkspaceRow& r = model.row(row).row;
    DropTarget target;
    target.id = r.id;
    target.kind = r.kind == WorkspaceRow::Kind::folder ? DropTarget::Kind::folderRow : DropTarget::Kind::shortcutRow;
    // Collects the ids of all rows of the target's kind in list order. With folders A and B
    // followed by shortcut S, hovering over B gives A and B, and hovering over S gives S alone.
    for (const WorkspaceListModel::Row& other : model.rows()) {
        if (other.row.kind == r.kind)
            target.ids.append(other.row.id);
    }
    return target;
}

void WorkspaceDragAndDrop::hover(const std::optional<DropTarget>& target, DragKinds kinds)
{
    const auto same = [](const std::optional<DropTarget>& a, const std::optional<DropTarget>& b) {
        return a.has_value() == b.has_value() && (!a || (a->kind == b->kind && a->id == b->id));
    };
    // Moves arrive continuously, so nothing is published while the pointer stays on one card. The
    // comparison leaves out the collected ids: a changed list alone is no new target.
    if (same(target, m_hovered))
        return;
    const std::optional<DropTarget> old = std::exchange(m_hovered, target);
    const DropActions actions = dropActions();
    // Leaving the old card and entering the new one happen in a single state change, the exit
    // first so that it can't wipe the marks the entry sets. Going from A to B runs dropExited for
    // A, then dropEntered for B.
    m_host.changeDragState([&](ContentViewState& state) {
        if (old)
            dropExited(*old, state);
        if (target)
            dropEntered(*target, kinds, state, actions);
    });
}

void WorkspaceDragAndDrop::answer(QDropEvent& event, bool accepts)
{
    // Move whatever modifiers are held.
    event.setDropAction(Qt::MoveAction);
    if (accepts)
        event.accept();
    else
        event.ignore();
}

void WorkspaceDragAndDrop::handleListDrag(QEvent* event)
{
    // Handled before the cast below, because a leave event is not a QDropEvent and has neither
    // position nor data.
    if (event->type() == QEvent::DragLeave) {
        hover(std::nullopt, {});
        return;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const DragKinds kinds = kindsOf(drop->mimeData());
    // Foreign payloads are refused before any hover marks are touched.
    if (!carriesOurs(kinds)) {
        drop->ignore();
        return;
    }
    const std::optional<DropTarget> target = targetAt(drop->position().toPoint());
    hover(target, kinds);
    const DropActions actions = dropActions();
    if (event->type() == QEvent::Drop) {
        // Forgotten directly instead of through hover(), so performDrop still sees the marks that
        // an exit would have cleared.
        m_hovered.reset();
        bool moved = false;
        // The result is written inside the callback and read right after it, which relies on the
        // host running the callback before it returns. Without a target nothing runs and the drop
        // is refused.
        if (target)
            m_host.changeDragState([&](ContentViewState& state) { moved = performDrop(*target, kinds, state, actions); });
        answer(*drop, moved);
        return;
    }
    // Read after hover(), so the answer is judged against the marks of the card now under the
    // pointer.
    const bool accepts = target && validateDrop(*target, kinds, m_host.state(), actions);
    // The enter is always taken, so that the moves over the other rows still come.
    if (event->type() == QEvent::DragEnter) {
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return;
    }
    answer(*drop, accepts);
}

void WorkspaceDragAndDrop::handleBreadcrumbDrag(QEvent* event)
{
    // The breadcrumb is one fixed target without an id, so it needs no m_hovered bookkeeping:
    // enter and leave map straight to dropEntered and dropExited.
    const DropTarget root{DropTarget::Kind::rootDestination, {}, {}};
    if (event->type() == QEvent::DragLeave) {
        m_host.changeDragState([&](ContentViewState& state) { dropExited(root, state); });
        return;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const DragKinds kinds = kindsOf(drop->mimeData());
    const DropActions actions = dropActions();
    switch (event->type()) {
    // Unlike on the list, the enter gets the real verdict, since there is no other row to move on
    // to. The marks are set first because the validation reads them.
    case QEvent::DragEnter:
        m_host.changeDragState([&](ContentViewState& state) { dropEntered(root, kinds, state, actions); });
        answer(*drop, validateDrop(root, kinds, m_host.state(), actions));
        return;
    // The target can't change within the button, so a move only repeats the verdict and leaves the
    // marks alone.
    case QEvent::DragMove:
        answer(*drop, validateDrop(root, kinds, m_host.state(), actions));
        return;
    case QEvent::Drop: {
        bool moved = false;
        m_host.changeDragState([&](ContentViewState& state) { moved = performDrop(root, kinds, state, actions); });
        answer(*drop, moved);
        return;
    }
    default:
        return;
    }
}

} // namespace tav
