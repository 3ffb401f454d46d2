#pragma once
// Everything the main window remembers about itself: which sheet or alert is up,
// which folder is open and the marks of a drag in progress, with the operations
// that change them. A plain value, so every navigation rule is testable without
// a widget; the window binds its widgets to it.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"
#include "TAV/windows/ContentAlert.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QUuid>

#include <optional>

namespace tav {

/// One showing of the shortcut editor. A fresh id makes each request a fresh sheet.
struct EditorRequest {
    QUuid id;
    /// The shortcut to edit; absent for a new one.
    std::optional<ShortcutBinding> binding;
    /// Where a new shortcut goes (absent: "My Shortcuts"); read only for a new shortcut.
    std::optional<QUuid> folderID;

    bool operator==(const EditorRequest&) const = default;
};

/// One showing of the folder-name sheet.
struct FolderNameRequest {
    QUuid id;
    /// The folder to rename; absent for a new folder.
    std::optional<ShortcutFolder> folder;

    bool operator==(const FolderNameRequest&) const = default;
};

struct ContentViewState {
    static constexpr QSize folderDragPreviewSize{450, 60};
    static constexpr QSize shortcutDragPreviewSize{720, 60};
    /// The point of a drag image that sits under the pointer.
    static constexpr QPoint dragPreviewHandleAnchor{21, 30};

    std::optional<EditorRequest> editorRequest;
    std::optional<FolderNameRequest> folderNameRequest;
    std::optional<ContentAlert> activeAlert;
    bool presetManagerPresented = false;
    /// The open folder; absent: the root list "My Shortcuts".
    std::optional<QUuid> currentFolderID;

    // The drag marks, reset together by clearDragState.
    std::optional<QUuid> draggedBindingID;
    std::optional<QUuid> dropTargetBindingID;
    std::optional<QUuid> draggedFolderID;
    std::optional<QUuid> dropTargetFolderID;
    std::optional<QUuid> shortcutFolderDestinationID;
    bool rootShortcutDestinationTargeted = false;

    bool isAtRoot() const { return !currentFolderID.has_value(); }

    void clearDragState();
    void openFolder(const QUuid& id);
    void returnToRoot();
    /// A new shortcut, into the open folder.
    void requestNewShortcut();
    void requestNewFolder();
    /// Renaming keeps the drag marks: it is no navigation.
    void requestRenameFolder(const ShortcutFolder& folder);
    /// The folder list changed: when the open folder is gone, back to the root without marks.
    void handleFolderIDsChanged(const QList<QUuid>& folderIDs);
    /// What a closed window leaves behind: nothing open, the root, no marks.
    void closeEverything();

    bool operator==(const ContentViewState&) const = default;
};

/// Who saves what the editor produced: a new shortcut goes to its request's folder, an edit
/// keeps its folder. The callbacks stand for the controller's addShortcut and updateShortcut and
/// return its error text.
template <typename Add, typename Update>
std::optional<QString> saveEditedShortcut(ShortcutBinding binding, const EditorRequest& request,
    const Add& addShortcut, const Update& updateShortcut)
{
    if (!request.binding) {
        binding.folderID = request.folderID;
        return addShortcut(std::move(binding));
    }
    return updateShortcut(std::move(binding));
}

} // namespace tav

namespace tav {

/// The folder-name sheet's title, action button and initial name for a request.
struct FolderNameSheetTexts {
    QString title;
    QString actionTitle;
    QString initialName;
    bool operator==(const FolderNameSheetTexts&) const = default;
};

FolderNameSheetTexts folderNameSheetTexts(const FolderNameRequest& request);

} // namespace tav
