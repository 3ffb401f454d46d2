/*
 * Draws the rows of the workspace list, one per call. The paint method takes a row from the view's
 * model, hands it to the shortcut or the folder painter, then lays the focus ring and the
 * insertion capsule over the result. Both row painters get their rectangles from the layout
 * functions in card coordinates, so they move the painter's origin to the row's corner and leave
 * it there for the caller's save and restore to undo. The small helpers also leave their font, pen
 * and brush behind, so the drawing order inside a row matters. Height and painting share one
 * convention: sizeHint adds the gap below a card and paint takes it off again.
 */
#include "TAV/windows/workspace/WorkspaceRowDelegate.h"

#include "TAV/windows/look/KeySymbolText.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/workspace/DragAndDrop.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceListView.h"

#include <QPainter>

#include <algorithm>

namespace tav {

namespace rowpaint {

// The pixmap is requested for the painter device's pixel ratio, so the symbol stays sharp on a
// scaled screen. Nothing is clipped to `box`: it only supplies the centre, so an 18 pixel symbol
// in a 44 pixel tile starts 13 pixels in from each side.
void drawSymbol(QPainter& p, const QString& name, const QRectF& box, int size, const QColor& color)
{
    const QPixmap pixmap = SymbolIcons::pixmap(name, size, color, p.device()->devicePixelRatioF());
    p.drawPixmap(QPointF(box.center().x() - size / 2.0, box.center().y() - size / 2.0), pixmap);
}

// Every text comes from data: drawn with flags only, so no markup or mnemonic is read into it.
void drawLine(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
    Qt::Alignment alignment)
{
    p.setFont(font);
    p.setPen(color);
    // Line breaks become spaces before measuring, so the width that decides the elision is that of
    // the text really drawn.
    const QString line = QFontMetricsF(font).elidedText(singleLineText(text), Qt::ElideRight, box.width());
    p.drawText(box, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, line);
}

void drawHandle(QPainter& p, const QRectF& handle, bool dark)
{
    drawSymbol(p, QStringLiteral("line.3.horizontal"), handle, 14, theme::secondaryText(dark));
}

// The hold time has priority over the label: the badge's width and a gap of 4 are set aside first,
// and the label is elided in what remains. In a 120 wide box with a 50 wide badge, an 80 wide
// label gets 66 and the badge starts at 70.
void drawKindLine(QPainter& p, const QRectF& box, const ShortcutRowValue& value, bool dark)
{
    const QFont kindFont = theme::font(theme::TextStyle::caption2);
    const QFontMetricsF kindMetrics(kindFont);
    QString kind = value.kindLabel;
    QRectF kindBox = box;
    if (value.holdBadge) {
        const QString badgeText = QStringLiteral("• ") + *value.holdBadge;
        const qreal badgeWidth = kindMetrics.horizontalAdvance(badgeText);
        // This turns negative when the badge alone is wider than the box, so each use below clamps
        // it to 0.
        const qreal kindWidth = std::min(kindMetrics.horizontalAdvance(kind), box.width() - badgeWidth - 4);
        drawLine(p, QRectF(kindBox.left(), kindBox.top(), std::max<qreal>(0, kindWidth), kindBox.height()), kind,
            kindFont, theme::secondaryText(dark));
        const QRectF badgeBox(kindBox.left() + std::max<qreal>(0, kindWidth) + 4, kindBox.top(),
            kindBox.right() - kindBox.left() - std::max<qreal>(0, kindWidth) - 4, kindBox.height());
        // The bullet in the line's colour, the hold time in the accent colour.
        const qreal bullet = kindMetrics.horizontalAdvance(QStringLiteral("• "));
        // Bullet and hold time are drawn separately because they differ in colour. The second
        // starts after the advance of "• ", space included, which keeps the spacing that was
        // measured for the joined text.
        drawLine(p, badgeBox, QStringLiteral("•"), kindFont, theme::secondaryText(dark));
        drawLine(p, badgeBox.adjusted(bullet, 0, 0, 0), *value.holdBadge, kindFont, theme::systemAccent(dark));
    } else {
        drawLine(p, kindBox, kind, kindFont, theme::secondaryText(dark));
    }
}

} // namespace rowpaint

using namespace rowpaint;

namespace {

QColor cardStroke(bool dark)
{
    return dark ? theme::rgb(0.25, 0.33, 0.50, 0.3) : theme::rgb(0.63, 0.70, 0.84, 0.3);
}

// Both fills are translucent, so the card's panel shows through the chip.
QColor chipFill(bool dark)
{
    return dark ? theme::rgb(0.065, 0.085, 0.15, 0.86) : theme::rgb(0.965, 0.978, 1.0, 0.76);
}

// The opacity applies to the gradient alone and multiplies what the painter already has: on a
// paused shortcut 0.62 * 0.84 gives about 0.52. The outer value is put back before the symbol,
// which therefore dims with the row but not with the tile.
void drawTile(QPainter& p, const QRectF& tile, qreal opacity, const QString& symbol, int symbolSize)
{
    const qreal outer = p.opacity();
    p.setOpacity(outer * opacity);
    p.fillPath(roundedRectPath(tile, 12), theme::diagonalGradient(tile, {theme::themeBlue(), theme::themeViolet()}));
    p.setOpacity(outer);
    drawSymbol(p, symbol, tile, symbolSize, Qt::white);
}

void drawMenuGlyph(QPainter& p, const QRectF& menu, bool dark)
{
    drawSymbol(p, QStringLiteral("ellipsis.circle"), menu, 18, theme::secondaryText(dark));
}

void drawChip(QPainter& p, const QRectF& chip, const QString& text, bool dark)
{
    // The half pixel inset puts the centre of the 1 pixel outline on pixel centres, so the stroke
    // stays crisp and inside the chip's rectangle.
    const QPainterPath shape = roundedRectPath(chip.adjusted(0.5, 0.5, -0.5, -0.5), 9);
    p.fillPath(shape, chipFill(dark));
    p.setPen(QPen(theme::withOpacity(theme::themeBlue(), 0.2), 1));
    p.drawPath(shape);
    // The full chip width is passed because fitChipText takes off the horizontal padding itself.
    // The font must use the size it returns, since the text was measured, and perhaps elided, at
    // that size.
    const ChipFit fit = fitChipText(text, chip.width());
    p.setPen(theme::primaryText(dark));
    theme::drawRuns(p, chip, Qt::AlignHCenter, fit.text, chipFont(fit.pixelSize));
}

// For the 32 by 18 face the track is 31 by 17 and the knob 14 across, 1.5 from the track's edge on
// the side that `on` selects. The translucent black circle half a pixel lower is painted first and
// shows as the knob's shadow.
void drawSwitch(QPainter& p, const QRectF& face, bool on, bool dark)
{
    const QRectF track = face.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::switchLook(on, true, dark).track);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 3;
    const qreal x = on ? track.right() - 1.5 - knob : track.left() + 1.5;
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.18f));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

// The name on at most two lines, the second elided at its end.
void drawTwoLines(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color)
{
    p.setFont(font);
    p.setPen(color);
    const qreal lineHeight = QFontMetricsF(font).lineSpacing();
    // Wrapping uses the same limit of two lines as folderNameHeight, and `box` comes from a layout
    // that measured the name at this width. Changing the limit or the font in one place alone
    // would make the name run into the subtitle or leave a hole above it.
    const QStringList lines = LineLimitedLabel::layoutLines(text, font, box.width(), 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        p.drawText(QRectF(box.left(), box.top() + i * lineHeight, box.width(), lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    }
}

// Needs a row whose `shortcut` is set. The translation and the opacity stay on the painter when
// this returns, so the caller has to restore it.
void paintShortcut(QPainter& p, const WorkspaceListModel::Row& row, const QRectF& item, bool dark, bool badge,
    ApplicationMetadataCache* cache)
{
    const ShortcutRowValue& value = *row.shortcut;
    const QString scope = scopeChipText(value.scope, cache);
    const ShortcutRowLayout l = shortcutRowLayout(value, item.width());
    p.translate(item.topLeft());
    // Set once for the whole row, so everything drawn from here on fades together while the
    // shortcut is paused.
    p.setOpacity(value.opacity());
    const QPainterPath card = roundedRectPath(l.card.adjusted(0.5, 0.5, -0.5, -0.5), 14);
    p.fillPath(card, theme::themePanel(dark, false, l.card));
    p.setPen(QPen(cardStroke(dark), 1));
    p.drawPath(card);

    drawHandle(p, l.handle, dark);
    drawTile(p, l.tile, 0.84, value.kindSymbol, 18);

    const QFont nameFont = theme::font(theme::TextStyle::body, QFont::DemiBold);
    constexpr int badgeSize = 11;
    // The check mark follows directly after the name, so its 11 pixels and a gap of 6 are reserved
    // before eliding. A name line of 186 leaves 169 for the text, and the mark still fits when the
    // name is cut.
    const qreal nameRoom = l.nameLine.width() - (badge ? badgeSize + 6 : 0);
    const QString name = QFontMetricsF(nameFont).elidedText(singleLineText(value.name), Qt::ElideRight, nameRoom);
    drawLine(p, l.nameLine, name, nameFont, theme::primaryText(dark));
    if (badge) {
        // Measured from the elided name, not the stored one, so the mark sits beside what is
        // visible.
        const qreal x = l.nameLine.left() + QFontMetricsF(nameFont).horizontalAdvance(name) + 6;
        drawSymbol(p, QStringLiteral("checkmark.circle.fill"), QRectF(x, l.nameLine.top(), badgeSize, l.nameLine.height()),
            badgeSize, theme::systemGreen(dark));
    }

    drawKindLine(p, l.kindLine, value, dark);

    drawChip(p, l.triggerChip, value.triggerText, dark);
    drawSymbol(p, QStringLiteral("arrow.right"), l.firstArrow, 10, theme::secondaryText(dark));
    drawChip(p, l.scopeChip, scope, dark);
    drawSymbol(p, QStringLiteral("arrow.right"), l.secondArrow, 10, theme::secondaryText(dark));
    drawChip(p, l.actionChip, value.actionText, dark);

    // The switch leaves a white brush on the painter, and drawPath fills with the current brush.
    // The card outline and the chips therefore have to be drawn before it.
    drawSwitch(p, l.switchFace, value.isEnabled, dark);
    drawMenuGlyph(p, l.menu, dark);
}

// Needs a row whose `folder` is set. `destination` marks the folder a dragged shortcut would drop
// into: outline, tile, subtitle and chevron all change, while the layout stays the same, so
// nothing shifts under the pointer during a drag.
void paintFolder(QPainter& p, const WorkspaceListModel::Row& row, const QRectF& item, bool dark, bool destination)
{
    const FolderRowValue& value = *row.folder;
    const FolderRowLayout l = folderRowLayout(item.width(), value.folder.name);
    p.translate(item.topLeft());
    const qreal stroke = destination ? 1.6 : 1;
    // The inset is half the stroke's width, 0.5 normally and 0.8 for a destination, so the thicker
    // outline grows inwards and stays within the card.
    const QPainterPath card = roundedRectPath(l.card.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 14);
    p.fillPath(card, theme::themePanel(dark, destination, l.card));
    p.setPen(QPen(destination ? theme::themeBlue() : cardStroke(dark), stroke));
    p.drawPath(card);

    drawHandle(p, l.handle, dark);
    drawTile(p, l.tile, destination ? 1 : 0.82, QStringLiteral("folder.fill"), 19);
    drawTwoLines(p, l.name, value.folder.name, folderNameFont(), theme::primaryText(dark));
    if (destination)
        drawLine(p, l.subtitle, FolderRowText::destinationSubtitle(value.folder.name), folderSubtitleFont(),
            theme::systemAccent(dark));
    else
        drawLine(p, l.subtitle, value.subtitle(), folderSubtitleFont(), theme::secondaryText(dark));
    drawSymbol(p, destination ? QStringLiteral("arrow.down.to.line") : QStringLiteral("chevron.right"), l.chevron,
        10, destination ? theme::systemAccent(dark) : theme::secondaryText(dark));
    drawMenuGlyph(p, l.menu, dark);
}

// Where a dragged item lands: an accent capsule in the middle of the gap above or below the card.
// The list keeps room for it under its last card; above the first there is none, so there it keeps
// to the list's own area (`visible`) and lies on the card's edge instead of being cut off.
void paintInsertionCapsule(QPainter& p, const QRectF& card, InsertionEdge edge, bool dark, const QRectF& visible)
{
    QRectF capsule = insertionCapsuleRect(card, edge);
    capsule.moveTop(std::clamp(capsule.top(), visible.top(), visible.bottom() - capsule.height()));
    p.setPen(Qt::NoPen);
    p.setBrush(theme::systemAccent(dark));
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

} // namespace

// The view is the delegate's QObject parent as well as its source of data. It is held by
// reference, so it must outlive every paint and sizeHint call.
WorkspaceRowDelegate::WorkspaceRowDelegate(WorkspaceListView& view)
    : QStyledItemDelegate(&view)
    , m_view(view)
{
}

void WorkspaceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const WorkspaceListModel& model = m_view.listModel();
    // An index past the model's current end is ignored, because the row is fetched by number from
    // the list model right after this.
    if (!index.isValid() || index.row() >= model.rowCount())
        return;
    const WorkspaceListModel::Row& row = model.row(index.row());
    // The item is the card and the gap below it (see sizeHint).
    const QRectF item(option.rect.left(), option.rect.top(), option.rect.width(),
        option.rect.height() - workspaceRowSpacing);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row.shortcut)
        paintShortcut(*painter, row, item, m_view.isDark(), model.lastTriggeredBindingID() == row.row.id,
            m_view.metadataCache());
    else if (row.folder)
        paintFolder(*painter, row, item, m_view.isDark(), model.folderDestinationID() == row.row.id);
    // Undoes the row painter's translation and opacity. The ring and the capsule below use `item`
    // in viewport coordinates and at full strength, even on a paused shortcut.
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
        // The keyboard's current row, ringed like a focused button.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(theme::buttonFocusRing(theme::ButtonRole::plain, m_view.isDark()), 2));
        // Without this, drawPath could fill the ring with whatever brush the painter came with and
        // cover the row.
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(roundedRectPath(item.adjusted(1, 1, -1, -1), 14));
        painter->restore();
    }
    // Painted last, so the capsule stays visible over a focus ring where the two meet.
    if (const std::optional<InsertionMark>& mark = m_view.insertionMark(); mark && mark->id == row.row.id) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintInsertionCapsule(*painter, item, mark->edge, m_view.isDark(), QRectF(m_view.viewport()->rect()));
        painter->restore();
    }
}

// The width is left at 0, since paint takes it from the option's rectangle. The height has to
// include the same spacing that paint subtracts: a 68 high shortcut card asks for 77.
QSize WorkspaceRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return QSize(0, m_view.cardHeight(index.row()) + workspaceRowSpacing);
}

} // namespace tav
