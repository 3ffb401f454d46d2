/*
 * Stores a fill and a symbol through its setters, each of which schedules a repaint, and draws
 * both in paintEvent().
 */
#include "TAV/windows/cards/CardIconTile.h"

#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"

#include <QPainter>

namespace tav {

CardIconTile::CardIconTile(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
}

void CardIconTile::setFill(const QColor& color)
{
    m_from = color;
    // An invalid second colour is the mark of a plain fill that paintEvent() tests, so a gradient
    // set earlier must be cleared here.
    m_to = QColor();
    update();
}

void CardIconTile::setGradient(const QColor& from, const QColor& to)
{
    m_from = from;
    m_to = to;
    update();
}

void CardIconTile::setSymbol(const QString& name, int pixelSize, const QColor& color)
{
    m_symbol = name;
    m_symbolSize = pixelSize;
    m_symbolColor = color;
    update();
}

void CardIconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QPainterPath tile = roundedRectPath(area, 12);
    if (m_to.isValid())
        painter.fillPath(tile, theme::diagonalGradient(area, {m_from, m_to}));
    else
        painter.fillPath(tile, m_from);
    const QPixmap symbol = SymbolIcons::pixmap(m_symbol, m_symbolSize, m_symbolColor, devicePixelRatioF());
    if (symbol.isNull())
        return;
    // Centres by logical size: a 19-unit symbol rendered at ratio 2 has 38 pixels but still
    // measures 19, giving an offset of (46 - 19) / 2 = 13.5.
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

} // namespace tav
