// Applications on the Linux desktop by desktop-file id: the workspace's lookup,
// the desktop-entry reader and the metadata cache over both, on temporary XDG
// directories.

#include "platform/linux/DesktopEntryBundleReader.h"

#include "TAV/model/ShortcutApplication.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/sim/ManualScheduler.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tav;
using namespace tav::platform;

namespace {

// Every test gets a fresh tree in which "home" plays the user's data directory and "usr" the
// system's, and PATH leads to the tree's own "bin". PATH belongs to the whole process, so a test
// that left it changed would leak into the next one.
class DesktopEntryBundleReaderTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so root already exists and savedPath
    // already holds the old PATH when it is overwritten below.
    DesktopEntryBundleReaderTest()
    {
        // A program on the search path, one that may not run, and one with a blank in its path.
        makeProgram(QStringLiteral("bin/tav-test-editor"), 0755);
        // Mode 0644 has no execute bit: the file is found on PATH but must not count as a program
        // that can run.
        makeProgram(QStringLiteral("bin/tav-test-locked"), 0644);
        // "bin dir" is not on PATH, so this program can be reached only by its full path.
        makeProgram(QStringLiteral("bin dir/tav test tool"), 0755);
        // The tree's "bin" comes first, so its programs win over any of the same name in the
        // system's directories.
        qputenv("PATH", QFile::encodeName(root.filePath(QStringLiteral("bin"))) + ":/usr/bin:/bin");
    }

    // Writes a file below root and returns its full path. The parent directories are made first,
    // because QFile does not create them. The check is an EXPECT because ASSERT macros work only
    // in functions that return void.
    QString write(const QString& relative, const QByteArray& content)
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // chmod sets the mode exactly, where a mode given on creation would be cut down by the umask.
    // A failed ASSERT leaves only this helper, not the test that called it.
    void makeProgram(const QString& relative, mode_t mode)
    {
        const QString path = write(relative, "#!/bin/sh\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    // QImage::save picks the format by the file's suffix, so the path needs one such as .png. The
    // image is 48 pixels wide even when it is put under 256x256.
    void writeIcon(const QString& relative)
    {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(image.save(path));
    }
    // Order matters here: the user's directory precedes the system's, and lookups are expected to
    // take the first match.
    QStringList dataDirectories() const { return {root.filePath("home"), root.filePath("usr")}; }
    // The application folders come in the same order as dataDirectories(). The folders need not
    // exist yet when this is called.
    DesktopEntries entries(const QString& locale = QString()) const
    {
        return DesktopEntries({root.filePath("home/applications"), root.filePath("usr/applications")}, locale);
    }

    QTemporaryDir root;
    // Taken as a member initialiser so that it is read before the constructor changes PATH. The
    // destructor's body runs before root is destroyed, so PATH is back to normal before the tree
    // is deleted.
    const QByteArray savedPath = qgetenv("PATH");
    ~DesktopEntryBundleReaderTest() override { qputenv("PATH", savedPath); }
};

// The keys are appended as they stand and land in the same group, so the caller supplies the line
// breaks between them.
QByteArray application(const QByteArray& keys)
{
    return "[Desktop Entry]\nType=Application\n" + keys;
}

// Writes all entries once, then resolves each id on its own. Many entries differ from a working
// one in a single point, so a failing case tells which rule broke.
TEST_F(DesktopEntryBundleReaderTest, TheCacheResolvesDesktopFileIdsThroughTheWorkspaceAndTheReader)
{
    write("home/applications/org.example.Editor.desktop",
        application("Name=Mine\nName[de]=Meiner\nExec=tav-test-editor %U\nIcon=org.example.Editor\n"));
    // The same id as the entry in "home". Were the order of the directories lost, the name would
    // come out as "System" instead of "Mine".
    write("usr/applications/org.example.Editor.desktop", application("Name=System\nExec=tav-test-editor\n"));
    writeIcon("usr/icons/hicolor/48x48/apps/org.example.Editor.png");
    // An entry's id is its path below the applications folder with slashes turned into dashes:
    // kde/dolphin.desktop is looked up as "kde-dolphin".
    write("usr/applications/kde/dolphin.desktop", application("Name=Dolphin\nExec=tav-test-editor\n"));
    // The quotes must keep the path in one piece. Cut at its blank, it would end in "bin", which
    // is a directory in this tree and not the program.
    write("usr/applications/quoted.desktop",
        application("Name=Quoted\nExec=\"" + QFile::encodeName(root.filePath("bin dir/tav test tool")) + "\" -x\n"));
    write("usr/applications/localised.desktop",
        application("Name=Plain\nName[fr]=\nExec=tav-test-editor\n"));
    write("usr/applications/missing.desktop", application("Name=Missing\nExec=tav-test-not-installed\n"));
    // Exec alone would pass, since tav-test-editor can run. Only TryExec makes this entry
    // unavailable.
    write("usr/applications/locked.desktop", application("Name=Locked\nExec=tav-test-editor\nTryExec=tav-test-locked\n"));
    write("usr/applications/noexec.desktop", application("Name=No Exec\n"));
    write("usr/applications/noname.desktop", application("Exec=tav-test-editor\n"));
    write("usr/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://tavimo.app\n");
    // The user's entry has no Exec and is marked Hidden, yet it must still stop the search before
    // the working system entry of the same id is reached.
    write("home/applications/deleted.desktop", application("Name=Deleted\nHidden=true\n"));
    write("usr/applications/deleted.desktop", application("Name=Still here\nExec=tav-test-editor\n"));
    // NoDisplay keeps an entry out of menus but does not remove the application, so it still
    // resolves, unlike Hidden.
    write("usr/applications/shown-nowhere.desktop", application("Name=Quiet\nExec=tav-test-editor\nNoDisplay=true\n"));
    // The comment's value alone is maximumEntrySize bytes long, so with the header and the other
    // keys the file is surely over the limit.
    write("usr/applications/huge.desktop",
        application("Name=Huge\nExec=tav-test-editor\nComment=" + QByteArray(int(DesktopEntries::maximumEntrySize), 'x')));
    // Opening a FIFO for reading normally blocks until someone writes to it. A reader that opened
    // this one carelessly would hang, which the timer at the end of the test guards against.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath("usr/applications/fifo.desktop")).constData(), 0600), 0);
    // The explicit size keeps the final NUL, at which a plain string would stop: 16 bytes for the
    // group line, 17 for the type, 5 for "Name=", then the byte 0xff and the NUL make 40.
    write("usr/applications/binary.desktop", QByteArray("[Desktop Entry]\nType=Application\nName=\xff\0", 40));

    const struct {
        const char* id;
        const char* locale;
        QString name; // "" for the stored name
        bool available;
        bool icon;
    } cases[] = {
        {"org.example.Editor", "", "Mine", true, true}, // the user's directory first
        {"org.example.Editor", "de_DE.UTF-8", "Meiner", true, true},
        {"localised", "fr_FR.UTF-8", "Plain", true, false}, // an empty translation falls back
        {"kde-dolphin", "", "Dolphin", true, false},         // an entry in a subdirectory
        {"quoted", "", "Quoted", true, false},
        {"missing", "", "", false, false},
        {"locked", "", "", false, false}, // TryExec decides, and it may not run
        {"noexec", "", "", false, false},
        {"noname", "", "", false, false},
        {"link", "", "", false, false},
        {"deleted", "", "", false, false}, // a hidden entry of the user's hides the system's
        {"shown-nowhere", "", "Quiet", true, false},
        {"huge", "", "", false, false},
        {"fifo", "", "", false, false},
        {"binary", "", "", false, false},
        {"org.example.editor", "", "", false, false}, // ids are exact
        {"../usr/applications/missing", "", "", false, false},
        // The file manager: no entry here says it is one.
        {"com.apple.finder", "", "File Manager", true, false},
        {" COM.APPLE.FINDER ", "", "File Manager", true, false},
    };
    // The time covers all cases together, so one blocking read in any of them shows up in the
    // check after the loop.
    QElapsedTimer timer;
    timer.start();
    // Scheduler, workspace, reader and cache are new for each case, so no record resolved earlier
    // can answer for a later id.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.locale);
        sim::ManualScheduler scheduler;
        // The workspace and the reader each get their own entries with the same locale. With
        // different ones, a case could look up and read under different languages.
        LinuxWorkspace workspace(scheduler.mainQueue(), [](const QUrl&) { return false; }, {},
            entries(QString::fromLatin1(c.locale)));
        const DesktopEntryBundleReader reader(
            entries(QString::fromLatin1(c.locale)), DesktopEntryBundleReader::defaultFileManagerLocation(),
            dataDirectories());
        ApplicationMetadataCache cache(scheduler, workspace, reader);
        const QString id = QString::fromLatin1(c.id);
        // The result is dropped: this call only makes the cache start resolving. settle() then
        // runs the work that was queued, and the second call reads the finished record.
        cache.metadata(id, QStringLiteral("Stored"));
        scheduler.settle();
        const ApplicationMetadata record = cache.metadata(id, QStringLiteral("Stored"));
        ASSERT_TRUE(record.resolutionComplete);
        // An id that does not resolve keeps the name it was stored with, which the table writes as
        // an empty name.
        EXPECT_EQ(record.displayName, c.name.isEmpty() ? QStringLiteral("Stored") : c.name);
        EXPECT_EQ(record.isAvailable(), c.available);
        EXPECT_EQ(!record.icon.isNull(), c.icon);
        // The summary must agree with the record: the resolved name when the application is
        // available, otherwise the stored name with "(Unavailable)" after it.
        EXPECT_EQ(cache.scopeSummary(ShortcutApplicationScope::specific({ShortcutApplication{id, QStringLiteral("Stored")}})),
            c.available ? record.displayName : QStringLiteral("Stored (Unavailable)"));
    }
    // Nothing waited for a writer on the FIFO.
    EXPECT_LT(timer.elapsed(), 5000);
}

// The default for folders is looked for in the given lists in their order. Only when they yield no
// usable entry does an entry's own FileManager category decide.
TEST_F(DesktopEntryBundleReaderTest, TheFileManagerIsTheDesktopsDefaultForFoldersElseOneThatSaysItIsOne)
{
    write("usr/applications/org.gnome.Nautilus.desktop",
        application("Name=Files\nExec=tav-test-editor\nCategories=GNOME;FileManager;\n"));
    write("usr/applications/thunar.desktop", application("Name=Thunar\nExec=tav-test-editor\nCategories=System;FileManager;\n"));
    // By id this one sorts before org.gnome.Nautilus, so it would win the search by category if
    // Hidden were not respected.
    write("usr/applications/hidden-manager.desktop",
        application("Name=Gone\nExec=tav-test-editor\nHidden=true\nCategories=FileManager;\n"));
    // Several traps in one list: the added association names Nautilus but is no default, the
    // blanks around "=" must be dropped, and the first default is not installed. What is left is
    // thunar.
    write("config/mimeapps.list",
        "[Added Associations]\ninode/directory=org.gnome.Nautilus.desktop;\n"
        "[Default Applications]\ntext/plain=thunar.desktop\ninode/directory = not-installed.desktop;thunar.desktop;\n");
    write("config/hidden.list", "[Default Applications]\ninode/directory=hidden-manager.desktop\n");
    const QString config = root.filePath("config/mimeapps.list");
    const QString hidden = root.filePath("config/hidden.list");

    const struct {
        const char* label;
        QStringList lists;
        std::optional<QString> id;
    } cases[] = {
        {"the first installed default for folders", {root.filePath("config/none.list"), config}, "thunar"},
        {"a hidden default is skipped: the first by id that says it is one", {hidden},
            "org.gnome.Nautilus"},
        {"no list: the first by id", {}, "org.gnome.Nautilus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A missing list, such as none.list in the first case, is passed over and the next one is
        // read.
        const std::optional<DesktopEntry> found = entries().fileManager(c.lists);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.id);
    }
    // The list still names thunar, but "home" holds no entries, so there is nothing to return.
    EXPECT_EQ(DesktopEntries({root.filePath("home/applications")}).fileManager({config}), std::nullopt);
    // The lists of an entries' own directories come after the user's and the system's.
    EXPECT_EQ(entries().mimeappsLists().last(), root.filePath("usr/applications/mimeapps.list"));
}

TEST_F(DesktopEntryBundleReaderTest, BundlesAreEntriesBelowTheApplicationDirectoriesOnly)
{
    // TryExec names a program that may not run, yet the entry can still be opened. It is then
    // reported as not executable instead of being refused.
    const QString editor = write("usr/applications/sub/editor.desktop",
        application("Name=Editor\nExec=tav-test-editor\nTryExec=tav-test-locked\nIcon=" +
            QFile::encodeName(root.filePath("usr/share/editor.png")) + "\n"));
    const QString outside = write("usr/other/editor.desktop", application("Name=Outside\nExec=tav-test-editor\n"));
    const DesktopEntryBundleReader reader(entries(), QStringLiteral("/nowhere"), dataDirectories());

    const auto bundle = reader.openBundle(editor);
    ASSERT_TRUE(bundle);
    // The id comes from the place of the file: sub/editor.desktop gives "sub-editor".
    EXPECT_EQ(bundle->bundleIdentifier, QStringLiteral("sub-editor"));
    EXPECT_EQ(bundle->displayName, QStringLiteral("Editor"));
    EXPECT_EQ(bundle->bundleName, std::nullopt);
    EXPECT_EQ(bundle->executablePath, QStringLiteral("tav-test-locked")); // not found as a program
    EXPECT_FALSE(bundle->executableIsExecutable);
    EXPECT_EQ(bundle->icon, root.filePath("usr/share/editor.png")); // an absolute icon path stays as it is
    // In turn: an entry outside the application folders, a missing file inside one, a relative
    // path, and an absolute path elsewhere. None of them may open.
    for (const QString& path : {outside, root.filePath("usr/applications/sub/../sub/missing.desktop"),
             QStringLiteral("usr/applications/sub/editor.desktop"), QStringLiteral("/elsewhere")})
        EXPECT_EQ(reader.openBundle(path), std::nullopt) << path.toStdString();
    // The file manager's place, in any spelling of the path.
    EXPECT_EQ(reader.openBundle(QStringLiteral("/nowhere/"))->bundleIdentifier, QStringLiteral("com.apple.finder"));
}

TEST_F(DesktopEntryBundleReaderTest, AChosenDesktopEntryBecomesAScopeApplication)
{
    // The reader is built before any entry is written, so the cases also rely on the files being
    // looked at when asked for, not when the entries are constructed.
    const DesktopEntryBundleReader reader(entries(), QStringLiteral("/nowhere"), dataDirectories());
    // A directory with the suffix of an entry: the name alone must not be enough.
    QDir().mkpath(root.filePath("usr/applications/folder.desktop"));
    // The write() calls run while the array is being filled, so all the files exist before the
    // loop starts.
    const struct {
        const char* label;
        QString path;
        std::optional<ShortcutApplication> application;
    } cases[] = {
        {"an application",
            write("usr/applications/editor.desktop", application("Name=Editor\nExec=tav-test-editor\n")),
            ShortcutApplication::make(QStringLiteral("editor"), QStringLiteral("Editor"))},
        {"a link, not an application",
            write("usr/applications/site.desktop",
                "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n"),
            std::nullopt},
        {"a program that may not run",
            write("usr/applications/locked.desktop", application("Name=Locked\nExec=tav-test-locked\n")),
            std::nullopt},
        {"outside the applications folders",
            write("usr/other/outside.desktop", application("Name=Outside\nExec=tav-test-editor\n")),
            std::nullopt},
        {"a folder named like an entry", root.filePath("usr/applications/folder.desktop"), std::nullopt},
        {"no entry at all",
            write("usr/applications/notes.txt", application("Name=Notes\nExec=tav-test-editor\n")),
            std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcutApplicationForBundle(c.path, reader), c.application) << c.label;
}

TEST_F(DesktopEntryBundleReaderTest, ThemeIconsAreFilesOfTheFallbackThemeOrThePixmaps)
{
    writeIcon("home/icons/hicolor/256x256/apps/editor.png");
    writeIcon("usr/icons/hicolor/48x48/apps/editor.png");
    writeIcon("usr/icons/hicolor/32x32/apps/small.png");
    writeIcon("usr/pixmaps/old.png");
    // It has the right name and suffix but is not a regular file, so it must not be offered as an
    // icon.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath("usr/pixmaps/pipe.png")).constData(), 0600), 0);
    // This icon exists, and both path-like names in the table end in its location. Neither may
    // find it.
    writeIcon("usr/icons/hicolor/48x48/apps/inner.png");
    const struct {
        const char* name;
        std::optional<QString> file;
    } cases[] = {
        {"editor", root.filePath("home/icons/hicolor/256x256/apps/editor.png")}, // the user's directory first
        {"small", root.filePath("usr/icons/hicolor/32x32/apps/small.png")},
        {"old", root.filePath("usr/pixmaps/old.png")},
        {"pipe", std::nullopt},
        {"missing", std::nullopt},
        {"", std::nullopt},
        {"48x48/apps/inner", std::nullopt}, // a name, never a path
        {"../../icons/hicolor/48x48/apps/inner", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names are given without a suffix, and the result is the full path of the file that was
        // found.
        EXPECT_EQ(DesktopEntryBundleReader::iconFile(QString::fromLatin1(c.name), dataDirectories()), c.file);
    }
}

} // namespace
