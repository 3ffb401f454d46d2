/*
 * Paints the pixmaps that follow the pointer during a drag. Both preview functions start from a
 * transparent image, draw the card, then place handle, tile, title and trailing symbols from left
 * to right by advancing an x coordinate; the shortcut version adds three chips joined by arrows.
 * Small local painters supply the pieces, and their sizes come from the constants they share.
 * Coordinates are logical pixels throughout, because the pixel ratio is set on the image before a
 * painter opens on it.
 */
#include "TAV/windows/workspace/DragPreview.h"

#include "TAV/windows/ContentViewState.h"
#include "TAV/windows/look/KeySymbolText.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/workspace/WorkspaceRowDelegate.h"
#include "TAV/windows/workspace/WorkspaceRows.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace tav::DragPreview {

namespace {

using namespace rowpaint;

constexpr qreal padding = 10;
constexpr qreal handleWidth = 22;
constexpr qreal tileSize = 40;
constexpr qreal titleSpacing = 3;
constexpr qreal chipTextWidth = 94;
constexpr qreal chipPadding = 8;
constexpr qreal chipHeight = 28;

QColor tileFill(bool dark)
{
    return theme::withOpacity(theme::systemAccent(dark), dark ? 0.2 : 0.14);
}

QPixmap blankImage(QSize size, qreal devicePixelRatio)
{
    // The buffer holds physical pixels while painting stays in logical ones: a 100 by 50 image at
    // ratio 2 gets 200 by 100 pixels. A new pixmap's contents are undefined, so it must be filled;
    // transparency keeps the area outside the rounded corners clear.
    QPixmap image(size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

void paintCard(QPainter& p, QSize size, bool dark)
{
    // The inset is half the 1.2 pen width, so the outline lies wholly inside the image instead of
    // being cut at its borders.
    const QPainterPath card = roundedRectPath(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.6, 0.6, -0.6, -0.6), 11);
    p.fillPath(card, theme::insetFill(dark, 0.96));
    p.setPen(QPen(theme::withOpacity(theme::systemAccent(dark), 0.75), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
}

void paintTile(QPainter& p, const QRectF& tile, const QString& symbol, int symbolSize, bool dark)
{
    p.fillPath(roundedRectPath(tile, 10), tileFill(dark));
    drawSymbol(p, symbol, tile, symbolSize, theme::systemAccent(dark));
}

// The name over its second line, centred on the card's middle.
void paintTitle(QPainter& p, const QRectF& column, const QString& name, const std::function<void(const QRectF&)>& second,
    bool dark)
{
    const QFont nameFont = theme::font(theme::TextStyle::callout, QFont::DemiBold);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal secondHeight = QFontMetricsF(theme::font(theme::TextStyle::caption2)).height();
    // Centres the two lines and their gap as one block. With line heights of 16 and 13 the block
    // is 32 high, so around a centre of 36 it starts at 20 and the second line at 39.
    const qreal top = column.center().y() - (nameHeight + titleSpacing + secondHeight) / 2;
    drawLine(p, QRectF(column.left(), top, column.width(), nameHeight), name, nameFont, theme::primaryText(dark));
    // The caller draws the second line, since folders show a count and shortcuts a kind line; this
    // only decides its box.
    second(QRectF(column.left(), top + nameHeight + titleSpacing, column.width(), secondHeight));
}

// Fixed width, never shrunk: a long text is cut in the middle at full size.
void paintChip(QPainter& p, const QRectF& chip, const QString& text, bool dark)
{
    const QPainterPath shape = roundedRectPath(chip.adjusted(0.5, 0.5, -0.5, -0.5), 7);
    p.fillPath(shape, dark ? theme::rgb(0.065, 0.085, 0.15) : theme::rgb(0.965, 0.978, 1.0));
    p.setPen(QPen(dark ? theme::rgb(0.25, 0.33, 0.50, 0.55) : theme::rgb(0.63, 0.70, 0.84, 0.55), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    const QFont font = theme::monospacedFont(theme::font(theme::TextStyle::caption2).pixelSize(), QFont::DemiBold);
    const QRectF textBox = chip.adjusted(chipPadding, 0, -chipPadding, 0);
    p.setPen(theme::primaryText(dark));
    // Line breaks are dealt with before eliding, so the width limit applies to a single line of
    // text.
    theme::drawRuns(p, textBox, Qt::AlignHCenter,
        theme::elidedRunsText(singleLineText(text), font, textBox.width()), font);
}

} // namespace

qreal screenDevicePixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

QString folderCountText(qsizetype count)
{
    // A temporary row value with an empty folder part supplies the wording, so the preview uses
    // the same text as that type's own countText.
    return FolderRowValue{{}, count, std::nullopt}.countText();
}

qreal triggerChipWidth(const ShortcutBinding& binding)
{
    // This is the width of the text alone. The caller adds 8 of padding on either side, making the
    // chip 160 or 110 wide.
    return binding.triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper ? 144
                                                                                                    : chipTextWidth;
}

QPixmap folderPreview(const ShortcutFolder& folder, qsizetype shortcutCount, bool dark, qreal devicePixelRatio)
{
    constexpr qreal spacing = 10;
    const QSize size = ContentViewState::folderDragPreviewSize;
    QPixmap image = blankImage(size, devicePixelRatio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, size, dark);
    const qreal middle = size.height() / 2.0;
    qreal x = padding;
    drawHandle(p, QRectF(x, middle - 20, handleWidth, 40), dark);
    x += handleWidth + spacing;
    paintTile(p, QRectF(x, middle - tileSize / 2, tileSize, tileSize), QStringLiteral("folder.fill"), 18, dark);
    x += tileSize + spacing;
    constexpr int chevron = 10;
    const QRectF chevronBox(size.width() - padding - chevron, middle - chevron / 2.0, chevron, chevron);
    drawSymbol(p, QStringLiteral("chevron.right"), chevronBox, chevron, theme::secondaryText(dark));
    // The title takes what is left between the tile and the chevron, less a gap of 12. Its left
    // side is 10 + 22 + 10 + 40 + 10 = 92.
    const QRectF column(x, padding, chevronBox.left() - 12 - x, size.height() - 2 * padding);
    paintTitle(p, column, folder.name, [&](const QRectF& box) {
        drawLine(p, box, folderCountText(shortcutCount), theme::font(theme::TextStyle::caption2),
            theme::secondaryText(dark));
    }, dark);
    return image;
}

QPixmap shortcutPreview(
    const ShortcutBinding& binding, ApplicationMetadataCache* cache, bool dark, qreal devicePixelRatio)
{
    constexpr qreal spacing = 9;
    constexpr qreal titleWidth = 155;
    constexpr qreal arrow = 10;
    constexpr qreal status = 17;
    const ShortcutRowValue value = shortcutRowValue(binding);
    const QSize size = ContentViewState::shortcutDragPreviewSize;
    QPixmap image = blankImage(size, devicePixelRatio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Painter opacity affects only what is drawn after it, so it is set before the card.
    p.setOpacity(binding.isEnabled ? 1.0 : 0.78);
    paintCard(p, size, dark);
    const qreal middle = size.height() / 2.0;
    const QRectF statusBox(size.width() - padding - status, middle - status / 2, status, status);
    const qreal triggerWidth = triggerChipWidth(binding) + 2 * chipPadding;
    const qreal chipWidth = chipTextWidth + 2 * chipPadding;
    // The chips keep their widths; a wide trigger chip takes its room from the title column.
    const qreal fixed = padding + handleWidth + spacing + tileSize + spacing + spacing + triggerWidth
        + 2 * (spacing + arrow + spacing + chipWidth) + 8;
    // Everything but the title adds up to 493 with a normal trigger chip: 99 up to the first chip,
    // 110 for it, 276 for two arrows with their chips, and 8 before the status symbol. The wide
    // trigger chip makes it 543, so the title gives up as much as 50. When there is room to spare
    // the title stops at 155.
    const qreal title = std::min(titleWidth, statusBox.left() - fixed);

    qreal x = padding;
    drawHandle(p, QRectF(x, middle - 20, handleWidth, 40), dark);
    x += handleWidth + spacing;
    paintTile(p, QRectF(x, middle - tileSize / 2, tileSize, tileSize), value.kindSymbol, 17, dark);
    x += tileSize + spacing;
    paintTitle(p, QRectF(x, padding, title, size.height() - 2 * padding), value.name,
        [&](const QRectF& box) { drawKindLine(p, box, value, dark); }, dark);
    x += title + spacing;
    // Both lambdas capture x by reference and move it past what they drew plus the spacing, so the
    // order of the calls below is the order on the card. A new element also has to be counted in
    // the fixed width above.
    const auto chip = [&](const QString& text, qreal width) {
        paintChip(p, QRectF(x, middle - chipHeight / 2, width, chipHeight), text, dark);
        x += width + spacing;
    };
    const auto arrowGlyph = [&] {
        drawSymbol(p, QStringLiteral("arrow.right"), QRectF(x, middle - arrow / 2, arrow, arrow), int(arrow),
            theme::secondaryText(dark));
        x += arrow + spacing;
    };
    chip(value.triggerText, triggerWidth);
    arrowGlyph();
    chip(scopeChipText(binding.applicationScope, cache), chipWidth);
    arrowGlyph();
    chip(value.actionText, chipWidth);
    // The status box is anchored to the right side of the card, independent of x, so it stays put
    // whatever the title's width.
    if (binding.isEnabled)
        drawSymbol(p, QStringLiteral("checkmark.circle.fill"), statusBox, int(status), theme::systemGreen(dark));
    else
        drawSymbol(p, QStringLiteral("pause.circle.fill"), statusBox, int(status), theme::secondaryText(dark));
    return image;
}

} // namespace tav::DragPreview
