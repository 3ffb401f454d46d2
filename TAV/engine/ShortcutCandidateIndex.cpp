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

// Whether the entry worked out for `before` holds for `now`. Cheap when `now` is a copy of `before`
// (its texts and lists shared); a shortcut that is not such a copy may be worked out again for nothing,
// but never keeps an entry it does not have.
bool entryCarriesOver(const ShortcutBinding& now, const ShortcutBinding& before)
{
    // Equal scopes may still differ in what eligibility reads (the case of an identifier, a display
    // name): only the very same list of applications carries over.
    const ShortcutApplicationScope& scope = now.applicationScope;
    const ShortcutApplicationScope& scopeBefore = before.applicationScope;
    if (scope.kind != scopeBefore.kind)
        return false;
    if (!scope.isAll()
        && (scope.applications.size() != scopeBefore.applications.size()
            || (!scope.applications.isEmpty()
                && scope.applications.constData() != scopeBefore.applications.constData())))
        return false;
    return now.name == before.name && static_cast<const ShortcutBehavior&>(now) == before;
}

} // namespace

ShortcutCandidateIndex::ShortcutCandidateIndex(QList<ShortcutBinding> bindings)
    : m_bindings(std::move(bindings))
{
    m_entries.reserve(m_bindings.size());
    for (const ShortcutBinding& binding : std::as_const(m_bindings))
        m_entries.append(entryFor(binding));
    fillBuckets();
}

ShortcutCandidateIndex ShortcutCandidateIndex::ofActive(const QList<ShortcutBinding>& bindings)
{
    return ofActive(bindings, ShortcutCandidateIndex());
}

ShortcutCandidateIndex ShortcutCandidateIndex::ofActive(
    const QList<ShortcutBinding>& bindings, const ShortcutCandidateIndex& previous)
{
    // Eligibility is the dear part (names and scopes are checked): it is worked out once per list,
    // and not again for a shortcut the previous list had unchanged, at its place or moved.
    const QList<ShortcutBinding>& before = previous.m_source;
    const QList<Entry>& entriesBefore = previous.m_sourceEntries;
    QHash<QUuid, qsizetype> positionsBefore; // made only once a shortcut is not where it was
    // Stays empty while every entry so far equals the previous one at the same place: then the
    // previous entries are shared rather than copied.
    QList<Entry> entries;
    // An index made otherwise has no source and lends nothing (its positions count every shortcut).
    const bool lends = !before.isEmpty();
    bool sameEntries = lends && bindings.size() == before.size();
    if (!sameEntries)
        entries.reserve(bindings.size());
    for (qsizetype i = 0; i < bindings.size(); ++i) {
        const ShortcutBinding& binding = bindings[i];
        qsizetype at = i < before.size() && before[i].id == binding.id ? i : -1;
        if (at < 0 && lends) {
            if (positionsBefore.isEmpty())
                for (qsizetype j = 0; j < before.size(); ++j)
                    positionsBefore.insert(before[j].id, j);
            at = positionsBefore.value(binding.id, -1);
        }
        const bool carried = at >= 0 && entryCarriesOver(binding, before[at]);
        if (sameEntries && carried && at == i)
            continue;
        Entry entry = carried ? entriesBefore[at] : entryFor(binding);
        if (sameEntries && entry == entriesBefore[i])
            continue;
        if (sameEntries) {
            sameEntries = false;
            entries.reserve(bindings.size());
            entries.append(entriesBefore.first(i));
        }
        entries.append(std::move(entry));
    }
    if (sameEntries)
        entries = entriesBefore;

    ShortcutCandidateIndex index;
    if (sameEntries) {
        index.m_entries = previous.m_entries;
    } else {
        index.m_entries.reserve(entries.size());
        for (const Entry& entry : std::as_const(entries))
            if (entry.isActive)
                index.m_entries.append(entry);
    }
    if (index.m_entries.size() == bindings.size()) {
        // Usually every shortcut is active: share the caller's list instead of copying each one.
        index.m_bindings = bindings;
    } else {
        index.m_bindings.reserve(index.m_entries.size());
        for (qsizetype i = 0; i < bindings.size(); ++i)
            if (entries[i].isActive)
                index.m_bindings.append(bindings[i]);
    }
    if (lends && entries == entriesBefore) {
        // The same shortcuts are active at the same places with the same identities, so the buckets
        // of positions are the previous ones.
        index.m_byTrigger = previous.m_byTrigger;
        index.m_byKeyboardPrefix = previous.m_byKeyboardPrefix;
        index.m_hasScrollBindings = std::any_of(index.m_bindings.cbegin(), index.m_bindings.cend(),
            [](const ShortcutBinding& b) { return b.trigger.kind == ShortcutTrigger::Kind::scroll; });
    } else {
        index.fillBuckets();
    }
    index.m_source = bindings;
    index.m_sourceEntries = std::move(entries);
    return index;
}

void ShortcutCandidateIndex::fillBuckets()
{
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        addToBuckets(m_entries[i], i);
        m_hasScrollBindings
            = m_hasScrollBindings || m_bindings[i].trigger.kind == ShortcutTrigger::Kind::scroll;
    }
}

void ShortcutCandidateIndex::addToBuckets(const Entry& entry, qsizetype position)
{
    if (!entry.isActive || !entry.inputIdentity)
        return;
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
