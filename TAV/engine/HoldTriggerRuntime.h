#pragma once
// Hold to trigger: what a held trigger must keep down, the plan made when it is pressed, the
// pending hold kept while it lasts, and the choice of shortcut when it is released.

#include "TAV/engine/KeyCodeList.h"
#include "TAV/model/ShortcutBinding.h"

#include <QList>
#include <QSet>

#include <optional>

namespace tav {

/// What must stay held for a pending hold to count.
struct HoldInputRequirements {
    QSet<qint64> keyCodes;
    std::optional<qint64> mouseButton;
    ShortcutModifiers modifiers;

    /// Absent for an invalid trigger and for kinds that cannot be held.
    static std::optional<HoldInputRequirements> of(const ShortcutTrigger& trigger);

    /// Held keys, buttons and modifiers are exactly these.
    bool isHeldExactly(const HeldKeyCodes& heldKeyCodes, const QSet<qint64>& heldMouseButtons,
        ShortcutModifiers modifiers) const;
    /// Every required input is up again.
    bool isReleased(const HeldKeyCodes& heldKeyCodes, const QSet<qint64>& heldMouseButtons,
        ShortcutModifiers modifiers) const;

    bool operator==(const HoldInputRequirements&) const = default;
};

/// The hold-to-trigger shortcuts of a pressed trigger, with its normal-press fallback.
struct HoldActivationPlan {
    ShortcutTrigger inputTrigger;
    std::optional<ShortcutBinding> normalBinding;
    /// Shortest quantised hold duration first.
    QList<ShortcutBinding> holdBindings;
    HoldInputRequirements requirements;

    /// Seconds a release may come before a hold duration and still reach it.
    static constexpr double releaseTolerance = 0.015;

    /// Absent without a hold shortcut for `trigger`, or when what is held is not exactly the trigger.
    static std::optional<HoldActivationPlan> make(const QList<ShortcutBinding>& bindings,
        const ShortcutTrigger& trigger, const HeldKeyCodes& heldKeyCodes,
        const QSet<qint64>& heldMouseButtons, ShortcutModifiers modifiers);
    /// The longest hold reached after `releaseElapsed` seconds (ties: the greater id string), else
    /// the fallback.
    static std::optional<ShortcutBinding> selectBinding(double releaseElapsed,
        const QList<ShortcutBinding>& holdBindings, const std::optional<ShortcutBinding>& fallback);

    bool operator==(const HoldActivationPlan&) const = default;
};

/// A hold-to-trigger press in progress.
struct PendingHoldState {
    ShortcutTrigger inputTrigger;
    /// Seconds of uptime.
    double startedAt = 0;
    std::optional<ShortcutBinding> normalBinding;
    QList<ShortcutBinding> holdBindings;
    HoldInputRequirements requirements;
    std::optional<QString> frontmostBundleIdentifier;
    std::optional<qint32> frontmostProcessIdentifier;
    /// Seconds from startedAt to the first release of a required input.
    std::optional<double> releaseElapsed;

    static PendingHoldState start(const HoldActivationPlan& plan, double now,
        const std::optional<QString>& frontmostBundleIdentifier,
        const std::optional<qint32>& frontmostProcessIdentifier);

    /// Fixes the elapsed time at the first release; later calls change nothing.
    void markReleased(double now);

    /// What a key-down does to the pending hold.
    enum class KeyDownEffect {
        /// Keep the hold and pass the event.
        keepAndPass,
        /// Keep the hold and swallow the event.
        keepAndSwallow,
        /// Clear the hold; the handler goes on with the key.
        clearAndContinue,
        /// Clear the hold and swallow the key, which enters the suppression set.
        clearAndSwallow,
        /// Nothing to do with the hold; the handler goes on.
        ignore,
    };
    KeyDownEffect keyDown(qint64 keyCode, bool isRepeat, bool isSuppressed) const;
    /// What a mouse-down does to the pending hold, in the same terms; `wasHeld` tells whether the
    /// button was down already before this press.
    KeyDownEffect mouseDown(qint64 button, bool wasHeld, bool isSuppressed) const;

    /// What a modifier change does to the pending hold.
    enum class ModifierChangeEffect { keep, clear, markReleased };
    ModifierChangeEffect modifiersChanged(ShortcutModifiers previous, ShortcutModifiers current) const;

    bool operator==(const PendingHoldState&) const = default;
};

} // namespace tav
