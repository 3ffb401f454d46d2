#pragma once
// The shortcut workspace card's content: the title block or, inside a folder,
// the breadcrumb; the Add menu; a divider; and the list of rows or an empty
// state. It shows what the window's state and the controller publish and asks
// the window for every change through its signals.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"
#include "TAV/windows/workspace/DragAndDrop.h"
#include "TAV/windows/workspace/WorkspaceContent.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tav {

class LineLimitedLabel;
class WorkspaceListModel;
class WorkspaceListView;

class ShortcutWorkspace : public QWidget {
    Q_OBJECT
public:
    /// What the workspace shows: the open folder (absent at the root, or when its id names no
    /// folder), the published folders and the shortcuts of the open folder in stored order.
    struct Content {
        bool isAtRoot = true;
        std::optional<ShortcutFolder> currentFolder;
        QList<ShortcutFolder> folders;
        QList<ShortcutBinding> shownShortcuts;
        bool rootShortcutDestinationTargeted = false;
        /// The number of shortcuts in each folder, for the folder rows.
        QHash<QUuid, qsizetype> folderShortcutCounts;
        /// The folder a dragged shortcut would move into.
        std::optional<QUuid> shortcutFolderDestinationID;
    };

    /// Between the card's edge and the workspace's content.
    static constexpr int cardPadding = 18;

    explicit ShortcutWorkspace(bool dark, QWidget* parent = nullptr);
    ~ShortcutWorkspace() override;

    void setDark(bool dark);
    void setContent(const Content& content);
    /// A drag's marks alone, the rows unchanged: the breadcrumb's drop-target look, the folder a
    /// dragged shortcut would move into and the insertion capsule.
    void setDragMarks(bool rootShortcutDestinationTargeted,
        const std::optional<QUuid>& shortcutFolderDestinationID,
        const std::optional<InsertionMark>& insertionMark);
    WorkspaceBody body() const { return m_body; }

    QToolButton* addButton() const { return m_addButton; }
    QAction* addShortcutAction() const { return m_addShortcut; }
    QAction* addFolderAction() const { return m_addFolder; }
    QPushButton* breadcrumbRootButton() const { return m_rootButton; }
    LineLimitedLabel* breadcrumbFolderName() const { return m_folderName; }
    QWidget* titleBlock() const { return m_titleBlock; }
    QWidget* breadcrumb() const { return m_breadcrumb; }
    WorkspaceListView* listView() const { return m_list; }
    WorkspaceListModel* listModel() const { return m_model; }
    /// The "Add Shortcut" button of the empty state on show; null while the list shows.
    QPushButton* emptyStateButton() const;

signals:
    void newShortcutRequested();
    void newFolderRequested();
    void returnToRootRequested();
    void folderOpened(const QUuid& id);
    void folderMenuRequested(const QUuid& id, const QPoint& globalPosition);
    void shortcutEditRequested(const QUuid& id);
    void shortcutEnabledToggled(const QUuid& id, bool isEnabled);
    void shortcutMenuRequested(const QUuid& id, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    bool m_dark;
    /// The breadcrumb's look follows it when the theme changes.
    bool m_rootShortcutDestinationTargeted = false;
    WorkspaceBody m_body = WorkspaceBody::rootEmptyState;
    QWidget* m_titleBlock = nullptr;
    QLabel* m_eyebrow = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_breadcrumb = nullptr;
    QPushButton* m_rootButton = nullptr;
    QLabel* m_chevron = nullptr;
    LineLimitedLabel* m_folderName = nullptr;
    QToolButton* m_addButton = nullptr;
    QMenu* m_addMenu = nullptr;
    QAction* m_addShortcut = nullptr;
    QAction* m_addFolder = nullptr;
    QWidget* m_divider = nullptr;
    QStackedWidget* m_bodies = nullptr;
    WorkspaceListModel* m_model = nullptr;
    WorkspaceListView* m_list = nullptr;
    class EmptyState;
    EmptyState* m_rootEmpty = nullptr;
    EmptyState* m_folderEmpty = nullptr;
};

} // namespace tav
