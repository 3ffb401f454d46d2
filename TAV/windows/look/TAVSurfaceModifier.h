#pragma once
// The card surface of the main window and the folder-name sheet: a rounded,
// gradient-filled, outlined and shadowed rectangle drawn behind a card's content.

#include <QColor>
#include <QLinearGradient>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tav {

struct TAVSurfaceModifier {
    bool dark = false;
    /// The stronger variant of the main content card: deeper fill, larger shadow.
    bool prominent = false;
    qreal cornerRadius = 16;

    struct Shadow {
        QColor color;
        /// The blur radius; the shadow reaches 1.5 radii beyond the offset card.
        qreal radius = 0;
        QPointF offset;
    };

    QLinearGradient fillGradient(const QRectF& rect) const;
    QLinearGradient strokeGradient(const QRectF& rect) const;
    Shadow shadow() const;
    /// How far the shadow reaches beyond the card on each edge.
    QMarginsF shadowMargins() const;

    /// The shadow alone, from a blurred picture cached per size class, radius and scheme.
    void paintShadow(QPainter& painter, const QRectF& rect) const;
    /// The fill and the 1-pixel outline, without the shadow.
    void paintSurface(QPainter& painter, const QRectF& rect) const;

    bool operator==(const TAVSurfaceModifier&) const = default;
};

/// The shadow of a rounded rectangle occupying `rect`, from the same cached blurred pictures as
/// the cards' shadows; it falls outside `rect` by up to 1.5 radii beyond the offset.
void paintRoundedShadow(
    QPainter& painter, const QRectF& rect, qreal cornerRadius, const TAVSurfaceModifier::Shadow& shadow);

/// The rounded rectangle every card, tile and panel of the windows is drawn with.
QPainterPath roundedRectPath(const QRectF& rect, qreal cornerRadius);

} // namespace tav
