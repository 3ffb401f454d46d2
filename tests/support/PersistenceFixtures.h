#pragma once
// File helpers and a per-test data directory for the guarded-storage tests.

#include "support/TestCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace tav::test {

/// The error a test fault injector throws.
struct InjectedFault : std::runtime_error {
    InjectedFault()
        : std::runtime_error("Injected failure.")
    {
    }
};

/// The bytes of a regular file; empty for anything else (opening a FIFO would block).
inline QByteArray readBytes(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeRaw(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

inline mode_t modeOf(const QString& path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

inline bool exists(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

/// Every entry of a directory, hidden ones included, sorted by name.
inline QStringList entriesOf(const QString& directory)
{
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline QStringList temporariesIn(const QString& directory)
{
    QStringList result;
    for (const QString& name : entriesOf(directory))
        if (name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".tmp")))
            result.append(name);
    return result;
}

inline QStringList damagedCopiesIn(const QString& directory)
{
    QStringList result;
    for (const QString& name : entriesOf(directory))
        if (name.contains(QLatin1String(".damaged-")))
            result.append(directory + QLatin1Char('/') + name);
    return result;
}

/// Names, bytes and modes of everything in a directory, to prove an operation changed nothing.
struct DirectorySnapshot {
    QMap<QString, QPair<QByteArray, mode_t>> files;
    bool operator==(const DirectorySnapshot&) const = default;
};

inline DirectorySnapshot snapshotOf(const QString& directory)
{
    DirectorySnapshot snapshot;
    for (const QString& name : entriesOf(directory)) {
        const QString path = directory + QLatin1Char('/') + name;
        snapshot.files.insert(name, {readBytes(path), modeOf(path)});
    }
    return snapshot;
}

/// Points XDG_DATA_HOME at a fresh directory for one test; the data directory inside it does
/// not exist yet.
class DataHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
        dataDirectory = m_home.path() + QStringLiteral("/data/TAV");
        primaryPath = dataDirectory + QStringLiteral("/items.json");
        backupPath = primaryPath + QStringLiteral(".backup");
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_savedDataHome); }

    SecurePersistenceFile file(SecurePersistenceFile::FaultInjector injector = {},
        qint64 maximumSize = SecurePersistenceFile::standardMaximumSize) const
    {
        return SecurePersistenceFile(SecurePersistenceFile::pathInDataDirectory(QStringLiteral("items.json")),
            maximumSize, std::move(injector));
    }

    QString home() const { return m_home.path(); }

    QString dataDirectory;
    QString primaryPath;
    QString backupPath;

private:
    QTemporaryDir m_home;
    QByteArray m_savedDataHome;
};

} // namespace tav::test
