#pragma once
// The virtual desktop's audio devices: volumes a test can read back, and
// devices without controls, with failing reads or writes, or missing.

#include "platform/AudioOutput.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <mutex>

namespace tav::sim {

struct VirtualAudioDevice {
    /// Volume of each element that has one (0 main, n channel n).
    QMap<quint32, float> volumes;
    /// Elements whose volume may be written.
    QSet<quint32> settable;
    std::optional<std::array<quint32, 2>> preferredStereoChannels;
    QSet<quint32> failingReads;
    QSet<quint32> failingWrites;
};

struct VolumeWrite {
    platform::AudioDeviceId device = 0;
    quint32 element = 0;
    float value = 0;

    bool operator==(const VolumeWrite&) const = default;
};

class VirtualAudioOutput final : public platform::AudioOutput {
public:
    std::optional<platform::AudioDeviceId> defaultOutputDevice() const override;
    bool hasVolume(platform::AudioDeviceId device, quint32 element) const override;
    bool isVolumeSettable(platform::AudioDeviceId device, quint32 element) const override;
    std::optional<float> volume(platform::AudioDeviceId device, quint32 element) const override;
    /// Writes the value as given; failing writes change nothing.
    bool setVolume(platform::AudioDeviceId device, quint32 element, float value) override;
    std::optional<std::array<quint32, 2>> preferredStereoChannels(
        platform::AudioDeviceId device) const override;

    /// Adds or replaces a device.
    void setDevice(platform::AudioDeviceId id, const VirtualAudioDevice& device);
    void removeDevice(platform::AudioDeviceId id);
    /// The default output may name a device that does not exist (it went away).
    void setDefaultOutputDevice(std::optional<platform::AudioDeviceId> id);
    std::optional<VirtualAudioDevice> device(platform::AudioDeviceId id) const;
    /// Successful writes, oldest first.
    QList<VolumeWrite> writes() const;

private:
    mutable std::mutex m_mutex;
    QMap<platform::AudioDeviceId, VirtualAudioDevice> m_devices;
    std::optional<platform::AudioDeviceId> m_defaultOutput;
    QList<VolumeWrite> m_writes;
};

} // namespace tav::sim
