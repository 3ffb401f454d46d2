// The controller's layout and preset operations: applying and clearing a
// layout with the folder roll-back and its failure, saving, importing,
// exporting and removing custom presets, import naming, and the version text.

#include "TAV/storage/ShortcutPresetDocument.h"
#include "support/OperationsFixture.h"
#include "support/PresetErrors.h"

#include <QSignalSpy>
#include <gmock/gmock.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using E = PresetError::Kind;

// Drives one operation at a time on the controller from started(), then compares what it shows,
// what the files hold and what the engine was told. Files are seeded before started(), because the
// controller loads them as it starts. Failures come from the write counters: 0 makes the next
// write of that kind fail, 1 lets a single write through, and -1 lifts the limit. A layout change
// writes folders first and shortcuts second, so the roll-back tests pick which of the two fails.
// Outcomes arrive as a status line, a returned text or a thrown error, depending on the operation.
const QString layoutReadOnly
    = QStringLiteral("The shortcut and folder layout is read-only until TAV's saved-data error is resolved.");
// Shared by two refusals of applyLayout: two shortcuts on one trigger, and a shortcut whose folder
// is missing from the layout. The text alone does not tell which rule refused.
const QString layoutUnsafe = QStringLiteral("TAV could not safely apply this shortcut and folder layout.");
const QString cleared
    = QStringLiteral("Shortcut and folder layout cleared. Select a preset or add a shortcut.");

// Each call makes a new id, so two presets of one name still differ. The single shortcut keeps the
// preset from being empty, and the time values are fixed so that they never vary between runs.
ShortcutPreset presetNamed(const QString& name)
{
    return {
        QUuid::createUuid(), name, {}, {keyShortcut(1, QStringLiteral("Kept"))}, 788918400.0, 788918400.0};
}

// Names count from zero, so the preset at index i is "Preset i": a count of 250 ends with "Preset
// 249". The limit test relies on this when it looks up index 7.
QList<ShortcutPreset> numberedPresets(int count)
{
    QList<ShortcutPreset> presets;
    for (int i = 0; i < count; ++i)
        presets.append(presetNamed(QStringLiteral("Preset %1").arg(i)));
    return presets;
}

QStringList presetNames(const QList<ShortcutPreset>& presets)
{
    QStringList out;
    for (const ShortcutPreset& preset : presets)
        out.append(preset.name);
    return out;
}

// Holds a small layout covering both placements of a shortcut: one filed in a folder and one
// loose.
class PresetOperations : public OperationsTest {
protected:
    void SetUp() override
    {
        // The override hides the base version, so it has to be called here or the fixture's own
        // preparation would not run.
        OperationsTest::SetUp();
        folders = {namedFolder(QStringLiteral("Work"), 0)};
        ShortcutBinding filed = keyShortcut(1, QStringLiteral("Filed"));
        // The link is the folder's id, so the folder must exist before the shortcut is filed.
        // Passing these shortcuts to applyLayout without the folder is one of the refused cases
        // below.
        filed.folderID = folders[0].id;
        bindings = {filed, keyShortcut(2, QStringLiteral("Loose"))};
    }

    QString documentPath(const QString& name) const
    {
        return home() + QLatin1Char('/') + name + ".tavpreset";
    }

    // These lists are not stored by SetUp. A test that calls started() without arguments begins
    // with an empty layout; the others pass the lists in or write them first.
    QList<ShortcutFolder> folders;
    QList<ShortcutBinding> bindings;
};

TEST_F(PresetOperations, ApplyingAPresetInstallsAFreshCopy)
{
    TAVController& c = started();
    const PresetOption& starter = PresetOption::starter();

    c.applyPreset(starter);

    EXPECT_EQ(c.statusLine(),
        (StatusLine{
            StatusKind::success, starter.name + QStringLiteral(" shortcut and folder layout applied.")}));
    // Sizes are asserted, not just expected, because the loops below index the starter's lists
    // with positions from the controller's lists.
    ASSERT_EQ(c.folders().size(), starter.folders.size());
    ASSERT_EQ(c.bindings().size(), starter.bindings.size());
    for (qsizetype i = 0; i < c.folders().size(); ++i) {
        // The order is renumbered from the position: the first folder gets 0, the second 1.
        EXPECT_EQ(c.folders()[i].sortOrder, i);
        // New ids keep the installed layout separate from the built-in preset, which can be
        // applied again later.
        EXPECT_NE(c.folders()[i].id, starter.folders[i].id);
    }
    for (qsizetype i = 0; i < c.bindings().size(); ++i)
        EXPECT_NE(c.bindings()[i].id, starter.bindings[i].id);
    EXPECT_EQ(storedFolders(), c.folders());
    EXPECT_EQ(storedShortcuts(), c.bindings());
    // The starter is recognised as active although the folder and shortcut ids all differ from its
    // own, so the match cannot rest on those ids.
    EXPECT_EQ(c.derivedState().activePresetID, starter.id);
    // The first call must carry the full new count. Calls after it are left open here.
    EXPECT_EQ(engine->takeCalls().first(), QStringLiteral("updateBindings(%1)").arg(starter.bindings.size()));
}

TEST_F(PresetOperations, RefusedLayoutsWriteNothing)
{
    // Both shortcuts use key 1. The same pair is refused with two different texts: applyPreset
    // names the broken preset rule, while applyLayout gives the general layoutUnsafe text.
    PresetOption conflicting{QStringLiteral("custom.x"), QStringLiteral("Twins"), {},
        {keyShortcut(1, QStringLiteral("One")), keyShortcut(1, QStringLiteral("Two"))},
        PresetOption::Source::custom(QUuid::createUuid())};
    // In each row the second entry prepares the failure, the third runs the operation and the last
    // is the expected error text. The commit returns true when the row went as planned, so
    // applyLayout's false is negated. The last row passes 2001 shortcuts, one above the limit.
    const QList<RefusalCase> cases = {
        {"preset rules", [] {},
            [&](TAVController& c) {
                // The refusal shows in the status line, so the row reports true by hand and leaves
                // the verdict to the checks in the loop.
                c.applyPreset(conflicting);
                return true;
            },
            QStringLiteral("TAV could not apply the preset: ")
                + PresetError::description(E::duplicateTrigger)},
        {"conflicting layout", [] {},
            [&](TAVController& c) { return !c.applyLayout({}, conflicting.bindings); }, layoutUnsafe},
        {"shortcut in a folder not in the layout", [] {},
            [&](TAVController& c) { return !c.applyLayout({}, bindings); }, layoutUnsafe},
        {"folder write", [this] { folderWrites.remaining = 0; },
            [](TAVController& c) {
                // Folders are written first, so failing that write ends the operation before the
                // shortcut file is touched and nothing has to be rolled back.
                c.clearLayout();
                return true;
            },
            QStringLiteral("TAV could not save the preset folder layout: ") + injectedFailure},
        {"read-only shortcuts", [this] { writeGarbage(QStringLiteral("shortcuts.json")); },
            [](TAVController& c) {
                // An unreadable shortcut file is enough to block the whole layout, even though the
                // folder file is intact.
                c.applyPreset(PresetOption::windows());
                return true;
            },
            layoutReadOnly},
        {"too many shortcuts", [] {},
            [](TAVController& c) { return !c.applyLayout({}, QList<ShortcutBinding>(2001)); },
            QStringLiteral("TAV can store up to 2000 shortcuts.")},
    };
    for (const RefusalCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Each row starts from an empty directory, or the unreadable file of one row would still
        // be there for the next.
        QDir(dataDirectory).removeRecursively();
        // Lifts the limit set by the folder write row, which would otherwise reach the rows after
        // it.
        folderWrites.remaining = -1;
        writeFolders(folders);
        writeShortcuts(bindings);
        // Runs after the good files are written, so that it can overwrite one of them, and before
        // the start, so that the controller loads the damaged version.
        testCase.arrange();
        TAVController& c = started();
        // Taken from the running controller and not from the seeds: with an unreadable shortcut
        // file, what it shows need not equal the seeded list.
        const QList<ShortcutBinding> shownShortcuts = c.bindings();
        const QList<ShortcutFolder> shownFolders = c.folders();
        // Raw bytes are compared, so the unreadable file must stay exactly as it was and not be
        // replaced by a valid one.
        const QByteArray folderFile = readBytes(dataPath(QStringLiteral("folders.json")));
        const QByteArray shortcutFile = readBytes(dataPath(QStringLiteral("shortcuts.json")));

        EXPECT_TRUE(testCase.commit(c));

        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, testCase.text}));
        EXPECT_EQ(c.bindings(), shownShortcuts);
        EXPECT_EQ(c.folders(), shownFolders);
        EXPECT_EQ(readBytes(dataPath(QStringLiteral("folders.json"))), folderFile);
        EXPECT_EQ(readBytes(dataPath(QStringLiteral("shortcuts.json"))), shortcutFile);
        // started() leaves no calls pending, so any call found here would come from the refused
        // operation.
        EXPECT_TRUE(engine->takeCalls().isEmpty());
    }
}

TEST_F(PresetOperations, AFailedShortcutWriteRestoresTheFolders)
{
    TAVController& c = started(folders, bindings);
    // Set after the start, so the seeds are already stored. The folder write then succeeds, the
    // shortcut write fails, and the old folders have to be written back.
    shortcutWrites.remaining = 0;

    c.applyPreset(PresetOption::starter());

    EXPECT_EQ(c.statusLine(),
        (StatusLine{StatusKind::error,
            QStringLiteral(
                "TAV could not save the preset shortcuts. The previous folder layout was restored.")}));
    EXPECT_EQ(storedFolders(), folders);
    EXPECT_EQ(c.folders(), folders);
    EXPECT_EQ(c.bindings(), bindings);
    // A roll-back that worked leaves both files consistent, so nothing is blocked and the error is
    // not kept as a persistent one.
    EXPECT_FALSE(c.shortcutWritesBlocked() || c.folderWritesBlocked());
    EXPECT_EQ(c.persistentPersistenceStatus(), std::nullopt);
}

TEST_F(PresetOperations, AFailedRollBackMakesTheLayoutReadOnlyForTheRun)
{
    TAVController& c = started(folders, bindings);
    // This failure is what forces the roll-back. Without it the clearing would succeed and the
    // second folder write would never be tried.
    shortcutWrites.remaining = 0;
    folderWrites.remaining = 1; // the new folders are written, the roll-back is not
    // Both spies are created after the start, so the counts begin with the clearing below.
    QSignalSpy statusChanges(&c, &TAVController::persistentPersistenceStatusChanged);
    QSignalSpy blockChanges(&c, &TAVController::writeBlocksChanged);

    c.clearLayout();
    // The windows follow both without polling.
    EXPECT_EQ(statusChanges.count(), 1);
    EXPECT_EQ(blockChanges.count(), 1);

    const StatusLine persistent{StatusKind::error,
        QStringLiteral("TAV could not finish or roll back the preset layout safely: ") + injectedFailure};
    EXPECT_EQ(c.statusLine(), persistent);
    EXPECT_EQ(c.persistentPersistenceStatus(), persistent);
    EXPECT_TRUE(c.shortcutWritesBlocked() && c.folderWritesBlocked());
    // The controller goes on showing the old layout, while the folder file already holds the
    // emptied one.
    EXPECT_EQ(c.bindings(), bindings);
    EXPECT_EQ(c.folders(), folders);

    // Writing would work again from here on, so the refusals below come from the block and not
    // from a failing write.
    shortcutWrites.remaining = -1;
    folderWrites.remaining = -1;
    c.applyPreset(PresetOption::starter());
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, layoutReadOnly}));
    c.clearLayout();
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, layoutReadOnly}));
    // The block covers single edits as well, and each kind answers with its own text instead of
    // the layout one.
    c.createFolder(QStringLiteral("Later"));
    EXPECT_EQ(c.statusLine().message,
        QStringLiteral("Folders are read-only until TAV's saved-folder error is resolved."));
    c.removeShortcut(bindings[0].id);
    EXPECT_EQ(c.statusLine().message,
        QStringLiteral("Shortcuts are read-only until TAV's saved-shortcut error is resolved."));
    // The refusal texts only replaced the line for a while; a refresh brings the persistent error
    // back.
    c.refreshRuntimeState(false);
    EXPECT_EQ(c.statusLine(), persistent);
    // Dismissing the notice does not remove this error, since the layout is still read-only.
    c.dismissPersistenceNotice();
    EXPECT_EQ(c.persistentPersistenceStatus(), persistent);
    // The refused operations, the refresh and the dismissal announce nothing new, so both counts
    // stay at one.
    EXPECT_EQ(statusChanges.count(), 1);
    EXPECT_EQ(blockChanges.count(), 1);
}

TEST_F(PresetOperations, ClearingEmptiesTheLayoutAndKeepsCustomPresets)
{
    TAVController& empty = started();
    const StatusLine before = empty.statusLine();
    // Clearing an empty layout does nothing at all: the status line stays and no folder file is
    // created.
    empty.clearLayout();
    EXPECT_EQ(empty.statusLine(), before);
    EXPECT_FALSE(exists(dataPath(QStringLiteral("folders.json"))));

    writePresets({presetNamed(QStringLiteral("Mine"))});
    TAVController& c = started(folders, bindings);
    c.clearLayout();
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, cleared}));
    EXPECT_TRUE(c.bindings().isEmpty() && c.folders().isEmpty());
    EXPECT_TRUE(storedShortcuts().isEmpty() && storedFolders().isEmpty());
    EXPECT_EQ(c.customPresets().size(), 1);
    // The match covers the whole list and its order: the engine receives the empty list first and
    // is stopped afterwards.
    EXPECT_THAT(engine->takeCalls(), ElementsAre("updateBindings(0)", "stop"));
}

TEST_F(PresetOperations, SavingReplacesByNameIgnoringCaseOrAppends)
{
    TAVController& c = started(folders, bindings);
    // Outer spaces are dropped and inner runs shrink to one, so this is stored as "My layout".
    c.savePreset(QStringLiteral("  My   layout "));
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::success, QStringLiteral("Preset saved.")}));
    ASSERT_EQ(c.customPresets().size(), 1);
    // A copy, because the next save replaces the entry and the old id and creation time are needed
    // for comparison.
    const ShortcutPreset first = c.customPresets()[0];
    EXPECT_EQ(first.name, QStringLiteral("My layout"));
    EXPECT_EQ(first.bindings, bindings);
    EXPECT_EQ(storedPresets(), c.customPresets());
    EXPECT_EQ(c.derivedState().activePresetName, QStringLiteral("My layout"));

    c.removeShortcut(bindings[1].id);
    // Matches "My layout" despite the capitals. The entry keeps its id and creation time but takes
    // the new spelling and the current layout, which is down to one shortcut.
    c.savePreset(QStringLiteral("MY LAYOUT"));
    ASSERT_EQ(c.customPresets().size(), 1);
    const ShortcutPreset replaced = c.customPresets()[0];
    EXPECT_EQ(replaced.id, first.id);
    EXPECT_EQ(replaced.createdAt, first.createdAt);
    EXPECT_EQ(replaced.name, QStringLiteral("MY LAYOUT"));
    EXPECT_EQ(replaced.bindings.size(), 1);

    c.savePreset(QStringLiteral("Other"));
    EXPECT_THAT(presetNames(c.customPresets()), ElementsAre("MY LAYOUT", "Other"));

    // "starter" is refused although no custom preset holds it. Here savePreset throws, and
    // presetFailure turns the error into its kind.
    EXPECT_EQ(presetFailure([&] { c.savePreset(QStringLiteral("starter")); }), E::reservedName);
    EXPECT_EQ(presetFailure([&] { c.savePreset(QStringLiteral("   ")); }), E::emptyName);
    // Comes last, because the two name checks above need a layout with a shortcut in it to fail
    // for their own reason.
    c.clearLayout();
    EXPECT_EQ(presetFailure([&] { c.savePreset(QStringLiteral("Nothing")); }), E::noShortcuts);
}

TEST_F(PresetOperations, ThePresetLimitBindsOnlyGrowth)
{
    // 250 is the limit itself and 251 is already past it, so the second pass shows that an
    // oversized file still loads in full.
    for (const int loaded : {250, 251}) {
        SCOPED_TRACE(loaded);
        QDir(dataDirectory).removeRecursively();
        writePresets(numberedPresets(loaded));
        TAVController& c = started(folders, bindings);

        EXPECT_EQ(presetFailure([&] { c.savePreset(QStringLiteral("New one")); }), E::tooManyPresets);
        // Equals "Preset 7" apart from case, so it replaces index 7 in place. The count does not
        // grow, and the limit does not apply.
        c.savePreset(QStringLiteral("preset 7"));
        EXPECT_EQ(c.customPresets().size(), loaded);
        EXPECT_EQ(c.customPresets()[7].name, QStringLiteral("preset 7"));
        // Removing works past the limit too: 251 becomes 250.
        EXPECT_EQ(c.removePreset(c.customPresets()[0].id), std::nullopt);
        EXPECT_EQ(c.customPresets().size(), loaded - 1);
    }
}

TEST_F(PresetOperations, RemovalReportsItsTexts)
{
    writePresets(numberedPresets(2));
    TAVController& c = started();
    // An empty result means success; a failure returns the same text that the status line shows.
    EXPECT_EQ(c.removePreset(c.customPresets()[0].id), std::nullopt);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Preset removed.")}));
    EXPECT_THAT(presetNames(storedPresets()), ElementsAre("Preset 1"));
    // An id that matches no preset counts as already removed and reports success.
    EXPECT_EQ(c.removePreset(QUuid::createUuid()), std::nullopt);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, QStringLiteral("Preset removed.")}));

    presetWrites.remaining = 0;
    const QString failed = QStringLiteral("TAV could not remove the preset: ") + injectedFailure;
    EXPECT_EQ(c.removePreset(c.customPresets()[0].id), failed);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, failed}));
    EXPECT_EQ(c.customPresets().size(), 1);

    presetWrites.remaining = -1;
    QDir(dataDirectory).removeRecursively();
    writeGarbage(QStringLiteral("presets.json"));
    // Started after the unreadable file is in place, so the presets are read-only from the
    // beginning.
    TAVController& readOnly = started(folders, bindings);
    const QString blocked
        = QStringLiteral("TAV could not remove the preset: Saved presets are read-only until "
                         "their persistence error is resolved.");
    // The id is unknown here as well, yet the answer is a refusal: the read-only state counts even
    // when there is nothing to remove.
    EXPECT_EQ(readOnly.removePreset(QUuid::createUuid()), blocked);
    // Saving throws in the same state in which removing returns a text, so callers must handle the
    // two differently.
    EXPECT_THROW(readOnly.savePreset(QStringLiteral("Any")), PersistenceError);
}

TEST_F(PresetOperations, ImportsTakeAFreeName)
{
    const QString longName(120, QLatin1Char('n'));
    // "Shared" and "shared 2" are both taken. Importing "SHARED" therefore passes over 2, ignoring
    // case, and ends at "SHARED 3".
    writePresets({presetNamed(QStringLiteral("Shared")), presetNamed(QStringLiteral("shared 2")),
        presetNamed(longName)});
    TAVController& c = started();
    const QList<ShortcutBinding> one = {keyShortcut(3, QStringLiteral("Imported"))};

    struct Case {
        QString documentName;
        QString imported;
    };
    // The long name is cut to make room for the number: 118 letters plus " 2" give 120 characters
    // again, the length it started with.
    for (const Case& testCase : {Case{QStringLiteral("SHARED"), QStringLiteral("SHARED 3")},
             Case{longName, QString(118, QLatin1Char('n')) + QStringLiteral(" 2")},
             Case{QStringLiteral("  Fresh   name "), QStringLiteral("Fresh name")}}) {
        SCOPED_TRACE(testCase.imported.toStdString());
        const QString path = documentPath(QStringLiteral("doc"));
        // trimmed() removes just the outer spaces, so the inner run in "Fresh   name" still has to
        // be collapsed. The file is overwritten on each pass, while the imported presets pile up,
        // which is why the newest is read with last().
        ShortcutPresetDocument::exportDocument(testCase.documentName.trimmed(), {}, one, path);
        c.importPreset(path);
        EXPECT_EQ(c.customPresets().last().name, testCase.imported);
        EXPECT_EQ(c.statusLine(),
            (StatusLine{StatusKind::success, testCase.imported + QStringLiteral(" preset imported.")}));
    }
    EXPECT_EQ(storedPresets(), c.customPresets());
    // A reserved name is treated as taken even without a custom preset of that name, so numbering
    // starts at 2.
    EXPECT_EQ(c.uniquePresetName(QStringLiteral("starter")), QStringLiteral("starter 2"));
}

TEST_F(PresetOperations, ExportThenImportRoundTripsTheLayout)
{
    // The layout sits in the preset alone and the controller starts without one, so the export
    // must take its content from the preset.
    writePresets({{QUuid::createUuid(), QStringLiteral("Work set"), folders, bindings, 1.0, 1.0}});
    TAVController& c = started();
    const QString path = documentPath(QStringLiteral("work"));

    c.exportPreset(c.customPresets()[0], path);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::success, QStringLiteral("Work set preset exported.")}));
    c.importPreset(path);

    ASSERT_EQ(c.customPresets().size(), 2);
    const ShortcutPreset& imported = c.customPresets()[1];
    // The original still holds "Work set", so the copy takes the next free name.
    EXPECT_EQ(imported.name, QStringLiteral("Work set 2"));
    EXPECT_NE(imported.id, c.customPresets()[0].id);
    EXPECT_EQ(folderNames(imported.folders), folderNames(folders));
    EXPECT_EQ(names(imported.bindings), names(bindings));
    // The filed shortcut must point at the folder of the imported copy; a link to any other id
    // would leave it outside the layout.
    EXPECT_EQ(imported.bindings[0].folderID, imported.folders[0].id);

    // Applying the imported copy gives the same layout under new identities.
    c.applyPreset(PresetOption::forCustomPreset(imported));
    // Both presets fit the applied layout, and the earlier one in the list is reported, so the
    // name is "Work set" and not "Work set 2".
    EXPECT_EQ(c.derivedState().activePresetName, QStringLiteral("Work set"));
}

TEST_F(PresetOperations, AVersionOneDocumentLosesItsFolders)
{
    ShortcutPresetDocument document;
    document.formatVersion = 1;
    document.name = QStringLiteral("Old");
    // Folders and the shortcut's link to one are filled in on purpose, to show that the import
    // drops both.
    document.folders = folders;
    document.bindings = bindings;
    const QString path = documentPath(QStringLiteral("old"));
    // Written by hand because exportDocument takes no format version.
    writeRaw(path, QJsonDocument(document.encode()).toJson());
    TAVController& c = started();

    c.importPreset(path);

    ASSERT_EQ(c.customPresets().size(), 1);
    EXPECT_TRUE(c.customPresets()[0].folders.isEmpty());
    // The link has to go with the folders. A shortcut naming a folder that is not in the layout
    // would be refused when applied.
    EXPECT_EQ(c.customPresets()[0].bindings[0].folderID, std::nullopt);
    // A missing file throws and leaves the list as it was.
    EXPECT_ANY_THROW(c.importPreset(home() + QStringLiteral("/missing.tavpreset")));
    EXPECT_EQ(c.customPresets().size(), 1);
}

TEST_F(PresetOperations, VersionTextAndLinks)
{
    using Info = std::optional<QVariantMap>;
    struct Case {
        Info information;
        QString text;
    };
    // A value counts only if it is a text that is not empty. The number 14 is skipped, so that row
    // falls back to "Build 27", and an empty version with no build gives "Version unavailable".
    const QList<Case> cases = {
        {QVariantMap{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "27"}},
            QStringLiteral("1.4 (27)")},
        {QVariantMap{{"CFBundleShortVersionString", "1.4"}}, QStringLiteral("1.4")},
        {QVariantMap{{"CFBundleVersion", "27"}}, QStringLiteral("Build 27")},
        {QVariantMap{{"CFBundleShortVersionString", ""}}, QStringLiteral("Version unavailable")},
        {QVariantMap{{"CFBundleShortVersionString", 14}, {"CFBundleVersion", "27"}},
            QStringLiteral("Build 27")},
        {std::nullopt, QStringLiteral("Version unavailable")},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(TAVController::versionText(testCase.information), testCase.text);

    // Checks the form of the links and that they differ, without fixing the addresses themselves.
    for (const QUrl& url : {TAVController::privacyPolicyURL(), TAVController::supportURL()}) {
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    }
    EXPECT_NE(TAVController::privacyPolicyURL(), TAVController::supportURL());
}

} // namespace
} // namespace tav::test
