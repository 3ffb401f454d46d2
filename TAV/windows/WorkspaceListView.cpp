/*
 * Shows the workspace rows as rounded cards and emits folderActivated when the left button is
 * released on a folder's card. The delegate's row height and contentHeight use the same constants,
 * so the size hint fits the rows exactly. Painting and hit testing share cardRect, which keeps the
 * clickable area equal to the drawn card. When the model resets or gains or loses rows, the view
 * tells its layout to ask for the size again.
 */
#include "TAV/windows/WorkspaceListView.h"

#include "TAV/windows/TAVSurfaceModifier.h"
#include "TAV/windows/Theme.h"
#include "TAV/windows/WorkspaceListModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tav {

namespace {

// Until the rows draw themselves, each row is its name on a plain panel.
class WorkspaceRowDelegate final : public QStyledItemDelegate {
public:
    // The cast is needed because a QObject parent can't be const; as parent, the view owns the
    // delegate.
    explicit WorkspaceRowDelegate(const WorkspaceListView& view)
        : QStyledItemDelegate(const_cast<WorkspaceListView*>(&view))
        , m_view(view)
    {
    }

    static QRectF cardRect(const QRect& itemRect)
    {
        // The half pixel keeps the one-pixel outline inside the item, and the bottom edge also
        // gives up the gap. In an item 61 high the card runs from 0.5 to 51.5, so with its outline
        // it covers the 52 of rowHeight.
        return QRectF(itemRect).adjusted(0.5, 0.5, -0.5, -0.5 - WorkspaceListView::rowSpacing);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool dark = m_view.isDark();
        const QRectF card = cardRect(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = roundedRectPath(card, 14);
        painter->fillPath(shape, theme::themePanel(dark, false, card));
        painter->setPen(
            QPen(dark ? QColor::fromRgbF(1, 1, 1, 0.08) : QColor::fromRgbF(0.48, 0.57, 0.75, 0.25), 1));
        painter->drawPath(shape);
        const QFont font = theme::font(theme::TextStyle::body, QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(theme::primaryText(dark));
        const QRectF text = card.adjusted(16, 0, -16, 0);
        const QString name = QFontMetricsF(font).elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
        // drawText with a rectangle and flags keeps the name literal: no mnemonics, no markup.
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The list view stretches rows to its own width, so only the height matters. It is the
        // same for every index, as setUniformItemSizes requires.
        return QSize(0, WorkspaceListView::rowHeight + WorkspaceListView::rowSpacing);
    }

private:
    const WorkspaceListView& m_view;
};

} // namespace

WorkspaceListView::WorkspaceListView(WorkspaceListModel& model, QWidget* parent)
    : QListView(parent)
    , m_model(model)
{
    setModel(&model);
    setItemDelegate(new WorkspaceRowDelegate(*this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // These margins are the two verticalPadding parts that contentHeight adds.
    setViewportMargins(0, verticalPadding, 0, verticalPadding);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    // With a fixed vertical policy the layout keeps to sizeHint's height, so all rows fit without
    // a scroll bar.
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

int WorkspaceListView::contentHeight(int rows)
{
    // The formula below would give 2 - 9 = -7 for no rows. For three rows it gives 2 + 3 * 61 - 9
    // = 176.
    if (rows <= 0)
        return 2 * verticalPadding;
    // The last row has no gap below it.
    return 2 * verticalPadding + rows * (rowHeight + rowSpacing) - rowSpacing;
}

QSize WorkspaceListView::sizeHint() const
{
    return QSize(QListView::sizeHint().width(), contentHeight(m_model.rowCount()));
}

void WorkspaceListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // indexAt and visualRect both work in viewport coordinates, as does the position of a mouse
    // event the view receives.
    const QModelIndex index = indexAt(event->position().toPoint());
    // The gap between two rows is no part of either.
    if (!index.isValid() || !WorkspaceRowDelegate::cardRect(visualRect(index)).contains(event->position()))
        return;
    // A click on a shortcut row ends here without a signal.
    if (index.data(WorkspaceListModel::kindRole).toInt() == int(WorkspaceRow::Kind::folder))
        emit folderActivated(index.data(WorkspaceListModel::idRole).toUuid());
}

} // namespace tav
