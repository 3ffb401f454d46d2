/*
 * Answers volume queries and writes from a map of devices, each with its own sets of existing,
 * settable and failing elements. Every method takes the one mutex for its whole body; it is not
 * recursive, so no method here may call another. Successful writes change the stored device and
 * are also logged in order.
 */
#include "platform/sim/VirtualAudioOutput.h"

namespace tav::sim {

std::optional<platform::AudioDeviceId> VirtualAudioOutput::defaultOutputDevice() const
{
    std::lock_guard lock(m_mutex);
    return m_defaultOutput;
}

bool VirtualAudioOutput::hasVolume(platform::AudioDeviceId device, quint32 element) const
{
    std::lock_guard lock(m_mutex);
    // For an unknown device value() yields a default-constructed one with no volumes, so the
    // answer is false.
    return m_devices.value(device).volumes.contains(element);
}

bool VirtualAudioOutput::isVolumeSettable(platform::AudioDeviceId device, quint32 element) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.constFind(device);
    // Being listed in settable is not enough: an element without a volume entry still counts as
    // not settable.
    return it != m_devices.cend() && it->volumes.contains(element) && it->settable.contains(element);
}

std::optional<float> VirtualAudioOutput::volume(platform::AudioDeviceId device, quint32 element) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.constFind(device);
    // An element with a failing read gives no value here although hasVolume() still reports it.
    if (it == m_devices.cend() || !it->volumes.contains(element) || it->failingReads.contains(element))
        return std::nullopt;
    return it->volumes.value(element);
}

bool VirtualAudioOutput::setVolume(platform::AudioDeviceId device, quint32 element, float value)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.find(device);
    // Every refusal is decided before anything is stored, so a refused write shows up neither in
    // the volume nor in writes().
    if (it == m_devices.end() || !it->volumes.contains(element) || !it->settable.contains(element)
        || it->failingWrites.contains(element))
        return false;
    it->volumes.insert(element, value);
    m_writes.append({device, element, value});
    return true;
}

std::optional<std::array<quint32, 2>> VirtualAudioOutput::preferredStereoChannels(
    platform::AudioDeviceId device) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.constFind(device);
    if (it == m_devices.cend())
        return std::nullopt;
    return it->preferredStereoChannels;
}

void VirtualAudioOutput::setDevice(platform::AudioDeviceId id, const VirtualAudioDevice& device)
{
    std::lock_guard lock(m_mutex);
    // Replaces the whole entry, volumes and failure sets included; the log of earlier writes
    // stays.
    m_devices.insert(id, device);
}

void VirtualAudioOutput::removeDevice(platform::AudioDeviceId id)
{
    std::lock_guard lock(m_mutex);
    m_devices.remove(id);
}

void VirtualAudioOutput::setDefaultOutputDevice(std::optional<platform::AudioDeviceId> id)
{
    std::lock_guard lock(m_mutex);
    m_defaultOutput = id;
}

std::optional<VirtualAudioDevice> VirtualAudioOutput::device(platform::AudioDeviceId id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.constFind(id);
    if (it == m_devices.cend())
        return std::nullopt;
    return *it;
}

QList<VolumeWrite> VirtualAudioOutput::writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

} // namespace tav::sim
