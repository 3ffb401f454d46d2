#include "platform/linux/InProcessEventTaps.h"

#include "platform/ModifierKeys.h"
#include "platform/linux/LinuxKeyCodes.h"
#include "platform/linux/QtKeyCodes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace tav::platform {

namespace {

// X11 and Wayland key codes are the kernel's plus 8.
constexpr quint32 xkbKeyCodeOffset = 8;

std::optional<qint64> buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::BackButton:
        return 3;
    case Qt::ForwardButton:
        return 4;
    default:
        break;
    }
    // ExtraButton3 and up follow in order.
    for (int n = 5; n < 32; ++n) {
        if (button == Qt::MouseButton(Qt::ExtraButton3 << (n - 5)))
            return n;
    }
    return std::nullopt;
}

qint64 wholeLines(int& remainder, int eighths)
{
    remainder += eighths;
    const qint64 lines = remainder / 120;
    remainder -= int(lines * 120);
    return lines;
}

} // namespace

quint64 QtInputTranslator::flags() const
{
    quint64 word = 0;
    for (qint64 code : m_heldModifierKeys) {
        if (const ModifierKey* key = modifierKey(code))
            word |= key->flag | key->deviceBit;
    }
    return word;
}

std::optional<InputEvent> QtInputTranslator::translate(const QEvent& event)
{
    InputEvent e;
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        const bool down = event.type() == QEvent::KeyPress;
        const quint32 scanCode = key.nativeScanCode();
        const std::optional<qint64> code = scanCode >= xkbKeyCodeOffset
            ? linuxinput::storedKeyCode(quint16(scanCode - xkbKeyCodeOffset))
            : linuxinput::storedKeyCodeOfQtKey(key.key());
        if (!code)
            return std::nullopt;
        e.keyCode = *code;
        // The flags follow our own set of held keys, however the platform reports a modifier's own press.
        if (modifierKey(*code)) {
            if (down)
                m_heldModifierKeys.insert(*code);
            else
                m_heldModifierKeys.remove(*code);
            e.type = InputEventType::flagsChanged;
        } else {
            e.type = down ? InputEventType::keyDown : InputEventType::keyUp;
            e.isAutorepeat = key.isAutoRepeat();
        }
        e.flags = flags();
        return e;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        const std::optional<qint64> button = buttonNumber(mouse.button());
        if (!button)
            return std::nullopt;
        e.type = mouseButtonType(*button, event.type() != QEvent::MouseButtonRelease);
        e.mouseButton = *button;
        e.location = mouse.globalPosition();
        e.flags = flags();
        return e;
    }
    case QEvent::Wheel: {
        const auto& wheel = static_cast<const QWheelEvent&>(event);
        e.type = InputEventType::scrollWheel;
        e.location = wheel.globalPosition();
        e.flags = flags();
        // Axis 1 is vertical (positive up), axis 2 horizontal (positive left), as in Qt.
        if (!wheel.pixelDelta().isNull()) {
            e.scrollIsContinuous = true;
            e.scrollPointDeltaAxis1 = wheel.pixelDelta().y();
            e.scrollPointDeltaAxis2 = wheel.pixelDelta().x();
            e.scrollFixedDeltaAxis1 = wheel.pixelDelta().y();
            e.scrollFixedDeltaAxis2 = wheel.pixelDelta().x();
        } else {
            e.scrollLineDeltaAxis1 = wholeLines(m_verticalRemainder, wheel.angleDelta().y());
            e.scrollLineDeltaAxis2 = wholeLines(m_horizontalRemainder, wheel.angleDelta().x());
            e.scrollFixedDeltaAxis1 = wheel.angleDelta().y() / 120.0;
            e.scrollFixedDeltaAxis2 = wheel.angleDelta().x() / 120.0;
        }
        switch (wheel.phase()) {
        case Qt::ScrollBegin:
            e.scrollPhase = ScrollPhase::began;
            break;
        case Qt::ScrollUpdate:
            e.scrollPhase = ScrollPhase::changed;
            break;
        case Qt::ScrollEnd:
            e.scrollPhase = ScrollPhase::ended;
            break;
        case Qt::ScrollMomentum:
            e.momentumPhase = MomentumPhase::continuing;
            break;
        case Qt::NoScrollPhase:
            break;
        }
        return e;
    }
    default:
        return std::nullopt;
    }
}

InProcessEventTaps::InProcessEventTaps()
{
    // The filter runs on the main thread and answers at once: only the main queue can be served.
    TapChain::Hooks hooks;
    hooks.mayAttach = [](const Queue& queue) { return queue.isCurrent(); };
    m_taps = TapChain::make(std::move(hooks));
    // Always watching, so the held modifier keys are known when a tap is enabled.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

InProcessEventTaps::~InProcessEventTaps() = default;

std::unique_ptr<EventTap> InProcessEventTaps::createSessionTap(
    TapPlacement placement, EventTypeMask mask, EventTapCallback callback)
{
    return m_taps->add(placement, mask, std::move(callback));
}

bool InProcessEventTaps::anyEnabled(InputEventType type) const
{
    return m_taps->anyEnabled(type);
}

bool InProcessEventTaps::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While a tap takes keys, no menu shortcut of TAV's fires before it sees them: the key
        // arrives as a plain key press instead.
        if (anyEnabled(InputEventType::keyDown)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    // Input reaches a window first and only then its widgets: taking it at the window sees each
    // event once and swallows it before any widget does.
    if (!watched->isWindowType())
        return false;
    std::optional<InputEvent> translated = m_translator.translate(*event);
    if (!translated)
        return false;
    // Every tap attaches to the main queue, so each is called here and now.
    if (m_taps->dispatch(*translated, {}) == TapDecision::swallow) {
        event->accept();
        return true;
    }
    return false;
}

} // namespace tav::platform
