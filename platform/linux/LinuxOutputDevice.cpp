#include "platform/linux/LinuxOutputDevice.h"

#include "platform/linux/LinuxKeyCodes.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace tav::platform::linuxinput {

namespace {

std::optional<std::pair<qint64, bool>> postedButton(const InputEvent& event)
{
    switch (event.type) {
    case InputEventType::leftMouseDown:
        return std::pair<qint64, bool>{0, true};
    case InputEventType::leftMouseUp:
        return std::pair<qint64, bool>{0, false};
    case InputEventType::rightMouseDown:
        return std::pair<qint64, bool>{1, true};
    case InputEventType::rightMouseUp:
        return std::pair<qint64, bool>{1, false};
    case InputEventType::otherMouseDown:
        return std::pair<qint64, bool>{event.mouseButton, true};
    case InputEventType::otherMouseUp:
        return std::pair<qint64, bool>{event.mouseButton, false};
    default:
        return std::nullopt;
    }
}

} // namespace

// The modifier keys' table is the platform's one (ModifierKeys); Linux keys reach it through the key table.
const ModifierKey* modifierOfLinuxKey(quint16 code)
{
    const auto stored = storedKeyCode(code);
    return stored ? modifierKey(*stored) : nullptr;
}

const std::vector<quint16>& modifierLinuxCodes()
{
    static const std::vector<quint16> codes = [] {
        std::vector<quint16> list;
        for (quint16 code = 0; code < KEY_CNT; ++code)
            if (modifierOfLinuxKey(code))
                list.push_back(code);
        return list;
    }();
    return codes;
}

// Axis 2 is positive to the left, the horizontal wheel positive to the right.
void appendScroll(std::vector<RawInputEvent>& out, const InputEvent& event, quint64 timestamp)
{
    const double unitsPerDelta = event.scrollIsContinuous ? hiResPerLine / pointsPerLine : hiResPerLine;
    const auto clampValue = [](double value) {
        return qint32(std::clamp(std::round(value), -1e6, 1e6));
    };
    if (event.scrollLineDeltaAxis1 != 0)
        out.push_back({timestamp, EV_REL, REL_WHEEL, clampValue(double(event.scrollLineDeltaAxis1))});
    if (event.scrollFixedDeltaAxis1 != 0)
        out.push_back({timestamp, EV_REL, REL_WHEEL_HI_RES, clampValue(event.scrollFixedDeltaAxis1 * unitsPerDelta)});
    if (event.scrollLineDeltaAxis2 != 0)
        out.push_back({timestamp, EV_REL, REL_HWHEEL, clampValue(-double(event.scrollLineDeltaAxis2))});
    if (event.scrollFixedDeltaAxis2 != 0)
        out.push_back(
            {timestamp, EV_REL, REL_HWHEEL_HI_RES, clampValue(-event.scrollFixedDeltaAxis2 * unitsPerDelta)});
}

bool encodePosted(const InputEvent& event, quint64 at, std::vector<RawInputEvent>& out)
{
    const auto key = [&](quint16 code, qint32 value) {
        out.push_back({at, EV_KEY, code, value});
        out.push_back({at, EV_SYN, SYN_REPORT, 0});
    };
    switch (event.type) {
    case InputEventType::keyDown:
    case InputEventType::keyUp: {
        const auto code = linuxKeyCode(event.keyCode);
        if (!code)
            return false;
        key(*code, event.type == InputEventType::keyUp ? 0 : (event.isAutorepeat ? 2 : 1));
        return true;
    }
    case InputEventType::flagsChanged: {
        const auto code = linuxKeyCode(event.keyCode);
        if (!code)
            return false;
        if (event.keyCode == KeyCodes::capsLock) {
            key(*code, 1);
            key(*code, 0);
            return true;
        }
        const auto* modifier = modifierKey(event.keyCode);
        if (!modifier)
            return false;
        key(*code, isModifierKeyDown(*modifier, event.flags) ? 1 : 0);
        return true;
    }
    case InputEventType::scrollWheel:
        appendScroll(out, event, at);
        if (out.empty())
            return false;
        out.push_back({at, EV_SYN, SYN_REPORT, 0});
        return true;
    default:
        break;
    }
    if (const auto button = postedButton(event)) {
        const auto code = linuxButtonCode(button->first);
        if (!code)
            return false;
        key(*code, button->second ? 1 : 0);
        return true;
    }
    return false;
}

LinuxOutputDevice::LinuxOutputDevice(std::shared_ptr<InputDeviceSystem> system, const Clock& clock)
    : m_system(std::move(system))
    , m_clock(clock)
{
}

bool LinuxOutputDevice::ensureLocked()
{
    if (m_refuses)
        return false;
    if (m_output)
        return true;
    QString error;
    m_output = m_system->createOutput(QString::fromLatin1(name), error);
    if (!m_output && !m_failureReported) {
        m_failureReported = true;
        qWarning().noquote() << "TAV could not make its virtual input device:" << error;
    }
    return bool(m_output);
}

bool LinuxOutputDevice::ensure()
{
    std::lock_guard lock(m_mutex);
    return ensureLocked();
}

bool LinuxOutputDevice::exists() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_output);
}

bool LinuxOutputDevice::refuses() const
{
    std::lock_guard lock(m_mutex);
    return m_refuses;
}

bool LinuxOutputDevice::isNode(const QString& node) const
{
    std::lock_guard lock(m_mutex);
    return m_output && m_output->node() == node;
}

void LinuxOutputDevice::updateFlagsLocked()
{
    quint64 flags = 0;
    for (const quint16 code : modifierLinuxCodes())
        if (m_down[code])
            if (const auto* key = modifierOfLinuxKey(code))
                flags |= key->flag | key->deviceBit;
    m_flags = flags;
}

bool LinuxOutputDevice::writeLocked(const std::vector<RawInputEvent>& events, quint64 holder)
{
    if (!m_output || !m_output->write(events))
        return false;
    bool modifiersChanged = false;
    for (const auto& event : events) {
        if (event.type != EV_KEY || event.code >= KEY_CNT || event.value == 2)
            continue;
        m_down[event.code] = event.value != 0;
        m_holder[event.code] = holder;
        modifiersChanged = modifiersChanged || modifierOfLinuxKey(event.code);
    }
    if (modifiersChanged)
        updateFlagsLocked();
    return true;
}

bool LinuxOutputDevice::write(const std::vector<RawInputEvent>& events, quint64 holder)
{
    std::lock_guard lock(m_mutex);
    return writeLocked(events, holder);
}

bool LinuxOutputDevice::post(const std::vector<RawInputEvent>& events)
{
    std::lock_guard lock(m_mutex);
    return ensureLocked() && writeLocked(events, postedHolder);
}

void LinuxOutputDevice::releaseLocked(std::optional<quint64> holder)
{
    if (!m_output)
        return;
    std::vector<RawInputEvent> releases;
    const quint64 at = m_clock.uptimeNanoseconds();
    for (std::size_t code = 0; code < KEY_CNT; ++code)
        if (m_down[code] && (!holder || m_holder[code] == *holder))
            releases.push_back({at, EV_KEY, quint16(code), 0});
    if (releases.empty())
        return;
    releases.push_back({at, EV_SYN, SYN_REPORT, 0});
    writeLocked(releases, postedHolder);
}

void LinuxOutputDevice::release(std::optional<quint64> holder)
{
    std::lock_guard lock(m_mutex);
    releaseLocked(holder);
}

bool LinuxOutputDevice::holds(quint16 code, quint64 holder) const
{
    std::lock_guard lock(m_mutex);
    return code < KEY_CNT && m_down[code] && m_holder[code] == holder;
}

void LinuxOutputDevice::refuse()
{
    std::lock_guard lock(m_mutex);
    m_refuses = true;
}

void LinuxOutputDevice::close()
{
    std::lock_guard lock(m_mutex);
    m_refuses = true;
    releaseLocked(std::nullopt);
    m_output.reset();
}

} // namespace tav::platform::linuxinput
