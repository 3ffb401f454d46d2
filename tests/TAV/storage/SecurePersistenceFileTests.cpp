/*
 * Exercises the secure storage class on real files: locating the data directory, permissions,
 * whole-file replacement, bounded reads, damaged copies, transaction markers and removal of
 * leftover temporaries. Most tests plant files with raw helpers, make the call, then check bytes,
 * mode bits and the full directory listing, so a stray file fails a test as surely as a wrong
 * result. Error paths are reached either through real conditions, such as a directory in the way,
 * or through a fault injector that is told of each named step and may throw there. Some tests
 * change process-wide state (environment, working directory, umask), so they cannot share a
 * process concurrently.
 */
#include "TAV/storage/SecurePersistenceFile.h"

#include "TAV/storage/DataFiles.h"
#include "support/PersistenceFixtures.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <unistd.h>

using namespace tav;
using namespace tav::test;

namespace {

using Kind = PersistenceReadResult::Kind;
using Point = PersistenceFaultPoint;

// Adds nothing to DataHomeTest; it only gives these cases a suite name of their own over the
// shared set-up.
class SecurePersistenceFileTest : public DataHomeTest { };

} // namespace

TEST(PersistenceError, DescriptionsAreTheUserFacingSentences)
{
    const struct {
        PersistenceError error;
        const char* text;
    } cases[] = {
        {PersistenceError::fileTooLarge(8388608), "The saved file exceeds the 8388608-byte safety limit."},
        {PersistenceError::fileTooLarge(12), "The saved file exceeds the 12-byte safety limit."},
        {PersistenceError::invalidCollection(QStringLiteral("Bad list.")), "Bad list."},
        {PersistenceError::transactionIncomplete(QStringLiteral("Not finished.")), "Not finished."},
        {PersistenceError::encodedDataInvalid(),
            "TAV refused to promote data that could not be decoded and validated."},
        {PersistenceError::existingDataCannotBeReplaced(),
            "TAV could not verify the existing saved data, so it was not replaced."},
    };
    // Three routes must give the same sentence: description(), what() and the free function. The
    // two size rows differ only in their number, which shows that the limit is put into the text
    // rather than fixed in it.
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.text));
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(persistenceErrorDescription(c.error), QString::fromUtf8(c.text));
    }
    // The text comes from the errno value alone; the path passed in does not appear in it.
    EXPECT_EQ(FileSystemError(EISDIR, QStringLiteral("/x")).description(), QStringLiteral("Is a directory"));
}

TEST_F(SecurePersistenceFileTest, DataDirectoryIsTavUnderTheUserDataLocation)
{
    // The result is optional, so this holds only when a location was found and it equals the
    // expected path.
    EXPECT_EQ(SecurePersistenceFile::dataDirectoryURL(), dataDirectory);
    EXPECT_EQ(file().fileURL(), primaryPath);
    EXPECT_EQ(file().backupURL(), primaryPath + QStringLiteral(".backup"));
    EXPECT_EQ(file().fileName(), QStringLiteral("items.json"));

    // Qt hands a relative XDG_DATA_HOME through unchanged; that is no location at all.
    qputenv("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(SecurePersistenceFile::dataDirectoryURL(), std::nullopt);
    // With no directory to prepend, the bare name comes back. That is a relative path, which any
    // file call would resolve against the working directory; the next test guards against exactly
    // that.
    EXPECT_EQ(SecurePersistenceFile::pathInDataDirectory(QStringLiteral("items.json")),
        QStringLiteral("items.json"));
}

TEST_F(SecurePersistenceFileTest, WithoutADataLocationNothingIsReadOrWrittenAnywhere)
{
    qputenv("XDG_DATA_HOME", "relative/data");
    const QString workingDirectory = QDir::currentPath();
    // Moving into the home directory makes a relative "items.json" resolve to the decoy planted
    // next. Code that followed the bare name would then load "a" or overwrite the decoy, instead
    // of failing.
    ASSERT_TRUE(QDir::setCurrent(home()));
    writeRaw(home() + QStringLiteral("/items.json"), "[\"a\"]");
    const DirectorySnapshot before = snapshotOf(home());

    const SecurePersistenceFile f = file();
    const PersistenceLoadResult<Texts> loaded = f.load(Texts{}, textCodec());
    EXPECT_EQ(loaded.state, PersistenceLoadState::readFailure);
    EXPECT_EQ(
        loaded.message, QStringLiteral("TAV could not secure items.json: No user data folder is available."));
    // The decoy exists and is readable, so a failed result means the path was refused, not that
    // the file was absent.
    EXPECT_EQ(f.readIfPresent(f.fileURL()).kind, Kind::failed);
    EXPECT_THROW(f.save(Texts{QStringLiteral("b")}, textCodec(), Point::writePrimary), FileSystemError);
    EXPECT_THROW(f.writeTransactionMarker("{}"), FileSystemError);
    // Removal is the one marker operation that tolerates having no location, while writing a
    // marker throws.
    EXPECT_NO_THROW(f.removeTransactionMarker());
    // A failed damaged copy is reported as an empty optional, not as an exception, unlike the
    // neighbouring write calls.
    EXPECT_EQ(f.writeDamagedCopy("x"), std::nullopt);
    EXPECT_THROW(f.moveDamagedPrimaryAside(), FileSystemError);
    EXPECT_THROW(f.atomicWrite("x", QStringLiteral("items.json")), FileSystemError);

    // The snapshot was taken after the decoy was written, so equality covers both its survival and
    // the absence of new entries.
    EXPECT_EQ(snapshotOf(home()), before);
    EXPECT_FALSE(exists(QStringLiteral("/TAV")));
    // The working directory belongs to the whole process, so later tests would otherwise run from
    // this test's home.
    ASSERT_TRUE(QDir::setCurrent(workingDirectory));
}

TEST_F(SecurePersistenceFileTest, EnsureDirectoryCreatesOwnerOnlyDirectoriesAndRetightensExistingOnes)
{
    ASSERT_FALSE(exists(home() + QStringLiteral("/data")));
    file().ensureDirectory();
    // Neither level existed before the call, so both the data directory and its parent must be
    // created with owner-only access.
    EXPECT_EQ(modeOf(dataDirectory), 0700u);
    EXPECT_EQ(modeOf(home() + QStringLiteral("/data")), 0700u);

    ASSERT_EQ(::chmod(QFile::encodeName(dataDirectory).constData(), 0755), 0);
    file().ensureDirectory();
    EXPECT_EQ(modeOf(dataDirectory), 0700u);

    // A regular file where the directory belongs is an error, not something to replace.
    QDir(dataDirectory).removeRecursively();
    writeRaw(dataDirectory, "not a directory");
    EXPECT_THROW(file().ensureDirectory(), FileSystemError);
    EXPECT_EQ(readBytes(dataDirectory), QByteArray("not a directory"));
}

TEST_F(SecurePersistenceFileTest, SecureExistingFilesTightensOnlyWhatExists)
{
    // With nothing on disk the call must do nothing; in particular it must not create the
    // directory as a side effect.
    file().secureExistingFiles();
    EXPECT_FALSE(exists(home() + QStringLiteral("/data")));

    writeRaw(primaryPath, "[]", 0644);
    writeRaw(backupPath, "[]", 0666);
    ASSERT_EQ(::chmod(QFile::encodeName(dataDirectory).constData(), 0755), 0);
    file().secureExistingFiles();
    EXPECT_EQ(modeOf(dataDirectory), 0700u);
    EXPECT_EQ(modeOf(primaryPath), 0600u);
    EXPECT_EQ(modeOf(backupPath), 0600u);
    // Tightening must not create, rename or copy anything, so the listing holds just the two
    // planted files.
    EXPECT_EQ(entriesOf(dataDirectory), (QStringList{"items.json", "items.json.backup"}));

    // A directory at the primary's path keeps the search bit its owner needs.
    QFile::remove(primaryPath);
    ASSERT_TRUE(QDir().mkdir(primaryPath));
    ASSERT_EQ(::chmod(QFile::encodeName(primaryPath).constData(), 0755), 0);
    file().secureExistingFiles();
    // The mode stays exactly 0755. Applying the file mode 0600 here would clear the execute bits,
    // and the owner could no longer enter the directory.
    EXPECT_EQ(modeOf(primaryPath), 0755u);
}

TEST_F(SecurePersistenceFileTest, AtomicWriteReplacesTheTargetWholeAtOwnerOnlyMode)
{
    const SecurePersistenceFile f = file();
    // atomicWrite does not create the directory itself, as the "absent" case below shows. Calling
    // this before the umask changes also keeps the mask's effect to the file alone.
    f.ensureDirectory();
    // The mask clears the owner's write bit: 0600 & ~0277 = 0400. Without an explicit mode change
    // afterwards, the finished file would be read-only for its owner.
    const mode_t savedMask = ::umask(0277); // the temporary is created 0400; fchmod must still give 0600
    f.atomicWrite("first", primaryPath);
    ::umask(savedMask);
    EXPECT_EQ(readBytes(primaryPath), QByteArray("first"));
    EXPECT_EQ(modeOf(primaryPath), 0600u);

    // Loosening the existing target shows that its old mode is not carried over to the
    // replacement.
    ASSERT_EQ(::chmod(QFile::encodeName(primaryPath).constData(), 0644), 0);
    f.atomicWrite("second", primaryPath);
    EXPECT_EQ(readBytes(primaryPath), QByteArray("second"));
    EXPECT_EQ(modeOf(primaryPath), 0600u);
    // A single entry means that the temporary is gone and that this call, used directly, keeps no
    // backup.
    EXPECT_EQ(entriesOf(dataDirectory), QStringList{"items.json"});

    // Failures: a directory in the way of the rename, and a target directory that does not exist.
    const QString blocked = dataDirectory + QStringLiteral("/blocked.json");
    ASSERT_TRUE(QDir().mkdir(blocked));
    // This failure comes late, when the temporary already holds the data, so the listing check
    // below also proves that it is cleaned up. The missing directory fails earlier, before a
    // temporary could be made there.
    EXPECT_THROW(f.atomicWrite("third", blocked), FileSystemError);
    EXPECT_THROW(f.atomicWrite("third", dataDirectory + QStringLiteral("/absent/x.json")), FileSystemError);
    EXPECT_EQ(temporariesIn(dataDirectory), QStringList{});
    EXPECT_EQ(readBytes(primaryPath), QByteArray("second"));
}

TEST_F(SecurePersistenceFileTest, ReadIfPresentAcceptsOnlyRegularFilesWithinTheLimit)
{
    const SecurePersistenceFile f = file();
    f.ensureDirectory();
    const QString dir = dataDirectory + QLatin1Char('/');
    // The limit is inclusive: 8388608 bytes are read in full, while 8388609 are rejected.
    const qint64 limit = SecurePersistenceFile::standardMaximumSize;
    writeRaw(dir + QStringLiteral("exact"), QByteArray(limit, 'a'));
    writeRaw(dir + QStringLiteral("over"), QByteArray(limit + 1, 'a'));
    writeRaw(dir + QStringLiteral("empty"), {});
    writeRaw(dir + QStringLiteral("plain"), "[1]");
    // Looking up a child beneath a regular file fails because the parent is not a directory; that
    // counts as missing, just like a plain absent name.
    writeRaw(dir + QStringLiteral("parentIsAFile"), "x");
    ASSERT_TRUE(QDir().mkdir(dir + QStringLiteral("folder")));
    // Relative link targets resolve from the link's own directory, so "link" reaches the three
    // bytes of "plain", "dangling" reaches nothing and "loop" leads back to itself.
    ASSERT_EQ(::symlink("plain", QFile::encodeName(dir + QStringLiteral("link")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir + QStringLiteral("dangling")).constData()), 0);
    ASSERT_EQ(::symlink("loop", QFile::encodeName(dir + QStringLiteral("loop")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("fifo")).constData(), 0600), 0);

    const struct {
        const char* name;
        Kind kind;
        qint64 bytes;
        const char* error;
    } cases[] = {
        {"absent", Kind::missing, 0, ""},
        {"parentIsAFile/child", Kind::missing, 0, ""},
        {"dangling", Kind::missing, 0, ""},
        {"exact", Kind::data, limit, ""},
        {"over", Kind::rejected, 0, "The saved file exceeds the 8388608-byte safety limit."},
        {"empty", Kind::data, 0, ""},
        {"link", Kind::data, 3, ""},
        {"folder", Kind::failed, 0, "Is a directory"},
        {"loop", Kind::failed, 0, "Too many levels of symbolic links"},
        {"fifo", Kind::failed, 0, "Invalid argument"},
    };
    for (const auto& c : cases) {
        // Opening a FIFO for reading normally blocks until a writer appears, so each read runs on
        // its own thread with a time limit, turning a hang into a test failure.
        auto read
            = std::async(std::launch::async, [&] { return f.readIfPresent(dir + QLatin1String(c.name)); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Unblock a reader stuck on the FIFO before failing.
            ::close(
                ::open(QFile::encodeName(dir + QStringLiteral("fifo")).constData(), O_WRONLY | O_NONBLOCK));
            // Opening the write end releases the blocked open, and closing it gives the reader end
            // of file. The wait must finish before the next row, because the lambda refers to this
            // iteration's variables.
            read.wait();
            ADD_FAILURE() << c.name << " did not return promptly";
            continue;
        }
        const PersistenceReadResult result = read.get();
        EXPECT_EQ(result.kind, c.kind) << c.name;
        EXPECT_EQ(result.data.size(), c.bytes) << c.name;
        EXPECT_EQ(result.errorDescription, QString::fromUtf8(c.error)) << c.name;
        // An error accompanies rejected and failed results only; a missing file is an ordinary
        // outcome and carries none.
        EXPECT_EQ(bool(result.error), result.kind == Kind::rejected || result.kind == Kind::failed) << c.name;
    }
}

TEST_F(SecurePersistenceFileTest, DamagedCopiesGetFreshNamesBesideThePrimary)
{
    const QRegularExpression uuid(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    const QString first = file().damagedFileURL();
    // The marker goes before the extension, so items.json becomes items.damaged-<UUID>.json. The
    // directory is escaped because its path may contain characters with a meaning in a pattern.
    const QRegularExpression shortcuts(QStringLiteral("^") + QRegularExpression::escape(dataDirectory)
        + QStringLiteral("/items\\.damaged-") + uuid.pattern() + QStringLiteral("\\.json$"));
    EXPECT_TRUE(shortcuts.match(first).hasMatch()) << qPrintable(first);
    EXPECT_NE(file().damagedFileURL(), first);
    // A name without an extension gets the marker at its end, with no trailing dot.
    const QString bare = SecurePersistenceFile(dataDirectory + QStringLiteral("/data")).damagedFileURL();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/data\\.damaged-") + uuid.pattern() + QStringLiteral("$"))
                    .match(bare)
                    .hasMatch())
        << qPrintable(bare);
    // Asking for a name touches nothing on disk; only the write below creates the directory.
    EXPECT_FALSE(exists(home() + QStringLiteral("/data")));

    const std::optional<QString> copy = file().writeDamagedCopy("broken");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(shortcuts.match(*copy).hasMatch());
    EXPECT_EQ(readBytes(*copy), QByteArray("broken"));
    EXPECT_EQ(modeOf(*copy), 0600u);

    // The planted mode is 0644, so the 0600 expected after the move shows that setting aside also
    // tightens the file.
    writeRaw(primaryPath, "unreadable", 0644);
    const QString moved = file().moveDamagedPrimaryAside();
    EXPECT_TRUE(shortcuts.match(moved).hasMatch());
    EXPECT_FALSE(exists(primaryPath));
    EXPECT_EQ(readBytes(moved), QByteArray("unreadable"));
    EXPECT_EQ(modeOf(moved), 0600u);
}

TEST_F(SecurePersistenceFileTest, AFailingDirectoryStepStopsEveryWriteBeforeAnyFileIsTouched)
{
    // Throws at the directory step alone and lets other points pass, so any write that got past
    // that step would leave traces on disk.
    const auto failDirectory = [](Point p) {
        if (p == Point::createDirectory)
            throw InjectedFault();
    };
    const SecurePersistenceFile f = file(failDirectory);
    // The injected fault is absorbed here and becomes an empty optional, whereas the other calls
    // let it through.
    EXPECT_EQ(f.writeDamagedCopy("broken"), std::nullopt);
    EXPECT_THROW(f.save(Texts{QStringLiteral("a")}, textCodec(), Point::writePrimary), InjectedFault);
    EXPECT_THROW(f.writeTransactionMarker("{}"), InjectedFault);
    EXPECT_FALSE(exists(home() + QStringLiteral("/data")));

    // The directory now exists, yet the same calls must still fail: the directory step runs on
    // every write, not only on the first.
    writeRaw(primaryPath, "[\"a\"]", 0600);
    EXPECT_THROW(f.moveDamagedPrimaryAside(), InjectedFault);
    EXPECT_THROW(f.save(Texts{QStringLiteral("b")}, textCodec(), Point::writePrimary), InjectedFault);
    // No backup, damaged file or temporary may appear, since the fault precedes all of them.
    EXPECT_EQ(entriesOf(dataDirectory), QStringList{"items.json"});
    EXPECT_EQ(readBytes(primaryPath), QByteArray("[\"a\"]"));
}

TEST_F(SecurePersistenceFileTest, RestrictionsMessageNamesTheFile)
{
    const SecurePersistenceFile shortcuts(dataDirectory + QStringLiteral("/shortcuts.json"));
    // Only the last path component is shown, and the restrictions are joined by single spaces.
    EXPECT_EQ(shortcuts.restrictionsMessage({QStringLiteral("A."), QStringLiteral("B.")}),
        QStringLiteral("TAV loaded shortcuts.json with safety restrictions: A. B."));
}

TEST_F(SecurePersistenceFileTest, TransactionMarkerIsWrittenWithoutBackupAndRemovedOnlyWhenPresent)
{
    QList<Point> consulted;
    // The limit is lowered to 16 bytes, and the injector never throws but records each step, so
    // the list shows which steps ran and in what order.
    const SecurePersistenceFile marker(dataDirectory + QStringLiteral("/folder-transaction.json"), 16,
        [&](Point p) { consulted.append(p); });
    EXPECT_THROW(marker.writeTransactionMarker(QByteArray(17, 'x')), PersistenceError);
    // Seventeen bytes exceed the limit, and the size is checked before the first step, so not even
    // the directory is created.
    EXPECT_TRUE(consulted.isEmpty());
    EXPECT_FALSE(exists(dataDirectory));

    marker.writeTransactionMarker(QByteArray(16, 'x'));
    EXPECT_EQ(consulted, (QList<Point>{Point::createDirectory, Point::writeTransactionMarker}));
    EXPECT_EQ(readBytes(marker.fileURL()), QByteArray(16, 'x'));
    EXPECT_EQ(modeOf(marker.fileURL()), 0600u);
    // Overwriting an existing marker is the case where a backup could arise; the single entry
    // shows that none is kept.
    marker.writeTransactionMarker("{}");
    EXPECT_EQ(entriesOf(dataDirectory), QStringList{"folder-transaction.json"});

    consulted.clear();
    marker.removeTransactionMarker();
    EXPECT_EQ(consulted, QList<Point>{Point::removeTransactionMarker});
    EXPECT_FALSE(exists(marker.fileURL()));
    consulted.clear();
    marker.removeTransactionMarker();
    // The removal step is announced only when a marker exists, so a second removal is a silent
    // no-op.
    EXPECT_TRUE(consulted.isEmpty());

    marker.writeTransactionMarker("{}");
    SecurePersistenceFile failing = marker;
    failing.setFaultInjector([](Point p) {
        if (p == Point::removeTransactionMarker)
            throw InjectedFault();
    });
    EXPECT_THROW(failing.removeTransactionMarker(), InjectedFault);
    // The fault fires before the file is deleted, so the marker survives with its contents intact.
    EXPECT_EQ(readBytes(marker.fileURL()), QByteArray("{}"));
}

TEST_F(SecurePersistenceFileTest, StaleTemporariesOfTheDataFilesAreRemovedAndNothingElse)
{
    file().ensureDirectory();
    const QString dir = dataDirectory + QLatin1Char('/');
    const QString uuid = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    // Matching names have a leading dot, a known data file name, an optional ".backup", a UUID in
    // either letter case and a final ".tmp".
    const QStringList stale{
        QStringLiteral(".shortcuts.json.") + uuid + QStringLiteral(".tmp"),
        QStringLiteral(".shortcuts.json.backup.") + uuid + QStringLiteral(".tmp"),
        QStringLiteral(".folders.json.") + uuid.toLower() + QStringLiteral(".tmp"),
        QStringLiteral(".presets.json.backup.") + uuid + QStringLiteral(".tmp"),
        QStringLiteral(".folder-transaction.json.") + uuid + QStringLiteral(".tmp"),
    };
    // Each name misses the pattern in one way: real data files, no leading dot, text after ".tmp",
    // no UUID, or a base name outside the known set, such as items.json.
    const QStringList kept{
        QStringLiteral("shortcuts.json"),
        QStringLiteral("shortcuts.json.backup"),
        QStringLiteral("shortcuts.json.") + uuid + QStringLiteral(".tmp"),
        QStringLiteral(".shortcuts.json.") + uuid + QStringLiteral(".tmp.keep"),
        QStringLiteral(".shortcuts.json.my-notes.tmp"),
        QStringLiteral(".items.json.") + uuid + QStringLiteral(".tmp"),
        QStringLiteral(".notes.json.") + uuid + QStringLiteral(".tmp"),
    };
    for (const QString& name : stale + kept)
        writeRaw(dir + name, "x", 0600);
    // Only regular files: a folder or a link by such a name is not what a save leaves.
    const QString folder = QStringLiteral(".folders.json.backup.") + uuid + QStringLiteral(".tmp");
    ASSERT_TRUE(QDir().mkdir(dir + folder));
    const QString link = QStringLiteral(".presets.json.") + uuid + QStringLiteral(".tmp");
    // The target is a regular file that exists, so a check that followed the link would wrongly
    // accept it; the entry itself has to be examined.
    ASSERT_EQ(::symlink("shortcuts.json", QFile::encodeName(dir + link).constData()), 0);

    removeStaleTemporaryFiles();
    QStringList expected = kept + QStringList{folder, link};
    // Lists compare in order, so the expected names are sorted to match the listing.
    expected.sort();
    EXPECT_EQ(entriesOf(dataDirectory), expected);

    // Without a data directory there is nothing to remove and nothing fails.
    ASSERT_TRUE(QDir(dataDirectory).removeRecursively());
    removeStaleTemporaryFiles();
    // Clean-up must not create the directory it was asked to look through.
    EXPECT_FALSE(exists(dataDirectory));
}
