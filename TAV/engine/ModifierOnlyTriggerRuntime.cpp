#include "TAV/engine/ModifierOnlyTriggerRuntime.h"

namespace tav {

using ModifierChangeEffect = ModifierOnlyTriggerRuntimeState::ModifierChangeEffect;

ModifierChangeEffect ModifierOnlyTriggerRuntimeState::modifiersChanged(
    ShortcutModifiers previous, ShortcutModifiers current)
{
    if (previous.isEmpty())
        reset();
    if (isInterrupted)
        return ModifierChangeEffect::keep;
    if (isCommitted) {
        // Once committed, the rest of the candidate's modifiers may go up and down again; anything
        // outside them, or pressing the whole set once more, ends the press.
        if (candidate) {
            const ShortcutModifiers held = candidate->trigger.modifiers;
            if (!held.contains(current) || (current == held && previous != current)) {
                interrupt();
                return ModifierChangeEffect::interrupt;
            }
        }
        return ModifierChangeEffect::keep;
    }
    if (candidate) {
        const ShortcutModifiers held = candidate->trigger.modifiers;
        if (current.count() < previous.count() && previous == held && current != held
            && held.contains(current)) {
            isCommitted = true;
            return ModifierChangeEffect::keep;
        }
        if (previous.count() >= current.count()) {
            if (!held.contains(current)) {
                interrupt();
                return ModifierChangeEffect::interrupt;
            }
            return ModifierChangeEffect::keep;
        }
    }
    return ModifierChangeEffect::lookUp;
}

ModifierChangeEffect ModifierOnlyTriggerRuntimeState::offer(const ShortcutTrigger& trigger,
    const QList<ShortcutBinding>& candidates, const std::optional<QString>& frontmostBundleIdentifier,
    const std::optional<qint32>& frontmostProcessIdentifier)
{
    const ShortcutModifiers modifiers = trigger.modifiers;
    if (candidates.isEmpty()) {
        // An added modifier without a shortcut of its own spoils the candidate it joins.
        if (candidate && !candidate->trigger.modifiers.contains(modifiers)) {
            interrupt();
            return ModifierChangeEffect::interrupt;
        }
        return ModifierChangeEffect::keep;
    }
    ModifierOnlyCandidate made;
    made.trigger = trigger;
    for (const ShortcutBinding& binding : candidates) {
        if (binding.activationMode == ShortcutActivationMode::holdToTrigger)
            made.hasHoldBindings = true;
        else if (!made.normalBindingID)
            made.normalBindingID = binding.id;
    }
    made.frontmostBundleIdentifier = frontmostBundleIdentifier;
    made.frontmostProcessIdentifier = frontmostProcessIdentifier;
    candidate = std::move(made);
    // Fn alone would otherwise reach the system, which gives it a meaning of its own.
    if (modifiers == ShortcutModifiers::function)
        swallowsFlagsChanges = true;
    return candidate->hasHoldBindings ? ModifierChangeEffect::planHold : ModifierChangeEffect::keep;
}

ModifierOnlyRelease ModifierOnlyTriggerRuntimeState::released(
    ShortcutModifiers previous, bool hasModifierOnlyHold)
{
    using Effect = ModifierOnlyRelease::Effect;
    const bool fires
        = candidate && !isInterrupted && (previous == candidate->trigger.modifiers || isCommitted);
    Effect effect = Effect::none;
    if (fires && candidate->hasHoldBindings && hasModifierOnlyHold)
        effect = Effect::releaseHold;
    else if (fires && !candidate->hasHoldBindings && candidate->normalBindingID)
        effect = Effect::execute;
    else if (hasModifierOnlyHold)
        effect = Effect::clearHold;
    // Made in one go from the candidate: a release made empty and filled in afterwards is cleared
    // byte by byte first (some 200 bytes), on every release of a modifier.
    ModifierOnlyRelease release{effect,
        effect == Effect::execute ? std::move(candidate) : std::optional<ModifierOnlyCandidate>(),
        swallowsFlagsChanges};
    reset();
    return release;
}

} // namespace tav
