/*
 * Checks reading with a size limit, replacing a file as a whole and recognising temporary names.
 * The first two work on real files, links and FIFOs in a directory that is removed afterwards, set
 * up partly with direct system calls. Replacements are read back through the reading function, so
 * a fault in reading can show up as a failure in the replacement test too.
 */
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tav::platform;

namespace {

// The result is a temporary in the calls below; the pointer from constData() lasts until the end
// of the full expression, which covers the system call but no later use.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// QFile closes and flushes when it goes out of scope, so the bytes are in place when the caller
// gets the path. EXPECT is used because ASSERT returns without a value and cannot stand in a
// function that returns one.
QString fileOf(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes)
{
    const QString path = directory.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Hidden is needed because temporary names start with a dot; System adds entries such as FIFOs and
// dangling links. QDir sorts by name by default, so callers can compare with an ordered list.
QStringList namesIn(const QTemporaryDir& directory)
{
    return QDir(directory.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Every file TAV reads (data files, preset documents, desktop entries, icons) comes through here.
TEST(FileAccess, ReadsRegularFilesUpToTheLimitAndSaysWhyNotOtherwise)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    constexpr qint64 limit = 100000;
    const QString atLimit = fileOf(directory, QStringLiteral("at the limit"), QByteArray(limit, 'x'));
    const QString fifo = directory.filePath(QStringLiteral("fifo"));
    // No process opens the writing end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0600), 0);
    const QString link = directory.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink(native(atLimit).constData(), native(link).constData()), 0);
    const QString dangling = directory.filePath(QStringLiteral("dangling"));
    ASSERT_EQ(::symlink("nowhere", native(dangling).constData()), 0);

    using Status = FileRead::Status;
    // The limit is inclusive: 99999 and 100000 bytes are read, while 100001 gives tooLarge and no
    // data instead of a truncated file. A path that continues below a regular file counts as
    // notFound, just like a missing name.
    const struct {
        const char* label;
        QString path;
        Status status;
        qsizetype size;
    } cases[] = {
        {"empty", fileOf(directory, QStringLiteral("empty"), {}), Status::data, 0},
        {"one below the limit", fileOf(directory, QStringLiteral("below"), QByteArray(limit - 1, 'x')),
            Status::data, limit - 1},
        {"at the limit", atLimit, Status::data, limit},
        {"one past the limit", fileOf(directory, QStringLiteral("past"), QByteArray(limit + 1, 'x')),
            Status::tooLarge, 0},
        {"a FIFO, without waiting for a writer", fifo, Status::notRegularFile, 0},
        {"a folder", directory.path(), Status::notRegularFile, 0},
        {"a missing file", directory.filePath(QStringLiteral("missing")), Status::notFound, 0},
        {"below a file", atLimit + QStringLiteral("/below"), Status::notFound, 0},
        {"a link to a file, followed", link, Status::data, limit},
        {"a link to nothing", dangling, Status::notFound, 0},
    };
    for (const auto& c : cases) {
        const FileRead read = readFile(c.path, limit);
        EXPECT_EQ(read.status, c.status) << c.label;
        EXPECT_EQ(read.data.size(), c.size) << c.label;
        // An empty file and a failure both have size 0, so status and error must tell them apart:
        // error is zero exactly when the status is data.
        EXPECT_EQ(read.error == 0, c.status == Status::data) << c.label;
    }
    // Both share the status notRegularFile; the error code is what separates a folder from a FIFO.
    EXPECT_EQ(readFile(directory.path(), limit).error, EISDIR);
    EXPECT_EQ(readFile(fifo, limit).error, EINVAL);
}

TEST(FileAccess, ReplacesAFileWholeAtItsModeAndLeavesNoTemporary)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString target = fileOf(directory, QStringLiteral("entry"), "old");
    const QString elsewhere = fileOf(directory, QStringLiteral("elsewhere"), "kept");

    // An empty optional means success; a value describes the failure.
    ASSERT_EQ(replaceFile(target, "new", 0644), std::nullopt);
    EXPECT_EQ(readFile(target, 100).data, "new");
    struct stat st { };
    ASSERT_EQ(::stat(native(target).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // A link at the target is itself replaced; what it pointed at is left alone.
    const QString link = directory.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink(native(elsewhere).constData(), native(link).constData()), 0);
    ASSERT_EQ(replaceFile(link, "through", 0600), std::nullopt);
    EXPECT_EQ(readFile(elsewhere, 100).data, "kept");
    // lstat looks at the link name itself. stat would follow a surviving link and report a regular
    // file in either case.
    ASSERT_EQ(::lstat(native(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // Refused at the last moment: the target keeps its bytes and the temporary is gone.
    const std::optional<FileWriteError> refused = replaceFile(target, "newer", 0644, [] { return false; });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, EEXIST);
    // The replaced flag tells the caller whether the target had already been exchanged when the
    // error arose; here it had not.
    EXPECT_FALSE(refused->replaced);
    EXPECT_EQ(readFile(target, 100).data, "new");

    // A missing directory fails at the temporary, before anything is touched.
    const std::optional<FileWriteError> failed
        = replaceFile(directory.filePath(QStringLiteral("missing/entry")), "x", 0600);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->code, ENOENT);
    // The exact listing covers all four calls above, successful or not: a leftover temporary would
    // appear as an extra dot name.
    EXPECT_EQ(namesIn(directory), (QStringList{"elsewhere", "entry", "link"}));
}

TEST(FileAccess, KnowsItsOwnTemporaryNamesOnly)
{
    const QString target = QStringLiteral("/data/shortcuts.json");
    const QString temporary = temporaryFilePath(target);
    const QString name = temporary.mid(temporary.lastIndexOf(QLatin1Char('/')) + 1);
    EXPECT_TRUE(temporary.startsWith(QStringLiteral("/data/.shortcuts.json.")));
    // Two calls for one target give different names, so two writers do not share a temporary.
    EXPECT_NE(temporaryFilePath(target), temporary);

    // The prefix ".shortcuts.json." is 16 characters long, so name.mid(16) is the unique part with
    // its ending. The backup and other.json cases therefore end like a real temporary and must
    // fail on what comes before. Letter case does not matter, but a missing dot or an added ending
    // does.
    const struct {
        QString name;
        bool ours;
    } cases[] = {
        {name, true},
        {name.toLower(), true},
        {QStringLiteral(".shortcuts.json.NOT-A-UUID.tmp"), false},
        {name.mid(1), false},
        {name + QStringLiteral(".tmp"), false},
        {QStringLiteral(".shortcuts.json.backup.") + name.mid(16), false},
        {QStringLiteral(".other.json.") + name.mid(16), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTemporaryFileName(c.name, QStringLiteral("shortcuts.json")), c.ours)
            << qPrintable(c.name);
}
