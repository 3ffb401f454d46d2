/*
 * Decides whether a shortcut record is complete, may run or may be stored, and picks the shortcuts
 * that one input fires. The trigger and action factories fill records without checking them; each
 * record's isValid judges it alone, and isRuntimeEligible joins those verdicts with the
 * interpretation, name, hold duration and scope. isPersistable starts from wider limits but still
 * demands eligibility of an enabled shortcut. runtimeCandidates and rankedCandidates feed one
 * ranking routine and differ in whether it filters the shortcuts first. The hashes at the end have
 * to stay in step with the equality operators, several of which skip fields on purpose.
 */
#include "TAV/model/ShortcutBinding.h"

#include "TAV/model/ShortcutConflictKey.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace tav {

namespace {

bool inKeyRange(qint64 code)
{
    // Both ends count: 0 and 127 pass, -1 and 128 do not. Stored codes are plain 64-bit integers,
    // so the lower bound matters as well.
    return code >= 0 && code <= 127;
}

// Keys a keyboard action may send without any modifier: §, Escape, the
// function-key block and the navigation keys.
bool isStandaloneOutputKey(qint64 code)
{
    // The two ranges leave out 114, so that code needs a modifier like an ordinary key.
    return code == platform::KeyCodes::section || code == platform::KeyCodes::escape
        || (code >= 96 && code <= 113) || (code >= 115 && code <= 126);
}

// Folds fields one after another into a running seed. The result depends on the order of the
// calls, so each hash has to feed its fields in one fixed order.
struct HashFeed {
    size_t seed;
    // Both using declarations are needed: the qHash overloads of this namespace would otherwise
    // hide Qt's global ones for plain types such as int and bool.
    template <typename T> void add(const T& value)
    {
        using ::qHash;
        using tav::qHash;
        // Each value is hashed with seed 0 and then mixed with the seed so far, whose shifted
        // copies make the same values in another order give a different mix.
        seed ^= qHash(value, 0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    template <typename T> void addOptional(const std::optional<T>& value)
    {
        // The presence flag goes in first, so an absent value feeds one item and a present 0 feeds
        // two.
        add(value.has_value());
        if (value)
            add(*value);
    }
};

} // namespace

// MARK: ShortcutTrigger

ShortcutTrigger ShortcutTrigger::keyboard(const QList<qint64>& keyCodes, ShortcutModifiers modifiers)
{
    ShortcutTrigger t;
    t.kind = Kind::keyboard;
    // The first key is stored apart from the rest: [10, 4, 5] becomes keyCode 10 with additional
    // codes [4, 5]. An empty list leaves keyCode absent, a trigger that isValid refuses.
    if (!keyCodes.isEmpty()) {
        t.keyCode = keyCodes.first();
        t.additionalKeyCodes = keyCodes.mid(1);
    }
    t.modifiers = modifiers;
    return t;
}

ShortcutTrigger ShortcutTrigger::mouse(qint64 button, ShortcutModifiers modifiers)
{
    ShortcutTrigger t;
    t.kind = Kind::mouse;
    // The button is stored as given; its range and the need for a modifier are checked in isValid.
    t.mouseButton = button;
    t.modifiers = modifiers;
    return t;
}

ShortcutTrigger ShortcutTrigger::modifiersOnly(ShortcutModifiers modifiers)
{
    ShortcutTrigger t;
    t.kind = Kind::modifiersOnly;
    t.modifiers = modifiers;
    return t;
}

ShortcutTrigger ShortcutTrigger::scroll(
    ScrollDirection direction, ShortcutModifiers modifiers, std::optional<qint64> heldKeyCode)
{
    ShortcutTrigger t;
    t.kind = Kind::scroll;
    // A key held while scrolling shares the keyCode field with keyboard triggers, so code that
    // reads keyCode has to look at the kind too.
    t.keyCode = heldKeyCode;
    t.scrollDirection = direction;
    t.modifiers = modifiers;
    return t;
}

QList<qint64> ShortcutTrigger::keyCodes() const
{
    // The kind test keeps the held key of a scroll trigger out of the list.
    if (kind != Kind::keyboard || !keyCode)
        return {};
    QList<qint64> codes;
    codes.reserve(additionalKeyCodes.size() + 1);
    codes.append(*keyCode);
    codes.append(additionalKeyCodes);
    return codes;
}

qsizetype ShortcutTrigger::keyCodeCount() const
{
    // Uses the same condition as keyCodes(), and the two have to change together. The + 1 stands
    // for keyCode itself.
    return (kind == Kind::keyboard && keyCode) ? additionalKeyCodes.size() + 1 : 0;
}

std::optional<qint64> ShortcutTrigger::sectionHyperKeyCode() const
{
    // Exactly one additional key means two keys in all, the only length that can be read as [§,
    // k].
    if (kind != Kind::keyboard || !modifiers.isEmpty() || !keyCode || additionalKeyCodes.size() != 1)
        return std::nullopt;
    const qint64 k = additionalKeyCodes.first();
    // Order matters: [k, §] gives nothing, as § has to be the first key. Only the upper bound of k
    // is tested here; the trigger's isValid applies the full range 0 to 127.
    if (*keyCode != platform::KeyCodes::section || k == platform::KeyCodes::section || k >= 128)
        return std::nullopt;
    return k;
}

// A trigger is valid when its kind has the fields it needs and the fields of other kinds are
// absent. Leftover data, such as a mouse button in a keyboard trigger, makes it invalid instead of
// being ignored.
bool ShortcutTrigger::isValid() const
{
    if (!modifiers.isValid())
        return false;
    switch (kind) {
    case Kind::keyboard: {
        if (mouseButton || scrollDirection || !keyCode)
            return false;
        // The limit counts keyCode too, so with a maximum of 8 there may be 7 additional codes.
        if (keyCodeCount() > ShortcutBinding::maximumTriggerKeys || !inKeyRange(*keyCode))
            return false;
        return std::all_of(additionalKeyCodes.begin(), additionalKeyCodes.end(), inKeyRange);
    }
    case Kind::mouse:
        if (keyCode || !additionalKeyCodes.isEmpty() || scrollDirection || !mouseButton)
            return false;
        if (*mouseButton < 0 || *mouseButton > 31)
            return false;
        // Buttons 0 and 1 need at least one modifier, while 2 to 31 may stand alone: button 1 with
        // no modifiers fails, button 1 with Command passes, and so does a bare button 2.
        return *mouseButton >= 2 || !modifiers.isEmpty();
    case Kind::modifiersOnly:
        // One modifier is enough here, unlike a modifiers-only action, which needs two.
        return !keyCode && additionalKeyCodes.isEmpty() && !mouseButton && !scrollDirection
            && !modifiers.isEmpty();
    case Kind::scroll:
        // The held key and the modifiers are both optional, so a bare scroll direction is a
        // complete trigger.
        return additionalKeyCodes.isEmpty() && !mouseButton && scrollDirection
            && (!keyCode || inKeyRange(*keyCode));
    case Kind::unsupported:
        return false;
    }
    // Reached only if kind holds a number outside the enumerators; such a trigger is refused like
    // an unsupported one.
    return false;
}

ShortcutTrigger::SectionHyperCompatibility ShortcutTrigger::sectionHyperCompatibility(
    const ShortcutTriggerInterpretation& interpretation) const
{
    using C = SectionHyperCompatibility;
    // A literal reading puts no demand on the trigger, so even an invalid trigger is compatible
    // with it. The tests below the switch concern the § reading only.
    switch (interpretation.kind) {
    case ShortcutTriggerInterpretation::Kind::literal:
        return C::compatible;
    case ShortcutTriggerInterpretation::Kind::unsupported:
        return C::unsupportedInterpretation;
    case ShortcutTriggerInterpretation::Kind::sectionAsHyper:
        break;
    }
    // The first failing test names the reason, so order decides when several apply: [§, §, 4]
    // gives tooManyKeys, not repeatedSectionKey.
    if (kind != Kind::keyboard)
        return C::notKeyboard;
    if (!modifiers.isEmpty())
        return C::hasModifiers;
    const qsizetype count = keyCodeCount();
    // A count of 0 means keyCode is absent, so it has to be tested before keyCode is read.
    if (count == 0 || *keyCode != platform::KeyCodes::section)
        return C::missingSectionKey;
    if (count == 1)
        return C::sectionKeyOnly;
    if (count > 2)
        return C::tooManyKeys;
    // The count is exactly 2 from here on, so the additional list holds one entry for first() to
    // return.
    if (additionalKeyCodes.first() == platform::KeyCodes::section)
        return C::repeatedSectionKey;
    if (additionalKeyCodes.first() >= 128)
        return C::keyOutOfRange;
    return C::compatible;
}

// Holding is offered for a mouse button, a set of modifiers or a single key. Scroll triggers, key
// combinations of two or more codes and the § reading are excluded, as is a trigger that is not
// valid in itself.
bool ShortcutTrigger::supportsHoldActivation(const ShortcutTriggerInterpretation& interpretation) const
{
    if (interpretation.kind != ShortcutTriggerInterpretation::Kind::literal || !isValid())
        return false;
    return kind == Kind::mouse || kind == Kind::modifiersOnly
        || (kind == Kind::keyboard && keyCodeCount() == 1);
}

// MARK: ShortcutAction

ShortcutAction ShortcutAction::keyboard(qint64 keyCode, ShortcutModifiers modifiers)
{
    ShortcutAction a;
    a.kind = Kind::keyboard;
    a.keyCode = keyCode;
    a.modifiers = modifiers;
    return a;
}

ShortcutAction ShortcutAction::modifiersOnly(ShortcutModifiers modifiers)
{
    ShortcutAction a;
    a.kind = Kind::modifiersOnly;
    a.modifiers = modifiers;
    return a;
}

// Does not check the kind: simple(Kind::keyboard) gives an action without a key, which isValid
// refuses.
ShortcutAction ShortcutAction::simple(Kind kind)
{
    ShortcutAction a;
    a.kind = kind;
    return a;
}

// Judges the action alone. Whether it suits the trigger is left to isCompatible, and whether
// hyperOutput suits the interpretation to ShortcutBinding::isRuntimeEligible.
bool ShortcutAction::isValid() const
{
    if (!modifiers.isValid())
        return false;
    switch (kind) {
    case Kind::keyboard:
        if (!keyCode || !inKeyRange(*keyCode) || terminalScript)
            return false;
        // Code 100 passes without modifiers because it lies in 96 to 113; a key outside the
        // standalone set needs at least one.
        return !modifiers.isEmpty() || isStandaloneOutputKey(*keyCode);
    case Kind::modifiersOnly:
        // A single modifier is refused: Command alone (8) counts 1, while hyper (15) counts 4.
        return !keyCode && !terminalScript && modifiers.count() >= 2;
    case Kind::hyperOutput:
    case Kind::switchInputLanguage:
    case Kind::openFinder:
    case Kind::increaseVolume:
    case Kind::decreaseVolume:
    case Kind::horizontalScrollLeft:
    case Kind::horizontalScrollRight:
        return !keyCode && modifiers.isEmpty() && !terminalScript;
    // A terminal action is invalid whatever its script, so no shortcut holding one becomes
    // runtime-eligible. It can still be stored while the shortcut is off.
    case Kind::terminal:
    case Kind::unsupported:
        return false;
    }
    return false;
}

bool ShortcutAction::isCompatible(const ShortcutTrigger& trigger) const
{
    // Only the two horizontal scroll actions restrict the trigger; the other kinds go with any.
    return !isHorizontalScroll() || trigger.kind == ShortcutTrigger::Kind::scroll;
}

// MARK: Scope

std::optional<ShortcutApplication> ShortcutApplication::make(
    const QString& bundleIdentifier, const QString& displayName)
{
    ShortcutApplication app{bundleIdentifier.trimmed(), displayName.trimmed()};
    if (app.bundleIdentifier.isEmpty() || app.displayName.isEmpty())
        return std::nullopt;
    return app;
}

bool ShortcutApplicationScope::containsKey(const QString& bundleKey) const
{
    // Looks at the list and not at the scope's kind, so an all-applications scope with an empty
    // list gives false. Callers ask isAll() first.
    return std::any_of(applications.begin(), applications.end(), [&](const ShortcutApplication& app) {
        return hasBundleIdentifierKey(app.bundleIdentifier, bundleKey);
    });
}

namespace {

/// Whether two applications share a bundle identifier. Every scope check runs this, so ASCII
/// identifiers (all real ones) are compared by lowering letters in place instead of building
/// lower-case copies; for ASCII text that is exactly the comparison key's answer.
bool hasRepeatedBundleIdentifier(const QList<ShortcutApplication>& applications)
{
    // The 64 inline slots match maximumEligibleApplications, so a scope of eligible size needs no
    // heap memory. The views point into the strings of `applications`, which have to stay
    // unchanged until the function returns.
    QVarLengthArray<std::pair<size_t, QStringView>, 64> ids;
    ids.reserve(applications.size());
    bool ascii = true;
    for (const ShortcutApplication& app : applications) {
        const std::optional<size_t> hash = asciiBundleIdentifierKeyHash(app.bundleIdentifier);
        if (!hash) {
            // One identifier without an ASCII hash moves the whole list to the key comparison
            // below, so that every pair is judged by the same rule. The entries collected so far
            // are dropped.
            ascii = false;
            break;
        }
        ids.append({*hash, app.bundleIdentifier});
    }
    if (ascii) {
        // Sorting by hash puts possible repeats side by side: hashes 5, 9, 5 become 5, 5, 9, and
        // only the first two texts are compared.
        std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (qsizetype i = 0; i < ids.size(); ++i) {
            for (qsizetype j = i + 1; j < ids.size() && ids[j].first == ids[i].first; ++j) {
                // Different identifiers can share a hash, so equal hashes only select a pair and
                // the texts decide.
                if (asciiBundleIdentifiersShareKey(ids[i].second, ids[j].second))
                    return true;
            }
        }
        return false;
    }
    QSet<QString> seen;
    seen.reserve(applications.size());
    for (const ShortcutApplication& app : applications) {
        const QString key = bundleIdentifierKey(app.bundleIdentifier);
        if (seen.contains(key))
            return true;
        seen.insert(key);
    }
    return false;
}

// Whether trimming would leave anything, without the call per text (scopes have up to 64 apps).
bool hasNonSpace(QStringView text)
{
    // An empty text gives false as well, since there is no character to test.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

} // namespace

// For an all-applications scope the list is not examined, even if it still holds entries; equality
// and hashing ignore it there too.
bool isValidApplicationScope(const ShortcutApplicationScope& scope, qsizetype limit)
{
    if (scope.isAll())
        return true;
    // Checking the size first bounds the work of the loops that follow. A specific scope with no
    // applications is refused, not read as "everywhere".
    if (scope.applications.isEmpty() || scope.applications.size() > limit)
        return false;
    for (const ShortcutApplication& app : scope.applications) {
        if (!hasNonSpace(app.bundleIdentifier) || !hasNonSpace(app.displayName))
            return false;
    }
    return !hasRepeatedBundleIdentifier(scope.applications);
}

bool isValidShortcutName(const QString& name, qsizetype limit)
{
    const QString trimmed = name.trimmed();
    // The limit is applied to the trimmed text, so blanks around a name do not use it up.
    return !trimmed.isEmpty() && userPerceivedLengthAtMost(trimmed, limit);
}

// MARK: ShortcutBinding

double ShortcutBinding::quantizedHoldDuration(double seconds)
{
    // Has to come first: NaN fails every ordered comparison and would slip past the minimum test.
    // NaN and both infinities become 1.0, the default duration.
    if (!std::isfinite(seconds))
        return 1.0;
    if (seconds <= minimumHoldDuration)
        return minimumHoldDuration;
    // The factor 4.0 is the inverse of holdDurationStep, and the two have to change together. 1.1
    // becomes 4.4, rounds to 4 and gives 1.0; the halfway value 0.625 becomes 2.5, rounds up to 3
    // and gives 0.75. Longer times are cut to 3.0 first.
    const double stepped = std::round(std::min(seconds, maximumHoldDuration) * 4.0) * holdDurationStep;
    return std::clamp(stepped, minimumHoldDuration, maximumHoldDuration);
}

bool ShortcutBinding::supportsHoldActivation() const
{
    return trigger.supportsHoldActivation(triggerInterpretation);
}

bool ShortcutBinding::hasValidHoldDuration() const
{
    // Without this test NaN would count as valid, because its difference from the grid value is
    // NaN and the comparison below is then false.
    if (!std::isfinite(holdDuration))
        return false;
    // The tolerance admits small floating-point differences but no value between steps: 0.8 maps
    // to 0.75, differs by 0.05 and is refused.
    if (std::abs(holdDuration - quantizedHoldDuration(holdDuration)) >= 0.000001)
        return false;
    // The grid applies in both modes, so a normal press with an off-grid duration is invalid too.
    // Hold mode also needs a trigger that can be held.
    return activationMode == ShortcutActivationMode::holdToTrigger ? supportsHoldActivation() : true;
}

// Works out what a § shortcut sends from its trigger, not from its stored action: [§, 4] gives key
// 4 with Control, Option, Shift and Command.
std::optional<ShortcutAction> ShortcutBinding::hyperOutputAction() const
{
    if (triggerInterpretation.kind != ShortcutTriggerInterpretation::Kind::sectionAsHyper)
        return std::nullopt;
    const std::optional<qint64> k = trigger.sectionHyperKeyCode();
    if (!k)
        return std::nullopt;
    return ShortcutAction::keyboard(*k, ShortcutModifiers::hyper);
}

bool ShortcutBinding::isRuntimeEligible() const
{
    using IK = ShortcutTriggerInterpretation::Kind;
    // The hyperOutput action and the § reading need each other: either one without the other makes
    // the shortcut ineligible.
    if (triggerInterpretation.kind == IK::sectionAsHyper) {
        if (action.kind != ShortcutAction::Kind::hyperOutput)
            return false;
        // The stored hyperOutput action carries no key, so the action derived from the trigger is
        // what gets validated.
        const std::optional<ShortcutAction> output = hyperOutputAction();
        if (!output || !output->isValid())
            return false;
    } else {
        // An unsupported interpretation also takes this branch; it is refused in the switch below.
        if (action.kind == ShortcutAction::Kind::hyperOutput || !action.isValid()
            || !action.isCompatible(trigger))
            return false;
    }
    if (!isValidShortcutName(name, maximumEligibleNameLength))
        return false;
    if (!trigger.isValid())
        return false;
    switch (triggerInterpretation.kind) {
    case IK::literal:
        break;
    case IK::sectionAsHyper:
        if (trigger.sectionHyperCompatibility(triggerInterpretation)
            != ShortcutTrigger::SectionHyperCompatibility::compatible)
            return false;
        break;
    case IK::unsupported:
        return false;
    }
    if (!hasValidHoldDuration())
        return false;
    return isValidApplicationScope(applicationScope, maximumEligibleApplications);
}

// The gate for writing. The looser limits on name and scope apply to every shortcut, and a paused
// one may hold things that could not run.
bool ShortcutBinding::isPersistable() const
{
    if (!isValidShortcutName(name, maximumPersistableNameLength))
        return false;
    if (!hasValidHoldDuration())
        return false;
    if (!isValidApplicationScope(applicationScope, maximumPersistableApplications))
        return false;
    // An enabled shortcut has to pass the strict gate as well: a name of 300 characters can be
    // stored only while the shortcut is off.
    if (isEnabled)
        return isRuntimeEligible();
    // A paused keyboard trigger may have up to 128 keys instead of 8. Only their number is
    // checked, not their codes.
    if (trigger.kind == ShortcutTrigger::Kind::keyboard && trigger.keyCodeCount() > maximumPausedTriggerKeys)
        return false;
    // The limit is in UTF-8 bytes, not characters, so a script with non-ASCII text reaches it at
    // fewer characters. An absent script passes.
    if (action.kind == ShortcutAction::Kind::terminal && action.terminalScript
        && utf8Length(*action.terminalScript) > maximumTerminalScriptBytes)
        return false;
    // Unsupported trigger and action kinds get this far when the shortcut is off, so unrecognised
    // data can be kept.
    return true;
}

// Returns an adjusted copy and leaves this shortcut as it is. The result is not necessarily
// eligible: the trigger is not changed, nor are limits on names and scopes enforced.
ShortcutBinding ShortcutBinding::normalizedForCompatibility() const
{
    ShortcutBinding b = *this;
    // Under the § reading the output follows from the trigger, so any recognised action is
    // replaced, including its key and script. An unsupported action keeps its data. Holding needs
    // a literal reading, hence the normal press.
    if (b.triggerInterpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper) {
        if (b.action.kind != ShortcutAction::Kind::unsupported)
            b.action = ShortcutAction::simple(ShortcutAction::Kind::hyperOutput);
        b.activationMode = ShortcutActivationMode::normalPress;
    }
    // The name changes only if it matches in full, apart from letter case, and the action opens
    // Finder; any other name is kept.
    if (b.action.kind == ShortcutAction::Kind::openFinder
        && b.name.compare(QLatin1String("Open File Explorer"), Qt::CaseInsensitive) == 0)
        b.name = QStringLiteral("Open Finder");
    // Applies to Control+Space alone: a further modifier in the action, or a trigger that is not
    // modifiers-only, leaves it unchanged. An absent key code does not equal the space code
    // either.
    if (b.action.kind == ShortcutAction::Kind::keyboard && b.action.keyCode == platform::KeyCodes::space
        && b.action.modifiers == ShortcutModifiers::control
        && b.trigger.kind == ShortcutTrigger::Kind::modifiersOnly)
        b.action = ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage);
    b.holdDuration = quantizedHoldDuration(b.holdDuration);
    // With the duration already on the grid, falling back to a normal press here means the copy
    // passes hasValidHoldDuration whatever its trigger.
    if (b.activationMode == ShortcutActivationMode::holdToTrigger && !b.supportsHoldActivation())
        b.activationMode = ShortcutActivationMode::normalPress;
    // Equality ignores both flags, so clearing them alone does not make the copy differ from its
    // source.
    b.decodingRequiresRepair = false;
    b.decodingRepairRequiresAttention = false;
    return b;
}

bool ShortcutBinding::isFinderPointerTargetAction() const
{
    if (triggerInterpretation.kind != ShortcutTriggerInterpretation::Kind::literal
        || activationMode != ShortcutActivationMode::normalPress)
        return false;
    // An absent button does not equal 2, so it fails here too. The trigger's modifiers are not
    // looked at.
    if (trigger.kind != ShortcutTrigger::Kind::mouse || trigger.mouseButton != 2)
        return false;
    if (action.kind != ShortcutAction::Kind::keyboard || !action.keyCode)
        return false;
    // The modifiers have to match exactly: Command+Shift with Down Arrow gives false. Fn is
    // accepted for Down Arrow but not for Delete.
    const ShortcutModifiers m = action.modifiers;
    if (*action.keyCode == platform::KeyCodes::downArrow)
        return m == ShortcutModifiers::command
            || m == (ShortcutModifiers::command | ShortcutModifiers::function);
    return *action.keyCode == platform::KeyCodes::deleteKey && m == ShortcutModifiers::command;
}

bool ShortcutBinding::operator==(const ShortcutBinding& o) const
{
    // The cast selects the comparison of the base part; without it this operator would call itself
    // without end. The two repair flags are left out.
    return id == o.id && name == o.name && static_cast<const ShortcutBehavior&>(*this) == o
        && folderID == o.folderID && createdAt == o.createdAt;
}

// MARK: ShortcutBinding identity and matching

std::optional<ShortcutInputIdentity> ShortcutBinding::inputIdentity() const
{
    // The qualified name is needed because this member hides the free function of the same name.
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
    // Holds pointers into the caller's list, so shortcuts are copied only once they are chosen.
    // `at` therefore has to return references to objects that outlive the loop.
    QVarLengthArray<const ShortcutBinding*, 16> general;
    QVarLengthArray<const ShortcutBinding*, 16> specific;
    // The key is built once for all shortcuts. Without a frontmost application it stays empty, and
    // the test in the loop keeps it from being looked up.
    const QString frontmostKey
        = frontmostBundleIdentifier ? bundleIdentifierKey(*frontmostBundleIdentifier) : QString();
    for (qsizetype i = 0; i < count; ++i) {
        const ShortcutBinding& b = at(i);
        // The cheap enabled flag comes first and the full eligibility check last, so most of the
        // cost falls on shortcuts that match the input.
        if (!known && (!b.isEnabled || !b.hasInputIdentity(input) || !b.isRuntimeEligible()))
            continue;
        // A shortcut limited to applications that do not include the frontmost one goes into
        // neither list and is dropped.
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
    // A shortcut for the frontmost application hides general ones with an equal activation key,
    // built from mode and hold duration. If both are a normal press with duration 1.0, only the
    // specific one is returned. Specific shortcuts do not hide each other.
    QVarLengthArray<ShortcutActivationKey, 16> hidden;
    result.reserve(specific.size() + general.size());
    for (const ShortcutBinding* b : specific) {
        result.append(*b);
        hidden.append(ShortcutActivationKey(b->activationMode, b->holdDuration));
    }
    // The remaining general shortcuts follow the specific ones, each group in its incoming order.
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
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the stored pointers would outlive it.
    return rankRuntimeCandidates(
        bindings.size(), [&](qsizetype i) -> const ShortcutBinding& { return bindings[i]; }, false, input,
        frontmostBundleIdentifier);
}

QList<ShortcutBinding> ShortcutBinding::rankedCandidates(const QList<ShortcutBinding>& bindings,
    const QList<qsizetype>& positions, const ShortcutTrigger& input,
    const std::optional<QString>& frontmostBundleIdentifier)
{
    // Passing true skips the enabled, identity and eligibility tests, so a wrong position would
    // let an unsuitable shortcut through. Every position has to be a valid index into `bindings`.
    return rankRuntimeCandidates(
        positions.size(), [&](qsizetype i) -> const ShortcutBinding& { return bindings[positions[i]]; }, true,
        input, frontmostBundleIdentifier);
}

// MARK: Case names

QString caseName(ShortcutTrigger::Kind kind)
{
    // The switch has no default, so a compiler can warn when a new kind lacks a name. A number
    // outside the enumerators gives a null string.
    switch (kind) {
    case ShortcutTrigger::Kind::keyboard:
        return QStringLiteral("keyboard");
    case ShortcutTrigger::Kind::mouse:
        return QStringLiteral("mouse");
    case ShortcutTrigger::Kind::modifiersOnly:
        return QStringLiteral("modifiersOnly");
    case ShortcutTrigger::Kind::scroll:
        return QStringLiteral("scroll");
    case ShortcutTrigger::Kind::unsupported:
        return QStringLiteral("unsupported");
    }
    return {};
}

QString caseName(ShortcutTrigger::ScrollDirection direction)
{
    switch (direction) {
    case ShortcutTrigger::ScrollDirection::up:
        return QStringLiteral("up");
    case ShortcutTrigger::ScrollDirection::down:
        return QStringLiteral("down");
    case ShortcutTrigger::ScrollDirection::left:
        return QStringLiteral("left");
    case ShortcutTrigger::ScrollDirection::right:
        return QStringLiteral("right");
    }
    return {};
}

QString caseName(ShortcutAction::Kind kind)
{
    using K = ShortcutAction::Kind;
    switch (kind) {
    case K::keyboard:
        return QStringLiteral("keyboard");
    case K::modifiersOnly:
        return QStringLiteral("modifiersOnly");
    case K::hyperOutput:
        return QStringLiteral("hyperOutput");
    case K::switchInputLanguage:
        return QStringLiteral("switchInputLanguage");
    case K::openFinder:
        return QStringLiteral("openFinder");
    case K::terminal:
        return QStringLiteral("terminal");
    case K::increaseVolume:
        return QStringLiteral("increaseVolume");
    case K::decreaseVolume:
        return QStringLiteral("decreaseVolume");
    case K::horizontalScrollLeft:
        return QStringLiteral("horizontalScrollLeft");
    case K::horizontalScrollRight:
        return QStringLiteral("horizontalScrollRight");
    case K::unsupported:
        return QStringLiteral("unsupported");
    }
    return {};
}

QString caseName(ShortcutActivationMode mode)
{
    // Anything other than normalPress is named holdToTrigger, so a third mode would need its own
    // case here.
    return mode == ShortcutActivationMode::normalPress ? QStringLiteral("normalPress")
                                                       : QStringLiteral("holdToTrigger");
}

// MARK: Hashing
// Each hash feeds the fields its equality compares, so equal values hash alike.

size_t qHash(const ShortcutModifiers& m, size_t seed) noexcept
{
    return ::qHash(m.rawValue, seed);
}

size_t qHash(const ShortcutTrigger& t, size_t seed) noexcept
{
    HashFeed h{seed};
    h.add(int(t.kind));
    h.addOptional(t.keyCode);
    // The length marks where the codes end and the next field begins.
    h.add(t.additionalKeyCodes.size());
    for (qint64 code : t.additionalKeyCodes)
        h.add(code);
    h.addOptional(t.mouseButton);
    h.add(t.modifiers.rawValue);
    // Feeds presence and then value, the same pattern as addOptional, with the direction converted
    // to int.
    h.add(t.scrollDirection.has_value());
    if (t.scrollDirection)
        h.add(int(*t.scrollDirection));
    h.addOptional(t.unsupportedRawKind);
    return h.seed;
}

size_t qHash(const ShortcutTriggerInterpretation& i, size_t seed) noexcept
{
    HashFeed h{seed};
    h.add(int(i.kind));
    // Equality ignores the text for the other kinds. Feeding it for them would give equal values
    // different hashes.
    if (i.kind == ShortcutTriggerInterpretation::Kind::unsupported)
        h.addOptional(i.unsupportedText);
    return h.seed;
}

size_t qHash(const ShortcutAction& a, size_t seed) noexcept
{
    HashFeed h{seed};
    h.add(int(a.kind));
    h.addOptional(a.keyCode);
    h.add(a.modifiers.rawValue);
    h.addOptional(a.terminalScript);
    h.addOptional(a.unsupportedRawKind);
    return h.seed;
}

size_t qHash(ShortcutActivationMode mode, size_t seed) noexcept
{
    return ::qHash(int(mode), seed);
}

size_t qHash(const ShortcutApplication& app, size_t seed) noexcept
{
    // The hash of the key itself, which ASCII identifiers give without a lower-cased copy.
    if (const std::optional<size_t> ascii = asciiBundleIdentifierKeyHash(app.bundleIdentifier, seed))
        return *ascii;
    // The display name stays out of both hash paths because equality ignores it.
    return ::qHash(bundleIdentifierKey(app.bundleIdentifier), seed);
}

size_t qHash(const ShortcutApplicationScope& scope, size_t seed) noexcept
{
    HashFeed h{seed};
    // A leftover application list is not fed here, as two all-applications scopes are equal
    // whatever their lists hold.
    if (scope.isAll()) {
        h.add(0);
        return h.seed;
    }
    h.add(1);
    h.add(scope.applications.size());
    // The order of the applications counts, as it does when the lists are compared.
    for (const ShortcutApplication& app : scope.applications)
        h.add(app);
    return h.seed;
}

size_t qHash(const ShortcutBehavior& b, size_t seed) noexcept
{
    HashFeed h{seed};
    h.add(b.trigger);
    h.add(b.triggerInterpretation);
    h.add(b.activationMode);
    h.add(b.holdDuration == 0 ? 0.0 : b.holdDuration); // 0 and -0 are equal
    h.add(b.applicationScope);
    h.add(b.action);
    h.add(b.isEnabled);
    return h.seed;
}

size_t qHash(const ShortcutBinding& b, size_t seed) noexcept
{
    // The repair flags are not fed: two shortcuts that differ only in them are equal and need the
    // same hash.
    HashFeed h{seed};
    h.add(b.id);
    h.add(b.name);
    h.add(static_cast<const ShortcutBehavior&>(b));
    h.addOptional(b.folderID);
    // Zero and negative zero compare equal, so both are fed as 0.0.
    h.add(b.createdAt == 0 ? 0.0 : b.createdAt);
    return h.seed;
}

} // namespace tav
