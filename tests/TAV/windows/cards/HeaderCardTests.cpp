// The header: the three metric tiles from the controller's state, the version
// texts, and the choice between the wide row and the compact column.

#include "TAV/controller/ApplicationInformation.h"
#include "TAV/windows/cards/HeaderCard.h"
#include "TAV/windows/cards/SystemStatusCard.h"
#include "TAV/windows/look/Theme.h"
#include "support/OperationsFixture.h"

#include <QLabel>

namespace tav::test {
namespace {

// Tests the header's rules as free functions and then the same rules through a real card.
// metricTiles turns the listener, status kind, enabled count and version into three tiles, and
// headerArrangement picks the layout from an available width and the row's natural width. The card
// tests take a controller from the operations fixture, build a HeaderCard on it and read back its
// tiles and geometry. Changes made on the controller are expected in the tiles straight away,
// without rebuilding the card.
TEST(HeaderCardTables, TheTilesFollowTheListenerTheStatusAndTheCounts)
{
    const struct {
        const char* label;
        bool listening;
        StatusKind kind;
        qsizetype enabled;
        const char* inputSymbol;
        const char* inputValue;
        // A function and not a colour, so that one row serves both the light and the dark pass.
        QColor (*inputTint)(bool);
        const char* activeValue;
    } cases[] = {
        {"listening", true, StatusKind::ready, 12, "wave.3.right.circle.fill", "Listening", theme::systemGreen, "12"},
        {"paused for editing", false, StatusKind::ready, 0, "pause.circle.fill", "Paused", theme::systemAccent, "0"},
        {"paused under a warning", false, StatusKind::warning, 3, "pause.circle.fill", "Paused", theme::systemOrange,
            "3"},
        {"paused under an error", false, StatusKind::error, 1, "pause.circle.fill", "Paused", theme::systemRed, "1"},
        // No grouping: 1500, not 1,500.
        {"many shortcuts", true, StatusKind::success, 1500, "wave.3.right.circle.fill", "Listening",
            theme::systemGreen, "1500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const bool dark : {false, true}) {
            const QList<MetricTileContent> tiles = metricTiles(c.listening, c.kind, c.enabled, QStringLiteral("1.2"), dark);
            // The checks below index 0 to 2, so a wrong size has to stop the test here.
            ASSERT_EQ(tiles.size(), 3);
            EXPECT_EQ(tiles[0], (MetricTileContent{QStringLiteral("Input"), QLatin1String(c.inputSymbol),
                                    QLatin1String(c.inputValue), c.inputTint(dark)}));
            // The blue and the violet take no dark flag: these two tiles look the same in both
            // appearances, and just the Input tint varies.
            EXPECT_EQ(tiles[1], (MetricTileContent{QStringLiteral("Active"), QStringLiteral("bolt.fill"),
                                    QLatin1String(c.activeValue), theme::themeBlue()}));
            EXPECT_EQ(tiles[2], (MetricTileContent{QStringLiteral("Version"), QStringLiteral("shippingbox.fill"),
                                    QStringLiteral("1.2"), theme::themeViolet()}));
        }
        // The Input tile's pause tint is the status card's colour of the same kind.
        if (!c.listening) {
            // While paused, the tint comes from the status kind: a warning gives orange in both
            // places. While listening the tile is green, even for kind ready, whose status colour
            // is the accent, so those rows are left out.
            EXPECT_EQ(metricTiles(false, c.kind, 0, {}, false)[0].tint, statusColor(c.kind, false));
        }
    }
}

TEST(HeaderCardTables, ThisBuildReportsTheProjectsVersion)
{
    // This build reports the project's version; a build number only when one was configured.
    const QVariantMap ours = applicationInformation();
    const QString shortVersion = ours.value(QStringLiteral("CFBundleShortVersionString")).toString();
    EXPECT_FALSE(shortVersion.isEmpty());
    // A prefix check, because the text may go on after the short version.
    EXPECT_TRUE(TAVController::versionText(ours).startsWith(shortVersion));
    // The key may be absent, but if it is present it must not be empty.
    if (ours.contains(QStringLiteral("CFBundleVersion"))) {
        EXPECT_FALSE(ours.value(QStringLiteral("CFBundleVersion")).toString().isEmpty());
    }
}

class HeaderCardTest : public OperationsTest {};

// Walks the card across the exact width where the layout flips, then back.
TEST_F(HeaderCardTest, TheWideRowFromItsNaturalWidthTheCompactColumnBelowIt)
{
    TAVController& c = started();
    HeaderCard header(c, false);
    header.show();
    const int natural = header.wideRowNaturalWidth();
    // The natural width covers the row without the card's padding, so both sides are added. With a
    // natural width of 600 and a padding of 20, the card would be wide at 640 and compact at 639.
    const int padding = 2 * HeaderCard::padding;
    EXPECT_EQ(headerArrangement(natural, natural), HeaderArrangement::wideRow);
    EXPECT_EQ(headerArrangement(natural - 1, natural), HeaderArrangement::compactColumn);

    header.resize(natural + padding, header.heightForWidth(natural + padding));
    EXPECT_EQ(header.arrangement(), HeaderArrangement::wideRow);
    // Kept for the comparison after the next resize, which changes the card's height.
    const int wideHeight = header.height();
    // All three tiles in the row beside the title block, none past the card's edge.
    for (MetricTile* tile : header.tiles()) {
        // QRect::right() is the last pixel inside the rectangle, x + width - 1, so a tile may
        // start right after the label.
        EXPECT_GE(tile->x(), header.titleLabels()[2]->geometry().right());
        EXPECT_LE(tile->geometry().right(), header.width() - HeaderCard::padding);
    }

    // One pixel less is enough to flip. The height is asked again for the new width, because the
    // column stacks the tiles and needs more room.
    header.resize(natural + padding - 1, header.heightForWidth(natural + padding - 1));
    EXPECT_EQ(header.arrangement(), HeaderArrangement::compactColumn);
    EXPECT_GT(header.height(), wideHeight);
    // The tiles below the logo, leading-aligned.
    EXPECT_EQ(header.tiles()[0]->x(), HeaderCard::padding);
    EXPECT_GE(header.tiles()[0]->y(), header.logoRect().bottom());

    // A resize back chooses again.
    header.resize(natural + padding + 200, header.heightForWidth(natural + padding + 200));
    EXPECT_EQ(header.arrangement(), HeaderArrangement::wideRow);
}

TEST_F(HeaderCardTest, TheTilesFollowTheController)
{
    // Both permissions are set before the controller starts, so that it comes up listening.
    setPermissions(true, true);
    TAVController& c = started({}, {keyShortcut(0, QStringLiteral("One")), keyShortcut(1, QStringLiteral("Two"))});
    HeaderCard header(c, true);
    EXPECT_EQ(header.tiles()[0]->content().value, QStringLiteral("Listening"));
    EXPECT_EQ(header.tiles()[1]->content().value, QStringLiteral("2"));
    EXPECT_EQ(header.tiles()[2]->content().value, TAVController::versionText(applicationInformation()));
    EXPECT_EQ(header.tiles()[1]->shownTitle(), QStringLiteral("ACTIVE"));

    // Two shortcuts were enabled, so the count must drop from 2 to 1 on the existing card.
    c.setShortcutEnabled(c.bindings()[0].id, false);
    EXPECT_EQ(header.tiles()[1]->content().value, QStringLiteral("1"));
    c.beginCaptureSession(QUuid::createUuid());
    EXPECT_EQ(header.tiles()[0]->content().value, QStringLiteral("Paused"));
    // The kind carries no warning or error here, so the pause shows the accent colour, in its dark
    // form because the card was built dark.
    EXPECT_EQ(header.tiles()[0]->content().tint, theme::systemAccent(true));
}

} // namespace
} // namespace tav::test
