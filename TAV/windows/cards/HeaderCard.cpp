/*
 * Shows the controller's state as three tiles next to a logo and title, placed by hand without a
 * layout. Each controller change runs refresh(), which fills the tiles, arranges again and reports
 * changed content. Measuring and placing both start from the children's size hints and the same
 * headerArrangement() choice, so the height promised to the parent layout matches what arrange()
 * uses. The logo is not a child widget: arrange() sets its rectangle and paintEvent() draws it
 * from a cached pixmap.
 */
#include "TAV/windows/cards/HeaderCard.h"

#include "TAV/controller/ApplicationInformation.h"
#include "TAV/controller/TAVController.h"
#include "TAV/windows/cards/ControllerChanges.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/cards/SystemStatusCard.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace tav {

namespace {

// Shared by the measuring functions and arrange(); a gap changed in only one of them would make
// the reported size disagree with the placement.
constexpr int wideSpacing = 18;
constexpr int spacerMinimum = 16;
constexpr int compactLogoSpacing = 16;
constexpr int compactRowSpacing = 15;
constexpr int titleSpacing = 4;
constexpr int tileSpacing = 9;

QFont tileSymbolFont()
{
    return theme::font(theme::TextStyle::caption, QFont::Bold);
}
QFont tileValueFont()
{
    return theme::font(theme::TextStyle::callout, QFont::Bold);
}
QFont tileTitleFont()
{
    return theme::tracked(theme::systemFont(9, QFont::Bold), 0.9);
}
// The symbol is a square as high as its font's line, so it scales with the text beside it.
int symbolSide()
{
    return QFontMetrics(tileSymbolFont()).height();
}

} // namespace

// The order and the count of three are relied on by refresh(), which pairs entries with tiles by
// index.
QList<MetricTileContent> metricTiles(
    bool listenerActive, StatusKind statusKind, qsizetype enabledBindingCount, const QString& versionText, bool dark)
{
    return {
        {QStringLiteral("Input"),
            listenerActive ? QStringLiteral("wave.3.right.circle.fill") : QStringLiteral("pause.circle.fill"),
            listenerActive ? QStringLiteral("Listening") : QStringLiteral("Paused"),
            listenerActive ? theme::systemGreen(dark) : statusColor(statusKind, dark)},
        // Plain digits: a locale's grouping would turn 1500 into "1,500".
        {QStringLiteral("Active"), QStringLiteral("bolt.fill"), QString::number(enabledBindingCount),
            theme::themeBlue()},
        {QStringLiteral("Version"), QStringLiteral("shippingbox.fill"), versionText, theme::themeViolet()},
    };
}

// An exact fit counts as wide. sizeHint() depends on this, since it offers precisely the natural
// width.
HeaderArrangement headerArrangement(int offeredWidth, int wideRowNaturalWidth)
{
    return offeredWidth >= wideRowNaturalWidth ? HeaderArrangement::wideRow : HeaderArrangement::compactColumn;
}

// MARK: Tile

MetricTile::MetricTile(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MetricTile::setContent(const MetricTileContent& content, bool dark)
{
    // Compared before m_content is overwritten. Only value and title enter sizeHint(); a new tint,
    // symbol or theme needs just a repaint.
    const bool resized = content.value != m_content.value || content.title != m_content.title;
    m_content = content;
    m_dark = dark;
    setAccessibleName(content.title + QStringLiteral(": ") + content.value);
    if (resized) {
        resize(sizeHint());
        updateGeometry();
    }
    update();
}

QSize MetricTile::sizeHint() const
{
    const QFontMetrics value(tileValueFont());
    const QFontMetrics title(tileTitleFont());
    // The numbers here repeat those in paintEvent(): 12 at the sides, 10 above and below, 6 after
    // the symbol and 5 between the rows. Change them together.
    const int valueRow = symbolSide() + 6 + value.horizontalAdvance(m_content.value);
    const int content = std::max(valueRow, title.horizontalAdvance(shownTitle()));
    const int height = 10 + std::max(symbolSide(), value.height()) + 5 + title.height() + 10;
    // Short content is widened to 84: a 50-wide value row gives 12 + 50 + 12 = 74, so the tile
    // takes 84.
    return QSize(std::max(84, 12 + content + 12), height);
}

void MetricTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inside the edge, so the outline's 1-wide stroke, centred on the path, is not
    // clipped by the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = roundedRectPath(area, 12);
    painter.fillPath(shape, theme::insetFill(m_dark, m_dark ? 0.78 : 0.72));
    painter.setPen(QPen(theme::withOpacity(m_content.tint, 0.24), 1));
    painter.drawPath(shape);

    const QFontMetrics value(tileValueFont());
    const int rowHeight = std::max(symbolSide(), value.height());
    const int symbol = symbolSide();
    const QPixmap picture
        = SymbolIcons::pixmap(m_content.symbolName, symbol, m_content.tint, devicePixelRatioF());
    painter.drawPixmap(QPointF(12, 10 + (rowHeight - symbol) / 2.0), picture);
    painter.setFont(tileValueFont());
    painter.setPen(theme::primaryText(m_dark));
    // The width left after the symbol and the right padding: in an 84-wide tile with a 16-wide
    // symbol it starts at 34 and is 84 - 12 - 34 = 38 wide.
    const QRect valueRect(12 + symbol + 6, 10, width() - 12 - (12 + symbol + 6), rowHeight);
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        value.elidedText(m_content.value, Qt::ElideRight, valueRect.width()));
    painter.setFont(tileTitleFont());
    painter.setPen(theme::secondaryText(m_dark));
    const QFontMetrics title(tileTitleFont());
    // Drawing at a point takes the baseline, not the top, hence the added ascent.
    painter.drawText(QPointF(12, 10 + rowHeight + 5 + title.ascent()), shownTitle());
}

// MARK: Card

HeaderCard::HeaderCard(TAVController& controller, bool dark, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_dark(dark)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The compact column is taller than the wide row, so the parent layout has to ask for the
    // height at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_caption = new QLabel(QStringLiteral("TAV  •  INPUT AUTOMATION"), this);
    m_title = new QLabel(QStringLiteral("Tavimo"), this);
    m_tagline = new QLabel(QStringLiteral("One workspace for every trigger, app, and action."), this);
    for (int i = 0; i < 3; ++i)
        m_tiles.append(new MetricTile(this));
    onControllerChanges(m_controller, this, [this] { refresh(); });
    // Comes after the labels and tiles exist, because it styles, fills and arranges them all.
    setDark(dark);
}

void HeaderCard::setDark(bool dark)
{
    m_dark = dark;
    m_shown.forget();
    theme::styleLabel(*m_caption, theme::tracked(theme::systemFont(10, QFont::Bold), 1.4), theme::themeCyan());
    // Fonts are set before refresh(), whose arrange() measures the labels' size hints.
    theme::styleLabel(*m_title, theme::systemFont(29, QFont::Bold), theme::primaryText(dark));
    theme::styleLabel(*m_tagline, theme::font(theme::TextStyle::subheadline, QFont::Medium),
        theme::secondaryText(dark));
    refresh();
}

void HeaderCard::refresh()
{
    const QList<MetricTileContent> contents = metricTiles(m_controller.listenerActive(),
        m_controller.statusKind(), m_controller.derivedState().enabledBindingCount,
        TAVController::versionText(applicationInformation()), m_dark);
    // The tiles must hold their new values before arrange() asks for their sizes.
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setContent(contents[i], m_dark);
    // New content may not resize the card, so resizeEvent() cannot be relied on: a count going
    // from 9 to 10 can widen a tile and even tip the row into the column.
    arrange(width());
    updateGeometry();
    update();
    if (m_shown.changed(contents))
        emit contentChanged();
}

QSize HeaderCard::titleBlockSize() const
{
    int width = 0;
    int height = 0;
    for (const QLabel* label : {m_caption, m_title, m_tagline}) {
        const QSize hint = label->sizeHint();
        width = std::max(width, hint.width());
        height += hint.height();
    }
    // Three labels have two gaps: heights of 12, 35 and 15 give 62 + 2 * 4 = 70.
    return QSize(width, height + 2 * titleSpacing);
}

QSize HeaderCard::tilesRowSize() const
{
    int width = 0;
    int height = 0;
    for (const MetricTile* tile : m_tiles) {
        width += tile->sizeHint().width();
        height = std::max(height, tile->sizeHint().height());
    }
    return QSize(width + tileSpacing * int(m_tiles.size() - 1), height);
}

int HeaderCard::wideRowNaturalWidth() const
{
    // With a 300-wide title block and 270 of tiles: 72 + 18 + 300 + 18 + 16 + 18 + 270 = 712. The
    // title and the tiles are therefore at least 52 apart in the wide row.
    return logoSide + wideSpacing + titleBlockSize().width() + wideSpacing + spacerMinimum + wideSpacing
        + tilesRowSize().width();
}

// Takes the full width, padding included. With titles 70 high and tiles 50, the wide row needs 72
// + 40 = 112 and the column 72 + 15 + 50 + 40 = 177.
int HeaderCard::measuredHeight(int width) const
{
    const int inner = width - 2 * padding;
    const QSize titles = titleBlockSize();
    const QSize tiles = tilesRowSize();
    if (headerArrangement(inner, wideRowNaturalWidth()) == HeaderArrangement::wideRow)
        return std::max({logoSide, titles.height(), tiles.height()}) + 2 * padding;
    return std::max(logoSide, titles.height()) + compactRowSpacing + tiles.height() + 2 * padding;
}

void HeaderCard::arrange(int width)
{
    const int inner = width - 2 * padding;
    const QSize titles = titleBlockSize();
    const QSize tiles = tilesRowSize();
    const HeaderArrangement arrangement = headerArrangement(inner, wideRowNaturalWidth());
    QPoint titleOrigin;
    QPoint tilesOrigin;
    if (arrangement == HeaderArrangement::wideRow) {
        const int height = std::max({logoSide, titles.height(), tiles.height()});
        m_logoRect = QRect(padding, padding + (height - logoSide) / 2, logoSide, logoSide);
        titleOrigin = QPoint(padding + logoSide + wideSpacing, padding + (height - titles.height()) / 2);
        // Anchored to the right edge, so any width beyond the natural one goes into the gap after
        // the title.
        tilesOrigin = QPoint(padding + inner - tiles.width(), padding + (height - tiles.height()) / 2);
    } else {
        const int top = std::max(logoSide, titles.height());
        m_logoRect = QRect(padding, padding + (top - logoSide) / 2, logoSide, logoSide);
        titleOrigin = QPoint(padding + logoSide + compactLogoSpacing, padding + (top - titles.height()) / 2);
        tilesOrigin = QPoint(padding, padding + top + compactRowSpacing);
    }
    m_arrangement = arrangement;
    int y = titleOrigin.y();
    for (QLabel* label : {m_caption, m_title, m_tagline}) {
        const QSize hint = label->sizeHint();
        label->setGeometry(titleOrigin.x(), y, hint.width(), hint.height());
        y += hint.height() + titleSpacing;
    }
    int x = tilesOrigin.x();
    for (MetricTile* tile : m_tiles) {
        const QSize hint = tile->sizeHint();
        tile->setGeometry(x, tilesOrigin.y() + (tiles.height() - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() + tileSpacing;
    }
}

int HeaderCard::heightForWidth(int width) const
{
    return measuredHeight(width);
}

QSize HeaderCard::sizeHint() const
{
    const int width = wideRowNaturalWidth() + 2 * padding;
    // The inner width equals the natural width here, so this is the wide row's height.
    return QSize(width, heightForWidth(width));
}

QSize HeaderCard::minimumSizeHint() const
{
    // A minimum width of 0 lets the parent narrow the card below the wide row, which is how the
    // compact column comes about. The height follows the current width.
    return QSize(0, heightForWidth(width()));
}

void HeaderCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

void HeaderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted before the logo so that the artwork covers it. The corner radius scales with the
    // logo: 72 * 56 / 256 = 15.75.
    QColor shadow = theme::themeBlue();
    shadow.setAlphaF(m_dark ? 0.3 : 0.2);
    // The artwork is a rounded square; its shadow follows that shape.
    paintRoundedShadow(painter, m_logoRect, logoSide * 56.0 / 256.0, {shadow, 15, QPointF(0, 7)});
    if (!m_logoRect.isEmpty())
        painter.drawPixmap(m_logoRect.topLeft(), logoPixmap());
}

const QPixmap& HeaderCard::logoPixmap()
{
    // The artwork is drawn from its vectors only when its size or the screen's ratio changes.
    const qreal ratio = devicePixelRatioF();
    // The stored ratio starts at 0, which no screen has, so the first call always draws. The
    // returned reference is to the member and shows the new picture after a later redraw.
    if (m_logoSize == m_logoRect.size() && m_logoRatio == ratio)
        return m_logo;
    m_logoSize = m_logoRect.size();
    m_logoRatio = ratio;
    // Allocated in device pixels, 108 a side for 72 at ratio 1.5; setting the ratio on the image
    // lets the painter below keep working in logical units.
    QImage image(m_logoRect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it is cleared before the artwork is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer logo(QStringLiteral(":/TAV/Logo.svg"));
    logo.setAspectRatioMode(Qt::KeepAspectRatio);
    logo.render(&painter, QRectF(QPointF(0, 0), m_logoRect.size()));
    // The painter must let go of the image before it is moved into the pixmap.
    painter.end();
    m_logo = QPixmap::fromImage(std::move(image));
    return m_logo;
}

} // namespace tav
