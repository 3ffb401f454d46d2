#pragma once
// Activation identity of shortcuts: the input identity, the activation key,
// the conflict keys two enabled shortcuts may not share, and the walk that
// finds conflicts in a shortcut list.

#include "TAV/model/ShortcutBinding.h"

#include <QHash>

namespace tav {

/// The trigger a shortcut fires on, when that trigger is usable under its interpretation.
struct ShortcutInputIdentity {
    ShortcutTrigger trigger;
    bool operator==(const ShortcutInputIdentity&) const = default;
};

/// Normal press, or hold with its step on the 0.25 s grid (2 for 0.5 s ... 12 for 3.0 s).
struct ShortcutActivationKey {
    ShortcutActivationMode mode = ShortcutActivationMode::normalPress;
    std::optional<int> holdDurationStepIndex;

    ShortcutActivationKey() = default;
    ShortcutActivationKey(ShortcutActivationMode mode, double holdDuration);

    bool operator==(const ShortcutActivationKey&) const = default;
};

struct ShortcutConflictKey {
    ShortcutTrigger trigger;
    /// "all", or "app:" and one bundle identifier in lower case.
    QString scopeIdentifier;
    ShortcutActivationKey activation;

    /// One key per scope identifier; empty when the trigger has no input identity.
    static QList<ShortcutConflictKey> keys(const ShortcutTrigger& trigger,
                                           const ShortcutTriggerInterpretation& interpretation,
                                           ShortcutActivationMode activationMode, double holdDuration,
                                           const ShortcutApplicationScope& applicationScope);
    static QList<ShortcutConflictKey> keys(const ShortcutBinding& binding);

    bool operator==(const ShortcutConflictKey&) const = default;
};

/// The trigger's input identity under an interpretation, if it has one.
std::optional<ShortcutInputIdentity> inputIdentity(const ShortcutTrigger& trigger,
                                                   const ShortcutTriggerInterpretation& interpretation);

/// Walks a shortcut list in order: a visited enabled shortcut conflicts when one of its keys
/// was claimed by an earlier one; otherwise it claims all its keys. Paused shortcuts never conflict.
class ShortcutConflictWalk {
public:
    /// Position (as given to an earlier visit) of the shortcut already holding one of
    /// `binding`'s keys; absent when there is no conflict, in which case its keys are claimed.
    std::optional<qsizetype> visit(const ShortcutBinding& binding, qsizetype position);

    /// Positions in `bindings` of every conflicting shortcut, in order.
    static QList<qsizetype> conflictingPositions(const QList<ShortcutBinding>& bindings);

private:
    /// The claimed keys of one trigger and activation, by scope identifier. Grouping them keeps
    /// a walk over many application-scoped shortcuts from hashing the trigger once per application.
    struct Claims {
        std::optional<qsizetype> allApplications;
        /// The group's one scoped claimant so far. Most groups never get a second, so its
        /// applications are hashed only when one comes.
        QList<ShortcutApplication> firstApplications;
        qsizetype firstPosition = -1;
        /// By application, which hashes and compares by its bundle-identifier key.
        QHash<ShortcutApplication, qsizetype> applications;
    };

    /// Keyed by the trigger and activation of the conflict keys, with no scope identifier.
    QHash<ShortcutConflictKey, Claims> m_claims;
};

size_t qHash(const ShortcutInputIdentity& identity, size_t seed = 0) noexcept;
size_t qHash(const ShortcutActivationKey& key, size_t seed = 0) noexcept;
size_t qHash(const ShortcutConflictKey& key, size_t seed = 0) noexcept;

} // namespace tav
