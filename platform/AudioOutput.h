#pragma once
// The default output device and its volume controls: the main volume and the
// per-channel volumes, each 0 to 1. Any thread.

#include <QtGlobal>

#include <array>
#include <optional>

namespace tav::platform {

using AudioDeviceId = quint32;
/// The element of the main volume; channels count from 1.
inline constexpr quint32 mainVolumeElement = 0;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    /// Absent when there is none or it cannot be read.
    virtual std::optional<AudioDeviceId> defaultOutputDevice() const = 0;
    /// Whether the device has an output volume on that element (0 main, n channel n).
    virtual bool hasVolume(AudioDeviceId device, quint32 element) const = 0;
    virtual bool isVolumeSettable(AudioDeviceId device, quint32 element) const = 0;
    /// Absent on a read error; the value may be anything the driver reports, NaN included.
    virtual std::optional<float> volume(AudioDeviceId device, quint32 element) const = 0;
    /// False on a write error.
    virtual bool setVolume(AudioDeviceId device, quint32 element, float value) = 0;
    /// The channels that play left and right; absent when the device has no such property or it
    /// cannot be read. Either number may be 0.
    virtual std::optional<std::array<quint32, 2>> preferredStereoChannels(AudioDeviceId device) const = 0;
};

} // namespace tav::platform
