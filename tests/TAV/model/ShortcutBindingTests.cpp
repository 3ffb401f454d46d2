/*
 * Pins the rules of the shortcut model: which triggers, actions, hold durations, names and
 * application scopes are valid, and how bindings compare, hash and get normalized. Tables put rows
 * on both sides of a limit and run them through one predicate. Two gates recur: isRuntimeEligible
 * tells whether a binding may run, and isPersistable whether it may be stored, with wider limits
 * while the binding is paused. Identifiers are compared by the key that bundleIdentifierKey
 * yields, and scope validity, lookup, equality and hashing all have to agree with it.
 */
#include "TAV/model/ShortcutBinding.h"

#include "fixtures/ShortcutFixtures.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;
using Dir = ShortcutTrigger::ScrollDirection;

// Changes the kind on a copy and leaves the other fields as they were, so a trigger that was valid
// before can be refused for its kind alone.
ShortcutTrigger withKind(ShortcutTrigger t, ShortcutTrigger::Kind kind)
{
    t.kind = kind;
    return t;
}

} // namespace

TEST(ShortcutTrigger, ValidityTable)
{
    // The factories set fields that fit together, so the contradictory triggers are made by
    // changing a field afterwards. Here further keys are present without a first one, which a
    // count of the keys alone would miss.
    ShortcutTrigger keyWithoutFirst = ShortcutTrigger::keyboard({}, M::command);
    keyWithoutFirst.additionalKeyCodes = {1, 2};
    ShortcutTrigger keyWithButton = ShortcutTrigger::keyboard({0}, M::command);
    keyWithButton.mouseButton = 2;
    ShortcutTrigger scrollTwoKeys = ShortcutTrigger::scroll(Dir::up, M::command, 0);
    scrollTwoKeys.additionalKeyCodes = {1};
    // The direction is optional in the type, yet a scroll trigger is not valid without one.
    ShortcutTrigger scrollNoDirection = ShortcutTrigger::scroll(Dir::up, M::command);
    scrollNoDirection.scrollDirection.reset();

    // The rows mark the limits: at most 8 keys, key codes 0 to 127, and buttons up to 31. Buttons
    // 0 and 1 need a modifier, for which fn is enough, while button 2 may stand alone. A modifier
    // value of 32 or -1 is refused.
    const struct {
        const char* name;
        ShortcutTrigger trigger;
        bool valid;
    } cases[] = {
        {"8 keys", ShortcutTrigger::keyboard({0, 1, 2, 3, 4, 5, 6, 7}, M::command), true},
        {"9 keys", ShortcutTrigger::keyboard({0, 1, 2, 3, 4, 5, 6, 7, 8}, M::command), false},
        {"key 127", ShortcutTrigger::keyboard({127}, {}), true},
        {"key 128", ShortcutTrigger::keyboard({0, 128}, M::command), false},
        {"key -1", ShortcutTrigger::keyboard({-1}, M::command), false},
        {"no first key", keyWithoutFirst, false},
        {"keyboard with button", keyWithButton, false},
        {"left click alone", ShortcutTrigger::mouse(0, {}), false},
        {"right click alone", ShortcutTrigger::mouse(1, {}), false},
        {"left click with fn", ShortcutTrigger::mouse(0, M::function), true},
        {"middle alone", ShortcutTrigger::mouse(2, {}), true},
        {"button 31", ShortcutTrigger::mouse(31, {}), true},
        {"button 32", ShortcutTrigger::mouse(32, {}), false},
        {"modifiers only", ShortcutTrigger::modifiersOnly(M::option), true},
        {"modifiers only empty", ShortcutTrigger::modifiersOnly({}), false},
        {"scroll with key", ShortcutTrigger::scroll(Dir::left, M::command, 0), true},
        {"scroll plain", ShortcutTrigger::scroll(Dir::down, {}), true},
        {"scroll two keys", scrollTwoKeys, false},
        {"scroll without direction", scrollNoDirection, false},
        {"modifiers 32 keyboard", ShortcutTrigger::keyboard({0}, M{32}), false},
        {"modifiers 32 mouse", ShortcutTrigger::mouse(2, M{32}), false},
        {"negative modifiers", ShortcutTrigger::keyboard({0}, M{-1}), false},
        {"unsupported",
            withKind(ShortcutTrigger::keyboard({0}, M::command), ShortcutTrigger::Kind::unsupported), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.trigger.isValid(), c.valid) << c.name;
}

TEST(ShortcutTrigger, SectionHyperCompatibilityTable)
{
    const auto hyper = ShortcutTriggerInterpretation::sectionAsHyper();
    using C = ShortcutTrigger::SectionHyperCompatibility;
    // Under this reading the trigger must be exactly two different keys, key 10 first, without
    // modifiers. {10, 0} fits, {0, 10} has the right keys in the wrong order, and {10, 10} repeats
    // the section key. Each way of failing has its own result, so the tests compare the reason and
    // not just a yes or no.
    const struct {
        QList<qint64> keys;
        M modifiers;
        C expected;
    } cases[] = {
        {{10, 0}, {}, C::compatible},
        {{10}, {}, C::sectionKeyOnly},
        {{10, 10}, {}, C::repeatedSectionKey},
        {{10, 0, 1}, {}, C::tooManyKeys},
        {{0, 10}, {}, C::missingSectionKey},
        {{10, 0}, M::shift, C::hasModifiers},
        {{10, 128}, {}, C::keyOutOfRange},
    };
    for (const auto& c : cases) {
        const auto t = ShortcutTrigger::keyboard(c.keys, c.modifiers);
        EXPECT_EQ(t.sectionHyperCompatibility(hyper), c.expected);
        // The key code is there exactly when the trigger is compatible, so callers may rely on
        // either check.
        EXPECT_EQ(t.sectionHyperKeyCode().has_value(), c.expected == C::compatible);
    }
    EXPECT_EQ(ShortcutTrigger::mouse(2, {}).sectionHyperCompatibility(hyper), C::notKeyboard);
    // The literal interpretation puts no demand on the keys: {10} alone is compatible here, though
    // the table above refuses it under the hyper reading.
    EXPECT_EQ(ShortcutTrigger::keyboard({10}, {}).sectionHyperCompatibility(
                  ShortcutTriggerInterpretation::literal()),
        C::compatible);
    // The keys would fit, so the refusal comes from the unknown interpretation.
    EXPECT_EQ(ShortcutTrigger::keyboard({10, 0}, {})
                  .sectionHyperCompatibility(ShortcutTriggerInterpretation::unsupported(QStringLiteral("x"))),
        C::unsupportedInterpretation);

    ShortcutBinding b = makeBinding(
        ShortcutTrigger::keyboard({10, 0}, {}), ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    // Needed before the checks below: the same trigger and action are not eligible under the
    // interpretation makeBinding leaves in place.
    b.triggerInterpretation = hyper;
    ASSERT_TRUE(b.hyperOutputAction());
    // The second key of the trigger is the one sent: {10, 0} gives key 0 with the hyper modifiers.
    EXPECT_EQ(*b.hyperOutputAction(), ShortcutAction::keyboard(0, M::hyper));
    EXPECT_TRUE(b.isRuntimeEligible());
}

TEST(ShortcutAction, ValidityTable)
{
    // Fields that belong to another kind of action make an action invalid instead of being
    // ignored, here a script on a key press and, below, modifiers on a volume step.
    ShortcutAction keyWithScript = ShortcutAction::keyboard(0, M::command);
    keyWithScript.terminalScript = QStringLiteral("echo");
    ShortcutAction volumeWithModifiers = ShortcutAction::simple(ShortcutAction::Kind::increaseVolume);
    volumeWithModifiers.modifiers = M::command;
    // A script does not make this kind valid, which is why an enabled binding with it fails the
    // storage gate in the script size test.
    ShortcutAction terminal = ShortcutAction::simple(ShortcutAction::Kind::terminal);
    terminal.terminalScript = QStringLiteral("ls");

    // Without modifiers just certain keys may be sent: 113 is allowed and 114 is not, 126 is
    // allowed and 127 is not. With command, key 0 becomes valid, but 128 stays out of range. An
    // action of modifiers alone is refused for command and accepted for command with shift.
    const struct {
        const char* name;
        ShortcutAction action;
        bool valid;
    } cases[] = {
        {"escape alone", ShortcutAction::keyboard(53, {}), true},
        {"section alone", ShortcutAction::keyboard(10, {}), true},
        {"F5 alone", ShortcutAction::keyboard(96, {}), true},
        {"key 113 alone", ShortcutAction::keyboard(113, {}), true},
        {"key 114 alone", ShortcutAction::keyboard(114, {}), false},
        {"up arrow alone", ShortcutAction::keyboard(126, {}), true},
        {"A alone", ShortcutAction::keyboard(0, {}), false},
        {"127 alone", ShortcutAction::keyboard(127, {}), false},
        {"A with command", ShortcutAction::keyboard(0, M::command), true},
        {"128 with command", ShortcutAction::keyboard(128, M::command), false},
        {"key with script", keyWithScript, false},
        {"command alone", ShortcutAction::modifiersOnly(M::command), false},
        {"command shift", ShortcutAction::modifiersOnly(M::command | M::shift), true},
        {"volume", ShortcutAction::simple(ShortcutAction::Kind::increaseVolume), true},
        {"volume with modifiers", volumeWithModifiers, false},
        {"modifiers 32", ShortcutAction::keyboard(0, M{32}), false},
        {"terminal", terminal, false},
        {"unsupported", ShortcutAction::simple(ShortcutAction::Kind::unsupported), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action.isValid(), c.valid) << c.name;

    // Horizontal scrolling has to be driven by a scroll trigger, while a key press may also follow
    // a mouse button.
    const auto left = ShortcutAction::simple(ShortcutAction::Kind::horizontalScrollLeft);
    EXPECT_TRUE(left.isCompatible(ShortcutTrigger::scroll(Dir::up, {})));
    EXPECT_FALSE(left.isCompatible(ShortcutTrigger::mouse(2, {})));
    EXPECT_TRUE(ShortcutAction::keyboard(0, M::command).isCompatible(ShortcutTrigger::mouse(2, {})));
}

TEST(ShortcutBinding, QuantizedHoldDurationGrid)
{
    // The grid runs from 0.5 to 3.0 in steps of 0.25, and a value halfway between two steps goes
    // up: 0.625 is 2.5 steps and becomes 3 steps, 0.75; 2.125 is 8.5 steps and becomes 9, 2.25.
    // Rounding halves to even would give 0.5 and 2.0 instead. Infinity and NaN fall back to 1.0,
    // while a finite value is clamped, so 1e300 gives 3.0.
    const struct {
        double in;
        double out;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-std::numeric_limits<double>::infinity(), 1.0},
        {-3, 0.5},
        {0.5, 0.5},
        {0.62, 0.5},
        {0.625, 0.75},
        {1.3, 1.25},
        {2.1, 2.0},
        {2.125, 2.25},
        {3.0, 3.0},
        {3.25, 3.0},
        {1e300, 3.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutBinding::quantizedHoldDuration(c.in), c.out) << c.in;
}

TEST(ShortcutBinding, HoldDurationValidity)
{
    const auto key = ShortcutTrigger::keyboard({0}, M::command);
    const auto action = ShortcutAction::keyboard(1, M::command);
    // A small distance from the grid is tolerated, so 0.4999999 passes for 0.5 while 1.3 fails
    // against 1.25. The duration is judged even for a normal press, where it has no effect on the
    // mode. Hold mode also limits the trigger: two keys or a scroll are refused, one key, a mouse
    // button or modifiers alone are accepted.
    const struct {
        const char* name;
        ShortcutTrigger trigger;
        ShortcutActivationMode mode;
        double hold;
        bool valid;
    } cases[] = {
        {"1.25 hold", key, ShortcutActivationMode::holdToTrigger, 1.25, true},
        {"1.3 hold", key, ShortcutActivationMode::holdToTrigger, 1.3, false},
        {"1.3 normal press", key, ShortcutActivationMode::normalPress, 1.3, false},
        {"0.4999999", key, ShortcutActivationMode::holdToTrigger, 0.4999999, true},
        {"3.0", key, ShortcutActivationMode::holdToTrigger, 3.0, true},
        {"3.25", key, ShortcutActivationMode::holdToTrigger, 3.25, false},
        {"NaN", key, ShortcutActivationMode::normalPress, std::nan(""), false},
        {"two keys", ShortcutTrigger::keyboard({0, 1}, M::command), ShortcutActivationMode::holdToTrigger,
            1.0, false},
        {"scroll", ShortcutTrigger::scroll(Dir::up, M::command), ShortcutActivationMode::holdToTrigger, 1.0,
            false},
        {"mouse", ShortcutTrigger::mouse(2, {}), ShortcutActivationMode::holdToTrigger, 1.0, true},
        {"modifiers only", ShortcutTrigger::modifiersOnly(M::option), ShortcutActivationMode::holdToTrigger,
            1.0, true},
    };
    for (const auto& c : cases) {
        ShortcutBinding b = makeBinding(c.trigger, action);
        b.activationMode = c.mode;
        b.holdDuration = c.hold;
        EXPECT_EQ(b.hasValidHoldDuration(), c.valid) << c.name;
    }

    // The hyper reading needs two keys, so such a binding cannot use hold mode either.
    ShortcutBinding hyper = makeBinding(
        ShortcutTrigger::keyboard({10, 0}, {}), ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    hyper.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    hyper.activationMode = ShortcutActivationMode::holdToTrigger;
    EXPECT_FALSE(hyper.hasValidHoldDuration());
}

TEST(ShortcutBinding, NameAndScopeLimitsOfTheTwoGates)
{
    const QString name200 = QString(200, QLatin1Char('n'));
    // Surrounding white space does not count toward the length. An enabled binding may have 200
    // characters at both gates; a paused one may be stored with up to 4000 but is never eligible
    // to run. A blank name is refused even when paused.
    const struct {
        const char* name;
        QString text;
        bool enabled;
        bool eligible;
        bool persistable;
    } names[] = {
        {"200 with spaces", QStringLiteral("  ") + name200 + QStringLiteral("\n "), true, true, true},
        {"201 enabled", name200 + QStringLiteral("x"), true, false, false},
        {"201 paused", name200 + QStringLiteral("x"), false, false, true},
        {"4000 paused", QString(4000, QLatin1Char('n')), false, false, true},
        {"4001 paused", QString(4001, QLatin1Char('n')), false, false, false},
        // 200 user-perceived characters of two code units each still fit.
        {"200 emoji", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200), true, true, true},
        {"201 combining", QString::fromUtf8("e\xCC\x81").repeated(201), true, false, false},
        {"blank", QStringLiteral(" \t\n"), false, false, false},
    };
    for (const auto& c : names) {
        ShortcutBinding b = makeKeyBinding();
        b.name = c.text;
        b.isEnabled = c.enabled;
        EXPECT_EQ(b.isRuntimeEligible(), c.eligible) << c.name;
        EXPECT_EQ(b.isPersistable(), c.persistable) << c.name;
    }

    // The number of applications follows the same split: 64 while enabled and 1024 while paused. A
    // specific scope without any application is refused even when paused.
    const struct {
        const char* name;
        int count;
        bool enabled;
        bool persistable;
    } scopes[] = {
        {"64 enabled", 64, true, true},
        {"65 enabled", 65, true, false},
        {"65 paused", 65, false, true},
        {"1024 paused", 1024, false, true},
        {"1025 paused", 1025, false, false},
        {"0 paused", 0, false, false},
    };
    for (const auto& c : scopes) {
        ShortcutBinding b = makeKeyBinding();
        b.applicationScope = appsScope(c.count);
        b.isEnabled = c.enabled;
        EXPECT_EQ(b.isPersistable(), c.persistable) << c.name;
    }

    // The two identifiers differ in letter case alone and so count as a repeat. Unlike the size
    // limits, this rule is not relaxed by pausing.
    ShortcutBinding dup = makeKeyBinding();
    dup.applicationScope
        = ShortcutApplicationScope::specific({{QStringLiteral("com.example.App"), QStringLiteral("A")},
            {QStringLiteral("COM.EXAMPLE.app"), QStringLiteral("B")}});
    EXPECT_FALSE(dup.isRuntimeEligible());
    dup.isEnabled = false;
    EXPECT_FALSE(dup.isPersistable());
}

// Repeated bundle identifiers are found by the one comparison key, whether the texts are ASCII or not.
TEST(ShortcutBinding, ScopeDuplicatesFollowTheComparisonKey)
{
    // The applications share one display name, so the identifiers alone decide whether a scope
    // holds a repeat.
    const auto scopeOf = [](const QStringList& ids) {
        QList<ShortcutApplication> apps;
        for (const QString& id : ids)
            apps.append({id, QStringLiteral("App")});
        return ShortcutApplicationScope::specific(apps);
    };
    const QString kelvin = QStringLiteral("com.\u212Aelvin"); // KELVIN SIGN lowers to k
    // The repeats are also placed apart from each other, as in x, y, x, so comparing neighbours
    // alone would miss them. An identifier that merely starts with another, such as com.a.b after
    // com.a, is no repeat.
    const struct {
        const char* name;
        QStringList ids;
        bool valid;
    } cases[] = {
        {"distinct", {"com.a", "com.b", "com.ab", "org.a"}, true},
        {"case only", {"com.a", "com.b", "COM.A"}, false},
        {"same text", {"x", "y", "x"}, false},
        {"prefix is no repeat", {"com.a", "com.a.b"}, true},
        {"non-ASCII distinct", {"com.é", "com.e"}, true},
        {"non-ASCII case only", {"com.É", "COM.é"}, false},
        {"lowers to ASCII", {kelvin, "com.kelvin"}, false},
        {"many distinct", QStringList(), true},
    };
    for (const auto& c : cases) {
        QStringList ids = c.ids;
        // The empty list marks the last row, which is filled with 1024 different identifiers. That
        // equals the limit passed below, so the count is still allowed and the row fails if a
        // false repeat is reported.
        if (ids.isEmpty())
            for (int i = 0; i < 1024; ++i)
                ids.append(QStringLiteral("com.example.App%1").arg(i));
        EXPECT_EQ(isValidApplicationScope(scopeOf(ids), 1024), c.valid) << c.name;
    }
    // The mixed row above rests on this: a text that is not ASCII has an ASCII key, so ASCII and
    // other identifiers cannot be checked for repeats separately.
    ASSERT_EQ(bundleIdentifierKey(kelvin), QStringLiteral("com.kelvin"));
}

TEST(ShortcutApplicationScope, ContainsTheKeysItsIdentifiersLowerTo)
{
    const QString kelvin = QStringLiteral("com.\u212Aelvin");
    const struct {
        QString identifier;
        const char* key; // already a comparison key, as callers pass it
        bool contained;
    } cases[] = {
        {QStringLiteral("com.Apple.Finder"), "com.apple.finder", true},
        {QStringLiteral("com.apple.finder"), "com.apple.finder", true},
        {QStringLiteral("com.apple.finder"), "com.apple.finde", false},
        {QStringLiteral("com.apple.finder"), "com.apple.finderx", false},
        {QStringLiteral("com.apple.finder"), "com.apple.FINDER", false},
        {QStringLiteral("com.Élan"), "com.élan", true},
        {kelvin, "com.kelvin", true},
        {QStringLiteral("com.kelvin"), "com.\u212Aelvin", false},
    };
    for (const auto& c : cases) {
        // The identifier under test comes second, so a lookup that stopped after the first
        // application would fail.
        const ShortcutApplicationScope scope = ShortcutApplicationScope::specific(
            {{QStringLiteral("org.other"), QStringLiteral("Other")}, {c.identifier, QStringLiteral("App")}});
        const QString key = QString::fromUtf8(c.key);
        // Just the stored identifier is lowered, not the key passed in. That is why a key in
        // capitals, or one with the Kelvin sign, is not found even though its own lowered form
        // would match.
        EXPECT_EQ(scope.containsKey(key), c.contained) << qPrintable(c.identifier) << " " << c.key;
        // The lookup must answer as if the key had been built and compared. The other application
        // cannot blur this, since no row asks for its key.
        EXPECT_EQ(scope.containsKey(key), bundleIdentifierKey(c.identifier) == key);
    }
}

// Applications are equal, and hash alike, when their identifiers share the comparison key,
// whatever the texts.
TEST(ShortcutApplication, EqualityFollowsTheComparisonKey)
{
    // No row states an expected result; it is worked out from bundleIdentifierKey, so the other
    // comparisons are held to that function. The pair of null strings has equal keys as well.
    const struct {
        QString a;
        QString b;
    } cases[] = {
        {QStringLiteral("com.apple.finder"), QStringLiteral("com.apple.finder")},
        {QStringLiteral("com.Apple.Finder"), QStringLiteral("COM.APPLE.FINDER")},
        {QStringLiteral("com.apple.finder"), QStringLiteral("com.apple.finde")},
        {QStringLiteral("com.a"), QStringLiteral("com.b")},
        {QStringLiteral("com.Élan"), QStringLiteral("COM.éLAN")},
        {QStringLiteral("com.élan"), QStringLiteral("com.elan")},
        {QStringLiteral("com.\u212Aelvin"), QStringLiteral("com.kelvin")},
        {QStringLiteral("com.KELVIN"), QStringLiteral("com.\u212Aelvin")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        const bool sameKey = bundleIdentifierKey(c.a) == bundleIdentifierKey(c.b);
        // The display names differ on purpose: they must have no say in equality.
        EXPECT_EQ(
            (ShortcutApplication{c.a, QStringLiteral("A")} == ShortcutApplication{c.b, QStringLiteral("B")}),
            sameKey)
            << qPrintable(c.a) << " " << qPrintable(c.b);
        // The arguments are swapped against the line above, so the answer must not depend on their
        // order.
        EXPECT_EQ(haveSameBundleIdentifierKey(c.b, c.a), sameKey);
        // Different keys may still share a hash, so just the equal pairs are checked. Both sides
        // need the same seed, as the seed changes the result.
        if (sameKey) {
            EXPECT_EQ(qHash(ShortcutApplication{c.a, {}}, 7), qHash(ShortcutApplication{c.b, {}}, 7))
                << qPrintable(c.a);
        }
    }
}

TEST(ShortcutBinding, EligibilityNeedsMatchingActionAndInterpretation)
{
    // The hyper reading and the hyper output action belong together. Here the reading is set with
    // an ordinary key action, and in the next binding the action is there without the reading;
    // either half alone is not eligible.
    ShortcutBinding hyperWithKeyboardAction
        = makeBinding(ShortcutTrigger::keyboard({10, 0}, {}), ShortcutAction::keyboard(0, M::command));
    hyperWithKeyboardAction.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    EXPECT_FALSE(hyperWithKeyboardAction.isRuntimeEligible());

    ShortcutBinding literalHyperAction = makeBinding(
        ShortcutTrigger::keyboard({10, 0}, {}), ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    EXPECT_FALSE(literalHyperAction.isRuntimeEligible());

    ShortcutBinding scrollOnMouse = makeBinding(
        ShortcutTrigger::mouse(2, {}), ShortcutAction::simple(ShortcutAction::Kind::horizontalScrollLeft));
    EXPECT_FALSE(scrollOnMouse.isRuntimeEligible());
    // Nothing but the trigger changes, which shows that the mouse button was what kept this
    // binding from running.
    scrollOnMouse.trigger = ShortcutTrigger::scroll(Dir::up, M::shift);
    EXPECT_TRUE(scrollOnMouse.isRuntimeEligible());

    ShortcutBinding unsupportedInterpretation = makeKeyBinding();
    unsupportedInterpretation.triggerInterpretation
        = ShortcutTriggerInterpretation::unsupported(QStringLiteral("x"));
    EXPECT_FALSE(unsupportedInterpretation.isRuntimeEligible());
    // Pausing is what lets a binding with an unknown interpretation be stored, so it need not be
    // dropped.
    unsupportedInterpretation.isEnabled = false;
    EXPECT_TRUE(unsupportedInterpretation.isPersistable());
}

TEST(ShortcutBinding, PausedShortcutsMayHoldIncompleteValues)
{
    ShortcutBinding b = makeKeyBinding();
    // Set first, because the values below would be refused for an enabled binding.
    b.isEnabled = false;
    b.trigger.kind = ShortcutTrigger::Kind::unsupported;
    b.trigger.unsupportedRawKind = QStringLiteral("gesture");
    b.action = ShortcutAction::simple(ShortcutAction::Kind::unsupported);
    EXPECT_TRUE(b.isPersistable());

    // 128 keys, all of them code 0, are far beyond the 8 that a valid trigger may have, yet a
    // paused binding may keep them. One more key crosses the storage limit.
    QList<qint64> keys128(128, 0);
    b.trigger = ShortcutTrigger::keyboard(keys128, {});
    EXPECT_TRUE(b.isPersistable());
    keys128.append(1);
    b.trigger = ShortcutTrigger::keyboard(keys128, {});
    EXPECT_FALSE(b.isPersistable());
}

TEST(ShortcutBinding, TerminalScriptSizeLimit)
{
    ShortcutBinding b = makeKeyBinding();
    b.action = ShortcutAction::simple(ShortcutAction::Kind::terminal);
    // 8,388,608 is 8 times 1024 times 1024, and each x takes one byte in UTF-8, so the script sits
    // exactly on the limit.
    b.action.terminalScript = QString(8'388'608, QLatin1Char('x'));
    b.isEnabled = false;
    EXPECT_TRUE(b.isPersistable());
    b.isEnabled = true;
    // The size has not changed; the enabled binding fails because a terminal action is not valid.
    EXPECT_FALSE(b.isPersistable());

    // Paused again, so that the extra byte is the one reason left for the refusal below.
    b.isEnabled = false;
    b.action.terminalScript->append(QLatin1Char('x'));
    EXPECT_FALSE(b.isPersistable());
    // Bytes, not characters: 2,796,203 three-byte characters are one byte too many.
    b.action.terminalScript = QString(2'796'203, QChar(0x20AC));
    EXPECT_FALSE(b.isPersistable());
    // 2,796,202 characters of three bytes make 8,388,606, and the two letters bring the script to
    // exactly 8,388,608 bytes.
    b.action.terminalScript = QString(2'796'202, QChar(0x20AC)) + QStringLiteral("xx");
    EXPECT_TRUE(b.isPersistable());
}

TEST(ShortcutBinding, NormalizedForCompatibility)
{
    // One binding carries several things to normalize: the hyper reading turns the key action into
    // hyper output, hold mode gives way to a normal press because the trigger has two keys, and
    // both repair flags are cleared.
    ShortcutBinding hyper
        = makeBinding(ShortcutTrigger::keyboard({10, 0}, {}), ShortcutAction::keyboard(3, M::command));
    hyper.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    hyper.activationMode = ShortcutActivationMode::holdToTrigger;
    hyper.decodingRequiresRepair = true;
    hyper.decodingRepairRequiresAttention = true;
    ShortcutBinding n = hyper.normalizedForCompatibility();
    EXPECT_EQ(n.action, ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    EXPECT_EQ(n.activationMode, ShortcutActivationMode::normalPress);
    EXPECT_FALSE(n.decodingRequiresRepair);
    EXPECT_FALSE(n.decodingRepairRequiresAttention);

    // An unsupported action is left alone, even under the hyper reading, so that normalizing does
    // not replace it with something that runs.
    hyper.action = ShortcutAction::simple(ShortcutAction::Kind::unsupported);
    EXPECT_EQ(hyper.normalizedForCompatibility().action.kind, ShortcutAction::Kind::unsupported);

    ShortcutBinding finder = makeBinding(
        ShortcutTrigger::mouse(2, {}), ShortcutAction::simple(ShortcutAction::Kind::openFinder));
    // The whole name has to match, in any letter case. The longer name further down contains the
    // same words and is kept as it is.
    finder.name = QStringLiteral("open file explorer");
    EXPECT_EQ(finder.normalizedForCompatibility().name, QStringLiteral("Open Finder"));
    finder.name = QStringLiteral("Open File Explorer now");
    EXPECT_EQ(finder.normalizedForCompatibility().name, QStringLiteral("Open File Explorer now"));

    // Key 49 with control becomes the input language action when modifiers alone trigger it. The
    // same action behind an ordinary key trigger remains a key press, so the trigger is part of
    // the condition.
    ShortcutBinding language
        = makeBinding(ShortcutTrigger::modifiersOnly(M::option), ShortcutAction::keyboard(49, M::control));
    EXPECT_EQ(language.normalizedForCompatibility().action.kind, ShortcutAction::Kind::switchInputLanguage);
    language.trigger = ShortcutTrigger::keyboard({0}, M::option);
    EXPECT_EQ(language.normalizedForCompatibility().action.kind, ShortcutAction::Kind::keyboard);

    ShortcutBinding hold = makeKeyBinding();
    hold.activationMode = ShortcutActivationMode::holdToTrigger;
    // Durations are moved onto the quarter-second grid with halves going up, which also makes them
    // pass the hold check.
    hold.holdDuration = 2.1;
    EXPECT_EQ(hold.normalizedForCompatibility().holdDuration, 2.0);
    hold.holdDuration = 2.125;
    EXPECT_EQ(hold.normalizedForCompatibility().holdDuration, 2.25);
    // A second key rules out hold mode, so the mode falls back while the trigger is kept.
    hold.trigger = ShortcutTrigger::keyboard({0, 1}, M::command);
    EXPECT_EQ(hold.normalizedForCompatibility().activationMode, ShortcutActivationMode::normalPress);
}

TEST(ShortcutBinding, EqualityAndHashingAgree)
{
    const ShortcutBinding a = [] {
        ShortcutBinding b = makeKeyBinding();
        b.applicationScope = ShortcutApplicationScope::specific(
            {{QStringLiteral("com.Example.App"), QStringLiteral("App")}});
        // Zero lies outside the allowed durations, but comparing does not validate. It is chosen
        // so that negative zero can be set against it below.
        b.holdDuration = 0.0;
        return b;
    }();

    ShortcutBinding caseOnly = a;
    caseOnly.applicationScope.applications[0].bundleIdentifier = QStringLiteral("COM.EXAMPLE.APP");
    ShortcutBinding displayName = a;
    displayName.applicationScope.applications[0].displayName = QStringLiteral("Other");
    ShortcutBinding flags = a;
    flags.decodingRequiresRepair = true;
    flags.decodingRepairRequiresAttention = true;
    ShortcutBinding negativeZero = a;
    // The two zeros compare equal though their bits differ, so a hash taken from the raw bits
    // would break the rule that equal bindings hash alike.
    negativeZero.holdDuration = -0.0;
    // Letter case of an identifier, display name, repair flags and the sign of zero must affect
    // neither equality nor the hash. If just one of the two ignored them, a QSet could hold equal
    // bindings twice.
    for (const ShortcutBinding* same : {&caseOnly, &displayName, &flags, &negativeZero}) {
        EXPECT_EQ(*same, a);
        EXPECT_EQ(qHash(*same), qHash(a));
    }

    ShortcutBinding nameCase = a;
    // Binding names, unlike bundle identifiers, are compared with their letter case.
    nameCase.name = a.name.toUpper();
    ShortcutBinding folder = a;
    folder.folderID = QUuid::createUuid();
    ShortcutBinding order = a;
    order.applicationScope.applications.append({QStringLiteral("b"), QStringLiteral("B")});
    ShortcutBinding reordered = order;
    // Both bindings hold the same two applications, so the check below shows that their order
    // counts.
    std::swap(reordered.applicationScope.applications[0], reordered.applicationScope.applications[1]);
    for (const ShortcutBinding* other : {&nameCase, &folder, &order})
        EXPECT_NE(*other, a);
    EXPECT_NE(order, reordered);

    QSet<ShortcutBinding> set{a, caseOnly, displayName, flags, negativeZero, nameCase, folder};
    // Seven bindings go in and three remain: the first five are equal to each other, while the one
    // with the changed name and the one with a folder stand alone.
    EXPECT_EQ(set.size(), 3);

    // Two unknown interpretations without a raw text are equal, but a missing text is not the same
    // as a given one.
    EXPECT_EQ(ShortcutTriggerInterpretation::unsupported(std::nullopt),
        ShortcutTriggerInterpretation::unsupported(std::nullopt));
    EXPECT_NE(ShortcutTriggerInterpretation::unsupported(QStringLiteral("a")),
        ShortcutTriggerInterpretation::unsupported(std::nullopt));
}

TEST(ShortcutApplication, MakeTrimsAndRefusesBlankTexts)
{
    // Blanks and line breaks around both texts are removed before the check, so a text made of
    // nothing else ends up empty. Either one being blank is enough to get no application.
    const auto app
        = ShortcutApplication::make(QStringLiteral("  com.apple.finder\n"), QStringLiteral(" Finder "));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier, QStringLiteral("com.apple.finder"));
    EXPECT_EQ(app->displayName, QStringLiteral("Finder"));
    EXPECT_FALSE(ShortcutApplication::make(QStringLiteral(" "), QStringLiteral("Finder")));
    EXPECT_FALSE(ShortcutApplication::make(QStringLiteral("com.apple.finder"), QStringLiteral("\n")));
}
