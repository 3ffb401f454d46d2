/*
 * Paints a two-state switch with QPainter and gives assistive technology its value. The button
 * base class holds the checked, pressed and focus state, and each paint reads it afresh, so there
 * is no second copy to keep in step. The constructor registers a factory from which Qt obtains the
 * accessible object, and that object reads the widget live.
 */
#include "TAV/windows/look/ToggleSwitch.h"

#include "TAV/windows/look/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace tav {

namespace {

// Reads the switch's own value and checked state, which a plain widget interface would not.
class AccessibleToggleSwitch final : public QAccessibleWidget {
public:
    explicit AccessibleToggleSwitch(ToggleSwitch* widget)
        : QAccessibleWidget(widget, QAccessible::CheckBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return toggle()->accessibleValue();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = toggle()->isChecked();
        return s;
    }

private:
    ToggleSwitch* toggle() const { return static_cast<ToggleSwitch*>(widget()); }
};

QAccessibleInterface* accessibleToggleSwitch(const QString& className, QObject* object)
{
    // The name has to match the meta-object's class name, namespace included, or the switch would
    // get Qt's default interface. Null tells Qt to go on to its other factories.
    if (className == QLatin1String("tav::ToggleSwitch") && object && object->isWidgetType())
        return new AccessibleToggleSwitch(static_cast<ToggleSwitch*>(object));
    return nullptr;
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    // A function-local static is initialised once, so the first switch installs the factory and
    // later ones do not add it again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleToggleSwitch);
        return true;
    }();
    Q_UNUSED(installed);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
}

void ToggleSwitch::setDark(bool dark)
{
    m_dark = dark;
    update();
}

void ToggleSwitch::setAccessibleValue(const QString& value)
{
    if (m_accessibleValue == value)
        return;
    // Stored before the event goes out, because a listener that answers by asking for the value
    // reads this field.
    m_accessibleValue = value;
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::SwitchLook look = theme::switchLook(isChecked(), isEnabled(), m_dark);
    painter.setOpacity(look.opacity);
    // At 38 by 22 the track is 37 by 21 with radius 10.5. The knob is then 17 wide, at x 2.5 when
    // off and 37.5 - 2 - 17 = 18.5 when on.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.track);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    // The shadow is the knob's circle set 0.6 lower; drawn first, it shows only as a rim below.
    painter.setBrush(theme::rgb(0, 0, 0, 0.18));
    painter.drawEllipse(QRectF(x, track.top() + 2.6, knob, knob));
    painter.setBrush(isDown() ? QColor(235, 235, 240) : QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        // Outside the track, so it shows on the accent of an on switch too.
        painter.setOpacity(1);
        painter.setPen(QPen(theme::withOpacity(theme::systemAccent(m_dark), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

} // namespace tav
