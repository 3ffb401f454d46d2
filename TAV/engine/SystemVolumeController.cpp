/*
 * Turns single volume requests into clamped volume changes on the default output device and
 * reports one result for each request applied or refused. A request enters through adjust(), which
 * files it in the buffer under a mutex and queues a drain when none is pending. The drain runs on
 * the serial execution queue, takes one batch at a time, applies its summed delta, and posts each
 * outcome to the callback queue. Core holds the state these paths share, so queued work can
 * outlive the controller without touching freed memory. stop() closes the intake for good.
 */
#include "TAV/engine/SystemVolumeController.h"

#include "TAV/model/Identifiers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace tav {

// The switch has no default, so a compiler can warn when a new failure lacks a sentence; a value
// outside the enumerators yields a null string.
QString SystemVolumeController::description(Failure failure)
{
    switch (failure) {
    case Failure::noDefaultOutputDevice:
        return QStringLiteral("TAV could not find the current audio output device.");
    case Failure::unsupportedOutputDevice:
        return QStringLiteral("The current audio output does not support software volume control.");
    case Failure::couldNotReadVolume:
        return QStringLiteral("TAV could not read the current output volume.");
    case Failure::couldNotSetVolume:
        return QStringLiteral("TAV could not change the current output volume.");
    case Failure::requestQueueFull:
        return QStringLiteral("TAV is still processing volume changes. Try again in a moment.");
    case Failure::supersededByNewDirection:
        return QStringLiteral(
            "A pending volume change was replaced by a newer request in the opposite direction.");
    case Failure::controllerStopped:
        return QStringLiteral("TAV is shutting down and cannot change the volume.");
    }
    return {};
}

// Tries merging first, then a new batch, then replacement. With the default limits, a fifth
// increase in a row opens a second batch. When 16 batches wait and the last holds three increases,
// a decrease replaces those three and they are returned as superseded; another increase would
// still merge as the fourth.
VolumeRequestBuffer::Addition VolumeRequestBuffer::add(
    SystemVolumeAdjustment adjustment, const QUuid& bindingID)
{
    if (!batches.isEmpty() && batches.last().adjustment == adjustment
        && batches.last().bindingIDs.size() < maximumRequestsPerBatch) {
        batches.last().bindingIDs.append(bindingID);
        return {Addition::Kind::coalesced, {}};
    }
    if (batches.size() < maximumBatches) {
        batches.append({adjustment, {bindingID}});
        return {Addition::Kind::appended, {}};
    }
    // Reading last() here relies on maximumBatches being at least 1, so that a buffer at its limit
    // is not empty.
    if (batches.last().adjustment != adjustment) {
        // The old ids are copied out before the batch is overwritten; the caller needs them to
        // report each replaced request.
        Addition addition{Addition::Kind::replacedLast, batches.last().bindingIDs};
        batches.last() = {adjustment, {bindingID}};
        return addition;
    }
    return {Addition::Kind::full, {}};
}

namespace {

using Failure = SystemVolumeController::Failure;

// Callers reject non-finite readings first, because clamping does not turn a NaN into a value
// within the range.
float clampedVolume(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The main volume's fallback: the preferred stereo channels (1 and 2 unless the device names others),
// each changed by the same delta.
std::optional<Failure> adjustChannels(
    platform::AudioOutput& audio, platform::AudioDeviceId device, float delta)
{
    QList<quint32> channels{1, 2};
    if (const auto preferred = audio.preferredStereoChannels(device)) {
        // Zeros and repeats are dropped. A preferred list of {0, 0} leaves nothing, so channels 1
        // and 2 stay in use.
        QList<quint32> chosen;
        for (const quint32 channel : *preferred)
            if (channel != 0 && !chosen.contains(channel))
                chosen.append(channel);
        if (!chosen.isEmpty())
            channels = chosen;
    }
    // Every reading is taken before the first write, so a read failure returns with the device
    // unchanged. The stored values also serve the rollback.
    QList<std::pair<quint32, float>> remembered;
    for (const quint32 channel : std::as_const(channels)) {
        if (!audio.hasVolume(device, channel) || !audio.isVolumeSettable(device, channel))
            continue;
        const auto value = audio.volume(device, channel);
        if (!value || !std::isfinite(*value))
            return Failure::couldNotReadVolume;
        remembered.append({channel, clampedVolume(*value)});
    }
    if (remembered.isEmpty())
        return Failure::unsupportedOutputDevice;
    // Each channel is clamped by itself: 0.95 and 0.5 with a delta of 0.1 become 1.0 and 0.6. If a
    // write fails, the channels already written get their stored values back, last first; the
    // results of those writes are ignored.
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        const auto [channel, value] = remembered.at(i);
        if (audio.setVolume(device, channel, clampedVolume(value + delta)))
            continue;
        // Leave the channels balanced as they were rather than half changed.
        for (qsizetype j = i - 1; j >= 0; --j)
            audio.setVolume(device, remembered.at(j).first, remembered.at(j).second);
        return Failure::couldNotSetVolume;
    }
    return std::nullopt;
}

std::optional<Failure> applyDelta(platform::AudioOutput& audio, float delta)
{
    // Looked up again for each batch, so a change of the default device takes effect from the next
    // batch.
    const auto device = audio.defaultOutputDevice();
    if (!device || *device == 0)
        return Failure::noDefaultOutputDevice;
    if (!audio.hasVolume(*device, platform::mainVolumeElement)
        || !audio.isVolumeSettable(*device, platform::mainVolumeElement))
        return adjustChannels(audio, *device, delta);
    const auto current = audio.volume(*device, platform::mainVolumeElement);
    if (!current || !std::isfinite(*current))
        return Failure::couldNotReadVolume;
    // The reading is clamped before the delta is added, so a reading of 1.2 lowered by 0.1 gives
    // 0.9; clamping only the sum would give 1.0.
    if (!audio.setVolume(
            *device, platform::mainVolumeElement, clampedVolume(clampedVolume(*current) + delta)))
        return Failure::couldNotSetVolume;
    return std::nullopt;
}

} // namespace

// Shared with the queued drain and callbacks, which hold it weakly.
struct SystemVolumeController::Core : std::enable_shared_from_this<Core> {
    Core(platform::AudioOutput& audio, std::shared_ptr<platform::Queue> executionQueue,
        std::shared_ptr<platform::Queue> callbackQueue)
        : audio(audio)
        , executionQueue(std::move(executionQueue))
        , callbackQueue(std::move(callbackQueue))
    {
    }

    // Held by reference: it must outlive a running drain, which keeps Core alive even after the
    // controller is gone.
    platform::AudioOutput& audio;
    AdjustedCallback onAdjusted;
    FailureCallback onFailure;
    std::shared_ptr<platform::Queue> executionQueue;
    std::shared_ptr<platform::Queue> callbackQueue;
    // Guards pendingRequests, isDrainScheduled and acceptsRequests. It is released during audio
    // calls and while posting to queues.
    std::mutex pendingLock;
    VolumeRequestBuffer pendingRequests;
    // True from the moment adjust() decides to queue a drain until that drain ends or stop()
    // clears it, so requests arriving meanwhile queue no second one.
    bool isDrainScheduled = false;
    bool acceptsRequests = true;
    /// Set by the controller's destructor; queued callbacks are dropped from then on.
    std::atomic<bool> isControllerDestroyed = false;

    // Locking the weak pointer does not prove that the controller exists, since a running drain
    // may still own Core; hence the extra flag test.
    void reportAdjusted(const QUuid& bindingID)
    {
        callbackQueue->async([weak = weak_from_this(), bindingID] {
            const auto core = weak.lock();
            if (core && !core->isControllerDestroyed && core->onAdjusted)
                core->onAdjusted(bindingID);
        });
    }

    void reportFailure(const QUuid& bindingID, Failure failure)
    {
        callbackQueue->async([weak = weak_from_this(), bindingID, failure] {
            const auto core = weak.lock();
            if (core && !core->isControllerDestroyed && core->onFailure)
                core->onFailure(bindingID, failure);
        });
    }

    void drainPendingRequests()
    {
        std::unique_lock lock(pendingLock);
        while (acceptsRequests && !pendingRequests.batches.isEmpty()) {
            // Taken out under the lock, so adjust() can no longer merge into or replace a batch
            // being applied.
            const VolumeRequestBatch batch = pendingRequests.batches.takeFirst();
            lock.unlock();
            // Three decreases in a batch make one change of -0.3, and all three ids then get the
            // same outcome.
            const double perRequest = batch.adjustment == SystemVolumeAdjustment::increase ? 0.1 : -0.1;
            const auto failure = applyDelta(audio, float(double(batch.bindingIDs.size()) * perRequest));
            for (const QUuid& id : batch.bindingIDs) {
                if (failure)
                    reportFailure(id, *failure);
                else
                    reportAdjusted(id);
            }
            lock.lock();
        }
        // Cleared under the same lock as the empty check. A concurrent request is therefore either
        // seen by the loop or finds the flag false and queues a new drain.
        isDrainScheduled = false;
    }
};

// The callback references bind to fields inside Core, so m_core must stay declared before them in
// the class.
SystemVolumeController::SystemVolumeController(platform::Scheduler& scheduler, platform::AudioOutput& audio,
    std::shared_ptr<platform::Queue> callbackQueue)
    : m_core(std::make_shared<Core>(audio,
        scheduler.makeSerialQueue(
            QString::fromLatin1(reverseDnsPrefix) + QStringLiteral(".TAV.system-volume")),
        std::move(callbackQueue)))
    , onAdjusted(m_core->onAdjusted)
    , onFailure(m_core->onFailure)
{
}

SystemVolumeController::~SystemVolumeController()
{
    stop();
    m_core->isControllerDestroyed = true;
}

// Decides under the lock, then reports and schedules after releasing it. Refusals also arrive
// through the callback queue.
void SystemVolumeController::adjust(SystemVolumeAdjustment adjustment, const QUuid& bindingID)
{
    std::optional<Failure> outcome;
    QList<QUuid> superseded;
    bool schedulesDrain = false;
    {
        std::lock_guard lock(m_core->pendingLock);
        if (!m_core->acceptsRequests) {
            outcome = Failure::controllerStopped;
        } else {
            auto addition = m_core->pendingRequests.add(adjustment, bindingID);
            if (addition.kind == VolumeRequestBuffer::Addition::Kind::full)
                outcome = Failure::requestQueueFull;
            superseded = std::move(addition.supersededBindingIDs);
            if (!m_core->pendingRequests.batches.isEmpty() && !m_core->isDrainScheduled) {
                m_core->isDrainScheduled = true;
                schedulesDrain = true;
            }
        }
    }
    for (const QUuid& id : std::as_const(superseded))
        m_core->reportFailure(id, Failure::supersededByNewDirection);
    if (outcome)
        m_core->reportFailure(bindingID, *outcome);
    if (schedulesDrain)
        m_core->executionQueue->async([weak = std::weak_ptr<Core>(m_core)] {
            if (const auto core = weak.lock())
                core->drainPendingRequests();
        });
}

// A batch already taken by the drain is still applied and reported; the loop ends when it next
// checks acceptsRequests.
void SystemVolumeController::stop()
{
    std::lock_guard lock(m_core->pendingLock);
    m_core->acceptsRequests = false;
    m_core->pendingRequests.batches.clear();
    m_core->isDrainScheduled = false;
}

} // namespace tav
