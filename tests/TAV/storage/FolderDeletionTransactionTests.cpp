/*
 * Runs the folder deletion protocol against files on disk and checks that an interrupted deletion
 * can be picked up again. A deletion first writes a marker naming the folder, then saves the
 * changed shortcuts, then the changed folders, and removes the marker last. Finishing reads the
 * marker, loads both lists, reapplies the deletion and clears the marker, so its result depends
 * only on what is on disk. Fault hooks stop a chosen write by throwing, which leaves the files as
 * an interrupted run would. The fixture holds the lists before and after the deletion, and the
 * tests compare stored data with one or the other.
 */
#include "TAV/storage/FolderDeletionTransaction.h"

#include "TAV/model/ShortcutJSON.h"
#include "TAV/storage/ShortcutFolderStore.h"
#include "TAV/storage/ShortcutStore.h"

#include "support/PersistenceFixtures.h"
#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace tav;
using namespace tav::test;

namespace {

using Kind = FolderTransactionLoadResult::Kind;
using Outcome = FolderDeletionCompletion::Outcome;
using State = PersistenceLoadState;
using Point = PersistenceFaultPoint;

// Some of these texts are compared whole and others as prefixes. Those ending in a colon and a
// space are followed by a detail, and the load tests check that the message is longer than the
// prefix, so an empty detail fails.
const QString kUnverifiedDeletion = QStringLiteral("TAV could not verify the folder deletion safely.");
const QString kUndecodable = QStringLiteral("TAV could not decode its pending folder operation: ");
const QString kUnreadable = QStringLiteral("TAV could not read its pending folder operation: ");
const QString kOversized = QStringLiteral("The pending folder operation is oversized.");
const QString kFoldersUnloaded
    = QStringLiteral("TAV could not load folders to finish the pending folder operation.");
const QString kInjected = QStringLiteral("Injected failure.");

// The hook throws each time its point is reached and lets every other point through. A store can
// therefore carry it from the start and still complete the steps before that point. The point is
// captured by value, so the hook stays valid after this function returns.
SecurePersistenceFile::FaultInjector failingAt(Point point)
{
    return [point](Point reached) {
        if (reached == point)
            throw InjectedFault();
    };
}

/// Four shortcuts over three folders; the second folder is deleted and holds two of them.
class FolderDeletionTransactionTest : public DataHomeTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the paths below are built from its dataDirectory.
        DataHomeTest::SetUp();
        markerPath = dataDirectory + QStringLiteral("/folder-transaction.json");
        shortcutsPath = dataDirectory + QStringLiteral("/shortcuts.json");
        foldersPath = dataDirectory + QStringLiteral("/folders.json");

        folders = numberedFolders(3);
        deleted = folders[1].id;
        for (int i = 0; i < 4; ++i) {
            ShortcutBinding b
                = makeBinding(ShortcutTrigger::keyboard({quint16(i)}, ShortcutModifiers::command),
                    ShortcutAction::keyboard(11, ShortcutModifiers::command), QStringLiteral("S%1").arg(i));
            bindings.append(b);
        }
        // Shortcuts 1 and 3 sit in the doomed folder and shortcut 2 in a surviving one. The
        // comparisons then show both that members are released and that a neighbour's folder
        // reference is left alone.
        bindings[1].folderID = deleted;
        bindings[2].folderID = folders[2].id;
        bindings[3].folderID = deleted;

        // The proposed lists are the state a finished deletion must leave: all four shortcuts
        // survive, and only the folder references of 1 and 3 are cleared.
        proposedBindings = bindings;
        proposedBindings[1].folderID.reset();
        proposedBindings[3].folderID.reset();
        proposedFolders = {folders[0], folders[2]};
        // The last folder moves up from the third place to the second, so its order value becomes
        // 1. Leaving it at 2 would make a gap, which begin refuses as an invalid folder list.
        proposedFolders[1].sortOrder = 1;
    }

    // Builds a new store on each call, so nothing held in memory passes from one step to the next.
    // A test that begins with one store and finishes with another depends on the files alone, as a
    // restarted program does.
    FolderDeletionTransactionStore transactionStore(SecurePersistenceFile::FaultInjector injector = {}) const
    {
        return FolderDeletionTransactionStore(
            FolderDeletionTransactionStore::defaultFileURL(), std::move(injector));
    }
    // The hook goes into the underlying persistence file, so it fires inside the store's own save
    // or load. An empty hook injects nothing.
    ShortcutStore shortcutStore(SecurePersistenceFile::FaultInjector injector = {}) const
    {
        return ShortcutStore(SecurePersistenceFile(ShortcutStore::defaultFileURL(),
            SecurePersistenceFile::standardMaximumSize, std::move(injector)));
    }
    ShortcutFolderStore folderStore(SecurePersistenceFile::FaultInjector injector = {}) const
    {
        return ShortcutFolderStore(SecurePersistenceFile(ShortcutFolderStore::defaultFileURL(),
            SecurePersistenceFile::standardMaximumSize, std::move(injector)));
    }

    // Puts the state before the deletion on disk. The folder list goes straight through the
    // persistence file with the store's codec, using the same fault point as the shortcut save.
    // Calling it over files left by an earlier round replaces their content.
    void saveCurrentLists() const
    {
        shortcutStore().save(bindings);
        folderStore().persistenceFile().save(folders, ShortcutFolderStore::codec(), Point::writePrimary);
    }

    /// The folder delete's writes, each through stores carrying the given fault hooks; throws
    /// where a hook stops it.
    void deleteFolder(SecurePersistenceFile::FaultInjector shortcutHook = {},
        SecurePersistenceFile::FaultInjector folderHook = {},
        SecurePersistenceFile::FaultInjector markerHook = {}) const
    {
        // One store serves both the marker write and its removal. A hook for the removal point
        // therefore lets begin succeed and stops only the last step.
        const FolderDeletionTransactionStore transactions = transactionStore(std::move(markerHook));
        // The marker has to be on disk before either list changes, because it is the only record
        // that a deletion was under way.
        transactions.begin(deleted, bindings, folders, proposedBindings, proposedFolders);
        // Shortcuts are saved before folders. A stop between the two leaves a folder without its
        // shortcuts, not shortcuts that name a folder already gone.
        shortcutStore(std::move(shortcutHook)).save(proposedBindings);
        folderStore(std::move(folderHook))
            .persistenceFile()
            .save(proposedFolders, ShortcutFolderStore::codec(), Point::writePrimary);
        // The marker goes last. If it went earlier, a stop during the folder save would leave
        // nothing to resume from.
        transactions.markerFile().removeTransactionMarker();
    }

    // The two list stores carry no hooks here, so an injected failure can only come from the
    // marker store passed in.
    FolderDeletionCompletion finish(const FolderDeletionTransactionStore& store) const
    {
        return store.finishPending(shortcutStore(), folderStore());
    }
    FolderDeletionCompletion finish() const { return finish(transactionStore()); }

    // A load without a value is returned as an empty list, so a missing or unusable file looks
    // like an empty one here. The load can also repair or recover files, so byte comparisons and
    // snapshots belong before this call.
    QList<ShortcutBinding> storedBindings() const
    {
        return shortcutStore().load().value.value_or(QList<ShortcutBinding>{});
    }
    QList<ShortcutFolder> storedFolders() const
    {
        return folderStore()
            .persistenceFile()
            .load(QList<ShortcutFolder>{}, ShortcutFolderStore::codec())
            .value.value_or(QList<ShortcutFolder>{});
    }

    // Plants a well-formed marker without going through begin and its checks. A test can then name
    // a folder that the stored lists no longer contain, which begin would refuse.
    void writeMarker(const QUuid& folderID) const
    {
        QDir().mkpath(dataDirectory);
        writeRaw(markerPath, FolderDeletionTransaction::encode({QUuid::createUuid(), folderID, 800000000.0}),
            0600);
    }

    /// Where a deletion's writes can stop: the hook that stops them, and what was saved before.
    struct StopPoint {
        const char* label;
        // Each row fills one of the three hooks. Both list saves reach the same writePrimary
        // point, so the store that carries the hook decides which save stops.
        SecurePersistenceFile::FaultInjector shortcutHook;
        SecurePersistenceFile::FaultInjector folderHook;
        SecurePersistenceFile::FaultInjector markerHook;
        // These flags tell which proposed lists were already on disk when the hook fired.
        bool shortcutsMoved;
        bool folderRemoved;
    };
    // Rows follow the order of the writes, so the flags go from false/false to true/false to
    // true/true. EachFailedStepKeepsTheMarkerUntilOneRunFinishes relies on this order, since it
    // runs the rows one after another on the same files.
    static QList<StopPoint> stopPoints()
    {
        return {
            {"at the shortcut save", failingAt(Point::writePrimary), {}, {}, false, false},
            {"at the folder save", {}, failingAt(Point::writePrimary), {}, true, false},
            {"at the marker removal", {}, {}, failingAt(Point::removeTransactionMarker), true, true},
        };
    }
    // Each list must match the old or the new version completely; a mixture fails in both
    // branches.
    void expectStoredUpTo(const StopPoint& stop) const
    {
        EXPECT_EQ(storedBindings(), stop.shortcutsMoved ? proposedBindings : bindings);
        EXPECT_EQ(storedFolders(), stop.folderRemoved ? proposedFolders : folders);
    }

    QString markerPath;
    QString shortcutsPath;
    QString foldersPath;
    // The plain lists are the state before the deletion and the proposed ones the state after it.
    // Tests that need a variant change a copy, so these stay usable as expected values.
    QList<ShortcutFolder> folders;
    QUuid deleted;
    QList<ShortcutBinding> bindings;
    QList<ShortcutBinding> proposedBindings;
    QList<ShortcutFolder> proposedFolders;
};

// MARK: the marker

TEST(FolderDeletionTransactionJSON, WritesThreeSortedKeysAndReadsThemBack)
{
    // The quarter second is exact in binary floating point, so the date can be compared for
    // equality after a round trip. The ids are given in lower case while the expected bytes have
    // them in upper case.
    const FolderDeletionTransaction transaction{QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"),
        QUuid("{7c9e6679-7425-40de-944b-e07fc1f90ae7}"), 800000000.25};
    const QByteArray bytes = FolderDeletionTransaction::encode(transaction);
    // The whole text is compared, so a change in indentation, key order, letter case or the final
    // newline fails here.
    EXPECT_EQ(bytes,
        QByteArray("{\n"
                   "    \"createdAt\": 800000000.25,\n"
                   "    \"folderID\": \"7C9E6679-7425-40DE-944B-E07FC1F90AE7\",\n"
                   "    \"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\"\n"
                   "}\n"));
    EXPECT_EQ(FolderDeletionTransaction::decode(bytes), transaction);

    // Key order and whitespace are the writer's; a reader takes any form, lower-case ids included.
    EXPECT_EQ(FolderDeletionTransaction::decode(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                                                R"("folderID":"7c9e6679-7425-40de-944b-e07fc1f90ae7",)"
                                                R"("createdAt":800000000.25,"extra":1})"),
        transaction);
}

// The data directory holds nothing beforehand. A single entry afterwards shows that begin uses the
// four lists for checking only and does not save them.
TEST_F(FolderDeletionTransactionTest, BeginWritesAnOwnerOnlyMarkerAndNothingElse)
{
    const ReferenceDate before = referenceDateNow();
    transactionStore().begin(deleted, bindings, folders, proposedBindings, proposedFolders);

    EXPECT_EQ(transactionStore().fileURL(), markerPath);
    EXPECT_EQ(entriesOf(dataDirectory), QStringList{"folder-transaction.json"});
    EXPECT_EQ(modeOf(markerPath), mode_t(0600));
    EXPECT_EQ(modeOf(dataDirectory), mode_t(0700));

    const FolderTransactionLoadResult loaded = transactionStore().load();
    ASSERT_EQ(loaded.kind, Kind::valid);
    EXPECT_EQ(loaded.transaction->folderID, deleted);
    EXPECT_FALSE(loaded.transaction->id.isNull());
    // The stamp must lie between the two clock readings, with one second of slack at either end.
    EXPECT_GE(loaded.transaction->createdAt, before - 1);
    EXPECT_LE(loaded.transaction->createdAt, referenceDateNow() + 1);
    // Encoding the loaded transaction again must give the file's exact bytes, so the load dropped
    // or changed nothing.
    EXPECT_EQ(readBytes(markerPath), FolderDeletionTransaction::encode(*loaded.transaction));

    // Each deletion gets its own identity.
    transactionStore().begin(deleted, bindings, folders, proposedBindings, proposedFolders);
    // A second begin over an existing marker is accepted and replaces it. The first identity is
    // still at hand in the result loaded earlier.
    EXPECT_NE(transactionStore().load().transaction->id, loaded.transaction->id);
}

TEST_F(FolderDeletionTransactionTest, BeginRefusesAnUnsafeProposalAndWritesNothing)
{
    QList<ShortcutBinding> duplicateIDs = bindings;
    // Two shortcuts now share an ID, which makes the list invalid whatever folders it names.
    duplicateIDs[1].id = duplicateIDs[0].id;
    QList<ShortcutFolder> gapInOrder = proposedFolders;
    // The second of two folders gets order 2 where 1 is expected, so the list has a gap.
    gapInOrder[1].sortOrder = 2;
    QList<ShortcutBinding> stillInFolder = proposedBindings;
    stillInFolder[3].folderID = deleted;

    struct Case {
        const char* label;
        QUuid folderID;
        QList<ShortcutBinding> currentBindings;
        QList<ShortcutFolder> currentFolders;
        QList<ShortcutBinding> proposedBindings;
        QList<ShortcutFolder> proposedFolders;
        QString message;
    };
    const QString invalidShortcuts = QStringLiteral("TAV cannot persist duplicate shortcut IDs.");
    const QString invalidFolders = QStringLiteral("TAV cannot persist invalid or duplicate folders.");
    // Each row changes one argument of an otherwise acceptable proposal, so the message shows
    // which check refused it. The list with duplicate IDs also still names the deleted folder when
    // used as the proposal, yet the duplicate message is expected: list validity is reported ahead
    // of folder membership.
    const QList<Case> cases = {
        {"unknown folder", QUuid::createUuid(), bindings, folders, proposedBindings, proposedFolders,
            kUnverifiedDeletion},
        {"folder still proposed", deleted, bindings, folders, proposedBindings, folders, kUnverifiedDeletion},
        {"shortcut still in the folder", deleted, bindings, folders, stillInFolder, proposedFolders,
            kUnverifiedDeletion},
        {"invalid current shortcuts", deleted, duplicateIDs, folders, proposedBindings, proposedFolders,
            invalidShortcuts},
        {"invalid proposed shortcuts", deleted, bindings, folders, duplicateIDs, proposedFolders,
            invalidShortcuts},
        {"invalid proposed folders", deleted, bindings, folders, proposedBindings, gapInOrder,
            invalidFolders},
    };
    // Both lists are on disk before the snapshot, so a refused begin that touched either of them
    // would show up, not just one that left a marker.
    saveCurrentLists();
    const DirectorySnapshot before = snapshotOf(dataDirectory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // begin must throw a PersistenceError. Returning normally records a failure, and an
            // exception of another type escapes the handler and fails the test.
            transactionStore().begin(
                c.folderID, c.currentBindings, c.currentFolders, c.proposedBindings, c.proposedFolders);
            ADD_FAILURE() << "begin accepted the proposal";
        } catch (const PersistenceError& error) {
            EXPECT_EQ(error.description(), c.message);
        }
        EXPECT_EQ(snapshotOf(dataDirectory), before);
    }

    // A failing marker write leaves no marker and no temporary behind.
    EXPECT_THROW(transactionStore(failingAt(Point::writeTransactionMarker))
                     .begin(deleted, bindings, folders, proposedBindings, proposedFolders),
        InjectedFault);
    EXPECT_EQ(snapshotOf(dataDirectory), before);
}

TEST_F(FolderDeletionTransactionTest, LoadTellsMissingCorruptAndUnreadableMarkersApart)
{
    // This check comes before any marker is planted, because writing one would create the
    // directory whose absence is asserted next.
    EXPECT_EQ(transactionStore().load(), FolderTransactionLoadResult::missing());
    EXPECT_FALSE(exists(dataDirectory)) << "a missing marker is not worth creating the directory";

    struct Case {
        const char* label;
        QByteArray bytes;
        Kind kind;
        QString messagePrefix;
    };
    // Where the prefix is only the general text, the row fixes the kind of failure but not the
    // wording of the detail. The value 1e999 is beyond the range of a double, and a date written
    // as text is refused because the field is a number.
    const QList<Case> cases = {
        {"empty object", "{}", Kind::corrupt, kUndecodable + "The saved value is missing a field"},
        {"empty file", "", Kind::corrupt, kUndecodable + "The saved data is not valid JSON"},
        {"not JSON", "{\"id\":", Kind::corrupt, kUndecodable + "The saved data is not valid JSON"},
        {"an array", "[]", Kind::corrupt, kUndecodable + "The saved value is not a JSON object."},
        {"id not a UUID", R"({"id":"x","folderID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","createdAt":1})",
            Kind::corrupt, kUndecodable},
        {"date as text",
            R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","folderID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
            R"("createdAt":"2026-01-01T00:00:00Z"})",
            Kind::corrupt, kUndecodable},
        {"date out of range",
            R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","folderID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
            R"("createdAt":1e999})",
            Kind::corrupt, kUndecodable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row simply overwrites the marker of the previous one, which the load leaves in
        // place.
        writeRaw(markerPath, c.bytes, 0600);
        const FolderTransactionLoadResult loaded = transactionStore().load();
        EXPECT_EQ(loaded.kind, c.kind);
        EXPECT_TRUE(loaded.message.startsWith(c.messagePrefix)) << qPrintable(loaded.message);
        EXPECT_GT(loaded.message.size(), kUndecodable.size());
        EXPECT_EQ(readBytes(markerPath), c.bytes) << "a bad marker stays as it is";
    }

    // The marker file has to go before a directory can take its name. A directory cannot be read
    // as a file, so the result is a read failure rather than corruption.
    ASSERT_TRUE(QFile::remove(markerPath));
    ASSERT_TRUE(QDir().mkpath(markerPath));
    const FolderTransactionLoadResult directory = transactionStore().load();
    EXPECT_EQ(directory.kind, Kind::readFailure);
    EXPECT_TRUE(directory.message.startsWith(kUnreadable)) << qPrintable(directory.message);
    EXPECT_GT(directory.message.size(), kUnreadable.size());
}

TEST_F(FolderDeletionTransactionTest, LoadTightensPermissionsAndStopsAtTheSizeLimit)
{
    QByteArray atLimit = FolderDeletionTransaction::encode({QUuid::createUuid(), deleted, 1.5});
    // Trailing spaces are legal JSON whitespace. Padding the encoded marker with them brings the
    // file to exactly the limit while it still decodes.
    atLimit.append(QByteArray(SecurePersistenceFile::standardMaximumSize - atLimit.size(), ' '));
    // The file and its directory start with looser modes than the store uses, so the 0600 and 0700
    // checked below must come from the load.
    writeRaw(markerPath, atLimit, 0644);
    ASSERT_EQ(::chmod(QFile::encodeName(dataDirectory).constData(), 0755), 0);

    const FolderTransactionLoadResult loaded = transactionStore().load();
    ASSERT_EQ(loaded.kind, Kind::valid);
    EXPECT_EQ(loaded.transaction->folderID, deleted);
    EXPECT_EQ(modeOf(markerPath), mode_t(0600));
    EXPECT_EQ(modeOf(dataDirectory), mode_t(0700));

    // One byte more is refused from the size the file system reports, without reading it.
    ASSERT_EQ(
        ::truncate(QFile::encodeName(markerPath).constData(), SecurePersistenceFile::standardMaximumSize + 1),
        0);
    // The added byte is a zero, which would not decode either. Expecting the size message in full
    // shows that the limit was what decided.
    EXPECT_EQ(transactionStore().load(), FolderTransactionLoadResult::corrupt(kOversized));
}

// MARK: completion

TEST_F(FolderDeletionTransactionTest, NoMarkerMeansNothingIsReadOrWritten)
{
    // Unusable data files would be moved aside by any load.
    writeRaw(shortcutsPath, "not json", 0600);
    writeRaw(foldersPath, "not json", 0600);
    const DirectorySnapshot before = snapshotOf(dataDirectory);

    const FolderDeletionCompletion completion = finish();
    // A default-constructed completion is the result for nothing pending, with no load reports and
    // no error.
    EXPECT_EQ(completion, FolderDeletionCompletion{});
    EXPECT_EQ(snapshotOf(dataDirectory), before);
}

TEST_F(FolderDeletionTransactionTest, AnInterruptedDeletionIsFinishedWhereverItStopped)
{
    for (const StopPoint& stop : stopPoints()) {
        SCOPED_TRACE(stop.label);
        // Each round starts from the old lists again, since the previous round finished the
        // deletion.
        saveCurrentLists();
        EXPECT_THROW(deleteFolder(stop.shortcutHook, stop.folderHook, stop.markerHook), InjectedFault);
        // Without a marker the finish below would report nothing to do, so the rest of the round
        // would prove nothing.
        ASSERT_TRUE(exists(markerPath));
        expectStoredUpTo(stop);

        const FolderDeletionCompletion completion = finish();
        EXPECT_EQ(completion.outcome, Outcome::completed) << qPrintable(completion.errorDescription);
        EXPECT_FALSE(completion.error);
        // Reports come in a fixed order, shortcuts before folders. Both are plainly valid wherever
        // the stop fell, because a stopped save leaves its old file whole.
        EXPECT_EQ(completion.loads,
            (QList<FolderDeletionLoadReport>{
                {"shortcuts.json", State::valid, std::nullopt, std::nullopt},
                {"folders.json", State::valid, std::nullopt, std::nullopt},
            }));
        EXPECT_FALSE(exists(markerPath));
        // After a stop at the marker removal both lists were already saved, so reapplying the
        // deletion to finished data must change nothing.
        EXPECT_EQ(storedBindings(), proposedBindings);
        EXPECT_EQ(storedFolders(), proposedFolders);
        EXPECT_EQ(temporariesIn(dataDirectory), QStringList{});

        // Finishing again finds nothing to do.
        EXPECT_EQ(finish(), FolderDeletionCompletion{});
    }

    // The uninterrupted protocol leaves no marker for the completion.
    saveCurrentLists();
    deleteFolder();
    EXPECT_FALSE(exists(markerPath));
    EXPECT_EQ(storedFolders(), proposedFolders);
}

TEST_F(FolderDeletionTransactionTest, EachFailedStepKeepsTheMarkerUntilOneRunFinishes)
{
    saveCurrentLists();
    transactionStore().begin(deleted, bindings, folders, proposedBindings, proposedFolders);
    const QByteArray marker = readBytes(markerPath);

    // The files are not reset between rows. The first run stops at the shortcut save, the second
    // saves the shortcuts and stops at the folders, and the third saves both and stops at the
    // marker removal.
    for (const StopPoint& step : stopPoints()) {
        SCOPED_TRACE(step.label);
        const FolderDeletionCompletion completion
            = transactionStore(step.markerHook)
                  .finishPending(shortcutStore(step.shortcutHook), folderStore(step.folderHook));
        EXPECT_EQ(completion.outcome, Outcome::failed);
        EXPECT_EQ(completion.errorDescription, kInjected);
        // The failure is kept both as text and as the original exception, so a caller can rethrow
        // it with its type intact.
        EXPECT_THROW(std::rethrow_exception(completion.error), InjectedFault);
        // Both lists are loaded before the first write, so even a failure at the shortcut save
        // comes with two reports.
        EXPECT_EQ(completion.loads.size(), 2);
        EXPECT_EQ(readBytes(markerPath), marker);
        expectStoredUpTo(step);
    }

    EXPECT_EQ(finish().outcome, Outcome::completed);
    EXPECT_FALSE(exists(markerPath));
    EXPECT_EQ(storedBindings(), proposedBindings);
    EXPECT_EQ(storedFolders(), proposedFolders);
}

TEST_F(FolderDeletionTransactionTest, AnUnusableMarkerBlocksAtEveryStartUp)
{
    struct Case {
        const char* label;
        // A function rather than bytes, because the rows need different things at the marker path:
        // a small file, an enlarged one or a directory.
        std::function<void()> plant;
        QString messagePrefix;
    };
    const QList<Case> cases = {
        {"empty object", [&] { writeRaw(markerPath, "{}", 0600); }, kUndecodable},
        {"oversized",
            [&] {
                writeRaw(markerPath, "{}", 0600);
                ASSERT_EQ(::truncate(QFile::encodeName(markerPath).constData(),
                              SecurePersistenceFile::standardMaximumSize + 1),
                    0);
            },
            kOversized},
        {"a directory", [&] { QDir().mkpath(markerPath); }, kUnreadable},
    };
    saveCurrentLists();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.plant();
        const DirectorySnapshot before = snapshotOf(dataDirectory);
        // The second pass stands for another start. It must fail in the same way, which requires
        // that the first pass neither removed nor altered the marker.
        for (int startUp = 0; startUp < 2; ++startUp) {
            const FolderDeletionCompletion completion = finish();
            EXPECT_EQ(completion.outcome, Outcome::failed);
            EXPECT_TRUE(completion.errorDescription.startsWith(c.messagePrefix))
                << qPrintable(completion.errorDescription);
            try {
                std::rethrow_exception(completion.error);
            } catch (const PersistenceError& error) {
                EXPECT_EQ(error.kind(), PersistenceError::Kind::transactionIncomplete);
                EXPECT_EQ(error.description(), completion.errorDescription);
            } catch (...) {
                ADD_FAILURE() << "not a storage error";
            }
            EXPECT_EQ(completion.loads, QList<FolderDeletionLoadReport>{}) << "no data file is read";
            EXPECT_EQ(snapshotOf(dataDirectory), before);
        }
        // The marker may be a directory or a file here. One of the two calls removes it, and the
        // other has no effect.
        QDir(markerPath).removeRecursively();
        QFile::remove(markerPath);
    }
}

TEST_F(FolderDeletionTransactionTest, AMarkerForAFolderThatIsGoneStillFinishes)
{
    // The folder is already gone from folders.json, but two shortcuts still name it.
    folderStore().persistenceFile().save(proposedFolders, ShortcutFolderStore::codec(), Point::writePrimary);
    shortcutStore().save(bindings);
    // The marker is planted directly because begin would refuse a folder missing from the current
    // list.
    writeMarker(deleted);
    const QByteArray foldersBefore = readBytes(foldersPath);

    const FolderDeletionCompletion completion = finish();
    EXPECT_EQ(completion.outcome, Outcome::completed) << qPrintable(completion.errorDescription);
    EXPECT_FALSE(exists(markerPath));
    EXPECT_EQ(storedBindings(), proposedBindings);
    EXPECT_EQ(storedFolders(), proposedFolders);
    // Both files were saved: the folders' previous primary became the backup.
    EXPECT_EQ(readBytes(foldersPath + ".backup"), foldersBefore);
}

TEST_F(FolderDeletionTransactionTest, TheFoldersFileMustBeUsableButShortcutsMayBeMissing)
{
    writeMarker(deleted);
    shortcutStore().save(bindings);
    const QByteArray shortcutsBefore = readBytes(shortcutsPath);

    const FolderDeletionCompletion noFolders = finish();
    EXPECT_EQ(noFolders.outcome, Outcome::failed);
    EXPECT_EQ(noFolders.errorDescription, kFoldersUnloaded);
    // The size is asserted before indexing; entry 0 reports the shortcuts and entry 1 the folders.
    ASSERT_EQ(noFolders.loads.size(), 2);
    EXPECT_EQ(noFolders.loads[1].state, State::missing);
    EXPECT_TRUE(exists(markerPath));
    // The shortcuts loaded well but were not saved, so both loads are judged before anything is
    // written.
    EXPECT_EQ(readBytes(shortcutsPath), shortcutsBefore);

    // Damaged beyond repair, without a backup: the load's own message stops the completion.
    writeRaw(foldersPath, "not json", 0600);
    // The marker from the first attempt is still there, so this call resumes the same deletion.
    const FolderDeletionCompletion damaged = finish();
    EXPECT_EQ(damaged.outcome, Outcome::failed);
    ASSERT_EQ(damaged.loads.size(), 2);
    EXPECT_EQ(damaged.loads[1].state, State::unrecoverableCorruption);
    ASSERT_TRUE(damaged.loads[1].message);
    EXPECT_EQ(damaged.errorDescription, *damaged.loads[1].message);
    EXPECT_TRUE(damaged.loads[1].damagedFileURL);
    EXPECT_TRUE(exists(markerPath));
    EXPECT_EQ(readBytes(shortcutsPath), shortcutsBefore);

    // With usable folders and no shortcut file at all, the shortcuts count as an empty list.
    QFile::remove(shortcutsPath);
    QFile::remove(shortcutsPath + ".backup");
    // The damaged folder file is cleared away first, because a save does not replace a primary it
    // cannot decode.
    QFile::remove(foldersPath);
    folderStore().persistenceFile().save(folders, ShortcutFolderStore::codec(), Point::writePrimary);
    const FolderDeletionCompletion noShortcuts = finish();
    EXPECT_EQ(noShortcuts.outcome, Outcome::completed) << qPrintable(noShortcuts.errorDescription);
    EXPECT_EQ(noShortcuts.loads[0].state, State::missing);
    EXPECT_EQ(storedBindings(), QList<ShortcutBinding>{});
    EXPECT_EQ(storedFolders(), proposedFolders);
    EXPECT_FALSE(exists(markerPath));
}

TEST_F(FolderDeletionTransactionTest, AnUnusableShortcutFileStopsBeforeAnyWrite)
{
    folderStore().persistenceFile().save(folders, ShortcutFolderStore::codec(), Point::writePrimary);
    // A lone bracket is incomplete JSON, and there is no backup to recover from.
    writeRaw(shortcutsPath, "[", 0600);
    writeMarker(deleted);
    const QByteArray foldersBefore = readBytes(foldersPath);

    const FolderDeletionCompletion completion = finish();
    EXPECT_EQ(completion.outcome, Outcome::failed);
    ASSERT_EQ(completion.loads.size(), 2);
    EXPECT_EQ(completion.loads[0].state, State::unrecoverableCorruption);
    // The folders are still loaded after the shortcuts have failed, so both states are reported.
    // The failed load's message becomes the completion's error.
    EXPECT_EQ(completion.loads[1].state, State::valid);
    ASSERT_TRUE(completion.loads[0].message);
    EXPECT_EQ(completion.errorDescription, *completion.loads[0].message);
    EXPECT_EQ(readBytes(foldersPath), foldersBefore);
    // Saving over a clean primary would have made a backup, so its absence confirms that the
    // folder list was not saved.
    EXPECT_FALSE(exists(foldersPath + ".backup"));
    EXPECT_TRUE(exists(markerPath));
}

TEST_F(FolderDeletionTransactionTest, RepairsAndRecoveriesOfTheLoadsAreReported)
{
    // A good shortcut backup behind an unreadable primary, and a folder name with stray spaces.
    shortcutStore().save(bindings);
    // The second save of the same list turns the first one's file into the backup.
    shortcutStore().save(bindings);
    ASSERT_TRUE(exists(shortcutsPath + ".backup"));
    writeRaw(shortcutsPath, "not json", 0600);
    QList<ShortcutFolder> padded = folders;
    padded[0].name = QStringLiteral("  Folder 0  ");
    // Written raw because a save decodes its own output and refuses data that would need repair.
    writeRaw(foldersPath, formattedJSON(encode(padded, JSONDateForm::referenceSeconds)), 0600);
    writeMarker(deleted);

    const FolderDeletionCompletion completion = finish();
    EXPECT_EQ(completion.outcome, Outcome::completed) << qPrintable(completion.errorDescription);
    ASSERT_EQ(completion.loads.size(), 2);
    EXPECT_EQ(completion.loads[0].fileName, "shortcuts.json");
    EXPECT_EQ(completion.loads[0].state, State::recoveredFromBackup);
    EXPECT_TRUE(completion.loads[0].message);
    EXPECT_EQ(completion.loads[1].fileName, "folders.json");
    EXPECT_EQ(completion.loads[1].state, State::repaired);
    ASSERT_TRUE(completion.loads[1].message);
    // Only this sentence is looked for, so the message may carry other text around it.
    EXPECT_TRUE(completion.loads[1].message->contains("A folder name or order value was repaired."))
        << qPrintable(*completion.loads[1].message);

    EXPECT_EQ(storedBindings(), proposedBindings);
    // The stored folders equal the usual result, so the padded name was trimmed before the
    // deletion was saved.
    EXPECT_EQ(storedFolders(), proposedFolders);
    EXPECT_FALSE(exists(markerPath));
}

} // namespace
