/*
 * Turns the requests of workspace rows into controller operations or host requests, directly for
 * the switch and the edit request, through a popup menu for the rest. A menu is filled from a list
 * of items, and the chosen item comes back with the row's id to a run function that maps its
 * command to one call. Ids are passed along instead of copies of the data: the edit request, the
 * menu builders and the run functions each look the shortcut or folder up again and stop quietly
 * when it is gone.
 */
#include "TAV/windows/workspace/WorkspaceRowActions.h"

#include "TAV/controller/TAVController.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/ContentAlert.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceHost.h"
#include "TAV/windows/workspace/WorkspaceListView.h"

#include <QMenu>

namespace tav {

WorkspaceRowActions::WorkspaceRowActions(
    TAVController& controller, WorkspaceHost& host, ShortcutWorkspace& workspace, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_host(host)
    , m_workspace(workspace)
{
    connect(&workspace, &ShortcutWorkspace::shortcutEnabledToggled, this,
        [this](const QUuid& id, bool isEnabled) { m_controller.setShortcutEnabled(id, isEnabled); });
    connect(&workspace, &ShortcutWorkspace::shortcutEditRequested, this, [this](const QUuid& id) {
        if (const std::optional<ShortcutBinding> binding = m_controller.binding(id))
            m_host.editShortcut(*binding);
    });
    // An id the controller does not know yields a null menu, which popup ignores.
    connect(&workspace, &ShortcutWorkspace::shortcutMenuRequested, this,
        [this](const QUuid& id, const QPoint& at) { popup(shortcutMenu(id, m_workspace.listView()), at); });
    connect(&workspace, &ShortcutWorkspace::folderMenuRequested, this,
        [this](const QUuid& id, const QPoint& at) { popup(folderMenu(id, m_workspace.listView()), at); });
    const auto badge = [this] { m_workspace.listModel()->setLastTriggeredBindingID(m_controller.lastTriggeredBindingID()); };
    connect(&controller, &TAVController::lastTriggeredBindingIDChanged, this, badge);
    // Run once by hand, because a shortcut triggered before this object existed sends it no
    // signal.
    badge();
}

// Calls itself for a submenu, so nested menus get the same style and the same run function.
void WorkspaceRowActions::populate(
    QMenu& menu, const QList<RowMenuItem>& items, const std::function<void(const RowMenuItem&)>& run, bool dark)
{
    theme::styleMenu(menu, dark);
    for (const RowMenuItem& item : items) {
        switch (item.kind) {
        case RowMenuItem::Kind::divider:
            menu.addSeparator();
            break;
        case RowMenuItem::Kind::submenu: {
            QMenu* submenu = menu.addMenu(menuItemText(item.title));
            if (!item.symbol.isEmpty())
                submenu->setIcon(SymbolIcons::icon(item.symbol, theme::primaryText(dark)));
            populate(*submenu, item.children, run, dark);
            break;
        }
        case RowMenuItem::Kind::item: {
            QAction* action = menu.addAction(menuItemText(item.title));
            if (!item.symbol.isEmpty())
                action->setIcon(SymbolIcons::icon(item.symbol, theme::primaryText(dark)));
            action->setEnabled(item.enabled);
            // Drawn red by the menu's style.
            theme::setDestructive(*action, item.destructive);
            // Both are captured by value: the menu builders pass a temporary list that is gone
            // before the user picks an entry. With the menu as context, the connection ends with
            // it.
            QObject::connect(action, &QAction::triggered, &menu, [run, item] { run(item); });
            break;
        }
        }
    }
}

QMenu* WorkspaceRowActions::shortcutMenu(const QUuid& id, QWidget* parent)
{
    const std::optional<ShortcutBinding> binding = m_controller.binding(id);
    if (!binding)
        return nullptr;
    auto* menu = new QMenu(parent);
    // Closing the menu deletes it; one that is never shown stays with its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Actions for shortcut ") + binding->name);
    // The can-move answers and the colours are fixed here, when the menu is built. The callback
    // keeps the id alone, because the binding can change while the menu is open.
    populate(*menu,
        shortcutMenuItems(*binding, m_controller.folders(), m_controller.canMoveShortcutUp(*binding),
            m_controller.canMoveShortcutDown(*binding)),
        [this, id](const RowMenuItem& item) { runShortcutCommand(id, item); }, m_host.isDark());
    return menu;
}

QMenu* WorkspaceRowActions::folderMenu(const QUuid& id, QWidget* parent)
{
    const std::optional<ShortcutFolder> folder = m_controller.folder(id);
    if (!folder)
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Actions for folder ") + folder->name);
    populate(*menu, folderMenuItems(m_controller.canMoveFolderUp(id), m_controller.canMoveFolderDown(id)),
        [this, id](const RowMenuItem& item) { runFolderCommand(id, item); }, m_host.isDark());
    return menu;
}

void WorkspaceRowActions::popup(QMenu* menu, const QPoint& globalPosition)
{
    if (!menu)
        return;
    // As a QPointer, m_openMenu is null again once the previous menu is deleted, so this closes
    // only one that still exists.
    if (m_openMenu)
        m_openMenu->close();
    m_openMenu = menu;
    // Returns at once, unlike exec, so the application keeps running and the rows can change
    // before an entry is chosen.
    menu->popup(globalPosition);
}

void WorkspaceRowActions::runShortcutCommand(const QUuid& id, const RowMenuItem& item)
{
    // The row as published now: the menu may have stayed open across a change.
    const std::optional<ShortcutBinding> binding = m_controller.binding(id);
    if (!binding)
        return;
    switch (item.command) {
    case RowCommand::edit:
        m_host.editShortcut(*binding);
        break;
    case RowCommand::moveToRoot:
        // Both moves are one controller operation; an empty folder id stands for the root.
        m_controller.moveShortcut(id, std::nullopt);
        break;
    case RowCommand::moveToFolder:
        m_controller.moveShortcut(id, item.folderID);
        break;
    case RowCommand::moveUp:
        m_controller.moveShortcutUp(*binding);
        break;
    case RowCommand::moveDown:
        m_controller.moveShortcutDown(*binding);
        break;
    case RowCommand::remove:
        // Nothing is deleted here; the host is only given the alert to present.
        m_host.presentAlert(ContentAlert::deleteShortcut(*binding));
        break;
    // Folder commands, listed without a default so that a compiler can warn here when a new
    // RowCommand is not handled.
    case RowCommand::open:
    case RowCommand::rename:
        break;
    }
}

void WorkspaceRowActions::runFolderCommand(const QUuid& id, const RowMenuItem& item)
{
    // A folder deleted while its menu was open makes the choice do nothing.
    const std::optional<ShortcutFolder> folder = m_controller.folder(id);
    if (!folder)
        return;
    switch (item.command) {
    case RowCommand::open:
        m_host.openFolder(id);
        break;
    case RowCommand::rename:
        m_host.requestRenameFolder(*folder);
        break;
    case RowCommand::moveUp:
        m_controller.moveFolderUp(id);
        break;
    case RowCommand::moveDown:
        m_controller.moveFolderDown(id);
        break;
    case RowCommand::remove:
        m_host.presentAlert(ContentAlert::deleteFolder(*folder));
        break;
    // Takes edit and the two moves between folders, which belong to shortcuts. A new RowCommand
    // would land here silently too, so it needs a case of its own if folders offer it.
    default:
        break;
    }
}

} // namespace tav
