#pragma once
// What the shortcut workspace shows, decided from the open folder and the
// controller's published lists: the rows in order, which body (list or one of
// the empty states), the Add menu's texts and the numbering of folders that
// share a name. Plain functions; the workspace widget only binds to them.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace tav {

/// The workspace's body.
enum class WorkspaceBody { rootEmptyState, list, folderEmptyState };

/// At the root with nothing at all: the root empty state; at the root otherwise, or wherever
/// shortcuts are shown: the list; an open folder without shortcuts: the folder empty state.
WorkspaceBody workspaceBody(bool isAtRoot, qsizetype folderCount, qsizetype shownShortcutCount);

/// One row of the workspace list.
struct WorkspaceRow {
    enum class Kind { folder, shortcut };
    Kind kind = Kind::shortcut;
    QUuid id;
    bool operator==(const WorkspaceRow&) const = default;
};

/// Folders first and only at the root, in folder order; then the shown shortcuts in stored order.
QList<WorkspaceRow> workspaceRows(
    bool isAtRoot, const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& shownShortcuts);

/// The one comparison of folder names "ignoring case" (no trimming, no other folding): "Work"
/// and "work" match, "Wörk" and "Work" do not.
bool folderNamesMatch(const QString& a, const QString& b);

/// A folder's place (1-based) among the folders whose names match its own, and their number;
/// absent when its name is not shared or the folder is not in `folders`.
std::optional<std::pair<qsizetype, qsizetype>> duplicateNameInfo(
    const ShortcutFolder& folder, const QList<ShortcutFolder>& folders);

/// The folder's name, numbered as "Work (2 of 3)" when other folders share it.
QString folderMenuTitle(const ShortcutFolder& folder, const QList<ShortcutFolder>& folders);

namespace WorkspaceText {
QString eyebrow();
QString rootTitle();
QString rootSubtitle();
QString addMenuTitle();
QString addShortcutItem();
QString addFolderItem();
QString addMenuToolTip(bool isAtRoot);
/// Inside a folder the label names it, or says "current folder" when the id names none.
QString addMenuAccessibleName(bool isAtRoot, const std::optional<ShortcutFolder>& currentFolder);
QString breadcrumbRootTitle();
QString breadcrumbRootToolTip();
QString breadcrumbRootAccessibleHint();
QString currentFolderAccessibleName(const QString& folderName);
QString rootEmptyTitle();
QString rootEmptyMessage();
QString folderEmptyTitle();
QString folderEmptyMessage();
QString addShortcutButton();
} // namespace WorkspaceText

} // namespace tav
