#pragma once
// Binds the workspace rows' requests to the window and the controller: the
// switch, double-click, the menus (built when they open, with the controller's
// can-move answers) and the last-triggered badge. It decides nothing itself:
// the menus' items come from WorkspaceRows, every change is one controller
// operation or one request of the window, its WorkspaceHost.

#include "TAV/windows/workspace/WorkspaceRows.h"

#include <QObject>
#include <QMenu>
#include <QPointer>


namespace tav {

class ShortcutWorkspace;
class TAVController;
class WorkspaceHost;

class WorkspaceRowActions : public QObject {
    Q_OBJECT
public:
    /// `host` and `workspace` must outlive it; `parent` owns it.
    WorkspaceRowActions(
        TAVController& controller, WorkspaceHost& host, ShortcutWorkspace& workspace, QObject* parent);

    /// The menu a row's glyph opens, built now from the published lists; null for an unknown id.
    QMenu* shortcutMenu(const QUuid& id, QWidget* parent);
    QMenu* folderMenu(const QUuid& id, QWidget* parent);

    /// A menu's actions from its items, each running `run` with its item.
    static void populate(QMenu& menu, const QList<RowMenuItem>& items,
        const std::function<void(const RowMenuItem&)>& run, bool dark);

private:
    void runShortcutCommand(const QUuid& id, const RowMenuItem& item);
    void runFolderCommand(const QUuid& id, const RowMenuItem& item);
    void popup(QMenu* menu, const QPoint& globalPosition);

    TAVController& m_controller;
    WorkspaceHost& m_host;
    ShortcutWorkspace& m_workspace;
    QPointer<QMenu> m_openMenu;
};

} // namespace tav
