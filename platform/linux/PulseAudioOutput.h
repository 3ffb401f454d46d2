#pragma once
// The default output (sink) of the PulseAudio server, which PipeWire desktops
// serve too: its volume as the main volume, 0 to 1 at the server's normal level.
// The client library runs its own thread; each call waits for the server's
// answer, so call it off the main thread. Without a server there is no device.
// Mute is the user's: TAV never changes it.

#include "platform/AudioOutput.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace tav::platform {

class PulseAudioOutput final : public AudioOutput {
public:
    /// `server` as in $PULSE_SERVER; empty: the library's own choice. Connects on first use and
    /// again after the server went away.
    explicit PulseAudioOutput(QByteArray server = {});
    ~PulseAudioOutput() override;

    /// The default sink's index plus one (0 means "none" to callers).
    std::optional<AudioDeviceId> defaultOutputDevice() const override;
    /// Only the main volume (element 0); the server balances the channels itself.
    bool hasVolume(AudioDeviceId device, quint32 element) const override;
    bool isVolumeSettable(AudioDeviceId device, quint32 element) const override;
    /// The loudest channel's volume, 1 at the normal level (more when amplified).
    std::optional<float> volume(AudioDeviceId device, quint32 element) const override;
    /// Scales every channel so the loudest is at `value`, keeping the balance.
    bool setVolume(AudioDeviceId device, quint32 element, float value) override;
    std::optional<std::array<quint32, 2>> preferredStereoChannels(AudioDeviceId) const override
    {
        return std::nullopt;
    }

    /// Whether the sink is muted; absent when it cannot be read.
    std::optional<bool> isMuted(AudioDeviceId device) const;

private:
    struct Connection;
    struct SinkState {
        quint32 index = 0;
        float volume = 0;
        bool muted = false;
    };

    Connection* connectionLocked() const;
    std::optional<SinkState> sinkLocked(AudioDeviceId device) const;

    QByteArray m_server;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Connection> m_connection;
};

} // namespace tav::platform
