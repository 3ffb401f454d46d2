#include "platform/linux/LinuxRecorderPlatform.h"

#include <QCursor>
#include <QGuiApplication>

namespace tav::platform {

quint64 LinuxRecorderPlatform::flagsOfQtModifiers(Qt::KeyboardModifiers modifiers)
{
    return (modifiers.testFlag(Qt::ControlModifier) ? EventFlag::control : 0)
        | (modifiers.testFlag(Qt::AltModifier) ? EventFlag::option : 0)
        | (modifiers.testFlag(Qt::ShiftModifier) ? EventFlag::shift : 0)
        | (modifiers.testFlag(Qt::MetaModifier) ? EventFlag::command : 0);
}

LinuxRecorderPlatform::LinuxRecorderPlatform(Scheduler& scheduler, std::function<void()> beep)
    : m_services{scheduler, m_taps, m_access,
        [] { return flagsOfQtModifiers(QGuiApplication::queryKeyboardModifiers()); },
        [] { return QPointF(QCursor::pos()); }, std::move(beep)}
{
}

} // namespace tav::platform
