/*
 * Checks how a hold shortcut is picked from an elapsed time, and which held inputs let a hold plan
 * exist or count it as released. The bindings come from one helper and differ only in duration and
 * id, so the selection results rest on those two values.
 */
#include "TAV/engine/HoldTriggerRuntime.h"

#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tav;
using tav::test::makeBinding;

namespace {

ShortcutBinding holdOf(double seconds, const char* id)
{
    ShortcutBinding binding = makeBinding(ShortcutTrigger::keyboard({0}, ShortcutModifiers::command),
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage));
    binding.id = QUuid::fromString(QString::fromLatin1(id));
    binding.activationMode = ShortcutActivationMode::holdToTrigger;
    binding.holdDuration = seconds;
    return binding;
}

TEST(HoldActivationPlanTest, SelectionUsesTheQuantisedDurationAndTheGreaterIdBreaksTies)
{
    // The ids are fixed because they decide the tie between low and high; random ids would make
    // the winner vary from run to run.
    const ShortcutBinding low = holdOf(1.0, "00000000-0000-0000-0000-00000000000a");
    const ShortcutBinding high = holdOf(1.1, "00000000-0000-0000-0000-00000000000b");
    const ShortcutBinding endless = holdOf(INFINITY, "00000000-0000-0000-0000-000000000001");
    // 1.1 counts as 1.0 and its id string is greater; a non-finite duration counts as 1.0 too.
    for (const auto& holds : {QList<ShortcutBinding>{low, high, endless}, {endless, high, low}})
        EXPECT_EQ(HoldActivationPlan::selectBinding(0.986, holds, std::nullopt), high);
    // Together with 0.986 above, this brackets the earliest time accepted for a one second hold:
    // 0.984 selects nothing.
    EXPECT_EQ(HoldActivationPlan::selectBinding(0.984, {low}, std::nullopt), std::nullopt);
}

TEST(HoldActivationPlanTest, APlanNeedsExactlyTheTriggersInputsHeld)
{
    const ShortcutBinding hold = holdOf(1.0, "00000000-0000-0000-0000-00000000000a");
    HeldKeyCodes a;
    a.insert(0);
    HeldKeyCodes aAndS = a;
    aAndS.insert(1);
    EXPECT_TRUE(HoldActivationPlan::make({hold}, hold.trigger, a, {}, ShortcutModifiers::command));
    // One extra key, mouse button or modifier is enough to refuse the plan, even though the
    // trigger's own inputs are held.
    EXPECT_FALSE(HoldActivationPlan::make({hold}, hold.trigger, aAndS, {}, ShortcutModifiers::command));
    EXPECT_FALSE(HoldActivationPlan::make({hold}, hold.trigger, a, {2}, ShortcutModifiers::command));
    EXPECT_FALSE(HoldActivationPlan::make(
        {hold}, hold.trigger, a, {}, ShortcutModifiers::command | ShortcutModifiers::shift));

    // The plain left button never holds; with a modifier it does.
    const ShortcutTrigger left = ShortcutTrigger::mouse(0, {});
    EXPECT_FALSE(HoldInputRequirements::of(left));
    const auto withControl = HoldInputRequirements::of(ShortcutTrigger::mouse(1, ShortcutModifiers::control));
    ASSERT_TRUE(withControl);
    // Control is already up here, yet the hold is not released while button 1 stays down.
    EXPECT_FALSE(withControl->isReleased({}, {1}, {}));
    EXPECT_TRUE(withControl->isReleased({}, {}, {}));
}

} // namespace
