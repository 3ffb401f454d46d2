#include "TAV/storage/ShortcutPresetStore.h"

#include "support/JSONMutation.h"
#include "fixtures/MixedShortcuts.h"
#include "support/PersistenceFixtures.h"
#include "fixtures/ShortcutFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;
using Presets = QList<ShortcutPreset>;

QString idText(int n)
{
    return QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

ShortcutBinding keyBinding(qint64 code)
{
    return makeBinding(
        ShortcutTrigger::keyboard({code}, M::command), ShortcutAction::keyboard(11, M::command));
}

QJsonArray bindingsJSON(const QList<ShortcutBinding>& bindings)
{
    return encode(bindings, JSONDateForm::referenceSeconds);
}

QJsonObject presetObject(
    int id, const QString& name, const QJsonArray& bindings = bindingsJSON({keyBinding(1)}))
{
    return {{"id", idText(id)}, {"name", name}, {"folders", QJsonArray{}}, {"bindings", bindings},
        {"createdAt", 500.0}, {"updatedAt", 600.0}};
}

QJsonObject folderJSON(int id, const QString& name, qint64 sortOrder, double createdAt = 1.0)
{
    return {{"id", idText(id)}, {"name", name}, {"sortOrder", sortOrder}, {"createdAt", createdAt}};
}

QByteArray bytesOf(const QJsonArray& array)
{
    return QJsonDocument(array).toJson();
}

QStringList namesOf(const Presets& presets)
{
    QStringList out;
    for (const ShortcutPreset& p : presets)
        out.append(p.name);
    return out;
}

/// A stored shortcut that the reader keeps but turns off for a reason of its own.
ShortcutBinding withAction(ShortcutBinding b, ShortcutAction action, bool enabled = true)
{
    b.action = std::move(action);
    b.isEnabled = enabled;
    return b;
}

ShortcutAction terminalAction()
{
    ShortcutAction a = ShortcutAction::simple(ShortcutAction::Kind::terminal);
    a.terminalScript = QStringLiteral("echo hi");
    return a;
}

/// The bindings of the one preset a case keeps.
const QList<ShortcutBinding>& onlyBindings(const Presets& presets)
{
    static const QList<ShortcutBinding> none;
    return presets.size() == 1 ? presets[0].bindings : none;
}

struct DecodeCase {
    const char* label;
    QJsonArray input;
    QStringList presets;
    QStringList repairs;
    QStringList restrictions = {};
    QStringList migrations = {};
    std::function<void(const Presets&)> check = {};
};

void expectDecodes(const DecodeCase& c)
{
    SCOPED_TRACE(c.label);
    const PersistenceDecoded<Presets> decoded = ShortcutPresetStore::decodeAndRepair(bytesOf(c.input));
    EXPECT_EQ(namesOf(decoded.value), c.presets);
    EXPECT_EQ(decoded.repairNotes, c.repairs);
    EXPECT_EQ(decoded.restrictionNotes, c.restrictions);
    EXPECT_EQ(decoded.migrationNotes, c.migrations);
    if (c.check)
        c.check(decoded.value);

    // What the reader keeps can always be written back, and reads back unchanged with no rewrite.
    EXPECT_NO_THROW(ShortcutPresetStore::validateForPersistence(decoded.value));
    const auto again = ShortcutPresetStore::decodeAndRepair(ShortcutPresetStore::encode(decoded.value));
    EXPECT_EQ(again.value, decoded.value);
    EXPECT_FALSE(again.notes().requiresRewrite()) << qPrintable(again.repairNotes.join(" | "));
    EXPECT_EQ(again.restrictionNotes, decoded.restrictionNotes);
}

} // namespace

TEST(ShortcutPresetStore, ReadingPresetsAndNames)
{
    const QString long121(121, QLatin1Char('n'));
    const QString long4000(4000, QLatin1Char('m'));
    const QString long4001(4001, QLatin1Char('o'));
    const QString kMalformed = QStringLiteral("One or more malformed presets were isolated.");
    const DecodeCase cases[] = {
        {"empty array", {}, {}, {}},
        {"clean preset", {presetObject(1, "Mine")}, {"Mine"}, {}, {}, {},
            [](const Presets& p) {
                ASSERT_EQ(p.size(), 1);
                EXPECT_EQ(p[0].createdAt, 500.0);
                EXPECT_EQ(p[0].updatedAt, 600.0);
            }},
        {"elements that are not presets",
            {QJsonValue(4), QJsonValue("text"), without(presetObject(2, "No id"), "id"),
                without(presetObject(3, "No name"), "name"),
                without(presetObject(4, "No bindings"), "bindings"),
                without(presetObject(5, "No date"), "createdAt"), with(presetObject(6, "Bad id"), "id", "x"),
                with(presetObject(7, "Text date"), "createdAt", "yesterday"),
                with(presetObject(8, "Bad update"), "updatedAt", "later"),
                with(presetObject(9, "Folders not a list"), "folders", QJsonObject{}),
                with(presetObject(10, "Null bindings"), "bindings", QJsonValue::Null),
                presetObject(11, "Kept")},
            {"Kept"}, {kMalformed}},
        {"missing updatedAt is repaired, null is not",
            {without(presetObject(1, "No update"), "updatedAt"),
                with(presetObject(2, "Null update"), "updatedAt", QJsonValue::Null),
                without(presetObject(3, "No folders"), "folders")},
            {"No update", "Null update", "No folders"}, {"Preset 1 metadata was repaired."}, {}, {},
            [](const Presets& p) {
                ASSERT_EQ(p.size(), 3);
                EXPECT_EQ(p[0].updatedAt, 500.0);
                EXPECT_EQ(p[1].updatedAt, 500.0);
            }},
        {"names normalised", {presetObject(1, "  My \t\n Preset "), presetObject(2, "Tidy")},
            {"My Preset", "Tidy"}, {"Preset 1 metadata was repaired."}},
        {"long names kept for recovery, longer ones and empty or built-in names left out",
            {presetObject(1, long121), presetObject(2, long4000), presetObject(3, long4001),
                presetObject(4, " \n "), presetObject(5, "sTaRtEr"), presetObject(6, " WINDOWS "),
                presetObject(7, "Starter 2")},
            {long121, long4000, "Starter 2"},
            {"Preset 3 had an unrecoverable name.", "Preset 4 had an unrecoverable name.",
                "Preset 5 had an unrecoverable name.", "Preset 6 had an unrecoverable name."},
            {"A preset name exceeds the current 120-character limit and was preserved for recovery."}},
        {"positions count only the elements read",
            {QJsonValue(1), presetObject(1, "Windows"), presetObject(2, "A  B")}, {"A B"},
            {kMalformed, "Preset 1 had an unrecoverable name.", "Preset 2 metadata was repaired."}},
        {"duplicate ids and names: the first wins",
            {presetObject(1, "First"), presetObject(1, "Same id"), presetObject(2, "FIRST"),
                presetObject(3, "Other")},
            {"First", "Other"},
            {"A preset with a duplicate ID was isolated.", "A preset with a duplicate name was isolated."}},
        {"a name clash keeps the loser's id taken",
            {presetObject(1, "Name"), presetObject(2, "name"), presetObject(2, "Fresh name")}, {"Name"},
            {"A preset with a duplicate ID was isolated.", "A preset with a duplicate name was isolated."}},
    };
    for (const DecodeCase& c : cases)
        expectDecodes(c);
}

TEST(ShortcutPresetStore, ReadingFoldersAndShortcuts)
{
    ShortcutBinding filed = keyBinding(2);
    filed.folderID = QUuid(idText(99));
    ShortcutBinding first = keyBinding(3);
    ShortcutBinding sameID = keyBinding(4);
    sameID.id = first.id;
    ShortcutBinding unrecoverable = keyBinding(5);
    unrecoverable.name = QString(4001, QLatin1Char('x'));
    unrecoverable.isEnabled = false;
    ShortcutTrigger future;
    future.kind = ShortcutTrigger::Kind::unsupported;
    future.unsupportedRawKind = QStringLiteral("hologram");
    ShortcutBinding futureBinding = keyBinding(6);
    futureBinding.trigger = future;
    futureBinding.isEnabled = false;
    ShortcutBinding hyper = keyBinding(7);
    hyper.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    hyper.action = ShortcutAction::simple(ShortcutAction::Kind::hyperOutput);
    hyper.isEnabled = false;
    const ShortcutBinding twin = keyBinding(8);
    ShortcutBinding twinCopy = keyBinding(8);
    ShortcutBinding pausedTwin = keyBinding(8);
    pausedTwin.isEnabled = false;

    const QList<ShortcutBinding> six = mixedShortcuts(600);
    const DecodeCase cases[] = {
        {"folders repaired like folders.json",
            {with(presetObject(1, "P"), "folders",
                QJsonArray{folderJSON(1, "Seven", 7, 1.0), folderJSON(2, "Three", 3, 2.0),
                    folderJSON(3, " Pad ", 4), folderJSON(1, "Again", 9), folderJSON(4, "", 10),
                    QJsonValue(5)})},
            {"P"},
            {"A duplicate folder was removed from preset 1.", "A folder in preset 1 was repaired.",
                "An invalid folder was removed from preset 1.", "Folder ordering in preset 1 was normalized.",
                "Malformed folders were removed from preset 1."},
            {}, {},
            [](const Presets& p) {
                ASSERT_EQ(p.size(), 1);
                ASSERT_EQ(p[0].folders.size(), 3);
                EXPECT_EQ(p[0].folders[0].name, "Three");
                EXPECT_EQ(p[0].folders[1].name, "Pad");
                EXPECT_EQ(p[0].folders[2].name, "Seven");
                EXPECT_EQ(p[0].folders[2].sortOrder, 2);
            }},
        {"3 and 7 renumbered, one note",
            {with(presetObject(1, "P"), "folders", QJsonArray{folderJSON(1, "A", 3), folderJSON(2, "B", 7)})},
            {"P"}, {"Folder ordering in preset 1 was normalized."}},
        {"a shortcut in a missing folder goes to My Shortcuts", {presetObject(1, "P", bindingsJSON({filed}))},
            {"P"}, {"A missing folder assignment in preset 1 was moved to My Shortcuts."}, {},
            {"1 preset binding was updated for compatibility."},
            [](const Presets& p) { EXPECT_EQ(onlyBindings(p).value(0).folderID, std::nullopt); }},
        {"unreadable and unrecoverable shortcuts",
            {presetObject(1, "Gone", QJsonArray{QJsonValue(3)}),
                presetObject(2, "Also gone", bindingsJSON({unrecoverable})),
                presetObject(3, "Kept", bindingsJSON({first, sameID}) + QJsonValue("x"))},
            {"Kept"},
            {"A duplicate binding ID was removed from preset 3.",
                "A preset with no recoverable bindings was isolated.",
                "An unrecoverable binding was removed from preset 2.",
                "Malformed bindings were removed from preset 1.",
                "Malformed bindings were removed from preset 3."}},
        {"600 shortcuts are all kept, the last 100 turned off", {presetObject(1, "Big", bindingsJSON(six))},
            {"Big"}, {"Bindings beyond the per-preset limit were preserved but disabled."},
            {"A preset exceeds the 500-binding limit; excess bindings remain preserved but disabled."}, {},
            [](const Presets& p) {
                const QList<ShortcutBinding>& b = onlyBindings(p);
                ASSERT_EQ(b.size(), 600);
                EXPECT_TRUE(b[499].isEnabled);
                EXPECT_TRUE(
                    std::none_of(b.begin() + 500, b.end(), [](const auto& x) { return x.isEnabled; }));
            }},
        {"a repeated trigger within a preset is turned off, across presets it is not",
            {presetObject(1, "One", bindingsJSON({twin, twinCopy})),
                presetObject(2, "Two", bindingsJSON({twin})),
                presetObject(3, "Paused", bindingsJSON({pausedTwin, twinCopy}))},
            {"One", "Two", "Paused"}, {"A duplicate preset trigger was preserved but disabled."}, {}, {},
            [](const Presets& p) {
                ASSERT_EQ(p.size(), 3);
                EXPECT_TRUE(p[0].bindings[0].isEnabled);
                EXPECT_FALSE(p[0].bindings[1].isEnabled);
                EXPECT_TRUE(p[1].bindings[0].isEnabled);
                EXPECT_TRUE(p[2].bindings[1].isEnabled);
            }},
        {"future values and incompatible Hyper triggers stay, turned off",
            {presetObject(1, "P", bindingsJSON({futureBinding, hyper}))}, {"P"}, {},
            {"An incompatible § Hyper trigger in a preset remains preserved but disabled.",
                "An unsupported future value in a preset remains preserved but disabled."}},
        {"one Terminal action",
            {presetObject(1, "P", bindingsJSON({withAction(keyBinding(9), terminalAction())}))}, {"P"},
            {"1 older Terminal action in a saved preset is unavailable in this App Store version and was "
             "turned off."}},
        {"Terminal actions counted across presets",
            {presetObject(1, "P", bindingsJSON({withAction(keyBinding(9), terminalAction())})),
                presetObject(2, "Q",
                    bindingsJSON({withAction(keyBinding(9), terminalAction()),
                        withAction(keyBinding(10), terminalAction())}))},
            {"P", "Q"},
            {"3 older Terminal actions in saved presets are unavailable in this App Store version and were "
             "turned "
             "off."}},
    };
    for (const DecodeCase& c : cases)
        expectDecodes(c);
}

TEST(ShortcutPresetStore, RecoveryAndCompatibilityCounts)
{
    // An unreadable id makes the reader invent one and ask for attention: data recovery.
    QJsonObject noID = encode(keyBinding(1), JSONDateForm::referenceSeconds);
    noID.remove("id");
    // A missing key of an older form only needs a rewrite: compatibility.
    QJsonObject noFolderKey = encode(keyBinding(2), JSONDateForm::referenceSeconds);
    noFolderKey.remove("folderID");
    QJsonObject noFolderKey2 = noFolderKey;
    noFolderKey2["id"] = idText(77);
    noFolderKey2["trigger"] = encode(ShortcutTrigger::keyboard({3}, M::command));

    expectDecodes({"one of each", {presetObject(1, "P", QJsonArray{noID, noFolderKey})}, {"P"},
        {"1 preset binding required data recovery and was made safe."}, {},
        {"1 preset binding was updated for compatibility."}});
    expectDecodes({"counts above one",
        {presetObject(1, "P", QJsonArray{noID, noFolderKey}),
            presetObject(2, "Q", QJsonArray{noID, noFolderKey2})},
        {"P", "Q"}, {"2 preset bindings required data recovery and were made safe."}, {},
        {"2 preset bindings were updated for compatibility."}});
}

TEST(ShortcutPresetStore, MoreThan250PresetsAllLoadWithARestriction)
{
    QJsonArray presets;
    for (int i = 0; i < 251; ++i)
        presets.append(presetObject(i, QStringLiteral("Preset %1").arg(i)));
    const auto decoded = ShortcutPresetStore::decodeAndRepair(bytesOf(presets));
    EXPECT_EQ(decoded.value.size(), 251);
    EXPECT_EQ(decoded.restrictionNotes,
        QStringList{"The collection exceeds the 250-preset limit; existing presets were preserved."});
    EXPECT_FALSE(decoded.notes().requiresRewrite());

    presets.removeLast();
    EXPECT_TRUE(ShortcutPresetStore::decodeAndRepair(bytesOf(presets)).notes().isEmpty());
}

TEST(ShortcutPresetStore, BytesThatAreNotAJsonArrayThrow)
{
    for (const char* bytes : {"{}", "\"presets\"", "", "[", "[1,]"}) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(ShortcutPresetStore::decodeAndRepair(bytes), JSONReadError);
    }
}

TEST(ShortcutPresetStore, EncodesAllSixKeysSorted)
{
    ShortcutPreset preset{QUuid(idText(1)), "Mine", numberedFolders(1), {keyBinding(1)}, 10.5, 20.25};
    preset.bindings[0].folderID = preset.folders[0].id;
    const QByteArray bytes = ShortcutPresetStore::encode({preset});
    const QJsonObject object = QJsonDocument::fromJson(bytes).array().at(0).toObject();
    EXPECT_EQ(object.keys(), (QStringList{"bindings", "createdAt", "folders", "id", "name", "updatedAt"}));
    EXPECT_LT(bytes.indexOf("\"bindings\""), bytes.indexOf("\"updatedAt\""));
    EXPECT_EQ(object["createdAt"].toDouble(), 10.5);
    EXPECT_EQ(ShortcutPresetStore::encode({}).trimmed(), QByteArray("[\n]"));

    const auto decoded = ShortcutPresetStore::decodeAndRepair(bytes);
    EXPECT_EQ(decoded.value, Presets{preset});
    EXPECT_TRUE(decoded.notes().isEmpty());
}

TEST(ShortcutPresetStore, ValidationBeforeAWrite)
{
    const auto preset = [](int id, const QString& name, QList<ShortcutBinding> bindings = {keyBinding(1)}) {
        return ShortcutPreset{QUuid(idText(id)), name, {}, std::move(bindings), 1.0, 1.0};
    };
    const QString invalid = QStringLiteral("TAV cannot persist an invalid or duplicate preset.");
    const QString missingFolder
        = QStringLiteral("TAV cannot persist a preset with a missing folder assignment.");

    ShortcutPreset filedElsewhere = preset(3, "Filed");
    QList<ShortcutFolder> otherFolders = numberedFolders(1);
    ShortcutPreset owner = preset(4, "Owner");
    owner.folders = otherFolders;
    filedElsewhere.bindings[0].folderID = otherFolders[0].id;
    ShortcutPreset badFolders = preset(5, "Bad folders");
    badFolders.folders = numberedFolders(2);
    badFolders.folders[1].sortOrder = 0;
    ShortcutBinding twin = keyBinding(1);
    ShortcutBinding incomplete = keyBinding(2);
    incomplete.name.clear();
    ShortcutBinding sameID = keyBinding(3);
    sameID.id = twin.id;

    const struct {
        const char* label;
        Presets presets;
        QString error;
    } cases[] = {
        {"empty list", {}, {}},
        {"recovery names and 600 shortcuts pass",
            {preset(1, QString(4000, 'n'), mixedShortcuts(600)), preset(2, "  Needs  tidying ")}, {}},
        {"no shortcuts", {preset(1, "Empty", {})}, invalid},
        {"names that differ only in case", {preset(1, "Name"), preset(2, "nAME")}, invalid},
        {"names equal once normalised", {preset(1, "A B"), preset(2, " a  b ")}, invalid},
        {"repeated id", {preset(1, "One"), preset(1, "Two")}, invalid},
        {"empty name", {preset(1, " ")}, invalid},
        {"4001 characters", {preset(1, QString(4001, 'n'))}, invalid},
        {"built-in name", {preset(1, "windows")}, invalid},
        {"a shortcut filed in another preset's folder", {owner, filedElsewhere}, missingFolder},
        {"broken folder list", {badFolders}, "TAV cannot persist invalid or duplicate folders."},
        {"incomplete shortcut", {preset(1, "P", {incomplete})}, "TAV cannot persist an incomplete shortcut."},
        {"repeated shortcut id", {preset(1, "P", {twin, sameID})},
            "TAV cannot persist duplicate shortcut IDs."},
        {"overlapping enabled shortcuts", {preset(1, "P", {twin, keyBinding(1)})},
            "TAV cannot persist overlapping enabled shortcut activations."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QString error;
        try {
            ShortcutPresetStore::validateForPersistence(c.presets);
        } catch (const PersistenceError& e) {
            EXPECT_EQ(e.kind(), PersistenceError::Kind::invalidCollection);
            error = e.description();
        }
        EXPECT_EQ(error, c.error);
    }
}

class ShortcutPresetStoreFileTest : public DataHomeTest { };

TEST_F(ShortcutPresetStoreFileTest, RestrictionsAloneLeaveTheFileAsItIs)
{
    const ShortcutPresetStore store;
    EXPECT_EQ(store.persistenceFile().fileURL(), dataDirectory + "/presets.json");
    const QByteArray bytes = bytesOf({presetObject(1, QString(130, 'n'))});
    writeRaw(store.persistenceFile().fileURL(), bytes, 0600);

    const auto loaded = store.persistenceFile().load(Presets{}, ShortcutPresetStore::codec());
    EXPECT_EQ(loaded.state, PersistenceLoadState::repaired);
    EXPECT_EQ(loaded.message,
        QStringLiteral("TAV loaded presets.json with safety restrictions: A preset name exceeds the current "
                       "120-character limit and was preserved for recovery."));
    EXPECT_EQ(readBytes(store.persistenceFile().fileURL()), bytes);
}

TEST_F(ShortcutPresetStoreFileTest, SaveValidatesAndRoundTrips)
{
    const ShortcutPresetStore store;
    const auto& codec = ShortcutPresetStore::codec();
    ShortcutPreset preset{
        QUuid(idText(1)), "Mine", numberedFolders(2), {keyBinding(1), keyBinding(2)}, 1.0, 2.0};
    preset.bindings[1].folderID = preset.folders[1].id;
    store.persistenceFile().save(Presets{preset}, codec, PersistenceFaultPoint::writePrimary);

    ShortcutPreset empty = preset;
    empty.id = QUuid(idText(2));
    empty.name = "Other";
    empty.bindings.clear();
    EXPECT_THROW(
        store.persistenceFile().save(Presets{preset, empty}, codec, PersistenceFaultPoint::writePrimary),
        PersistenceError);

    const auto loaded = store.persistenceFile().load(Presets{}, codec);
    EXPECT_EQ(loaded.state, PersistenceLoadState::valid);
    EXPECT_EQ(loaded.value, Presets{preset});
}

// Hostile input: whatever the bytes, the reader throws JSONReadError or returns presets that
// validate and are written back in a form that reads without a further rewrite.
TEST(ShortcutPresetStore, RandomlyDamagedFilesReadSafelyAndSettle)
{
    ShortcutPreset base{QUuid(idText(1)), "Base", numberedFolders(2), mixedShortcuts(4, 7), 1.0, 2.0};
    base.bindings[0].folderID = base.folders[0].id;
    base.bindings[1].folderID = base.folders[1].id;
    ShortcutPreset second{QUuid(idText(2)), "Second", {}, {keyBinding(1)}, 3.0, 3.0};
    const QJsonArray valid = QJsonDocument::fromJson(ShortcutPresetStore::encode({base, second})).array();

    JSONMutator mutator(20260301,
        {QJsonValue::Null, true, -1, 0, 1.5, 1e300, 9007199254740993.0, "", " x ", idText(3),
            "2001-01-01T00:00:00Z", QJsonArray{}, QJsonObject{}, QJsonArray{1, "a"}});

    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = QJsonDocument(mutator.damaged(valid, 4).toArray()).toJson(QJsonDocument::Compact);
        if (round % 5 == 0)
            bytes = mutator.truncated(bytes);
        PersistenceDecoded<Presets> decoded;
        try {
            decoded = ShortcutPresetStore::decodeAndRepair(bytes);
        } catch (const JSONReadError&) {
            continue;
        }
        ASSERT_NO_THROW(ShortcutPresetStore::validateForPersistence(decoded.value)) << bytes.constData();
        const QByteArray rewritten = ShortcutPresetStore::encode(decoded.value);
        const auto again = ShortcutPresetStore::decodeAndRepair(rewritten);
        // Bytes, not values: an unsupported interpretation without a text is written "unsupported"
        // and read back keeping that text, an equal file but a different value.
        ASSERT_EQ(ShortcutPresetStore::encode(again.value), rewritten) << bytes.constData();
        ASSERT_FALSE(again.notes().requiresRewrite())
            << qPrintable(again.repairNotes.join(" | ")) << bytes.constData();
    }
}
