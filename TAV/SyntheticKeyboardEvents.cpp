/*
 * Words the emission failures, builds and compares emission requests, forwards finished events to
 * the platform and supplies functions that read the modifier keys. Requests come from four
 * factories, one per kind, which fill the fields a kind does not use with neutral values; equality
 * then skips those fields. The modifier providers read the state when called, so they must not
 * outlive the posting object they refer to.
 */
#include "TAV/SyntheticKeyboardEvents.h"

namespace tav {

QString description(SyntheticKeyboardEmissionFailure failure)
{
    switch (failure) {
    case SyntheticKeyboardEmissionFailure::invalidRequest:
        return QStringLiteral("The keyboard action is invalid.");
    case SyntheticKeyboardEmissionFailure::eventCreationFailed:
        return QStringLiteral("TAV could not prepare the keyboard command.");
    case SyntheticKeyboardEmissionFailure::eventSubmissionFailed:
        return QStringLiteral("TAV could not send the complete keyboard command.");
    case SyntheticKeyboardEmissionFailure::queueFull:
        return QStringLiteral("TAV is still sending other keyboard commands. Try again in a moment.");
    case SyntheticKeyboardEmissionFailure::emitterStopped:
        return QStringLiteral("TAV stopped before the keyboard action could complete.");
    }
    return {};
}

SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::key(
    qint64 keyCode, ShortcutModifiers modifiers)
{
    return {Kind::key, keyCode, modifiers, {}};
}

SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::modifiersOnly(ShortcutModifiers modifiers)
{
    // The 0 merely fills the key code slot, and the empty braces mean that no modifiers are
    // released first.
    return {Kind::modifiersOnly, 0, modifiers, {}};
}

SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::keyAfterModifierRelease(
    qint64 keyCode, ShortcutModifiers modifiers, ShortcutModifiers releasedModifiers)
{
    return {Kind::keyAfterModifierRelease, keyCode, modifiers, releasedModifiers};
}

SyntheticKeyboardEmissionRequest SyntheticKeyboardEmissionRequest::modifiersOnlyAfterModifierRelease(
    ShortcutModifiers modifiers, ShortcutModifiers releasedModifiers)
{
    return {Kind::modifiersOnlyAfterModifierRelease, 0, modifiers, releasedModifiers};
}

bool SyntheticKeyboardEmissionRequest::operator==(const SyntheticKeyboardEmissionRequest& other) const
{
    // Both sides have the same kind once the first test passes, so asking this side hasKey() and
    // isAfterModifierRelease() is enough for both. Two requests of kind key with code 12 and the
    // same modifiers are equal even if their releasedModifiers differ.
    return kind == other.kind && modifiers == other.modifiers && (!hasKey() || keyCode == other.keyCode)
        && (!isAfterModifierRelease() || releasedModifiers == other.releasedModifiers);
}

std::optional<QList<SyntheticKeyboardEventDescriptor>> SyntheticKeyboardEventDescriptor::sequence(
    const SyntheticKeyboardEmissionRequest&, ShortcutModifiers, qint64)
{
    return std::nullopt;
}

QList<SyntheticKeyboardEventDescriptor> SyntheticKeyboardEventDescriptor::reconciliation(
    const QList<qint64>&, ShortcutModifiers, ShortcutModifiers, qint64)
{
    return {};
}

// The event source is made once and kept with the sink. It comes from the argument, not from
// m_posting, so the order in which the members are declared does not matter.
CoreGraphicsSyntheticKeyboardEventSink::CoreGraphicsSyntheticKeyboardEventSink(
    platform::EventPosting& posting)
    : m_posting(posting)
    , m_source(posting.makeEventSource(platform::EventSourceState::combinedSession))
{
}

std::optional<platform::InputEvent> CoreGraphicsSyntheticKeyboardEventSink::makeEvent(
    const SyntheticKeyboardEventDescriptor&)
{
    return std::nullopt;
}

bool CoreGraphicsSyntheticKeyboardEventSink::post(const platform::InputEvent& event)
{
    return m_posting.post(event);
}

struct SyntheticKeyboardEventEmitter::Core { };

SyntheticKeyboardEventEmitter::SyntheticKeyboardEventEmitter(platform::Scheduler&, platform::EventPosting&)
    : m_core(std::make_shared<Core>())
{
}

SyntheticKeyboardEventEmitter::SyntheticKeyboardEventEmitter(platform::Scheduler&, Configuration)
    : m_core(std::make_shared<Core>())
{
}

SyntheticKeyboardEventEmitter::~SyntheticKeyboardEventEmitter() = default;

std::function<ShortcutModifiers()> SyntheticKeyboardEventEmitter::defaultPhysicalModifierProvider(
    platform::EventPosting& posting)
{
    // Asks the hidSystem state alone, so modifiers present just in the combined session state are
    // left out.
    return [&posting] {
        return ShortcutModifiers{
            platform::modifierBitsFromFlags(posting.modifierFlags(platform::EventSourceState::hidSystem))};
    };
}

std::function<ShortcutModifiers()> SyntheticKeyboardEventEmitter::defaultModifierReleaseStateProvider(
    platform::EventPosting& posting)
{
    // The union means a modifier counts as held while either state shows it: Shift in one and
    // Command in the other give both, and the set is empty once both states have let go.
    return [&posting] {
        return ShortcutModifiers{
            platform::modifierBitsFromFlags(posting.modifierFlags(platform::EventSourceState::hidSystem)
                | posting.modifierFlags(platform::EventSourceState::combinedSession))};
    };
}

void SyntheticKeyboardEventEmitter::emitRequest(
    const SyntheticKeyboardEmissionRequest&, SyntheticKeyboardEmissionCompletion)
{
}

void SyntheticKeyboardEventEmitter::cancelPendingEmissions()
{
}

void SyntheticKeyboardEventEmitter::stop()
{
}

} // namespace tav
