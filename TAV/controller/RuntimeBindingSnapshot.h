#pragma once
// The engine-relevant part of a shortcut, used to tell a commit that changes
// what the engine matches or performs from one that only renames, refiles or
// reorders shortcuts.

#include "TAV/model/ShortcutBinding.h"

namespace tav {

/// Everything of a shortcut that affects matching and execution. Equality ignores the letter
/// case of scope bundle identifiers and the applications' display names, like the scope's own.
struct RuntimeBindingSnapshot : ShortcutBehavior {
    QUuid id;

    RuntimeBindingSnapshot() = default;
    explicit RuntimeBindingSnapshot(const ShortcutBinding& binding);

    bool operator==(const RuntimeBindingSnapshot&) const = default;
};

size_t qHash(const RuntimeBindingSnapshot& snapshot, size_t seed = 0) noexcept;

/// Whether the two lists hold the same engine-relevant shortcuts, in any order. Both lists are
/// expected to have unique ids, as every commit path guarantees.
bool runtimeBindingsUnchanged(const QList<ShortcutBinding>& current, const QList<ShortcutBinding>& proposed);

} // namespace tav
