/*
 * Turns the open-folder state and the published lists into what the workspace displays, without
 * keeping any state of its own. One function picks the body and another builds its rows. Folder
 * titles pass from the name comparison through the duplicate count to the numbered text, so a
 * change to the comparison also changes which folders get numbered. The remaining functions return
 * fixed wording, some of it chosen by whether a folder is open.
 */
#include "TAV/windows/workspace/WorkspaceContent.h"

namespace tav {

WorkspaceBody workspaceBody(bool isAtRoot, qsizetype folderCount, qsizetype shownShortcutCount)
{
    if (isAtRoot && folderCount == 0 && shownShortcutCount == 0)
        return WorkspaceBody::rootEmptyState;
    // Folders outside the root don't count here: an open folder with 0 shortcuts falls through to
    // its own empty state even when folderCount is 5.
    if (isAtRoot || shownShortcutCount > 0)
        return WorkspaceBody::list;
    return WorkspaceBody::folderEmptyState;
}

QList<WorkspaceRow> workspaceRows(
    bool isAtRoot, const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& shownShortcuts)
{
    QList<WorkspaceRow> rows;
    // Folders add to the size only at the root, matching the loop below: 2 folders and 3 shortcuts
    // reserve 5 rows there, but 3 inside a folder.
    rows.reserve((isAtRoot ? folders.size() : 0) + shownShortcuts.size());
    if (isAtRoot) {
        for (const ShortcutFolder& folder : folders)
            rows.append({WorkspaceRow::Kind::folder, folder.id});
    }
    for (const ShortcutBinding& binding : shownShortcuts)
        rows.append({WorkspaceRow::Kind::shortcut, binding.id});
    return rows;
}

bool folderNamesMatch(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<std::pair<qsizetype, qsizetype>> duplicateNameInfo(
    const ShortcutFolder& folder, const QList<ShortcutFolder>& folders)
{
    qsizetype count = 0;
    std::optional<qsizetype> place;
    // For Work, Home, work and the third folder, Work raises the count to 1, Home is skipped and
    // work raises it to 2, which gives place 2 of 2.
    for (const ShortcutFolder& other : folders) {
        if (!folderNamesMatch(other.name, folder.name))
            continue;
        ++count;
        // The name decides the count and the id decides the place. Testing for an unset place
        // keeps the first position if an id occurs twice.
        if (!place && other.id == folder.id)
            place = count;
    }
    if (count < 2 || !place)
        return std::nullopt;
    return std::pair(*place, count);
}

QString folderMenuTitle(const ShortcutFolder& folder, const QList<ShortcutFolder>& folders)
{
    const auto info = duplicateNameInfo(folder, folders);
    if (!info)
        return folder.name;
    return folder.name + QStringLiteral(" (") + QString::number(info->first) + QStringLiteral(" of ")
        + QString::number(info->second) + QLatin1Char(')');
}

namespace WorkspaceText {

QString eyebrow()
{
    return QStringLiteral("SHORTCUT WORKSPACE");
}
QString rootTitle()
{
    return QStringLiteral("My Shortcuts");
}
QString rootSubtitle()
{
    return QStringLiteral("A trigger sends the assigned action to the active app.");
}
QString addMenuTitle()
{
    return QStringLiteral("Add");
}
QString addShortcutItem()
{
    return QStringLiteral("Shortcut");
}
QString addFolderItem()
{
    return QStringLiteral("Folder");
}

QString addMenuToolTip(bool isAtRoot)
{
    return isAtRoot ? QStringLiteral("Add a shortcut or folder")
                    : QStringLiteral("Add a shortcut to this folder");
}

QString addMenuAccessibleName(bool isAtRoot, const std::optional<ShortcutFolder>& currentFolder)
{
    if (isAtRoot)
        return QStringLiteral("Add shortcut or folder");
    // An id that names no folder still gives a complete label, "Add shortcut to current folder".
    return QStringLiteral("Add shortcut to ")
        + (currentFolder ? currentFolder->name : QStringLiteral("current folder"));
}

// The same wording as rootTitle() but a separate literal; the tooltip and hint below quote it too,
// so a rename has to touch all of them.
QString breadcrumbRootTitle()
{
    return QStringLiteral("My Shortcuts");
}

QString breadcrumbRootToolTip()
{
    return QStringLiteral("Return to My Shortcuts or drop a shortcut here to move it to the root");
}

QString breadcrumbRootAccessibleHint()
{
    return QStringLiteral(
        "Return to the root list. During a drag, drop a shortcut here to move it to My Shortcuts.");
}

QString currentFolderAccessibleName(const QString& folderName)
{
    return QStringLiteral("Current folder: ") + folderName;
}

QString rootEmptyTitle()
{
    return QStringLiteral("No shortcuts or folders yet.");
}
QString rootEmptyMessage()
{
    return QStringLiteral("Add a shortcut or create a folder.");
}
QString folderEmptyTitle()
{
    return QStringLiteral("This folder is empty.");
}
QString folderEmptyMessage()
{
    return QStringLiteral("Add a shortcut or drag one here.");
}
QString addShortcutButton()
{
    return QStringLiteral("Add Shortcut");
}

} // namespace WorkspaceText

} // namespace tav
