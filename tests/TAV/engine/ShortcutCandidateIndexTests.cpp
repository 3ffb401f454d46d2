/*
 * Holds ShortcutCandidateIndex to answers reached in a simpler way. The first test compares it
 * with ShortcutBinding::runtimeCandidates, which ranks the whole list for each question. The
 * second edits a list step by step and compares an index built from the previous one with an index
 * built from nothing. Both ask the inputs from inputsOf under each of the frontmost applications,
 * so a binding filed under the wrong trigger or scope shows up as a different answer.
 */
#include "TAV/engine/ShortcutCandidateIndex.h"

#include "fixtures/MixedShortcuts.h"
#include "fixtures/ShortcutFixtures.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tav;
using tav::test::makeBinding;
using tav::test::makeKeyBinding;

namespace {

// The inputs worth asking an index about: every trigger of the list and the first key of each
// keyboard trigger, and one input no shortcut has.
QList<ShortcutTrigger> inputsOf(const QList<ShortcutBinding>& bindings)
{
    QList<ShortcutTrigger> inputs;
    for (const ShortcutBinding& b : bindings) {
        inputs.append(b.trigger);
        // The key code is optional and is tested before it is read. For a sequence such as 77, 78
        // this adds the input 77 alone, the point where a longer candidate has to be reported.
        if (b.trigger.kind == ShortcutTrigger::Kind::keyboard && b.trigger.keyCode)
            inputs.append(ShortcutTrigger::keyboard({*b.trigger.keyCode}, b.trigger.modifiers));
    }
    inputs.append(ShortcutTrigger::keyboard({99}, ShortcutModifiers::hyper));
    return inputs;
}

// No value means no known frontmost application. The upper-case identifier checks that the index
// treats letter case just as its reference does.
const std::optional<QString> frontmostApplications[] = {std::nullopt, QStringLiteral("com.example.app1"),
    QStringLiteral("COM.EXAMPLE.APP0"), QStringLiteral("com.example.other")};

// An ASSERT leaves only this function, so after a mismatch the calling test goes on with its next
// list or edit.
void expectSameAnswers(const ShortcutCandidateIndex& index, const ShortcutCandidateIndex& expected,
    const QList<ShortcutTrigger>& inputs)
{
    for (const ShortcutTrigger& input : inputs)
        for (const auto& bundle : frontmostApplications) {
            ASSERT_EQ(index.runtimeCandidates(input, bundle), expected.runtimeCandidates(input, bundle));
            ASSERT_EQ(index.hasLongerKeyboardCandidate(input, bundle),
                expected.hasLongerKeyboardCandidate(input, bundle));
        }
}

TEST(ShortcutCandidateIndex, AnswersLikeTheRankingRuleOverTheWholeList)
{
    // Fixed seeds make a failing list come back on the next run, and the trace names the seed.
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator rng(seed);
        QList<ShortcutBinding> bindings = test::mixedShortcuts(120, seed);
        // Shortcuts sharing a trigger in other scopes, paused and ineligible ones, and interpretations
        // without an input identity.
        const qsizetype original = bindings.size();
        // Runs up to the size taken before the loop, since each pass makes the list longer.
        // Insertions shift the elements, so a later pass may copy an earlier twin.
        for (qsizetype i = 0; i < original; i += 3) {
            ShortcutBinding twin = bindings[i];
            // A new id keeps the twin distinguishable from its source, as the first normal-press
            // candidate is compared by id below.
            twin.id = QUuid::createUuid();
            twin.applicationScope = rng.bounded(2) ? test::appScope(QStringLiteral("com.example.app1"))
                                                   : ShortcutApplicationScope::all();
            // About one twin in four is paused, one in five loses its name and one in six gets an
            // unsupported interpretation. These are drawn independently, so a twin can have more
            // than one of them.
            twin.isEnabled = rng.bounded(4) != 0;
            if (rng.bounded(5) == 0)
                twin.name.clear();
            if (rng.bounded(6) == 0)
                twin.triggerInterpretation = ShortcutTriggerInterpretation::unsupported(QStringLiteral("x"));
            // bounded excludes its upper limit, so the added one allows a place at the very end.
            // Random places keep the twins from always following their source, which matters where
            // the list order decides the ranking.
            bindings.insert(rng.bounded(int(bindings.size() + 1)), twin);
        }
        const ShortcutCandidateIndex index(bindings);
        EXPECT_EQ(index.bindings(), bindings);
        const QList<ShortcutTrigger> inputs = inputsOf(bindings);
        for (const ShortcutTrigger& input : inputs)
            for (const auto& bundle : frontmostApplications) {
                // The reference answer, computed without any index. The index must give the same
                // bindings in the same order.
                const QList<ShortcutBinding> ranked
                    = ShortcutBinding::runtimeCandidates(bindings, input, bundle);
                ASSERT_EQ(index.runtimeCandidates(input, bundle), ranked);
                const auto normal = std::find_if(ranked.begin(), ranked.end(), [](const ShortcutBinding& b) {
                    return b.activationMode == ShortcutActivationMode::normalPress;
                });
                const ShortcutBinding* first = index.firstNormalPressCandidate(input, bundle);
                // A null id means no candidate on both sides, so the null pointer and the end
                // iterator compare as equal.
                ASSERT_EQ(first ? first->id : QUuid(), normal == ranked.end() ? QUuid() : normal->id);
            }
        for (qsizetype i = 0; i < bindings.size(); ++i) {
            // Entry i describes binding i. This constructor keeps paused and ineligible bindings
            // in place and marks them inactive instead of leaving them out.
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
            // index still holds the inactive bindings while engineIndex does not, so equal answers
            // show that inactive ones never become candidates.
            expectSameAnswers(engineIndex, index, inputs);
        }
    }
}

// The engine indexes each list against the one before; whatever the edit, the index must be the one
// made from nothing. Each edit applies to the list the previous one left.
TEST(ShortcutCandidateIndex, AListIndexedAgainstThePreviousOneIsTheIndexMadeAnew)
{
    QList<ShortcutBinding> list = test::mixedShortcuts(120, 7);
    // Searches again at each call, because an iterator would not survive changes to the list. The
    // edits that use it come before any pause, move or removal, so each of them finds the same
    // binding. At least two applications are required because those edits write to the second one.
    const auto scoped = [&] {
        return std::find_if(list.begin(), list.end(), [](const ShortcutBinding& b) {
            return !b.applicationScope.isAll() && b.isEnabled && b.applicationScope.applications.size() > 1;
        });
    };
    // Without such a binding the edits would dereference the end iterator, so the test stops here.
    ASSERT_NE(scoped(), list.end());
    struct Edit {
        const char* label;
        std::function<void()> apply;
    };
    // The order matters: "resumed" undoes "paused" at the same position, and the name is made good
    // only after it was left blank.
    const Edit edits[] = {
        {"unchanged", [] {}},
        {"renamed", [&] { list[3].name = QStringLiteral("Another name"); }},
        {"an application's name left blank, which scope equality does not see",
            [&] { scoped()->applicationScope.applications[1].displayName = QStringLiteral("  "); }},
        {"the name made good again",
            [&] { scoped()->applicationScope.applications[1].displayName = QStringLiteral("App"); }},
        {"an identifier's case changed to repeat another of the scope",
            [&] {
                auto& apps = scoped()->applicationScope.applications;
                apps[1].bundleIdentifier = apps[0].bundleIdentifier.toUpper();
            }},
        {"paused", [&] { list[5].isEnabled = false; }},
        {"resumed", [&] { list[5].isEnabled = true; }},
        {"given another trigger",
            [&] {
                list[8].trigger = ShortcutTrigger::keyboard({77, 78}, ShortcutModifiers::hyper);
            }},
        {"moved to the front", [&] { list.move(40, 0); }},
        {"removed", [&] { list.removeAt(10); }},
        {"a new one at the end",
            [&] {
                list.append(makeBinding(
                    ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::up, ShortcutModifiers::hyper),
                    ShortcutAction::simple(ShortcutAction::Kind::increaseVolume)));
            }},
        {"the same shortcuts copied without sharing their texts and lists",
            [&] {
                for (ShortcutBinding& b : list) {
                    // Plain assignment would share the text's buffer. Building the string from
                    // pointer and length copies the characters, so the new list is equal in value
                    // while its texts lie elsewhere in memory.
                    b.name = QString(b.name.constData(), b.name.size());
                    b.applicationScope.applications.detach();
                }
            }},
    };
    // An index the constructor made has nothing to lend, not even to an empty list.
    const ShortcutCandidateIndex none = ShortcutCandidateIndex::ofActive({}, ShortcutCandidateIndex(list));
    EXPECT_TRUE(none.entries().isEmpty());
    // Asks for a trigger that the lending index does know, so anything taken over from it would
    // appear here.
    EXPECT_TRUE(none.runtimeCandidates(list[0].trigger, std::nullopt).isEmpty());

    ShortcutCandidateIndex previous = ShortcutCandidateIndex::ofActive(list);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.label);
        edit.apply();
        const ShortcutCandidateIndex index = ShortcutCandidateIndex::ofActive(list, previous);
        const ShortcutCandidateIndex anew = ShortcutCandidateIndex::ofActive(list);
        EXPECT_EQ(index.bindings(), anew.bindings());
        EXPECT_EQ(index.entries(), anew.entries());
        EXPECT_EQ(index.hasScrollBindings(), anew.hasScrollBindings());
        // The inputs are collected again after each edit, so a trigger that has just been added is
        // asked about as well.
        expectSameAnswers(index, anew, inputsOf(list));
        // The next step builds on this index and not on a fresh one, so a mistake in reuse would
        // be carried along instead of being wiped out.
        previous = index;
    }
}

TEST(ShortcutCandidateIndex, AnInputWithoutShortcutsAllocatesNothingAndScrollTriggersAreNoted)
{
    const ShortcutCandidateIndex index({makeKeyBinding()});
    const auto none = index.runtimeCandidates(ShortcutTrigger::keyboard({1}, {}), std::nullopt);
    EXPECT_TRUE(none.isEmpty());
    // An empty list could still own reserved memory. A capacity of zero shows that no buffer was
    // allocated.
    EXPECT_EQ(none.capacity(), 0);
    EXPECT_FALSE(index.hasScrollBindings());
    const ShortcutCandidateIndex withScroll({makeKeyBinding(),
        makeBinding(ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::up, ShortcutModifiers::option),
            ShortcutAction::simple(ShortcutAction::Kind::increaseVolume))});
    EXPECT_TRUE(withScroll.hasScrollBindings());
}

} // namespace
