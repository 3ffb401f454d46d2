/*
 * Recognises when a press becomes a drag, answers which targets accept it, and keeps the hover
 * marks that show where it would land. DragPressTracker handles the handle's side; the drop
 * functions share one ContentViewState, whose dragged IDs must be set before a target can accept.
 * Entering a target writes marks, leaving it removes them, and performDrop tests again, runs one
 * action and clears the drag state. The insertion functions only read those marks and turn them
 * into an edge, a row and a rectangle.
 */
#include "TAV/windows/workspace/DragAndDrop.h"

#include "TAV/model/Identifiers.h"

#include <QLineF>

namespace tav {

namespace DragTypes {

QString shortcutBinding()
{
    return QStringLiteral("application/x-%1.tav.shortcut-binding").arg(QLatin1String(reverseDnsPrefix));
}

QString shortcutFolder()
{
    return QStringLiteral("application/x-%1.tav.shortcut-folder").arg(QLatin1String(reverseDnsPrefix));
}

} // namespace DragTypes

QByteArray dragPayload(const QUuid& id)
{
    return uuidString(id).toUtf8();
}

// MARK: The press

DragPressTracker::Cursor DragPressTracker::press(const QPointF& position)
{
    m_pressPosition = position;
    m_draggingStarted = false;
    // A second press with no reset in between restarts the distance measurement but returns keep,
    // so the cursor is not pushed twice for a single pop.
    if (m_cursorPushed)
        return Cursor::keep;
    m_cursorPushed = true;
    return Cursor::push;
}

bool DragPressTracker::move(const QPointF& position)
{
    // Without a recorded press there is nothing to measure from, and once the drag has started
    // later moves must not start it again.
    if (m_draggingStarted || !m_pressPosition)
        return false;
    // The distance is the straight line: from a press at (10, 10), a move to (12, 12) is about
    // 2.83 away and still counts as a click, while (13, 10) is exactly 3 and starts the drag.
    if (QLineF(*m_pressPosition, position).length() < threshold)
        return false;
    m_draggingStarted = true;
    return true;
}

DragPressTracker::Cursor DragPressTracker::reset()
{
    m_pressPosition.reset();
    m_draggingStarted = false;
    // The exchange reads and clears the flag in one step, so a repeated reset returns keep instead
    // of popping a cursor that was not pushed.
    return std::exchange(m_cursorPushed, false) ? Cursor::pop : Cursor::keep;
}

// MARK: Insertion edges

namespace {

// Shared by shortcuts and folders. In the list A, B, C, dragging A onto C compares 0 < 2 and gives
// the bottom edge, because C moves up when A is taken out; dragging C onto A gives the top edge.
std::optional<InsertionEdge> insertionEdge(const std::optional<QUuid>& target, const std::optional<QUuid>& dragged,
    const QUuid& id, const QList<QUuid>& list)
{
    // An empty target compares unequal to any ID, so this also covers the case of no drop target.
    // A row never shows an edge for itself.
    if (target != id || !dragged || *dragged == id)
        return std::nullopt;
    const qsizetype from = list.indexOf(*dragged);
    const qsizetype to = list.indexOf(id);
    // indexOf gives -1 for an absent ID, which would otherwise pass as a position before the first
    // row.
    if (from < 0 || to < 0)
        return std::nullopt;
    // The reorder takes the dragged item out and puts it at the target's former place.
    return from < to ? InsertionEdge::bottom : InsertionEdge::top;
}

} // namespace

QRectF insertionCapsuleRect(const QRectF& card, InsertionEdge edge)
{
    constexpr qreal height = 3;
    constexpr qreal inset = 5;
    constexpr qreal offset = 6;
    // Both cases compute the capsule's upper side. For a card from 100 to 150 the top edge gives
    // 94 to 97 and the bottom edge 153 to 156, so 3 pixels stay free between card and capsule
    // either way.
    const qreal top = edge == InsertionEdge::top ? card.top() - offset : card.bottom() + offset - height;
    return QRectF(card.left() + inset, top, card.width() - 2 * inset, height);
}

std::optional<InsertionEdge> shortcutInsertionEdge(
    const ContentViewState& state, const QUuid& id, const QList<QUuid>& list)
{
    return insertionEdge(state.dropTargetBindingID, state.draggedBindingID, id, list);
}

std::optional<InsertionEdge> folderInsertionEdge(
    const ContentViewState& state, const QUuid& id, const QList<QUuid>& folderIDs)
{
    return insertionEdge(state.dropTargetFolderID, state.draggedFolderID, id, folderIDs);
}

// MARK: Drop targets

bool canDropShortcut(const DropTarget& target, DragKinds kinds, const ContentViewState& state,
    const DropActions& actions)
{
    if (!kinds.shortcut || !state.draggedBindingID)
        return false;
    const QUuid& dragged = *state.draggedBindingID;
    switch (target.kind) {
    case DropTarget::Kind::shortcutRow:
        // Both rows have to be in the target's own list, since a reorder has no meaning across
        // lists; dropping a row on itself is refused.
        return dragged != target.id && target.ids.contains(dragged) && target.ids.contains(target.id);
    case DropTarget::Kind::folderRow:
        return actions.canMoveShortcut(dragged, target.id);
    case DropTarget::Kind::rootDestination:
        // An empty destination stands for the root, here and in moveShortcut.
        return actions.canMoveShortcut(dragged, std::nullopt);
    }
    return false;
}

bool canDropFolder(const DropTarget& target, DragKinds kinds, const ContentViewState& state,
    const DropActions& actions)
{
    if (target.kind != DropTarget::Kind::folderRow || !kinds.folder || !state.draggedFolderID)
        return false;
    const QUuid& dragged = *state.draggedFolderID;
    return target.ids.contains(dragged) && target.ids.contains(target.id)
        && actions.canMoveFolder(dragged, target.id);
}

bool validateDrop(const DropTarget& target, DragKinds kinds, const ContentViewState& state,
    const DropActions& actions)
{
    return canDropShortcut(target, kinds, state, actions) || canDropFolder(target, kinds, state, actions);
}

// A refused drag leaves the marks as they were. An accepting folder row or root destination also
// clears marks that compete with its own.
void dropEntered(const DropTarget& target, DragKinds kinds, ContentViewState& state, const DropActions& actions)
{
    switch (target.kind) {
    case DropTarget::Kind::shortcutRow:
        if (canDropShortcut(target, kinds, state, actions))
            state.dropTargetBindingID = target.id;
        return;
    case DropTarget::Kind::rootDestination:
        if (canDropShortcut(target, kinds, state, actions)) {
            state.rootShortcutDestinationTargeted = true;
            state.dropTargetBindingID.reset();
            state.shortcutFolderDestinationID.reset();
        }
        return;
    case DropTarget::Kind::folderRow:
        // The shortcut test comes first because a folder row has two meanings: it is a destination
        // for a shortcut, but a position in the order for a folder. Each meaning has its own mark.
        if (canDropShortcut(target, kinds, state, actions)) {
            state.shortcutFolderDestinationID = target.id;
            state.dropTargetBindingID.reset();
            state.dropTargetFolderID.reset();
            state.rootShortcutDestinationTargeted = false;
        } else if (canDropFolder(target, kinds, state, actions)) {
            state.dropTargetFolderID = target.id;
            state.shortcutFolderDestinationID.reset();
            state.rootShortcutDestinationTargeted = false;
        }
        return;
    }
}

void dropExited(const DropTarget& target, ContentViewState& state)
{
    switch (target.kind) {
    case DropTarget::Kind::shortcutRow:
        if (state.dropTargetBindingID == target.id)
            state.dropTargetBindingID.reset();
        return;
    case DropTarget::Kind::rootDestination:
        state.rootShortcutDestinationTargeted = false;
        return;
    case DropTarget::Kind::folderRow:
        if (state.shortcutFolderDestinationID == target.id)
            state.shortcutFolderDestinationID.reset();
        if (state.dropTargetFolderID == target.id)
            state.dropTargetFolderID.reset();
        return;
    }
}

// A drop that no longer passes the tests returns false and still ends the drag.
bool performDrop(const DropTarget& target, DragKinds kinds, ContentViewState& state, const DropActions& actions)
{
    bool moved = false;
    if (canDropShortcut(target, kinds, state, actions)) {
        // A copy, so the ID stays valid even if the operation changes the drag state while it
        // runs.
        const QUuid dragged = *state.draggedBindingID;
        switch (target.kind) {
        case DropTarget::Kind::shortcutRow:
            moved = actions.reorderShortcut(dragged, target.id);
            break;
        case DropTarget::Kind::folderRow:
            moved = actions.moveShortcut(dragged, target.id);
            break;
        case DropTarget::Kind::rootDestination:
            moved = actions.moveShortcut(dragged, std::nullopt);
            break;
        }
    } else if (canDropFolder(target, kinds, state, actions)) {
        moved = actions.reorderFolders(*state.draggedFolderID, target.id);
    }
    // This has to come last: the tests and the actions above read the dragged IDs from this state.
    state.clearDragState();
    return moved;
}

} // namespace tav

namespace tav {

// The shortcut mark is tried first. If its row yields no edge, for instance because it is not
// among the shown shortcuts, the folder mark still gets its turn.
std::optional<InsertionMark> insertionMark(
    const ContentViewState& state, const QList<QUuid>& shownShortcutIDs, const QList<QUuid>& folderIDs)
{
    if (state.dropTargetBindingID) {
        if (const auto edge = shortcutInsertionEdge(state, *state.dropTargetBindingID, shownShortcutIDs))
            return InsertionMark{*state.dropTargetBindingID, *edge};
    }
    if (state.dropTargetFolderID) {
        if (const auto edge = folderInsertionEdge(state, *state.dropTargetFolderID, folderIDs))
            return InsertionMark{*state.dropTargetFolderID, *edge};
    }
    return std::nullopt;
}

} // namespace tav
