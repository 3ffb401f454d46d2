#include "TAV/controller/RuntimeBindingSnapshot.h"

#include <QSet>

namespace tav {

RuntimeBindingSnapshot::RuntimeBindingSnapshot(const ShortcutBinding& binding)
    : ShortcutBehavior(binding)
    , id(binding.id)
{
}

size_t qHash(const RuntimeBindingSnapshot& s, size_t seed) noexcept
{
    return qHashMulti(seed, s.id, static_cast<const ShortcutBehavior&>(s));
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
