/*
 * Splits a shortcut's text into runs of one font each, then measures, elides and draws the text by
 * those runs. textRuns decides the split, and the measuring and drawing code both start from it,
 * so a width computed here matches what is painted. KeySymbolLabel widens QLabel's size hints by
 * the extra room the runs take and paints through drawRuns when there is more than one run.
 */
#include "TAV/windows/look/KeySymbolText.h"

#include "TAV/windows/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tav::theme {

bool isSmallInMonospacedFace(QChar character)
{
    switch (character.unicode()) {
    case 0x2303: // ⌃
    case 0x2325: // ⌥
    case 0x21E7: // ⇧
    case 0x2318: // ⌘
    case 0x232B: // ⌫
        return true;
    default:
        return false;
    }
}

// Neighbouring characters that want the same font share a run: in the monospaced family "⌘⇧K"
// gives two runs, "⌘⇧" in the proportional font and "K" in the font passed in.
QList<TextRun> textRuns(const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return {};
    // Most texts (every one the Linux desktop names in words) are one run.
    if (font.family() != QLatin1String(monospacedFontFamily)
        || std::none_of(text.begin(), text.end(), isSmallInMonospacedFace))
        return {{text, font}};
    QFont symbolFont = font;
    symbolFont.setFamily(QString::fromLatin1(fontFamily));
    // AnyStyle drops a style hint copied from the monospaced font, so the match goes by the new
    // family.
    symbolFont.setStyleHint(QFont::AnyStyle);
    QList<TextRun> runs;
    for (const QChar character : text) {
        const QFont& wanted = isSmallInMonospacedFace(character) ? symbolFont : font;
        if (runs.isEmpty() || runs.last().font != wanted)
            runs.append({QString(), wanted});
        runs.last().text += character;
    }
    return runs;
}

qreal runsAdvance(const QString& text, const QFont& font)
{
    qreal width = 0;
    for (const TextRun& run : textRuns(text, font))
        width += QFontMetricsF(run.font).horizontalAdvance(run.text);
    return width;
}

QString elidedRunsText(const QString& text, const QFont& font, qreal width)
{
    // The monospaced measure elides first; where the wider symbols still overflow, the room
    // shrinks by the overflow until the runs fit.
    qreal room = width;
    QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, room);
    // Each round takes at least one pixel off, so the loop ends even when the overflow is a
    // fraction: at width 100, runs of 108 set the room to 92, and runs of 100.4 after that set it
    // to 91.
    for (qreal over = runsAdvance(elided, font) - width; over > 0 && room > 0;
         over = runsAdvance(elided, font) - width) {
        room -= std::max<qreal>(1, over);
        elided = QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, std::max<qreal>(0, room));
    }
    return elided;
}

void drawRuns(
    QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text, const QFont& font)
{
    const QList<TextRun> runs = textRuns(text, font);
    if (runs.size() <= 1) {
        painter.setFont(font);
        painter.drawText(box, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        return;
    }
    // The line is as tall as the largest ascent plus the largest descent: with 12 and 4 in a box
    // 20 high, the baseline falls 2 + 12 = 14 below its top.
    qreal width = 0, ascent = 0, descent = 0;
    for (const TextRun& run : runs) {
        const QFontMetricsF metrics(run.font);
        width += metrics.horizontalAdvance(run.text);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    qreal x = box.left();
    if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    else if (alignment & Qt::AlignRight)
        x = box.right() - width;
    // One baseline for every run, the line centred as drawText centres one.
    const qreal baseline = std::round(box.top() + (box.height() - ascent - descent) / 2 + ascent);
    for (const TextRun& run : runs) {
        painter.setFont(run.font);
        painter.drawText(QPointF(x, baseline), run.text);
        x += QFontMetricsF(run.font).horizontalAdvance(run.text);
    }
}

namespace {

/// How much wider the runs draw `text` than its own font alone.
int extraWidth(const QString& text, const QFont& font)
{
    // Rounded up, as QSize holds whole pixels: 4.3 pixels more become 5, and runs narrower than
    // the plain text add nothing.
    const qreal extra = runsAdvance(text, font) - QFontMetricsF(font).horizontalAdvance(text);
    return int(std::ceil(std::max<qreal>(0, extra)));
}

} // namespace

QSize KeySymbolLabel::sizeHint() const
{
    return QLabel::sizeHint() + QSize(extraWidth(text(), font()), 0);
}

QSize KeySymbolLabel::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() + QSize(extraWidth(text(), font()), 0);
}

void KeySymbolLabel::paintEvent(QPaintEvent* event)
{
    if (textRuns(text(), font()).size() <= 1) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    drawRuns(painter, QRectF(contentsRect()), alignment(), text(), font());
}

} // namespace tav::theme
