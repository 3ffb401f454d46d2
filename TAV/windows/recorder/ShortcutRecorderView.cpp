/*
 * Connects a ShortcutRecorder to a Qt widget in both directions: clicks and focus changes become
 * calls to the recorder, and the recorder's requests to its host become focus moves, window
 * geometry and repaints. m_firstResponder ties the two together and is kept apart from Qt's focus:
 * it turns true only after the recorder's becomeFirstResponder has succeeded, and it stays true
 * when a popup takes the focus. Text, colours and height follow from the recorder's state and that
 * flag, so sizing and painting ask ShortcutRecorderDisplay the same questions.
 */
#include "TAV/windows/recorder/ShortcutRecorderView.h"

#include "TAV/windows/look/KeySymbolText.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tav {

namespace {

// A button for assistive technology, with the recorder's own help and value texts.
class ShortcutRecorderAccessible final : public QAccessibleWidget {
public:
    explicit ShortcutRecorderAccessible(ShortcutRecorderView* view)
        : QAccessibleWidget(view, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* view = static_cast<const ShortcutRecorderView*>(widget());
        switch (t) {
        case QAccessible::Value:
            return view->accessibilityValue();
        case QAccessible::Help:
            return view->accessibilityHelp();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* recorderAccessibleFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<ShortcutRecorderView*>(object))
        return new ShortcutRecorderAccessible(view);
    // Null lets Qt go on to its other factories, so other widgets keep their usual interface.
    return nullptr;
}

// The gradient of a box at an angle (degrees, counter-clockwise from the leading edge), spanning
// the box's projection on that direction.
QLinearGradient angledGradient(const QRectF& box, qreal degrees, const QColor& from, const QColor& to)
{
    // At the -35 degrees used here the direction is about (0.82, 0.57), right and down on screen.
    // For a box of 318.5 by 42.5, half is (0.82 * 318.5 + 0.57 * 42.5) / 2, about 143, which puts
    // `from` on the top left corner and `to` on the bottom right one.
    const qreal radians = degrees * M_PI / 180.0;
    const QPointF direction(std::cos(radians), -std::sin(radians)); // y grows downwards
    const qreal half = (std::abs(direction.x()) * box.width() + std::abs(direction.y()) * box.height()) / 2;
    QLinearGradient gradient(box.center() - direction * half, box.center() + direction * half);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

} // namespace

ShortcutRecorderView::ShortcutRecorderView(
    ShortcutRecorder::Mode mode, platform::RecorderPlatform& platform, bool dark, QWidget* parent)
    : QWidget(parent)
    , m_recorder(mode, platform, *this)
    , m_dark(dark)
{
    static const bool installed = [] {
        QAccessible::installFactory(recorderAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A click takes the focus only once the tap runs (makeFirstResponder); Tab may bring it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ShortcutRecorderView::~ShortcutRecorderView() = default;

void ShortcutRecorderView::setAccessibility(const QString& label, const QString& help, const QString& value)
{
    setAccessibleName(label);
    setAccessibleDescription(help);
    m_accessibilityHelp = help;
    // Hosts call this with unchanged texts too, so an event goes out only for a new value. The
    // member is set before the event, since a client that reacts by asking for the value reads it
    // from there.
    if (value != m_accessibilityValue) {
        m_accessibilityValue = value;
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

QSize ShortcutRecorderView::sizeHint() const
{
    return {ShortcutRecorderDisplay::preferredWidth, heightForWidth(ShortcutRecorderDisplay::preferredWidth)};
}

QSize ShortcutRecorderView::minimumSizeHint() const
{
    return {0, ShortcutRecorderDisplay::preferredHeight};
}

int ShortcutRecorderView::heightForWidth(int width) const
{
    namespace display = ShortcutRecorderDisplay;
    // Takes the text, font and width that paintEvent uses, so the height reported is the one the
    // drawn lines need.
    return display::textLayout(display::displayText(m_recorder, m_firstResponder), display::textFont(), width).height;
}

void ShortcutRecorderView::redraw()
{
    // A text of another length may need another height.
    if (const int height = heightForWidth(width()); height != m_textHeight) {
        m_textHeight = height;
        // Makes the parent layout ask for the height again; update() alone would repaint in the
        // old box.
        updateGeometry();
    }
    update();
}

bool ShortcutRecorderView::hasWindow() const
{
    return isVisible();
}

void ShortcutRecorderView::makeFirstResponder()
{
    if (m_firstResponder)
        return;
    // The control becomes first responder only when its tap started; a failed start leaves the
    // focus where it was.
    if (!m_recorder.becomeFirstResponder())
        return;
    // Set before setFocus, which may call focusInEvent at once: there the flag keeps the recorder
    // from being started a second time.
    m_firstResponder = true;
    setFocus(Qt::MouseFocusReason);
    redraw();
}

void ShortcutRecorderView::makeNoFirstResponder()
{
    if (hasFocus())
        clearFocus(); // resigns through focusOutEvent
    if (m_firstResponder)
        resign();
}

void ShortcutRecorderView::resign()
{
    // Cleared first, so calls the recorder makes back into this host already find the recording
    // over.
    m_firstResponder = false;
    m_recorder.resignFirstResponder();
}

std::optional<QRectF> ShortcutRecorderView::windowFrame() const
{
    if (!hasWindow())
        return std::nullopt;
    return QRectF(window()->frameGeometry());
}

QList<QRectF> ShortcutRecorderView::openPopupFrames() const
{
    QList<QRectF> frames;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() == Qt::Popup)
            frames.append(QRectF(top->frameGeometry()));
    }
    return frames;
}

void ShortcutRecorderView::mousePressEvent(QMouseEvent* event)
{
    // With the Tab-only focus policy Qt moves no focus on a click, so the recorder decides about
    // it. Accepting the event keeps it from the parent widget.
    m_recorder.focusRecorder();
    event->accept();
}

void ShortcutRecorderView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus that arrives by the keyboard starts recording as a click would.
    if (!m_firstResponder && event->reason() != Qt::PopupFocusReason) {
        // A refused start gives the focus back; the focusOutEvent this causes finds the flag false
        // and does not resign. Focus returning from a popup does not get here, since that
        // recording may still be running.
        if (m_recorder.becomeFirstResponder())
            m_firstResponder = true;
        else
            clearFocus();
    }
    redraw();
}

void ShortcutRecorderView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // TAV's own popup menu keeps the recording; any other loss of focus, the window's deactivation
    // included, ends it, so the recorder never reads another application's keys.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (m_firstResponder)
        resign();
}

void ShortcutRecorderView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_firstResponder = false;
    m_recorder.didLeaveWindow();
}

void ShortcutRecorderView::paintEvent(QPaintEvent*)
{
    namespace display = ShortcutRecorderDisplay;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool recording = m_firstResponder;
    const display::Appearance look
        = display::appearance(recording, m_recorder.captureFailureMessage().has_value(), m_dark);
    const QRectF bounds = rect();

    if (recording) {
        // The focus ring follows the box's outline, inside the bounds.
        QPainterPath ring;
        ring.addRoundedRect(bounds.adjusted(1, 1, -1, -1), 10, 10);
        // Painted before the box, which then covers the ring's inner part.
        painter.setPen(QPen(theme::withOpacity(theme::systemAccent(m_dark), 0.3), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }

    QPainterPath box;
    box.addRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    painter.fillPath(box, angledGradient(box.boundingRect(), -35, look.fillFrom, look.fillTo));
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.drawPath(box);

    const QFont font = display::textFont();
    painter.setFont(font);
    painter.setPen(look.text);
    const display::TextLayout text = display::textLayout(display::displayText(m_recorder, recording), font, width());
    const qreal lineHeight = QFontMetricsF(font).height();
    // Centres the block of lines; rounding down starts it on a whole pixel. With a height of 44
    // and one line of 17, 13.5 becomes 13.
    const qreal top = std::floor((bounds.height() - lineHeight * text.lines.size()) / 2);
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const QRectF lineRect(display::textInset, top + i * lineHeight,
            bounds.width() - 2 * display::textInset, lineHeight);
        theme::drawRuns(painter, lineRect, Qt::AlignHCenter, text.lines[i], font);
    }
}

} // namespace tav
