/*
 * The tests fix the rules of shortcut presets: the error texts, name checks, layout checks,
 * copying with new identities, equality and the two built-in presets. Most rule tests are tables
 * of labelled cases, where a validator runs through the local failure helper and its error kind is
 * compared with the expected one. Small builders make shortcuts that differ in one property, so
 * each case fails for a single known reason or shows which of two checks comes first. The built-in
 * tests share one list per process, and the last one starts the test program again to compare two
 * processes.
 */
#include "TAV/model/ShortcutPreset.h"

#include "fixtures/MixedShortcuts.h"
#include "support/PresetErrors.h"
#include "fixtures/ShortcutFixtures.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;
using E = PresetError::Kind;
using Dir = ShortcutTrigger::ScrollDirection;

// Turns a throwing call into a value, so that a table row can hold the expected error kind. Rows
// whose call must succeed hold std::nullopt.
template <typename F> std::optional<E> failure(F&& call)
{
    return presetFailure(std::forward<F>(call));
}

// The code and scope vary while the action stays the same, so two calls with equal arguments clash
// in the duplicate check through their trigger and scope.
ShortcutBinding keyBinding(
    qint64 code, const ShortcutApplicationScope& scope = ShortcutApplicationScope::all())
{
    ShortcutBinding b = makeBinding(
        ShortcutTrigger::keyboard({code}, M::command), ShortcutAction::keyboard(11, M::command));
    b.applicationScope = scope;
    return b;
}

// Takes its shortcut by value, as filedIn does, so the caller's object stays as it was and the
// helpers can be nested inside a table row.
ShortcutBinding disabled(ShortcutBinding b)
{
    b.isEnabled = false;
    return b;
}

ShortcutBinding filedIn(ShortcutBinding b, const QUuid& folderID)
{
    b.folderID = folderID;
    return b;
}

/// A paused shortcut with a terminal action, as old data may hold it.
ShortcutBinding pausedTerminal()
{
    // The shortcut is both disabled and invalid. Validation must still reject it: being paused
    // exempts a shortcut from the duplicate trigger check, not from the check of its content.
    ShortcutBinding b = keyBinding(40);
    b.action = ShortcutAction::simple(ShortcutAction::Kind::terminal);
    b.action.terminalScript = QStringLiteral("echo hello");
    b.isEnabled = false;
    return b;
}

} // namespace

// MARK: Errors

TEST(PresetError, DescriptionsAreTheUserTexts)
{
    // Both accessors must give the same text for each kind, so code that knows just std::exception
    // shows the user the same message.
    const struct {
        E kind;
        const char* text;
    } cases[] = {
        {E::emptyName, "Give the preset a name."},
        {E::nameTooLong, "Preset names can contain up to 120 characters."},
        {E::reservedName, "That name is reserved for a built-in TAV preset. Choose another name."},
        {E::noShortcuts, "Add at least one shortcut before saving or exporting a preset."},
        {E::tooManyShortcuts, "A preset can contain up to 500 shortcuts."},
        {E::tooManyPresets, "TAV can store up to 250 custom presets."},
        {E::invalidShortcut, "This preset contains an incomplete or unsupported shortcut."},
        {E::invalidFolderLayout, "This preset contains an invalid folder layout or shortcut assignment."},
        {E::duplicateTrigger,
            "This preset contains the same enabled trigger and activation more than once for an "
            "overlapping application scope."},
        {E::unsupportedFormat,
            "This preset was created by a newer or incompatible TAV version and cannot be imported safely."},
        {E::fileTooLarge, "This preset file is too large."},
        {E::invalidDocument, "TAV could not read this preset file."},
    };
    for (const auto& c : cases) {
        const PresetError error(c.kind);
        EXPECT_EQ(error.errorDescription(), QString::fromUtf8(c.text));
        EXPECT_STREQ(error.what(), c.text);
    }
}

TEST(PresetError, CanBeCaughtAsAStandardException)
{
    // Catching by std::exception reference works only if PresetError derives publicly from it.
    // Both lists are empty here, so the missing shortcuts are what is reported.
    try {
        ShortcutPreset::validateLayout({}, {});
        FAIL() << "an empty layout must not pass";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Add at least one shortcut before saving or exporting a preset.");
    }
}

// MARK: Names

TEST(ShortcutPreset, NormalizedNameTable)
{
    // Each run of blanks becomes one space and blanks at the ends go: two spaces, Work, space,
    // tab, newline, space, Setup and two spaces give "Work Setup". Unicode separators such as
    // U+2028, U+3000, U+00A0 and U+0085 count as blanks too. A name of blanks alone becomes empty,
    // which validation then reports as emptyName.
    const struct {
        QString name;
        QString normalized;
    } cases[] = {
        {"  Work \t\n Setup  ", "Work Setup"},
        {"Work\r\nSetup", "Work Setup"},
        {QStringLiteral("\u2028Work\u3000\u00A0Setup\u2029"), "Work Setup"},
        {QStringLiteral("Work\u0085Setup"), "Work Setup"},
        {"Already Normal", "Already Normal"},
        {" \n\t ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutPreset::normalizedName(c.name), c.normalized) << qPrintable(c.name);
}

TEST(ShortcutPreset, ReservedNamesAndClashesIgnoreCaseOnly)
{
    // The whole name must match, in any letter case. A longer name that merely starts with a
    // reserved word stays free.
    for (const char* name : {"Starter", "starter", "STARTER", "wInDoWs", "Windows"})
        EXPECT_TRUE(ShortcutPreset::isReservedName(name)) << name;
    // The test itself does not normalise: callers do.
    for (const char* name : {"Starter 2", "Starters", "Windows Classic", "Windows10", " Starter", ""})
        EXPECT_FALSE(ShortcutPreset::isReservedName(name)) << name;

    // The last pair differs by a second inner space and does not clash, so names have to be
    // normalised before they are compared here.
    EXPECT_TRUE(ShortcutPreset::namesClash("My Preset", "my PRESET"));
    EXPECT_FALSE(ShortcutPreset::namesClash("My Preset", "My Preset 2"));
    EXPECT_FALSE(ShortcutPreset::namesClash("My Preset", "My  Preset"));
}

// MARK: Validation

TEST(ShortcutPreset, NameValidationTable)
{
    // A letter e plus a combining accent takes two QChars but reads as one character. 120 repeats
    // make a QString of size 240 that must still pass, so the limit cannot be checked with
    // QString::size().
    const QString combiningE = QStringLiteral("e\u0301");
    // One valid shortcut keeps the layout from failing, so the name alone decides the result. It
    // also shows that key code 0 is accepted.
    const QList<ShortcutBinding> one = {keyBinding(0)};
    // The rows fix the order of checks: empty name, length, reserved name, then the layout. Length
    // is measured after normalising: 60 letters, five blanks and 59 letters are 124 characters as
    // typed, but 60 + 1 + 59 = 120 once the blanks collapse, which just fits.
    const struct {
        const char* label;
        QString name;
        QList<ShortcutBinding> bindings;
        std::optional<E> expected;
    } cases[] = {
        {"blanks only", " \t\n\r ", one, E::emptyName},
        {"empty name checked before empty layout", "", {}, E::emptyName},
        {"120 characters", QString(120, 'a'), one, std::nullopt},
        {"121 characters", QString(121, 'a'), one, E::nameTooLong},
        {"120 once inner blanks collapse", QString(60, 'a') + " \t\n  " + QString(59, 'b'), one,
            std::nullopt},
        {"120 once outer blanks go", "\n  " + QString(120, 'a') + "  \t", one, std::nullopt},
        {"120 combined characters", combiningE.repeated(120), one, std::nullopt},
        {"121 combined characters", combiningE.repeated(121), one, E::nameTooLong},
        {"long name checked before empty layout", QString(121, 'a'), {}, E::nameTooLong},
        {"built-in name", "Starter", one, E::reservedName},
        {"built-in name in another case", "wINDOWS", one, E::reservedName},
        {"built-in name with blanks", "  \tSTARTER\n", one, E::reservedName},
        {"reserved name checked before empty layout", "Windows", {}, E::reservedName},
        {"built-in name followed by a digit", "Starter 2", one, std::nullopt},
        {"built-in name followed by a word", "Windows Classic", one, std::nullopt},
        {"name fine, layout empty", "Mine", {}, E::noShortcuts},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { ShortcutPreset::validate(c.name, {}, c.bindings); }), c.expected) << c.label;
}

TEST(ShortcutPreset, LayoutValidationTable)
{
    const QList<ShortcutFolder> two = numberedFolders(2);
    // Sort orders become 0 and 2. Valid folders are numbered from 0 without holes, so this list
    // must be refused.
    QList<ShortcutFolder> gap = numberedFolders(2);
    gap[1].sortOrder = 2;
    // Nothing but the flag is changed here, which shows that a folder still marked for repair is
    // refused even when its other fields are fine.
    QList<ShortcutFolder> repaired = numberedFolders(2);
    repaired[0].decodingRequiresRepair = true;
    // Blanks around a folder name are tolerated by the layout check.
    QList<ShortcutFolder> untrimmed = numberedFolders(1);
    untrimmed[0].name = "  Work  ";

    const ShortcutApplicationScope finder = appScope("com.apple.finder");
    const ShortcutApplicationScope tv = appScope("com.apple.TV");
    // The Finder identifier is in capitals on purpose: the overlap with the lower-case scope above
    // is found only if identifiers are compared without regard to case.
    const ShortcutApplicationScope finderAndTV
        = ShortcutApplicationScope::specific({{"com.apple.TV", "TV"}, {"COM.APPLE.FINDER", "Finder"}});
    // Differs from keyBinding(5) in activation mode alone, and heldLonger differs from it in
    // duration alone. Mode and duration are both part of what makes a trigger unique, so the three
    // can be enabled together.
    ShortcutBinding held = keyBinding(5);
    held.activationMode = ShortcutActivationMode::holdToTrigger;
    ShortcutBinding heldLonger = held;
    heldLonger.holdDuration = 2.0;

    // The same invalid shortcut is used at both sizes, so the error kind shows which check came
    // first: 500 pass the count and fail on content, 501 fail on the count.
    const QList<ShortcutBinding> fiveHundredInvalid(500, pausedTerminal());
    const QList<ShortcutBinding> fiveHundredOneInvalid(501, pausedTerminal());
    const QList<ShortcutBinding> ok = {keyBinding(1)};

    // The order of checks is count, each shortcut, folders, then duplicate triggers; rows with two
    // faults expect the earlier one. Duplicates matter between enabled shortcuts whose specific
    // scopes share an application. A shortcut for all applications and one for Finder may share a
    // trigger, since they are not treated as overlapping.
    const struct {
        const char* label;
        QList<ShortcutFolder> folders;
        QList<ShortcutBinding> bindings;
        std::optional<E> expected;
    } cases[] = {
        {"no shortcuts", two, {}, E::noShortcuts},
        {"500 shortcuts", {}, mixedShortcuts(500), std::nullopt},
        {"500 invalid shortcuts get past the count", {}, fiveHundredInvalid, E::invalidShortcut},
        {"501 fail before any is inspected", {}, fiveHundredOneInvalid, E::tooManyShortcuts},
        {"a paused terminal shortcut", {}, {keyBinding(1), pausedTerminal()}, E::invalidShortcut},
        {"shortcuts checked before folders", gap, {pausedTerminal()}, E::invalidShortcut},
        {"folders 0 and 1 with filed shortcuts", two,
            {filedIn(keyBinding(1), two[1].id), keyBinding(2), filedIn(keyBinding(3), two[0].id)},
            std::nullopt},
        {"folders with a gap", gap, ok, E::invalidFolderLayout},
        {"folder with the repair flag", repaired, ok, E::invalidFolderLayout},
        {"folder name untrimmed", untrimmed, ok, std::nullopt},
        {"shortcut in a missing folder", two, {filedIn(keyBinding(1), QUuid::createUuid())},
            E::invalidFolderLayout},
        {"shortcut in a folder when there are none", {}, {filedIn(keyBinding(1), two[0].id)},
            E::invalidFolderLayout},
        {"folders checked before triggers", gap, {keyBinding(1), keyBinding(1)}, E::invalidFolderLayout},
        {"two enabled with one trigger", {}, {keyBinding(1), keyBinding(2), keyBinding(1)},
            E::duplicateTrigger},
        {"two paused with one trigger", {}, {disabled(keyBinding(1)), disabled(keyBinding(1))}, std::nullopt},
        {"enabled and paused with one trigger", {}, {keyBinding(1), disabled(keyBinding(1))}, std::nullopt},
        {"one trigger in Finder and in TV", {}, {keyBinding(1, finder), keyBinding(1, tv)}, std::nullopt},
        {"one trigger in overlapping scopes", {}, {keyBinding(1, finder), keyBinding(1, finderAndTV)},
            E::duplicateTrigger},
        {"one trigger everywhere and in Finder: keys differ", {}, {keyBinding(1), keyBinding(1, finder)},
            std::nullopt},
        {"press and hold of one trigger", {}, {keyBinding(5), held}, std::nullopt},
        {"two hold durations of one trigger", {}, {held, heldLonger}, std::nullopt},
        {"one hold duration twice", {}, {held, held}, E::duplicateTrigger},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { ShortcutPreset::validateLayout(c.folders, c.bindings); }), c.expected)
            << c.label;
        // With a valid name, the full check must give the same result as the layout check alone,
        // so the two entry points cannot drift apart.
        EXPECT_EQ(failure([&] { ShortcutPreset::validate("Mine", c.folders, c.bindings); }), c.expected)
            << c.label;
    }
    // The shortcuts are valid and unfiled, which leaves the folder list as the one reason for
    // failure.
    for (const LabelledFolders& c : brokenFolderLists())
        EXPECT_EQ(failure([&] { ShortcutPreset::validateLayout(c.folders, ok); }), E::invalidFolderLayout)
            << c.label;
}

// MARK: Fresh layout

TEST(ShortcutPreset, FreshLayoutGivesNewIdentitiesAndKeepsTheFiling)
{
    // After the swap the first element has sort order 1. The copy must follow the sort order and
    // not the list position, or "Folder 1" would come out first.
    QList<ShortcutFolder> input = numberedFolders(2);
    std::swap(input[0], input[1]); // given out of layout order
    input[0].decodingRequiresRepair = true;
    // Read after the swap, so first is the id of "Folder 0", now at position 1, and second is that
    // of "Folder 1".
    const QUuid first = input[1].id, second = input[0].id;

    // Both decode flags are set so that the test can see them cleared in the copy.
    ShortcutBinding inSecond = filedIn(keyBinding(1), second);
    inSecond.decodingRequiresRepair = true;
    inSecond.decodingRepairRequiresAttention = true;
    ShortcutBinding inRoot = keyBinding(2, appScope("com.apple.finder"));
    inRoot.isEnabled = false;
    inRoot.name = "Paused";
    ShortcutBinding inFirst = filedIn(
        makeBinding(ShortcutTrigger::mouse(3, {}), ShortcutAction::keyboard(33, M::command)), first);
    inFirst.activationMode = ShortcutActivationMode::holdToTrigger;
    inFirst.holdDuration = 0.6;
    // Points to a folder that is not in the input. The layout check would refuse it, but making a
    // fresh layout moves it out to the root instead.
    ShortcutBinding inMissing = filedIn(keyBinding(3), QUuid::createUuid());
    // Scroll triggers cannot hold; halves of the grid round away from zero.
    ShortcutBinding scrollHold = makeBinding(ShortcutTrigger::scroll(Dir::up, M::command),
        ShortcutAction::simple(ShortcutAction::Kind::increaseVolume));
    scrollHold.activationMode = ShortcutActivationMode::holdToTrigger;
    scrollHold.holdDuration = 1.125;
    ShortcutBinding notFinite = filedIn(
        makeBinding(ShortcutTrigger::mouse(4, {}), ShortcutAction::keyboard(30, M::command)), first);
    notFinite.activationMode = ShortcutActivationMode::holdToTrigger;
    // Not a number cannot be rounded or clamped in a useful way, so the copy must replace it with
    // the default of 1.0.
    notFinite.holdDuration = std::numeric_limits<double>::quiet_NaN();
    const QList<ShortcutBinding> bindings = {inSecond, inRoot, inFirst, inMissing, scrollHold, notFinite};

    // The clock is read on both sides of the call, so the creation time can be checked without
    // knowing its exact value.
    const ReferenceDate before = referenceDateNow();
    const ShortcutPreset::Layout fresh = ShortcutPreset::freshLayout(input, bindings);
    const ReferenceDate after = referenceDateNow();

    // Stops the test on a wrong size, because the code below indexes both lists.
    ASSERT_EQ(fresh.folders.size(), 2);
    ASSERT_EQ(fresh.bindings.size(), bindings.size());
    // The first folder has offset 0, so its creation time is the base from which the others are
    // worked out.
    const ReferenceDate now = fresh.folders[0].createdAt;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);

    EXPECT_EQ(fresh.folders[0].name, "Folder 0");
    EXPECT_EQ(fresh.folders[1].name, "Folder 1");
    // Starts with the old folder ids and collects each new id as it is checked. An id must be
    // absent before it is added, so folders and shortcuts cannot share one either.
    QSet<QUuid> ids = {first, second};
    for (qsizetype k = 0; k < fresh.folders.size(); ++k) {
        const ShortcutFolder& f = fresh.folders[k];
        EXPECT_EQ(f.sortOrder, k);
        // Steps of one millisecond keep the order visible in the creation times. The comparison is
        // exact, so the offset must be computed as index times 0.001: adding up steps could differ
        // in the last bits.
        EXPECT_EQ(f.createdAt, now + double(k) * 0.001);
        EXPECT_FALSE(f.decodingRequiresRepair);
        EXPECT_FALSE(ids.contains(f.id));
        ids.insert(f.id);
    }

    // One entry per input shortcut, in input order. The old folder ids are mapped to the new ones:
    // the shortcut from "Folder 1" lands in fresh.folders[1], while the unfiled ones and the one
    // with the missing folder have none.
    const std::optional<QUuid> expectedFolder[] = {fresh.folders[1].id, std::nullopt, fresh.folders[0].id,
        std::nullopt, std::nullopt, fresh.folders[0].id};
    const ShortcutActivationMode expectedMode[]
        = {ShortcutActivationMode::normalPress, ShortcutActivationMode::normalPress,
            ShortcutActivationMode::holdToTrigger, ShortcutActivationMode::normalPress,
            ShortcutActivationMode::normalPress, ShortcutActivationMode::holdToTrigger};
    // Durations snap to steps of 0.25: 0.6 is 2.4 steps, so 2 steps or 0.5; 1.125 is 4.5 steps, so
    // 5 steps or 1.25. The scroll shortcut keeps its rounded 1.25 although its mode falls back to
    // a normal press.
    const double expectedHold[] = {1.0, 1.0, 0.5, 1.0, 1.25, 1.0};
    for (qsizetype v = 0; v < bindings.size(); ++v) {
        const ShortcutBinding& b = fresh.bindings[v];
        EXPECT_FALSE(ids.contains(b.id)) << v;
        ids.insert(b.id);
        EXPECT_EQ(b.folderID, expectedFolder[v]) << v;
        EXPECT_EQ(b.createdAt, now + double(v) * 0.001) << v;
        EXPECT_EQ(b.activationMode, expectedMode[v]) << v;
        EXPECT_EQ(b.holdDuration, expectedHold[v]) << v;
        EXPECT_FALSE(b.decodingRequiresRepair || b.decodingRepairRequiresAttention) << v;

        // Takes the input and copies over the five fields that may change. Comparing the whole
        // record then proves that the rest, such as trigger, action, scope, name and enabled
        // state, came through untouched. The decode flags need their own check above, since
        // shortcut equality ignores them.
        ShortcutBinding unchanged = bindings[v];
        unchanged.id = b.id;
        unchanged.folderID = b.folderID;
        unchanged.createdAt = b.createdAt;
        unchanged.activationMode = b.activationMode;
        unchanged.holdDuration = b.holdDuration;
        EXPECT_EQ(b, unchanged) << v;
    }
}

TEST(ShortcutPreset, ApplyingTwiceGivesTwoSetsOfIdentities)
{
    const QList<ShortcutFolder> input = numberedFolders(2);
    const QList<ShortcutBinding> bindings
        = {filedIn(keyBinding(1), input[0].id), filedIn(keyBinding(2), input[1].id)};
    // The same input goes in twice, as when a user applies one preset again. Both results must be
    // able to exist side by side without shared ids.
    const ShortcutPreset::Layout once = ShortcutPreset::freshLayout(input, bindings);
    const ShortcutPreset::Layout twice = ShortcutPreset::freshLayout(input, bindings);
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_NE(once.folders[i].id, twice.folders[i].id);
        EXPECT_NE(once.bindings[i].id, twice.bindings[i].id);
        // The filing must point to the folder made in the same run, not to the input folder or
        // that of the first run.
        EXPECT_EQ(twice.bindings[i].folderID, twice.folders[i].id);
    }
    EXPECT_NO_THROW(ShortcutPreset::validateLayout(once.folders, once.bindings));
}

// MARK: Records

TEST(ShortcutPreset, EqualityCoversEveryFieldAndHashAgrees)
{
    ShortcutPreset preset{QUuid::createUuid(), "Mine", numberedFolders(1), {keyBinding(1)}, 10.0, 10.0};
    ShortcutPreset copy = preset;
    EXPECT_EQ(preset, copy);
    // Equal values must have equal hashes, or lookups in QHash and QSet would miss them. So a
    // field that equality ignores must not enter the hash.
    EXPECT_EQ(qHash(preset), qHash(copy));
    // Shortcut equality ignores the decode flags and the case of bundle identifiers.
    copy.bindings[0].decodingRequiresRepair = true;
    EXPECT_EQ(preset, copy);
    EXPECT_EQ(qHash(preset), qHash(copy));
    // Folder equality does not ignore its flag.
    copy.folders[0].decodingRequiresRepair = true;
    EXPECT_NE(preset, copy);
    // Resets both flags, so that the update time is the one difference left in the next
    // comparison.
    copy = preset;
    copy.updatedAt = 11.0;
    EXPECT_NE(preset, copy);
}

TEST(PresetOption, CustomOptionAndSourceEquality)
{
    // The id is parsed from lower case, while the option id below is expected in upper case, so
    // the text form does not depend on how the id was written.
    const ShortcutPreset preset{parseUuid(u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d").value(), "Mine",
        numberedFolders(1), {keyBinding(1)}, 10.0, 20.0};
    const PresetOption option = PresetOption::forCustomPreset(preset);
    EXPECT_EQ(option.id, "custom.0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(option.name, preset.name);
    EXPECT_EQ(option.folders, preset.folders);
    EXPECT_EQ(option.bindings, preset.bindings);
    EXPECT_EQ(option.source, PresetOption::Source::custom(preset.id));
    EXPECT_EQ(qHash(option), qHash(PresetOption::forCustomPreset(preset)));

    using Source = PresetOption::Source;
    EXPECT_NE(Source::custom(preset.id), Source::custom(QUuid::createUuid()));
    EXPECT_NE(Source::custom(preset.id), Source::builtInStarter());
    EXPECT_NE(Source::builtInStarter(), Source::builtInWindows());
    // A preset id has meaning only for a custom source. On a built-in one it must be ignored by
    // equality and by the hash alike.
    Source starterWithStrayID = Source::builtInStarter();
    starterWithStrayID.presetID = preset.id;
    EXPECT_EQ(starterWithStrayID, Source::builtInStarter());
    EXPECT_EQ(qHash(starterWithStrayID), qHash(Source::builtInStarter()));
}

// MARK: Built-in presets

TEST(BuiltInPresets, StarterThenWindowsBuiltOnce)
{
    const QList<PresetOption>& list = PresetOption::builtInPresets();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, "builtin.starter.v1");
    EXPECT_EQ(list[0].name, "Starter");
    EXPECT_EQ(list[0].source, PresetOption::Source::builtInStarter());
    EXPECT_EQ(list[1].id, "builtin.windows.v2");
    EXPECT_EQ(list[1].name, "Windows");
    EXPECT_EQ(list[1].source, PresetOption::Source::builtInWindows());
    EXPECT_EQ(list[0], PresetOption::starter());
    EXPECT_EQ(list[1], PresetOption::windows());
    // Compares addresses, not contents: a second call must return the same object, so references
    // taken from the list stay usable and the ids inside do not change.
    EXPECT_EQ(&PresetOption::builtInPresets(), &list);
    EXPECT_EQ(PresetOption::builtInPresets(), list);
}

TEST(BuiltInPresets, StarterFoldersAndShortcuts)
{
    const PresetOption& starter = PresetOption::starter();
    ASSERT_EQ(starter.folders.size(), 3);
    const char* folderIDs[] = {"DBD582EC-F749-4361-93F5-EAA07447696B", "00662279-52D5-4A44-A720-C22FF31FE782",
        "61EBDB18-06B1-4B8D-BAD3-63ADD451CEE5"};
    const char* folderNames[] = {"General", "Finder", "TV"};
    for (qsizetype i = 0; i < 3; ++i) {
        // The Starter folder ids are constants and must stay as they are, unlike the shortcut ids,
        // which differ from process to process.
        EXPECT_EQ(uuidString(starter.folders[i].id), folderIDs[i]);
        EXPECT_EQ(starter.folders[i].name, folderNames[i]);
        EXPECT_EQ(starter.folders[i].sortOrder, i);
        // A fixed date, the same for folders and shortcuts, so these records do not depend on when
        // the process started.
        EXPECT_EQ(starter.folders[i].createdAt, -978307200.0);
        EXPECT_FALSE(starter.folders[i].decodingRequiresRepair);
    }

    // The names are compared letter by letter and in order. The positions used below refer to this
    // list, so inserting a shortcut shifts all later indexes.
    EXPECT_EQ(names(starter.bindings),
        QStringList(
            {"Info", "Info +", "Enter", "Full Screen", "Open Finder", "Screenshot", "Screensot witth Options",
                "Full Screen", "Redo", "Back", "Incease Volume", "Decrease Volume", "Mission", "Delete"}));
    // Folder of each shortcut, by position in the folder list.
    const int folderOf[] = {1, 1, 1, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1};
    // The folder also decides the scope: shortcuts in folder 1 apply in Finder, those in folder 2
    // in TV, and those in folder 0 everywhere.
    for (qsizetype i = 0; i < starter.bindings.size(); ++i) {
        const ShortcutBinding& b = starter.bindings[i];
        EXPECT_EQ(b.folderID, starter.folders[folderOf[i]].id) << i;
        EXPECT_EQ(b.createdAt, -978307200.0) << i;
        const ShortcutApplicationScope expectedScope = folderOf[i] == 1 ? appScope("com.apple.finder")
            : folderOf[i] == 2                                          ? appScope("com.apple.TV")
                                                                        : ShortcutApplicationScope::all();
        EXPECT_EQ(b.applicationScope, expectedScope) << i;
        // Just "Enter" at 2 and "Delete" at 13 count as Finder actions on the item under the
        // pointer.
        EXPECT_EQ(b.isFinderPointerTargetAction(), i == 2 || i == 13) << i;
    }
    // Shortcut equality ignores the case of bundle identifiers, so their exact spelling is checked
    // here as text.
    EXPECT_EQ(starter.bindings[0].applicationScope.applications[0].bundleIdentifier, "com.apple.finder");
    EXPECT_EQ(starter.bindings[0].applicationScope.applications[0].displayName, "Finder");
    EXPECT_EQ(starter.bindings[3].applicationScope.applications[0].bundleIdentifier, "com.apple.TV");
    EXPECT_EQ(starter.bindings[3].applicationScope.applications[0].displayName, "TV");

    // Samples with different trigger kinds: modifiers alone, mouse button, scrolling, and a key
    // without modifiers.
    EXPECT_EQ(starter.bindings[1].trigger, ShortcutTrigger::modifiersOnly(M{20}));
    EXPECT_EQ(starter.bindings[1].action, ShortcutAction::keyboard(34, M{10}));
    EXPECT_EQ(starter.bindings[6].trigger, ShortcutTrigger::mouse(5, M::command));
    EXPECT_EQ(starter.bindings[6].action, ShortcutAction::keyboard(23, M{12}));
    EXPECT_EQ(starter.bindings[10].trigger, ShortcutTrigger::scroll(Dir::down, M::command));
    EXPECT_EQ(starter.bindings[10].action, ShortcutAction::simple(ShortcutAction::Kind::increaseVolume));
    EXPECT_EQ(starter.bindings[12].trigger, ShortcutTrigger::keyboard({10}, {}));
    EXPECT_EQ(starter.bindings[12].action, ShortcutAction::keyboard(126, M{17}));
}

TEST(BuiltInPresets, WindowsShortcuts)
{
    const PresetOption& windows = PresetOption::windows();
    EXPECT_TRUE(windows.folders.isEmpty());
    EXPECT_EQ(names(windows.bindings),
        QStringList({"Switch Input Language", "Copy", "Paste", "Cut", "Select All", "Undo", "Redo", "Save",
            "Find", "Print", "New Document or Window", "Open", "Close Window", "Force Quit Applications",
            "New Browser Tab", "Reopen Closed Tab", "Focus Address Bar", "Refresh", "Delete Previous Word",
            "Go to Start of Document", "Go to End of Document", "Open Finder"}));
    const ReferenceDate builtAt = windows.bindings[0].createdAt;
    // 788918400 seconds are 9131 days, or 25 years with six leap days, so reference dates count
    // from 2001-01-01. The lower bound shows that the time came from the clock and is not the
    // fixed date of the Starter preset.
    EXPECT_GT(builtAt, 788918400.0); // after 2026-01-01
    EXPECT_LE(builtAt, referenceDateNow());
    for (const ShortcutBinding& b : windows.bindings) {
        EXPECT_FALSE(b.folderID.has_value()) << qPrintable(b.name);
        EXPECT_TRUE(b.applicationScope.isAll()) << qPrintable(b.name);
        // The clock must be read once for the whole list; a reading per shortcut could give
        // slightly different times.
        EXPECT_EQ(b.createdAt, builtAt) << qPrintable(b.name);
    }
    // The indexes follow the name list above: 0 is "Switch Input Language", 6 "Redo", 12 "Close
    // Window", 13 "Force Quit Applications" and 21 "Open Finder".
    EXPECT_EQ(windows.bindings[0].trigger, ShortcutTrigger::modifiersOnly(M::shift | M::command));
    EXPECT_EQ(windows.bindings[0].action, ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage));
    EXPECT_EQ(windows.bindings[6].trigger, ShortcutTrigger::keyboard({16}, M::control));
    EXPECT_EQ(windows.bindings[6].action, ShortcutAction::keyboard(6, M::shift | M::command));
    EXPECT_EQ(windows.bindings[12].trigger, ShortcutTrigger::keyboard({118}, M::command));
    EXPECT_EQ(windows.bindings[12].action, ShortcutAction::keyboard(13, M::command));
    EXPECT_EQ(windows.bindings[13].trigger, ShortcutTrigger::keyboard({53}, M::control | M::shift));
    EXPECT_EQ(windows.bindings[13].action, ShortcutAction::keyboard(53, M::option | M::command));
    EXPECT_EQ(windows.bindings[21].trigger, ShortcutTrigger::keyboard({14}, M::option));
    EXPECT_EQ(windows.bindings[21].action, ShortcutAction::simple(ShortcutAction::Kind::openFinder));
}

TEST(BuiltInPresets, EveryShortcutIsAPlainEnabledRecordAndBothLayoutsValidate)
{
    // Collects ids across both presets, so an id used in Starter and again in Windows would be
    // noticed too.
    QSet<QUuid> ids;
    for (const PresetOption& option : PresetOption::builtInPresets()) {
        EXPECT_NO_THROW(ShortcutPreset::validateLayout(option.folders, option.bindings))
            << qPrintable(option.name);
        for (const ShortcutBinding& b : option.bindings) {
            EXPECT_FALSE(b.id.isNull());
            ids.insert(b.id);
            EXPECT_EQ(b.triggerInterpretation, ShortcutTriggerInterpretation::literal());
            EXPECT_EQ(b.activationMode, ShortcutActivationMode::normalPress);
            EXPECT_EQ(b.holdDuration, 1.0);
            EXPECT_TRUE(b.isEnabled);
            EXPECT_FALSE(b.decodingRequiresRepair || b.decodingRepairRequiresAttention);
            EXPECT_TRUE(b.trigger.additionalKeyCodes.isEmpty());
            EXPECT_FALSE(
                b.action.terminalScript || b.action.unsupportedRawKind || b.trigger.unsupportedRawKind);
        }
    }
    // A set drops repeats, so its size reaches 36 only if the 14 Starter and 22 Windows shortcuts
    // all have different ids.
    EXPECT_EQ(ids.size(), 14 + 22);
}

TEST(BuiltInPresets, FirstUseFromManyThreadsBuildsOneList)
{
    // Run alone (as ctest does), this is the process's first use.
    std::vector<const QList<PresetOption>*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that is not resized meanwhile, so no lock is
    // needed. The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &PresetOption::builtInPresets(); });
    // Joining makes the written pointers visible to this thread. It must also happen before the
    // vector goes away, as destroying a joinable std::thread ends the program.
    for (std::thread& t : threads)
        t.join();
    for (const QList<PresetOption>* list : seen) {
        EXPECT_EQ(list, seen[0]);
        EXPECT_EQ(list->size(), 2);
    }
}

TEST(BuiltInPresets, ShortcutIdsAreNewInEachProcess)
{
    // Tells the two roles of this test apart: without the variable it is the parent that starts a
    // copy of itself, with it the child that prints its ids.
    const char* childVariable = "TAV_PRINT_BUILT_IN_IDS";
    // Lists folders before shortcuts within each preset, which gives 3 + 14 + 22 = 39 lines in a
    // fixed order, so both processes can be compared by position.
    const auto idLines = [] {
        QStringList lines;
        for (const PresetOption& option : PresetOption::builtInPresets()) {
            for (const ShortcutFolder& f : option.folders)
                lines.append("folder " + uuidString(f.id));
            for (const ShortcutBinding& b : option.bindings)
                lines.append("shortcut " + uuidString(b.id));
        }
        return lines;
    };
    if (qEnvironmentVariableIsSet(childVariable)) {
        // The prefix separates these lines from what the test framework writes to the same output.
        // Returning right after them keeps the child from starting a further process.
        for (const QString& line : idLines())
            std::printf("@@ %s\n", qPrintable(line));
        return;
    }

    QProcess child;
    // Starts from the parent's environment, so the child keeps the settings it may need to load
    // its libraries, and adds just the role variable.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, "1");
    child.setProcessEnvironment(environment);
    // Runs the same program with a filter for this one test, so its name in the filter must change
    // whenever the test is renamed.
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=BuiltInPresets.ShortcutIdsAreNewInEachProcess")});
    // Waits up to a minute and also fails if the child could not be started. The exit code is
    // checked next, so output of a failed run is not compared.
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0);
    QStringList childLines;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("@@ "))
            childLines.append(line.mid(3));
    }

    const QStringList ownLines = idLines();
    // Equal sizes are required before the loop below may index both lists with the same position.
    ASSERT_EQ(childLines.size(), ownLines.size());
    EXPECT_EQ(idLines(), ownLines) << "fixed within one process";
    // The line prefix selects the rule: folder ids must match between the processes, shortcut ids
    // must differ.
    for (qsizetype i = 0; i < ownLines.size(); ++i) {
        if (ownLines[i].startsWith("folder "))
            EXPECT_EQ(childLines[i], ownLines[i]);
        else
            EXPECT_NE(childLines[i], ownLines[i]);
    }
}
