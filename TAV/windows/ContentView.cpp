/*
 * Turns one state value into what the main window shows. A request changes `m_state` and then
 * calls `showState`, which refills the workspace, lays out the cards and opens or rejects dialogs
 * until they match the state. Data signals from the controller take a shorter way through
 * `showWorkspace`, and a drag hover a shorter one still through `changeDragState`. A dialog's
 * finished handler clears its request and its pointer together, so the next request can open a new
 * one. Geometry is computed by hand in `relayout`, which runs again when the viewport resizes or a
 * card reports a changed height.
 */
#include "TAV/windows/ContentView.h"

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/controller/TAVController.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/cards/BackgroundModeCard.h"
#include "TAV/windows/editor/BindingEditorView.h"
#include "TAV/windows/workspace/DragPreview.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/cards/FooterLinks.h"
#include "TAV/windows/cards/HeaderCard.h"
#include "TAV/windows/presets/PresetFileChooser.h"
#include "TAV/windows/presets/PresetLibraryCard.h"
#include "TAV/windows/presets/PresetManagerView.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/look/SurfaceFrame.h"
#include "TAV/windows/cards/SystemStatusCard.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/WorkspaceDragAndDrop.h"
#include "TAV/windows/workspace/WorkspaceListView.h"
#include "TAV/windows/workspace/WorkspaceRowActions.h"
#include "platform/Scheduler.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <limits>

namespace tav {

namespace {

// The height a card needs at `width`. The result is floored at 0, because Qt answers -1 both for a
// widget without height-for-width and for an invalid size hint, and a negative height would pull
// the following cards upwards.
int heightFor(const QWidget& widget, int width)
{
    // Only the height for the width the card is about to get: a minimum size hint answers for the
    // width it has now, which before the first layout is none the page will give it.
    if (widget.hasHeightForWidth())
        return std::max(widget.heightForWidth(width), 0);
    return std::max({widget.sizeHint().height(), widget.minimumSizeHint().height(), 0});
}

// The frame belongs to `parent` and comes with an empty vertical layout; the constructor fills it
// through `card->layout()`. That layout is also what lets `heightFor` measure the card from its
// content.
SurfaceFrame* makeCard(bool prominent, int padding, int spacing, bool dark, QWidget* parent)
{
    auto* card = new SurfaceFrame(TAVSurfaceModifier{dark, prominent, 20}, parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    return card;
}

} // namespace

// The page inside the scroll area: its cards are placed by ContentView::relayout, so the same card
// widgets move between the wide and the narrow order without being rebuilt.
class ContentView::Page final : public QWidget {
public:
    using QWidget::QWidget;
    // Written by `relayout` and read by both size hints. The page has no Qt layout, so this number
    // is how the scroll area learns how far there is to scroll.
    int contentHeight = 0;
    QSize sizeHint() const override { return QSize(int(ContentLayout::minimumWindowWidth), contentHeight); }
    // Width 0 lets the page shrink to any viewport. A real minimum here would make it wider than
    // the viewport, and with the horizontal bar off the right edge would be out of reach.
    QSize minimumSizeHint() const override { return QSize(0, contentHeight); }
};

// The order matters: the cards are built before `setDark` and `showState` at the end, since both
// reach into them, and the workspace exists before the row actions and drag and drop, which take a
// reference to it.
ContentView::ContentView(TAVController& controller, WindowServices services, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_services(services)
{
    setMinimumSize(int(ContentLayout::minimumWindowWidth), int(ContentLayout::minimumWindowHeight));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With the bar permanently shown, the viewport's width does not depend on the page's height. A
    // bar that came and went would change the width from which `relayout` had just worked out that
    // height.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // Tab goes from control to control, and the page scrolls to show the one that takes the focus;
    // the page itself would be a stop that shows nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The scroll area sizes its viewport only once it is laid out itself, after this view's own
    // resize (at the first show, say): the cards follow the size the viewport really has.
    m_scroll->viewport()->installEventFilter(this);
    // Made without a parent because `setWidget` hands it to the scroll area, which then owns it
    // and the cards inside it.
    m_page = new Page;
    m_scroll->setWidget(m_page);
    // The background is painted behind the scroll area; setWidget made the page opaque.
    m_page->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    const bool dark = m_services.dark;
    m_header = makeCard(true, 20, 0, dark, m_page);
    m_statusCard = makeCard(false, 18, 14, dark, m_page);
    m_presetCard = makeCard(false, 18, 14, dark, m_page);
    m_backgroundModeCard = makeCard(false, 18, 14, dark, m_page);
    m_workspacePanel = makeCard(true, 0, 0, dark, m_page);
    m_footer = new QWidget(m_page);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 7, 0, 7);
    footer->setSpacing(14);
    // Room for one line of caption text between the row's top and bottom margins of 7.
    m_footer->setMinimumHeight(7 + QFontMetrics(theme::font(theme::TextStyle::caption)).height() + 7);

    m_workspace = new ShortcutWorkspace(dark, m_workspacePanel);
    m_workspacePanel->layout()->addWidget(m_workspace);
    connect(m_workspace, &ShortcutWorkspace::newShortcutRequested, this, &ContentView::requestNewShortcut);
    connect(m_workspace, &ShortcutWorkspace::newFolderRequested, this, &ContentView::requestNewFolder);
    connect(m_workspace, &ShortcutWorkspace::returnToRootRequested, this, &ContentView::returnToRoot);
    connect(m_workspace, &ShortcutWorkspace::folderOpened, this, &ContentView::openFolder);
    m_workspace->listView()->setMetadataCache(m_services.applicationMetadata);
    m_rowActions = new WorkspaceRowActions(m_controller, *this, *m_workspace, this);
    m_dragAndDrop = new WorkspaceDragAndDrop(*this, m_controller, *m_workspace, m_services.scheduler, this);

    // The side cards and the header; each tells when its height may have changed.
    m_header->layout()->setContentsMargins(0, 0, 0, 0); // the header pads itself: its logo's shadow falls there
    m_headerContent = new HeaderCard(m_controller, dark, m_header);
    m_header->layout()->addWidget(m_headerContent);
    m_systemStatus = new SystemStatusCard(m_controller, dark, m_statusCard);
    m_statusCard->layout()->addWidget(m_systemStatus);
    m_presetLibrary = new PresetLibraryCard(m_controller, dark, m_presetCard);
    m_presetCard->layout()->addWidget(m_presetLibrary);
    m_backgroundMode
        = new BackgroundModeCard(m_services.launchAtLogin, m_controller.vocabulary(), dark, m_backgroundModeCard);
    m_backgroundModeCard->layout()->addWidget(m_backgroundMode);
    m_footerLinks = new FooterLinks(m_services.workspace, dark, m_footer);
    footer->addWidget(m_footerLinks);
    connect(m_footerLinks, &FooterLinks::openFailed, this,
        [this](const QUrl& url) { m_controller.showUnopenedAddress(url); });
    // The cards sit in no common Qt layout, so a card that grows moves nothing by itself. Without
    // these connections it would be cut off at its old height until the next resize.
    connect(m_headerContent, &HeaderCard::contentChanged, this, &ContentView::relayout);
    connect(m_systemStatus, &SystemStatusCard::contentChanged, this, &ContentView::relayout);
    connect(m_presetLibrary, &PresetLibraryCard::contentChanged, this, &ContentView::relayout);
    connect(m_backgroundMode, &BackgroundModeCard::contentChanged, this, &ContentView::relayout);
    connect(m_presetLibrary, &PresetLibraryCard::presetManagerRequested, this, &ContentView::requestPresetManager);
    connect(m_presetLibrary, &PresetLibraryCard::alertRequested, this, &ContentView::presentAlert);

    // New data refreshes the workspace alone. Dialogs depend on `m_state`, which this signal does
    // not change, so they are left as they are.
    connect(&m_controller, &TAVController::derivedStateChanged, this, &ContentView::showWorkspace);
    connect(&m_controller, &TAVController::foldersChanged, this, &ContentView::handleFoldersChanged);
    // The starting point for `handleFoldersChanged`, which acts on a difference from this list.
    // `showDragMarks` reads it too, so it has to be filled before the first `showState`.
    for (const ShortcutFolder& folder : m_controller.folders())
        m_folderIDs.append(folder.id);

    setDark(dark);
    showState();
}

ContentView::~ContentView()
{
    // The sheets end their capture sessions as they go; they must go before the controller does.
    delete m_folderNameDialog.data();
    delete m_alertDialog.data();
    // The manager was given a reference to its chooser, which may be `m_ownPresetChooser`. Left to
    // the QWidget destructor, it would be deleted after that member is already gone. A closed
    // dialog leaves its pointer null, and deleting null does nothing.
    delete m_presetManager.data();
}

PresetManagerView* ContentView::presetManagerView() const
{
    return m_presetManager;
}

void ContentView::setDark(bool dark)
{
    // Stored first, as the one value that `isDark`, the background, the drag previews and dialogs
    // made later read.
    m_services.dark = dark;
    for (SurfaceFrame* card :
        {m_header, m_statusCard, m_presetCard, m_backgroundModeCard, m_workspacePanel}) {
        // The surface is copied and given back with one field changed, so a prominent card stays
        // prominent.
        TAVSurfaceModifier surface = card->surface();
        surface.dark = dark;
        card->setSurface(surface);
    }
    m_workspace->setDark(dark);
    m_headerContent->setDark(dark);
    m_systemStatus->setDark(dark);
    m_presetLibrary->setDark(dark);
    m_backgroundMode->setDark(dark);
    m_footerLinks->setDark(dark);
    theme::styleScrollBar(*m_scroll->verticalScrollBar(), dark);
    update();
}

// MARK: State

void ContentView::openFolder(const QUuid& id)
{
    m_state.openFolder(id);
    showState();
}

void ContentView::returnToRoot()
{
    m_state.returnToRoot();
    showState();
}

void ContentView::requestNewShortcut()
{
    m_state.requestNewShortcut();
    showState();
}

void ContentView::requestNewFolder()
{
    m_state.requestNewFolder();
    showState();
}

void ContentView::requestRenameFolder(const ShortcutFolder& folder)
{
    m_state.requestRenameFolder(folder);
    showState();
}

void ContentView::editShortcut(const ShortcutBinding& binding)
{
    // The request gets a fresh id and the shortcut's own folder, which need not be the folder open
    // in the workspace.
    m_state.editorRequest = EditorRequest{QUuid::createUuid(), binding, binding.folderID};
    showState();
}

void ContentView::presentAlert(const ContentAlert& alert)
{
    m_state.activeAlert = alert;
    showState();
}

void ContentView::requestPresetManager()
{
    m_state.presetManagerPresented = true;
    showState();
}

void ContentView::clearDragState()
{
    m_state.clearDragState();
    showState();
}

void ContentView::beginShortcutDrag(const ShortcutBinding& binding)
{
    // Clearing and marking happen inside one change, so the two are compared and shown once and no
    // frame appears without a mark in between.
    changeDragState([&](ContentViewState& state) {
        state.clearDragState();
        state.draggedBindingID = binding.id;
    });
}

void ContentView::beginFolderDrag(const ShortcutFolder& folder)
{
    changeDragState([&](ContentViewState& state) {
        state.clearDragState();
        state.draggedFolderID = folder.id;
    });
}

// Compares the state before and after `change` to do the least work that shows it. Neither branch
// presents sheets or the alert, so a request set inside `change` would stay unseen until the next
// `showState`.
void ContentView::changeDragState(const std::function<void(ContentViewState&)>& change)
{
    const ContentViewState before = m_state;
    change(m_state);
    if (m_state == before)
        return;
    // Both copies lose their drag fields, and what still differs is a lasting change. Moving from
    // one drop target to another leaves the copies equal and updates the marks alone; opening a
    // folder during the drag changes `currentFolderID` and refills the workspace.
    ContentViewState settled = m_state;
    settled.clearDragState();
    ContentViewState settledBefore = before;
    settledBefore.clearDragState();
    // A hover changes only the drag's marks; the rows and the page's heights stay as they are.
    if (settled == settledBefore)
        showDragMarks(shownShortcuts());
    else
        showWorkspace();
}

void ContentView::showDragMarks(const QList<ShortcutBinding>& shown)
{
    QList<QUuid> shownIDs;
    // The ids are collected just for a drag over a shortcut row. In other cases `insertionMark`
    // gets an empty list, and the hover costs no pass over the shortcuts.
    if (m_state.dropTargetBindingID) {
        shownIDs.reserve(shown.size());
        for (const ShortcutBinding& binding : shown)
            shownIDs.append(binding.id);
    }
    m_workspace->setDragMarks(m_state.rootShortcutDestinationTargeted, m_state.shortcutFolderDestinationID,
        insertionMark(m_state, shownIDs, m_folderIDs));
}

// The row carries just an id, so the item is looked up again here. A null pixmap means it no
// longer exists.
QPixmap ContentView::dragPreviewImage(const WorkspaceRow& row) const
{
    const qreal ratio = DragPreview::screenDevicePixelRatio();
    if (row.kind == WorkspaceRow::Kind::folder) {
        const std::optional<ShortcutFolder> folder = m_controller.folder(row.id);
        if (!folder)
            return {};
        // A folder without an entry yields an empty list, and so a count of 0.
        const qsizetype count = m_controller.derivedState().bindingsByFolder.value(folder->id).size();
        return DragPreview::folderPreview(*folder, count, m_services.dark, ratio);
    }
    if (const std::optional<ShortcutBinding> binding = m_controller.binding(row.id))
        return DragPreview::shortcutPreview(*binding, m_services.applicationMetadata, m_services.dark, ratio);
    return {};
}

std::optional<ShortcutFolder> ContentView::currentFolder() const
{
    return m_state.currentFolderID ? m_controller.folder(*m_state.currentFolderID) : std::nullopt;
}

QList<ShortcutBinding> ContentView::shownShortcuts() const
{
    // The controller has grouped them already; the absent key is "My Shortcuts".
    return m_controller.derivedState().bindingsByFolder.value(m_state.currentFolderID);
}

// Safe to repeat after any state change: the present functions act where a request and its dialog
// pointer disagree, and do nothing where they agree.
void ContentView::showState()
{
    showWorkspace();
    presentSheets();
    presentAlertDialog();
}

void ContentView::showWorkspace()
{
    QHash<QUuid, qsizetype> counts;
    for (auto it = m_controller.derivedState().bindingsByFolder.cbegin();
         it != m_controller.derivedState().bindingsByFolder.cend(); ++it) {
        // The entry without a key holds the shortcuts outside any folder; it has no folder row to
        // put a count on.
        if (it.key())
            counts.insert(*it.key(), it.value().size());
    }
    const QList<ShortcutBinding> shown = shownShortcuts();
    m_workspace->setContent({m_state.isAtRoot(), currentFolder(), m_controller.folders(), shown,
        m_state.rootShortcutDestinationTargeted, counts, m_state.shortcutFolderDestinationID});
    showDragMarks(shown);
    // Last, because the workspace's height is measured from the content just set.
    relayout();
}

void ContentView::handleFoldersChanged()
{
    QList<QUuid> ids;
    ids.reserve(m_controller.folders().size());
    for (const ShortcutFolder& folder : m_controller.folders())
        ids.append(folder.id);
    // The comparison includes the order: a rename keeps the ids and ends here, while moving [A, B]
    // to [B, A] goes on.
    if (ids == m_folderIDs)
        return;
    // Replaced before `showState`, which places the insertion mark by this list.
    m_folderIDs = ids;
    m_state.handleFolderIDsChanged(ids);
    showState();
}

// MARK: Operations

std::optional<QString> ContentView::saveEditedShortcut(
    const ShortcutBinding& binding, const EditorRequest& request)
{
    // The `tav::` picks the free function. Without it the name would find this member, which takes
    // other arguments.
    return tav::saveEditedShortcut(
        binding, request, [this](ShortcutBinding b) { return m_controller.addShortcut(std::move(b)); },
        [this](ShortcutBinding b) { return m_controller.updateShortcut(std::move(b)); });
}

// A request without a folder creates one, a request with a folder renames it. An empty result
// means success; otherwise the status line is read straight after the refusal, before another
// operation can overwrite it.
std::optional<QString> ContentView::commitFolderName(const QString& name, const FolderNameRequest& request)
{
    if (!request.folder) {
        if (m_controller.createFolder(name))
            return std::nullopt;
        return m_controller.statusMessage();
    }
    if (m_controller.renameFolder(request.folder->id, name))
        return std::nullopt;
    return m_controller.statusMessage();
}

void ContentView::deleteFolderConfirmed(const ShortcutFolder& folder)
{
    // The controller refuses a folder that is gone without a word on the status line; an old line
    // must never show as "Save Error".
    if (!m_controller.folder(folder.id))
        return;
    if (m_controller.deleteFolder(folder.id))
        return;
    // Copied now, because the status line may say something else by the time the queued block
    // runs.
    const QString message = m_controller.statusMessage();
    // After the confirmation has gone.
    const QPointer<ContentView> weak(this);
    m_services.scheduler.mainQueue()->async([weak, message] {
        // The view may have been destroyed while the block waited in the queue.
        if (!weak)
            return;
        weak->m_state.activeAlert = ContentAlert::operationError(message);
        weak->showState();
    });
}

// Runs after the alert's primary button. Each case dereferences the payload that belongs to its
// kind without a check, so an alert must be built with the item its kind names. An operation error
// has nothing to carry out.
void ContentView::runAlertAction(const ContentAlert& alert)
{
    switch (alert.kind()) {
    case ContentAlert::Kind::deleteShortcut:
        m_controller.removeShortcut(alert.binding()->id);
        break;
    case ContentAlert::Kind::deleteFolder:
        deleteFolderConfirmed(*alert.folder());
        break;
    case ContentAlert::Kind::applyPreset:
        m_controller.applyPreset(*alert.presetOption());
        break;
    case ContentAlert::Kind::clearLayout:
        m_controller.clearLayout();
        break;
    case ContentAlert::Kind::operationError:
        break;
    }
}

// MARK: Sheets and the alert

void ContentView::presentSheets()
{
    // Each sheet follows the same table: requested but not open, it is created; open but no longer
    // requested, it is rejected; otherwise it is left alone.
    presentBindingEditor();
    if (m_state.presetManagerPresented && !m_presetManager) {
        // Made on first need and then kept, because each later manager is given a reference to the
        // same chooser.
        if (!m_services.presetFileChooser && !m_ownPresetChooser)
            m_ownPresetChooser = std::make_unique<DialogPresetFileChooser>();
        PresetFileChooser& chooser
            = m_services.presetFileChooser ? *m_services.presetFileChooser : *m_ownPresetChooser;
        auto* sheet = new PresetManagerView(m_controller, m_services.scheduler, chooser, m_services.dark, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            // A late signal from an earlier sheet must not clear the request of the one that
            // replaced it.
            if (m_presetManager != sheet)
                return;
            m_state.presetManagerPresented = false;
            // Cleared by hand because deletion on close is deferred. Until it happened, the old
            // pointer would still count as an open sheet and block a new request.
            m_presetManager.clear();
        });
        // Set before `open`, so that a `showState` reached while the sheet is opening finds it and
        // does not make a second one.
        m_presetManager = sheet;
        sheet->open();
    } else if (!m_state.presetManagerPresented && m_presetManager) {
        // `reject` emits finished, so the handler above clears the pointer here as well.
        m_presetManager->reject();
    }

    if (m_state.folderNameRequest && !m_folderNameDialog) {
        // A copy, which the commit callback keeps. It must not depend on
        // `m_state.folderNameRequest`, which is reset when the dialog finishes.
        const FolderNameRequest request = *m_state.folderNameRequest;
        const FolderNameSheetTexts texts = folderNameSheetTexts(request);
        auto* dialog = new FolderNameDialog(
            m_controller, m_services.dark, texts.title, texts.actionTitle, texts.initialName,
            [this, request](const QString& name) { return commitFolderName(name, request); }, this);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            if (m_folderNameDialog != dialog)
                return;
            m_state.folderNameRequest.reset();
            m_folderNameDialog.clear();
        });
        m_folderNameDialog = dialog;
        dialog->open();
    } else if (!m_state.folderNameRequest && m_folderNameDialog) {
        m_folderNameDialog->reject();
    }
}

BindingEditorView* ContentView::bindingEditor() const
{
    return m_bindingEditor;
}

void ContentView::presentBindingEditor()
{
    if (m_state.editorRequest && !m_bindingEditor) {
        const EditorRequest request = *m_state.editorRequest;
        // Emitted ahead of the recorder check, so listeners hear of the request whether or not an
        // editor can open.
        emit editorRequested(request);
        if (!m_services.recorder) {
            // A request left standing would be announced again on each `showState`, since no
            // editor pointer would ever mark it as handled.
            m_state.editorRequest.reset();
            return;
        }
        auto* editor = new BindingEditorView(
            m_controller,
            BindingEditorView::Services{*m_services.recorder, m_services.dark, m_services.applicationMetadata,
                m_services.applicationChooser, m_services.applicationBundles},
            request.binding,
            [this, request](const ShortcutBinding& binding) { return saveEditedShortcut(binding, request); },
            this);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        connect(editor, &QDialog::finished, this, [this, editor] {
            if (m_bindingEditor != editor)
                return;
            m_state.editorRequest.reset();
            m_bindingEditor.clear();
        });
        m_bindingEditor = editor;
        editor->open();
    } else if (!m_state.editorRequest && m_bindingEditor) {
        m_bindingEditor->reject();
    }
}

void ContentView::presentAlertDialog()
{
    if (m_state.activeAlert && !m_alertDialog) {
        // A copy, because the callback resets `activeAlert` before it runs the action and still
        // needs the shortcut, folder or preset.
        const ContentAlert alert = *m_state.activeAlert;
        // How many shortcuts the folder named by the alert holds, for the dialog's text; 0 when
        // the alert names no folder.
        const qsizetype count = alert.folder()
            ? m_controller.derivedState().bindingsByFolder.value(alert.folder()->id).size()
            : 0;
        m_alertDialog = AlertDialog::present(contentAlertContent(alert, count), m_services.dark, this,
            [this, alert](AlertDialog* dialog, AlertDialog::Choice choice) {
                if (m_alertDialog != dialog)
                    return;
                // The alert is forgotten before its action runs. The action can change the folders
                // and so lead back into `showState`, which must not find the answered alert and
                // treat it as still pending.
                m_state.activeAlert.reset();
                m_alertDialog.clear();
                if (choice == AlertDialog::Choice::primary)
                    runAlertAction(alert);
            });
    } else if (!m_state.activeAlert && m_alertDialog) {
        m_alertDialog->reject();
    }
}

// MARK: Appearance

void ContentView::handleFirstAppear()
{
    // Despite the method's name this is reached on each show that the program itself causes, so
    // the call has to tolerate repetition.
    m_controller.startIfNeeded();
    m_services.launchAtLogin.refresh();
}

void ContentView::handleApplicationDidBecomeActive()
{
    m_services.launchAtLogin.refresh();
    // Names and icons are read again on every activation of TAV.
    if (m_services.applicationMetadata)
        m_services.applicationMetadata->invalidate();
}

void ContentView::handleWindowClosed()
{
    // Emptying the state is enough to close the dialogs: `showState` finds them open without a
    // request and rejects them.
    m_state.closeEverything();
    showState();
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The top-level window is looked up on each show, as the view may have been moved to another
    // one since. The filter then moves along, so a former window's close no longer resets this
    // view.
    if (QWidget* top = window(); top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    // Spontaneous shows come from the window system, such as a minimised window being restored,
    // and do not count as an appearance.
    if (!event->spontaneous())
        handleFirstAppear();
}

bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayout();
    if (watched == m_watchedWindow && event->type() == QEvent::Close && event->isAccepted())
        handleWindowClosed();
    return QWidget::eventFilter(watched, event);
}

// MARK: Layout and background

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A shown scroll area resizes its viewport at once, and that resize lays the page out.
    const QSize viewport = m_scroll->viewport()->size();
    m_scroll->setGeometry(rect());
    // An unchanged viewport sent no resize through `eventFilter`, as happens while the view is
    // still hidden, yet `m_layout` has to follow the new size. The test also avoids laying the
    // page out twice.
    if (m_scroll->viewport()->size() == viewport)
        relayout();
}

// Places every card in page coordinates from top to bottom, then tells the page its total height.
// It reads sizes and content afresh, so it may be called at any time once the cards exist.
void ContentView::relayout()
{
    m_layout = ContentLayout::forSize(width(), height());
    const ContentLayout& l = m_layout;
    // The page spans the viewport; the decisions are on the window's own width, as the user sees it.
    const QWidget& viewport = *m_scroll->viewport();
    // The scroll bar makes the viewport narrower than the window. A window 1120 wide is laid out
    // wide even if the viewport has just 1104, and the cards are then fitted into those 1104.
    const ContentLayout::Page page = ContentLayout::pageFor(viewport.width());
    const int left = int(page.left + l.horizontalPadding);
    const int contentWidth = int(page.width - 2 * l.horizontalPadding);
    const int spacing = int(l.spacing);
    const int padding = int(l.verticalPadding);
    const int visibleHeight = viewport.height();
    int y = padding;

    // Returns the widget's bottom edge, so adding a gap gives the top of the next one.
    const auto place = [](QWidget* widget, int x, int top, int w, int h) {
        widget->setGeometry(x, top, w, h);
        return top + h;
    };
    y = place(m_header, left, y, contentWidth, heightFor(*m_header, contentWidth)) + spacing;

    int bottom = y;
    if (l.wide) {
        const int side = int(l.sideColumnWidth);
        // The workspace takes what the side column leaves. For a window 1200 wide with a viewport
        // of 1184, the padding is 28 and the content 1128; the side column gets 330 and the
        // workspace 1128 - 20 - 330 = 778. The column starts at 826 and ends at 1156, which is 28
        // short of the viewport's edge.
        const int workspaceWidth = contentWidth - spacing - side;
        const int sideX = left + workspaceWidth + spacing;
        int sideY = y;
        for (QWidget* card : {static_cast<QWidget*>(m_statusCard), static_cast<QWidget*>(m_presetCard),
                 static_cast<QWidget*>(m_backgroundModeCard), m_footer})
            sideY = place(card, sideX, sideY, side, heightFor(*card, side))
                + int(ContentLayout::sideColumnSpacing);
        // The loop adds a gap after the footer too; it is taken off again, since nothing follows.
        const int sideBottom = sideY - int(ContentLayout::sideColumnSpacing);
        // A side column taller than the visible page makes it scroll whatever the workspace does.
        const int available
            = sideBottom + padding <= visibleHeight ? visibleHeight - y - padding : std::numeric_limits<int>::max();
        // With 800 visible, y at 144 and padding 24, `available` is 632. A workspace with 500 of
        // content and a minimum of 640 is then held to 632, and the page ends at exactly 800
        // without scrolling. The int maximum lifts that limit and the minimum of 640 stands.
        const int workspaceHeight = ContentLayout::workspaceHeight(
            l.workspaceMinimumHeight, heightFor(*m_workspacePanel, workspaceWidth), available);
        const int workspaceBottom = place(m_workspacePanel, left, y, workspaceWidth, workspaceHeight);
        bottom = std::max(workspaceBottom, sideBottom);
    } else {
        // Each card's height once; the workspace fills what the others leave of the visible page.
        const int status = heightFor(*m_statusCard, contentWidth);
        const int preset = heightFor(*m_presetCard, contentWidth);
        const int background = heightFor(*m_backgroundModeCard, contentWidth);
        const int footer = heightFor(*m_footer, contentWidth);
        // `y` already holds the top padding, the header and the gap below it. The four further
        // gaps lie between the five remaining cards. In a low window the difference from
        // `visibleHeight` may be negative; the content then exceeds it and the workspace keeps its
        // full minimum.
        const int others = y + status + preset + background + footer + 4 * spacing + padding;
        y = place(m_statusCard, left, y, contentWidth, status) + spacing;
        y = place(m_presetCard, left, y, contentWidth, preset) + spacing;
        y = place(m_workspacePanel, left, y, contentWidth,
                ContentLayout::workspaceHeight(l.workspaceMinimumHeight,
                    heightFor(*m_workspacePanel, contentWidth), visibleHeight - others))
            + spacing;
        y = place(m_backgroundModeCard, left, y, contentWidth, background) + spacing;
        bottom = place(m_footer, left, y, contentWidth, footer);
    }
    const int height = bottom + padding;
    // Set before the geometry calls, whose size hints read it. An unchanged height stops here, so
    // a relayout caused by the page's own resize does not keep asking for another.
    if (m_page->contentHeight != height) {
        m_page->contentHeight = height;
        m_page->setMinimumHeight(height);
        m_page->updateGeometry();
    }
}

void ContentView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF area = rect();
    const bool dark = m_services.dark;
    // An opaque base under two translucent glows. Their radii are fixed in pixels, so a larger
    // window shows more of the plain base. At 820 by 725 the two corners are about 1095 apart,
    // less than 960 + 900, and the glows overlap.
    p.fillRect(area, theme::themeBackground(dark, area));
    const QColor blue = theme::withOpacity(theme::themeBlue(), dark ? 0.19 : 0.14);
    QRadialGradient topTrailing(area.topRight(), 960);
    topTrailing.setColorAt(0, blue);
    // Beyond its radius a gradient repeats the last stop; with opacity 0 there, filling the whole
    // area leaves the rest untouched.
    topTrailing.setColorAt(1, theme::withOpacity(blue, 0));
    p.fillRect(area, topTrailing);
    const QColor violet = theme::withOpacity(theme::themeViolet(), dark ? 0.16 : 0.11);
    QRadialGradient bottomLeading(area.bottomLeft(), 900);
    bottomLeading.setColorAt(0, violet);
    bottomLeading.setColorAt(1, theme::withOpacity(violet, 0));
    p.fillRect(area, bottomLeading);
}

} // namespace tav
