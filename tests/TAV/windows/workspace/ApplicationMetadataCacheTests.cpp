// The application metadata cache on the virtual desktop: one resolution per
// key, placeholders, commits on the main queue, invalidation, unavailable
// records, costs, the fixed Finder place and the scope summary.

#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/workspace/WorkspaceRows.h"
#include "platform/sim/SimApplicationBundleReader.h"
#include "platform/sim/VirtualDesktop.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace tav::test {
namespace {

// A square picture of one colour: a small file whatever its size.
bool saveIcon(const QString& path, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The image format follows the suffix of the path, .png for the callers here.
    return image.save(path);
}

class ApplicationMetadataCacheTest : public ::testing::Test {
protected:
    // Sets up both halves of a lookup: the workspace maps the identifier to a location, and the
    // reader says what bundle is there. The identifier inside info may differ from the one asked
    // for, which is how a mismatch is staged.
    void install(const QString& identifier, const QString& location, platform::ApplicationBundleInfo info)
    {
        desktop.workspace().setApplicationLocation(identifier, location);
        reader.setBundle(location, info);
    }

    sim::VirtualDesktop desktop;
    platform::SimApplicationBundleReader reader;
    // Built from the desktop's services and the reader, so it must stay declared after them; it is
    // then also destroyed before them.
    ApplicationMetadataCache cache{desktop.scheduler(), desktop.workspace(), reader};
};

TEST_F(ApplicationMetadataCacheTest, TwoSpellingsShareOneResolutionAndTheFirstCallersForm)
{
    QSignalSpy changed(&cache, &ApplicationMetadataCache::changed);
    const ApplicationMetadata first = cache.metadata(QStringLiteral("com.example.Gone"), QStringLiteral("Gone"));
    // Case and surrounding white space don't count in the key, so this joins the resolution
    // already pending. The placeholder still echoes this caller's own spelling and name.
    const ApplicationMetadata second = cache.metadata(QStringLiteral("  COM.EXAMPLE.GONE \n"), QStringLiteral("Other"));
    EXPECT_FALSE(first.resolutionComplete);
    EXPECT_EQ(first.bundleIdentifier, QStringLiteral("com.example.Gone"));
    EXPECT_EQ(second.bundleIdentifier, QStringLiteral("  COM.EXAMPLE.GONE \n"));
    EXPECT_EQ(second.displayName, QStringLiteral("Other"));
    EXPECT_EQ(cache.pendingCount(), 1);
    desktop.settle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(cache.pendingCount(), 0);
    // The finished record keeps the identifier and name of the first caller, so the "x" passed
    // here is ignored.
    const ApplicationMetadata record = cache.metadata(QStringLiteral(" com.example.gone"), QStringLiteral("x"));
    EXPECT_TRUE(record.resolutionComplete);
    EXPECT_FALSE(record.isAvailable());
    EXPECT_EQ(record.bundleIdentifier, QStringLiteral("com.example.Gone"));
    EXPECT_EQ(record.displayName, QStringLiteral("Gone"));
    // Unavailable records are cached: nothing is queued again.
    EXPECT_EQ(cache.pendingCount(), 0);
    // A record without an icon costs 1.
    EXPECT_EQ(cache.totalCost(), 1);
}

TEST_F(ApplicationMetadataCacheTest, NamesIconsAndAvailabilityFromTheBundle)
{
    QTemporaryDir dir;
    const QString iconPath = dir.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(saveIcon(iconPath, 64));
    // The expected names show the order of choice: the display name, then the trimmed bundle name,
    // then the file name, where Example.app gives "Example". A display name that is present but
    // blank yields the stored name and not the file name. A bundle whose identifier differs or is
    // absent counts as unavailable, whatever name it carries.
    const struct {
        const char* label;
        platform::ApplicationBundleInfo info;
        QString name;
        bool available;
        bool icon;
    } cases[] = {
        {"display name", {"com.example.app", "Display", "Bundle", std::nullopt, false, iconPath}, "Display", true, true},
        {"bundle name", {"com.example.app", std::nullopt, " Bundle ", std::nullopt, false, std::nullopt}, "Bundle",
            true, false},
        {"file name", {"com.example.app", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt}, "Example",
            true, false},
        {"blank name keeps the stored one", {"com.example.app", " \n", std::nullopt, std::nullopt, false, std::nullopt},
            "Stored", true, false},
        {"another identifier", {"com.example.other", "Other", std::nullopt, std::nullopt, false, std::nullopt},
            "Stored", false, false},
        {"no identifier", {std::nullopt, "X", std::nullopt, std::nullopt, false, std::nullopt}, "Stored", false,
            false},
        {"a missing icon file", {"com.example.app", "D", std::nullopt, std::nullopt, false,
            dir.filePath("missing.png")}, "D", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        install(QStringLiteral("com.example.app"), QStringLiteral("/Applications/Example.app"), c.info);
        // The cases share one key, so without this the record of the previous case would answer
        // and the new bundle would not be read.
        cache.invalidate();
        // The returned placeholder is dropped; the call is made to queue the resolution that
        // settle then completes.
        cache.metadata(QStringLiteral("COM.example.app"), QStringLiteral("Stored"));
        desktop.settle();
        const ApplicationMetadata record = cache.metadata(QStringLiteral("com.example.app"), QStringLiteral("Stored"));
        EXPECT_TRUE(record.resolutionComplete);
        EXPECT_EQ(record.displayName, c.name);
        EXPECT_EQ(record.isAvailable(), c.available);
        EXPECT_EQ(!record.icon.isNull(), c.icon);
        if (c.icon) {
            EXPECT_EQ(record.icon.size(), QSize(34, 34));
        }
        // The cost of an icon is its pixel bytes: 34 × 34 × 4 = 4624.
        EXPECT_EQ(cache.totalCost(), c.icon ? 4624 : 1);
    }
}

TEST_F(ApplicationMetadataCacheTest, ALargeIconFileIsDecodedAndScaledOffTheMainThread)
{
    // A small file that holds a huge picture: within the file cap and Qt's image limit.
    QTemporaryDir dir;
    const QString iconPath = dir.filePath(QStringLiteral("huge.png"));
    // Decoded at 4 bytes a pixel this takes 5600 × 5600 × 4 = 125,440,000 bytes, about 119.6 MiB
    // and just below Qt's 128 MB default. A larger side could make Qt refuse the image.
    ASSERT_TRUE(saveIcon(iconPath, 5600));
    // A precondition of the test: a file above the cap would not exercise the decoding that is to
    // be timed.
    ASSERT_LT(QFileInfo(iconPath).size(), ApplicationMetadataCache::maximumIconFileSize);
    install(QStringLiteral("com.example.app"), QStringLiteral("/Applications/Example.app"),
        {"com.example.app", "Example", std::nullopt, std::nullopt, false, iconPath});

    // The main thread's own processor time while the record resolves and commits; decoding and
    // scaling that picture costs some hundreds of milliseconds.
    const auto mainThreadTime = [] {
        // This clock counts processor time of the calling thread alone, so time spent waiting for
        // a worker doesn't add to the result.
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    cache.metadata(QStringLiteral("com.example.app"), QStringLiteral("Stored"));
    const auto before = mainThreadTime();
    desktop.settle();
    const auto spent = mainThreadTime() - before;
    const ApplicationMetadata record = cache.metadata(QStringLiteral("com.example.app"), QStringLiteral("Stored"));
    // Proves the picture was really decoded and scaled; without it, a load that failed quickly
    // would pass the time limit too.
    EXPECT_EQ(record.icon.size(), QSize(34, 34));
    EXPECT_LT(spent, std::chrono::milliseconds(50));
}

TEST_F(ApplicationMetadataCacheTest, AnInvalidationBeforeTheCommitDropsTheResult)
{
    install(QStringLiteral("com.example.app"), QStringLiteral("/A.app"), {"com.example.app", "A", {}, {}, false, {}});
    cache.metadata(QStringLiteral("com.example.app"), QStringLiteral("Stored"));
    // The pending entry goes at once, while work already queued may still run during settle. Its
    // result must not be committed, hence the count of 0 afterwards.
    cache.invalidate();
    EXPECT_EQ(cache.pendingCount(), 0);
    desktop.settle();
    EXPECT_EQ(cache.count(), 0);
    // This lookup finds nothing cached and returns a placeholder, but it also queues a fresh
    // resolution, which the next line counts.
    EXPECT_FALSE(cache.metadata(QStringLiteral("com.example.app"), QStringLiteral("Stored")).resolutionComplete);
    EXPECT_EQ(cache.pendingCount(), 1);
    desktop.settle();
    EXPECT_TRUE(cache.metadata(QStringLiteral("com.example.app"), QStringLiteral("Stored")).isAvailable());
    // The workspace's notice that applications changed forgets everything.
    desktop.workspace().postNotice(platform::WorkspaceNotice::applicationsDidChange);
    desktop.settle();
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(ApplicationMetadataCacheTest, FinderHasAFixedPlaceWhenSomethingIsThere)
{
    // The workspace is given no location for Finder here, so the record can become available only
    // through the fixed place.
    reader.setBundle(QString::fromLatin1(ApplicationMetadataCache::finderLocation),
        {"com.apple.finder", "Finder", {}, {}, false, {}});
    cache.metadata(QStringLiteral("COM.APPLE.FINDER"), QStringLiteral("Stored"));
    desktop.settle();
    const ApplicationMetadata finder = cache.metadata(QStringLiteral("com.apple.finder"), QStringLiteral("Stored"));
    EXPECT_TRUE(finder.isAvailable());
    EXPECT_EQ(finder.displayName, QStringLiteral("Finder"));
}

TEST_F(ApplicationMetadataCacheTest, ScopeSummaryAndToolTipAsRecordsArrive)
{
    install(QStringLiteral("com.example.here"), QStringLiteral("/Here.app"),
        {"com.example.here", "Here Now", {}, {}, false, {}});
    // Builds a scope of a single application from its identifier and stored name.
    const auto one = [](const char* id, const char* name) {
        return ShortcutApplicationScope::specific({{QString::fromLatin1(id), QString::fromUtf8(name)}});
    };
    EXPECT_EQ(cache.scopeSummary(ShortcutApplicationScope::all()), QStringLiteral("All Apps"));
    EXPECT_EQ(scopeHelpText(ShortcutApplicationScope::all(), cache), QStringLiteral("Works in all applications"));
    // Pending: the stored name.
    EXPECT_EQ(cache.scopeSummary(one("com.example.here", "Here")), QStringLiteral("Here"));
    // Nothing is installed for this identifier, yet while the lookup is pending the name carries
    // no unavailable mark; that appears once settle has committed the record.
    EXPECT_EQ(cache.scopeSummary(one("com.example.gone", "Gone")), QStringLiteral("Gone"));
    desktop.settle();
    EXPECT_EQ(cache.scopeSummary(one("com.example.here", "Here")), QStringLiteral("Here Now"));
    EXPECT_EQ(cache.scopeSummary(one("com.example.gone", "Gone")), QStringLiteral("Gone (Unavailable)"));
    EXPECT_EQ(scopeHelpText(one("com.example.gone", "Gone"), cache), QStringLiteral("Works only in Gone (unavailable)"));
    // The third identifier has not been looked up before and no settle follows, so "New" stays
    // pending and shows its stored name unmarked, beside one resolved and one unavailable
    // application.
    const ShortcutApplicationScope three = ShortcutApplicationScope::specific(
        {{"com.example.here", "Here"}, {"com.example.gone", "Gone"}, {"com.example.new", "New"}});
    EXPECT_EQ(cache.scopeSummary(three), QStringLiteral("3 Apps"));
    EXPECT_EQ(scopeHelpText(three, cache), QStringLiteral("Works in: Here Now, Gone (unavailable), New"));
}

TEST_F(ApplicationMetadataCacheTest, TwoHundredApplicationsSettleWithinTheLimits)
{
    // More distinct applications than the cache holds: the chips of rows on screen look up one each.
    QList<ShortcutApplicationScope> scopes;
    for (int i = 0; i < 200; ++i)
        scopes << ShortcutApplicationScope::specific({{QStringLiteral("com.example.app%1").arg(i), QStringLiteral("App")}});
    // None of these identifiers is installed, so the lookups end as unavailable records, which
    // take up places in the cache like others.
    for (const ShortcutApplicationScope& scope : scopes)
        cache.scopeSummary(scope);
    // The count limit applies to finished records and not to pending ones, so all 200 may wait at
    // once.
    EXPECT_EQ(cache.pendingCount(), 200);
    desktop.settle();
    EXPECT_EQ(cache.pendingCount(), 0);
    EXPECT_EQ(cache.count(), ApplicationMetadataCache::countLimit);
    // The 128 most recent stay; asking for them again schedules nothing.
    for (int i = 200 - 128; i < 200; ++i)
        cache.scopeSummary(scopes[i]);
    // The loop covers indices 72 to 199. Had one of those records been evicted, its lookup would
    // have queued a resolution and raised this count.
    EXPECT_EQ(cache.pendingCount(), 0);
}

} // namespace
} // namespace tav::test
