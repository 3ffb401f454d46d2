/*
 * Tests how an application bundle on disk becomes a shortcut application, and how a name to show
 * is found for a bundle path. The first test builds real folders, a plain file and symbolic links
 * in a temporary directory, while the facts about each bundle come from a simulated reader keyed
 * by resolved path. A table then asks for each path and expects an identifier with a name, or no
 * reference. The second test needs no folders, since it creates none and gives the reader its
 * facts under plain path texts.
 */
#include "TAV/model/ShortcutApplication.h"

#include "platform/sim/SimApplicationBundleReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tav;
using tav::platform::ApplicationBundleInfo;

namespace {

// Gives the facts that are enough for acceptance when the folder's name ends in .app. The refused
// cases below start from this and spoil one thing, so a refusal can be put down to that one thing.
ApplicationBundleInfo runnableBundle(const QString& identifier)
{
    ApplicationBundleInfo info;
    info.bundleIdentifier = identifier;
    info.executablePath = QStringLiteral("Contents/MacOS/main");
    info.executableIsExecutable = true;
    return info;
}

// A temporary folder of bundles whose facts the simulated reader knows by their real path.
class ShortcutApplicationBundles : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Passing nullopt creates the folder but tells the reader nothing about it.
    void addDirectory(const QString& name, const std::optional<ApplicationBundleInfo>& info)
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(name));
        // The folder has to exist before this line, because canonicalPath returns an empty string
        // for a missing one. Resolving also matters where the temporary directory is itself
        // reached through a link.
        if (info)
            m_reader.setBundle(QDir(path(name)).canonicalPath(), *info);
    }

    QTemporaryDir m_dir;
    platform::SimApplicationBundleReader m_reader;
};

} // namespace

TEST_F(ShortcutApplicationBundles, BundleRules)
{
    // The blanks around the identifier and the line break after the name must be gone from the
    // result. The display name also has to win over the bundle name.
    ApplicationBundleInfo editor = runnableBundle(QStringLiteral(" com.example.editor "));
    editor.displayName = QStringLiteral("Editor\n");
    editor.bundleName = QStringLiteral("Editor Bundle");
    addDirectory(QStringLiteral("Editor.app"), editor);

    // Covers an upper-case suffix, and the bundle name standing in when no display name is set.
    ApplicationBundleInfo caps = runnableBundle(QStringLiteral("com.example.caps"));
    caps.bundleName = QStringLiteral("Caps");
    addDirectory(QStringLiteral("CAPS.APP"), caps);

    // With no name in its facts the bundle is named after its folder, and just the last suffix is
    // dropped: My.Tool.app becomes My.Tool.
    addDirectory(QStringLiteral("My.Tool.app"), runnableBundle(QStringLiteral("com.example.tool")));
    addDirectory(QStringLiteral("Notes.folder"), runnableBundle(QStringLiteral("com.example.notes")));

    ApplicationBundleInfo noExecutable = runnableBundle(QStringLiteral("com.example.noexec"));
    noExecutable.executablePath.reset();
    addDirectory(QStringLiteral("NoExecutable.app"), noExecutable);
    ApplicationBundleInfo notRunnable = runnableBundle(QStringLiteral("com.example.notrunnable"));
    notRunnable.executableIsExecutable = false;
    addDirectory(QStringLiteral("NotRunnable.app"), notRunnable);
    ApplicationBundleInfo noIdentifier = runnableBundle(QString());
    noIdentifier.bundleIdentifier.reset();
    addDirectory(QStringLiteral("NoIdentifier.app"), noIdentifier);
    addDirectory(QStringLiteral("BlankIdentifier.app"), runnableBundle(QStringLiteral("  ")));
    // A display name that is present but blank leads to a refusal, even though a usable bundle
    // name is there.
    ApplicationBundleInfo blankName = runnableBundle(QStringLiteral("com.example.blank"));
    blankName.displayName = QStringLiteral("   ");
    blankName.bundleName = QStringLiteral("Blank");
    addDirectory(QStringLiteral("BlankName.app"), blankName);
    addDirectory(QStringLiteral("Unknown.app"), std::nullopt);

    QFile plainFile(path(QStringLiteral("Fake.app")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // The reader gets good facts for the plain file, so its refusal comes from not being a
    // directory. The file is created first because canonicalFilePath is empty for a missing one.
    m_reader.setBundle(
        QFileInfo(plainFile).canonicalFilePath(), runnableBundle(QStringLiteral("com.example.fake")));

    // The two links are opposites: the first lacks the suffix but leads to an .app folder and is
    // accepted, the second has the suffix but leads to Notes.folder and is refused. The resolved
    // target is what counts.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Editor.app")), path(QStringLiteral("Shortcut to editor"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Notes.folder")), path(QStringLiteral("Notes.app"))));

    const struct {
        const char* path;
        const char* identifier; // nullptr: no reference
        const char* displayName;
    } cases[] = {
        {"Editor.app", "com.example.editor", "Editor"},
        {"Editor.app/", "com.example.editor", "Editor"},
        {"CAPS.APP/../Editor.app", "com.example.editor", "Editor"},
        {"CAPS.APP", "com.example.caps", "Caps"},
        {"My.Tool.app", "com.example.tool", "My.Tool"},
        {"Shortcut to editor", "com.example.editor", "Editor"},
        {"Notes.app", nullptr, nullptr},
        {"Notes.folder", nullptr, nullptr},
        {"Fake.app", nullptr, nullptr},
        {"NoExecutable.app", nullptr, nullptr},
        {"NotRunnable.app", nullptr, nullptr},
        {"NoIdentifier.app", nullptr, nullptr},
        {"BlankIdentifier.app", nullptr, nullptr},
        {"BlankName.app", nullptr, nullptr},
        {"Unknown.app", nullptr, nullptr},
        {"Missing.app", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto app = shortcutApplicationForBundle(path(QString::fromUtf8(c.path)), m_reader);
        if (!c.identifier) {
            EXPECT_FALSE(app.has_value());
            // There is no application to look into, so the checks below would have nothing to
            // read.
            continue;
        }
        ASSERT_TRUE(app.has_value());
        EXPECT_EQ(app->bundleIdentifier, QString::fromUtf8(c.identifier));
        EXPECT_EQ(app->displayName, QString::fromUtf8(c.displayName));
    }
    EXPECT_FALSE(shortcutApplicationForBundle(QString(), m_reader));
}

TEST(ShortcutApplication, DisplayNameForBundle)
{
    platform::SimApplicationBundleReader reader;
    ApplicationBundleInfo named;
    named.displayName = QStringLiteral(" Shown Name ");
    named.bundleName = QStringLiteral("Bundle Name");
    reader.setBundle(QStringLiteral("/Apps/Named.app"), named);
    ApplicationBundleInfo bundleNameOnly;
    bundleNameOnly.bundleName = QStringLiteral("Bundle Name\n");
    reader.setBundle(QStringLiteral("/Apps/BundleName.app"), bundleNameOnly);
    ApplicationBundleInfo blankDisplayName = named;
    blankDisplayName.displayName = QStringLiteral("\n");
    reader.setBundle(QStringLiteral("/Apps/Blank.app"), blankDisplayName);
    // Empty facts leave the folder's name as the source: Nameless.app gives Nameless, while the
    // next path leaves one space, which counts as blank and yields no name.
    reader.setBundle(QStringLiteral("/Apps/Nameless.app"), ApplicationBundleInfo{});
    reader.setBundle(QStringLiteral("/Apps/ .app"), ApplicationBundleInfo{});

    // The facts were set without the trailing slash, so the path has to be cleaned before the
    // reader is asked.
    EXPECT_EQ(displayNameForBundle(QStringLiteral("/Apps/Named.app/"), reader), QStringLiteral("Shown Name"));
    EXPECT_EQ(
        displayNameForBundle(QStringLiteral("/Apps/BundleName.app"), reader), QStringLiteral("Bundle Name"));
    // A blank display name is not replaced by the bundle name.
    EXPECT_EQ(displayNameForBundle(QStringLiteral("/Apps/Blank.app"), reader), std::nullopt);
    EXPECT_EQ(displayNameForBundle(QStringLiteral("/Apps/Nameless.app"), reader), QStringLiteral("Nameless"));
    // The reader was told nothing about this path, and the name still comes from the path's last
    // part.
    EXPECT_EQ(
        displayNameForBundle(QStringLiteral("/Apps/Not Opened.app"), reader), QStringLiteral("Not Opened"));
    EXPECT_EQ(displayNameForBundle(QStringLiteral("/Apps/ .app"), reader), std::nullopt);
}
