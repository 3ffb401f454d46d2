/*
 * Checks how a persistence file loads, repairs, recovers and saves a small list of strings kept in
 * a primary file, a backup beside it and damaged copies. Special elements in the test codec
 * trigger migration, repair, removal or a restriction, so a few bytes of JSON can steer a load
 * into each result state. The tests compare states, messages and exact bytes, and use directory
 * snapshots to show that a refused operation wrote nothing. Later tests throw at each fault point
 * of an operation and kill a helper process while it saves, then check that an earlier or a newer
 * version is still whole.
 */
#include "TAV/storage/PersistenceLoadResult.h"
#include "TAV/storage/SecurePersistenceFile.h"

#include "support/CrashVersions.h"
#include "support/PersistenceFixtures.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

using namespace tav;
using namespace tav::test;

namespace {

using State = PersistenceLoadState;
using Point = PersistenceFaultPoint;

// The overloads without a file argument call file() each time. A test that depends on what one
// object remembers between saves creates its own and passes it in.
class PersistenceLoadTest : public DataHomeTest {
protected:
    PersistenceLoadResult<Texts> load(const SecurePersistenceFile& f) const
    {
        return f.load(Texts{}, textCodec());
    }
    PersistenceLoadResult<Texts> load() const { return load(file()); }
    void save(const Texts& texts, const SecurePersistenceFile& f) const
    {
        f.save(texts, textCodec(), Point::writePrimary);
    }
    void save(const Texts& texts) const { save(texts, file()); }
};

/// Fails every consultation of one fault point.
SecurePersistenceFile::FaultInjector failingAt(Point point)
{
    return [point](Point p) {
        if (p == point)
            throw InjectedFault();
    };
}

// Takes the parser's own wording for the given bytes, so expected messages can include it without
// spelling it out. Bytes that decode give a null string, which callers must not take for an error
// text.
QString decodeErrorOf(const QByteArray& bytes)
{
    try {
        decodeTexts(bytes);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

/// Where the bytes are kept now: primary, backup or damaged copies (empty when nowhere).
QStringList holdersOf(const QByteArray& bytes, const QString& primary, const QString& directory)
{
    // Files are compared byte for byte, so a re-encoded copy with the same meaning does not count.
    // The damaged copies come from the directory listing, since their names are not known
    // beforehand.
    QStringList holders;
    for (const QString& path :
        QStringList{primary, primary + QStringLiteral(".backup")} + damagedCopiesIn(directory))
        if (exists(path) && readBytes(path) == bytes)
            holders.append(QFileInfo(path).fileName());
    return holders;
}

} // namespace

TEST_F(PersistenceLoadTest, AFreshSystemLoadsTheDefaultAndWritesNothing)
{
    // The caller's default comes back as the value although the state is missing, so a first start
    // needs no special handling.
    const PersistenceLoadResult<Texts> result = file().load(Texts{QStringLiteral("default")}, textCodec());
    EXPECT_EQ(
        result, (PersistenceLoadResult<Texts>{State::missing, Texts{"default"}, std::nullopt, std::nullopt}));
    // The parent directory is checked, not just the file, so a load that only prepared directories
    // would fail too.
    EXPECT_FALSE(exists(home() + QStringLiteral("/data")));
}

TEST_F(PersistenceLoadTest, EachSaveKeepsThePreviousCleanPrimaryAsTheBackup)
{
    save({QStringLiteral("a")});
    EXPECT_EQ(modeOf(dataDirectory), 0700u);
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["a"])"));
    EXPECT_EQ(modeOf(primaryPath), 0600u);
    // The first save has no earlier primary, so there is no backup yet.
    EXPECT_EQ(entriesOf(dataDirectory), QStringList{"items.json"});

    // The backup is the old primary byte for byte, not a re-encoding of it.
    writeRaw(primaryPath, "[ \"a\" ]\n", 0600);
    // The primary is clean but formatted differently from what the codec writes. Its spaces and
    // newline must turn up unchanged in the backup.
    save({QStringLiteral("b")});
    EXPECT_EQ(readBytes(backupPath), QByteArray("[ \"a\" ]\n"));
    EXPECT_EQ(modeOf(backupPath), 0600u);
    save({QStringLiteral("c")});
    EXPECT_EQ(readBytes(backupPath), QByteArray(R"(["b"])"));
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["c"])"));
    EXPECT_EQ(entriesOf(dataDirectory), (QStringList{"items.json", "items.json.backup"}));

    // Restriction notes do not make a primary unclean: it still becomes the backup.
    save({QStringLiteral("future:d")});
    save({QStringLiteral("e")});
    EXPECT_EQ(readBytes(backupPath), QByteArray(R"(["future:d"])"));

    EXPECT_EQ(load(), (PersistenceLoadResult<Texts>{State::valid, Texts{"e"}, std::nullopt, std::nullopt}));
}

TEST_F(PersistenceLoadTest, MigrationAloneIsRewrittenSilentlyWithADamagedCopy)
{
    // Both elements are old forms: the prefix is stripped from the first, and the number 3 becomes
    // three letters.
    const QByteArray old = R"(["legacy:a",3])";
    writeRaw(primaryPath, old, 0600);
    const PersistenceLoadResult<Texts> result = load();
    EXPECT_EQ(result.state, State::repaired);
    EXPECT_EQ(result.value, (Texts{"a", "xxx"}));
    // The state is repaired, yet there is no message: a successful migration is not announced.
    EXPECT_EQ(result.message, std::nullopt);
    ASSERT_TRUE(result.damagedFileURL);
    EXPECT_EQ(damagedCopiesIn(dataDirectory), QStringList{*result.damagedFileURL});
    EXPECT_EQ(readBytes(*result.damagedFileURL), old);
    EXPECT_EQ(modeOf(*result.damagedFileURL), 0600u);
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["a","xxx"])"));
    // The old bytes go to a damaged copy, not to the backup, which takes only primaries that were
    // clean.
    EXPECT_FALSE(exists(backupPath));
    EXPECT_EQ(load().state, State::valid);
}

TEST_F(PersistenceLoadTest, RepairNotesComeFirstAndRestrictionsNeverCauseAWrite)
{
    // Traced by position: null is dropped, "repair:a" becomes "a", "future:b" is kept as it
    // stands, true is dropped and "legacy:c" becomes "c". The notes for 1, 2 and 4 come first,
    // then the restriction, although the restricted element is third. The migration goes
    // unmentioned.
    writeRaw(primaryPath, R"([null,"repair:a","future:b",true,"legacy:c"])", 0600);
    const PersistenceLoadResult<Texts> repaired = load();
    EXPECT_EQ(repaired.state, State::repaired);
    EXPECT_EQ(repaired.value, (Texts{"a", "future:b", "c"}));
    EXPECT_EQ(repaired.message,
        QStringLiteral("Element 1 was dropped. Element 2 was repaired. Element 4 was dropped. "
                       "Future elements stay as they are."));
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["a","future:b","c"])"));

    const DirectorySnapshot before = snapshotOf(dataDirectory);
    const PersistenceLoadResult<Texts> restricted = load();
    // After the rewrite only the restriction is left. The state is still repaired, but the message
    // has the restriction wording, no damaged copy is named and nothing on disk changes.
    EXPECT_EQ(restricted,
        (PersistenceLoadResult<Texts>{State::repaired, Texts{"a", "future:b", "c"},
            QStringLiteral(
                "TAV loaded items.json with safety restrictions: Future elements stay as they are."),
            std::nullopt}));
    EXPECT_EQ(snapshotOf(dataDirectory), before);
}

TEST_F(PersistenceLoadTest, AFailedRewriteKeepsTheRepairInMemoryAndSaysWhy)
{
    writeRaw(primaryPath, R"([null,"legacy:a","future:b"])", 0600);
    const DirectorySnapshot before = snapshotOf(dataDirectory);
    // The fault hits the rewrite itself, after decoding has produced a usable value.
    const PersistenceLoadResult<Texts> result = load(file(failingAt(Point::writeRepair)));
    EXPECT_EQ(result.state, State::repaired);
    EXPECT_EQ(result.value, (Texts{"a", "future:b"}));
    // The migration is mentioned here, unlike after a successful rewrite, because the old form is
    // still on disk.
    EXPECT_EQ(result.message,
        QStringLiteral("Element 1 was dropped. Legacy elements were migrated. Future elements "
                       "stay as they are. The repaired data is in memory, but TAV could not "
                       "save it: Injected failure."));
    EXPECT_EQ(result.damagedFileURL, std::nullopt);
    EXPECT_EQ(readBytes(primaryPath), before.files.value(QStringLiteral("items.json")).first);
}

TEST_F(PersistenceLoadTest, NotesWithoutTextStillSayTheDataWasUpdated)
{
    PersistenceCodec<Texts> codec = textCodec();
    // Wraps the normal decoder so that the element "blank" yields a repair note with empty text.
    // The load then has a reason to rewrite but nothing to tell the user, which brings out the
    // general sentence.
    codec.decode = [](const QByteArray& bytes) {
        PersistenceDecoded<Texts> decoded = decodeTexts(bytes);
        if (decoded.value.contains(QStringLiteral("blank")))
            decoded.repairNotes = QStringList{QString()};
        // The element is removed from the value, so the rewritten file no longer produces the
        // note.
        decoded.value.removeAll(QStringLiteral("blank"));
        return decoded;
    };
    const struct {
        SecurePersistenceFile::FaultInjector injector;
        const char* message;
    } cases[] = {
        {{}, "TAV safely updated its saved data."},
        {failingAt(Point::writeRepair),
            "TAV safely updated its saved data. The repaired data is in memory, but TAV could not save it: "
            "Injected "
            "failure."},
    };
    for (const auto& c : cases) {
        // The primary is written again for each row, since a successful rewrite replaces it.
        writeRaw(primaryPath, R"(["blank","a"])", 0600);
        const PersistenceLoadResult<Texts> result = file(c.injector).load(Texts{}, codec);
        EXPECT_EQ(result.state, State::repaired);
        EXPECT_EQ(result.value, Texts{"a"});
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
    }
}

TEST_F(PersistenceLoadTest, SavesAreRefusedAtTheSizeLimitAndOneByteOver)
{
    // The limit is 8 × 1024 × 1024 = 8388608 bytes and is inclusive: that size is saved and loaded
    // back, and one more byte is refused.
    const qint64 limit = SecurePersistenceFile::standardMaximumSize;
    save(textsOfEncodedSize(limit));
    EXPECT_EQ(QFileInfo(primaryPath).size(), limit);
    EXPECT_EQ(load().state, State::valid);

    const DirectorySnapshot before = snapshotOf(dataDirectory);
    try {
        save(textsOfEncodedSize(limit + 1));
        ADD_FAILURE() << "an oversized save was written";
    } catch (const PersistenceError& error) {
        EXPECT_EQ(
            error.description(), QStringLiteral("The saved file exceeds the 8388608-byte safety limit."));
    }
    // The size is checked before any file is touched, so neither the primary nor a backup differs
    // after the refusal.
    EXPECT_EQ(snapshotOf(dataDirectory), before);
}

TEST_F(PersistenceLoadTest, AnOversizedPrimaryIsNeverReadAndOnlyMovedAsideForABackup)
{
    // These bytes are a proper encoding that is one byte too long, so the size is the only reason
    // for rejecting them.
    const QByteArray oversized
        = encodeTexts(textsOfEncodedSize(SecurePersistenceFile::standardMaximumSize + 1));
    writeRaw(primaryPath, oversized, 0600);
    const PersistenceLoadResult<Texts> rejected = load();
    EXPECT_EQ(rejected,
        (PersistenceLoadResult<Texts>{State::unrecoverableCorruption, std::nullopt,
            QStringLiteral("TAV rejected items.json: The saved file exceeds the 8388608-byte safety "
                           "limit.. No valid backup is available, and the original file was not "
                           "overwritten."),
            std::nullopt}));
    // With no backup to put in its place, the file stays where it is and no damaged copy is made.
    EXPECT_EQ(entriesOf(dataDirectory), QStringList{"items.json"});

    // The oversized primary is still in place, so adding a backup is the only difference between
    // the two loads.
    writeRaw(backupPath, R"(["good"])", 0600);
    const PersistenceLoadResult<Texts> recovered = load();
    EXPECT_EQ(recovered.state, State::recoveredFromBackup);
    EXPECT_EQ(recovered.value, Texts{"good"});
    EXPECT_EQ(recovered.message, QStringLiteral("TAV recovered items.json from its last-known-good backup."));
    ASSERT_TRUE(recovered.damagedFileURL);
    EXPECT_EQ(readBytes(*recovered.damagedFileURL), oversized);
    EXPECT_EQ(modeOf(*recovered.damagedFileURL), 0600u);
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["good"])"));
    // Recovery copies from the backup and does not use it up, so the same good data is now in both
    // places.
    EXPECT_EQ(readBytes(backupPath), QByteArray(R"(["good"])"));
}

TEST_F(PersistenceLoadTest, AnUndecodablePrimaryIsRecoveredFromItsBackupOrKeptAside)
{
    const QByteArray garbage = "not json";
    // The decoder's text for these bytes is part of the expected message, so the test stays
    // independent of its exact wording.
    const QString primaryError = decodeErrorOf(garbage);
    ASSERT_FALSE(primaryError.isEmpty());
    const QString notReplaced
        = QStringLiteral("TAV could not recover items.json from either saved copy. Primary "
                         "failure: ")
        + primaryError + QStringLiteral(". The files were not replaced.");
    const QByteArray tooBigWhenReencoded = "[100]"; // expands to 100 letters, over this file's 64-byte limit
    // One byte over the 64-byte limit that the load below is given. The size decides, before the
    // content matters.
    const QByteArray overLimit(65, ' ');

    const struct {
        const char* name;
        // No value means that no backup file is written; the next field can put a directory at the
        // backup path instead.
        std::optional<QByteArray> backup;
        bool backupIsDirectory;
        State state;
        QString message;
        // After a recovery this is the backup's value encoded afresh, so prefixes that were
        // repaired or migrated are gone. After a failed recovery it is the original garbage.
        QByteArray primaryAfter;
        std::optional<Texts> value;
    } cases[] = {
        {"clean backup", R"(["good"])", false, State::recoveredFromBackup,
            QStringLiteral("TAV recovered items.json from its last-known-good backup."), R"(["good"])",
            Texts{"good"}},
        {"backup needing attention", R"(["repair:a","future:b","legacy:c"])", false,
            State::recoveredFromBackup,
            QStringLiteral(
                "TAV recovered items.json from its last-known-good backup. The backup also required "
                "attention: Element 1 was repaired. Future elements stay as they are."),
            R"(["a","future:b","c"])", Texts{"a", "future:b", "c"}},
        {"no backup", std::nullopt, false, State::unrecoverableCorruption,
            QStringLiteral(
                "TAV could not decode items.json, and no valid backup is available. The damaged data was "
                "not overwritten."),
            garbage, std::nullopt},
        {"backup is a directory", std::nullopt, true, State::unrecoverableCorruption,
            QStringLiteral(
                "TAV could not decode items.json or read its backup: Is a directory. The damaged data was "
                "not overwritten."),
            garbage, std::nullopt},
        {"backup over the limit", overLimit, false, State::unrecoverableCorruption,
            QStringLiteral(
                "TAV could not decode items.json or read its backup: The saved file exceeds the 64-byte "
                "safety limit.. The damaged data was not overwritten."),
            garbage, std::nullopt},
        {"undecodable backup", QByteArray("{}"), false, State::unrecoverableCorruption, notReplaced, garbage,
            std::nullopt},
        {"backup too large once re-encoded", tooBigWhenReencoded, false, State::unrecoverableCorruption,
            notReplaced, garbage, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty directory, so damaged copies from an earlier row cannot be
        // mistaken for this one's.
        QDir(dataDirectory).removeRecursively();
        writeRaw(primaryPath, garbage, 0600);
        if (c.backup)
            writeRaw(backupPath, *c.backup, 0600);
        if (c.backupIsDirectory) {
            ASSERT_TRUE(QDir().mkdir(backupPath));
        }

        // The small limit applies to reading the backup and also to writing the recovered value.
        const PersistenceLoadResult<Texts> result = load(file({}, 64));
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(readBytes(primaryPath), c.primaryAfter);
        if (c.backup) {
            // The backup keeps its exact bytes even when its content had to be repaired on the way
            // into the primary.
            EXPECT_EQ(readBytes(backupPath), *c.backup);
        }
        // The bytes as read are always kept in the damaged copy the result names.
        ASSERT_TRUE(result.damagedFileURL);
        EXPECT_EQ(readBytes(*result.damagedFileURL), garbage);
        // Rows that fail part-way, such as the backup that grows when encoded again, must clean up
        // after themselves too.
        EXPECT_EQ(temporariesIn(dataDirectory), QStringList{});
    }
}

TEST_F(PersistenceLoadTest, AMissingPrimaryIsRestoredFromAnyReadableBackup)
{
    const struct {
        const char* name;
        // Here no value means a directory at the backup path, unlike in the previous table, where
        // it meant no backup.
        std::optional<QByteArray> backup;
        State state;
        std::optional<QString> message;
        bool primaryWritten;
    } cases[] = {
        {"clean backup", R"(["good"])", State::recoveredFromBackup,
            QStringLiteral("TAV recovered items.json from its last-known-good backup."), true},
        {"backup over the limit", QByteArray(65, ' '), State::unrecoverableCorruption,
            QStringLiteral(
                "TAV found only an invalid backup for items.json: The saved file exceeds the 64-byte safety "
                "limit."),
            false},
        {"backup is a directory", std::nullopt, State::readFailure,
            QStringLiteral("TAV could not read the saved backup: Is a directory"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataDirectory).removeRecursively();
        if (c.backup) {
            writeRaw(backupPath, *c.backup, 0600);
        } else {
            ASSERT_TRUE(QDir().mkpath(backupPath));
        }
        // There is no primary at all, so what the backup turns out to be decides the result. An
        // oversized one counts as corruption, and one that cannot be read as a read failure.
        const PersistenceLoadResult<Texts> result = load(file({}, 64));
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.message, c.message);
        // Without a primary there is nothing to move aside, even when recovery succeeds.
        EXPECT_EQ(result.damagedFileURL, std::nullopt);
        EXPECT_EQ(exists(primaryPath), c.primaryWritten);
        if (c.primaryWritten) {
            // The clean backup is already in the codec's own form, so the restored primary equals
            // it byte for byte.
            EXPECT_EQ(readBytes(primaryPath), *c.backup);
        }
        EXPECT_EQ(damagedCopiesIn(dataDirectory), QStringList{});
    }
}

TEST_F(PersistenceLoadTest, ADirectoryOrFifoAtThePrimaryPathIsAReadFailureThatReturnsPromptly)
{
    const struct {
        const char* name;
        bool fifo;
        const char* message;
    } cases[] = {
        {"directory", false, "TAV could not read items.json: Is a directory"},
        {"fifo", true, "TAV could not read items.json: Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataDirectory).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataDirectory));
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(primaryPath).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(primaryPath));
        const DirectorySnapshot before = snapshotOf(dataDirectory);

        // Opening a named pipe for reading normally waits for a writer. Running the load and the
        // save on another thread turns such a wait into a failed test instead of a hang.
        auto attempt = std::async(std::launch::async, [&] {
            const PersistenceLoadResult<Texts> result = load();
            // The save's error leaves the thread as text beside the load result, so one wait
            // covers both operations.
            QString saveError;
            try {
                save({QStringLiteral("new")});
            } catch (const std::exception& error) {
                saveError = QString::fromUtf8(error.what());
            }
            return std::make_pair(result, saveError);
        });
        if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Opening the write end releases a reader that is waiting. Without blocking mode, this
            // loop could itself get stuck when nobody is reading; with it, such an open simply
            // fails.
            for (int i = 0; i < 4; ++i) // unblock every open the stuck reader may still make
                ::close(::open(QFile::encodeName(primaryPath).constData(), O_WRONLY | O_NONBLOCK));
            // The thread uses local variables by reference, so it has to end before this function
            // returns.
            attempt.wait();
            FAIL() << "the load or save blocked";
        }
        const auto [result, saveError] = attempt.get();
        EXPECT_EQ(result,
            (PersistenceLoadResult<Texts>{
                State::readFailure, std::nullopt, QString::fromUtf8(c.message), std::nullopt}));
        // The save cannot tell what it would replace, so it refuses instead of putting a file over
        // the directory or pipe.
        EXPECT_EQ(saveError,
            QStringLiteral("TAV could not verify the existing saved data, so it was not replaced."));
        EXPECT_EQ(snapshotOf(dataDirectory), before);
    }

    // With a clean backup the directory is moved aside whole, still usable by its owner.
    QDir(dataDirectory).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(primaryPath));
    // A file inside shows whether the directory was moved with its content or replaced by an empty
    // one.
    writeRaw(primaryPath + QStringLiteral("/inside"), "kept");
    writeRaw(backupPath, R"(["good"])", 0600);
    const PersistenceLoadResult<Texts> recovered = load();
    EXPECT_EQ(recovered.state, State::recoveredFromBackup);
    ASSERT_TRUE(recovered.damagedFileURL);
    EXPECT_EQ(readBytes(*recovered.damagedFileURL + QStringLiteral("/inside")), QByteArray("kept"));
    // The copy keeps owner search permission. The file mode 0600 on a directory would make its
    // content unreachable.
    EXPECT_EQ(modeOf(*recovered.damagedFileURL), 0700u);
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["good"])"));
}

TEST_F(PersistenceLoadTest, FilesThatCannotBeSecuredAreAReadFailure)
{
    // A data directory that is a symbolic link to itself cannot even be examined.
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/data")));
    // The relative target is resolved in the link's own directory, where that name is the link
    // itself, so following it never ends.
    ASSERT_EQ(::symlink("TAV", QFile::encodeName(dataDirectory).constData()), 0);
    EXPECT_EQ(load(),
        (PersistenceLoadResult<Texts>{State::readFailure, std::nullopt,
            QStringLiteral("TAV could not secure items.json: Too many levels of symbolic links"),
            std::nullopt}));
}

TEST_F(PersistenceLoadTest, RefusedSavesLeaveEveryFileByteIdentical)
{
    PersistenceCodec<Texts> failingEncoder = textCodec();
    // Throws a plain runtime error, not a PersistenceError, so its own text must reach the caller
    // unchanged.
    failingEncoder.encode = [](const Texts&) -> QByteArray { throw std::runtime_error("Encoder failure."); };
    // Shared by the rows where the existing primary could not be checked or preserved. Trouble
    // with the new value, or with preparing the directory, keeps its own message.
    const QString refused
        = QStringLiteral("TAV could not verify the existing saved data, so it was not replaced.");

    const struct {
        const char* name;
        QByteArray primary; // empty: a directory at the primary path
        // A value is encoded and then decoded again before it may replace anything. "legacy:new"
        // and "repair:new" encode without trouble but would need fixing on the next load, so they
        // are refused.
        Texts value;
        PersistenceCodec<Texts> codec;
        SecurePersistenceFile::FaultInjector injector;
        // With 64 bytes, 65 is enough for a case over the limit.
        qint64 maximumSize;
        QString error;
    } cases[] = {
        {"encoder error", R"(["old"])", {"new"}, failingEncoder, {}, 64, QStringLiteral("Encoder failure.")},
        {"invalid collection", R"(["old"])", {"invalid"}, textCodec(), {}, 64,
            QStringLiteral("The test collection holds an invalid element.")},
        {"over the limit", R"(["old"])", textsOfEncodedSize(65), textCodec(), {}, 64,
            QStringLiteral("The saved file exceeds the 64-byte safety limit.")},
        {"re-decode needs migration", R"(["old"])", {"legacy:new"}, textCodec(), {}, 64,
            QStringLiteral("TAV refused to promote data that could not be decoded and validated.")},
        {"re-decode needs repair", R"(["old"])", {"repair:new"}, textCodec(), {}, 64,
            QStringLiteral("TAV refused to promote data that could not be decoded and validated.")},
        {"undecodable primary", "not json", {"new"}, textCodec(), {}, 64, refused},
        {"oversized primary", QByteArray(65, ' '), {"new"}, textCodec(), {}, 64, refused},
        {"directory at the primary path", {}, {"new"}, textCodec(), {}, 64, refused},
        {"backup write fails", R"(["old"])", {"new"}, textCodec(), failingAt(Point::writeBackup), 64,
            refused},
        {"damaged copy fails", R"(["legacy:old"])", {"new"}, textCodec(),
            failingAt(Point::preserveDamagedFile), 64, refused},
        {"directory step fails", R"(["old"])", {"new"}, textCodec(), failingAt(Point::createDirectory), 64,
            QStringLiteral("Injected failure.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataDirectory).removeRecursively();
        if (c.primary.isEmpty())
            ASSERT_TRUE(QDir().mkpath(primaryPath));
        else
            writeRaw(primaryPath, c.primary, 0600);
        // An older backup is present in each row, so a save that replaced the backup before
        // failing would show up in the snapshot.
        writeRaw(backupPath, R"(["older"])", 0600);
        const DirectorySnapshot before = snapshotOf(dataDirectory);
        try {
            // Handlers for std::exception cover injected faults, encoder errors and storage errors
            // alike.
            file(c.injector, c.maximumSize).save(c.value, c.codec, Point::writePrimary);
            ADD_FAILURE() << "the save was not refused";
        } catch (const std::exception& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.error);
        }
        EXPECT_EQ(snapshotOf(dataDirectory), before);
    }
}

TEST_F(PersistenceLoadTest, AnUnrepairedPrimaryIsCopiedAsideBeforeAnOrdinarySaveReplacesIt)
{
    // The load's rewrite fails before its damaged copy exists, so the primary stays unrepaired.
    const QByteArray unrepaired = R"([null,"a"])";
    writeRaw(primaryPath, unrepaired, 0600);
    // The load still returns the repaired value in memory. Only the file is left as it was, which
    // sets up the save below.
    const PersistenceLoadResult<Texts> loaded = load(file(failingAt(Point::preserveDamagedFile)));
    EXPECT_EQ(loaded.state, State::repaired);
    EXPECT_EQ(damagedCopiesIn(dataDirectory), QStringList{});

    save({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["a","b"])"));
    // Data that still needed repair must not become the last-known-good backup; it is kept as a
    // damaged copy instead.
    EXPECT_FALSE(exists(backupPath));
    const QStringList copies = damagedCopiesIn(dataDirectory);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(copies[0]), unrepaired);

    // Now clean, the next save makes it the backup and makes no further copy.
    save({QStringLiteral("c")});
    EXPECT_EQ(readBytes(backupPath), QByteArray(R"(["a","b"])"));
    // The list of copies is unchanged, so a clean primary is kept only as the backup.
    EXPECT_EQ(damagedCopiesIn(dataDirectory), copies);
}

TEST_F(PersistenceLoadTest, ASaveStillChecksAPrimaryChangedSinceTheLastWrite)
{
    // One file object remembers what it wrote; bytes put there by anyone else are decoded again.
    const SecurePersistenceFile f = file();
    save({QStringLiteral("a")}, f);
    save({QStringLiteral("b")}, f);
    EXPECT_EQ(readBytes(backupPath), QByteArray(R"(["a"])"));

    const QByteArray unrepaired = R"([null,"b"])";
    // This write bypasses the file object, so what it remembers of its own last save no longer
    // matches the disk.
    writeRaw(primaryPath, unrepaired, 0600);
    save({QStringLiteral("c")}, f);
    EXPECT_EQ(readBytes(primaryPath), QByteArray(R"(["c"])"));
    // The backup stays at "a": the foreign primary needed repair, so it went to a damaged copy.
    // Had the object trusted its memory, those bytes would have become the backup.
    EXPECT_EQ(readBytes(backupPath), QByteArray(R"(["a"])"));
    const QStringList copies = damagedCopiesIn(dataDirectory);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(copies[0]), unrepaired);

    save({QStringLiteral("d")}, f);
    // The object's own save of "c" left a clean primary, so the normal rotation resumes.
    EXPECT_EQ(readBytes(backupPath), QByteArray(R"(["c"])"));
}

TEST_F(PersistenceLoadTest, EveryInjectedFaultLeavesTheEarlierContentWholeAndNoTemporary)
{
    const QByteArray oversized(65, ' ');
    const QString recoveryFailed
        = QStringLiteral("unrecoverableCorruption: TAV could not recover items.json from "
                         "either saved copy. Primary failure: ");
    const QString notReplaced = QStringLiteral(". The files were not replaced.");
    const QString repairFailed
        = QStringLiteral("repaired: Element 1 was dropped. The repaired data is in memory, but "
                         "TAV could not save it: Injected failure.");
    const QString refused
        = QStringLiteral("TAV could not verify the existing saved data, so it was not replaced.");

    // Each of these four runners turns a return or an exception into one string, so the table can
    // compare outcomes of different operations in the same way.
    const auto saveNew = [](const SecurePersistenceFile& f) -> QString {
        try {
            f.save(Texts{QStringLiteral("new")}, textCodec(), Point::writePrimary);
            return QStringLiteral("saved");
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    };
    const auto loadAll = [](const SecurePersistenceFile& f) -> QString {
        // Indexed by the numeric value of the load state, so the names must stay in the order of
        // the enumeration. A new state in the middle would shift the names after it.
        static const char* const names[] = {
            "missing", "valid", "repaired", "recoveredFromBackup", "unrecoverableCorruption", "readFailure"};
        const PersistenceLoadResult<Texts> result = f.load(Texts{}, textCodec());
        return QString::fromLatin1(names[int(result.state)]) + QStringLiteral(": ")
            + result.message.value_or(QString());
    };
    const auto writeMarker = [](const SecurePersistenceFile& f) -> QString {
        try {
            // The marker is written to the file's own path, so in this table it replaces the
            // primary.
            f.writeTransactionMarker(R"(["new"])");
            return QStringLiteral("written");
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    };
    const auto removeMarker = [](const SecurePersistenceFile& f) -> QString {
        try {
            f.removeTransactionMarker();
            return QStringLiteral("removed");
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    };

    const struct {
        const char* name;
        std::optional<QByteArray> primary;
        std::optional<QByteArray> backup;
        std::function<QString(const SecurePersistenceFile&)> run;
        // The fault points in the order a run without faults reaches them, repeats included. In a
        // repairing load, preserving the damaged file comes before the rewrite, so the old bytes
        // are kept before they are replaced.
        QList<Point> consulted;
        QString outcome;
        // Keyed by point, so each point has one entry even if it is reached twice. The hook throws
        // at every visit, so a directory fault strikes at the first.
        QMap<Point, QString> outcomeOnFault;
        // What the primary holds after success. It stays empty for the marker removal, which
        // leaves no file.
        QByteArray newPrimary;
    } cases[] = {
        {"first save", std::nullopt, std::nullopt, saveNew, {Point::createDirectory, Point::writePrimary},
            "saved",
            {{Point::createDirectory, "Injected failure."}, {Point::writePrimary, "Injected failure."}},
            R"(["new"])"},
        {"save over a clean primary", R"(["old"])", R"(["older"])", saveNew,
            {Point::createDirectory, Point::writeBackup, Point::writePrimary}, "saved",
            {{Point::createDirectory, "Injected failure."}, {Point::writeBackup, refused},
                {Point::writePrimary, "Injected failure."}},
            R"(["new"])"},
        {"save over an unrepaired primary", R"(["legacy:old"])", R"(["older"])", saveNew,
            {Point::createDirectory, Point::preserveDamagedFile, Point::createDirectory, Point::writePrimary},
            "saved",
            {{Point::createDirectory, "Injected failure."}, {Point::preserveDamagedFile, refused},
                {Point::writePrimary, "Injected failure."}},
            R"(["new"])"},
        {"load with a repair", R"([null,"a"])", R"(["older"])", loadAll,
            {Point::preserveDamagedFile, Point::createDirectory, Point::createDirectory, Point::writeRepair},
            "repaired: Element 1 was dropped.",
            {{Point::preserveDamagedFile, repairFailed}, {Point::createDirectory, repairFailed},
                {Point::writeRepair, repairFailed}},
            R"(["a"])"},
        {"load recovering an undecodable primary", "not json", R"(["good"])", loadAll,
            {Point::preserveDamagedFile, Point::createDirectory, Point::createDirectory, Point::writeRepair},
            "recoveredFromBackup: TAV recovered items.json from its last-known-good backup.",
            {{Point::preserveDamagedFile, recoveryFailed + decodeErrorOf("not json") + notReplaced},
                {Point::createDirectory, recoveryFailed + decodeErrorOf("not json") + notReplaced},
                {Point::writeRepair, recoveryFailed + decodeErrorOf("not json") + notReplaced}},
            R"(["good"])"},
        {"load recovering an oversized primary", oversized, R"(["good"])", loadAll,
            {Point::preserveDamagedFile, Point::createDirectory, Point::createDirectory, Point::writeRepair},
            "recoveredFromBackup: TAV recovered items.json from its last-known-good backup.",
            {{Point::preserveDamagedFile,
                 recoveryFailed + "The saved file exceeds the 64-byte safety limit." + notReplaced},
                {Point::createDirectory,
                    recoveryFailed + "The saved file exceeds the 64-byte safety limit." + notReplaced},
                {Point::writeRepair,
                    recoveryFailed + "The saved file exceeds the 64-byte safety limit." + notReplaced}},
            R"(["good"])"},
        {"load restoring a missing primary", std::nullopt, R"(["good"])", loadAll,
            {Point::createDirectory, Point::writeRepair},
            "recoveredFromBackup: TAV recovered items.json from its last-known-good backup.",
            {{Point::createDirectory,
                 "unrecoverableCorruption: TAV could not recover items.json from either saved "
                 "copy. The files were not replaced."},
                {Point::writeRepair,
                    "unrecoverableCorruption: TAV could not recover items.json from either saved copy. "
                    "The files were not replaced."}},
            R"(["good"])"},
        {"marker write", R"(["old"])", std::nullopt, writeMarker,
            {Point::createDirectory, Point::writeTransactionMarker}, "written",
            {{Point::createDirectory, "Injected failure."},
                {Point::writeTransactionMarker, "Injected failure."}},
            R"(["new"])"},
        {"marker removal", R"(["old"])", std::nullopt, removeMarker, {Point::removeTransactionMarker},
            "removed", {{Point::removeTransactionMarker, "Injected failure."}}, {}},
    };

    // Rebuilds the starting files before each run, since the previous one may have replaced or
    // moved them. It takes its argument as auto because the table's struct has no name.
    const auto setUpFiles = [&](const auto& c) {
        QDir(dataDirectory).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataDirectory));
        if (c.primary)
            writeRaw(primaryPath, *c.primary, 0600);
        if (c.backup)
            writeRaw(backupPath, *c.backup, 0600);
    };

    int faultedRuns = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUpFiles(c);
        QList<Point> consulted;
        // This hook only records and never throws, so the run gives both the normal outcome and
        // the order of the points.
        EXPECT_EQ(
            c.run(file([&](Point p) { consulted.append(p); }, 64)).toStdString(), c.outcome.toStdString());
        EXPECT_EQ(consulted, c.consulted);
        EXPECT_EQ(temporariesIn(dataDirectory), QStringList{});

        // Repeats the operation once for each listed point, from fresh files and with a fault
        // there.
        for (auto it = c.outcomeOnFault.begin(); it != c.outcomeOnFault.end(); ++it) {
            SCOPED_TRACE(int(it.key()));
            setUpFiles(c);
            EXPECT_EQ(c.run(file(failingAt(it.key()), 64)).toStdString(), it.value().toStdString());
            ++faultedRuns;

            EXPECT_EQ(temporariesIn(dataDirectory), QStringList{});
            // The primary is the old file or the new one, whole (or moved aside into a damaged copy).
            if (exists(primaryPath)) {
                // A primary that is absent is accepted at this step, since a recovery may already
                // have moved it aside. The search for its bytes below makes sure it was not lost.
                const QByteArray now = readBytes(primaryPath);
                EXPECT_TRUE(now == c.primary.value_or(QByteArray()) || now == c.newPrimary)
                    << now.constData();
            }
            // The earlier primary survives somewhere; the backup is unchanged or moved one generation on.
            if (c.primary) {
                // The old bytes may be in the primary, the backup or a damaged copy; what matters
                // is that at least one holds them whole.
                EXPECT_FALSE(holdersOf(*c.primary, primaryPath, dataDirectory).isEmpty())
                    << "lost: " << c.primary->constData();
            }
            if (c.backup) {
                const QByteArray backupNow = readBytes(backupPath);
                // A save over a clean primary writes the backup before the primary. A fault at the
                // primary can therefore leave the old primary's bytes in both.
                EXPECT_TRUE(backupNow == *c.backup || (c.primary && backupNow == *c.primary))
                    << backupNow.constData();
            }
        }
    }
    // Every fault point is exercised somewhere in the table.
    QSet<Point> covered;
    // Collects the points that were made to fail, not those merely reached, so a point without a
    // fault row is noticed.
    for (const auto& c : cases)
        for (const Point p : c.outcomeOnFault.keys())
            covered.insert(p);
    // A new fault point needs a row in the table and a higher number here.
    EXPECT_EQ(covered.size(), 7);
    // The rows contribute 2 + 3 + 3 + 3 + 3 + 3 + 2 + 2 + 1 = 22 faults. A changed table must
    // change this number, so a dropped entry cannot pass silently.
    EXPECT_EQ(faultedRuns, 22);
}

TEST_F(PersistenceLoadTest, AProcessKilledWhileSavingLeavesACommittedVersionWhole)
{
    const SecurePersistenceFile f = file();
    const PersistenceCodec<Texts> codec = textCodec();
    int current = -1; // the version in the primary; none yet
    int killedDuringWork = 0;
    // The fixed seed gives the same series of delays on each run. Where a kill lands still depends
    // on how the system schedules the helper.
    QRandomGenerator random(20260101);

    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // The directory does not exist before the first save. Temporaries stranded by earlier
        // rounds stay, so each round is measured against its own starting list.
        const QStringList temporariesBefore
            = exists(dataDirectory) ? temporariesIn(dataDirectory) : QStringList{};
        QProcess helper;
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        // The helper starts saving at the version after the one on disk, which is 0 in the first
        // round.
        helper.start(
            QStringLiteral(TAV_PERSISTENCE_CRASH_HELPER), {primaryPath, QString::number(current + 1)});
        ASSERT_TRUE(helper.waitForStarted(10000));
        // Waiting for a full line keeps the helper's start-up out of the delay, so the random
        // sleep covers its saving work.
        while (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(10000));
        ASSERT_EQ(helper.readLine(), QByteArray("ready\n"));
        // The upper bound is exclusive, so the delay runs from 0 to just under 30 milliseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(30000)));
        helper.kill();
        ASSERT_TRUE(helper.waitForFinished(10000));
        // Confirms that the helper died from the kill and did not come to an end on its own.
        EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);

        // If no commit is reported, the last known version is still the one the round started
        // with.
        int lastCommitted = current;
        // Later lines overwrite earlier ones, so the last report wins. The prefix "committed " is
        // 10 characters long, and what follows it is the version number.
        for (const QByteArray& line : helper.readAllStandardOutput().split('\n'))
            if (line.startsWith("committed "))
                lastCommitted = line.mid(10).toInt();
        if (lastCommitted == current)
            ++killedDuringWork;

        // The primary is the last reported version or the one being saved when the kill came.
        const PersistenceReadResult primary = f.readIfPresent(primaryPath);
        // A missing primary is acceptable only while no version has been seen. The round then
        // leaves current at -1, and the next one starts from version 0 again.
        if (primary.kind == PersistenceReadResult::Kind::missing) {
            EXPECT_EQ(current, -1);
            continue;
        }
        ASSERT_EQ(primary.kind, PersistenceReadResult::Kind::data);
        const PersistenceDecoded<Texts> decoded = codec.decode(primary.data);
        EXPECT_TRUE(decoded.notes().isEmpty());
        const int version = crashVersionOf(decoded.value);
        // After a last report of 4 the primary may hold 4 or 5, because the kill can fall between
        // replacing the file and reporting it.
        EXPECT_TRUE(version == lastCommitted || version == lastCommitted + 1)
            << version << " " << lastCommitted;
        if (exists(backupPath)) {
            const int backup = crashVersionOf(codec.decode(readBytes(backupPath)).value);
            // The backup is written before the primary. With 5 in the primary, the backup is
            // normally 4, or already 5 if the kill came while 6 was being saved.
            EXPECT_TRUE(backup == version - 1 || backup == version) << backup << " " << version;
        }
        // A kill can strand the one temporary being written; a completed save never leaves one.
        EXPECT_LE(temporariesIn(dataDirectory).size(), temporariesBefore.size() + 1);
        // The next round goes on from what the file holds, which can be one version past the last
        // report.
        current = version;
    }
    // At least one round must have stored a version, or the checks below would have nothing to
    // compare with.
    ASSERT_GE(current, 0);

    // Stranded temporaries harm neither the next load nor the next save.
    const PersistenceLoadResult<Texts> loaded = f.load(Texts{}, codec);
    EXPECT_EQ(loaded.state, PersistenceLoadState::valid);
    EXPECT_EQ(loaded.value, crashVersion(current));
    const QStringList stranded = temporariesIn(dataDirectory);
    f.save(crashVersion(current + 1), codec, Point::writePrimary);
    EXPECT_EQ(f.load(Texts{}, codec).value, crashVersion(current + 1));
    // An ordinary save neither removes the stranded files nor adds to them; clearing them is a
    // separate step.
    EXPECT_EQ(temporariesIn(dataDirectory), stranded);

    // The next start, holding the single-instance lock, clears them away and loses nothing.
    SecurePersistenceFile::removeStaleTemporaryFiles({f.fileURL()});
    EXPECT_EQ(temporariesIn(dataDirectory), QStringList{});
    EXPECT_EQ(f.load(Texts{}, codec).value, crashVersion(current + 1));
    // Recorded but not asserted, since the number of rounds without a commit depends on timing.
    RecordProperty("roundsKilledBeforeAnyCommit", killedDuringWork);
}
