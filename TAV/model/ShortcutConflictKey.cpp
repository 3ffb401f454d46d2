/*
 * Turns a shortcut's trigger, activation and application scope into comparable keys, and finds the
 * shortcuts in a list that claim something an earlier one already holds. A trigger without an
 * input identity yields no keys and claims nothing in the walk. The walk groups claims by trigger
 * and activation before it compares scopes, so its answers depend on the order of visits. An
 * all-applications claim and a per-application claim are kept apart and do not conflict with each
 * other.
 */
#include "TAV/model/ShortcutConflictKey.h"

#include <algorithm>
#include <cmath>

namespace tav {

ShortcutActivationKey::ShortcutActivationKey(ShortcutActivationMode mode, double holdDuration)
    : mode(mode)
{
    // The step stays empty here, so two normal presses compare equal even when their stored hold
    // durations differ.
    if (mode == ShortcutActivationMode::normalPress)
        return;
    // NaN and infinity must not reach the arithmetic and the int conversion below. They share step
    // 4, which is 1.0 s on the quarter-second grid.
    if (!std::isfinite(holdDuration)) {
        holdDurationStepIndex = 4;
        return;
    }
    const double q = ShortcutBinding::quantizedHoldDuration(holdDuration);
    // Rounding absorbs floating-point error, so equal durations get equal integers: 0.75 gives 3
    // and 1.25 gives 5. Anything up to 0.5 gives 2, and anything above 3.0 gives 12.
    holdDurationStepIndex = q <= 0.5 ? 2 : int(std::round(std::min(q, 3.0) * 4.0));
}

std::optional<ShortcutInputIdentity> inputIdentity(
    const ShortcutTrigger& trigger, const ShortcutTriggerInterpretation& interpretation)
{
    if (!trigger.isValid())
        return std::nullopt;
    switch (interpretation.kind) {
    case ShortcutTriggerInterpretation::Kind::literal:
        return ShortcutInputIdentity{trigger};
    case ShortcutTriggerInterpretation::Kind::sectionAsHyper:
        if (trigger.sectionHyperCompatibility(interpretation)
            == ShortcutTrigger::SectionHyperCompatibility::compatible)
            return ShortcutInputIdentity{trigger};
        return std::nullopt;
    case ShortcutTriggerInterpretation::Kind::unsupported:
        return std::nullopt;
    }
    return std::nullopt;
}

QList<ShortcutConflictKey> ShortcutConflictKey::keys(const ShortcutTrigger& trigger,
    const ShortcutTriggerInterpretation& interpretation, ShortcutActivationMode activationMode,
    double holdDuration, const ShortcutApplicationScope& applicationScope)
{
    const ShortcutActivationKey activation(activationMode, holdDuration);
    if (!inputIdentity(trigger, interpretation))
        return {};
    QList<ShortcutConflictKey> result;
    if (applicationScope.isAll()) {
        result.append({trigger, QStringLiteral("all"), activation});
        return result;
    }
    result.reserve(applicationScope.applications.size());
    // The "app:" prefix keeps an application identifier from ever equalling the all-applications
    // key.
    for (const ShortcutApplication& app : applicationScope.applications)
        result.append(
            {trigger, QStringLiteral("app:") + bundleIdentifierKey(app.bundleIdentifier), activation});
    return result;
}

QList<ShortcutConflictKey> ShortcutConflictKey::keys(const ShortcutBinding& b)
{
    return keys(b.trigger, b.triggerInterpretation, b.activationMode, b.holdDuration, b.applicationScope);
}

std::optional<qsizetype> ShortcutConflictWalk::visit(const ShortcutBinding& binding, qsizetype position)
{
    // The same keys as ShortcutConflictKey::keys, looked up per scope identifier.
    if (!binding.isEnabled || !inputIdentity(binding.trigger, binding.triggerInterpretation))
        return std::nullopt;
    const ShortcutConflictKey group{
        binding.trigger, QString(), ShortcutActivationKey(binding.activationMode, binding.holdDuration)};
    // Creates an empty group on the first visit. The reference stays valid because nothing else is
    // inserted into m_claims during this call.
    Claims& claims = m_claims[group];
    const ShortcutApplicationScope& scope = binding.applicationScope;
    if (scope.isAll()) {
        if (claims.allApplications)
            return claims.allApplications;
        claims.allApplications = position;
        return std::nullopt;
    }
    // Both containers being empty means that no scoped shortcut has claimed an application in this
    // group yet.
    if (claims.applications.isEmpty() && claims.firstApplications.isEmpty()) {
        claims.firstApplications = scope.applications;
        claims.firstPosition = position;
        return std::nullopt;
    }
    // A second scoped shortcut has come: move the first one's applications into the hash under its
    // own position. Clearing the list afterwards keeps this from running again.
    if (!claims.firstApplications.isEmpty()) {
        claims.applications.reserve(claims.firstApplications.size() + scope.applications.size());
        for (const ShortcutApplication& app : std::as_const(claims.firstApplications))
            claims.applications.insert(app, claims.firstPosition);
        claims.firstApplications.clear();
    }
    // Look up every application before inserting any, so that a conflicting shortcut claims
    // nothing. If the first holds X and the second wants X and Y, the second conflicts and a third
    // with only Y does not.
    for (const ShortcutApplication& app : scope.applications) {
        const auto owner = claims.applications.constFind(app);
        if (owner != claims.applications.constEnd())
            return owner.value();
    }
    claims.applications.reserve(claims.applications.size() + scope.applications.size());
    for (const ShortcutApplication& app : scope.applications)
        claims.applications.insert(app, position);
    return std::nullopt;
}

QList<qsizetype> ShortcutConflictWalk::conflictingPositions(const QList<ShortcutBinding>& bindings)
{
    ShortcutConflictWalk walk;
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        // Tests whether a position is present, not its value, so a conflict with the shortcut at
        // position 0 counts.
        if (walk.visit(bindings[i], i))
            positions.append(i);
    }
    return positions;
}

// MARK: Hashing

size_t qHash(const ShortcutInputIdentity& identity, size_t seed) noexcept
{
    return qHash(identity.trigger, seed);
}

// Each hash is the seed of the next. The fields used are those operator== compares, so equal keys
// hash equally.
size_t qHash(const ShortcutActivationKey& key, size_t seed) noexcept
{
    size_t h = ::qHash(int(key.mode), seed);
    h = ::qHash(key.holdDurationStepIndex.has_value(), h);
    return ::qHash(key.holdDurationStepIndex.value_or(0), h);
}

size_t qHash(const ShortcutConflictKey& key, size_t seed) noexcept
{
    size_t h = qHash(key.trigger, seed);
    h = ::qHash(key.scopeIdentifier, h);
    return qHash(key.activation, h);
}

} // namespace tav
