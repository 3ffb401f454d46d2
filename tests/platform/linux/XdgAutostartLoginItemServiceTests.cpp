/*
 * Checks how the login item service writes, recognises and removes its autostart entry, using real
 * files in a temporary directory. The fixture points XDG_CONFIG_HOME there before a service is
 * made, so entryPath names the same file the service works on. Tests then put an entry in place,
 * by registering or by hand, and compare status, return values and the bytes on disk. Status
 * separates enabled, notRegistered and notFound, the last covering entries for another executable
 * and files the service must not touch.
 */
#include "platform/linux/XdgAutostartLoginItemService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tav::platform;

namespace {

// The marker keeps a missing or unreadable file from comparing equal to an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes the parent directories first. A failed assertion returns from this helper alone: the test
// is marked failed but its body goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The whole file is compared byte for byte, so a change in key order or in the final newline fails
// the tests. exec must already be quoted and escaped.
QByteArray expectedEntry(const QString& exec)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=TAV\nExec=") + exec.toUtf8()
        + "\nTerminal=false\nX-TAV-LoginItem=true\n";
}

// Every test gets its own configuration directory and a stand-in executable.
class XdgAutostart : public ::testing::Test {
protected:
    // The canonical path matters because the temporary directory may itself lie behind a link,
    // while the service writes resolved paths; expectations built from the plain path could then
    // differ.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        m_configHome = QFileInfo(m_root.path()).canonicalFilePath() + QStringLiteral("/config");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
        m_executable = QFileInfo(m_root.path()).canonicalFilePath() + QStringLiteral("/bin/tav");
        writeFile(m_executable, "#!/bin/sh\n");
    }
    // The variable belongs to the whole process, so a leftover value would point later tests at a
    // deleted directory.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_savedConfigHome); }

    // The callback records the folder instead of opening it. m_opened is mutable because this
    // method is const, which makes the captured this const as well.
    XdgAutostartLoginItemService service(const QString& executable) const
    {
        return XdgAutostartLoginItemService(executable, QStringLiteral("app.tavimo.TAV"),
            [this](const QString& folder) { m_opened.append(folder); });
    }
    QString entryPath() const { return m_configHome + QStringLiteral("/autostart/app.tavimo.TAV.desktop"); }

    QTemporaryDir m_root;
    QByteArray m_savedConfigHome;
    QString m_configHome;
    QString m_executable;
    mutable QStringList m_opened;
};

} // namespace

TEST(XdgAutostartExec, QuotesAndEscapesThePath)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // A percent sign is doubled because Exec uses it for field codes. Spaces and apostrophes call
    // for quotes but no escape, and non-ASCII bytes pass unchanged. In the escaped case the dollar
    // sign ends up behind two backslashes and a single backslash becomes four.
    const Case cases[] = {
        {"/opt/tav/bin/tav", "/opt/tav/bin/tav --login-item"},
        {"/opt/100%/tav", "/opt/100%%/tav --login-item"},
        {"/opt/T A V/tav", "\"/opt/T A V/tav\" --login-item"},
        {"/opt/it's/tav", "\"/opt/it's/tav\" --login-item"},
        // Exec quoting escapes " ` $ \ with a backslash, and the string escape then doubles
        // every backslash.
        {"/o/a$b\"c`d\\e", "\"/o/a\\\\$b\\\\\"c\\\\`d\\\\\\\\e\" --login-item"},
        {"/opt/50% off/tav", "\"/opt/50%% off/tav\" --login-item"},
        {"/opt/T\xc3\xa4V/tav", "/opt/T\xc3\xa4V/tav --login-item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(
            XdgAutostartLoginItemService::execValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec));
    }
    // Control characters, among them DEL and U+0085, and relative paths give nullopt. The literals
    // are split after the hex escape because the a of av is a hex digit and would be read as part
    // of it.
    for (const char* refused : {"/opt/t\nav", "/opt/t\rav", "/opt/t\tav",
             "/opt/t\x7f"
             "av",
             "/opt/t\xc2\x85"
             "av",
             "tav", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(XdgAutostartLoginItemService::execValue(QString::fromUtf8(refused)), std::nullopt);
    }
}

TEST_F(XdgAutostart, WritesReadsBackAndRemovesItsEntry)
{
    auto autostart = service(m_executable);
    EXPECT_EQ(autostart.entryPath(), entryPath());
    EXPECT_EQ(autostart.status(), LoginItemStatus::notRegistered);

    ASSERT_TRUE(autostart.registerLoginItem());
    EXPECT_EQ(readFile(entryPath()), expectedEntry(m_executable + QStringLiteral(" --login-item")));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(entryPath()).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits: the owner may write, everybody
    // may read.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // Nothing of the write is left behind beside the entry.
    EXPECT_EQ(QDir(m_configHome + QStringLiteral("/autostart"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("app.tavimo.TAV.desktop")});
    EXPECT_EQ(autostart.status(), LoginItemStatus::enabled);

    // Registering again rewrites the same entry.
    ASSERT_TRUE(autostart.registerLoginItem());
    EXPECT_EQ(autostart.status(), LoginItemStatus::enabled);

    ASSERT_TRUE(autostart.unregisterLoginItem());
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_EQ(autostart.status(), LoginItemStatus::notRegistered);
    // Removing an entry that is already gone counts as success.
    EXPECT_TRUE(autostart.unregisterLoginItem());
}

TEST_F(XdgAutostart, WritesTheCanonicalPathOfALinkedExecutable)
{
    // The service gets the link but must write its target, so that one made from the real path
    // finds the entry its own.
    const QString link = m_root.path() + QStringLiteral("/tav-link");
    ASSERT_TRUE(QFile::link(m_executable, link));
    auto autostart = service(link);
    ASSERT_TRUE(autostart.registerLoginItem());
    EXPECT_EQ(readFile(entryPath()), expectedEntry(m_executable + QStringLiteral(" --login-item")));
    EXPECT_EQ(service(m_executable).status(), LoginItemStatus::enabled);
}

// Hidden=true makes an entry count as not registered even though its Exec matches. An entry with
// another path is notFound, yet both may be replaced and removed.
TEST_F(XdgAutostart, HiddenOrOtherCopyEntriesOfOursAreReplaced)
{
    const QByteArray hidden = expectedEntry(m_executable + QStringLiteral(" --login-item")) + "Hidden=true\n";
    const QByteArray otherCopy = expectedEntry(QStringLiteral("/old/place/tav --login-item"));
    const std::pair<QByteArray, LoginItemStatus> cases[] = {
        {hidden, LoginItemStatus::notRegistered},
        {otherCopy, LoginItemStatus::notFound},
    };
    for (const auto& [content, status] : cases) {
        SCOPED_TRACE(content.constData());
        writeFile(entryPath(), content);
        auto autostart = service(m_executable);
        EXPECT_EQ(autostart.status(), status);
        ASSERT_TRUE(autostart.registerLoginItem());
        EXPECT_EQ(autostart.status(), LoginItemStatus::enabled);
        // Registering has just overwritten the content, so it is put back to try removal from the
        // same starting point.
        writeFile(entryPath(), content);
        EXPECT_TRUE(autostart.unregisterLoginItem());
        EXPECT_FALSE(QFileInfo::exists(entryPath()));
    }
}

TEST_F(XdgAutostart, RefusesAnExecutablePathItCannotWriteSafely)
{
    const QString withNewline = m_root.path() + QStringLiteral("/bad\nname/tav");
    // This file exists, so the newline in its path is the reason for refusal; the second path is
    // refused because nothing is there.
    writeFile(withNewline, "#!/bin/sh\n");
    for (const QString& path : {withNewline, m_root.path() + QStringLiteral("/missing/tav")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(XdgAutostartLoginItemService::desktopEntry(path), std::nullopt);
        auto autostart = service(path);
        EXPECT_FALSE(autostart.registerLoginItem());
        EXPECT_FALSE(QFileInfo::exists(entryPath()));
    }
}

TEST_F(XdgAutostart, LeavesFilesThatAreNotOursAlone)
{
    // What another program put there, and a link, even one to an entry that looks like ours.
    const QString elsewhere = m_root.path() + QStringLiteral("/elsewhere.desktop");
    const QByteArray ours = expectedEntry(m_executable + QStringLiteral(" --login-item"));
    // The link's target has exactly the bytes the service would write, so being a link is the one
    // reason left to refuse it.
    writeFile(elsewhere, ours);
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/mine\n";

    for (const bool useLink : {false, true}) {
        SCOPED_TRACE(useLink ? "link" : "foreign file");
        QDir().mkpath(m_configHome + QStringLiteral("/autostart"));
        // The second round needs the name free, as QFile::link does not replace an existing file.
        QFile::remove(entryPath());
        if (useLink)
            ASSERT_TRUE(QFile::link(elsewhere, entryPath()));
        else
            writeFile(entryPath(), foreign);

        auto autostart = service(m_executable);
        EXPECT_EQ(autostart.status(), LoginItemStatus::notFound);
        EXPECT_FALSE(autostart.registerLoginItem());
        EXPECT_FALSE(autostart.unregisterLoginItem());

        EXPECT_EQ(QFileInfo(entryPath()).isSymLink(), useLink);
        EXPECT_EQ(readFile(entryPath()), useLink ? ours : foreign);
        // Reading through the link would also show a changed target; checking it directly proves
        // that neither call wrote to or deleted it.
        EXPECT_EQ(readFile(elsewhere), ours);
    }
}

TEST_F(XdgAutostart, SettingsShowTheAutostartFolder)
{
    auto autostart = service(m_executable);
    autostart.openLoginItemSettings();
    EXPECT_EQ(m_opened, QStringList{m_configHome + QStringLiteral("/autostart")});
    // The test never makes this folder and the callback merely records it, so the service has to
    // create it before handing it over.
    EXPECT_TRUE(QFileInfo(m_opened.value(0)).isDir());
}

TEST_F(XdgAutostart, RelativeConfigHomeIsIgnored)
{
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // The variable is read again at each call, so both the relative value and the missing one lead
    // to the default under the home directory.
    EXPECT_EQ(XdgAutostartLoginItemService::autostartDirectory(),
        QDir::homePath() + QStringLiteral("/.config/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgAutostartLoginItemService::autostartDirectory(),
        QDir::homePath() + QStringLiteral("/.config/autostart"));
}
