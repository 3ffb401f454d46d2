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
    // Most commits keep the order (a toggle, an edit, a rename): compare in place, without a copy
    // of every shortcut; a reordered list is compared as sets.
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (current[i].id != proposed[i].id)
            return snapshots(current) == snapshots(proposed);
        if (static_cast<const ShortcutBehavior&>(current[i])
            != static_cast<const ShortcutBehavior&>(proposed[i]))
            return false;
    }
    return true;
}

} // namespace tav
