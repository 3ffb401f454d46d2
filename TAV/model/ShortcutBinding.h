#pragma once
// The value records of one user shortcut (trigger, interpretation, activation,
// scope, action) and every rule that says whether a shortcut is complete, may
// run in the engine, or may be written to a data file.

#include "TAV/model/Identifiers.h"
#include "platform/KeyCodes.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tav {

/// A set of modifier flags. Stored values may be anything; only 0...31 is valid.
struct ShortcutModifiers {
    qint64 rawValue = 0;

    static const ShortcutModifiers control;
    static const ShortcutModifiers option;
    static const ShortcutModifiers shift;
    static const ShortcutModifiers command;
    static const ShortcutModifiers function;
    /// Control + Option + Shift + Command.
    static const ShortcutModifiers hyper;

    constexpr bool isValid() const { return quint64(rawValue) <= 31; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(ShortcutModifiers other) const
    {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    /// Number of the five known modifiers present.
    constexpr int count() const
    {
        int n = 0;
        for (qint64 bit = 1; bit <= 16; bit <<= 1)
            n += (rawValue & bit) ? 1 : 0;
        return n;
    }
    constexpr ShortcutModifiers operator|(ShortcutModifiers o) const { return {rawValue | o.rawValue}; }
    constexpr ShortcutModifiers operator&(ShortcutModifiers o) const { return {rawValue & o.rawValue}; }
    constexpr ShortcutModifiers& operator|=(ShortcutModifiers o)
    {
        rawValue |= o.rawValue;
        return *this;
    }
    constexpr bool operator==(const ShortcutModifiers&) const = default;
};

inline constexpr ShortcutModifiers ShortcutModifiers::control{1};
inline constexpr ShortcutModifiers ShortcutModifiers::option{2};
inline constexpr ShortcutModifiers ShortcutModifiers::shift{4};
inline constexpr ShortcutModifiers ShortcutModifiers::command{8};
inline constexpr ShortcutModifiers ShortcutModifiers::function{16};
inline constexpr ShortcutModifiers ShortcutModifiers::hyper{15};

/// What the recorder knows of the modifiers during one recording: those held now and every one
/// held since the last full release.
struct ModifierOnlyCaptureState {
    ShortcutModifiers liveModifiers;
    ShortcutModifiers accumulatedModifiers;

    bool operator==(const ModifierOnlyCaptureState&) const = default;
};

/// How a keyboard trigger is read.
struct ShortcutTriggerInterpretation {
    enum class Kind { literal, sectionAsHyper, unsupported };
    Kind kind = Kind::literal;
    /// For `unsupported`: the stored text that was not recognised, kept for writing back.
    std::optional<QString> unsupportedText;

    static ShortcutTriggerInterpretation literal() { return {Kind::literal, std::nullopt}; }
    static ShortcutTriggerInterpretation sectionAsHyper() { return {Kind::sectionAsHyper, std::nullopt}; }
    static ShortcutTriggerInterpretation unsupported(std::optional<QString> text)
    {
        return {Kind::unsupported, std::move(text)};
    }

    bool operator==(const ShortcutTriggerInterpretation& other) const
    {
        if (kind != other.kind)
            return false;
        return kind != Kind::unsupported || unsupportedText == other.unsupportedText;
    }
};

/// The input that fires a shortcut.
struct ShortcutTrigger {
    enum class Kind { keyboard, mouse, modifiersOnly, scroll, unsupported };
    enum class ScrollDirection { up, down, left, right };
    /// Why a trigger cannot be read "§ as Hyper"; callers only ask whether it is compatible.
    enum class SectionHyperCompatibility {
        compatible,
        unsupportedInterpretation,
        notKeyboard,
        hasModifiers,
        missingSectionKey,
        sectionKeyOnly,
        tooManyKeys,
        repeatedSectionKey,
        keyOutOfRange,
    };

    Kind kind = Kind::keyboard;
    std::optional<qint64> keyCode;
    QList<qint64> additionalKeyCodes;
    std::optional<qint64> mouseButton;
    ShortcutModifiers modifiers;
    std::optional<ScrollDirection> scrollDirection;
    std::optional<QString> unsupportedRawKind;

    static ShortcutTrigger keyboard(const QList<qint64>& keyCodes, ShortcutModifiers modifiers);
    static ShortcutTrigger mouse(qint64 button, ShortcutModifiers modifiers);
    static ShortcutTrigger modifiersOnly(ShortcutModifiers modifiers);
    static ShortcutTrigger scroll(ScrollDirection direction, ShortcutModifiers modifiers,
        std::optional<qint64> heldKeyCode = std::nullopt);

    /// keyCode followed by additionalKeyCodes for a keyboard trigger with a key; otherwise empty.
    QList<qint64> keyCodes() const;
    /// Number of entries keyCodes() would have, without building the list.
    qsizetype keyCodeCount() const;
    /// The k of a modifier-free keyboard trigger [§, k]; absent otherwise.
    std::optional<qint64> sectionHyperKeyCode() const;

    bool isValid() const;
    SectionHyperCompatibility sectionHyperCompatibility(
        const ShortcutTriggerInterpretation& interpretation) const;
    bool supportsHoldActivation(const ShortcutTriggerInterpretation& interpretation) const;

    bool operator==(const ShortcutTrigger&) const = default;
};

/// What a shortcut does.
struct ShortcutAction {
    enum class Kind {
        keyboard,
        modifiersOnly,
        hyperOutput,
        switchInputLanguage,
        openFinder,
        terminal,
        increaseVolume,
        decreaseVolume,
        horizontalScrollLeft,
        horizontalScrollRight,
        unsupported,
    };

    Kind kind = Kind::keyboard;
    std::optional<qint64> keyCode;
    ShortcutModifiers modifiers;
    /// Script of a `terminal` action: kept as data only, never run.
    std::optional<QString> terminalScript;
    std::optional<QString> unsupportedRawKind;

    static ShortcutAction keyboard(qint64 keyCode, ShortcutModifiers modifiers);
    static ShortcutAction modifiersOnly(ShortcutModifiers modifiers);
    /// An action of a kind that carries no key, modifiers or script.
    static ShortcutAction simple(Kind kind);

    static bool isHorizontalScroll(Kind kind)
    {
        return kind == Kind::horizontalScrollLeft || kind == Kind::horizontalScrollRight;
    }
    bool isHorizontalScroll() const { return isHorizontalScroll(kind); }

    bool isValid() const;
    bool isCompatible(const ShortcutTrigger& trigger) const;

    bool operator==(const ShortcutAction&) const = default;
};

enum class ShortcutActivationMode { normalPress, holdToTrigger };

/// One application of a scope. Equality and hashing use the bundle identifier only, ignoring case.
struct ShortcutApplication {
    QString bundleIdentifier;
    QString displayName;

    /// Both texts trimmed; absent when either is empty after trimming.
    static std::optional<ShortcutApplication> make(
        const QString& bundleIdentifier, const QString& displayName);

    bool operator==(const ShortcutApplication& other) const
    {
        return haveSameBundleIdentifierKey(bundleIdentifier, other.bundleIdentifier);
    }
};

/// Where a shortcut works: everywhere, or in an ordered list of applications.
struct ShortcutApplicationScope {
    enum class Kind { allApplications, specificApplications };
    Kind kind = Kind::allApplications;
    QList<ShortcutApplication> applications;

    static ShortcutApplicationScope all() { return {}; }
    static ShortcutApplicationScope specific(QList<ShortcutApplication> apps)
    {
        return {Kind::specificApplications, std::move(apps)};
    }
    bool isAll() const { return kind == Kind::allApplications; }
    /// Whether the scope lists an application with this bundle-identifier key.
    bool containsKey(const QString& bundleKey) const;

    bool operator==(const ShortcutApplicationScope& other) const
    {
        if (kind != other.kind)
            return false;
        return kind == Kind::allApplications || applications == other.applications;
    }
};

struct ShortcutInputIdentity;

/// What a shortcut fires on and does, and whether it is on: everything of it that the engine
/// matches and performs. The shortcut, the engine-relevant snapshot and the layout comparison
/// each hold this one value, so a field added here reaches every equality and hash that decides
/// whether a change concerns the engine or the active preset.
struct ShortcutBehavior {
    ShortcutTrigger trigger;
    ShortcutTriggerInterpretation triggerInterpretation;
    ShortcutActivationMode activationMode = ShortcutActivationMode::normalPress;
    double holdDuration = 1.0;
    ShortcutApplicationScope applicationScope;
    ShortcutAction action;
    bool isEnabled = true;

    bool operator==(const ShortcutBehavior&) const = default;
};

/// One user shortcut.
struct ShortcutBinding : ShortcutBehavior {
    QUuid id;
    QString name;
    /// Absent: the root list "My Shortcuts".
    std::optional<QUuid> folderID;
    ReferenceDate createdAt = 0;
    /// Set only by the lenient reader; never written, ignored by equality and hashing.
    bool decodingRequiresRepair = false;
    bool decodingRepairRequiresAttention = false;

    static constexpr qsizetype maximumEligibleNameLength = 200;
    static constexpr qsizetype maximumPersistableNameLength = 4000;
    static constexpr qsizetype maximumEligibleApplications = 64;
    static constexpr qsizetype maximumPersistableApplications = 1024;
    static constexpr qsizetype maximumTriggerKeys = 8;
    static constexpr qsizetype maximumPausedTriggerKeys = 128;
    static constexpr qsizetype maximumTerminalScriptBytes = 8'388'608;
    static constexpr double minimumHoldDuration = 0.5;
    static constexpr double maximumHoldDuration = 3.0;
    static constexpr double holdDurationStep = 0.25;

    /// The one mapping of a hold duration onto the grid 0.5, 0.75 ... 3.0.
    static double quantizedHoldDuration(double seconds);

    bool supportsHoldActivation() const;
    bool hasValidHoldDuration() const;
    std::optional<ShortcutAction> hyperOutputAction() const;
    bool isRuntimeEligible() const;
    bool isPersistable() const;
    ShortcutBinding normalizedForCompatibility() const;

    /// The trigger this shortcut fires on, when it is usable under its interpretation.
    std::optional<ShortcutInputIdentity> inputIdentity() const;
    /// The shortcut has an input identity equal to `trigger` in all seven fields.
    bool hasInputIdentity(const ShortcutTrigger& trigger) const;
    /// The ranked shortcuts of `bindings` that `input` fires in the frontmost application.
    static QList<ShortcutBinding> runtimeCandidates(const QList<ShortcutBinding>& bindings,
        const ShortcutTrigger& input, const std::optional<QString>& frontmostBundleIdentifier);
    /// The same ranking over the shortcuts of `bindings` at `positions` (in that order), which the
    /// caller knows to be enabled, runtime-eligible and to have `input` as their input identity.
    static QList<ShortcutBinding> rankedCandidates(const QList<ShortcutBinding>& bindings,
        const QList<qsizetype>& positions, const ShortcutTrigger& input,
        const std::optional<QString>& frontmostBundleIdentifier);
    /// A middle-click sending Command+Down Arrow (Fn allowed) or Command+Delete: it targets
    /// the item under the pointer when Finder is frontmost.
    bool isFinderPointerTargetAction() const;

    bool operator==(const ShortcutBinding& other) const;
};

/// Whether a name (trimmed) is non-empty and at most `limit` user-perceived characters.
bool isValidShortcutName(const QString& name, qsizetype limit);

/// Scope rules shared by the two gates: all applications, or 1...limit applications with
/// non-empty texts and no bundle identifier twice (ignoring case).
bool isValidApplicationScope(const ShortcutApplicationScope& scope, qsizetype limit);

QString caseName(ShortcutTrigger::Kind kind);
QString caseName(ShortcutTrigger::ScrollDirection direction);
QString caseName(ShortcutAction::Kind kind);
QString caseName(ShortcutActivationMode mode);

size_t qHash(const ShortcutModifiers& m, size_t seed = 0) noexcept;
size_t qHash(const ShortcutTrigger& t, size_t seed = 0) noexcept;
size_t qHash(const ShortcutTriggerInterpretation& i, size_t seed = 0) noexcept;
size_t qHash(const ShortcutAction& a, size_t seed = 0) noexcept;
size_t qHash(ShortcutActivationMode mode, size_t seed = 0) noexcept;
size_t qHash(const ShortcutApplication& app, size_t seed = 0) noexcept;
size_t qHash(const ShortcutApplicationScope& scope, size_t seed = 0) noexcept;
size_t qHash(const ShortcutBehavior& b, size_t seed = 0) noexcept;
size_t qHash(const ShortcutBinding& b, size_t seed = 0) noexcept;

} // namespace tav
