#include "TAV/model/TAVPermissionSnapshot.h"

#include <gtest/gtest.h>

using namespace tav;

namespace {
const platform::DesktopVocabulary& mac = platform::DesktopVocabulary::macOS();
}

TEST(TAVPermissionSnapshot, MissingKindsAndSummaryForEachReading)
{
    using K = TAVPermissionKind;
    const struct {
        TAVPermissionSnapshot snapshot;
        QList<K> missing;
        const char* summary;
    } cases[] = {
        {{false, false}, {K::inputMonitoring, K::shortcutOutput},
            "Allow Input Monitoring so TAV can detect your triggers, and Shortcut Output so it can send only "
            "the "
            "actions you configure."},
        {{false, true}, {K::inputMonitoring},
            "TAV still needs Input Monitoring. Enable the missing access in System Settings, then return to "
            "TAV."},
        {{true, false}, {K::shortcutOutput},
            "TAV still needs Shortcut Output. Enable the missing access in System Settings, then return to "
            "TAV."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.snapshot.missingKinds(), c.missing) << c.summary;
        EXPECT_EQ(c.snapshot.summaryText(mac), QString::fromUtf8(c.summary));
        // A failed start with a permission missing is explained by what is missing.
        EXPECT_EQ(c.snapshot.monitoringFailureText(mac), QString::fromUtf8(c.summary));
        EXPECT_FALSE(c.snapshot.bothGranted());
    }
    EXPECT_TRUE((TAVPermissionSnapshot{true, true}).missingKinds().isEmpty());
    EXPECT_TRUE((TAVPermissionSnapshot{true, true}).bothGranted());
    EXPECT_EQ((TAVPermissionSnapshot{true, true}).monitoringFailureText(mac),
        QStringLiteral(
            "macOS reports both permissions are enabled, but TAV could not begin monitoring input. "
            "Quit and reopen TAV, then review its two privacy entries if the problem continues."));
}

TEST(TAVPermissionKind, RawValuesAndDisplayNamesInDeclaredOrder)
{
    ASSERT_EQ(allPermissionKinds(),
        QList<TAVPermissionKind>({TAVPermissionKind::inputMonitoring, TAVPermissionKind::shortcutOutput}));
    EXPECT_EQ(rawValue(TAVPermissionKind::inputMonitoring), QStringLiteral("inputMonitoring"));
    EXPECT_EQ(rawValue(TAVPermissionKind::shortcutOutput), QStringLiteral("shortcutOutput"));
    EXPECT_EQ(displayName(TAVPermissionKind::inputMonitoring, mac), QStringLiteral("Input Monitoring"));
    EXPECT_EQ(displayName(TAVPermissionKind::shortcutOutput, mac), QStringLiteral("Shortcut Output"));
}
