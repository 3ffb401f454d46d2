/*
 * Checks which edits to a shortcut list runtimeBindingsUnchanged takes for a change that matters
 * to the engine. Each case edits a copy of a three-shortcut base list and compares it with the
 * untouched one: names, folders, dates and list order do not count, while triggers, actions,
 * timing and scope do. A second test requires RuntimeBindingSnapshot values that compare equal to
 * have equal hashes.
 */
#include "TAV/controller/RuntimeBindingSnapshot.h"

#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;

/// A keyboard shortcut, a hold-to-trigger mouse shortcut and one scoped to two applications.
QList<ShortcutBinding> baseList()
{
    ShortcutBinding hold
        = makeBinding(ShortcutTrigger::mouse(4, M::option), ShortcutAction::keyboard(3, M::command));
    hold.activationMode = ShortcutActivationMode::holdToTrigger;
    hold.holdDuration = 0.5;
    ShortcutBinding scoped
        = makeBinding(ShortcutTrigger::keyboard({2}, M::command), ShortcutAction::keyboard(4, M::command));
    scoped.applicationScope = ShortcutApplicationScope::specific(
        {{QStringLiteral("com.example.Editor"), QStringLiteral("Editor")},
            {QStringLiteral("com.example.Viewer"), QStringLiteral("Viewer")}});
    // The cases pick shortcuts by position: 0 is the plain key shortcut, 1 the hold and 2 the
    // scoped one. Another order here would aim the edits at the wrong shortcut.
    return {makeKeyBinding(), hold, scoped};
}

} // namespace

TEST(RuntimeBindingSnapshot, OnlyEngineRelevantChangesCount)
{
    using Edit = std::function<void(QList<ShortcutBinding>&)>;
    // Order is ignored for the shortcuts in the list but not for the applications within a scope,
    // so reversing the list is no change while swapping two applications is one.
    const struct {
        const char* label;
        Edit edit;
        bool unchanged;
    } cases[] = {
        {"rename", [](auto& l) { l[0].name = QStringLiteral("Renamed"); }, true},
        {"move to a folder", [](auto& l) { l[1].folderID = QUuid::createUuid(); }, true},
        {"reorder", [](auto& l) { std::reverse(l.begin(), l.end()); }, true},
        {"creation date", [](auto& l) { l[2].createdAt += 10; }, true},
        {"repair flags",
            [](auto& l) { l[0].decodingRequiresRepair = l[0].decodingRepairRequiresAttention = true; }, true},
        {"bundle identifier case",
            [](auto& l) { l[2].applicationScope.applications[0].bundleIdentifier = "COM.EXAMPLE.editor"; },
            true},
        {"display name", [](auto& l) { l[2].applicationScope.applications[1].displayName = "Other"; }, true},
        {"pause", [](auto& l) { l[0].isEnabled = false; }, false},
        {"trigger key", [](auto& l) { l[0].trigger.keyCode = 1; }, false},
        {"trigger modifiers", [](auto& l) { l[1].trigger.modifiers = M::shift; }, false},
        {"action", [](auto& l) { l[0].action.keyCode = 12; }, false},
        {"activation mode", [](auto& l) { l[1].activationMode = ShortcutActivationMode::normalPress; },
            false},
        {"hold duration", [](auto& l) { l[1].holdDuration = 0.75; }, false},
        {"interpretation",
            [](auto& l) { l[0].triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper(); },
            false},
        {"unsupported interpretation text",
            [](auto& l) {
                // An interpretation that is not supported still differs from the base list's and
                // must not pass as equal to it.
                l[0].triggerInterpretation = ShortcutTriggerInterpretation::unsupported("future");
            },
            false},
        {"scope order", [](auto& l) { l[2].applicationScope.applications.swapItemsAt(0, 1); }, false},
        {"scope widened", [](auto& l) { l[2].applicationScope = ShortcutApplicationScope::all(); }, false},
        {"new id", [](auto& l) { l[0].id = QUuid::createUuid(); }, false},
        {"added", [](auto& l) { l.append(makeKeyBinding()); }, false},
        {"removed", [](auto& l) { l.removeLast(); }, false},
    };
    const QList<ShortcutBinding> current = baseList();
    for (const auto& c : cases) {
        // A fresh copy for each case keeps edits from piling up. QList shares its data until it is
        // written to, so the edit detaches the copy and current stays intact.
        QList<ShortcutBinding> proposed = current;
        c.edit(proposed);
        EXPECT_EQ(runtimeBindingsUnchanged(current, proposed), c.unchanged) << c.label;
    }
    // With no shortcuts on either side there is nothing that could differ.
    EXPECT_TRUE(runtimeBindingsUnchanged({}, {}));
}

// Sets find their elements by hash first: values that compare equal must hash alike.
TEST(RuntimeBindingSnapshot, EqualSnapshotsHashAlike)
{
    QList<ShortcutBinding> current = baseList();
    // 0.0 and -0.0 compare equal but differ in their sign bit, so a hash taken over the raw bytes
    // would separate two equal snapshots.
    current[0].holdDuration = 0.0;
    QList<ShortcutBinding> proposed = current;
    proposed[0].holdDuration = -0.0;
    // Only the case of the identifier and the display name differ. Equality disregards both, so
    // the hash has to fold the case and leave the name out.
    proposed[2].applicationScope.applications[0]
        = {QStringLiteral("COM.EXAMPLE.EDITOR"), QStringLiteral("x")};
    EXPECT_TRUE(runtimeBindingsUnchanged(current, proposed));
    EXPECT_EQ(qHash(RuntimeBindingSnapshot(current[2])), qHash(RuntimeBindingSnapshot(proposed[2])));
    EXPECT_EQ(RuntimeBindingSnapshot(current[2]), RuntimeBindingSnapshot(proposed[2]));
}
