#pragma once
// What the workspace's row actions and drag and drop ask of the window that
// shows them: its scheme, its drag marks, and the requests that open a sheet,
// an alert or a folder or change those marks. The content view is the host.

#include "TAV/windows/ContentViewState.h"

#include <QPixmap>

#include <functional>

namespace tav {

struct WorkspaceRow;

class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;

    virtual bool isDark() const = 0;
    /// The window's state, whose drag marks the drop rules read.
    virtual const ContentViewState& state() const = 0;

    /// Opens the editor for the shortcut, in its folder.
    virtual void editShortcut(const ShortcutBinding& binding) = 0;
    virtual void presentAlert(const ContentAlert& alert) = 0;
    virtual void requestRenameFolder(const ShortcutFolder& folder) = 0;
    virtual void openFolder(const QUuid& id) = 0;

    /// Changes the drag marks and shows them (the capsule, the destination look, the breadcrumb).
    virtual void changeDragState(const std::function<void(ContentViewState&)>& change) = 0;
    virtual void clearDragState() = 0;
    /// A drag starts from a row's handle: the marks clear, then the dragged item is marked.
    virtual void beginShortcutDrag(const ShortcutBinding& binding) = 0;
    virtual void beginFolderDrag(const ShortcutFolder& folder) = 0;
    /// A row's drag image at the screen's pixel ratio, from the state of this moment.
    virtual QPixmap dragPreviewImage(const WorkspaceRow& row) const = 0;
};

} // namespace tav
