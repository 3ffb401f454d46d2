/*
 * Checks the preset document that carries shortcuts and their folders from one user to another.
 * Layouts built by the helpers are either exported to a file and imported again, or encoded to
 * JSON, altered in one place and passed to fromData. Refusals are compared by the kind of
 * PresetError, while a path that cannot be opened or written gives a FileSystemError. The last
 * tests cover sources that are not regular files and randomly damaged documents.
 */
#include "TAV/storage/ShortcutPresetDocument.h"

#include "TAV/model/ShortcutJSON.h"
#include "TAV/storage/SecurePersistenceFile.h"

#include "support/JSONMutation.h"
#include "fixtures/MixedShortcuts.h"
#include "support/PersistenceFixtures.h"
#include "support/PresetErrors.h"
#include "fixtures/ShortcutFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;
using E = PresetError::Kind;

// Only the trigger depends on the code; the action is the same each time. Different codes
// therefore never clash, and calling it twice with one code gives two enabled shortcuts with the
// same trigger.
ShortcutBinding keyBinding(qint64 code)
{
    return makeBinding(
        ShortcutTrigger::keyboard({code}, M::command), ShortcutAction::keyboard(11, M::command));
}

/// A layout with two folders, a shortcut in each and one in My Shortcuts; dates with fractions.
ShortcutPreset::Layout sampleLayout()
{
    ShortcutPreset::Layout layout{numberedFolders(2), {keyBinding(1), keyBinding(2), keyBinding(3)}};
    // The fractions show the cut to whole seconds: 800000000.75 is carried as 800000000.
    layout.folders[0].createdAt = 800000000.75;
    // Filing is by folder id, not by position, so a binding is valid only together with the folder
    // that has its id.
    layout.bindings[0].folderID = layout.folders[0].id;
    layout.bindings[1].folderID = layout.folders[1].id;
    layout.bindings[1].createdAt = 800000001.5;
    // The third shortcut keeps no folderID. Tests that need a valid shortcut without any folders
    // take it with bindings.mid(2).
    layout.bindings[2].applicationScope = appsScope(3);
    layout.bindings[2].isEnabled = false;
    return layout;
}

/// The JSON object of a document holding `layout`.
QJsonObject documentObject(const ShortcutPreset::Layout& layout = sampleLayout(), qint64 version = 3)
{
    // The fields are set directly and encoded without the checks of exportDocument. That lets the
    // tests build documents an export would refuse, such as two shortcuts with one trigger, or
    // version 1 with folders still in it.
    ShortcutPresetDocument document;
    document.formatVersion = version;
    document.name = QStringLiteral("Shared");
    document.folders = layout.folders;
    document.bindings = layout.bindings;
    document.exportedAt = 800000100.0;
    return document.encode();
}

/// `o` with element `index` of its array `key` replaced by `f` of it.
QJsonObject editElement(
    QJsonObject o, const char* key, int index, const std::function<QJsonValue(QJsonObject)>& f)
{
    // toArray gives a copy, so the changed array has to be inserted again. The object is passed by
    // value, which leaves the caller's document as it was for the next case.
    QJsonArray array = o.value(QLatin1String(key)).toArray();
    array[index] = f(array.at(index).toObject());
    o.insert(QLatin1String(key), array);
    return o;
}

QByteArray bytesOf(const QJsonObject& o)
{
    return QJsonDocument(o).toJson();
}

// Gives the kind of the PresetError that the call throws, or nullopt when it returns normally. The
// tables can thus list accepted and refused input side by side.
template <typename F> std::optional<E> failure(F&& call)
{
    return presetFailure(std::forward<F>(call));
}

ReferenceDate wholeSeconds(ReferenceDate date)
{
    // Floor rounds towards the past for negative dates as well, where a cast to an integer would
    // round towards zero.
    return std::floor(date);
}

/// The layout as a document carries it: dates cut to whole seconds.
ShortcutPreset::Layout asCarried(ShortcutPreset::Layout layout)
{
    // Only the creation dates are cut. Ids, names, order, filing and scopes are left alone, so a
    // comparison with this layout demands that they survive exactly.
    for (ShortcutFolder& folder : layout.folders)
        folder.createdAt = wholeSeconds(folder.createdAt);
    for (ShortcutBinding& binding : layout.bindings)
        binding.createdAt = wholeSeconds(binding.createdAt);
    return layout;
}

// Each test gets a new fixture and with it a new empty directory, which is deleted afterwards.
// Listing the directory therefore shows just what that test wrote.
class PresetDocumentFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works with an
    // invalid path.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString directory() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PresetDocumentFileTest, ExportWritesAVersion3DocumentThatImportsToTheSameLayout)
{
    const ShortcutPreset::Layout layout = sampleLayout();
    const QString file = path("Shared.tavpreset");
    // The export date loses its fraction, so the lower bound must lose it too. An export at 10.7
    // is stored as 10, which would lie before an uncut start time of 10.6.
    const ReferenceDate before = std::floor(referenceDateNow());
    ShortcutPresetDocument::exportDocument("Shared", layout.folders, layout.bindings, file);

    EXPECT_EQ(modeOf(file), mode_t(0600));
    // The directory holds the finished file alone, with no temporary file left beside it.
    EXPECT_EQ(entriesOf(directory()), QStringList{"Shared.tavpreset"});
    const QByteArray bytes = readBytes(file);
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(object.keys(),
        (QStringList{"bindings", "exportedAt", "folders", "formatVersion", "name", "product"}));
    // The key order is checked on the bytes, because the parsed object sorts its keys in any case.
    EXPECT_LT(bytes.indexOf("\"bindings\""), bytes.indexOf("\"exportedAt\""));
    EXPECT_LT(bytes.indexOf("\"name\""), bytes.indexOf("\"product\""));
    EXPECT_EQ(object["formatVersion"].toInteger(), 3);
    EXPECT_EQ(object["product"].toString(), "TAV");
    // Every date is a whole-second UTC text.
    EXPECT_EQ(object["folders"][0]["createdAt"].toString(), iso8601String(800000000.0));
    // The stored fraction .5 is dropped, not rounded up to 800000002.
    EXPECT_EQ(object["bindings"][1]["createdAt"].toString(), iso8601String(800000001.0));
    EXPECT_TRUE(object["exportedAt"].toString().endsWith('Z'));
    // A date written as a number of seconds would show up here as 800000000.
    EXPECT_FALSE(bytes.contains("800000000"));

    const ShortcutPresetDocument imported = ShortcutPresetDocument::importDocument(file);
    EXPECT_EQ(imported.name, "Shared");
    EXPECT_EQ(imported.formatVersion, 3);
    EXPECT_GE(imported.exportedAt, before);
    EXPECT_LE(imported.exportedAt, referenceDateNow());
    // Import keeps the ids from the file. New ones are given only by freshLayout, so the same
    // document can be compared here and applied later.
    EXPECT_EQ((ShortcutPreset::Layout{imported.folders, imported.bindings}), asCarried(layout));

    // Applying either gives fresh identities that keep the filing.
    const ShortcutPreset::Layout fresh = ShortcutPreset::freshLayout(imported.folders, imported.bindings);
    EXPECT_NE(fresh.folders[0].id, layout.folders[0].id);
    // The second shortcut must point to the new id of the second folder, so folder ids and filing
    // have to be replaced together.
    EXPECT_EQ(fresh.bindings[1].folderID, fresh.folders[1].id);

    // Exporting again replaces the file whole.
    ShortcutPresetDocument::exportDocument("Renamed", layout.folders, {layout.bindings[2]}, file);
    // This export passes both folders with only the unfiled shortcut: a folder may be empty, but a
    // shortcut may not name a folder that is absent.
    EXPECT_EQ(ShortcutPresetDocument::importDocument(file).name, "Renamed");
    EXPECT_EQ(entriesOf(directory()), QStringList{"Shared.tavpreset"});
}

TEST_F(PresetDocumentFileTest, ExportRefusesWhatWouldNotImportAndWritesNothing)
{
    const ShortcutPreset::Layout layout = sampleLayout();
    QList<ShortcutBinding> tooMany = mixedShortcuts(501);
    // 10 shortcuts with 64 applications of 8000-character names: over 5,000,000 bytes.
    QList<ShortcutBinding> huge;
    // The names alone make 10 * 64 * 8000 = 5,120,000 characters, so the limit is passed whatever
    // the rest of the JSON adds.
    for (int i = 0; i < 10; ++i) {
        ShortcutBinding b = keyBinding(i);
        QList<ShortcutApplication> apps;
        for (int a = 0; a < 64; ++a)
            apps.append({QStringLiteral("com.example.app%1").arg(a), QString(8000, QLatin1Char('n'))});
        b.applicationScope = ShortcutApplicationScope::specific(apps);
        huge.append(b);
    }
    // The shortcuts must be acceptable in themselves, or the size case could be refused for
    // another reason than its size.
    ASSERT_TRUE(huge[0].isRuntimeEligible());

    const struct {
        const char* label;
        QString name;
        QList<ShortcutFolder> folders;
        QList<ShortcutBinding> bindings;
        // Names are judged after trimming and without regard to case: " starter " counts as the
        // built-in name, and "\n" is empty. The sample bindings passed without folders fail
        // because two of them are still filed.
        E error;
    } cases[] = {
        {"no shortcuts", "Name", {}, {}, E::noShortcuts},
        {"501 shortcuts", "Name", {}, tooMany, E::tooManyShortcuts},
        {"built-in name", " starter ", {}, layout.bindings.mid(2), E::reservedName},
        {"empty name", "\n", {}, layout.bindings.mid(2), E::emptyName},
        {"filed in a missing folder", "Name", {}, layout.bindings, E::invalidFolderLayout},
        {"over 5,000,000 bytes", "Name", {}, huge, E::fileTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failure([&] {
            ShortcutPresetDocument::exportDocument(c.name, c.folders, c.bindings, path("out"));
        }),
            c.error);
        // A refusal must leave no file behind, not even an empty one, and this holds for the
        // document that turns out too large as well.
        EXPECT_TRUE(entriesOf(directory()).isEmpty());
    }
    // The preset itself is valid here, so a missing target directory is reported as a file system
    // error and not as a PresetError.
    EXPECT_THROW(
        ShortcutPresetDocument::exportDocument("Name", {}, layout.bindings.mid(2), path("missing/out")),
        FileSystemError);
}

TEST(ShortcutPresetDocument, ImportRefusesForeignNewerAndUnreadableDocuments)
{
    const QJsonObject valid = documentObject();
    // The returned function runs after this call has ended, so it holds the date by value; a
    // reference to the parameter would dangle.
    const auto folderDate = [](const QJsonValue& date) {
        return [date](QJsonObject f) { return QJsonValue(with(f, "createdAt", date)); };
    };
    const struct {
        const char* label;
        QByteArray bytes;
        // Missing or mistyped fields give invalidDocument, while a readable but foreign product or
        // unknown version gives unsupportedFormat. Version "3" is thus invalid and version 4
        // unsupported. Dates must be text in whole seconds with a zone:
        // "2026-05-10T08:00:00+02:00" is accepted, and the same text without its offset is not.
        std::optional<E> error;
    } cases[] = {
        {"valid", bytesOf(valid), std::nullopt},
        {"version 4", bytesOf(with(valid, "formatVersion", 4)), E::unsupportedFormat},
        {"version 0", bytesOf(with(valid, "formatVersion", 0)), E::unsupportedFormat},
        {"version -1", bytesOf(with(valid, "formatVersion", -1)), E::unsupportedFormat},
        {"product in lower case", bytesOf(with(valid, "product", "tav")), E::unsupportedFormat},
        {"product with a space", bytesOf(with(valid, "product", "TAV ")), E::unsupportedFormat},
        {"another product", bytesOf(with(valid, "product", "Other")), E::unsupportedFormat},
        {"version as text", bytesOf(with(valid, "formatVersion", "3")), E::invalidDocument},
        {"fractional version", bytesOf(with(valid, "formatVersion", 3.5)), E::invalidDocument},
        {"no version", bytesOf(without(valid, "formatVersion")), E::invalidDocument},
        {"no product", bytesOf(without(valid, "product")), E::invalidDocument},
        {"product not text", bytesOf(with(valid, "product", 1)), E::invalidDocument},
        {"not JSON", "TAV preset", E::invalidDocument},
        {"truncated", bytesOf(valid).left(200), E::invalidDocument},
        {"an array", "[]", E::invalidDocument},
        {"empty", "", E::invalidDocument},
        // A newer document is refused as newer even when its body would not read.
        {"version 4 with no body", R"({"formatVersion": 4, "product": "TAV"})", E::unsupportedFormat},
        {"no name", bytesOf(without(valid, "name")), E::invalidDocument},
        {"no bindings", bytesOf(without(valid, "bindings")), E::invalidDocument},
        {"no export date", bytesOf(without(valid, "exportedAt")), E::invalidDocument},
        {"numeric export date", bytesOf(with(valid, "exportedAt", 800000100.0)), E::invalidDocument},
        {"fractional export date", bytesOf(with(valid, "exportedAt", "2026-05-10T08:00:00.5Z")),
            E::invalidDocument},
        {"export date without zone", bytesOf(with(valid, "exportedAt", "2026-05-10T08:00:00")),
            E::invalidDocument},
        {"export date with an offset", bytesOf(with(valid, "exportedAt", "2026-05-10T08:00:00+02:00")),
            std::nullopt},
        {"numeric folder date", bytesOf(editElement(valid, "folders", 0, folderDate(800000000.0))),
            E::invalidDocument},
        {"fractional folder date",
            bytesOf(editElement(valid, "folders", 0, folderDate("2026-05-10T08:00:00.250Z"))),
            E::invalidDocument},
        {"folder without a name",
            bytesOf(editElement(
                valid, "folders", 1, [](QJsonObject f) { return QJsonValue(without(f, "name")); })),
            E::invalidDocument},
        {"folders not a list", bytesOf(with(valid, "folders", QJsonObject{})), E::invalidDocument},
        {"a shortcut that is not an object",
            bytesOf(editElement(valid, "bindings", 0, [](QJsonObject) { return QJsonValue(7); })),
            E::invalidDocument},
        {"unknown keys ignored", bytesOf(with(valid, "comment", "hello")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failure([&] { ShortcutPresetDocument::fromData(c.bytes); }), c.error);
    }
}

TEST(ShortcutPresetDocument, ImportValidatesThePresetLikeOneSavedByHand)
{
    ShortcutPreset::Layout unfiled = sampleLayout();
    unfiled.folders.clear();
    // Clearing the folders is not enough. A folderID that stays behind would make this the filed
    // case, which is refused.
    for (ShortcutBinding& b : unfiled.bindings)
        b.folderID.reset();
    ShortcutBinding terminal = keyBinding(5);
    terminal.action = ShortcutAction::simple(ShortcutAction::Kind::terminal);
    terminal.action.terminalScript = QStringLiteral("ls");
    // The shortcut is switched off on purpose: validation covers disabled shortcuts too, so
    // pausing a Terminal action does not get it through.
    terminal.isEnabled = false;
    // Both shortcuts are enabled and share a trigger, which is the only thing wrong with this
    // layout.
    ShortcutPreset::Layout twins{{}, {keyBinding(1), keyBinding(1)}};

    const QJsonObject valid = documentObject();
    const struct {
        const char* label;
        QJsonObject document;
        // These documents are well formed, so the expected kind names the broken rule. Lengths
        // count after normalising: a space, 120 letters and a newline are 122 characters and pass.
        // Folders are held to their stored form: " Pad " or the orders 0, 2 are refused here,
        // while ShortcutFolderStore would repair them.
        std::optional<E> error;
    } cases[] = {
        {"built-in name", with(valid, "name", "WINDOWS"), E::reservedName},
        {"name of 121 characters", with(valid, "name", QString(121, 'n')), E::nameTooLong},
        {"name of 120 characters once normalised", with(valid, "name", " " + QString(120, 'n') + "\n"),
            std::nullopt},
        {"empty name", with(valid, "name", " \t "), E::emptyName},
        {"no shortcuts", with(valid, "bindings", QJsonArray{}), E::noShortcuts},
        {"paused Terminal action", documentObject({{}, {keyBinding(1), terminal}}), E::invalidShortcut},
        {"two enabled shortcuts with one trigger", documentObject(twins), E::duplicateTrigger},
        {"version 3 without folders but with filed shortcuts", without(valid, "folders"),
            E::invalidFolderLayout},
        {"version 3 without folders or filing", without(documentObject(unfiled), "folders"), std::nullopt},
        {"a folder name that needs trimming",
            editElement(
                valid, "folders", 0, [](QJsonObject f) { return QJsonValue(with(f, "name", " Pad ")); }),
            E::invalidFolderLayout},
        {"a gap in the folder order",
            editElement(
                valid, "folders", 1, [](QJsonObject f) { return QJsonValue(with(f, "sortOrder", 2)); }),
            E::invalidFolderLayout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failure([&] { ShortcutPresetDocument::fromData(bytesOf(c.document)); }), c.error);
    }
}

TEST(ShortcutPresetDocument, OlderVersionsLoseFoldersAndFiling)
{
    const ShortcutPreset::Layout layout = sampleLayout();
    for (qint64 version : {1, 2}) {
        SCOPED_TRACE(version);
        // The document is written with folders and filing although its version is older, so the
        // import has something to drop.
        const QJsonObject document = documentObject(layout, version);
        const ShortcutPresetDocument imported = ShortcutPresetDocument::fromData(bytesOf(document));
        EXPECT_EQ(imported.formatVersion, version);
        EXPECT_TRUE(imported.folders.isEmpty());
        ASSERT_EQ(imported.bindings.size(), layout.bindings.size());
        for (qsizetype i = 0; i < layout.bindings.size(); ++i) {
            // Shortcuts keep their ids and their order; only the filing goes. Clearing the folders
            // alone would leave folderIDs that point nowhere, which validation refuses.
            EXPECT_EQ(imported.bindings[i].id, layout.bindings[i].id);
            EXPECT_EQ(imported.bindings[i].folderID, std::nullopt);
        }

        // Even though they are dropped, the folders must still be readable.
        const QJsonObject badFolders = editElement(
            document, "folders", 0, [](QJsonObject f) { return QJsonValue(without(f, "createdAt")); });
        EXPECT_EQ(
            failure([&] { ShortcutPresetDocument::fromData(bytesOf(badFolders)); }), E::invalidDocument);
    }
}

TEST(ShortcutPresetDocument, ImportedShortcutsAreNormalisedAndReadLeniently)
{
    ShortcutBinding hyper = makeBinding(ShortcutTrigger::keyboard({platform::KeyCodes::section, 0}, {}),
        ShortcutAction::keyboard(11, M::command));
    // This shortcut goes in with an ordinary keyboard action next to the hyper interpretation. The
    // import has to replace that action with hyperOutput.
    hyper.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    QJsonObject document = documentObject({{}, {hyper, keyBinding(2)}});
    // A shortcut's own date in the wrong form damages only that shortcut.
    document = editElement(
        document, "bindings", 1, [](QJsonObject b) { return QJsonValue(with(b, "createdAt", 5.0)); });
    document = with(document, "name", "  Kept  as  stored ");

    const ShortcutPresetDocument imported = ShortcutPresetDocument::fromData(bytesOf(document));
    // The name is normalised only to judge it. The document returns the text as it was stored,
    // with outer and doubled inner spaces.
    EXPECT_EQ(imported.name, "  Kept  as  stored ");
    ASSERT_EQ(imported.bindings.size(), 2);
    EXPECT_EQ(imported.bindings[0].action, ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    EXPECT_TRUE(imported.bindings[0].isEnabled);
    // A numeric date in a shortcut switches that shortcut off, while the same mistake in a folder
    // refuses the whole document. The repair flag is cleared, so the shortcut can be used as an
    // ordinary disabled one.
    EXPECT_FALSE(imported.bindings[1].isEnabled);
    EXPECT_FALSE(imported.bindings[1].decodingRequiresRepair);
}

TEST_F(PresetDocumentFileTest, ImportReadsRegularFilesUpTo5000000Bytes)
{
    QByteArray bytes = bytesOf(documentObject());
    // Spaces after the closing brace are legal JSON whitespace, so the document reaches exactly
    // 5,000,000 bytes without a change in content. One more space then tests the limit and nothing
    // else.
    const QByteArray exact = bytes + QByteArray(5'000'000 - bytes.size(), ' ');
    writeRaw(path("exact.tavpreset"), exact);
    writeRaw(path("over.tavpreset"), exact + ' ');
    EXPECT_EQ(ShortcutPresetDocument::importDocument(path("exact.tavpreset")).name, "Shared");
    EXPECT_EQ(
        failure([&] { ShortcutPresetDocument::importDocument(path("over.tavpreset")); }), E::fileTooLarge);
    // The limit applies to bytes in memory as well as to files, so a caller of fromData cannot
    // pass it by.
    EXPECT_EQ(failure([&] { ShortcutPresetDocument::fromData(exact + ' '); }), E::fileTooLarge);
    EXPECT_THROW(ShortcutPresetDocument::importDocument(path("absent.tavpreset")), FileSystemError);

    // Relative paths name files in the working directory.
    const QString saved = QDir::currentPath();
    // The working directory belongs to the whole process. It is put back below so that later tests
    // do not run in a directory that this fixture deletes.
    ASSERT_TRUE(QDir::setCurrent(directory()));
    EXPECT_EQ(ShortcutPresetDocument::importDocument("exact.tavpreset").name, "Shared");
    QDir::setCurrent(saved);
}

TEST_F(PresetDocumentFileTest, ImportFromAFifoADeviceOrAFolderFailsPromptly)
{
    const QString fifo = path("fifo.tavpreset");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(path("folder.tavpreset")));
    // A read of /dev/zero never reaches an end, so the reader has to turn a source down by its
    // type instead of reading until it stops.
    for (const QString& source : {fifo, QStringLiteral("/dev/zero"), path("folder.tavpreset")}) {
        SCOPED_TRACE(source.toStdString());
        // The import runs on its own thread so that a hang becomes a failure instead of stopping
        // the test run. The policy async is needed: a deferred task would not start, and wait_for
        // would never report ready.
        std::future<std::optional<E>> result = std::async(std::launch::async,
            [&] { return failure([&] { ShortcutPresetDocument::importDocument(source); }); });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Unblock a reader stuck on the FIFO before failing.
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            // The short open and close of the write end lets a waiting reader see the end of the
            // file. The task uses source by reference, so it must finish before the loop moves on.
            result.wait();
            ADD_FAILURE() << "did not return promptly";
            continue;
        }
        // All three sources exist, so they count as invalid documents, unlike an absent path,
        // which gives a FileSystemError.
        EXPECT_EQ(result.get(), E::invalidDocument);
    }
}

// Hostile input: whatever the bytes, the reader throws a PresetError or returns a document of
// this product in a known version whose preset validates.
TEST(ShortcutPresetDocument, RandomlyDamagedDocumentsReadSafely)
{
    const QJsonObject valid = documentObject();
    // The values mix right and wrong forms: versions 1 to 3 are known and 4 is not, one date is
    // well formed and another names 30 February, and " x " needs trimming.
    JSONMutator mutator(20260302,
        {QJsonValue::Null, true, -1, 0, 1, 2, 3, 4, 1.5, 1e300, "", "TAV", " x ",
            "00000000-0000-0000-0000-000000000001", "2001-01-01T00:00:00Z", "2001-02-30T00:00:00Z",
            QJsonArray{}, QJsonObject{}});

    int imported = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = QJsonDocument(mutator.damaged(valid, 3).toObject()).toJson(QJsonDocument::Compact);
        // Every fourth round, 750 of the 3000, also cuts the text short, which exercises the JSON
        // parser as well as the checks on fields.
        if (round % 4 == 0)
            bytes = mutator.truncated(bytes);
        // Only PresetError counts as a proper refusal. An exception of another type leaves the
        // loop and fails the test.
        try {
            const ShortcutPresetDocument document = ShortcutPresetDocument::fromData(bytes);
            ++imported;
            ASSERT_EQ(document.product, "TAV") << bytes.constData();
            ASSERT_TRUE(document.formatVersion >= 1 && document.formatVersion <= 3) << bytes.constData();
            // Folders may come back from version 3 alone, since the older versions drop them.
            ASSERT_TRUE(document.formatVersion == 3 || document.folders.isEmpty()) << bytes.constData();
            // The returned document is validated again because import changes shortcuts while
            // reading them. What it hands out must keep the rules, not just what it read.
            ASSERT_NO_THROW(ShortcutPreset::validate(document.name, document.folders, document.bindings))
                << bytes.constData();
        } catch (const PresetError&) {
        }
    }
    // The damage must leave enough documents whole for the accepting path to be exercised.
    EXPECT_GT(imported, 100);
}
