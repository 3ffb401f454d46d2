/*
 * Checks how a list of shortcut folders is read, repaired, validated and written. The earlier
 * tests work on bytes in memory: damaged JSON goes through decodeAndRepair, and the outcome must
 * pass validateForPersistence and survive encode and a second decode unchanged. The fixture tests
 * put the same codec behind a SecurePersistenceFile in the test's own data directory. There a load
 * writes the repaired list back, and a save refuses a list that re-reading would change.
 */
#include "TAV/model/ShortcutJSON.h"
#include "TAV/storage/ShortcutFolderStore.h"

#include "support/JSONMutation.h"
#include "support/PersistenceFixtures.h"
#include "fixtures/ShortcutFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::test;

namespace {

// These texts are compared word for word. The notes come back sorted by text, so the constants
// stand in that order: "A folder name" sorts before "A folder with", and both sort before "Folder"
// and "One".
const QString kRepaired = QStringLiteral("A folder name or order value was repaired.");
const QString kDuplicate = QStringLiteral("A folder with a duplicate ID was isolated.");
const QString kInvalidName = QStringLiteral("A folder with an invalid name was isolated.");
const QString kOrdering = QStringLiteral("Folder ordering was normalized.");
const QString kMalformed = QStringLiteral("One or more malformed folders were isolated.");

/// A UUID whose string ends in the given digit, so that tests control the id order.
QString idText(int digit)
{
    // The number is padded with zeros to 12 decimal digits, so 3 gives
    // 00000000-0000-0000-0000-000000000003.
    return QStringLiteral("00000000-0000-0000-0000-%1").arg(digit, 12, 10, QLatin1Char('0'));
}

// The order and the date are QJsonValue so that a case can pass a value of the wrong type, such as
// "0" or 0.5. Folders left at the default date tie on it, so a case whose result depends on dates
// passes its own.
QJsonObject folderObject(int id, const QString& name, QJsonValue sortOrder, QJsonValue createdAt = 100.0)
{
    return {{"id", idText(id)}, {"name", name}, {"sortOrder", sortOrder}, {"createdAt", createdAt}};
}

QByteArray bytesOf(const QJsonArray& array)
{
    return QJsonDocument(array).toJson();
}

/// "name@sortOrder#id" per folder, in list order.
QStringList summary(const QList<ShortcutFolder>& folders)
{
    QStringList out;
    // Only the last digit of the id is shown, which tells apart the ids 1 to 9 that idText makes
    // here. A folder "Work" with order 0 and id 1 reads as "Work@0#1".
    for (const ShortcutFolder& f : folders)
        out.append(QStringLiteral("%1@%2#%3").arg(f.name).arg(f.sortOrder).arg(uuidString(f.id).right(1)));
    return out;
}

} // namespace

TEST(ShortcutFolderStore, DecodeAndRepairTable)
{
    // The longest name that is accepted, next to one that is a single character too long.
    const QString eighty(80, QLatin1Char('x'));
    const QString eightyOne(81, QLatin1Char('y'));
    const struct {
        const char* label;
        // A bad element costs only itself, not the list. An id counts as taken only once a folder
        // with it was accepted: when the first of two equal ids has a blank name, the second is
        // kept and no duplicate is noted.
        QJsonArray input;
        // Survivors are ordered by sortOrder, then date, then id, and renumbered from 0. With
        // orders 0, -3, 0 and dates 5, 1, 1 for ids 4, 3, 2, the -3 first becomes 0. Ids 2 and 3
        // then tie on date and sort by id, and id 4 comes last, giving 2, 3, 4 with orders 0, 1,
        // 2.
        QStringList folders;
        // The ordering note depends on the numbers, not on the position in the file: orders 1, 0
        // are merely sorted and give no note, while 5, 5, 9 become 0, 1, 2 and do.
        QStringList notes;
    } cases[] = {
        {"empty array", {}, {}, {}},
        {"clean list", {folderObject(1, "A", 0, 1.0), folderObject(2, "B", 1, 2.0)}, {"A@0#1", "B@1#2"}, {}},
        {"surrounding whitespace", {folderObject(1, "  Work  ", 0)}, {"Work@0#1"}, {kRepaired}},
        {"newline and tab around the name", {folderObject(1, "\n\tWork\t\n", 0)}, {"Work@0#1"}, {kRepaired}},
        {"80 characters kept, 81 dropped", {folderObject(1, eighty, 0), folderObject(2, eightyOne, 1)},
            {eighty + "@0#1"}, {kInvalidName}},
        {"only spaces", {folderObject(1, "   ", 0)}, {}, {kInvalidName}},
        {"empty name", {folderObject(1, "", 0)}, {}, {kInvalidName}},
        {"duplicate id: first wins", {folderObject(1, "First", 0, 1.0), folderObject(1, "Second", 1, 2.0)},
            {"First@0#1"}, {kDuplicate}},
        {"duplicate id after an invalid first",
            {folderObject(1, " ", 0, 1.0), folderObject(1, "Second", 0, 2.0)}, {"Second@0#1"},
            {kInvalidName}},
        {"5, 5, 9 renumbered",
            {folderObject(1, "A", 5, 1.0), folderObject(2, "B", 5, 2.0), folderObject(3, "C", 9, 3.0)},
            {"A@0#1", "B@1#2", "C@2#3"}, {kOrdering}},
        {"out of file order sorted", {folderObject(1, "Late", 1, 1.0), folderObject(2, "Early", 0, 2.0)},
            {"Early@0#2", "Late@1#1"}, {}},
        {"negative sortOrder joins the zeros by date, then by id",
            {folderObject(4, "Zero late", 0, 5.0), folderObject(3, "Neg", -3, 1.0),
                folderObject(2, "Zero tie", 0, 1.0)},
            {"Zero tie@0#2", "Neg@1#3", "Zero late@2#4"}, {kRepaired, kOrdering}},
        {"missing createdAt", {without(folderObject(1, "Gone", 0), "createdAt"), folderObject(2, "Kept", 0)},
            {"Kept@0#2"}, {kMalformed}},
        {"fractional sortOrder", {folderObject(1, "Gone", 0.5), folderObject(2, "Kept", 0)}, {"Kept@0#2"},
            {kMalformed}},
        {"malformed elements",
            {QJsonValue(3), QJsonValue("text"), QJsonValue(QJsonValue::Null), QJsonArray{},
                without(folderObject(1, "No id", 0), "id"), without(folderObject(2, "No name", 0), "name"),
                without(folderObject(3, "No order", 0), "sortOrder"),
                QJsonObject{{"id", "not-a-uuid"}, {"name", "Bad id"}, {"sortOrder", 0}, {"createdAt", 1.0}},
                QJsonObject{{"id", idText(5)}, {"name", 7}, {"sortOrder", 0}, {"createdAt", 1.0}},
                folderObject(6, "String order", "0"), folderObject(7, "Text date", 0, "2001-01-01T00:00:00Z"),
                folderObject(8, "Too big order", 1e19), folderObject(9, "Kept", 0)},
            {"Kept@0#9"}, {kMalformed}},
        {"unknown keys ignored",
            {QJsonObject{
                {"id", idText(1)}, {"name", "A"}, {"sortOrder", 0}, {"createdAt", 1.0}, {"colour", "red"}}},
            {"A@0#1"}, {}},
        {"every kind of damage, each note once and sorted",
            {folderObject(1, " A ", 3, 1.0), folderObject(2, " B ", 4, 2.0), folderObject(1, "Dup", 5, 3.0),
                folderObject(1, "Dup again", 6, 4.0), folderObject(3, "", 7, 5.0),
                folderObject(4, " ", 8, 6.0), QJsonValue(1), QJsonValue(2)},
            {"A@0#1", "B@1#2"}, {kRepaired, kDuplicate, kInvalidName, kOrdering, kMalformed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PersistenceDecoded<QList<ShortcutFolder>> decoded
            = ShortcutFolderStore::decodeAndRepair(bytesOf(c.input));
        EXPECT_EQ(summary(decoded.value), c.folders);
        // Whole lists are compared, so a repeated note or a different order fails too. The last
        // case has two folders of most kinds of damage and still expects each text once.
        EXPECT_EQ(decoded.repairNotes, c.notes);
        EXPECT_TRUE(decoded.restrictionNotes.isEmpty());
        EXPECT_TRUE(decoded.migrationNotes.isEmpty());
        // The flag marks a folder that still needs repair, so it must be cleared on what the
        // repair hands out.
        for (const ShortcutFolder& folder : decoded.value)
            EXPECT_FALSE(folder.decodingRequiresRepair);
        // Whatever the repair produced may be written and reads back unchanged.
        EXPECT_NO_THROW(ShortcutFolderStore::validateForPersistence(decoded.value));
        // Repair has to settle in one pass. If its output needed a further repair, each load could
        // change the list again.
        const auto again = ShortcutFolderStore::decodeAndRepair(ShortcutFolderStore::encode(decoded.value));
        EXPECT_EQ(again.value, decoded.value);
        EXPECT_TRUE(again.notes().isEmpty());
    }
}

TEST(ShortcutFolderStore, BytesThatAreNotAJsonArrayThrow)
{
    // Damage inside an array is isolated with a note, but without an array there is no list to
    // rescue. The bytes "[{}" begin as an array and still throw, because the text does not parse
    // as a whole.
    for (const char* bytes : {"{}", "{\"id\": 1}", "\"folders\"", "3", "", "[{}", "not json"}) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(ShortcutFolderStore::decodeAndRepair(bytes), JSONReadError);
    }
}

TEST(ShortcutFolderStore, ValidationRefusesBrokenListsWithTheOneText)
{
    EXPECT_NO_THROW(ShortcutFolderStore::validateForPersistence({}));
    EXPECT_NO_THROW(ShortcutFolderStore::validateForPersistence(numberedFolders(3)));
    // The stored name need not be trimmed here; the round trip of the save refuses it.
    QList<ShortcutFolder> padded = numberedFolders(1);
    padded[0].name = QStringLiteral("  Padded  ");
    EXPECT_NO_THROW(ShortcutFolderStore::validateForPersistence(padded));

    for (const LabelledFolders& broken : brokenFolderLists()) {
        SCOPED_TRACE(broken.label);
        // A try block is used because both the kind and the text of the error are checked. An
        // exception of another type is not caught here and fails the test.
        try {
            ShortcutFolderStore::validateForPersistence(broken.folders);
            ADD_FAILURE() << "accepted";
        } catch (const PersistenceError& error) {
            EXPECT_EQ(error.kind(), PersistenceError::Kind::invalidCollection);
            EXPECT_EQ(
                error.description(), QStringLiteral("TAV cannot persist invalid or duplicate folders."));
        }
    }
}

TEST(ShortcutFolderStore, EncodesSortedKeysUpperCaseIdsAndReferenceSeconds)
{
    QList<ShortcutFolder> folders = numberedFolders(2);
    // The id needs hex letters, since upper case cannot be seen in digits. QUuid's own text form
    // is lower case.
    folders[0].id = QUuid(QStringLiteral("{abcdef01-2345-6789-abcd-ef0123456789}"));
    folders[1].createdAt = 123.25;
    const QByteArray bytes = ShortcutFolderStore::encode(folders);

    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(array.size(), 2);
    // QJsonObject returns its keys sorted whatever the text looked like, so this proves only which
    // keys exist. Their order in the file is checked on the bytes below.
    EXPECT_EQ(array[0].toObject().keys(), (QStringList{"createdAt", "id", "name", "sortOrder"}));
    EXPECT_EQ(array[0]["id"].toString(), QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    EXPECT_EQ(array[1]["createdAt"].toDouble(), 123.25);
    // Keys appear in ascending order in the text itself, and the text is indented.
    const QByteArray first = bytes.left(bytes.indexOf('}'));
    // The slice ends at the first closing brace and so covers the first folder only; keys of the
    // second cannot satisfy these comparisons.
    EXPECT_LT(first.indexOf("\"createdAt\""), first.indexOf("\"id\""));
    EXPECT_LT(first.indexOf("\"id\""), first.indexOf("\"name\""));
    EXPECT_LT(first.indexOf("\"name\""), first.indexOf("\"sortOrder\""));
    EXPECT_TRUE(bytes.contains("\n    "));

    // Equality also shows that the upper-case id parses back to the same QUuid and that the
    // fraction in 123.25 is kept.
    const auto decoded = ShortcutFolderStore::decodeAndRepair(bytes);
    EXPECT_EQ(decoded.value, folders);
    EXPECT_TRUE(decoded.notes().isEmpty());
}

// Fixture for the tests that use the disk. The store is made on request because gtest constructs
// the fixture, with its members, before it calls SetUp.
class ShortcutFolderStoreFileTest : public DataHomeTest {
protected:
    // Built after SetUp has pointed the data directory at this test's own folder.
    ShortcutFolderStore makeStore() const { return ShortcutFolderStore(); }
};

TEST_F(ShortcutFolderStoreFileTest, GuardedLoadRewritesARepairedFileOnce)
{
    const ShortcutFolderStore store = makeStore();
    const QString path = store.persistenceFile().fileURL();
    EXPECT_EQ(path, dataDirectory + "/folders.json");
    // Three kinds of damage in one file: a padded name, a gap from order 0 to 5, and an element
    // that is no object.
    writeRaw(path, bytesOf({folderObject(1, "  Work  ", 0), folderObject(2, "Home", 5), QJsonValue(4)}));

    const auto first = store.persistenceFile().load(QList<ShortcutFolder>{}, ShortcutFolderStore::codec());
    EXPECT_EQ(first.state, PersistenceLoadState::repaired);
    ASSERT_TRUE(first.value);
    EXPECT_EQ(summary(*first.value), (QStringList{"Work@0#1", "Home@1#2"}));
    // The message is the sorted notes joined by single spaces.
    EXPECT_EQ(first.message, kRepaired + " " + kOrdering + " " + kMalformed);
    ASSERT_TRUE(first.damagedFileURL);

    // The state valid, with no further repair, shows that the first load wrote the repaired list
    // back to the file.
    const auto second = store.persistenceFile().load(QList<ShortcutFolder>{}, ShortcutFolderStore::codec());
    EXPECT_EQ(second.state, PersistenceLoadState::valid);
    EXPECT_EQ(second.value, first.value);
}

TEST_F(ShortcutFolderStoreFileTest, SaveRefusesAListThatIsNotInStoredForm)
{
    const auto& codec = ShortcutFolderStore::codec();
    const SecurePersistenceFile file = makeStore().persistenceFile();
    // With no file yet, the load reports a state of its own, so a first start can be told from a
    // stored empty list.
    EXPECT_EQ(file.load(QList<ShortcutFolder>{}, codec).state, PersistenceLoadState::missing);

    QList<ShortcutFolder> folders = numberedFolders(2);
    file.save(folders, codec, PersistenceFaultPoint::writePrimary);
    EXPECT_EQ(modeOf(file.fileURL()), mode_t(0600));

    // Valid by the rule, but the re-read would trim it: refused, nothing replaced.
    QList<ShortcutFolder> padded = folders;
    padded[0].name = QStringLiteral(" Folder 0 ");
    EXPECT_THROW(file.save(padded, codec, PersistenceFaultPoint::writePrimary), PersistenceError);
    QList<ShortcutFolder> duplicate = folders;
    // Unlike the padded name, a repeated id already breaks validateForPersistence.
    duplicate[1].id = duplicate[0].id;
    EXPECT_THROW(file.save(duplicate, codec, PersistenceFaultPoint::writePrimary), PersistenceError);

    // Reading the first list back shows that neither refused save touched the file.
    const auto loaded = file.load(QList<ShortcutFolder>{}, codec);
    EXPECT_EQ(loaded.state, PersistenceLoadState::valid);
    EXPECT_EQ(loaded.value, folders);
}
