#pragma once
// Binds the workspace's drag and drop to its widgets: the long-lived list view
// starts drags from the rows' handles and receives the drops on its rows, the
// breadcrumb's "My Shortcuts" button receives its own. Every decision is one of
// DragAndDrop's plain functions over the window's drag marks.

#include "TAV/windows/workspace/DragAndDrop.h"
#include "TAV/windows/workspace/WorkspaceContent.h"

#include <QObject>
#include <QPixmap>

#include <functional>

class QDrag;
class QDropEvent;
class QMimeData;

namespace tav {

namespace platform {
class Scheduler;
}

class TAVController;
class ShortcutWorkspace;
class WorkspaceHost;

class WorkspaceDragAndDrop final : public QObject {
    Q_OBJECT
public:
    /// Runs a drag to its end: `QDrag::exec` with move as the only action.
    using DragRunner = std::function<void(QDrag& drag)>;
    /// The drag image of a row, made when its drag starts; a null pixmap starts no drag.
    using PreviewMaker = std::function<QPixmap(const WorkspaceRow& row)>;

    /// `host` and `workspace` must outlive it; `parent` owns it.
    WorkspaceDragAndDrop(WorkspaceHost& host, TAVController& controller, ShortcutWorkspace& workspace,
        platform::Scheduler& scheduler, QObject* parent);
    ~WorkspaceDragAndDrop() override;

    /// Tests replace the nested drag loop, which the offscreen platform does not run.
    void setDragRunner(DragRunner runner) { m_runDrag = std::move(runner); }
    void setPreviewMaker(PreviewMaker maker) { m_makePreview = std::move(maker); }
    const DragPressTracker& tracker() const { return m_tracker; }

    DropActions dropActions() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleListMouse(QEvent* event);
    void handleListDrag(QEvent* event);
    void handleBreadcrumbDrag(QEvent* event);
    void startDrag();
    void resetPress();
    void applyCursor(DragPressTracker::Cursor cursor);
    std::optional<DropTarget> targetAt(const QPoint& position) const;
    void hover(const std::optional<DropTarget>& target, DragKinds kinds);
    void answer(QDropEvent& event, bool accepts);

    WorkspaceHost& m_host;
    TAVController& m_controller;
    ShortcutWorkspace& m_workspace;
    // What the filter watches, compared by address only: while the workspace is being destroyed,
    // its children still send events, and the workspace may no longer be asked for them.
    const QObject* m_listViewport = nullptr;
    const QObject* m_breadcrumbButton = nullptr;
    platform::Scheduler& m_scheduler;
    DragRunner m_runDrag;
    PreviewMaker m_makePreview;
    DragPressTracker m_tracker;
    std::optional<WorkspaceRow> m_pressedRow;
    bool m_sessionRunning = false;
    /// The list's card under the drag; kept by id, so a republished list leaves nothing dangling.
    std::optional<DropTarget> m_hovered;
};

} // namespace tav
