#pragma once
// Modifier-only triggers: the candidate a press of modifiers alone makes, and the press from its
// first modifier down to its last one up, which decides whether that release fires.

#include "TAV/model/ShortcutBinding.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tav {

/// A modifier-only press that may still fire.
struct ModifierOnlyCandidate {
    ShortcutTrigger trigger;
    /// The first normal-press shortcut of the ranked candidates.
    std::optional<QUuid> normalBindingID;
    bool hasHoldBindings = false;
    /// As stored in the active application context (not lower-cased).
    std::optional<QString> frontmostBundleIdentifier;
    std::optional<qint32> frontmostProcessIdentifier;

    bool operator==(const ModifierOnlyCandidate&) const = default;
};

/// What the release of the last modifier asks of the engine.
struct ModifierOnlyRelease {
    enum class Effect {
        none,
        /// Run the candidate's normal shortcut.
        execute,
        /// The candidate's pending hold counts as released.
        releaseHold,
        /// The pending modifier-only hold ends without firing.
        clearHold,
    };
    Effect effect = Effect::none;
    /// With execute: the candidate that fires.
    std::optional<ModifierOnlyCandidate> candidate;
    /// The press swallowed its flags changes (Fn alone), so its release goes too.
    bool swallows = false;

    bool operator==(const ModifierOnlyRelease&) const = default;
};

/// The modifier-only press in progress; a default-made value is the fresh state. Every flags change
/// that leaves a modifier down passes through modifiersChanged, the one that leaves none through
/// released.
struct ModifierOnlyTriggerRuntimeState {
    std::optional<ModifierOnlyCandidate> candidate;
    /// Other input came between: nothing fires until every modifier is up.
    bool isInterrupted = false;
    /// Part of the candidate's modifiers went up: the rest may still go up and down, and the last
    /// release fires; other keys and buttons pass unmatched meanwhile.
    bool isCommitted = false;
    /// Fn alone has a shortcut: the flags changes of this press are swallowed, its release too.
    bool swallowsFlagsChanges = false;

    /// What a flags change asks of the engine.
    enum class ModifierChangeEffect {
        /// Nothing more to do.
        keep,
        /// The press was interrupted; a pending modifier-only hold ends with it.
        interrupt,
        /// `current` alone may make a candidate: look up its shortcuts and offer() them.
        lookUp,
        /// offer() made a candidate with hold shortcuts: plan its hold.
        planHold,
    };
    /// A flags change from `previous` to `current`, which is not empty: keep, interrupt or lookUp.
    ModifierChangeEffect modifiersChanged(ShortcutModifiers previous, ShortcutModifiers current);
    /// The ranked shortcuts of `trigger`, the modifiers-only trigger of the change that asked for
    /// lookUp, in the frontmost application: keep, interrupt or planHold.
    ModifierChangeEffect offer(const ShortcutTrigger& trigger, const QList<ShortcutBinding>& candidates,
        const std::optional<QString>& frontmostBundleIdentifier,
        const std::optional<qint32>& frontmostProcessIdentifier);

    /// The last modifier went up after `previous`; the press is over and the state fresh again.
    /// `hasModifierOnlyHold` tells whether the pending hold is one of a modifier-only trigger.
    ModifierOnlyRelease released(ShortcutModifiers previous, bool hasModifierOnlyHold);

    /// What another input's press does to the press.
    enum class InputPressEffect {
        /// Nothing; the handler goes on.
        none,
        /// The press stays armed: the input passes unmatched (or swallowed when its press was).
        keepArmed,
        /// The press was interrupted; a pending modifier-only hold ends with it.
        interrupt,
    };
    // These three run on every key, click and scroll, so they stay inline.
    /// A key or mouse-button press while `current` is held.
    InputPressEffect inputPressed(ShortcutModifiers current)
    {
        return isCommitted ? InputPressEffect::keepArmed : scrolled(current);
    }
    /// A physical scroll while `current` is held: it interrupts even a committed press.
    InputPressEffect scrolled(ShortcutModifiers current)
    {
        if (current.isEmpty())
            return InputPressEffect::none;
        interrupt();
        return InputPressEffect::interrupt;
    }

    /// Drops the candidate; nothing fires until every modifier is up.
    void interrupt()
    {
        candidate.reset();
        isInterrupted = true;
    }
    /// Back to the fresh state, field by field: cheaper on every flags change than assigning a fresh
    /// value.
    void reset()
    {
        candidate.reset();
        isInterrupted = false;
        isCommitted = false;
        swallowsFlagsChanges = false;
    }

    bool operator==(const ModifierOnlyTriggerRuntimeState&) const = default;
};

} // namespace tav
