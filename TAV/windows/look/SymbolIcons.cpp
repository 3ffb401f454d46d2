/*
 * Turns SVG pictures from the resources into tinted pixmaps and icons. pixmap looks in the cache
 * first and, on a miss, finds the picture with resourcePath, draws it with render and stores the
 * result. icon wraps a name and colour in an engine that goes back through pixmap for the size,
 * ratio and mode it is asked for, so icons and direct callers share one cache.
 */
#include "TAV/windows/look/SymbolIcons.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QHashFunctions>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace tav::SymbolIcons {

namespace {

const QString directory = QStringLiteral(":/TAV/symbols/");

/// Looked up on every paint, so it is built without formatting text.
struct CacheKey {
    QString name;
    int pixelSize = 0;
    QRgb rgba = 0;
    qreal devicePixelRatio = 1;

    bool operator==(const CacheKey&) const = default;
    friend size_t qHash(const CacheKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.name, key.pixelSize, key.rgba, key.devicePixelRatio);
    }
};

QPixmap render(const QString& path, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // Size 16 at a ratio of 1.5 is drawn 24 pixels wide and still counts as 16 logical pixels,
    // because the ratio is set on the pixmap at the end.
    const int side = qMax(1, qRound(pixelSize * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF size = renderer.viewBoxF().size();
    if (size.isEmpty())
        size = QSizeF(renderer.defaultSize());
    // The picture keeps its proportions and is centred: a 20 x 10 view box in a side of 24 becomes
    // 24 x 12, 6 pixels down.
    size.scale(side, side, Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((side - size.width()) / 2, (side - size.height()) / 2), size));
    // One colour over whatever the picture was drawn in; its shape stays in the alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    // Painting has to end before the image is moved into the pixmap.
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

/// Main thread only, like all drawing.
QCache<CacheKey, QPixmap>& cache()
{
    // Each entry costs 1, the default, so the limit is 512 pixmaps.
    static QCache<CacheKey, QPixmap> pixmaps(512);
    return pixmaps;
}

/// Draws the symbol at whatever size and ratio a button or menu asks for.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(color)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qMin(rect.width(), rect.height());
        const QPixmap image = pixmapFor(side, ratio, mode, state);
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0),
            image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmapFor(qMin(size.width(), size.height()), 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is taken as device pixels: 32 at a scale of 2 gives a side of 16, which pixmapFor
        // draws with 32 pixels again.
        return pixmapFor(qRound(qMin(size.width(), size.height()) / scale), scale, mode, state);
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("tav.symbol"); }

private:
    QPixmap pixmapFor(int side, qreal ratio, QIcon::Mode mode, QIcon::State) const
    {
        // A disabled icon gets 0.4 of the colour's alpha, which makes a cache entry of its own;
        // the on and off states look alike.
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        return SymbolIcons::pixmap(m_name, side, color, ratio);
    }

    QString m_name;
    QColor m_color;
};

} // namespace

QString resourcePath(const QString& name)
{
    const QString path = directory + name + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

QStringList names()
{
    QStringList result;
    // Dropping the 4 characters of ".svg" keeps the dots inside a name.
    for (const QString& file : QDir(directory).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        result.append(file.chopped(4));
    return result;
}

QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    const CacheKey key{name, pixelSize, color.rgba(), devicePixelRatio};
    if (const QPixmap* found = cache().object(key))
        return *found;
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return {};
    QPixmap rendered = render(path, pixelSize, color, devicePixelRatio);
    // A null pixmap is not stored, so a picture that fails to load is tried again at the next
    // call.
    if (!rendered.isNull())
        cache().insert(key, new QPixmap(rendered));
    return rendered;
}

QIcon icon(const QString& name, const QColor& color)
{
    // The QIcon takes ownership of the engine; nothing is drawn until a size is asked for.
    return QIcon(new SymbolIconEngine(name, color));
}

} // namespace tav::SymbolIcons
