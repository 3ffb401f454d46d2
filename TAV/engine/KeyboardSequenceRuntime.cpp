/*
 * Settles what becomes of a key sequence once its keys have been matched against the shortcuts.
 * The context remembers the application in which the sequence began and the latest exact match;
 * resolution turns that into running a shortcut, waiting, discarding or replaying. When a match
 * has hold candidates, the choice depends on how the keys are physically held, so the caller has
 * to deliver it through recordPhysicalActivation before resolution can run anything.
 */
#include "TAV/engine/KeyboardSequenceRuntime.h"

#include "TAV/model/Identifiers.h"

#include <algorithm>

namespace tav {

ShortcutTrigger keyboardTrigger(
    const KeyCodeList<HeldKeyCodes::capacity>& keyCodes, ShortcutModifiers modifiers)
{
    ShortcutTrigger trigger;
    trigger.kind = ShortcutTrigger::Kind::keyboard;
    trigger.modifiers = modifiers;
    if (keyCodes.isEmpty())
        return trigger;
    // Order matters: the first code becomes the main key and the rest stay in sequence, so codes
    // 10, 11, 12 give keyCode 10 and additional codes 11 and 12. Without codes, the trigger has
    // modifiers only and no keyCode.
    trigger.keyCode = keyCodes[0];
    if (keyCodes.size() > 1)
        trigger.additionalKeyCodes = QList<qint64>(keyCodes.begin() + 1, keyCodes.end());
    return trigger;
}

namespace {

bool isHold(const ShortcutBinding& binding)
{
    return binding.activationMode == ShortcutActivationMode::holdToTrigger;
}

} // namespace

QList<ShortcutBinding> KeyboardSequenceMatch::holdCandidates() const
{
    QList<ShortcutBinding> holds;
    std::copy_if(exactCandidates.begin(), exactCandidates.end(), std::back_inserter(holds), isHold);
    return holds;
}

bool KeyboardSequenceMatch::hasHoldCandidates() const
{
    return std::any_of(exactCandidates.begin(), exactCandidates.end(), isHold);
}

std::optional<ShortcutBinding> KeyboardSequenceMatch::firstNormalPressCandidate() const
{
    const auto first = std::find_if(exactCandidates.begin(), exactCandidates.end(),
        [](const ShortcutBinding& binding) { return !isHold(binding); });
    if (first == exactCandidates.end())
        return std::nullopt;
    return *first;
}

// Keeps the order of the exact candidates, hold and normal press alike. What is physically held is
// checked only for section chords; other bindings pass on being enabled, eligible and of the same
// input identity.
QList<ShortcutBinding> KeyboardSequenceMatch::physicallyEligibleCandidates(
    const HeldKeyCodes& heldKeyCodes, const QSet<qint64>& heldMouseButtons, ShortcutModifiers modifiers) const
{
    QList<ShortcutBinding> eligible;
    for (const ShortcutBinding& binding : exactCandidates) {
        if (!binding.isEnabled || !binding.isRuntimeEligible() || !binding.hasInputIdentity(trigger))
            continue;
        const bool isSectionChord
            = binding.triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper
            && binding.trigger == trigger && trigger.kind == ShortcutTrigger::Kind::keyboard
            && trigger.keyCodeCount() >= 2;
        if (isSectionChord) {
            // § is a key of its own, not a modifier: it only counts while it is still down.
            QSet<qint64> keys{*trigger.keyCode};
            for (const qint64 code : trigger.additionalKeyCodes)
                keys.insert(code);
            // For § with K, both keys must be down and nothing else: letting go of §, holding a
            // third key or pressing a mouse button rules the binding out.
            if (!heldKeyCodes.holdsExactly(keys) || modifiers != trigger.modifiers
                || !heldMouseButtons.isEmpty())
                continue;
        }
        eligible.append(binding);
    }
    return eligible;
}

KeyboardSequenceRuntimeContext KeyboardSequenceRuntimeContext::start(const KeyboardSequenceMatch& match,
    const std::optional<QString>& bundleIdentifier, const std::optional<qint32>& processIdentifier)
{
    KeyboardSequenceRuntimeContext context;
    // matchesApplication puts its argument through the same key function; the two must stay alike,
    // or the same application would stop matching.
    context.originalBundleIdentifier
        = bundleIdentifier ? std::optional<QString>(bundleIdentifierKey(*bundleIdentifier)) : std::nullopt;
    context.originalProcessIdentifier = processIdentifier;
    context.trigger = match.trigger;
    context.recordExactMatch(match);
    return context;
}

void KeyboardSequenceRuntimeContext::recordExactMatch(const KeyboardSequenceMatch& match)
{
    trigger = match.trigger;
    // A longer trigger without exact candidates moves the trigger on but keeps the earlier
    // fallback: after an exact match on A, going on to A B leaves A as the fallback with an
    // element count of 1.
    if (match.exactCandidates.isEmpty())
        return;
    const bool hasHolds = match.hasHoldCandidates();
    requiresPhysicalActivationResolution = hasHolds;
    // An answer given for an earlier match must not carry over to this one, so both the flag and
    // the binding are reset.
    physicalActivationResolved = false;
    resolvedPhysicalBinding.reset();
    // With hold candidates there is no fallback, because resolution then looks only at the
    // physically resolved binding.
    exactFallbackBinding = hasHolds ? std::nullopt : match.firstNormalPressCandidate();
    exactFallbackTrigger = match.trigger;
    exactFallbackElementCount = match.trigger.keyCodeCount();
}

bool KeyboardSequenceRuntimeContext::matchesApplication(
    const std::optional<QString>& bundleIdentifier, const std::optional<qint32>& processIdentifier) const
{
    const std::optional<QString> lowered
        = bundleIdentifier ? std::optional<QString>(bundleIdentifierKey(*bundleIdentifier)) : std::nullopt;
    // An absent identifier matches only an absent one, and both the bundle and the process have to
    // agree.
    return lowered == originalBundleIdentifier && processIdentifier == originalProcessIdentifier;
}

KeyboardSequenceResolution KeyboardSequenceRuntimeState::resolution(bool allowingAwait) const
{
    if (!context)
        return KeyboardSequenceResolution::discard();
    if (context->requiresPhysicalActivationResolution) {
        // When waiting is not allowed, an unresolved hold falls through to discard, since
        // recordExactMatch has emptied the resolved binding.
        if (allowingAwait && !context->physicalActivationResolved)
            return KeyboardSequenceResolution::awaitPhysicalRelease();
        if (context->resolvedPhysicalBinding)
            return KeyboardSequenceResolution::execute(*context->resolvedPhysicalBinding);
        return KeyboardSequenceResolution::discard();
    }
    if (context->exactFallbackBinding)
        return KeyboardSequenceResolution::execute(*context->exactFallbackBinding);
    if (context->exactFallbackTrigger)
        return KeyboardSequenceResolution::discard();
    // recordExactMatch sets exactFallbackTrigger for each match with candidates, so replay is left
    // for a sequence that has had none.
    return KeyboardSequenceResolution::replay();
}

void KeyboardSequenceRuntimeState::recordPhysicalActivation(const std::optional<ShortcutBinding>& binding)
{
    // An answer that comes after the context is gone, or after a newer match without hold
    // candidates, is dropped.
    if (!context || !context->requiresPhysicalActivationResolution)
        return;
    // An absent binding is an answer too: it ends the waiting, and resolution then discards the
    // sequence.
    context->physicalActivationResolved = true;
    context->resolvedPhysicalBinding = binding;
}

} // namespace tav
