#pragma once
// The main window's content: the page of cards on the theme's background, laid
// out wide or narrow for the window's size, the shortcut workspace, and the
// hosts of the window's sheets and its one alert. It owns the window's state
// (ContentViewState) and changes data only through the controller.

#include "TAV/windows/ContentLayout.h"
#include "TAV/windows/ContentViewState.h"
#include "TAV/windows/WindowServices.h"
#include "TAV/windows/workspace/WorkspaceHost.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;

namespace tav {

class AlertDialog;
class BackgroundModeCard;
class BindingEditorView;
class FolderNameDialog;
class FooterLinks;
class HeaderCard;
class PresetFileChooser;
class PresetManagerView;
class PresetLibraryCard;
class ShortcutWorkspace;
class SurfaceFrame;
class SystemStatusCard;
class TAVController;
class WorkspaceDragAndDrop;
class WorkspaceRowActions;
struct WorkspaceRow;

class ContentView : public QWidget, public WorkspaceHost {
    Q_OBJECT
public:
    /// `controller` and the services must outlive the view.
    ContentView(TAVController& controller, WindowServices services, QWidget* parent = nullptr);
    ~ContentView() override;

    const ContentViewState& state() const override { return m_state; }
    const ContentLayout& layout() const { return m_layout; }
    bool isDark() const override { return m_services.dark; }
    void setDark(bool dark);

    // What the window's parts ask for; each changes the state and shows it.
    void openFolder(const QUuid& id) override;
    void returnToRoot();
    void requestNewShortcut();
    void requestNewFolder();
    void requestRenameFolder(const ShortcutFolder& folder) override;
    /// Opens the editor for the shortcut, in its folder.
    void editShortcut(const ShortcutBinding& binding) override;
    void presentAlert(const ContentAlert& alert) override;
    /// Sets `presetManagerPresented`.
    void requestPresetManager();
    void clearDragState() override;
    /// A drag starts from a row's handle: the marks clear, then the dragged item is marked.
    void beginShortcutDrag(const ShortcutBinding& binding) override;
    void beginFolderDrag(const ShortcutFolder& folder) override;
    /// Changes the drag marks and shows them (the capsule, the destination look, the breadcrumb).
    void changeDragState(const std::function<void(ContentViewState&)>& change) override;
    /// A row's drag image at the screen's pixel ratio, from the state of this moment.
    QPixmap dragPreviewImage(const WorkspaceRow& row) const override;

    /// The open folder, when its id still names one.
    std::optional<ShortcutFolder> currentFolder() const;
    /// The shortcuts of the open folder, in stored order.
    QList<ShortcutBinding> shownShortcuts() const;

    /// The editor's save callback: a new shortcut goes into its request's folder.
    std::optional<QString> saveEditedShortcut(const ShortcutBinding& binding, const EditorRequest& request);
    /// The folder-name sheet's commit: the controller's text when it refuses.
    std::optional<QString> commitFolderName(const QString& name, const FolderNameRequest& request);
    /// A confirmed deletion; when it fails, "Save Error" follows one main-queue turn later.
    void deleteFolderConfirmed(const ShortcutFolder& folder);

    /// Each appearance: start the controller once, then refresh Open at Login.
    void handleFirstAppear();
    /// Each activation of the application: refresh Open at Login.
    void handleApplicationDidBecomeActive();
    /// The window closed: what is open in it ends and the content starts afresh next time.
    void handleWindowClosed();

    ShortcutWorkspace* workspace() const { return m_workspace; }
    WorkspaceRowActions* rowActions() const { return m_rowActions; }
    WorkspaceDragAndDrop* dragAndDrop() const { return m_dragAndDrop; }
    FolderNameDialog* folderNameDialog() const { return m_folderNameDialog; }
    BindingEditorView* bindingEditor() const;
    AlertDialog* alertDialog() const { return m_alertDialog; }
    PresetManagerView* presetManagerView() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    /// The cards, for the layout's tests and the side-card issues that fill them.
    SurfaceFrame* headerCard() const { return m_header; }
    SurfaceFrame* statusCard() const { return m_statusCard; }
    SurfaceFrame* presetCard() const { return m_presetCard; }
    SurfaceFrame* backgroundModeCard() const { return m_backgroundModeCard; }
    SurfaceFrame* workspacePanel() const { return m_workspacePanel; }
    QWidget* footerRow() const { return m_footer; }
    // The cards' contents inside those frames.
    HeaderCard* headerContent() const { return m_headerContent; }
    SystemStatusCard* systemStatusCard() const { return m_systemStatus; }
    PresetLibraryCard* presetLibraryCard() const { return m_presetLibrary; }
    BackgroundModeCard* backgroundModeContent() const { return m_backgroundMode; }
    FooterLinks* footerLinks() const { return m_footerLinks; }

signals:
    /// An editor request arrived. Without a recorder platform no editor can open: the request is cleared.
    void editorRequested(const tav::EditorRequest& request);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Page;

    void showState();
    void showWorkspace();
    void showDragMarks(const QList<ShortcutBinding>& shown);
    void relayout();
    void presentSheets();
    void presentBindingEditor();
    void presentAlertDialog();
    void runAlertAction(const ContentAlert& alert);
    void handleFoldersChanged();

    TAVController& m_controller;
    WindowServices m_services;
    ContentViewState m_state;
    ContentLayout m_layout;
    QList<QUuid> m_folderIDs;
    QScrollArea* m_scroll = nullptr;
    Page* m_page = nullptr;
    SurfaceFrame* m_header = nullptr;
    SurfaceFrame* m_statusCard = nullptr;
    SurfaceFrame* m_presetCard = nullptr;
    SurfaceFrame* m_backgroundModeCard = nullptr;
    SurfaceFrame* m_workspacePanel = nullptr;
    QWidget* m_footer = nullptr;
    ShortcutWorkspace* m_workspace = nullptr;
    WorkspaceRowActions* m_rowActions = nullptr;
    WorkspaceDragAndDrop* m_dragAndDrop = nullptr;
    HeaderCard* m_headerContent = nullptr;
    SystemStatusCard* m_systemStatus = nullptr;
    PresetLibraryCard* m_presetLibrary = nullptr;
    BackgroundModeCard* m_backgroundMode = nullptr;
    FooterLinks* m_footerLinks = nullptr;
    QPointer<FolderNameDialog> m_folderNameDialog;
    QPointer<BindingEditorView> m_bindingEditor;
    QPointer<AlertDialog> m_alertDialog;
    QPointer<PresetManagerView> m_presetManager;
    /// The application's choosers, made when the services bring none.
    std::unique_ptr<PresetFileChooser> m_ownPresetChooser;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace tav
