/*
 * Builds small trees of desktop entries in a temporary folder and checks what the lookup makes of
 * them: which file an id leads to, which keys and translations are taken, and which application a
 * window class belongs to. Directories are passed in order of precedence, the user's before the
 * system's. The test of the directory list works on environment variables alone and needs no
 * files.
 */
#include "platform/linux/DesktopEntries.h"

#include "support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tav::platform;

namespace {

// googletest builds a new fixture for each test, so each starts with an empty root that is deleted
// at its end. The two application folders do not exist until something is written below them.
class DesktopEntriesTest : public ::testing::Test {
protected:
    // Missing parent folders are created first. The path is relative to the root, so
    // "home/applications/…" lands in user() and "usr/applications/…" in system().
    QString write(const QString& relative, const QByteArray& content)
    {
        const QString path = root.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString user() const { return root.path() + QStringLiteral("/home/applications"); }
    QString system() const { return root.path() + QStringLiteral("/usr/applications"); }

    QTemporaryDir root;
};

// Supplies the group header and type that the tests do not vary; the keys must bring their own
// line ends.
QByteArray entry(const QByteArray& keys)
{
    return "[Desktop Entry]\nType=Application\n" + keys;
}

} // namespace

TEST(DesktopEntryDirectories, FollowTheEnvironmentInOrderAndIgnoreRelativeValues)
{
    qputenv("XDG_DATA_HOME", "/data/home");
    // Of the four values, "relative/b" is dropped, "/c/" loses its trailing slash and the second
    // "/a" is a duplicate, which leaves /a and /c behind the home directory.
    qputenv("XDG_DATA_DIRS", "/a:relative/b:/c/:/a");
    EXPECT_EQ(DesktopEntries::applicationDirectories(),
        (QStringList{QStringLiteral("/data/home/applications"), QStringLiteral("/a/applications"),
            QStringLiteral("/c/applications")}));
    // A relative home value is treated like an unset one: both variables now fall back to their
    // defaults.
    qputenv("XDG_DATA_HOME", "relative");
    qunsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(DesktopEntries::applicationDirectories(),
        (QStringList{QDir::homePath() + QStringLiteral("/.local/share/applications"),
            QStringLiteral("/usr/local/share/applications"), QStringLiteral("/usr/share/applications")}));
    // The environment belongs to the whole process, so a value left here would reach later tests.
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(DesktopEntriesTest, TheFirstDirectoryWinsAndSubdirectoriesJoinTheIdWithDashes)
{
    write(QStringLiteral("home/applications/org.example.Editor.desktop"), entry("Name=Mine\n"));
    write(QStringLiteral("usr/applications/org.example.Editor.desktop"), entry("Name=System\n"));
    write(QStringLiteral("usr/applications/kde/dolphin.desktop"), entry("Name=Dolphin\n"));
    write(QStringLiteral("usr/applications/notes.txt"), entry("Name=Not an entry\n"));
    const DesktopEntries entries({user(), system()}, QString());

    EXPECT_EQ(entries.entry(QStringLiteral("org.example.Editor"))->name, QStringLiteral("Mine"));
    EXPECT_EQ(entries.entry(QStringLiteral("kde-dolphin"))->name, QStringLiteral("Dolphin"));
    // The file does exist at that relative path, but its id is written with a dash, so the slash
    // form must not match.
    EXPECT_EQ(entries.entry(QStringLiteral("kde/dolphin")), std::nullopt);
    EXPECT_EQ(entries.entry(QStringLiteral("notes")), std::nullopt);
    // Ids never become paths: a way out of the folders finds nothing.
    EXPECT_EQ(entries.entry(QStringLiteral("../home/applications/org.example.Editor")), std::nullopt);
    // The two Editor files count as one entry and notes.txt lacks the .desktop ending, which
    // leaves Editor and dolphin.
    EXPECT_EQ(entries.entries().size(), 2);
}

TEST_F(DesktopEntriesTest, OnlyTheDepthOfAnIdAndABoundedNumberOfNamesAreRead)
{
    // Three folders below the root of the tree is the deepest level read: a/b/c gives
    // a-b-c-deepest, while the file in a/b/c/d is left out.
    write(QStringLiteral("usr/applications/a/b/c/deepest.desktop"), entry("Name=Deepest\n"));
    write(QStringLiteral("usr/applications/a/b/c/d/deeper.desktop"), entry("Name=Deeper\n"));
    // A link back up would be a tree without end.
    ASSERT_TRUE(QFile::link(system() + QStringLiteral("/a"), system() + QStringLiteral("/a/b/loop")));
    const DesktopEntries entries({system()}, QString());
    EXPECT_EQ(entries.entry(QStringLiteral("a-b-c-deepest"))->name, QStringLiteral("Deepest"));
    EXPECT_EQ(entries.entries().size(), 1);

    // A folder crowded with other files uses up the names the walk may look at before the folders
    // below it are reached.
    write(QStringLiteral("home/applications/sub/below.desktop"), entry("Name=Below\n"));
    // The entry written just above also created the folder these files go into. Opening for
    // writing is enough to create each empty file; none ends in .desktop, yet each uses up one of
    // the allowed names.
    for (int i = 0; i < DesktopEntries::maximumEntriesVisited; ++i)
        QFile(user() + QStringLiteral("/other") + QString::number(i)).open(QIODevice::WriteOnly);
    EXPECT_EQ(DesktopEntries({user()}, QString()).entry(QStringLiteral("sub-below")), std::nullopt);
}

TEST_F(DesktopEntriesTest, ReadsTheKeysOfTheMainGroupWithTheLocalisedName)
{
    // The second group repeats Name and Exec with other values; reading on past the main group
    // would overwrite the ones checked below.
    write(QStringLiteral("home/applications/editor.desktop"),
        "# comment\n[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
        "Name[de_AT]=Editor AT\nName[sr@latin]=Urednik\nName[fr]=\n"
        "Exec=editor --new-window %U\nTryExec=editor\nIcon=accessories-text-editor\n"
        "StartupWMClass=Editor-bin\nCategories=Utility;TextEditor;\nNoDisplay=true\nHidden=false\n"
        "Comment=a\\sb\n[Desktop Action New]\nName=Other group\nExec=other\n");
    // The encoding after the dot plays no part in the choice. de_DE has no key of its own and
    // falls back to de; de_AT@euro falls back to de_AT; sr_RS@latin drops the country but keeps
    // the modifier and finds sr@latin.
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {
        {"", "Editor"},
        {"C", "Editor"},
        {"de_DE.UTF-8", "Bearbeiter"},
        {"de_AT.UTF-8", "Editor AT"},
        {"de_AT@euro", "Editor AT"},
        {"sr_RS@latin", "Urednik"},
        {"fr_FR", "Editor"}, // an empty translation falls back
        {"ja_JP.UTF-8", "Editor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale is fixed when the object is built, so each case needs a new one.
        const auto read = DesktopEntries({user()}, QString::fromLatin1(c.locale)).entry(QStringLiteral("editor"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name, QString::fromUtf8(c.name));
    }
    const auto read = DesktopEntries({user()}, QString()).entry(QStringLiteral("editor"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, QStringLiteral("Application"));
    EXPECT_EQ(read->exec, QStringLiteral("editor --new-window %U"));
    EXPECT_EQ(read->tryExec, QStringLiteral("editor"));
    EXPECT_EQ(read->icon, QStringLiteral("accessories-text-editor"));
    EXPECT_EQ(read->startupWMClass, QStringLiteral("Editor-bin"));
    // The semicolon that ends the list adds no empty category.
    EXPECT_EQ(read->categories, (QStringList{QStringLiteral("Utility"), QStringLiteral("TextEditor")}));
    // NoDisplay is only reported: the entry can still be looked up by its id.
    EXPECT_TRUE(read->noDisplay);
    EXPECT_FALSE(read->hidden);
}

TEST_F(DesktopEntriesTest, BadFilesMakeOnlyTheirOwnEntryUnreadable)
{
    write(QStringLiteral("home/applications/good.desktop"), entry("Name=Good\n"));
    // The comment value alone is as long as the permitted file size, so the header and name push
    // the file over it.
    write(QStringLiteral("home/applications/huge.desktop"),
        entry("Name=Huge\nComment=" + QByteArray(int(DesktopEntries::maximumEntrySize), 'x') + "\n"));
    write(QStringLiteral("home/applications/binary.desktop"), QByteArray("[Desktop Entry]\nName=\xff\xfe\0x", 22));
    write(QStringLiteral("home/applications/nogroup.desktop"), "Name=No group\n");
    const QString fifo = user() + QStringLiteral("/fifo.desktop");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A directory named like an entry is not one.
    QDir().mkpath(user() + QStringLiteral("/folder.desktop"));

    // Started before the object is built, so the time covers the reading whether it happens there
    // or at the lookups.
    QElapsedTimer timer;
    timer.start();
    const DesktopEntries entries({user()}, QString());
    for (const char* id : {"huge", "binary", "nogroup", "fifo", "folder"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(entries.entry(QString::fromLatin1(id)), std::nullopt);
    }
    const QList<DesktopEntry> all = entries.entries();
    // Stops the test on an empty list, on which first() must not be called.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().name, QStringLiteral("Good"));
    // Nothing waited for a writer on the FIFO.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(DesktopEntriesTest, WindowClassesMapToTheApplicationThatClaimsThem)
{
    // Two files compete for the class editor-bin: this one by its StartupWMClass, the other by its
    // id. The explicit claim must win, and "Editor-Bin" must match although the letter case
    // differs.
    write(QStringLiteral("usr/applications/org.example.Editor.desktop"), entry("Name=E\nStartupWMClass=editor-bin\n"));
    write(QStringLiteral("usr/applications/Firefox-esr.desktop"), entry("Name=F\n"));
    write(QStringLiteral("usr/applications/editor-bin.desktop"), entry("Name=Claimed elsewhere\n"));
    // The id equals the class asked for, but Hidden=true marks the entry as deleted, so it must
    // not be matched.
    write(QStringLiteral("usr/applications/gone.desktop"), entry("Name=G\nHidden=true\n"));
    write(QStringLiteral("usr/applications/files.desktop"), entry("Name=Files\nCategories=GTK;FileManager;\n"));
    DesktopEntries entries({user(), system()}, QString());
    const struct {
        const char* windowClass;
        std::optional<QString> id;
    } cases[] = {
        {"Editor-Bin", QStringLiteral("org.example.Editor")}, // StartupWMClass before a matching id
        {"firefox-esr", QStringLiteral("Firefox-esr")},
        {"gone", std::nullopt},
        {"unknown", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowClass);
        EXPECT_EQ(entries.idForWindowClass(QString::fromLatin1(c.windowClass)), c.id);
    }
    EXPECT_EQ(entries.idForWindowClass(QStringLiteral("FILES")), QStringLiteral("files"));
    // The answer comes from FileManager among the categories; the Firefox-esr entry lists none.
    EXPECT_TRUE(entries.isFileManager(QStringLiteral("files")));
    EXPECT_FALSE(entries.isFileManager(QStringLiteral("Firefox-esr")));
}
