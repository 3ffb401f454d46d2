#include "TAV/model/ShortcutConflictKey.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace tav {

ShortcutActivationKey::ShortcutActivationKey(ShortcutActivationMode mode, double holdDuration)
    : mode(mode)
{
    if (mode == ShortcutActivationMode::normalPress)
        return;
    if (!std::isfinite(holdDuration)) {
        holdDurationStepIndex = 4;
        return;
    }
    const double q = ShortcutBinding::quantizedHoldDuration(holdDuration);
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
    const ShortcutApplicationScope& scope = binding.applicationScope;
    auto claims = m_claims.find(group);
    if (claims != m_claims.end()) {
        if (scope.isAll()) {
            if (claims->allApplications)
                return claims->allApplications;
        } else {
            for (const ShortcutApplication& app : scope.applications) {
                const auto owner = claims->applications.constFind(bundleIdentifierKey(app.bundleIdentifier));
                if (owner != claims->applications.constEnd())
                    return owner.value();
            }
        }
    } else {
        claims = m_claims.insert(group, {});
    }
    if (scope.isAll()) {
        claims->allApplications = position;
    } else {
        claims->applications.reserve(claims->applications.size() + scope.applications.size());
        for (const ShortcutApplication& app : scope.applications)
            claims->applications.insert(bundleIdentifierKey(app.bundleIdentifier), position);
    }
    return std::nullopt;
}

QList<qsizetype> ShortcutConflictWalk::conflictingPositions(const QList<ShortcutBinding>& bindings)
{
    ShortcutConflictWalk walk;
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        if (walk.visit(bindings[i], i))
            positions.append(i);
    }
    return positions;
}

// MARK: ShortcutBinding identity and matching

std::optional<ShortcutInputIdentity> ShortcutBinding::inputIdentity() const
{
    return tav::inputIdentity(trigger, triggerInterpretation);
}

bool ShortcutBinding::hasInputIdentity(const ShortcutTrigger& input) const
{
    // Compare first: the identity checks are dearer than a field-wise comparison.
    return trigger == input && inputIdentity().has_value();
}

namespace {

// The one ranking rule, over the shortcuts `at(0)` to `at(count - 1)`; with `known`, they are known
// to be enabled, eligible and to fire on `input`.
template <typename At>
QList<ShortcutBinding> rankRuntimeCandidates(qsizetype count, const At& at, bool known,
    const ShortcutTrigger& input, const std::optional<QString>& frontmostBundleIdentifier)
{
    QVarLengthArray<const ShortcutBinding*, 16> general;
    QVarLengthArray<const ShortcutBinding*, 16> specific;
    const QString frontmostKey
        = frontmostBundleIdentifier ? bundleIdentifierKey(*frontmostBundleIdentifier) : QString();
    for (qsizetype i = 0; i < count; ++i) {
        const ShortcutBinding& b = at(i);
        if (!known && (!b.isEnabled || !b.hasInputIdentity(input) || !b.isRuntimeEligible()))
            continue;
        if (b.applicationScope.isAll())
            general.append(&b);
        else if (frontmostBundleIdentifier && b.applicationScope.containsKey(frontmostKey))
            specific.append(&b);
    }

    QList<ShortcutBinding> result;
    if (specific.isEmpty()) {
        result.reserve(general.size());
        for (const ShortcutBinding* b : general)
            result.append(*b);
        return result;
    }
    QVarLengthArray<ShortcutActivationKey, 16> hidden;
    result.reserve(specific.size() + general.size());
    for (const ShortcutBinding* b : specific) {
        result.append(*b);
        hidden.append(ShortcutActivationKey(b->activationMode, b->holdDuration));
    }
    for (const ShortcutBinding* b : general) {
        const ShortcutActivationKey key(b->activationMode, b->holdDuration);
        if (std::find(hidden.begin(), hidden.end(), key) == hidden.end())
            result.append(*b);
    }
    return result;
}

} // namespace

QList<ShortcutBinding> ShortcutBinding::runtimeCandidates(const QList<ShortcutBinding>& bindings,
    const ShortcutTrigger& input, const std::optional<QString>& frontmostBundleIdentifier)
{
    return rankRuntimeCandidates(
        bindings.size(), [&](qsizetype i) -> const ShortcutBinding& { return bindings[i]; }, false, input,
        frontmostBundleIdentifier);
}

QList<ShortcutBinding> ShortcutBinding::rankedCandidates(const QList<ShortcutBinding>& bindings,
    const QList<qsizetype>& positions, const ShortcutTrigger& input,
    const std::optional<QString>& frontmostBundleIdentifier)
{
    return rankRuntimeCandidates(
        positions.size(), [&](qsizetype i) -> const ShortcutBinding& { return bindings[positions[i]]; }, true,
        input, frontmostBundleIdentifier);
}

// MARK: Hashing

size_t qHash(const ShortcutInputIdentity& identity, size_t seed) noexcept
{
    return qHash(identity.trigger, seed);
}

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
