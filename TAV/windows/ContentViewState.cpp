/*
 * Implements the main window's state changes as plain assignments, without signals or widgets.
 * Opening or leaving a folder and asking for something new also drop the drag marks through
 * clearDragState, while a rename request leaves them alone. Each request gets a newly created id,
 * so two requests in a row differ even when their content is the same.
 */
#include "TAV/windows/ContentViewState.h"

namespace tav {

void ContentViewState::clearDragState()
{
    draggedBindingID.reset();
    dropTargetBindingID.reset();
    draggedFolderID.reset();
    dropTargetFolderID.reset();
    shortcutFolderDestinationID.reset();
    rootShortcutDestinationTargeted = false;
}

void ContentViewState::openFolder(const QUuid& id)
{
    currentFolderID = id;
    clearDragState();
}

void ContentViewState::returnToRoot()
{
    currentFolderID.reset();
    clearDragState();
}

void ContentViewState::requestNewShortcut()
{
    clearDragState();
    // clearDragState leaves currentFolderID alone, so the open folder is still known here; at the
    // root the request carries no folder.
    editorRequest = EditorRequest{QUuid::createUuid(), std::nullopt, currentFolderID};
}

void ContentViewState::requestNewFolder()
{
    clearDragState();
    folderNameRequest = FolderNameRequest{QUuid::createUuid(), std::nullopt};
}

void ContentViewState::requestRenameFolder(const ShortcutFolder& folder)
{
    folderNameRequest = FolderNameRequest{QUuid::createUuid(), folder};
}

void ContentViewState::handleFolderIDsChanged(const QList<QUuid>& folderIDs)
{
    if (!currentFolderID || folderIDs.contains(*currentFolderID))
        return;
    currentFolderID.reset();
    clearDragState();
}

void ContentViewState::closeEverything()
{
    editorRequest.reset();
    folderNameRequest.reset();
    activeAlert.reset();
    presetManagerPresented = false;
    // Also clears the drag marks, which completes the reset.
    returnToRoot();
}

} // namespace tav

namespace tav {

FolderNameSheetTexts folderNameSheetTexts(const FolderNameRequest& request)
{
    if (!request.folder)
        return {QStringLiteral("New Folder"), QStringLiteral("Create"), QString()};
    return {QStringLiteral("Rename Folder"), QStringLiteral("Rename"), request.folder->name};
}

} // namespace tav
