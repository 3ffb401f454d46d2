/*
 * Exercises the rules that decide when two shortcut bindings compete and which of them may run. A
 * binding is turned into conflict keys built from its trigger, its activation and its scope, and
 * the walk visits bindings in list order and reports those whose keys an earlier one already
 * holds. The last tests start from a live trigger and a frontmost application instead and check
 * which bindings are picked. Most expectations sit in tables, while one test compares the walk
 * with a simple model on generated lists. A walk object remembers claimed keys between visits, so
 * the order of visits affects the result.
 */
#include "TAV/model/ShortcutConflictKey.h"

#include "fixtures/ShortcutFixtures.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

using namespace tav;
using namespace tav::test;

namespace {
using M = ShortcutModifiers;
using Mode = ShortcutActivationMode;
} // namespace

TEST(ShortcutActivationKey, StepIndexTable)
{
    const struct {
        Mode mode;
        double hold;
        std::optional<int> step;
    } cases[] = {
        {Mode::holdToTrigger, 1.0, 4},
        {Mode::holdToTrigger, 1.25, 5},
        {Mode::holdToTrigger, 0.3, 2},
        {Mode::holdToTrigger, 3.0, 12},
        {Mode::holdToTrigger, 9.0, 12},
        {Mode::holdToTrigger, std::nan(""), 4},
        {Mode::holdToTrigger, INFINITY, 4},
        {Mode::normalPress, 2.0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutActivationKey(c.mode, c.hold).holdDurationStepIndex, c.step) << c.hold;
    // The duration is the same on both sides, so the mode alone has to keep a press apart from a
    // one-second hold.
    EXPECT_NE(ShortcutActivationKey(Mode::holdToTrigger, 1.0), ShortcutActivationKey(Mode::normalPress, 1.0));
}

// A scope of applications yields one key per application, identified by "app:" and the lower-cased
// bundle identifier, while the scope of all applications yields the single identifier "all". A
// trigger or interpretation that cannot be matched yields an empty list, so such a binding has
// nothing to conflict with.
TEST(ShortcutConflictKey, KeysPerScopeIdentifier)
{
    const auto hyperTrigger = ShortcutTrigger::keyboard({10, 0}, {});
    const auto hyper = ShortcutTriggerInterpretation::sectionAsHyper();
    const auto keys = ShortcutConflictKey::keys(hyperTrigger, hyper, Mode::normalPress, 1.0,
                                                ShortcutApplicationScope::specific({{QStringLiteral("COM.A"), QStringLiteral("A")},
                                                                                    {QStringLiteral("com.b"), QStringLiteral("B")}}));
    // ASSERT ends the test on a wrong size, which keeps the indexing below within range.
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].scopeIdentifier, QStringLiteral("app:com.a"));
    EXPECT_EQ(keys[1].scopeIdentifier, QStringLiteral("app:com.b"));
    // Key 10 alone has no second key for the hyper reading to act on, so even a valid scope
    // produces no key.
    EXPECT_TRUE(ShortcutConflictKey::keys(ShortcutTrigger::keyboard({10}, {}), hyper, Mode::normalPress, 1.0,
                                          ShortcutApplicationScope::all())
                    .isEmpty());
    const auto all = ShortcutConflictKey::keys(ShortcutTrigger::keyboard({0}, M::command),
                                               ShortcutTriggerInterpretation::literal(), Mode::normalPress, 1.0,
                                               ShortcutApplicationScope::all());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].scopeIdentifier, QStringLiteral("all"));
    // Trigger, mode and scope equal those of the previous call, which gave one key, so the empty
    // list here is due to the interpretation alone.
    EXPECT_TRUE(ShortcutConflictKey::keys(ShortcutTrigger::keyboard({0}, M::command),
                                          ShortcutTriggerInterpretation::unsupported(std::nullopt), Mode::normalPress,
                                          1.0, ShortcutApplicationScope::all())
                    .isEmpty());
    // Keys of differently cased scopes are one and the same key.
    const auto upper = ShortcutConflictKey::keys(ShortcutTrigger::keyboard({0}, M::command),
                                                 ShortcutTriggerInterpretation::literal(), Mode::normalPress, 1.0,
                                                 appScope(QStringLiteral("COM.X")));
    const auto lower = ShortcutConflictKey::keys(ShortcutTrigger::keyboard({0}, M::command),
                                                 ShortcutTriggerInterpretation::literal(), Mode::normalPress, 1.0,
                                                 appScope(QStringLiteral("com.x")));
    EXPECT_EQ(upper, lower);
    // QSet finds entries by hash before it compares them, so equal keys with different hashes
    // would be missed in a lookup.
    EXPECT_EQ(qHash(upper[0]), qHash(lower[0]));
}

TEST(ShortcutConflictWalk, ConflictTable)
{
    const auto first = makeKeyBinding();
    auto same = makeKeyBinding();
    auto paused = same;
    paused.isEnabled = false;
    auto scoped = same;
    scoped.applicationScope = appScope(QStringLiteral("com.x"));
    auto hold = same;
    hold.activationMode = Mode::holdToTrigger;
    // Copied from hold, so the two differ in duration only. In the table that difference is enough
    // to keep them from conflicting.
    auto otherHold = hold;
    otherHold.holdDuration = 2.0;

    // Expected positions name the later bindings, never the one that claimed the key first: three
    // copies give 1 and 2. A paused binding is not reported and also claims nothing, which is why
    // it leaves the other one free in either order.
    const struct {
        const char* name;
        QList<ShortcutBinding> list;
        QList<qsizetype> conflicts;
    } cases[] = {
        {"same trigger twice", {first, same}, {1}},
        {"second paused", {first, paused}, {}},
        {"first paused", {paused, first}, {}},
        {"second scoped", {first, scoped}, {}},
        {"press and hold", {first, hold}, {}},
        {"holds of two durations", {hold, otherHold}, {}},
        {"same hold", {hold, hold}, {1}},
        {"three copies", {first, same, same}, {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutConflictWalk::conflictingPositions(c.list), c.conflicts) << c.name;

    // Scoped to A+B conflicts with one scoped to B+C; the owner is reported.
    auto ab = makeKeyBinding();
    ab.applicationScope = ShortcutApplicationScope::specific({{QStringLiteral("a"), QStringLiteral("A")},
                                                              {QStringLiteral("b"), QStringLiteral("B")}});
    auto bc = makeKeyBinding();
    // The upper-case "B" meets the "b" of the binding above only after case folding, so this also
    // covers overlap between differently spelled scopes.
    bc.applicationScope = ShortcutApplicationScope::specific({{QStringLiteral("B"), QStringLiteral("B")},
                                                              {QStringLiteral("c"), QStringLiteral("C")}});
    // One walk serves all three visits. The unscoped binding does not block the scoped one, which
    // then claims a and b under position 1. The last binding finds b taken and gets 1 back,
    // although c is still free.
    ShortcutConflictWalk walk;
    EXPECT_FALSE(walk.visit(first, 0));
    EXPECT_FALSE(walk.visit(ab, 1));
    EXPECT_EQ(walk.visit(bc, 2), 1);
}

// The walk groups keys by trigger; it must find exactly what a plain walk over the keys finds.
TEST(ShortcutConflictWalk, AgreesWithAWalkOverTheKeys)
{
    // Six spellings fold to four applications, so some collisions depend on ignoring case.
    const QStringList bundles{"com.a", "COM.A", "com.b", "com.C", "com.c", "org.d"};
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    QRandomGenerator rng(7);
    for (int round = 0; round < 200; ++round) {
        QList<ShortcutBinding> list;
        for (int i = 0; i < 30; ++i) {
            // Three keys and two modifiers give only six triggers for thirty bindings, which makes
            // collisions frequent.
            auto b = makeBinding(
                ShortcutTrigger::keyboard({rng.bounded(3)}, rng.bounded(2) ? M::command : M::option),
                ShortcutAction::keyboard(11, M::command));
            b.isEnabled = rng.bounded(5) != 0;
            if (rng.bounded(4) == 0) {
                b.activationMode = Mode::holdToTrigger;
                b.holdDuration = rng.bounded(2) ? 1.0 : 2.0;
            }
            if (rng.bounded(8) == 0)
                b.trigger = ShortcutTrigger::keyboard({}, M::command); // no input identity
            if (rng.bounded(2)) {
                QList<ShortcutApplication> apps;
                // The count of 1 to 3 is drawn once in the initialiser; drawing it in the
                // condition would change the limit on each pass. The same application may be
                // picked twice.
                for (int a = 0, n = 1 + rng.bounded(3); a < n; ++a) {
                    const QString bundle = bundles[rng.bounded(bundles.size())];
                    apps.append({bundle, bundle});
                }
                b.applicationScope = ShortcutApplicationScope::specific(apps);
            }
            list.append(b);
        }

        QSet<ShortcutConflictKey> used;
        QList<qsizetype> expected;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i].isEnabled)
                continue;
            const auto keys = ShortcutConflictKey::keys(list[i]);
            // The whole key list is tested before any key is inserted, so a binding that names
            // com.a and COM.A does not conflict with itself. An empty list passes and claims
            // nothing.
            if (std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return used.contains(k); })) {
                expected.append(i);
                // A reported binding claims none of its keys. With scopes a, then a and b, then b,
                // only position 1 conflicts, because b was never taken.
                continue;
            }
            for (const auto& k : keys)
                used.insert(k);
        }
        ASSERT_EQ(ShortcutConflictWalk::conflictingPositions(list), expected) << "round " << round;
    }
}

// For each activation one candidate remains, and a binding scoped to the frontmost application
// displaces the unscoped one. With com.example.x in front, S1 replaces G1 and S2 replaces G2,
// while G3 stays because no scoped binding holds for two seconds.
TEST(ShortcutBinding, RuntimeCandidateRanking)
{
    const auto trigger = ShortcutTrigger::mouse(3, M::option);
    const auto action = ShortcutAction::keyboard(0, M::command);
    auto make = [&](const char* name, std::optional<QString> app, Mode mode, double hold) {
        auto b = makeBinding(trigger, action, QString::fromLatin1(name));
        if (app)
            b.applicationScope = appScope(*app);
        b.activationMode = mode;
        b.holdDuration = hold;
        return b;
    };
    // Each unscoped binding stands before its scoped rival, so a rule that merely took the first
    // match would fail.
    const QList<ShortcutBinding> list = {
        make("G1", std::nullopt, Mode::normalPress, 1.0),
        make("S1", QStringLiteral("com.Example.X"), Mode::normalPress, 1.0),
        make("G2", std::nullopt, Mode::holdToTrigger, 1.0),
        make("S2", QStringLiteral("com.example.x"), Mode::holdToTrigger, 1.0),
        make("G3", std::nullopt, Mode::holdToTrigger, 2.0),
    };
    const struct {
        std::optional<QString> frontmost;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("COM.EXAMPLE.X"), {"S1", "S2", "G3"}},
        {QStringLiteral("com.example.x"), {"S1", "S2", "G3"}},
        {std::nullopt, {"G1", "G2", "G3"}},
        {QStringLiteral("com.example.y"), {"G1", "G2", "G3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(ShortcutBinding::runtimeCandidates(list, trigger, c.frontmost)), c.expected)
            << c.frontmost.value_or(QStringLiteral("<none>")).toStdString();
}

// Matching is exact: key order, modifiers and the held key of a scroll all count. Of the three
// bindings that share the chord, the paused one and the one with a blank name are dropped, leaving
// one.
TEST(ShortcutBinding, RuntimeCandidatesNeedExactTriggerAndEligibility)
{
    auto chord = makeBinding(ShortcutTrigger::keyboard({49, 18}, M::command), ShortcutAction::keyboard(0, M::command));
    auto scroll = makeBinding(ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::up, M::command, 0),
                              ShortcutAction::simple(ShortcutAction::Kind::increaseVolume));
    auto paused = chord;
    paused.isEnabled = false;
    auto blank = chord;
    blank.name = QStringLiteral("  ");
    const QList<ShortcutBinding> list{chord, scroll, paused, blank};

    EXPECT_EQ(ShortcutBinding::runtimeCandidates(list, chord.trigger, std::nullopt).size(), 1);
    EXPECT_TRUE(ShortcutBinding::runtimeCandidates(list, ShortcutTrigger::keyboard({18, 49}, M::command), std::nullopt)
                    .isEmpty());
    EXPECT_TRUE(ShortcutBinding::runtimeCandidates(list, ShortcutTrigger::keyboard({49, 18}, M::command | M::shift),
                                                   std::nullopt)
                    .isEmpty());
    // The stored scroll needs key 0 held; the same direction and modifier without it must not
    // match.
    EXPECT_TRUE(ShortcutBinding::runtimeCandidates(
                    list, ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::up, M::command), std::nullopt)
                    .isEmpty());
    EXPECT_EQ(ShortcutBinding::runtimeCandidates(list, scroll.trigger, std::nullopt).size(), 1);

    EXPECT_TRUE(chord.hasInputIdentity(chord.trigger));
    EXPECT_FALSE(chord.hasInputIdentity(scroll.trigger));
    // Even its own trigger does not identify a binding whose interpretation is unsupported.
    auto unsupported = chord;
    unsupported.triggerInterpretation = ShortcutTriggerInterpretation::unsupported(QStringLiteral("x"));
    EXPECT_FALSE(unsupported.hasInputIdentity(chord.trigger));
}

// A match needs mouse button 2, a normal press, and Command with key 125 or 51. Function may be
// added for 125 but not for 51, and an added Shift rules the action out.
TEST(ShortcutBinding, FinderPointerTargetTable)
{
    const struct {
        const char* name;
        qint64 button;
        qint64 key;
        M modifiers;
        Mode mode;
        bool expected;
    } cases[] = {
        {"cmd down", 2, 125, M::command, Mode::normalPress, true},
        {"cmd fn down", 2, 125, M::command | M::function, Mode::normalPress, true},
        {"cmd delete", 2, 51, M::command, Mode::normalPress, true},
        {"cmd fn delete", 2, 51, M::command | M::function, Mode::normalPress, false},
        {"shift cmd down", 2, 125, M::command | M::shift, Mode::normalPress, false},
        {"button 3", 3, 125, M::command, Mode::normalPress, false},
        {"hold", 2, 125, M::command, Mode::holdToTrigger, false},
    };
    for (const auto& c : cases) {
        // The trigger carries Shift in every row, including the matching ones, so the modifiers
        // column concerns the action's modifiers and not the trigger's.
        auto b = makeBinding(ShortcutTrigger::mouse(c.button, M::shift), ShortcutAction::keyboard(c.key, c.modifiers));
        b.activationMode = c.mode;
        EXPECT_EQ(b.isFinderPointerTargetAction(), c.expected) << c.name;
    }
}
