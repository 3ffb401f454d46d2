#include "TAV/engine/ShortcutCandidateIndex.h"

#include "fixtures/MixedShortcuts.h"
#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tav;
using tav::test::makeBinding;
using tav::test::makeKeyBinding;

namespace {

TEST(ShortcutCandidateIndex, AnswersLikeTheRankingRuleOverTheWholeList)
{
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator rng(seed);
        QList<ShortcutBinding> bindings = test::mixedShortcuts(120, seed);
        // Shortcuts sharing a trigger in other scopes, paused and ineligible ones, and interpretations
        // without an input identity.
        const qsizetype original = bindings.size();
        for (qsizetype i = 0; i < original; i += 3) {
            ShortcutBinding twin = bindings[i];
            twin.id = QUuid::createUuid();
            twin.applicationScope = rng.bounded(2) ? test::appScope(QStringLiteral("com.example.app1"))
                                                   : ShortcutApplicationScope::all();
            twin.isEnabled = rng.bounded(4) != 0;
            if (rng.bounded(5) == 0)
                twin.name.clear();
            if (rng.bounded(6) == 0)
                twin.triggerInterpretation = ShortcutTriggerInterpretation::unsupported(QStringLiteral("x"));
            bindings.insert(rng.bounded(int(bindings.size() + 1)), twin);
        }
        const ShortcutCandidateIndex index(bindings);
        EXPECT_EQ(index.bindings(), bindings);
        QList<ShortcutTrigger> inputs;
        for (const ShortcutBinding& b : bindings) {
            inputs.append(b.trigger);
            if (b.trigger.kind == ShortcutTrigger::Kind::keyboard && b.trigger.keyCode)
                inputs.append(ShortcutTrigger::keyboard({*b.trigger.keyCode}, b.trigger.modifiers));
        }
        inputs.append(ShortcutTrigger::keyboard({99}, ShortcutModifiers::hyper));
        const std::optional<QString> frontmost[] = {std::nullopt, QStringLiteral("com.example.app1"),
            QStringLiteral("COM.EXAMPLE.APP0"), QStringLiteral("com.example.other")};
        for (const ShortcutTrigger& input : inputs)
            for (const auto& bundle : frontmost) {
                const QList<ShortcutBinding> ranked
                    = ShortcutBinding::runtimeCandidates(bindings, input, bundle);
                ASSERT_EQ(index.runtimeCandidates(input, bundle), ranked);
                const auto normal = std::find_if(ranked.begin(), ranked.end(), [](const ShortcutBinding& b) {
                    return b.activationMode == ShortcutActivationMode::normalPress;
                });
                const ShortcutBinding* first = index.firstNormalPressCandidate(input, bundle);
                ASSERT_EQ(first ? first->id : QUuid(), normal == ranked.end() ? QUuid() : normal->id);
            }
        for (qsizetype i = 0; i < bindings.size(); ++i) {
            EXPECT_EQ(index.entries()[i].isActive, bindings[i].isEnabled && bindings[i].isRuntimeEligible());
            const auto identity = bindings[i].inputIdentity();
            EXPECT_EQ(index.entries()[i].inputIdentity,
                identity ? std::optional<ShortcutTrigger>(identity->trigger) : std::nullopt);
        }

        // The engine's own index keeps the active ones only, whether some are left out or none is.
        QList<ShortcutBinding> active;
        for (const ShortcutBinding& b : bindings)
            if (b.isEnabled && b.isRuntimeEligible())
                active.append(b);
        for (const QList<ShortcutBinding>* list : {&bindings, &active}) {
            const ShortcutCandidateIndex engineIndex = ShortcutCandidateIndex::ofActive(*list);
            EXPECT_EQ(engineIndex.bindings(), active);
            EXPECT_EQ(engineIndex.entries(), ShortcutCandidateIndex(active).entries());
            for (const ShortcutTrigger& input : inputs)
                for (const auto& bundle : frontmost) {
                    ASSERT_EQ(
                        engineIndex.runtimeCandidates(input, bundle), index.runtimeCandidates(input, bundle));
                    ASSERT_EQ(engineIndex.hasLongerKeyboardCandidate(input, bundle),
                        index.hasLongerKeyboardCandidate(input, bundle));
                }
        }
    }
}

TEST(ShortcutCandidateIndex, AnInputWithoutShortcutsAllocatesNothingAndScrollTriggersAreNoted)
{
    const ShortcutCandidateIndex index({makeKeyBinding()});
    const auto none = index.runtimeCandidates(ShortcutTrigger::keyboard({1}, {}), std::nullopt);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.capacity(), 0);
    EXPECT_FALSE(index.hasScrollBindings());
    const ShortcutCandidateIndex withScroll({makeKeyBinding(),
        makeBinding(ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::up, ShortcutModifiers::option),
            ShortcutAction::simple(ShortcutAction::Kind::increaseVolume))});
    EXPECT_TRUE(withScroll.hasScrollBindings());
}

} // namespace
