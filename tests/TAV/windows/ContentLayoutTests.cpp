/*
 * Pins down the window's layout numbers from tables: ContentLayout::forSize() turns a window size
 * into paddings, columns and page position, and workspaceHeight() turns a minimum, the content and
 * the free room into the workspace's height. Rows sit on both sides of each breakpoint, so a
 * shifted limit fails.
 */
#include "TAV/windows/ContentLayout.h"

#include <gtest/gtest.h>

using namespace tav;

// The layout turns wide at 1120, and the horizontal padding grows from 28 to 36 at 1460. The
// expected side column fits 0.27 of the width held between 330 and 400: 1300 gives 351, 1180 would
// give 318.6 and gets 330, 1500 would give 405 and gets 400.
TEST(ContentLayout, BreakpointsPaddingsAndSizesFollowTheWindow)
{
    const struct {
        qreal width, height;
        bool wide;
        qreal horizontalPadding, verticalPadding, sideColumnWidth, workspaceMinimumHeight, pageWidth,
            pageLeft;
    } cases[] = {
        {820, 725, false, 18, 18, 0, 440, 820, 0}, // 0.55 x 725 is below 440
        {820, 900, false, 18, 18, 0, 495, 820, 0}, {1119, 725, false, 18, 18, 0, 440, 1119, 0},
        {1120, 725, true, 28, 24, 330, 565, 1120, 0}, {1180, 800, true, 28, 24, 330, 640, 1180, 0},
        {1300, 725, true, 28, 24, 351, 565, 1300, 0}, {1459, 900, true, 28, 24, 393.93, 740, 1459, 0},
        {1460, 900, true, 36, 24, 394.2, 740, 1460, 0}, {1500, 900, true, 36, 24, 400, 740, 1500, 0},
        {2000, 900, true, 36, 24, 400, 740, 1560, 220}, // the page stays 1560 wide, centred
        {1300, 600, true, 28, 24, 351, 565, 1300, 0}, // never laid out below 820 x 725
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const ContentLayout layout = ContentLayout::forSize(c.width, c.height);
        EXPECT_EQ(layout.wide, c.wide);
        EXPECT_EQ(layout.horizontalPadding, c.horizontalPadding);
        EXPECT_EQ(layout.verticalPadding, c.verticalPadding);
        // Computed fractions such as 393.93 are not exact in floating point, so these two are
        // compared with a tolerance.
        EXPECT_NEAR(layout.sideColumnWidth, c.sideColumnWidth, 1e-9);
        EXPECT_NEAR(layout.workspaceMinimumHeight, c.workspaceMinimumHeight, 1e-9);
        EXPECT_EQ(layout.pageWidth, c.pageWidth);
        EXPECT_EQ(layout.pageLeft, c.pageLeft);
        EXPECT_EQ(layout.spacing, c.wide ? 20 : 16);
    }
}

// If the content fits the room, the height is the minimum cut to the room, but not less than the
// content: 640 with 620 free gives 620. If it does not fit, the page scrolls anyway and the full
// minimum counts again: content of 630 in 620 gives 640.
TEST(ContentLayout, TheWorkspaceFillsTheVisiblePageWithoutMakingItScroll)
{
    const struct {
        const char* label;
        qreal minimum;
        int content, available, height;
    } cases[] = {
        {"room for the whole minimum", 640, 300, 700, 640},
        {"less room than the minimum: it fills the room", 640, 300, 620, 620},
        {"content taller than the room and the minimum: it scrolls", 640, 900, 620, 900},
        {"content taller than the room: it scrolls with the whole minimum", 640, 630, 620, 640},
        {"content taller than the minimum", 440, 500, 800, 500},
        {"no room at all: the whole minimum", 440, 120, -40, 440},
        {"a fractional minimum rounds up", 398.75, 0, 1000, 399},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ContentLayout::workspaceHeight(c.minimum, c.content, c.available), c.height);
    }
}
