#pragma once
// The workspace's drag and drop as plain values: the two drag types and their
// payload, the press tracker of a row's handle, the insertion edges, and the
// drop targets' tests and callbacks over the window's drag marks. The drop side
// decides from the marks alone, never from what a drag carries.

#include "TAV/windows/ContentViewState.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QRectF>
#include <QUuid>

#include <functional>
#include <optional>

namespace tav {

namespace DragTypes {
/// The MIME type of a dragged shortcut.
QString shortcutBinding();
/// The MIME type of a dragged folder.
QString shortcutFolder();
} // namespace DragTypes

/// What a drag carries: the item's upper-case UUID, 36 bytes without terminator.
QByteArray dragPayload(const QUuid& id);

/// One press on a row's handle, until it becomes a drag or is released. It says when the
/// closed-hand cursor is pushed or popped, so that each push has exactly one pop.
class DragPressTracker {
public:
    /// The pointer's distance from the press that starts a drag, in logical pixels.
    static constexpr qreal threshold = 3;

    enum class Cursor { keep, push, pop };

    Cursor press(const QPointF& position);
    /// True exactly once per press: the first move at `threshold` or farther from the press.
    bool move(const QPointF& position);
    /// A release, an aborted start or the end of the drag: back to idle.
    Cursor reset();

    const std::optional<QPointF>& pressPosition() const { return m_pressPosition; }
    bool draggingStarted() const { return m_draggingStarted; }

private:
    std::optional<QPointF> m_pressPosition;
    bool m_draggingStarted = false;
    bool m_cursorPushed = false;
};

enum class InsertionEdge { top, bottom };

/// The edge of shortcut row `id` (in `list`) where the dragged shortcut lands, if that row is the
/// drop target: below when the dragged one comes from above, above when it comes from below.
std::optional<InsertionEdge> shortcutInsertionEdge(
    const ContentViewState& state, const QUuid& id, const QList<QUuid>& list);
/// The same for folder row `id` in the published folder order.
std::optional<InsertionEdge> folderInsertionEdge(
    const ContentViewState& state, const QUuid& id, const QList<QUuid>& folderIDs);

/// The insertion capsule at `edge` of a row's `card`: 3 high and inset 5 at either side, moved 6
/// out of the card's edge, so it sits in the gap between two rows.
QRectF insertionCapsuleRect(const QRectF& card, InsertionEdge edge);

/// Which of our drag types a drag carries.
struct DragKinds {
    bool shortcut = false;
    bool folder = false;
};

/// One place a drag can be dropped on.
struct DropTarget {
    enum class Kind {
        /// A shortcut row: reorder within its list (`ids`: that list).
        shortcutRow,
        /// A folder row at the root: a shortcut moves in, a folder is reordered (`ids`: the folders).
        folderRow,
        /// The breadcrumb's "My Shortcuts": a shortcut moves to the root.
        rootDestination,
    };
    Kind kind = Kind::shortcutRow;
    QUuid id;
    QList<QUuid> ids;
};

/// The controller's answers and operations a drop uses.
struct DropActions {
    std::function<bool(const QUuid&, const std::optional<QUuid>&)> canMoveShortcut;
    std::function<bool(const QUuid&, const std::optional<QUuid>&)> moveShortcut;
    std::function<bool(const QUuid&, const QUuid&)> reorderShortcut;
    std::function<bool(const QUuid&, const QUuid&)> canMoveFolder;
    std::function<bool(const QUuid&, const QUuid&)> reorderFolders;
};

// Each test is asked afresh at every step of the drag.
bool canDropShortcut(const DropTarget& target, DragKinds kinds, const ContentViewState& state,
    const DropActions& actions);
bool canDropFolder(const DropTarget& target, DragKinds kinds, const ContentViewState& state,
    const DropActions& actions);
/// Whether the drop would move anything: the move cursor, else the drag is refused here.
bool validateDrop(const DropTarget& target, DragKinds kinds, const ContentViewState& state,
    const DropActions& actions);
/// The drag came over the target: it sets its own mark when it accepts.
void dropEntered(const DropTarget& target, DragKinds kinds, ContentViewState& state, const DropActions& actions);
/// The drag left the target: only its own mark clears, so a neighbour's newer mark survives.
void dropExited(const DropTarget& target, ContentViewState& state);
/// Runs the one operation the drop stands for, then clears every mark whatever it answered.
bool performDrop(const DropTarget& target, DragKinds kinds, ContentViewState& state, const DropActions& actions);

} // namespace tav

namespace tav {

/// The one row that shows an insertion capsule, and on which edge.
struct InsertionMark {
    QUuid id;
    InsertionEdge edge = InsertionEdge::top;
    bool operator==(const InsertionMark&) const = default;
};

/// The capsule the marks call for: on the shortcut drop target among `shownShortcutIDs`, or on the
/// folder drop target among `folderIDs`.
std::optional<InsertionMark> insertionMark(
    const ContentViewState& state, const QList<QUuid>& shownShortcutIDs, const QList<QUuid>& folderIDs);

} // namespace tav
