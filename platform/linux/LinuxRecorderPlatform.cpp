#include "platform/linux/LinuxRecorderPlatform.h"

#include <QCursor>
#include <QGuiApplication>

namespace tav::platform {

quint64 LinuxRecorderPlatform::flagsOfQtModifiers(Qt::KeyboardModifiers modifiers)
{
    return (modifiers.testFlag(Qt::ControlModifier) ? EventFlag::command : 0)
        | (modifiers.testFlag(Qt::AltModifier) ? EventFlag::option : 0)
        | (modifiers.testFlag(Qt::ShiftModifier) ? EventFlag::shift : 0)
        | (modifiers.testFlag(Qt::MetaModifier) ? EventFlag::control : 0);
}

std::unique_ptr<EventTap> LinuxRecorderPlatform::ChosenTaps::createSessionTap(
    TapPlacement placement, EventTypeMask mask, EventTapCallback callback)
{
    if (usesBackend())
        return m_backend->createSessionTap(placement, mask, std::move(callback));
    return m_inProcess.createSessionTap(placement, mask, std::move(callback));
}

LinuxRecorderPlatform::LinuxRecorderPlatform(
    Scheduler& scheduler, std::function<void()> beep, LinuxInput* backend)
    : m_chosenTaps(m_taps, backend)
    , m_backend(backend)
    , m_services{scheduler, m_chosenTaps, m_access,
          [this] {
              // Qt's keyboard state knows only what reached TAV's windows; the backend knows every
              // keyboard's.
              if (m_chosenTaps.usesBackend())
                  return m_backend->modifierFlags(EventSourceState::combinedSession);
              return flagsOfQtModifiers(QGuiApplication::queryKeyboardModifiers());
          },
          [] { return QPointF(QCursor::pos()); }, std::move(beep)}
{
}

} // namespace tav::platform
