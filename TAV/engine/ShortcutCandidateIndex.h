#pragma once
// The engine's shortcut list, indexed once per list so that matching an input is a hash lookup
// rather than a scan.

#include "TAV/model/ShortcutBinding.h"

#include <QHash>
#include <QList>

#include <optional>

namespace tav {

/// The shortcut list the engine matches against, with what matching needs worked out once per list:
/// each shortcut's eligibility and input identity, and for every input identity its shortcuts in list
/// order. Answers the same as ShortcutBinding::runtimeCandidates over the whole list.
class ShortcutCandidateIndex {
public:
    /// What is known of the shortcut at the same position of bindings().
    struct Entry {
        /// Enabled and runtime-eligible.
        bool isActive = false;
        /// The trigger it fires on, when it has an input identity.
        std::optional<ShortcutTrigger> inputIdentity;

        bool operator==(const Entry&) const = default;
    };

    ShortcutCandidateIndex() = default;
    explicit ShortcutCandidateIndex(QList<ShortcutBinding> bindings);
    /// The index of the active shortcuts of `bindings` only, in their order: the engine's list.
    static ShortcutCandidateIndex ofActive(const QList<ShortcutBinding>& bindings);
    /// The same index, made against `previous`, one this made before: it lends what it worked out
    /// for the shortcuts that are unchanged copies of its own, and its buckets when no shortcut's
    /// activity or input identity changed, so a list handed over again after one edit is indexed
    /// without checking every shortcut.
    static ShortcutCandidateIndex ofActive(
        const QList<ShortcutBinding>& bindings, const ShortcutCandidateIndex& previous);

    const QList<ShortcutBinding>& bindings() const { return m_bindings; }
    const QList<Entry>& entries() const { return m_entries; }
    /// Some active shortcut has a scroll trigger.
    bool hasScrollBindings() const { return m_hasScrollBindings; }

    /// The ranked shortcuts `input` fires in the frontmost application. An input no shortcut has
    /// costs one hash lookup and allocates nothing.
    QList<ShortcutBinding> runtimeCandidates(
        const ShortcutTrigger& input, const std::optional<QString>& frontmostBundleIdentifier) const;
    /// The first normal-press shortcut of runtimeCandidates(), found without making the list.
    const ShortcutBinding* firstNormalPressCandidate(
        const ShortcutTrigger& input, const std::optional<QString>& frontmostBundleIdentifier) const;
    /// Whether an active shortcut in scope has a keyboard identity with the modifiers of `prefix`
    /// whose keys begin with the keys of `prefix` and are more.
    bool hasLongerKeyboardCandidate(
        const ShortcutTrigger& prefix, const std::optional<QString>& frontmostBundleIdentifier) const;

private:
    // Files every shortcut under its input identity and the prefixes it continues.
    void fillBuckets();
    // Files the shortcut at `position` under its input identity and the prefixes it continues.
    void addToBuckets(const Entry& entry, qsizetype position);

    QList<ShortcutBinding> m_bindings;
    QList<Entry> m_entries;
    // Positions in m_bindings, so a new list is indexed without copying its shortcuts again.
    QHash<ShortcutTrigger, QList<qsizetype>> m_byTrigger;
    // Every proper prefix of a keyboard identity, with the shortcuts that continue it.
    QHash<ShortcutTrigger, QList<qsizetype>> m_byKeyboardPrefix;
    bool m_hasScrollBindings = false;
    // For an index ofActive() made: the whole list it was given and the entry of each of its
    // shortcuts, which the next list is worked out against.
    QList<ShortcutBinding> m_source;
    QList<Entry> m_sourceEntries;
};

} // namespace tav
