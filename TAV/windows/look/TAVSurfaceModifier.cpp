/*
 * Computes a card's gradients, shadow values and margins, and paints its surface and its blurred
 * shadow. paintShadow hands the card's shadow to paintRoundedShadow, which fetches a picture from
 * cachedShadow, made by renderShadow and blurAlpha on a miss. The picture is drawn whole for a
 * small card or in nine slices for a larger one. The blur's reach, ceil(radius * 1.5), is worked
 * out in both shadowMargins and paintRoundedShadow; the two must stay equal, or a shadow widget
 * sized by the margins cuts the blur off.
 */
#include "TAV/windows/look/TAVSurfaceModifier.h"

#include "TAV/windows/look/Theme.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace tav {

namespace {

using theme::rgb;
using theme::withOpacity;

/// Three box blurs in each direction, which together come within a few percent of a Gaussian
/// of deviation `sigma`, in time independent of it.
void blurAlpha(std::vector<float>& alpha, int width, int height, qreal sigma)
{
    if (sigma <= 0)
        return;
    // Three boxes of width w have a variance of 3 * (w * w - 1) / 12, which solved for w gives
    // this root. A sigma of 6 gives 12.04, rounded to 12, so half is 6 and the window 13 wide;
    // three passes reach 18 pixels, just the extent of a shadow radius of 12 at a ratio of 1.
    const int boxWidth = int(std::lround(std::sqrt(4 * sigma * sigma + 1)));
    const int half = std::max(1, boxWidth / 2);
    std::vector<float> line;
    // Blurs count lines of length values. at returns a reference to one value, so the same code
    // runs along rows and down columns.
    auto pass = [&](int count, int length, auto at) {
        line.resize(size_t(length));
        for (int row = 0; row < count; ++row) {
            // The line is copied first, because the results overwrite values the sliding sum still
            // has to subtract.
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = at(row, i);
            // Values past either end count as 0 while the divisor stays the full window, so the
            // alpha fades out at the border.
            float sum = 0;
            for (int i = -half; i <= half; ++i)
                sum += (i >= 0 && i < length) ? line[size_t(i)] : 0.0f;
            const float scale = 1.0f / float(2 * half + 1);
            // The sum slides instead of being added up anew: with a half of 6, moving from 10 to
            // 11 drops value 4 and adds value 17.
            for (int i = 0; i < length; ++i) {
                at(row, i) = sum * scale;
                const int leaving = i - half;
                const int entering = i + half + 1;
                if (leaving >= 0)
                    sum -= line[size_t(leaving)];
                if (entering < length)
                    sum += line[size_t(entering)];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [&](int row, int i) -> float& { return alpha[size_t(row * width + i)]; });
        pass(width, height, [&](int column, int i) -> float& { return alpha[size_t(i * width + column)]; });
    }
}

/// A shadow picture: the card's shape of `coreSize` (logical pixels), `extent` pixels of
/// blur around it.
QImage renderShadow(QSizeF coreSize, qreal cornerRadius, qreal blurRadius, qreal extent, const QColor& color,
    qreal devicePixelRatio)
{
    // The blur needs room on both sides: a core of 74 x 74 with an extent of 18 gives 110 x 110
    // pixels, or 220 x 220 at a ratio of 2.
    const QSize pixels = ((coreSize + QSizeF(2 * extent, 2 * extent)) * devicePixelRatio).toSize();
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends the painter before the mask's pixels are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillPath(roundedRectPath(QRectF(QPointF(extent, extent), coreSize), cornerRadius), Qt::black);
    }
    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y * width + x)] = float(qAlpha(line[x])) / 255.0f;
    }
    // The framework's shadow radius is twice the deviation of its blur.
    blurAlpha(alpha, width, height, blurRadius / 2 * devicePixelRatio);
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    const float opacity = color.alphaF();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = std::clamp(int(std::lround(alpha[size_t(y * width + x)] * opacity * 255)), 0, 255);
            // The image format is premultiplied, so the colour is scaled by its new alpha.
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    shadow.setDevicePixelRatio(devicePixelRatio);
    return shadow;
}

QString shadowKey(QSizeF core, qreal cornerRadius, qreal blurRadius, const QColor& color, qreal devicePixelRatio)
{
    // The extent is not in the key, as paintRoundedShadow derives it from the blur radius.
    return QStringLiteral("%1x%2/%3/%4/%5/%6")
        .arg(core.width())
        .arg(core.height())
        .arg(cornerRadius)
        .arg(blurRadius)
        .arg(color.rgba())
        .arg(devicePixelRatio);
}

/// Main thread only, like all drawing. Most cards share one nine-slice picture per radius
/// and scheme; only cards too small for it get their own, by size class.
QCache<QString, QImage>& shadowCache()
{
    static QCache<QString, QImage> cache(64);
    return cache;
}

const QImage& cachedShadow(QSizeF core, qreal cornerRadius, qreal blurRadius, qreal extent, const QColor& color,
    qreal devicePixelRatio)
{
    const QString key = shadowKey(core, cornerRadius, blurRadius, color, devicePixelRatio);
    if (QImage* found = shadowCache().object(key))
        return *found;
    auto* image = new QImage(renderShadow(core, cornerRadius, blurRadius, extent, color, devicePixelRatio));
    shadowCache().insert(key, image);
    // The cache owns the image and may delete it at a later insert, so a caller has to draw with
    // the reference before asking for another.
    return *image;
}

} // namespace

QPainterPath roundedRectPath(const QRectF& rect, qreal cornerRadius)
{
    QPainterPath path;
    // A radius over half the shorter side is cut down: 18 in a 40 x 20 rectangle becomes 10.
    const qreal radius = std::min(cornerRadius, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QLinearGradient TAVSurfaceModifier::fillGradient(const QRectF& rect) const
{
    if (dark) {
        return prominent ? theme::diagonalGradient(rect, {rgb(0.095, 0.125, 0.225), rgb(0.05, 0.067, 0.135)})
                         : theme::diagonalGradient(rect, {rgb(0.072, 0.095, 0.17), rgb(0.045, 0.06, 0.115)});
    }
    return prominent ? theme::diagonalGradient(rect, {rgb(1, 1, 1, 0.98), rgb(0.9, 0.94, 1.0)})
                     : theme::diagonalGradient(rect, {rgb(1, 1, 1, 0.92), rgb(0.925, 0.955, 1.0)});
}

QLinearGradient TAVSurfaceModifier::strokeGradient(const QRectF& rect) const
{
    if (dark)
        return theme::diagonalGradient(rect, {rgb(1, 1, 1, 0.18), withOpacity(theme::themeBlue(), 0.2), rgb(1, 1, 1, 0.055)});
    return theme::diagonalGradient(
        rect, {rgb(1, 1, 1, 0.95), withOpacity(theme::themeBlue(), 0.22), rgb(0.48, 0.57, 0.75, 0.38)});
}

TAVSurfaceModifier::Shadow TAVSurfaceModifier::shadow() const
{
    return Shadow{
        .color = dark ? rgb(0, 0, 0, 0.34) : rgb(0.15, 0.25, 0.48, 0.17),
        .radius = prominent ? 20.0 : 12.0,
        .offset = QPointF(0, prominent ? 9.0 : 5.0),
    };
}

QMarginsF TAVSurfaceModifier::shadowMargins() const
{
    const Shadow s = shadow();
    // A prominent card has a radius of 20 and an offset of 9 down, so the extent is 30 and the
    // margins are 30 left and right, 21 above and 39 below.
    const qreal extent = std::ceil(s.radius * 1.5);
    return QMarginsF(std::max(0.0, extent - s.offset.x()), std::max(0.0, extent - s.offset.y()),
        extent + s.offset.x(), extent + s.offset.y());
}

void TAVSurfaceModifier::paintSurface(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(rect, cornerRadius), fillGradient(rect));
    // Half a pixel in, so the 1-pixel outline lands on whole pixels.
    QPen pen(QBrush(strokeGradient(rect)), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRectPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, cornerRadius - 0.5)));
    painter.restore();
}

void TAVSurfaceModifier::paintShadow(QPainter& painter, const QRectF& rect) const
{
    paintRoundedShadow(painter, rect, cornerRadius, shadow());
}

void paintRoundedShadow(
    QPainter& painter, const QRectF& rect, qreal cornerRadius, const TAVSurfaceModifier::Shadow& s)
{
    if (rect.isEmpty())
        return;
    const qreal extent = std::ceil(s.radius * 1.5);
    const qreal devicePixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF target = rect.translated(s.offset).adjusted(-extent, -extent, extent, extent);
    // A corner slice holds the blur outside the card, the corner and the blur inside it.
    const qreal slice = 2 * extent + cornerRadius;
    const qreal middle = 2;
    // With a shadow radius of 12 and corners of 18, the extent is 18 and a slice 54, so the target
    // must be at least 110 wide and high, which is a card of 74 x 74.
    const bool fitsNineSlice = target.width() >= 2 * slice + middle && target.height() >= 2 * slice + middle;
    if (!fitsNineSlice) {
        // Small cards: one picture per size class of 4 pixels.
        const QSizeF core(std::ceil(rect.width() / 4) * 4, std::ceil(rect.height() / 4) * 4);
        // A card 50 wide uses the picture for 52, squeezed into its own target, so cards of nearly
        // the same size share one picture.
        const QImage& image = cachedShadow(core, cornerRadius, s.radius, extent, s.color, devicePixelRatio);
        painter.drawImage(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
        return;
    }
    // This is the smallest card that fits the slices, 74 x 74 in the example above. It does not
    // depend on rect, so larger cards with the same corners, shadow and ratio share the picture.
    const QSizeF core(2 * slice + middle - 2 * extent, 2 * slice + middle - 2 * extent);
    const QImage& image = cachedShadow(core, cornerRadius, s.radius, extent, s.color, devicePixelRatio);
    const qreal px = devicePixelRatio;
    const qreal xs[] = {target.left(), target.left() + slice, target.right() - slice, target.right()};
    const qreal ys[] = {target.top(), target.top() + slice, target.bottom() - slice, target.bottom()};
    // Source positions are in image pixels, hence the ratio, while the target's are logical.
    // Corners keep their size and only the 2-pixel middle is stretched.
    const qreal sxs[] = {0, slice * px, (slice + middle) * px, qreal(image.width())};
    const qreal sys[] = {0, slice * px, (slice + middle) * px, qreal(image.height())};
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF to(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF from(QPointF(sxs[column], sys[row]), QPointF(sxs[column + 1], sys[row + 1]));
            painter.drawImage(to, image, from);
        }
    }
    painter.restore();
}

} // namespace tav
