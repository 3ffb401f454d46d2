#include "platform/linux/LinuxInput.h"

#include "platform/linux/LinuxDeviceReader.h"
#include "platform/linux/LinuxKeyCodes.h"
#include "platform/linux/LinuxOutputDevice.h"

#include <algorithm>
#include <string_view>

namespace tav::platform {

using namespace linuxinput;

bool linuxinput::isEventDeviceNode(const QString& node)
{
    const QLatin1String prefix("/dev/input/event");
    if (!node.startsWith(prefix))
        return false;
    const QStringView number = QStringView(node).mid(prefix.size());
    return !number.isEmpty() && number.size() <= 6
        && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The backend's wiring: TAV's output device, and the reader that feeds the tap chain and writes to it.
struct LinuxInput::State {
    Scheduler& scheduler;
    const std::shared_ptr<InputDeviceSystem> system;
    const std::shared_ptr<LinuxOutputDevice> output;
    DeviceReader reader;

    State(Scheduler& s, std::shared_ptr<InputDeviceSystem> d, double timeout)
        : scheduler(s)
        , system(std::move(d))
        , output(std::make_shared<LinuxOutputDevice>(system, s.clock()))
        , reader(s, system, output, timeout)
    {
    }

    quint64 now() const { return scheduler.clock().uptimeNanoseconds(); }
};

LinuxInput::LinuxInput(
    Scheduler& scheduler, std::unique_ptr<InputDeviceSystem> system, double timeout)
    : m_state(std::make_shared<State>(scheduler, std::move(system), timeout))
{
    static_assert(std::string_view(outputDeviceName) == LinuxOutputDevice::name);
}

LinuxInput::~LinuxInput()
{
    stop();
}

void LinuxInput::stop()
{
    m_state->output->refuse();
    m_state->reader.stop();
    m_state->output->close();
}

bool LinuxInput::preflightListenAccess() const
{
    for (const QString& node : m_state->system->eventDeviceNodes()) {
        if (!isEventDeviceNode(node))
            continue;
        QString error;
        const auto device = m_state->system->open(node, error);
        if (device && isKeyboard(*device) && device->name() != QLatin1String(outputDeviceName))
            return true;
    }
    return false;
}

bool LinuxInput::requestListenAccess()
{
    return preflightListenAccess();
}

bool LinuxInput::preflightPostAccess() const
{
    if (m_state->output->exists())
        return true;
    if (m_state->output->refuses())
        return false;
    return m_state->system->canCreateOutput();
}

bool LinuxInput::requestPostAccess()
{
    return preflightPostAccess();
}

std::unique_ptr<EventTap> LinuxInput::createSessionTap(
    TapPlacement placement, EventTypeMask mask, EventTapCallback callback)
{
    if (!preflightListenAccess() || !m_state->output->ensure())
        return nullptr;
    m_state->reader.ensureReading();
    return m_state->reader.taps()->add(placement, mask, std::move(callback));
}

std::shared_ptr<RunLoop> LinuxInput::makeReaderRunLoop()
{
    return m_state->reader.makeRunLoop();
}

std::optional<EventSource> LinuxInput::makeEventSource(EventSourceState state)
{
    return EventSource{state};
}

std::optional<InputEvent> LinuxInput::makeKeyboardEvent(const EventSource&, qint64 keyCode, bool isDown)
{
    if (!linuxKeyCode(keyCode))
        return std::nullopt;
    InputEvent event;
    event.type = isDown ? InputEventType::keyDown : InputEventType::keyUp;
    event.keyCode = keyCode;
    event.timestamp = m_state->now();
    return event;
}

std::optional<InputEvent> LinuxInput::makeMouseEvent(
    const EventSource&, InputEventType type, QPointF location, qint64 button)
{
    if (!linuxButtonCode(button))
        return std::nullopt;
    InputEvent event;
    event.type = type;
    event.mouseButton = button;
    event.timestamp = m_state->now();
    event.location = location;
    return event;
}

std::optional<InputEvent> LinuxInput::copyEvent(const InputEvent& event)
{
    return event;
}

quint64 LinuxInput::modifierFlags(EventSourceState state) const
{
    const DeviceReader& reader = m_state->reader;
    if (state == EventSourceState::hidSystem)
        return reader.heldFlags() | reader.capsFlag();
    return reader.grabbedFlags() | m_state->output->flags() | reader.capsFlag();
}

bool LinuxInput::post(const InputEvent& event)
{
    std::vector<RawInputEvent> events;
    if (!encodePosted(event, m_state->now(), events))
        return false;
    if (!m_state->output->post(events))
        return false;
    m_state->reader.taps()->notify(event);
    return true;
}

bool LinuxInput::postToProcess(qint32, const InputEvent& event)
{
    std::vector<RawInputEvent> events;
    if (!encodePosted(event, m_state->now(), events))
        return false;
    return m_state->output->post(events);
}

QList<LinuxInput::DeviceInfo> LinuxInput::devices() const
{
    QList<DeviceInfo> infos;
    for (const auto& device : m_state->reader.devices())
        infos.append({device.node, device.name, device.isGrabbed});
    return infos;
}

} // namespace tav::platform
