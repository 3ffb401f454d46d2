/*
 * Works out which shortcut a held trigger runs when some of its shortcuts ask for a minimum hold
 * time. A press becomes a plan once the bindings are filtered and exactly the trigger is down; the
 * plan is copied into a pending state with the press time and the front application. Key, mouse
 * and modifier events are then judged against that state, and the first release fixes the elapsed
 * time that selectBinding takes. The event checks are const and only return a verdict, so the
 * caller has to clear the state or call markReleased itself.
 */
#include "TAV/engine/HoldTriggerRuntime.h"

#include "TAV/model/Identifiers.h"

#include <algorithm>

namespace tav {

std::optional<HoldInputRequirements> HoldInputRequirements::of(const ShortcutTrigger& trigger)
{
    if (!trigger.isValid())
        return std::nullopt;
    HoldInputRequirements requirements;
    requirements.modifiers = trigger.modifiers;
    switch (trigger.kind) {
    case ShortcutTrigger::Kind::keyboard:
        if (trigger.keyCode)
            requirements.keyCodes.insert(*trigger.keyCode);
        for (const qint64 code : trigger.additionalKeyCodes)
            requirements.keyCodes.insert(code);
        return requirements;
    case ShortcutTrigger::Kind::mouse:
        if (!trigger.mouseButton)
            return std::nullopt;
        requirements.mouseButton = trigger.mouseButton;
        return requirements;
    case ShortcutTrigger::Kind::modifiersOnly:
        return requirements;
    case ShortcutTrigger::Kind::scroll:
    case ShortcutTrigger::Kind::unsupported:
        break;
    }
    return std::nullopt;
}

bool HoldInputRequirements::isHeldExactly(
    const HeldKeyCodes& heldKeyCodes, const QSet<qint64>& heldMouseButtons, ShortcutModifiers held) const
{
    // Extra input fails as much as missing input: with A and B required, holding A, B and C is no
    // match.
    if (!heldKeyCodes.holdsExactly(keyCodes) || held != modifiers)
        return false;
    if (mouseButton)
        return heldMouseButtons.size() == 1 && heldMouseButtons.contains(*mouseButton);
    return heldMouseButtons.isEmpty();
}

bool HoldInputRequirements::isReleased(
    const HeldKeyCodes& heldKeyCodes, const QSet<qint64>& heldMouseButtons, ShortcutModifiers held) const
{
    // One required modifier still down is enough to say no. Inputs outside the requirements are
    // not looked at, so an unrelated held key does not delay the release.
    if ((held.rawValue & modifiers.rawValue) != 0)
        return false;
    if (std::any_of(
            keyCodes.begin(), keyCodes.end(), [&](qint64 code) { return heldKeyCodes.contains(code); }))
        return false;
    return !mouseButton || !heldMouseButtons.contains(*mouseButton);
}

std::optional<HoldActivationPlan> HoldActivationPlan::make(const QList<ShortcutBinding>& bindings,
    const ShortcutTrigger& trigger, const HeldKeyCodes& heldKeyCodes, const QSet<qint64>& heldMouseButtons,
    ShortcutModifiers modifiers)
{
    HoldActivationPlan plan;
    plan.inputTrigger = trigger;
    for (const ShortcutBinding& binding : bindings) {
        if (!binding.isEnabled || !binding.isRuntimeEligible() || !binding.hasInputIdentity(trigger))
            continue;
        if (binding.activationMode == ShortcutActivationMode::normalPress) {
            // The first normal-press binding in list order becomes the fallback; later ones are
            // ignored.
            if (!plan.normalBinding)
                plan.normalBinding = binding;
        } else if (binding.trigger.supportsHoldActivation(binding.triggerInterpretation)) {
            plan.holdBindings.append(binding);
        }
    }
    // A normal-press binding alone makes no plan, so a trigger without hold shortcuts never
    // becomes a pending hold.
    if (plan.holdBindings.isEmpty())
        return std::nullopt;
    // Durations are compared quantised, as in selectBinding, and the stable sort keeps the list
    // order of bindings whose quantised durations are equal.
    std::stable_sort(plan.holdBindings.begin(), plan.holdBindings.end(),
        [](const ShortcutBinding& a, const ShortcutBinding& b) {
            return ShortcutBinding::quantizedHoldDuration(a.holdDuration)
                < ShortcutBinding::quantizedHoldDuration(b.holdDuration);
        });
    const auto requirements = HoldInputRequirements::of(trigger);
    if (!requirements || !requirements->isHeldExactly(heldKeyCodes, heldMouseButtons, modifiers))
        return std::nullopt;
    plan.requirements = *requirements;
    return plan;
}

std::optional<ShortcutBinding> HoldActivationPlan::selectBinding(double releaseElapsed,
    const QList<ShortcutBinding>& holdBindings, const std::optional<ShortcutBinding>& fallback)
{
    // The tolerance favours the user: for a quantised duration of 0.5, a release at 0.49 gives
    // 0.505 and reaches it, while one at 0.48 gives 0.495 and does not.
    const double threshold = releaseElapsed + releaseTolerance;
    const ShortcutBinding* selected = nullptr;
    double selectedDuration = 0;
    for (const ShortcutBinding& binding : holdBindings) {
        const double duration = ShortcutBinding::quantizedHoldDuration(binding.holdDuration);
        if (duration > threshold)
            continue;
        // Compares against the best so far instead of relying on sorted input. The id tie-break
        // makes the result independent of list order.
        if (!selected || duration > selectedDuration
            || (duration == selectedDuration && uuidString(binding.id) > uuidString(selected->id))) {
            selected = &binding;
            selectedDuration = duration;
        }
    }
    if (selected)
        return *selected;
    return fallback;
}

PendingHoldState PendingHoldState::start(const HoldActivationPlan& plan, double now,
    const std::optional<QString>& frontmostBundleIdentifier,
    const std::optional<qint32>& frontmostProcessIdentifier)
{
    // Positional initialisation: the values must stay in the order in which the struct declares
    // its fields. The closing nullopt is releaseElapsed, which marks the trigger as still fully
    // held.
    return {plan.inputTrigger, now, plan.normalBinding, plan.holdBindings, plan.requirements,
        frontmostBundleIdentifier, frontmostProcessIdentifier, std::nullopt};
}

void PendingHoldState::markReleased(double now)
{
    // With a start at 10.0, releases at 10.4 and 10.6 leave 0.4. The clamp keeps a time before
    // startedAt from giving a negative duration.
    if (!releaseElapsed)
        releaseElapsed = std::max(0.0, now - startedAt);
}

// The answer depends on the phase: until releaseElapsed is set the trigger is still held,
// afterwards its inputs are coming up one by one. A key outside the requirements ends the hold in
// both phases.
PendingHoldState::KeyDownEffect PendingHoldState::keyDown(
    qint64 keyCode, bool isRepeat, bool isSuppressed) const
{
    const bool isRequired = requirements.keyCodes.contains(keyCode);
    if (!releaseElapsed) {
        if (!isRequired)
            return KeyDownEffect::clearAndContinue;
        if (isRepeat)
            return isSuppressed ? KeyDownEffect::keepAndSwallow : KeyDownEffect::keepAndPass;
        return KeyDownEffect::ignore;
    }
    // A key still held after another required input went up keeps repeating; only a new press of a
    // required key ends the hold.
    if (isRequired && isRepeat)
        return KeyDownEffect::keepAndSwallow;
    return isRequired ? KeyDownEffect::clearAndSwallow : KeyDownEffect::clearAndContinue;
}

PendingHoldState::KeyDownEffect PendingHoldState::mouseDown(
    qint64 button, bool wasHeld, bool isSuppressed) const
{
    // An empty optional equals no button, so for a keyboard or modifier hold every mouse press
    // clears the hold.
    const bool isRequired = requirements.mouseButton == button;
    if (!releaseElapsed) {
        if (!isRequired)
            return KeyDownEffect::clearAndContinue;
        if (wasHeld)
            return isSuppressed ? KeyDownEffect::keepAndSwallow : KeyDownEffect::keepAndPass;
        return KeyDownEffect::ignore;
    }
    return isRequired ? KeyDownEffect::clearAndSwallow : KeyDownEffect::clearAndContinue;
}

PendingHoldState::ModifierChangeEffect PendingHoldState::modifiersChanged(
    ShortcutModifiers previous, ShortcutModifiers current) const
{
    // This has to come before the equality test: once a release has begun, pressing a modifier
    // again clears the hold even if that restores the full required set.
    if (releaseElapsed && current.count() > previous.count())
        return ModifierChangeEffect::clear;
    if (current == requirements.modifiers)
        return ModifierChangeEffect::keep;
    // Only a pure loss of required modifiers counts as a release. With Command and Shift required,
    // going from both to Shift marks the release; swapping Shift for Command leaves the count
    // unchanged and clears the hold.
    if (!requirements.modifiers.contains(current) || current.count() >= previous.count())
        return ModifierChangeEffect::clear;
    return ModifierChangeEffect::markReleased;
}

} // namespace tav
