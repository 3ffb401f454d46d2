#pragma once
// Changes the default output device's volume by 0.1 per request. Requests come
// at key-repeat speed; they are buffered in a small bounded buffer of batches,
// merged by direction and applied one batch after another on the controller's
// own queue.

#include "platform/AudioOutput.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace tav {

enum class SystemVolumeAdjustment { increase, decrease };

/// Requests of one direction applied as one change; one id per request (an id may repeat).
struct VolumeRequestBatch {
    SystemVolumeAdjustment adjustment = SystemVolumeAdjustment::increase;
    QList<QUuid> bindingIDs;

    bool operator==(const VolumeRequestBatch&) const = default;
};

/// The waiting requests: at most 16 batches of at most 4 requests, oldest first.
struct VolumeRequestBuffer {
    /// What adding one request did.
    struct Addition {
        enum class Kind { coalesced, appended, replacedLast, full };
        Kind kind = Kind::appended;
        /// For `replacedLast`: the ids of the batch that was replaced.
        QList<QUuid> supersededBindingIDs;

        bool operator==(const Addition&) const = default;
    };

    int maximumBatches = 16;
    int maximumRequestsPerBatch = 4;
    QList<VolumeRequestBatch> batches;

    /// Only the last batch is ever merged into or replaced.
    Addition add(SystemVolumeAdjustment adjustment, const QUuid& bindingID);
};

class SystemVolumeController {
public:
    enum class Failure {
        noDefaultOutputDevice,
        unsupportedOutputDevice,
        couldNotReadVolume,
        couldNotSetVolume,
        requestQueueFull,
        supersededByNewDirection,
        controllerStopped,
    };

    /// The user-facing sentence of a failure.
    static QString description(Failure failure);

    static constexpr float step = 0.1f;

    /// `callbackQueue`: where onAdjusted and onFailure run (the application passes the main queue).
    SystemVolumeController(platform::Scheduler& scheduler, platform::AudioOutput& audio,
        std::shared_ptr<platform::Queue> callbackQueue);
    /// Does what stop() does; callbacks still queued are dropped.
    ~SystemVolumeController();
    SystemVolumeController(const SystemVolumeController&) = delete;
    SystemVolumeController& operator=(const SystemVolumeController&) = delete;

    using AdjustedCallback = std::function<void(const QUuid& bindingID)>;
    using FailureCallback = std::function<void(const QUuid& bindingID, Failure failure)>;

    struct Core;

private:
    std::shared_ptr<Core> m_core;

public:
    // Both live in the shared core, so a callback already queued can tell that the controller is
    // gone. Set them before the first adjust(); they run on the callback queue, skipped when unset.
    /// One call per request applied.
    AdjustedCallback& onAdjusted;
    /// One call per request that failed.
    FailureCallback& onFailure;

    /// Buffers one request and returns at once; its result arrives through a callback.
    void adjust(SystemVolumeAdjustment adjustment, const QUuid& bindingID);
    /// Refuses requests from now on and drops the waiting ones without a callback.
    void stop();
};

} // namespace tav
