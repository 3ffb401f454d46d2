/*
 * Builds the widgets the sheets are put together from: painted tiles and panels, and labels,
 * symbols, rows and dividers. RoundedPanel leaves its look to a function it calls on every paint,
 * and makeCard and makePanel supply that function. makeCardHeader stacks a makeSymbolRow over a
 * wrapped label, and the row in turn comes from makeSymbol and makeLabel. The dark flag and the
 * colours are taken when a piece is made, so a card made for one scheme keeps it.
 */
#include "TAV/windows/look/SheetWidgets.h"

#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tav::sheet {

using theme::rgb;
using theme::withOpacity;

QColor cardBase(bool dark)
{
    return dark ? rgb(0.065, 0.085, 0.15) : rgb(0.965, 0.978, 1.0);
}

QColor cardBorder(bool dark)
{
    return dark ? rgb(0.25, 0.33, 0.5) : rgb(0.63, 0.70, 0.84);
}

// Values only: the panels here paint no shadow themselves. With a radius of 9, paintRoundedShadow
// spreads the blur ceil(9 * 1.5) = 14 pixels around the card before moving it 4 down.
TAVSurfaceModifier::Shadow cardShadow()
{
    return {rgb(0, 0, 0, 0.12), 9, QPointF(0, 4)};
}

SymbolTile::SymbolTile(
    QString symbolName, int side, qreal radius, qreal opacity, int symbolSize, bool outlined, QWidget* parent)
    : QWidget(parent)
    , m_symbolName(std::move(symbolName))
    , m_radius(radius)
    , m_opacity(opacity)
    , m_symbolSize(symbolSize)
    , m_outlined(outlined)
{
    setFixedSize(side, side);
}

void SymbolTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(rect());
    // The outlined path sits half a pixel in, so the 1-pixel stroke covers whole pixels and is not
    // cut off at the widget's edge.
    const QPainterPath path
        = roundedRectPath(m_outlined ? tile.adjusted(0.5, 0.5, -0.5, -0.5) : tile, m_radius);
    painter.setOpacity(m_opacity);
    painter.fillPath(path, theme::diagonalGradient(tile, {theme::themeBlue(), theme::themeViolet()}));
    // The tile's opacity applies to the gradient alone; the outline and the symbol are drawn
    // without it.
    painter.setOpacity(1);
    if (m_outlined)
        painter.strokePath(path, QPen(rgb(1, 1, 1, 0.3), 1));
    const QPixmap symbol = SymbolIcons::pixmap(m_symbolName, m_symbolSize, Qt::white, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0), symbol);
}

// The painter must hold a function, since calling an empty std::function throws.
RoundedPanel::RoundedPanel(Painter painter, QWidget* parent)
    : QWidget(parent)
    , m_painter(std::move(painter))
{
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_painter(painter, QRectF(rect()));
}

RoundedPanel* makeCard(bool dark, QWidget* parent)
{
    return new RoundedPanel(
        [dark](QPainter& painter, const QRectF& rect) {
            // The path is worked out from the rectangle of each paint, so the card follows a
            // resize.
            const QPainterPath path = roundedRectPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius);
            painter.fillPath(
                path, theme::diagonalGradient(rect, {cardBase(dark), withOpacity(cardBase(dark), 0.84)}));
            painter.strokePath(path,
                QPen(QBrush(theme::diagonalGradient(rect,
                         {rgb(1, 1, 1, 0.16), withOpacity(cardBorder(dark), 0.48), QColor(Qt::transparent)})),
                    1));
        },
        parent);
}

RoundedPanel* makePanel(const QBrush& fill, const QColor& outline, qreal radius, QWidget* parent)
{
    // fill and outline are captured by copy, as the caller's references may be gone by the time of
    // a paint.
    return new RoundedPanel(
        [fill, outline, radius](QPainter& painter, const QRectF& rect) {
            const QPainterPath path = roundedRectPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
            painter.fillPath(path, fill);
            painter.strokePath(path, QPen(outline, 1));
        },
        parent);
}

QLabel* makeLabel(
    const QString& text, const QFont& font, const QColor& color, QWidget* parent, LabelLines lines)
{
    auto* label = new QLabel(text, parent);
    theme::styleLabel(*label, font, color);
    label->setWordWrap(lines == LabelLines::wrapped);
    return label;
}

QLabel* makeSymbol(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The parent must not be null, as its pixel ratio decides how finely the symbol is drawn. The
    // picture is made once, here.
    label->setPixmap(SymbolIcons::pixmap(name, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

SymbolRow makeSymbolRow(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
    QWidget* parent, LabelLines lines)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const int size = QFontMetrics(font).height() - 2;
    QLabel* icon = makeSymbol(symbol, size, color, row);
    // Beside wrapped text the symbol stays level with the first line; beside a single line it is
    // centred.
    layout->addWidget(icon, 0, lines == LabelLines::wrapped ? Qt::AlignTop : Qt::AlignVCenter);
    QLabel* label = makeLabel(text, font, color, row, lines);
    layout->addWidget(label, 1);
    return {row, icon, label};
}

QWidget* makeCardHeader(
    const QString& symbol, const QString& title, const QString& description, bool dark, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(makeSymbolRow(
        symbol, title, theme::font(theme::TextStyle::headline), theme::primaryText(dark), header)
                          .row);
    layout->addWidget(makeLabel(description, theme::font(theme::TextStyle::caption),
        theme::secondaryText(dark), header, LabelLines::wrapped));
    return header;
}

QWidget* makeDivider(bool dark, QWidget* parent, DividerTint tint)
{
    auto* divider = new QWidget(parent);
    divider->setFixedHeight(1);
    // The rule is the widget's own background: auto-fill paints the Window colour of the palette
    // set below.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window,
        tint == DividerTint::cardOutline ? withOpacity(cardBorder(dark), 0.4)
                                         : withOpacity(theme::secondaryText(dark), 0.22));
    divider->setPalette(palette);
    return divider;
}

} // namespace tav::sheet
