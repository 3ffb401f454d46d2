/*
 * Checks that a reader returns the bytes of a regular file up to a limit, and an empty optional
 * for everything else tried: a larger file, a FIFO, a folder and a missing name.
 */
#include "platform/RegularFileReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tav::platform;

TEST(RegularFileReader, ReadsRegularFilesUpToTheLimitAndNothingElse)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The file is closed when the lambda returns, so its full size is on disk before it is read.
    const auto fileOf = [&](const QString& name, qsizetype size) {
        const QString path = directory.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    };
    constexpr qint64 limit = 100000;
    const struct {
        const char* label;
        qsizetype size;
        bool read;
    } cases[] = {
        {"empty", 0, true},
        {"small", 10, true},
        {"one below the limit", limit - 1, true},
        {"at the limit", limit, true},
        {"one past the limit", limit + 1, false},
    };
    for (const auto& c : cases) {
        const std::optional<QByteArray> bytes = readRegularFile(fileOf(QString::fromUtf8(c.label), c.size), limit);
        // An empty file must yield an optional holding zero bytes, not an empty optional. At
        // 100001 bytes the whole read is refused, which is why the size check below is
        // conditional.
        ASSERT_EQ(bytes.has_value(), c.read) << c.label;
        if (bytes) {
            EXPECT_EQ(bytes->size(), c.size) << c.label;
        }
    }

    // With no writer present, a blocking open would never return.
    const QString fifo = directory.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(readRegularFile(fifo, limit), std::nullopt);
    EXPECT_EQ(readRegularFile(directory.path(), limit), std::nullopt);
    EXPECT_EQ(readRegularFile(directory.filePath(QStringLiteral("missing")), limit), std::nullopt);
}
