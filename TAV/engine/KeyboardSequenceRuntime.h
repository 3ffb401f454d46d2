#pragma once
// Key sequences and chords: the keys typed so far, what they match, the sequence that withholds
// them while a longer shortcut may still follow, and how that sequence ends.

#include "TAV/engine/KeyCodeList.h"
#include "TAV/model/ShortcutBinding.h"

#include "platform/InputEvent.h"

#include <QList>
#include <QSet>

#include <optional>

namespace tav {

/// The keys pressed in turn since the last reset, in order.
struct KeyboardChordProgress {
    KeyCodeList<HeldKeyCodes::capacity> keyCodes;

    bool operator==(const KeyboardChordProgress&) const = default;
};

/// The keyboard trigger of `keyCodes` with `modifiers`; a single key builds it without allocating.
ShortcutTrigger keyboardTrigger(
    const KeyCodeList<HeldKeyCodes::capacity>& keyCodes, ShortcutModifiers modifiers);

/// What the typed keys match in the frontmost application.
struct KeyboardSequenceMatch {
    ShortcutTrigger trigger;
    /// Ranked as ShortcutBinding::runtimeCandidates ranks them.
    QList<ShortcutBinding> exactCandidates;
    /// Some shortcut in scope starts with the typed keys and has more.
    bool hasLongerCandidate = false;

    QList<ShortcutBinding> holdCandidates() const;
    bool hasHoldCandidates() const;
    std::optional<ShortcutBinding> firstNormalPressCandidate() const;
    /// The exact candidates the physical state allows, in order: a [§, k] shortcut needs exactly its
    /// two keys held, its modifiers and no mouse button.
    QList<ShortcutBinding> physicallyEligibleCandidates(const HeldKeyCodes& heldKeyCodes,
        const QSet<qint64>& heldMouseButtons, ShortcutModifiers modifiers) const;

    bool operator==(const KeyboardSequenceMatch&) const = default;
};

/// How a key sequence ends.
struct KeyboardSequenceResolution {
    enum class Kind { execute, awaitPhysicalRelease, replay, discard };
    Kind kind = Kind::discard;
    /// The shortcut to run, for execute.
    std::optional<ShortcutBinding> binding;

    static KeyboardSequenceResolution execute(const ShortcutBinding& binding)
    {
        return {Kind::execute, binding};
    }
    static KeyboardSequenceResolution awaitPhysicalRelease()
    {
        return {Kind::awaitPhysicalRelease, std::nullopt};
    }
    static KeyboardSequenceResolution replay() { return {Kind::replay, std::nullopt}; }
    static KeyboardSequenceResolution discard() { return {Kind::discard, std::nullopt}; }

    bool operator==(const KeyboardSequenceResolution&) const = default;
};

/// A key sequence that has started and is not resolved yet.
struct KeyboardSequenceRuntimeContext {
    /// Lower-cased.
    std::optional<QString> originalBundleIdentifier;
    std::optional<qint32> originalProcessIdentifier;
    ShortcutTrigger trigger;
    /// Runs when the sequence ends at the longest prefix that matched exactly; absent when that
    /// prefix has hold-to-trigger shortcuts.
    std::optional<ShortcutBinding> exactFallbackBinding;
    std::optional<ShortcutTrigger> exactFallbackTrigger;
    /// Buffered keys from this element on are replayed when the fallback runs or is dropped.
    std::optional<qsizetype> exactFallbackElementCount;
    bool requiresPhysicalActivationResolution = false;
    bool physicalActivationResolved = false;
    std::optional<ShortcutBinding> resolvedPhysicalBinding;

    /// The context of a sequence starting with `match` in the given application.
    static KeyboardSequenceRuntimeContext start(const KeyboardSequenceMatch& match,
        const std::optional<QString>& bundleIdentifier, const std::optional<qint32>& processIdentifier);
    /// Takes the match of a longer prefix; one without exact candidates keeps the earlier fallback.
    void recordExactMatch(const KeyboardSequenceMatch& match);
    /// The sequence was typed into this application (bundle identifiers ignoring case).
    bool matchesApplication(
        const std::optional<QString>& bundleIdentifier, const std::optional<qint32>& processIdentifier) const;

    bool operator==(const KeyboardSequenceRuntimeContext&) const = default;
};

struct KeyboardSequenceRuntimeState {
    std::optional<KeyboardSequenceRuntimeContext> context;

    KeyboardSequenceResolution resolution(bool allowingAwait) const;
    /// The choice of a released hold on the sequence's exact prefix.
    void recordPhysicalActivation(const std::optional<ShortcutBinding>& binding);

    bool operator==(const KeyboardSequenceRuntimeState&) const = default;
};

/// A withheld key event kept for replay.
struct BufferedKeyboardEvent {
    platform::InputEvent event;
    /// Position in the chord of the key it belongs to.
    qsizetype sequenceElementIndex = 0;
};

} // namespace tav
