#include "TAV/windows/workspace/WorkspaceListView.h"

#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceRowDelegate.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace tav {

WorkspaceListView::WorkspaceListView(WorkspaceListModel& model, QWidget* parent)
    : QListView(parent)
    , m_model(model)
{
    setModel(&model);
    // New rows (another folder opened, say): the keys go on from the first of them. Connected after
    // the selection model, which forgets the current row on a reset.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        if (hasFocus() && m_model.rowCount() > 0)
            setCurrentIndex(m_model.index(0));
    });
    setItemDelegate(new WorkspaceRowDelegate(*this));
    // Folder rows grow with their names; shortcut rows all have one height.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The room below the last card is the viewport's own, for that card's capsule to be drawn in.
    setViewportMargins(0, topPadding, 0, 0);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto resized = [this] { updateGeometry(); };
    connect(&model, &QAbstractItemModel::modelReset, this, resized);
    connect(&model, &QAbstractItemModel::rowsInserted, this, resized);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, resized);
}

void WorkspaceListView::setDark(bool dark)
{
    if (std::exchange(m_dark, dark) != dark)
        viewport()->update();
}

void WorkspaceListView::setMetadataCache(ApplicationMetadataCache* cache)
{
    if (m_cache == cache)
        return;
    if (m_cache)
        disconnect(m_cache, nullptr, this, nullptr);
    m_cache = cache;
    // A commit changes names, never the rows: the visible rows are drawn again.
    if (m_cache)
        connect(m_cache, &ApplicationMetadataCache::changed, this, [this] { viewport()->update(); });
    viewport()->update();
}

int WorkspaceListView::cardHeight(int row) const
{
    if (row < 0 || row >= m_model.rowCount())
        return 0;
    const WorkspaceListModel::Row& r = m_model.row(row);
    if (r.folder)
        return int(std::ceil(folderRowLayout(viewport()->width(), r.folder->folder.name).card.height()));
    return int(ShortcutRowMetrics::cardHeight);
}

int WorkspaceListView::contentHeight() const
{
    const int rows = m_model.rowCount();
    if (rows <= 0)
        return topPadding + bottomPadding;
    int height = topPadding + bottomPadding + rows * workspaceRowSpacing - workspaceRowSpacing;
    for (int i = 0; i < rows; ++i)
        height += cardHeight(i);
    return height;
}

QSize WorkspaceListView::sizeHint() const
{
    return QSize(QListView::sizeHint().width(), contentHeight());
}

void WorkspaceListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Folder names wrap at the new width.
    if (event->size().width() != event->oldSize().width()) {
        scheduleDelayedItemsLayout();
        updateGeometry();
    }
}

void WorkspaceListView::updateGeometries()
{
    QListView::updateGeometries();
    // Each item carries the gap below its card, so the list's own layout is one gap taller than
    // the rows it shows; left alone, that gap is a scroll range of one whole row, and a wheel over
    // the list would scroll its first row out of sight instead of scrolling the page.
    verticalScrollBar()->setRange(0, 0);
}

void WorkspaceListView::dataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A shortcut card has one height whatever it shows, so a changed shortcut row only needs
    // drawing again; QListView would lay every row of the list out anew for it.
    bool onlyShortcuts = topLeft.isValid() && bottomRight.isValid();
    for (int row = topLeft.row(); onlyShortcuts && row <= bottomRight.row(); ++row)
        onlyShortcuts = row < m_model.rowCount() && m_model.row(row).shortcut.has_value();
    if (onlyShortcuts)
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    else
        QListView::dataChanged(topLeft, bottomRight, roles);
}

void WorkspaceListView::wheelEvent(QWheelEvent* event)
{
    // The page around the list scrolls.
    event->ignore();
}

QPoint WorkspaceListView::pointInRow(int row, QPointF offset) const
{
    const QRect item = visualRect(m_model.index(row));
    return (QPointF(item.topLeft()) + offset).toPoint();
}

QPoint WorkspaceListView::zoneCentre(int row, int zone) const
{
    const WorkspaceListModel::Row& r = m_model.row(row);
    const qreal width = visualRect(m_model.index(row)).width();
    QRectF rect;
    if (r.shortcut) {
        const ShortcutRowLayout l = shortcutRowLayout(*r.shortcut, width);
        switch (RowZone(zone)) {
        case RowZone::handle: rect = l.handle; break;
        case RowZone::switchFace: rect = l.switchFace; break;
        case RowZone::menu: rect = l.menu; break;
        case RowZone::triggerChip: rect = l.triggerChip; break;
        case RowZone::actionChip: rect = l.actionChip; break;
        case RowZone::nameLine: rect = l.nameLine; break;
        default: rect = l.tile; break;
        }
    } else {
        const FolderRowLayout l = folderRowLayout(width, r.folder->folder.name);
        switch (RowZone(zone)) {
        case RowZone::handle: rect = l.handle; break;
        case RowZone::menu: rect = l.menu; break;
        default: rect = l.tile; break;
        }
    }
    return pointInRow(row, rect.center());
}

WorkspaceListView::Hit WorkspaceListView::hitAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {};
    const QRect item = visualRect(index);
    const QPointF local = QPointF(position) - QPointF(item.topLeft());
    const WorkspaceListModel::Row& r = m_model.row(index.row());
    if (r.shortcut) {
        const ShortcutRowLayout l
            = shortcutRowLayout(*r.shortcut, item.width());
        return {index.row(), shortcutRowZone(l, local)};
    }
    if (r.folder)
        return {index.row(), folderRowZone(folderRowLayout(item.width(), r.folder->folder.name), local)};
    return {};
}

WorkspaceListView::Hit WorkspaceListView::cardAt(const QPoint& position) const
{
    // A drop republishes the list inside the drag loop; the next drag event must meet the new rows.
    const_cast<WorkspaceListView*>(this)->executeDelayedItemsLayout();
    const Hit hit = hitAt(position);
    if (hit.row < 0 || hit.zone == RowZone::none)
        return {};
    return hit;
}

void WorkspaceListView::setInsertionMark(const std::optional<InsertionMark>& mark)
{
    if (mark == m_insertionMark)
        return;
    const std::optional<InsertionMark> old = std::exchange(m_insertionMark, mark);
    if (old)
        updateAroundRow(old->id);
    if (mark && (!old || old->id != mark->id))
        updateAroundRow(mark->id);
}

void WorkspaceListView::updateAroundRow(const QUuid& id)
{
    const std::optional<int> row = m_model.indexOf(id);
    if (!row)
        return;
    // The capsule sits in the gaps next to the card.
    viewport()->update(visualRect(m_model.index(*row)).adjusted(0, -workspaceRowSpacing, 0, workspaceRowSpacing));
}

void WorkspaceListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitAt(event->position().toPoint());
    // The gap between two rows is no part of either.
    if (hit.row < 0 || hit.zone == RowZone::none)
        return;
    // A click opens a folder, but on a shortcut presses only its switch or its menu: the card
    // edits on a double click.
    if (m_model.row(hit.row).shortcut && hit.zone != RowZone::switchFace && hit.zone != RowZone::menu)
        return;
    activateZone(hit.row, hit.zone, viewport()->mapToGlobal(event->position().toPoint()));
}

void WorkspaceListView::activateZone(int row, RowZone zone, const QPoint& global)
{
    const WorkspaceListModel::Row& r = m_model.row(row);
    if (r.folder) {
        if (zone == RowZone::menu)
            emit folderMenuRequested(r.row.id, global);
        else if (zone != RowZone::handle)
            emit folderActivated(r.row.id);
        return;
    }
    if (zone == RowZone::switchFace)
        // The switch shows the published value; the controller decides whether it changes.
        emit shortcutEnabledToggled(r.row.id, !r.shortcut->isEnabled);
    else if (zone == RowZone::menu)
        emit shortcutMenuRequested(r.row.id, global);
    else if (zone == RowZone::card)
        emit shortcutEditRequested(r.row.id);
}

void WorkspaceListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() < m_model.rowCount()) {
        const int row = current.row();
        const RowZone zone
            = rowKeyZone(event->key(), event->modifiers(), m_model.row(row).folder.has_value());
        if (zone != RowZone::none) {
            event->accept();
            activateZone(row, zone, viewport()->mapToGlobal(zoneCentre(row, int(RowZone::menu))));
            return;
        }
    }
    QListView::keyPressEvent(event);
    if (currentIndex() != current)
        showCurrentRow();
}

void WorkspaceListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && m_model.rowCount() > 0)
        setCurrentIndex(m_model.index(0));
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        showCurrentRow();
}

void WorkspaceListView::showCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QRect card = visualRect(current).adjusted(0, 0, 0, -workspaceRowSpacing);
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto* page = qobject_cast<QScrollArea*>(ancestor);
        if (!page || !page->widget())
            continue;
        const QPoint centre = viewport()->mapTo(page->widget(), card.center());
        page->ensureVisible(centre.x(), centre.y(), 0, card.height() / 2 + 8);
        return;
    }
}

void WorkspaceListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.row < 0 || !m_model.row(hit.row).shortcut)
        return;
    // The switch and the menu are controls of their own; anywhere else on the card edits.
    const RowZone zone = hit.zone;
    if (zone != RowZone::none && zone != RowZone::switchFace && zone != RowZone::menu)
        emit shortcutEditRequested(m_model.row(hit.row).row.id);
}

bool WorkspaceListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const Hit hit = hitAt(help->pos());
    QString text;
    if (hit.row >= 0) {
        const WorkspaceListModel::Row& r = m_model.row(hit.row);
        if (r.shortcut) {
            text = shortcutRowToolTip(*r.shortcut, hit.zone, [&] {
                // Only on hover: every application of the scope is looked up.
                return m_cache ? scopeHelpText(r.shortcut->scope, *m_cache) : QString();
            });
        } else if (r.folder) {
            text = folderRowToolTip(*r.folder, hit.zone);
        }
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), theme::plainToolTip(singleLineText(text)), viewport());
    return true;
}

} // namespace tav
