#include "TAV/storage/ShortcutStore.h"

#include "TAV/model/ShortcutJSON.h"

#include "fixtures/MixedShortcuts.h"
#include "support/PersistenceFixtures.h"
#include "fixtures/ShortcutFixtures.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>

using namespace tav;
using namespace tav::test;

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace tav {
void PrintTo(const ShortcutBinding& binding, std::ostream* os)
{
    *os << QJsonDocument(encode(binding, JSONDateForm::referenceSeconds))
               .toJson(QJsonDocument::Compact)
               .constData();
}

void PrintTo(const PersistenceDecoded<QList<ShortcutBinding>>& decoded, std::ostream* os)
{
    *os << "repairs " << decoded.repairNotes.join(QLatin1Char('|')).toStdString() << ", restrictions "
        << decoded.restrictionNotes.join(QLatin1Char('|')).toStdString() << ", migrations "
        << decoded.migrationNotes.join(QLatin1Char('|')).toStdString() << ", shortcuts ";
    for (const ShortcutBinding& binding : decoded.value) {
        PrintTo(binding, os);
        *os << (binding.decodingRequiresRepair ? " (repair)" : "")
            << (binding.decodingRepairRequiresAttention ? " (attention)" : "") << '\n';
    }
}
} // namespace tav

namespace {

using State = PersistenceLoadState;
using Decoded = PersistenceDecoded<QList<ShortcutBinding>>;
using M = ShortcutModifiers;

const QString overlappingNote
    = QStringLiteral("An overlapping duplicate trigger was preserved but disabled.");
const QString unsupportedNote
    = QStringLiteral("An unsupported future shortcut value remains preserved but disabled.");
const QString hyperNote = QStringLiteral("An incompatible § Hyper trigger remains preserved but disabled.");
const QString limitsNote
    = QStringLiteral("A shortcut exceeds current editing limits and remains preserved but disabled.");
const QString beyondLimitNote
    = QStringLiteral("Shortcuts beyond the 2000-item active limit were preserved but disabled.");
const QString collectionNote = QStringLiteral(
    "The saved collection exceeds the 2000-shortcut limit; excess entries remain preserved but disabled.");
const QString notSavedText
    = QStringLiteral("TAV refused to promote data that could not be decoded and validated.");

/// Command + `key` sending Command+B.
ShortcutBinding keyShortcut(qint64 key, const QString& name = QStringLiteral("Shortcut"))
{
    return makeBinding(
        ShortcutTrigger::keyboard({key}, M::command), ShortcutAction::keyboard(11, M::command), name);
}

ShortcutBinding paused(ShortcutBinding b)
{
    b.isEnabled = false;
    return b;
}

QJsonObject stored(const ShortcutBinding& b)
{
    return encode(b, JSONDateForm::referenceSeconds);
}

/// A stored element with one key changed (an undefined value removes the key).
QJsonObject storedWith(const ShortcutBinding& b, const QString& key, const QJsonValue& value)
{
    QJsonObject o = stored(b);
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    return o;
}

QByteArray fileOf(const QJsonArray& elements)
{
    return QJsonDocument(elements).toJson(QJsonDocument::Compact);
}

QString errorTextOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return persistenceErrorDescription(error);
    }
    return {};
}

class ShortcutStoreTest : public DataHomeTest {
protected:
    void SetUp() override
    {
        DataHomeTest::SetUp();
        shortcutsPath = dataDirectory + QStringLiteral("/shortcuts.json");
        shortcutsBackupPath = shortcutsPath + QStringLiteral(".backup");
    }

    ShortcutStore store() const { return ShortcutStore(); }
    PersistenceLoadResult<QList<ShortcutBinding>> load() const { return store().load(); }

    QString shortcutsPath;
    QString shortcutsBackupPath;
};

} // namespace

TEST_F(ShortcutStoreTest, DataFilesLiveInTheDataDirectory)
{
    EXPECT_EQ(ShortcutStore::dataFileURL(QStringLiteral("folders.json")),
        dataDirectory + QStringLiteral("/folders.json"));
    EXPECT_EQ(ShortcutStore::defaultFileURL(), shortcutsPath);
    EXPECT_EQ(store().persistenceFile().fileURL(), shortcutsPath);
    EXPECT_EQ(store().persistenceFile().maximumSize(), 8388608);
}

TEST_F(ShortcutStoreTest, FirstSaveWritesThePrettySortedArrayOwnerOnly)
{
    ShortcutBinding b = keyShortcut(0, QStringLiteral("Copy"));
    b.id = QUuid::fromString(QStringLiteral("0F8E1D2C-3B4A-5968-8776-A5B4C3D2E1F0"));
    b.createdAt = 788918400.5;
    store().save({b});

    const QByteArray expected = R"([
    {
        "action": {
            "keyCode": 11,
            "kind": "keyboard",
            "modifiers": 8
        },
        "activationMode": "normalPress",
        "applicationScope": {
            "kind": "allApplications"
        },
        "createdAt": 788918400.5,
        "folderID": null,
        "holdDuration": 1,
        "id": "0F8E1D2C-3B4A-5968-8776-A5B4C3D2E1F0",
        "isEnabled": true,
        "name": "Copy",
        "trigger": {
            "keyCode": 0,
            "kind": "keyboard",
            "modifiers": 8
        },
        "triggerInterpretation": "literal"
    }
]
)";
    EXPECT_EQ(readBytes(shortcutsPath), expected);
    EXPECT_EQ(modeOf(shortcutsPath), 0600u);
    EXPECT_EQ(modeOf(dataDirectory), 0700u);
    EXPECT_EQ(entriesOf(dataDirectory), QStringList{"shortcuts.json"});

    const auto loaded = load();
    EXPECT_EQ(loaded.state, State::valid);
    EXPECT_EQ(loaded.value, QList<ShortcutBinding>{b});
    EXPECT_EQ(loaded.message, std::nullopt);
}

TEST_F(ShortcutStoreTest, OnlyJSONArraysAreShortcutFiles)
{
    EXPECT_EQ(ShortcutStore::decodeAndRepair("[]"), Decoded{});
    const QString notArray = QStringLiteral("The shortcuts file does not contain a JSON array.");
    EXPECT_EQ(errorTextOf([] { ShortcutStore::decodeAndRepair("{}"); }), notArray);
    EXPECT_EQ(errorTextOf([] { ShortcutStore::storedScopesNeedMigration("{}"); }), notArray);
    EXPECT_EQ(errorTextOf([] { ShortcutStore::storedFolderIDsNeedMigration("{}"); }), notArray);
    // The JSON reader refuses these itself, in its own words.
    for (const QByteArray& bytes :
        {QByteArray("[{"), QByteArray(""), QByteArray("null"), QByteArray("\"[]\"")})
        EXPECT_FALSE(errorTextOf([&] { ShortcutStore::decodeAndRepair(bytes); }).isEmpty())
            << bytes.constData();
}

TEST_F(ShortcutStoreTest, ALegacyFileMigratesSilently)
{
    const ShortcutBinding scoped = keyShortcut(0);
    const ShortcutBinding rooted = keyShortcut(1);
    const QJsonObject legacyScope{{"kind", "specificApplication"}, {"bundleIdentifier", "com.example.Editor"},
        {"displayName", "Editor"}};
    const QByteArray old = fileOf({storedWith(scoped, "applicationScope", legacyScope),
        storedWith(rooted, "folderID", QJsonValue::Undefined)});

    EXPECT_TRUE(ShortcutStore::storedScopesNeedMigration(old));
    EXPECT_TRUE(ShortcutStore::storedFolderIDsNeedMigration(old));
    const Decoded decoded = ShortcutStore::decodeAndRepair(old);
    EXPECT_EQ(decoded.repairNotes, QStringList{});
    EXPECT_EQ(decoded.restrictionNotes, QStringList{});
    EXPECT_EQ(decoded.migrationNotes,
        (QStringList{"Legacy application scopes were migrated.", "Legacy folder assignments were migrated.",
            "1 shortcut was updated for compatibility."}));
    ShortcutBinding migrated = scoped;
    migrated.applicationScope = appScope(QStringLiteral("com.example.Editor"));
    migrated.applicationScope.applications[0].displayName = QStringLiteral("Editor");
    EXPECT_EQ(decoded.value, (QList<ShortcutBinding>{migrated, rooted}));

    writeRaw(shortcutsPath, old, 0600);
    const auto loaded = load();
    EXPECT_EQ(loaded.state, State::repaired);
    EXPECT_EQ(loaded.value, decoded.value);
    EXPECT_EQ(loaded.message, std::nullopt);
    ASSERT_TRUE(loaded.damagedFileURL);
    EXPECT_EQ(readBytes(*loaded.damagedFileURL), old);
    EXPECT_EQ(readBytes(shortcutsPath), ShortcutStore::encode(decoded.value));
    EXPECT_FALSE(exists(shortcutsBackupPath));
    EXPECT_EQ(load().state, State::valid);

    // The current form needs neither migration: every folderID null or a UUID, every scope well formed.
    ShortcutBinding inFolder = keyShortcut(2);
    inFolder.folderID = QUuid::createUuid();
    inFolder.applicationScope = appsScope(3);
    const QByteArray current = ShortcutStore::encode({keyShortcut(0), inFolder});
    EXPECT_FALSE(ShortcutStore::storedScopesNeedMigration(current));
    EXPECT_FALSE(ShortcutStore::storedFolderIDsNeedMigration(current));
    EXPECT_EQ(ShortcutStore::decodeAndRepair(current).notes(), PersistenceNotes{});
}

TEST_F(ShortcutStoreTest, StoredFolderIDMigrationTable)
{
    const struct {
        const char* json;
        bool needsMigration;
    } cases[] = {
        {R"({})", true},
        {R"({"name": "x"})", true},
        {R"({"folderID": null})", false},
        {R"({"folderID": "0f8e1d2c-3b4a-5968-8776-a5b4c3d2e1f0"})", false},
        {R"({"folderID": "{0f8e1d2c-3b4a-5968-8776-a5b4c3d2e1f0}"})", true},
        {R"({"folderID": "garbage"})", true},
        {R"({"folderID": 5})", true},
        {R"({"folderID": {}})", true},
    };
    for (const auto& c : cases) {
        const QJsonObject element = QJsonDocument::fromJson(c.json).object();
        EXPECT_EQ(ShortcutStore::storedFolderIDNeedsMigration(element), c.needsMigration) << c.json;
    }
    // Elements that are not objects take no part in the raw passes.
    EXPECT_FALSE(ShortcutStore::storedFolderIDsNeedMigration(R"([5, "x", null, {"folderID": null}])"));
    EXPECT_FALSE(ShortcutStore::storedScopesNeedMigration(
        R"([5, {"applicationScope": {"kind": "allApplications"}}])"));
    EXPECT_TRUE(ShortcutStore::storedScopesNeedMigration(R"([{"folderID": null}])"));
}

TEST_F(ShortcutStoreTest, StoredScopeMigrationAgreesWithTheDecodePass)
{
    const QJsonObject app{{"bundleIdentifier", "com.a"}, {"displayName", "A"}};
    const QJsonObject appAgain{{"bundleIdentifier", "COM.A"}, {"displayName", "A"}};
    const QJsonObject other{{"bundleIdentifier", "com.b"}, {"displayName", "B"}};
    const auto list = [](const QJsonArray& apps) {
        return QJsonObject{{"kind", "specificApplications"}, {"applications", apps}};
    };
    const struct {
        const char* label;
        QJsonValue scope;
        bool needsMigration;
    } cases[] = {
        {"absent", QJsonValue::Undefined, true},
        {"null", QJsonValue::Null, true},
        {"all applications", QJsonObject{{"kind", "allApplications"}}, false},
        {"no kind", QJsonObject{}, true},
        {"legacy single application",
            QJsonObject{{"kind", "specificApplication"}, {"bundleIdentifier", "com.a"}, {"displayName", "A"}},
            true},
        {"future kind", QJsonObject{{"kind", "nearbyApplications"}}, true},
        {"current list", list({app, other}), false},
        {"empty list", list({}), true},
        {"repeated application", list({app, appAgain}), true},
        {"entry not an object", list({app, 5}), true},
        {"applications not an array", QJsonObject{{"kind", "specificApplications"}, {"applications", 5}},
            true},
    };
    const QString note = QStringLiteral("Legacy application scopes were migrated.");
    ShortcutBinding scopedNeighbour = keyShortcut(1);
    scopedNeighbour.applicationScope = appsScope(2);
    for (const auto& c : cases) {
        // The decode pass pairs stored objects with decoded shortcuts: a leading non-object must not
        // pair this element with its scoped neighbour.
        const QByteArray bytes
            = fileOf({7, storedWith(keyShortcut(0), "applicationScope", c.scope), stored(scopedNeighbour)});
        EXPECT_EQ(ShortcutStore::storedScopesNeedMigration(bytes), c.needsMigration) << c.label;
        EXPECT_EQ(ShortcutStore::decodeAndRepair(bytes).migrationNotes.contains(note), c.needsMigration)
            << c.label;
    }
}

TEST_F(ShortcutStoreTest, RepairNotesComeInTheOrderFoundEachOnce)
{
    const ShortcutBinding first = keyShortcut(0, QStringLiteral("First"));
    ShortcutBinding sameID = keyShortcut(5);
    sameID.id = first.id;
    ShortcutBinding overlap1 = keyShortcut(0, QStringLiteral("Overlap 1"));
    ShortcutBinding overlap2 = keyShortcut(0, QStringLiteral("Overlap 2"));
    const ShortcutBinding tooLong = paused(keyShortcut(1, QString(4001, QLatin1Char('n'))));
    QJsonArray elements{
        5, stored(first), stored(tooLong), stored(sameID), stored(overlap1), stored(overlap2)};
    QList<QUuid> terminalIDs;
    for (int i = 0; i < 3; ++i) {
        ShortcutAction terminal = ShortcutAction::simple(ShortcutAction::Kind::terminal);
        terminal.terminalScript = QStringLiteral("ls");
        const ShortcutBinding b = makeBinding(ShortcutTrigger::keyboard({10 + i}, M::command), terminal);
        terminalIDs.append(b.id);
        elements.append(stored(b));
    }
    elements.append(storedWith(keyShortcut(20), "id", QJsonValue::Undefined));
    ShortcutBinding finder = makeBinding(ShortcutTrigger::keyboard({21}, M::command),
        ShortcutAction::simple(ShortcutAction::Kind::openFinder), QStringLiteral("open file explorer"));
    elements.append(stored(finder));
    elements.append(storedWith(paused(keyShortcut(22)), "trigger", QJsonObject{{"kind", "gesture"}}));
    const QByteArray bytes = fileOf(elements);

    const Decoded decoded = ShortcutStore::decodeAndRepair(bytes);
    const QStringList repairs{
        QStringLiteral("One or more malformed shortcuts were isolated."),
        // Positions count decoded elements only: the leading 5 does not shift it.
        QStringLiteral("Shortcut 2 was too damaged to recover."),
        QStringLiteral("A shortcut with duplicate ID ") + uuidString(first.id)
            + QStringLiteral(" was isolated."),
        overlappingNote,
        QStringLiteral(
            "3 older Terminal actions are unavailable in this App Store version and were turned off. "
            "Replace their actions or delete those shortcuts."),
        QStringLiteral("1 shortcut required data recovery and was made safe."),
    };
    EXPECT_EQ(decoded.repairNotes, repairs);
    EXPECT_EQ(decoded.restrictionNotes, QStringList{unsupportedNote});
    EXPECT_EQ(decoded.migrationNotes, QStringList{"1 shortcut was updated for compatibility."});

    ASSERT_EQ(decoded.value.size(), 9);
    EXPECT_EQ(decoded.value[0], first);
    EXPECT_EQ(decoded.value[1], paused(overlap1));
    EXPECT_EQ(decoded.value[2], paused(overlap2));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(decoded.value[3 + i].id, terminalIDs[i]);
        EXPECT_FALSE(decoded.value[3 + i].isEnabled);
        EXPECT_EQ(decoded.value[3 + i].action.terminalScript, QStringLiteral("ls"));
    }
    EXPECT_FALSE(decoded.value[6].isEnabled);
    EXPECT_EQ(decoded.value[7].name, QStringLiteral("Open Finder"));
    EXPECT_EQ(decoded.value[8].trigger.unsupportedRawKind, QStringLiteral("gesture"));

    writeRaw(shortcutsPath, bytes, 0600);
    const auto loaded = load();
    EXPECT_EQ(loaded.state, State::repaired);
    ASSERT_TRUE(loaded.value);
    // The shortcut that had no id was given a new one, different on every read.
    QList<ShortcutBinding> expected = decoded.value;
    expected[6].id = loaded.value->at(6).id;
    EXPECT_EQ(loaded.value, expected);
    EXPECT_EQ(loaded.message, (repairs + QStringList{unsupportedNote}).join(QLatin1Char(' ')));
    ASSERT_TRUE(loaded.damagedFileURL);
    EXPECT_EQ(readBytes(*loaded.damagedFileURL), bytes);
    EXPECT_EQ(readBytes(shortcutsPath), ShortcutStore::encode(expected));

    // Rewritten, the file keeps only its restriction.
    const auto again = load();
    EXPECT_EQ(again.state, State::repaired);
    EXPECT_EQ(again.value, expected);
    EXPECT_EQ(again.message,
        QStringLiteral("TAV loaded shortcuts.json with safety restrictions: ") + unsupportedNote);
}

TEST_F(ShortcutStoreTest, CountedNotesUseSingularAndPlural)
{
    ShortcutAction terminal = ShortcutAction::simple(ShortcutAction::Kind::terminal);
    const ShortcutBinding finder = makeBinding(ShortcutTrigger::keyboard({21}, M::command),
        ShortcutAction::simple(ShortcutAction::Kind::openFinder), QStringLiteral("Open File Explorer"));
    ShortcutBinding otherFinder = finder;
    otherFinder.id = QUuid::createUuid();
    otherFinder.trigger = ShortcutTrigger::keyboard({22}, M::command);
    const QJsonArray elements{
        stored(makeBinding(ShortcutTrigger::keyboard({10}, M::command), terminal)),
        storedWith(keyShortcut(1), "id", QJsonValue::Undefined),
        storedWith(keyShortcut(2), "name", 7),
        stored(finder),
        stored(otherFinder),
    };
    const Decoded decoded = ShortcutStore::decodeAndRepair(fileOf(elements));
    EXPECT_EQ(decoded.repairNotes,
        (QStringList{
            "1 older Terminal action is unavailable in this App Store version and was turned off. Replace "
            "its action or delete the shortcut.",
            "2 shortcuts required data recovery and were made safe."}));
    EXPECT_EQ(decoded.migrationNotes, QStringList{"2 shortcuts were updated for compatibility."});
}

TEST_F(ShortcutStoreTest, RestrictionOnlyLoadsWriteNothing)
{
    ShortcutBinding hyper = paused(makeBinding(ShortcutTrigger::keyboard({10}, M::command),
        ShortcutAction::simple(ShortcutAction::Kind::hyperOutput)));
    hyper.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    ShortcutBinding future = paused(keyShortcut(2));
    future.action.kind = ShortcutAction::Kind::unsupported;
    future.action.unsupportedRawKind = QStringLiteral("teleport");
    const QList<ShortcutBinding> list{
        future, hyper, paused(keyShortcut(3, QString(201, QLatin1Char('n')))), paused(keyShortcut(4))};
    const QByteArray bytes = ShortcutStore::encode(list);

    const Decoded decoded = ShortcutStore::decodeAndRepair(bytes);
    EXPECT_EQ(decoded.value, list);
    EXPECT_EQ(decoded.repairNotes, QStringList{});
    EXPECT_EQ(decoded.migrationNotes, QStringList{});
    EXPECT_EQ(decoded.restrictionNotes, (QStringList{unsupportedNote, hyperNote, limitsNote}));

    writeRaw(shortcutsPath, bytes, 0600);
    const DirectorySnapshot before = snapshotOf(dataDirectory);
    const auto loaded = load();
    EXPECT_EQ(loaded.state, State::repaired);
    EXPECT_EQ(loaded.value, list);
    EXPECT_EQ(loaded.message,
        QStringLiteral("TAV loaded shortcuts.json with safety restrictions: ") + unsupportedNote + " "
            + hyperNote + " " + limitsNote);
    EXPECT_EQ(loaded.damagedFileURL, std::nullopt);
    EXPECT_EQ(snapshotOf(dataDirectory), before);

    // A restricted list may still be saved, and a restricted primary still becomes the backup.
    store().save(list);
    EXPECT_EQ(readBytes(shortcutsBackupPath), bytes);
}

TEST_F(ShortcutStoreTest, EditingLimitsAtTheirBoundaries)
{
    const auto withName
        = [](int length) { return paused(keyShortcut(0, QString(length, QLatin1Char('n')))); };
    const auto withKeys = [](int count) {
        return paused(makeBinding(ShortcutTrigger::keyboard(QList<qint64>(count, 0), M::command),
            ShortcutAction::keyboard(11, M::command)));
    };
    const auto withApps = [](int count) {
        ShortcutBinding b = paused(keyShortcut(0));
        b.applicationScope = appsScope(count);
        return b;
    };
    const auto withScript = [](int bytes) {
        ShortcutAction terminal = ShortcutAction::simple(ShortcutAction::Kind::terminal);
        // Counted in UTF-8: the closing é is two bytes.
        terminal.terminalScript = QString(bytes - 2, QLatin1Char('s')) + QChar(0xE9);
        return paused(makeBinding(ShortcutTrigger::keyboard({0}, M::command), terminal));
    };
    // A grapheme cluster of two code points counts once.
    ShortcutBinding accented = withName(0);
    accented.name = QString(199, QLatin1Char('n')) + QStringLiteral("e\u0301");
    const struct {
        const char* label;
        ShortcutBinding binding;
        bool restricted;
    } cases[] = {
        {"200-character name", withName(200), false},
        {"201-character name", withName(201), true},
        {"200 clusters in 201 code units", accented, false},
        {"8 keys", withKeys(8), false},
        {"9 keys", withKeys(9), true},
        {"64 applications", withApps(64), false},
        {"65 applications", withApps(65), true},
        {"32768-byte script", withScript(32768), false},
        {"32769-byte script", withScript(32769), true},
    };
    for (const auto& c : cases) {
        const Decoded decoded = ShortcutStore::decodeAndRepair(ShortcutStore::encode({c.binding}));
        EXPECT_EQ(decoded.restrictionNotes, c.restricted ? QStringList{limitsNote} : QStringList{})
            << c.label;
        EXPECT_FALSE(decoded.notes().requiresRewrite()) << c.label;
        EXPECT_EQ(decoded.value, QList<ShortcutBinding>{c.binding}) << c.label;
    }
}

TEST_F(ShortcutStoreTest, PastTheTwoThousandthShortcutsAreTurnedOff)
{
    const QList<ShortcutBinding> limit = mixedShortcuts(2000);
    store().save(limit);
    EXPECT_EQ(load(), (PersistenceLoadResult<QList<ShortcutBinding>>{State::valid, limit, {}, {}}));

    QList<ShortcutBinding> over = mixedShortcuts(2001);
    const QByteArray bytes = ShortcutStore::encode(over);
    const Decoded decoded = ShortcutStore::decodeAndRepair(bytes);
    EXPECT_EQ(decoded.repairNotes, QStringList{beyondLimitNote});
    EXPECT_EQ(decoded.restrictionNotes, QStringList{collectionNote});
    EXPECT_EQ(decoded.migrationNotes, QStringList{});
    ASSERT_EQ(decoded.value.size(), 2001);
    EXPECT_TRUE(decoded.value[1999].isEnabled);
    EXPECT_EQ(decoded.value[2000], paused(over[2000]));

    // Saving 2001 enabled shortcuts is refused by the round trip, leaving every file as it was.
    store().save(limit);
    const DirectorySnapshot before = snapshotOf(dataDirectory);
    EXPECT_EQ(errorTextOf([&] { store().save(over); }), notSavedText);
    EXPECT_EQ(snapshotOf(dataDirectory), before);

    // On load the 2001st is turned off and the file rewritten; after that only the restriction remains.
    writeRaw(shortcutsPath, bytes, 0600);
    const auto loaded = load();
    EXPECT_EQ(loaded.state, State::repaired);
    EXPECT_EQ(loaded.value, decoded.value);
    EXPECT_EQ(loaded.message, beyondLimitNote + " " + collectionNote);
    EXPECT_EQ(readBytes(shortcutsPath), ShortcutStore::encode(decoded.value));
    const auto again = load();
    EXPECT_EQ(again.state, State::repaired);
    EXPECT_EQ(again.message,
        QStringLiteral("TAV loaded shortcuts.json with safety restrictions: ") + collectionNote);

    // 2001 with the last one paused is a restricted list, and it saves.
    over[2000].isEnabled = false;
    store().save(over);
    EXPECT_EQ(readBytes(shortcutsPath), ShortcutStore::encode(over));
}

TEST_F(ShortcutStoreTest, ConflictingEnabledShortcutsOnLoadKeepTheFirst)
{
    ShortcutBinding inEditor = keyShortcut(0, QStringLiteral("Editor"));
    inEditor.applicationScope = appScope(QStringLiteral("com.example.Editor"));
    ShortcutBinding inEditorAgain = keyShortcut(0, QStringLiteral("Editor again"));
    inEditorAgain.applicationScope = appScope(QStringLiteral("COM.EXAMPLE.EDITOR"));
    const ShortcutBinding everywhere = keyShortcut(0, QStringLiteral("Everywhere"));
    ShortcutBinding held = keyShortcut(0, QStringLiteral("Held"));
    held.activationMode = ShortcutActivationMode::holdToTrigger;
    const ShortcutBinding everywhereAgain = keyShortcut(0, QStringLiteral("Everywhere again"));
    const QList<ShortcutBinding> list{inEditor, inEditorAgain, everywhere, held, everywhereAgain};
    const QByteArray bytes = ShortcutStore::encode(list);
    writeRaw(shortcutsPath, bytes, 0600);

    const auto loaded = load();
    EXPECT_EQ(loaded.state, State::repaired);
    const QList<ShortcutBinding> expected{
        inEditor, paused(inEditorAgain), everywhere, held, paused(everywhereAgain)};
    EXPECT_EQ(loaded.value, expected);
    EXPECT_EQ(loaded.message, overlappingNote);
    EXPECT_EQ(readBytes(shortcutsPath), ShortcutStore::encode(expected));
    EXPECT_EQ(load().state, State::valid);

    // Pre-write validation: a paused duplicate trigger passes, two enabled ones do not.
    EXPECT_NO_THROW(ShortcutStore::validateForPersistence(expected));
    EXPECT_EQ(errorTextOf([&] { ShortcutStore::validateForPersistence(list); }),
        QStringLiteral("TAV cannot persist overlapping enabled shortcut activations."));
}

TEST_F(ShortcutStoreTest, InvalidListsAreRefusedOnSaveAndLeaveTheFilesAlone)
{
    const ShortcutBinding a = keyShortcut(0);
    ShortcutBinding sameID = keyShortcut(1);
    sameID.id = a.id;
    ShortcutBinding blankName = keyShortcut(2, QStringLiteral("  "));
    // Persistable while paused, not while enabled.
    const ShortcutBinding longName = keyShortcut(3, QString(201, QLatin1Char('n')));
    ShortcutBinding offGrid = paused(keyShortcut(4));
    offGrid.holdDuration = 1.1;
    const QString incomplete = QStringLiteral("TAV cannot persist an incomplete shortcut.");
    const QString duplicates = QStringLiteral("TAV cannot persist duplicate shortcut IDs.");
    const QString overlapping
        = QStringLiteral("TAV cannot persist overlapping enabled shortcut activations.");
    const struct {
        const char* label;
        QList<ShortcutBinding> list;
        QString error;
    } cases[] = {
        {"blank name", {a, blankName}, incomplete},
        {"enabled 201-character name", {longName}, incomplete},
        {"hold duration off the grid", {offGrid}, incomplete},
        {"repeated id", {a, sameID}, duplicates},
        {"repeated paused id", {paused(a), paused(sameID)}, duplicates},
        {"shared trigger", {a, keyShortcut(0)}, overlapping},
        {"first failure wins", {a, keyShortcut(0), blankName}, overlapping},
        {"incomplete before duplicate", {a, blankName, sameID}, incomplete},
    };

    store().save({keyShortcut(7)});
    store().save({keyShortcut(8)});
    const DirectorySnapshot before = snapshotOf(dataDirectory);
    ASSERT_EQ(before.files.size(), 2);
    for (const auto& c : cases) {
        EXPECT_EQ(errorTextOf([&] { ShortcutStore::validateForPersistence(c.list); }), c.error) << c.label;
        EXPECT_EQ(errorTextOf([&] { store().save(c.list); }), c.error) << c.label;
        EXPECT_EQ(snapshotOf(dataDirectory), before) << c.label;
    }
    EXPECT_NO_THROW(ShortcutStore::validateForPersistence({}));
    EXPECT_NO_THROW(ShortcutStore::validateForPersistence({a, paused(keyShortcut(0)), paused(longName)}));
}

TEST_F(ShortcutStoreTest, ShortcutsOfMissingFoldersMoveToTheRoot)
{
    const QUuid kept = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    ShortcutBinding inKept = keyShortcut(0);
    inKept.folderID = kept;
    ShortcutBinding inGone = keyShortcut(1);
    inGone.folderID = gone;
    ShortcutBinding alsoGone = paused(keyShortcut(2));
    alsoGone.folderID = gone;
    const ShortcutBinding atRoot = keyShortcut(3);

    ShortcutBinding movedOut = inGone;
    movedOut.folderID.reset();
    ShortcutBinding alsoMovedOut = alsoGone;
    alsoMovedOut.folderID.reset();
    EXPECT_EQ(ShortcutStore::detachingMissingFolders({inGone, inKept, atRoot, alsoGone}, {kept}),
        (QList<ShortcutBinding>{movedOut, inKept, atRoot, alsoMovedOut}));
    ShortcutBinding keptMovedOut = inKept;
    keptMovedOut.folderID.reset();
    EXPECT_EQ(ShortcutStore::detachingMissingFolders({inKept, inGone}, {}),
        (QList<ShortcutBinding>{keptMovedOut, movedOut}));
}

TEST_F(ShortcutStoreTest, ACorruptFileRecoversFromACleanBackupOrIsKeptAside)
{
    const QList<ShortcutBinding> older{keyShortcut(0), keyShortcut(1)};
    store().save(older);
    store().save({keyShortcut(2)});
    const QByteArray backup = readBytes(shortcutsBackupPath);
    ASSERT_EQ(backup, ShortcutStore::encode(older));

    const QByteArray corrupt = "[{\"id\": ";
    writeRaw(shortcutsPath, corrupt, 0600);
    const auto recovered = load();
    EXPECT_EQ(recovered.state, State::recoveredFromBackup);
    EXPECT_EQ(recovered.value, older);
    EXPECT_EQ(
        recovered.message, QStringLiteral("TAV recovered shortcuts.json from its last-known-good backup."));
    ASSERT_TRUE(recovered.damagedFileURL);
    EXPECT_EQ(readBytes(*recovered.damagedFileURL), corrupt);
    EXPECT_EQ(readBytes(shortcutsPath), backup);
    EXPECT_EQ(readBytes(shortcutsBackupPath), backup);

    // A backup that needs repair is still promoted, and says so.
    writeRaw(shortcutsBackupPath, ShortcutStore::encode({keyShortcut(0), keyShortcut(0)}), 0600);
    writeRaw(shortcutsPath, "{}", 0600);
    const auto repairedBackup = load();
    EXPECT_EQ(repairedBackup.state, State::recoveredFromBackup);
    EXPECT_EQ(repairedBackup.message,
        QStringLiteral(
            "TAV recovered shortcuts.json from its last-known-good backup. The backup also required "
            "attention: ")
            + overlappingNote);
    ASSERT_TRUE(repairedBackup.value);
    EXPECT_EQ(readBytes(shortcutsPath), ShortcutStore::encode(*repairedBackup.value));

    // Without a backup the damaged bytes stay where they are, and no save may replace them.
    SecurePersistenceFile::removeIfExists(shortcutsBackupPath);
    writeRaw(shortcutsPath, corrupt, 0600);
    const QStringList copiesBefore = damagedCopiesIn(dataDirectory);
    const auto lost = load();
    EXPECT_EQ(lost.state, State::unrecoverableCorruption);
    EXPECT_EQ(lost.value, std::nullopt);
    EXPECT_EQ(lost.message,
        QStringLiteral(
            "TAV could not decode shortcuts.json, and no valid backup is available. The damaged data "
            "was not overwritten."));
    ASSERT_TRUE(lost.damagedFileURL);
    EXPECT_FALSE(copiesBefore.contains(*lost.damagedFileURL));
    EXPECT_EQ(readBytes(*lost.damagedFileURL), corrupt);
    EXPECT_EQ(readBytes(shortcutsPath), corrupt);

    const DirectorySnapshot before = snapshotOf(dataDirectory);
    EXPECT_EQ(errorTextOf([&] { store().save({keyShortcut(3)}); }),
        QStringLiteral("TAV could not verify the existing saved data, so it was not replaced."));
    EXPECT_EQ(snapshotOf(dataDirectory), before);
}

// MARK: The store's reader, which parses again only the elements that changed

namespace {

struct Reading {
    std::optional<Decoded> decoded;
    QString error;
};

Reading readingOf(const std::function<Decoded()>& read)
{
    Reading reading;
    reading.error = errorTextOf([&] { reading.decoded = read(); });
    return reading;
}

/// Whatever the store's reader read before, it must answer exactly as the full read of the bytes.
void expectSameAsTheFullRead(const ShortcutStore& store, const QByteArray& bytes, const std::string& label)
{
    const Reading fast = readingOf([&] { return store.codec().decode(bytes); });
    const Reading full = readingOf([&] { return ShortcutStore::decodeAndRepair(bytes); });
    ASSERT_EQ(fast.error, full.error) << label;
    ASSERT_EQ(fast.decoded.has_value(), full.decoded.has_value()) << label;
    if (!full.decoded)
        return;
    Decoded expected = *full.decoded;
    ASSERT_EQ(fast.decoded->value.size(), expected.value.size()) << label;
    const QByteArray lowerBytes = bytes.toLower();
    const ReferenceDate now = referenceDateNow();
    for (qsizetype i = 0; i < expected.value.size(); ++i) {
        // An element stored without a usable id or creation date is given a fresh one on every
        // read; no other difference is allowed.
        const ShortcutBinding& read = fast.decoded->value[i];
        ShortcutBinding& wanted = expected.value[i];
        if (read.id != wanted.id) {
            EXPECT_FALSE(lowerBytes.contains(uuidString(read.id).toLower().toUtf8())) << label << " #" << i;
            EXPECT_FALSE(lowerBytes.contains(uuidString(wanted.id).toLower().toUtf8())) << label << " #" << i;
            wanted.id = read.id;
        }
        if (read.createdAt != wanted.createdAt) {
            EXPECT_LT(std::abs(read.createdAt - now), 60) << label << " #" << i;
            EXPECT_LT(std::abs(wanted.createdAt - now), 60) << label << " #" << i;
            wanted.createdAt = read.createdAt;
        }
    }
    EXPECT_EQ(*fast.decoded, expected) << label;
}

QByteArray compact(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(ShortcutStoreTest, TheStoresReaderAnswersAsTheFullReadWhateverItReadBefore)
{
    const QList<ShortcutBinding> list = mixedShortcuts(40);
    const QByteArray clean = ShortcutStore::encode(list);
    QList<ShortcutBinding> renamed = list;
    renamed[7].name += QStringLiteral(" (edited)");
    QList<ShortcutBinding> swapped = list;
    swapped.swapItemsAt(3, 30);
    QList<ShortcutBinding> shorter = list;
    shorter.removeAt(12);
    ShortcutBinding conflicting = list[5];
    conflicting.id = QUuid::createUuid();
    const QJsonArray elements = QJsonDocument::fromJson(clean).array();
    const auto withElement = [&](qsizetype at, const QJsonValue& element) {
        QJsonArray changed = elements;
        changed.insert(at, element);
        return QJsonDocument(changed).toJson();
    };
    const QJsonObject legacyScope{{"kind", "specificApplication"}, {"bundleIdentifier", "com.example.Editor"},
        {"displayName", "Editor"}};
    const QByteArray withoutID = withElement(0, storedWith(keyShortcut(90), "id", QJsonValue::Undefined));

    // In this order, so each file is read with the elements of the one before remembered.
    const struct {
        const char* label;
        QByteArray bytes;
    } files[] = {
        {"clean", clean},
        {"clean again", clean},
        {"one renamed", ShortcutStore::encode(renamed)},
        {"two swapped", ShortcutStore::encode(swapped)},
        {"one removed", ShortcutStore::encode(shorter)},
        {"one repeated", withElement(40, elements[9])},
        {"a conflicting copy", withElement(40, stored(conflicting))},
        {"one without an id", withoutID},
        {"the same without an id again", withoutID},
        {"a legacy scope", withElement(2, storedWith(keyShortcut(91), "applicationScope", legacyScope))},
        {"no folder key", withElement(2, storedWith(keyShortcut(92), "folderID", QJsonValue::Undefined))},
        {"a paused copy", withElement(2, stored(paused(list[5])))},
        {"an element that is not an object", withElement(20, 7)},
        {"compact", compact(clean)},
        {"cut short", clean.left(clean.size() / 2)},
        {"not an array", "{}"},
        {"empty", "[]"},
        {"clean at last", clean},
    };
    const ShortcutStore store;
    for (const auto& file : files)
        expectSameAsTheFullRead(store, file.bytes, file.label);
}

TEST_F(ShortcutStoreTest, TheStoresReaderAnswersAsTheFullReadOnDamagedBytes)
{
    // Seeded single-byte damage of a remembered file: mostly broken JSON, sometimes a changed value
    // that still parses.
    const QByteArray clean = ShortcutStore::encode(mixedShortcuts(4));
    const QByteArray meaningful = R"({}[]",:\ 0a-e.)";
    QRandomGenerator rng(20261226);
    const ShortcutStore store;
    for (int round = 0; round < 600; ++round) {
        store.codec().decode(clean);
        QByteArray damaged = clean;
        const qsizetype at = rng.bounded(clean.size());
        const char byte
            = rng.bounded(4) == 0 ? char(rng.bounded(256)) : meaningful[rng.bounded(meaningful.size())];
        switch (rng.bounded(3)) {
        case 0:
            damaged[at] = byte;
            break;
        case 1:
            damaged.insert(at, byte);
            break;
        default:
            damaged.remove(at, 1);
            break;
        }
        expectSameAsTheFullRead(store, damaged, "round " + std::to_string(round));
    }
}

TEST_F(ShortcutStoreTest, TheStoresReaderKeepsItsOwnCopyOfBytesItDoesNotOwn)
{
    const QByteArray file = ShortcutStore::encode(mixedShortcuts(3));
    const ShortcutStore store;
    {
        QByteArray buffer(file.constData(), file.size());
        store.codec().decode(QByteArray::fromRawData(buffer.constData(), buffer.size()));
        buffer.fill('x');
    }
    // The next read compares its elements with the remembered ones, which must not be the freed
    // buffer (AddressSanitizer would see the read).
    expectSameAsTheFullRead(store, file, "after the caller's buffer is gone");
}

namespace {

/// The one-shortcut file: equal shortcuts can differ in it (an application's display name).
QByteArray storedFormOf(const ShortcutBinding& binding)
{
    return ShortcutStore::encode({binding});
}

} // namespace

TEST(ProvenShortcutElements, RandomEditsWriteTheBytesOfAFreshEncodeAndNoEntryOutlivesAChange)
{
    QRandomGenerator rng(33);
    QList<ShortcutBinding> list = mixedShortcuts(2000);
    ProvenShortcutElements proven;
    QSet<QUuid> removed;
    QSet<QUuid> touched;
    int next = 2000;
    const auto position = [&] { return qsizetype(rng.bounded(int(list.size()))); };

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int edits = 1 + rng.bounded(6);
        for (int e = 0; e < edits && !list.isEmpty(); ++e) {
            const qsizetype p = position();
            switch (rng.bounded(9)) {
            case 0: {
                const ShortcutBinding added = randomShortcut(rng, next++);
                list.insert(p, added);
                touched.insert(added.id);
                break;
            }
            case 1:
                removed.insert(list.takeAt(p).id);
                break;
            case 2:
                list.move(p, position());
                break;
            case 3:
                list[p].name += QStringLiteral(" (edited)");
                break;
            case 4:
                list[p].createdAt += 1.5;
                break;
            case 5:
                list[p].isEnabled = !list[p].isEnabled;
                break;
            case 6:
            case 7: {
                // Changes equality does not see: the display name, the identifier's case.
                ShortcutApplicationScope& scope = list[p].applicationScope;
                if (scope.isAll())
                    break;
                ShortcutApplication& app = scope.applications.first();
                if (rng.bounded(2))
                    app.displayName += QStringLiteral(" Pro");
                else
                    app.bundleIdentifier = app.bundleIdentifier.toUpper();
                break;
            }
            case 8: {
                // A damaged element repaired on load: it comes back with a fresh id.
                QByteArray damaged = ShortcutStore::encode(list);
                const QByteArray id = uuidString(list[p].id).toUtf8();
                ASSERT_EQ(damaged.count(id), 1);
                damaged.replace(id, "not-an-id");
                const Decoded repaired = ShortcutStore::decodeAndRepair(damaged);
                ASSERT_FALSE(repaired.notes().isEmpty());
                removed.insert(list[p].id);
                list = repaired.value;
                touched.insert(list[p].id);
                break;
            }
            }
            if (p < list.size())
                touched.insert(list[p].id);
        }
        // As every edit does: nothing enabled past the active limit.
        for (qsizetype p = ShortcutStore::maximumActiveShortcuts; p < list.size(); ++p)
            list[p].isEnabled = false;

        const QByteArray bytes = proven.encodeProven(list);
        ASSERT_EQ(bytes, ShortcutStore::encode(list));
        if (round % 8 == 0) {
            ASSERT_EQ(ProvenShortcutElements().encodeProven(list), bytes);
        }
        ASSERT_EQ(proven.provenCount(), list.size());
        for (const ShortcutBinding& b : list) {
            removed.remove(b.id);
            const std::optional<ShortcutBinding> entry = proven.provenShortcut(b.id);
            ASSERT_TRUE(entry.has_value());
            ASSERT_EQ(*entry, b);
            if (touched.contains(b.id)) {
                ASSERT_EQ(storedFormOf(*entry), storedFormOf(b));
            }
        }
        touched.clear();
        for (const QUuid& id : removed)
            ASSERT_FALSE(proven.provenShortcut(id).has_value());
    }

    // Empty, and back.
    EXPECT_EQ(proven.encodeProven({}), ShortcutStore::encode({}));
    EXPECT_EQ(proven.provenCount(), 0);
    EXPECT_EQ(proven.encodeProven(list), ShortcutStore::encode(list));
}

// A save asks the store's earlier readings for each shortcut it has not proven yet, once, and
// writes the same bytes whatever they answer: a reading of another shortcut proves nothing.
TEST(ProvenShortcutElements, EarlierReadingsAreAskedOnceAndChangeNoByte)
{
    QList<ShortcutBinding> list = mixedShortcuts(6);
    int asked = 0;
    bool misread = false;
    // As the store's reader reads a text: each element decoded on its own.
    const ProvenShortcutElements::CleanReading known
        = [&](QByteArrayView text) -> std::optional<ShortcutBinding> {
        ++asked;
        Decoded decoded = ShortcutStore::decodeAndRepair("[" + text.toByteArray() + "]");
        if (!decoded.notes().isEmpty() || decoded.value.size() != 1)
            return std::nullopt;
        if (misread)
            decoded.value.first().name += QStringLiteral(" (other)");
        return decoded.value.first();
    };

    ProvenShortcutElements proven;
    EXPECT_EQ(proven.encodeProven(list, known), ShortcutStore::encode(list));
    EXPECT_EQ(asked, list.size());
    EXPECT_EQ(proven.encodeProven(list, known), ShortcutStore::encode(list));
    EXPECT_EQ(asked, list.size()) << "a proven shortcut was looked up again";
    list[2].name += QStringLiteral(" (edited)");
    EXPECT_EQ(proven.encodeProven(list, known), ShortcutStore::encode(list));
    EXPECT_EQ(asked, list.size() + 1);

    misread = true;
    ProvenShortcutElements misled;
    EXPECT_EQ(misled.encodeProven(list, known), ShortcutStore::encode(list));
    for (const ShortcutBinding& b : list)
        EXPECT_EQ(storedFormOf(*misled.provenShortcut(b.id)), storedFormOf(b));
}

TEST(ProvenShortcutElements, WhatWouldNotReadBackIsRefusedAndChangesNothing)
{
    const QList<ShortcutBinding> list = mixedShortcuts(3);
    ProvenShortcutElements proven;
    const QByteArray bytes = proven.encodeProven(list);

    QList<ShortcutBinding> offTheGrid = list;
    offTheGrid[1].holdDuration = 0.6;
    QList<ShortcutBinding> pastTheLimit = mixedShortcuts(ShortcutStore::maximumActiveShortcuts + 1);
    const struct {
        const char* label;
        QList<ShortcutBinding> list;
    } cases[] = {
        {"a hold duration the writer rounds", offTheGrid},
        {"an enabled shortcut past the active limit", pastTheLimit},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorTextOf([&] { proven.encodeProven(c.list); }),
            PersistenceError::encodedDataInvalid().description())
            << c.label;
        EXPECT_EQ(proven.provenCount(), list.size()) << c.label;
        EXPECT_EQ(storedFormOf(*proven.provenShortcut(list[1].id)), storedFormOf(list[1])) << c.label;
    }
    EXPECT_EQ(proven.encodeProven(list), bytes);
}
