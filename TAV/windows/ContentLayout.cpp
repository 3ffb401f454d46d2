#include "TAV/windows/ContentLayout.h"

#include <algorithm>
#include <cmath>

namespace tav {

ContentLayout ContentLayout::forSize(qreal width, qreal height)
{
    // Below the minimum the window scrolls rather than squeezing the cards.
    width = std::max(width, minimumWindowWidth);
    height = std::max(height, minimumWindowHeight);

    ContentLayout layout;
    // Every breakpoint is on the offered width, before padding.
    layout.wide = width >= wideLayoutMinimumWidth;
    layout.horizontalPadding = width < wideLayoutMinimumWidth ? 18 : width < 1460 ? 28 : 36;
    layout.verticalPadding = layout.wide ? 24 : 18;
    layout.spacing = layout.wide ? 20 : 16;
    if (layout.wide) {
        layout.sideColumnWidth = std::min(std::max(0.27 * width, 330.0), 400.0);
        layout.workspaceMinimumHeight = std::max(height - 160, 540.0);
    } else {
        layout.workspaceMinimumHeight = std::max(0.55 * height, 440.0);
    }
    const Page page = pageFor(width);
    layout.pageLeft = page.left;
    layout.pageWidth = page.width;
    return layout;
}

ContentLayout::Page ContentLayout::pageFor(qreal width)
{
    width = std::max(width, minimumWindowWidth);
    const qreal pageWidth = std::min(width, maximumContentWidth);
    return {(width - pageWidth) / 2, pageWidth};
}

int ContentLayout::workspaceHeight(qreal minimum, int content, int available)
{
    const int grown = std::max(content, int(std::ceil(minimum)));
    // A page that scrolls anyway keeps the whole minimum.
    return content > available ? grown : std::min(grown, available);
}

} // namespace tav
