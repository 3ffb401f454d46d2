#pragma once
// Synthetic keyboard output: a request (a key with modifiers, or modifiers
// alone) becomes a paced series of posted events that lifts the modifiers the
// user holds, presses the requested ones, taps the key, and puts the user's
// modifiers back. Requests are served one at a time on the emitter's own queue.

#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/model/ShortcutBinding.h"

#include "platform/EventPosting.h"
#include "platform/Scheduler.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tav {

/// Why a request was not (completely) sent.
enum class SyntheticKeyboardEmissionFailure {
    invalidRequest,
    eventCreationFailed,
    eventSubmissionFailed,
    queueFull,
    emitterStopped,
};

/// The user-facing sentence of a failure.
QString description(SyntheticKeyboardEmissionFailure failure);

/// One request to the emitter. The after-release forms serve triggers that were themselves a
/// modifier-only press: `releasedModifiers` are the trigger's modifiers the user is letting go of.
struct SyntheticKeyboardEmissionRequest {
    enum class Kind { key, modifiersOnly, keyAfterModifierRelease, modifiersOnlyAfterModifierRelease };

    Kind kind = Kind::key;
    qint64 keyCode = 0;
    ShortcutModifiers modifiers;
    ShortcutModifiers releasedModifiers;

    static SyntheticKeyboardEmissionRequest key(qint64 keyCode, ShortcutModifiers modifiers);
    static SyntheticKeyboardEmissionRequest modifiersOnly(ShortcutModifiers modifiers);
    static SyntheticKeyboardEmissionRequest keyAfterModifierRelease(
        qint64 keyCode, ShortcutModifiers modifiers, ShortcutModifiers releasedModifiers);
    static SyntheticKeyboardEmissionRequest modifiersOnlyAfterModifierRelease(
        ShortcutModifiers modifiers, ShortcutModifiers releasedModifiers);

    bool hasKey() const { return kind == Kind::key || kind == Kind::keyAfterModifierRelease; }
    bool isAfterModifierRelease() const
    {
        return kind == Kind::keyAfterModifierRelease || kind == Kind::modifiersOnlyAfterModifierRelease;
    }
    /// The released modifiers of the after-release forms; empty for the others.
    ShortcutModifiers effectiveReleasedModifiers() const
    {
        return isAfterModifierRelease() ? releasedModifiers : ShortcutModifiers{};
    }

    /// Same case and equal payload; fields the case does not carry are ignored.
    bool operator==(const SyntheticKeyboardEmissionRequest& other) const;
};

/// Absent: the request was sent completely.
using SyntheticKeyboardEmissionResult = std::optional<SyntheticKeyboardEmissionFailure>;
using SyntheticKeyboardEmissionCompletion = std::function<void(SyntheticKeyboardEmissionResult result)>;

/// One planned event of a request.
struct SyntheticKeyboardEventDescriptor {
    struct Kind {
        enum class Type { modifier, key };
        Type type = Type::key;
        /// For `modifier`: the single modifier the event presses or releases.
        ShortcutModifiers modifier;

        static Kind key() { return {Type::key, {}}; }
        static Kind forModifier(ShortcutModifiers modifier) { return {Type::modifier, modifier}; }
        bool isModifier() const { return type == Type::modifier; }
        bool operator==(const Kind& other) const
        {
            return type == other.type && (type == Type::key || modifier == other.modifier);
        }
    };

    Kind kind;
    qint64 keyCode = 0;
    bool isDown = false;
    /// The modifier state the event carries (after its own change).
    ShortcutModifiers flags;
    qint64 marker = 0;

    bool operator==(const SyntheticKeyboardEventDescriptor&) const = default;

    /// The whole series for a request while `heldModifiers` are physically down; absent when the
    /// request (or the held state) is invalid.
    static std::optional<QList<SyntheticKeyboardEventDescriptor>> sequence(
        const SyntheticKeyboardEmissionRequest& request, ShortcutModifiers heldModifiers, qint64 marker);
    /// Releases `keyCodes` (last first), then moves the modifier state from `current` to `target`.
    static QList<SyntheticKeyboardEventDescriptor> reconciliation(
        const QList<qint64>& keyCodes, ShortcutModifiers current, ShortcutModifiers target, qint64 marker);
};

/// The left-hand key code of each modifier, in press order: function, control, option, shift,
/// command. Releases walk it backwards.
struct SyntheticModifierKey {
    ShortcutModifiers modifier;
    qint64 keyCode;
};
inline constexpr SyntheticModifierKey syntheticModifierKeys[] = {
    {ShortcutModifiers::function, 63},
    {ShortcutModifiers::control, 59},
    {ShortcutModifiers::option, 58},
    {ShortcutModifiers::shift, 56},
    {ShortcutModifiers::command, 55},
};

/// A planned event and the event made for it (absent when it could not be made).
class SyntheticKeyboardEvent {
public:
    SyntheticKeyboardEventDescriptor descriptor;
    std::optional<platform::InputEvent> inputEvent;
};

/// Where the emitter makes and sends its events.
class SyntheticKeyboardEventPosting {
public:
    virtual ~SyntheticKeyboardEventPosting() = default;

    /// The event for a descriptor (flags-changed for a modifier event), carrying its flags and
    /// marker; absent without a source or when it cannot be made.
    virtual std::optional<platform::InputEvent> makeEvent(const SyntheticKeyboardEventDescriptor& descriptor)
        = 0;
    /// Posts at the session level; false when the system refused it.
    virtual bool post(const platform::InputEvent& event) = 0;
};

/// The sink over the platform's event posting, with one event source for the combined-session
/// state made at construction.
class PlatformSyntheticKeyboardEventSink final : public SyntheticKeyboardEventPosting {
public:
    explicit PlatformSyntheticKeyboardEventSink(platform::EventPosting& posting);

    std::optional<platform::InputEvent> makeEvent(
        const SyntheticKeyboardEventDescriptor& descriptor) override;
    bool post(const platform::InputEvent& event) override;

    const std::optional<platform::EventSource>& source() const { return m_source; }

private:
    platform::EventPosting& m_posting;
    std::optional<platform::EventSource> m_source;
};

/// What the engine and the built-in actions hold the emitter through. Every call returns at once and
/// may come from any thread; completions run on the emitter's callback queue (the main queue).
class SyntheticKeyboardEmitting {
public:
    virtual ~SyntheticKeyboardEmitting() = default;

    /// Queues the request; the completion runs later with its result, never inline. (`emit` is a Qt
    /// keyword macro, hence the longer name.)
    virtual void emitRequest(
        const SyntheticKeyboardEmissionRequest& request, SyntheticKeyboardEmissionCompletion completion)
        = 0;
    /// Fails every waiting request and aborts the active one with `emitterStopped`, releasing what it
    /// pressed; the emitter stays usable.
    virtual void cancelPendingEmissions() = 0;
    /// Like cancelPendingEmissions(), and every later request fails with `emitterStopped`.
    virtual void stop() = 0;
};

class SyntheticKeyboardEventEmitter final : public SyntheticKeyboardEmitting {
public:
    static constexpr int maximumPendingEmissions = 128;

    /// Every field is required; the platform constructor fills in the application's values.
    struct Configuration {
        std::shared_ptr<SyntheticKeyboardEventPosting> sink;
        /// Where completions run.
        std::shared_ptr<platform::Queue> callbackQueue;
        qint64 marker = syntheticEventMarker;
        double interEventDelay = 0.003;
        double modifierReleasePropagationDelay = 0.03;
        double modifierReleasePollInterval = 0.005;
        double modifierReleaseMaximumWait = 0.05;
        /// The modifiers physically held now.
        std::function<ShortcutModifiers()> physicalModifierProvider;
        /// The modifiers an after-release request waits to see go up.
        std::function<ShortcutModifiers()> modifierReleaseStateProvider;
    };

    /// The application's emitter: the platform sink, the main queue for completions, the default
    /// timings and the default providers.
    SyntheticKeyboardEventEmitter(platform::Scheduler& scheduler, platform::EventPosting& posting);
    SyntheticKeyboardEventEmitter(platform::Scheduler& scheduler, Configuration configuration);
    /// Completions still queued are dropped uncalled.
    ~SyntheticKeyboardEventEmitter() override;
    SyntheticKeyboardEventEmitter(const SyntheticKeyboardEventEmitter&) = delete;
    SyntheticKeyboardEventEmitter& operator=(const SyntheticKeyboardEventEmitter&) = delete;

    /// The modifiers the keyboard hardware holds.
    static std::function<ShortcutModifiers()> defaultPhysicalModifierProvider(
        platform::EventPosting& posting);
    /// The union of the hardware's and the combined session's modifier states.
    static std::function<ShortcutModifiers()> defaultModifierReleaseStateProvider(
        platform::EventPosting& posting);

    void emitRequest(const SyntheticKeyboardEmissionRequest& request,
        SyntheticKeyboardEmissionCompletion completion) override;
    void cancelPendingEmissions() override;
    void stop() override;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace tav
