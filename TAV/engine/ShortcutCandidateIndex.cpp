#include "TAV/engine/ShortcutCandidateIndex.h"

#include "TAV/model/Identifiers.h"
#include "TAV/model/ShortcutConflictKey.h"

#include <algorithm>

namespace tav {

namespace {

ShortcutCandidateIndex::Entry entryFor(const ShortcutBinding& binding)
{
    ShortcutCandidateIndex::Entry entry;
    entry.isActive = binding.isEnabled && binding.isRuntimeEligible();
    if (const auto identity = binding.inputIdentity())
        entry.inputIdentity = identity->trigger;
    return entry;
}

} // namespace

ShortcutCandidateIndex::ShortcutCandidateIndex(QList<ShortcutBinding> bindings)
{
    m_bindings.reserve(bindings.size());
    m_entries.reserve(bindings.size());
    for (const ShortcutBinding& binding : std::as_const(bindings))
        append(binding, entryFor(binding));
}

ShortcutCandidateIndex ShortcutCandidateIndex::ofActive(const QList<ShortcutBinding>& bindings)
{
    // Eligibility is the dear part (names and scopes are checked); it is worked out once here.
    QList<Entry> entries;
    entries.reserve(bindings.size());
    bool allActive = true;
    for (const ShortcutBinding& binding : bindings) {
        entries.append(entryFor(binding));
        allActive = allActive && entries.constLast().isActive;
    }
    ShortcutCandidateIndex index;
    if (allActive) {
        // Usually every shortcut is active: share the caller's list instead of copying each one.
        index.m_bindings = bindings;
        index.m_entries = std::move(entries);
        for (qsizetype i = 0; i < bindings.size(); ++i)
            index.addToBuckets(bindings[i], index.m_entries[i], i);
        return index;
    }
    index.m_bindings.reserve(bindings.size());
    index.m_entries.reserve(bindings.size());
    for (qsizetype i = 0; i < bindings.size(); ++i)
        if (entries[i].isActive)
            index.append(bindings[i], std::move(entries[i]));
    return index;
}

void ShortcutCandidateIndex::append(const ShortcutBinding& binding, Entry entry)
{
    addToBuckets(binding, entry, m_bindings.size());
    m_bindings.append(binding);
    m_entries.append(std::move(entry));
}

void ShortcutCandidateIndex::addToBuckets(
    const ShortcutBinding& binding, const Entry& entry, qsizetype position)
{
    if (entry.isActive && entry.inputIdentity) {
        const ShortcutTrigger& identity = *entry.inputIdentity;
        m_byTrigger[identity].append(position);
        if (identity.kind == ShortcutTrigger::Kind::keyboard && identity.keyCode) {
            ShortcutTrigger prefix = ShortcutTrigger::keyboard({*identity.keyCode}, identity.modifiers);
            for (const qint64 next : identity.additionalKeyCodes) {
                m_byKeyboardPrefix[prefix].append(position);
                prefix.additionalKeyCodes.append(next);
            }
        }
    }
    m_hasScrollBindings = m_hasScrollBindings || binding.trigger.kind == ShortcutTrigger::Kind::scroll;
}

QList<ShortcutBinding> ShortcutCandidateIndex::runtimeCandidates(
    const ShortcutTrigger& input, const std::optional<QString>& frontmostBundleIdentifier) const
{
    const auto bucket = m_byTrigger.constFind(input);
    if (bucket == m_byTrigger.constEnd())
        return {};
    // Every shortcut outside the bucket lacks this input identity, so ranking the bucket alone gives
    // the answer for the whole list.
    return ShortcutBinding::rankedCandidates(m_bindings, bucket.value(), input, frontmostBundleIdentifier);
}

const ShortcutBinding* ShortcutCandidateIndex::firstNormalPressCandidate(
    const ShortcutTrigger& input, const std::optional<QString>& frontmostBundleIdentifier) const
{
    const auto bucket = m_byTrigger.constFind(input);
    if (bucket == m_byTrigger.constEnd())
        return nullptr;
    // Shortcuts of the frontmost application rank first; a normal press of theirs hides the
    // all-applications ones, a hold of theirs does not.
    const QString frontmostKey
        = frontmostBundleIdentifier ? bundleIdentifierKey(*frontmostBundleIdentifier) : QString();
    const ShortcutBinding* general = nullptr;
    for (const qsizetype position : bucket.value()) {
        const ShortcutBinding& binding = m_bindings[position];
        if (binding.activationMode != ShortcutActivationMode::normalPress)
            continue;
        if (binding.applicationScope.isAll()) {
            if (!general)
                general = &binding;
        } else if (frontmostBundleIdentifier && binding.applicationScope.containsKey(frontmostKey)) {
            return &binding;
        }
    }
    return general;
}

bool ShortcutCandidateIndex::hasLongerKeyboardCandidate(
    const ShortcutTrigger& prefix, const std::optional<QString>& frontmostBundleIdentifier) const
{
    const auto bucket = m_byKeyboardPrefix.constFind(prefix);
    if (bucket == m_byKeyboardPrefix.constEnd())
        return false;
    const std::optional<QString> frontmostKey = frontmostBundleIdentifier
        ? std::optional<QString>(bundleIdentifierKey(*frontmostBundleIdentifier))
        : std::nullopt;
    return std::any_of(bucket->begin(), bucket->end(), [&](qsizetype position) {
        const ShortcutBinding& binding = m_bindings[position];
        return binding.applicationScope.isAll()
            || (frontmostKey && binding.applicationScope.containsKey(*frontmostKey));
    });
}

} // namespace tav
