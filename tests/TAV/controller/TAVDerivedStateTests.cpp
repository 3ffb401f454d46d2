/*
 * Checks how bindings, folders and saved presets are turned into the active preset, the folder
 * groups, the enabled count and the list of preset options. The helpers build a layout, either
 * from a built-in option or by hand, and pass it to the derivation, which works on its arguments
 * alone and needs no controller or files. Most layouts carry fresh ids, so a recognised preset
 * shows that matching goes by content. The built-in presets are tried first and then the saved
 * ones in list order; a layout with shortcuts that fits none is called "Custom". Groups keep the
 * order of the binding list.
 */
#include "TAV/controller/TAVDerivedState.h"

#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;

/// The layout a user has after applying an option: fresh ids and creation times.
ShortcutPreset::Layout applied(const PresetOption& option)
{
    return ShortcutPreset::freshLayout(option.folders, option.bindings);
}

// With no presets given, only the built-ins can match.
TAVDerivedState derive(const ShortcutPreset::Layout& layout, const QList<ShortcutPreset>& presets = {})
{
    return TAVDerivedState::derive(layout.bindings, layout.folders, presets);
}

// Stores the layout as it stands, ids included. A caller that wants a preset with other ids passes
// a fresh layout.
ShortcutPreset presetOf(const QString& name, const ShortcutPreset::Layout& layout)
{
    return {QUuid::createUuid(), name, layout.folders, layout.bindings, 1000, 1000};
}

/// Two folders and three shortcuts, one of them in "My Shortcuts".
ShortcutPreset::Layout smallLayout()
{
    // Shortcut 0 goes into folder 0 and shortcut 1 into folder 1, while shortcut 2 keeps no
    // folder. The key code follows k, so the three triggers differ.
    ShortcutPreset::Layout layout{numberedFolders(2), {}};
    for (int k = 0; k < 3; ++k) {
        ShortcutBinding b = makeBinding(ShortcutTrigger::keyboard({qint64(k)}, M::command),
            ShortcutAction::keyboard(11, M::command), QStringLiteral("Shortcut %1").arg(k));
        if (k < 2)
            b.folderID = layout.folders[k].id;
        layout.bindings.append(b);
    }
    return layout;
}

// Finds the first shortcut filed in the named folder. Folders are looked up by name because their
// ids are new in every applied layout. The name must exist in the layout, and the folder must hold
// a shortcut for the result to be a usable index.
qsizetype indexInFolder(const ShortcutPreset::Layout& layout, const QString& folderName)
{
    const auto folder = std::find_if(layout.folders.begin(), layout.folders.end(),
        [&](const ShortcutFolder& f) { return f.name == folderName; });
    return std::find_if(layout.bindings.begin(), layout.bindings.end(), [&](const ShortcutBinding& b) {
        return b.folderID == folder->id;
    }) - layout.bindings.begin();
}

} // namespace

TEST(TAVDerivedState, AppliedBuiltInPresetIsRecognised)
{
    for (const PresetOption& option : PresetOption::builtInPresets()) {
        ShortcutPreset::Layout layout = applied(option);
        // The order of the binding list is not part of a preset's identity, so a reversed list
        // must still match.
        std::reverse(layout.bindings.begin(), layout.bindings.end());
        const TAVDerivedState state = derive(layout);
        EXPECT_EQ(state.activePresetName, option.name);
        EXPECT_EQ(state.activePresetID, option.id);
    }
    // The loop compares ids with the options' own values, so this line pins the literal id as
    // well.
    EXPECT_EQ(derive(applied(PresetOption::starter())).activePresetID, QStringLiteral("builtin.starter.v1"));
}

TEST(TAVDerivedState, LayoutEditsDecideBetweenStarterAndCustom)
{
    using Edit = std::function<void(ShortcutPreset::Layout&)>;
    // Each row makes one edit to a freshly applied Starter layout. Differences that do not change
    // what the user set up, such as an application's display name, keep the match; a changed name,
    // state, folder, trigger or scope loses it.
    const struct {
        const char* label;
        Edit edit;
        bool staysStarter;
    } cases[] = {
        {"bundle identifier case",
            [](auto& l) {
                // Bundle identifiers are compared without regard to case, unlike shortcut names
                // further down.
                const qsizetype k = indexInFolder(l, "TV");
                l.bindings[k].applicationScope.applications[0].bundleIdentifier = "COM.APPLE.tv";
            },
            true},
        {"display name",
            [](auto& l) {
                l.bindings[indexInFolder(l, "Finder")].applicationScope.applications[0].displayName = "F";
            },
            true},
        {"folder listed out of order, same sortOrders", [](auto& l) { l.folders.swapItemsAt(0, 2); }, true},
        {"one shortcut disabled", [](auto& l) { l.bindings[0].isEnabled = false; }, false},
        {"shortcut renamed", [](auto& l) { l.bindings[0].name += "!"; }, false},
        {"shortcut name case", [](auto& l) { l.bindings[0].name = l.bindings[0].name.toUpper(); }, false},
        {"folder renamed", [](auto& l) { l.folders[1].name = "Files"; }, false},
        {"folders swapped in position",
            [](auto& l) { std::swap(l.folders[0].sortOrder, l.folders[1].sortOrder); }, false},
        {"shortcut moved to another folder",
            [](auto& l) { l.bindings[indexInFolder(l, "TV")].folderID = l.folders[0].id; }, false},
        {"shortcut moved to My Shortcuts", [](auto& l) { l.bindings[0].folderID.reset(); }, false},
        {"shortcut removed", [](auto& l) { l.bindings.removeLast(); }, false},
        {"shortcut added", [](auto& l) { l.bindings.append(makeKeyBinding()); }, false},
        {"folder added",
            [](auto& l) {
                // The new folder holds no shortcut, yet folders belong to the comparison
                // themselves, so an empty one is enough to lose the match.
                l.folders.append({QUuid::createUuid(), "More", 3, 0, false});
            },
            false},
        {"trigger changed", [](auto& l) { l.bindings[0].trigger.modifiers = M::hyper; }, false},
        {"scope widened", [](auto& l) { l.bindings[0].applicationScope = ShortcutApplicationScope::all(); },
            false},
    };
    for (const auto& c : cases) {
        ShortcutPreset::Layout layout = applied(PresetOption::starter());
        // The layout is rebuilt for each row, so edits do not add up.
        c.edit(layout);
        const TAVDerivedState state = derive(layout);
        if (c.staysStarter) {
            EXPECT_EQ(state.activePresetName, QStringLiteral("Starter")) << c.label;
            EXPECT_EQ(state.activePresetID, QStringLiteral("builtin.starter.v1")) << c.label;
        } else {
            EXPECT_EQ(state.activePresetName, QStringLiteral("Custom")) << c.label;
            // A custom layout has a name to show but no id, so no preset option can be taken for
            // the active one.
            EXPECT_EQ(state.activePresetID, std::nullopt) << c.label;
        }
    }
}

TEST(TAVDerivedState, WindowsLayoutWithAnExtraEmptyFolderIsCustom)
{
    ShortcutPreset::Layout layout = applied(PresetOption::windows());
    ASSERT_EQ(derive(layout).activePresetName, QStringLiteral("Windows"));
    // Only the folder list is replaced and the shortcuts stay as applied. The assertion above
    // makes sure the layout matched before this change.
    layout.folders = numberedFolders(1);
    const TAVDerivedState state = derive(layout);
    EXPECT_EQ(state.activePresetName, QStringLiteral("Custom"));
    EXPECT_EQ(state.activePresetID, std::nullopt);
}

TEST(TAVDerivedState, ShortcutInAnUnknownFolderCountsAsMyShortcuts)
{
    ShortcutPreset::Layout layout = applied(PresetOption::windows());
    // The new id belongs to no folder in the layout, so the shortcut is treated as unfiled. That
    // is where the preset has it, and the match holds.
    layout.bindings[3].folderID = QUuid::createUuid();
    EXPECT_EQ(derive(layout).activePresetID, QStringLiteral("builtin.windows.v2"));
}

// Folders without shortcuts are not a "Custom" layout: name and id both stay empty.
TEST(TAVDerivedState, NoShortcutsMeansNoActivePreset)
{
    const TAVDerivedState state = TAVDerivedState::derive({}, numberedFolders(3), {});
    EXPECT_EQ(state.activePresetName, std::nullopt);
    EXPECT_EQ(state.activePresetID, std::nullopt);
    EXPECT_TRUE(state.bindingsByFolder.isEmpty());
    EXPECT_EQ(state.enabledBindingCount, 0);
}

TEST(TAVDerivedState, CustomPresetsMatchInListOrderAfterTheBuiltIns)
{
    const ShortcutPreset::Layout current = smallLayout();
    const ShortcutPreset other = presetOf("Other", applied(PresetOption::windows()));
    // This preset differs from the current layout in its ids, while the next one shares them. It
    // still wins when listed first, so list order decides and equal ids give no advantage.
    const ShortcutPreset first
        = presetOf("Mine", ShortcutPreset::freshLayout(current.folders, current.bindings));
    const ShortcutPreset second = presetOf("Mine too", current);

    TAVDerivedState state = derive(current, {other, first, second});
    EXPECT_EQ(state.activePresetName, QStringLiteral("Mine"));
    EXPECT_EQ(state.activePresetID, QStringLiteral("custom.") + uuidString(first.id));
    // Spells the format out: "custom." followed by the id in upper case without braces. The check
    // above would also pass if uuidString changed its format along with the derivation.
    EXPECT_EQ(
        state.activePresetID, QStringLiteral("custom.") + first.id.toString(QUuid::WithoutBraces).toUpper());

    // With the list turned round, the other matching preset is found first.
    state = derive(current, {second, first});
    EXPECT_EQ(state.activePresetName, QStringLiteral("Mine too"));

    const ShortcutPreset::Layout starter = applied(PresetOption::starter());
    // The saved copy fits the layout just as well, but the built-in is tried earlier.
    state = derive(starter, {presetOf("Saved Starter", starter)});
    EXPECT_EQ(state.activePresetName, QStringLiteral("Starter"));
    EXPECT_EQ(state.activePresetID, QStringLiteral("builtin.starter.v1"));
}

TEST(TAVDerivedState, PresetOptionsStartWithTheBuiltIns)
{
    EXPECT_EQ(TAVDerivedState::derive({}, {}, {}).presetOptions, PresetOption::builtInPresets());

    const ShortcutPreset a = presetOf("A", smallLayout());
    const ShortcutPreset b = presetOf("B", smallLayout());
    // The presets are passed as B, A, so a list sorted by name would fail the checks below.
    const QList<PresetOption> options = TAVDerivedState::derive({}, {}, {b, a}).presetOptions;
    // Two built-ins and two saved presets. Stopping here on another size keeps the indexing below
    // in range.
    ASSERT_EQ(options.size(), 4);
    EXPECT_EQ(options[0].id, QStringLiteral("builtin.starter.v1"));
    EXPECT_EQ(options[1].id, QStringLiteral("builtin.windows.v2"));
    EXPECT_EQ(options[2], PresetOption::forCustomPreset(b));
    EXPECT_EQ(options[3].name, QStringLiteral("A"));
    EXPECT_EQ(options[3].bindings, a.bindings);
    EXPECT_EQ(options[3].source, PresetOption::Source::custom(a.id));
}

TEST(TAVDerivedState, GroupsKeepListOrderAndSkipEmptyFolders)
{
    const QList<ShortcutFolder> folders = numberedFolders(3);
    QList<ShortcutBinding> bindings;
    // Files S0 and S2 in folder 1, S1 and S3 in none and S4 in folder 0. Folder 2 stays empty.
    const std::optional<QUuid> filing[]
        = {folders[1].id, std::nullopt, folders[1].id, std::nullopt, folders[0].id};
    for (int k = 0; k < 5; ++k) {
        ShortcutBinding b = makeBinding(ShortcutTrigger::keyboard({qint64(k)}, M::command),
            ShortcutAction::keyboard(11, M::command), QStringLiteral("S%1").arg(k));
        b.folderID = filing[k];
        // S2 is the one disabled shortcut. It lowers the enabled count from 5 to 4 but stays in
        // its group.
        b.isEnabled = k != 2;
        bindings.append(b);
    }
    const TAVDerivedState state = TAVDerivedState::derive(bindings, folders, {});
    EXPECT_EQ(state.enabledBindingCount, 4);
    ASSERT_EQ(state.bindingsByFolder.size(), 3);
    // The empty key holds the shortcuts that are in no folder.
    EXPECT_EQ(names(state.bindingsByFolder.value(std::nullopt)), QStringList({"S1", "S3"}));
    EXPECT_EQ(names(state.bindingsByFolder.value(folders[1].id)), QStringList({"S0", "S2"}));
    EXPECT_EQ(names(state.bindingsByFolder.value(folders[0].id)), QStringList({"S4"}));
    // An empty folder has no entry at all, so a reader of the map must treat a missing key as an
    // empty group.
    EXPECT_FALSE(state.bindingsByFolder.contains(folders[2].id));
}

TEST(TAVDerivedState, SortedBySortOrderIsStable)
{
    QList<ShortcutFolder> folders = numberedFolders(4);
    // Folders 1 and 3 share order 1, and folders 0 and 2 share order 2. A stable sort keeps list
    // order within each pair, giving 1, 3, 0, 2.
    folders[0].sortOrder = 2;
    folders[1].sortOrder = 1;
    folders[2].sortOrder = 2;
    folders[3].sortOrder = 1;
    folders[2].createdAt = 0; // would come first by the full layout order
    QStringList order;
    for (const ShortcutFolder& f : TAVDerivedState::sortedBySortOrder(folders))
        order.append(f.name);
    EXPECT_EQ(order, QStringList({"Folder 1", "Folder 3", "Folder 0", "Folder 2"}));
}

// A layout that repeats a folder id cannot come from the stores; it must still derive.
TEST(TAVDerivedState, RepeatedFolderIdDoesNotFail)
{
    ShortcutPreset::Layout layout = smallLayout();
    // Both folders now share one id, and shortcut 1 still points at the id that was replaced, so
    // it belongs to no folder in the list.
    layout.folders[1].id = layout.folders[0].id;
    const TAVDerivedState state = derive(layout);
    EXPECT_EQ(state.activePresetName, QStringLiteral("Custom"));
    // Saved as a preset, the same odd layout must still match itself.
    EXPECT_EQ(derive(layout, {presetOf("Same", layout)}).activePresetName, QStringLiteral("Same"));
}

// Identical paused shortcuts may stand in a layout more than once; each occurrence counts.
TEST(TAVDerivedState, RepeatedShortcutsCountByOccurrence)
{
    ShortcutPreset::Layout current = smallLayout();
    for (ShortcutBinding& b : current.bindings) {
        // Pausing and unfiling the shortcuts removes differences that folders or states would add,
        // so repeats are equal except for their id.
        b.isEnabled = false;
        b.folderID.reset();
    }
    // The same two distinct shortcuts on both sides, S0 twice on one and S1 twice on the other.
    ShortcutPreset::Layout saved = current;
    // The copy brings the id along, so it needs a new one. The layouts become S0, S1, S0 and S0,
    // S1, S1: equal in length and in distinct shortcuts, so only counting repeats tells them
    // apart.
    current.bindings[2] = current.bindings[0];
    current.bindings[2].id = QUuid::createUuid();
    saved.bindings[2] = saved.bindings[1];
    saved.bindings[2].id = QUuid::createUuid();
    EXPECT_EQ(derive(current, {presetOf("Saved", saved)}).activePresetName, QStringLiteral("Custom"));
    // The counterpart to the line above: a layout with a repeated shortcut does match when the
    // counts agree.
    EXPECT_EQ(derive(current, {presetOf("Saved", current)}).activePresetName, QStringLiteral("Saved"));
}
