/*
 * Makes the library's asynchronous requests look like blocking calls. A public method takes
 * m_mutex, obtains a ready connection, locks its loop, sends a request and waits until a callback
 * on the loop's thread has filled a struct on the caller's stack. The mutex is always taken before
 * the loop's lock, and methods ending in Locked expect the mutex to be held. A connection is kept
 * between calls and replaced once it is no longer ready.
 */
#include "platform/linux/PulseAudioOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

namespace tav::platform {

// One context on the library's threaded main loop. Every use holds the loop's lock.
struct PulseAudioOutput::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    // The order matters: stopping joins the loop's thread, so the caller must not hold the loop's
    // lock; after that no callback can run while the context is dropped, and the loop goes last
    // because the context uses its API. The null checks serve connections abandoned half built.
    ~Connection()
    {
        if (loop)
            pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_threaded_mainloop_free(loop);
    }

    bool isReady() const { return context && pa_context_get_state(context) == PA_CONTEXT_READY; }

    // Waits (loop locked) until the operation ends; the library fails it when the server goes away
    // or does not answer in time.
    bool finish(pa_operation* operation)
    {
        // The library returns null when it could not send the request at all.
        if (!operation)
            return false;
        // Waiting releases the loop's lock and takes it again on waking. A change of the context's
        // state also wakes it, so the operation is checked each time.
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop);
        // Done means only that the exchange ended; it may have brought an error, so callers also
        // check what their callback stored.
        const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        pa_operation_unref(operation);
        return done;
    }
};

namespace {

// Not for use in callbacks: they run on the loop's thread, which already holds the lock.
struct Lock {
    explicit Lock(pa_threaded_mainloop* loop)
        : loop(loop)
    {
        pa_threaded_mainloop_lock(loop);
    }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
};

struct SinkReading {
    pa_threaded_mainloop* loop = nullptr;
    bool found = false;
    quint32 index = 0;
    pa_cvolume volume{};
    bool muted = false;
};

void signalLoop(pa_threaded_mainloop* loop)
{
    pa_threaded_mainloop_signal(loop, 0);
}

void contextStateChanged(pa_context*, void* loop)
{
    signalLoop(static_cast<pa_threaded_mainloop*>(loop));
}

// Called once per sink with eol 0, then once more with a non-zero eol for the end or an error.
// Only that last call wakes the waiter. A sink with an invalid volume leaves `found` false.
void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* reading = static_cast<SinkReading*>(data);
    if (eol == 0 && info && pa_cvolume_valid(&info->volume)) {
        reading->found = true;
        reading->index = info->index;
        reading->volume = info->volume;
        reading->muted = info->mute != 0;
    }
    if (eol != 0)
        signalLoop(reading->loop);
}

struct ServerReading {
    pa_threaded_mainloop* loop = nullptr;
    QByteArray defaultSink;
};

void serverInfo(pa_context*, const pa_server_info* info, void* data)
{
    auto* reading = static_cast<ServerReading*>(data);
    // The server's data is valid only during the callback, so the name is copied.
    if (info && info->default_sink_name)
        reading->defaultSink = info->default_sink_name;
    signalLoop(reading->loop);
}

struct Success {
    pa_threaded_mainloop* loop = nullptr;
    bool succeeded = false;
};

void succeeded(pa_context*, int success, void* data)
{
    auto* result = static_cast<Success*>(data);
    result->succeeded = success != 0;
    signalLoop(result->loop);
}

// With PA_VOLUME_NORM at 65536, a volume of 32768 gives 0.5.
float fraction(pa_volume_t volume)
{
    return float(double(volume) / double(PA_VOLUME_NORM));
}

} // namespace

PulseAudioOutput::PulseAudioOutput(QByteArray server)
    : m_server(std::move(server))
{
}

// Defined here because the unique_ptr needs the complete Connection type to delete it.
PulseAudioOutput::~PulseAudioOutput() = default;

PulseAudioOutput::Connection* PulseAudioOutput::connectionLocked() const
{
    if (m_connection) {
        // The loop's lock ends with the inner block, before reset() stops the thread.
        bool ready = false;
        {
            const Lock lock(m_connection->loop);
            ready = m_connection->isReady();
        }
        if (ready)
            return m_connection.get();
        m_connection.reset();
    }
    auto connection = std::make_unique<Connection>();
    connection->loop = pa_threaded_mainloop_new();
    if (!connection->loop)
        return nullptr;
    connection->context = pa_context_new(pa_threaded_mainloop_get_api(connection->loop), "TAV");
    if (!connection->context)
        return nullptr;
    // Set before connecting, since these callbacks are what wakes the wait for readiness below.
    pa_context_set_state_callback(connection->context, contextStateChanged, connection->loop);
    // Never starts a server of its own: no server is a normal state.
    if (pa_context_connect(connection->context, m_server.isEmpty() ? nullptr : m_server.constData(),
            PA_CONTEXT_NOAUTOSPAWN, nullptr)
        < 0)
        return nullptr;
    if (pa_threaded_mainloop_start(connection->loop) < 0)
        return nullptr;
    {
        const Lock lock(connection->loop);
        // Passes through the connecting states until ready; a failed or terminated context ends
        // the attempt.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(connection->context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state))
                return nullptr;
            pa_threaded_mainloop_wait(connection->loop);
        }
    }
    // Only a ready connection is stored, so after a failure the next call starts afresh.
    m_connection = std::move(connection);
    return m_connection.get();
}

std::optional<PulseAudioOutput::SinkState> PulseAudioOutput::sinkLocked(AudioDeviceId device) const
{
    // Device ids are sink indexes plus one: device 4 asks for sink 3, and 0 never reaches the
    // server.
    Connection* connection = device == 0 ? nullptr : connectionLocked();
    if (!connection)
        return std::nullopt;
    const Lock lock(connection->loop);
    SinkReading reading{connection->loop};
    if (!connection->finish(pa_context_get_sink_info_by_index(connection->context, device - 1, sinkInfo, &reading))
        || !reading.found)
        return std::nullopt;
    return SinkState{reading.index, fraction(pa_cvolume_max(&reading.volume)), reading.muted};
}

std::optional<AudioDeviceId> PulseAudioOutput::defaultOutputDevice() const
{
    const std::lock_guard guard(m_mutex);
    Connection* connection = connectionLocked();
    if (!connection)
        return std::nullopt;
    const Lock lock(connection->loop);
    // Two requests are needed: the server gives only the default sink's name, which is then
    // resolved to its index.
    ServerReading server{connection->loop, {}};
    if (!connection->finish(pa_context_get_server_info(connection->context, serverInfo, &server))
        || server.defaultSink.isEmpty())
        return std::nullopt;
    SinkReading sink{connection->loop};
    if (!connection->finish(pa_context_get_sink_info_by_name(
            connection->context, server.defaultSink.constData(), sinkInfo, &sink))
        || !sink.found || sink.index == PA_INVALID_INDEX)
        return std::nullopt;
    return AudioDeviceId(sink.index) + 1;
}

bool PulseAudioOutput::hasVolume(AudioDeviceId device, quint32 element) const
{
    const std::lock_guard guard(m_mutex);
    // The element is compared first, so a wrong one costs no request.
    return element == mainVolumeElement && sinkLocked(device).has_value();
}

bool PulseAudioOutput::isVolumeSettable(AudioDeviceId device, quint32 element) const
{
    // Takes no lock of its own: hasVolume locks m_mutex, which is not recursive.
    return hasVolume(device, element);
}

std::optional<float> PulseAudioOutput::volume(AudioDeviceId device, quint32 element) const
{
    const std::lock_guard guard(m_mutex);
    if (element != mainVolumeElement)
        return std::nullopt;
    const auto sink = sinkLocked(device);
    return sink ? std::optional<float>(sink->volume) : std::nullopt;
}

std::optional<bool> PulseAudioOutput::isMuted(AudioDeviceId device) const
{
    const std::lock_guard guard(m_mutex);
    const auto sink = sinkLocked(device);
    return sink ? std::optional<bool>(sink->muted) : std::nullopt;
}

bool PulseAudioOutput::setVolume(AudioDeviceId device, quint32 element, float value)
{
    const std::lock_guard guard(m_mutex);
    if (element != mainVolumeElement || !std::isfinite(value) || value < 0)
        return false;
    Connection* connection = device == 0 ? nullptr : connectionLocked();
    if (!connection)
        return false;
    const Lock lock(connection->loop);
    // Reads the sink itself instead of using sinkLocked, which returns only the loudest channel;
    // scaling needs them all.
    SinkReading reading{connection->loop};
    if (!connection->finish(pa_context_get_sink_info_by_index(connection->context, device - 1, sinkInfo, &reading))
        || !reading.found)
        return false;
    // Values above 1 amplify, up to the library's maximum; the cap keeps the rounded result within
    // its volume type.
    const double level = std::min(double(value), double(PA_VOLUME_MAX) / double(PA_VOLUME_NORM));
    // Scaling sets the loudest channel to the level and the others in proportion: 0.4 and 0.8 set
    // to 0.4 become 0.2 and 0.4.
    pa_cvolume target = reading.volume;
    // A silent sink has no balance left to keep: every channel gets the level.
    if (pa_cvolume_max(&target) == PA_VOLUME_MUTED)
        pa_cvolume_set(&target, target.channels, pa_volume_t(std::lround(level * PA_VOLUME_NORM)));
    else
        pa_cvolume_scale(&target, pa_volume_t(std::lround(level * PA_VOLUME_NORM)));
    // The server can answer and still refuse, so both the operation and its result must succeed.
    Success result{connection->loop};
    return connection->finish(
               pa_context_set_sink_volume_by_index(connection->context, reading.index, &target, succeeded, &result))
        && result.succeeded;
}

} // namespace tav::platform
