/*
 * Wraps a text onto a limited number of lines and paints them from the top left. layoutLines does
 * the wrapping and eliding for both heightForWidth and paintEvent, so the height a layout reserves
 * is for the same lines that are painted. Setters that change the text or font announce new
 * geometry, while a new colour only repaints.
 */
#include "TAV/windows/look/LineLimitedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tav {

// At least one line is allowed, so a limit of 0 or less acts as 1.
LineLimitedLabel::LineLimitedLabel(int maximumLines, QWidget* parent)
    : QWidget(parent)
    , m_maximumLines(std::max(1, maximumLines))
    , m_font(font())
    , m_color(palette().color(QPalette::WindowText))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void LineLimitedLabel::setTextFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void LineLimitedLabel::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

QStringList LineLimitedLabel::layoutLines(
    const QString& text, const QFont& font, qreal width, int maximumLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    // Line breaks and tabs in a name are shown as spaces: a name is one paragraph.
    QString flat = text;
    for (QChar& c : flat)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 2, the second line is given everything from its start on, not just what
        // wraps there; elidedText returns it unchanged when it fits.
        if (lines.size() == maximumLines - 1) {
            // The last line allowed takes the rest of the text, elided.
            const QString rest = flat.mid(line.textStart());
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    // An empty text or a width of 0 lays out no lines but still keeps the height of one. Two lines
    // at a spacing of 17.25 give 34.5, rounded up to 35.
    const qsizetype lines = std::max<qsizetype>(1, layoutLines(m_text, m_font, width, m_maximumLines).size());
    return int(std::ceil(lines * QFontMetricsF(m_font).lineSpacing()));
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return QSize(
        int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.lineSpacing())));
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout squeeze the label below its text's width.
    return QSize(0, int(std::ceil(QFontMetricsF(m_font).lineSpacing())));
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QFontMetricsF metrics(m_font);
    // drawText at a point takes the baseline, so the first line starts one ascent down.
    qreal y = metrics.ascent();
    for (const QString& line : layoutLines(m_text, m_font, width(), m_maximumLines)) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

} // namespace tav
