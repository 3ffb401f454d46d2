#include "TAV/controller/RuntimeBindingSnapshot.h"

#include <QSet>

namespace tav {

RuntimeBindingSnapshot::RuntimeBindingSnapshot(const ShortcutBinding& binding)
    : id(binding.id)
    , trigger(binding.trigger)
    , triggerInterpretation(binding.triggerInterpretation)
    , activationMode(binding.activationMode)
    , holdDuration(binding.holdDuration)
    , applicationScope(binding.applicationScope)
    , action(binding.action)
    , isEnabled(binding.isEnabled)
{
}

size_t qHash(const RuntimeBindingSnapshot& s, size_t seed) noexcept
{
    // 0 and -0 compare equal, so they must hash alike.
    const double holdDuration = s.holdDuration == 0 ? 0.0 : s.holdDuration;
    return qHashMulti(seed, s.id, s.trigger, s.triggerInterpretation, s.activationMode, holdDuration,
        s.applicationScope, s.action, s.isEnabled);
}

namespace {

QSet<RuntimeBindingSnapshot> snapshots(const QList<ShortcutBinding>& bindings)
{
    QSet<RuntimeBindingSnapshot> set;
    set.reserve(bindings.size());
    for (const ShortcutBinding& binding : bindings)
        set.insert(RuntimeBindingSnapshot(binding));
    return set;
}

} // namespace

bool runtimeBindingsUnchanged(const QList<ShortcutBinding>& current, const QList<ShortcutBinding>& proposed)
{
    if (current.size() != proposed.size())
        return false;
    return snapshots(current) == snapshots(proposed);
}

} // namespace tav
